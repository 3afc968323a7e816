#include "shell/Application.h"

#include "shell/DialogService.h"
#include "util/DebugLog.h"
#include "util/Exceptions.h"

#include <cstdio>

namespace
{

bool gEnding = false;
bool gShowing = false;

// The reason of a failure as the user is to read it; empty for the silent stop.
QString Reason(std::exception_ptr failure, bool &silent)
{
    silent = false;
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort &) {
        silent = true;
        return QString();
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An error of an unknown kind.");
    }
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleFailure(QString(), std::current_exception());
        return false;
    }
}

void HandleFailure(const QString &what, std::exception_ptr failure)
{
    if (!failure)
        return;
    bool silent = false;
    const QString reason = Reason(failure, silent);
    if (silent)
        return;
    const QString text = what.isEmpty() ? reason : what + QStringLiteral("\n\n") + reason;
    const bool show = !gEnding && !gShowing;
    WriteDebugLog(QStringLiteral("Failure"), what, reason + (show ? QStringLiteral(" (shown)") : QString()));
    if (!show) {
        if (gEnding) {
            QString line = what.isEmpty() ? reason : what + u' ' + reason;
            line.replace(u'\n', u' ');
            std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                         line.toUtf8().constData());
        }
        return;
    }
    // A message of its own might meet the same failure again (a paint that fails, a timer that fires while the
    // message is up): that one is logged only.
    gShowing = true;
    try {
        TMessageRequest request;
        request.Text = text;
        request.Type = mtError;
        request.Buttons = mbOK;
        request.Owner = QApplication::activeWindow();
        DialogService().MessageDlg(request);
    } catch (...) {
        WriteDebugLog(QStringLiteral("Failure"), what, QStringLiteral("not shown"));
    }
    gShowing = false;
}

bool RunGuarded(const QString &what, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (...) {
        HandleFailure(what, std::current_exception());
        return false;
    }
}

void SetProgramEnding(bool ending)
{
    gEnding = ending;
}

bool ProgramEnding()
{
    return gEnding;
}
