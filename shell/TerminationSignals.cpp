#include "shell/TerminationSignals.h"
#include "data/Lock.h"
#include "shell/Application.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{

int gPipe[2] = {-1, -1};
std::unique_ptr<QSocketNotifier> gNotifier;
std::function<void()> gOnTerminate;

void NoteSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already holds a pending end.
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
}

} // namespace

void InstallTerminationSignals(std::function<void()> onTerminate)
{
    RemoveTerminationSignals();
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gOnTerminate = std::move(onTerminate);
    gNotifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(gNotifier.get(), &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(gPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (gOnTerminate)
            gOnTerminate();
    });
    struct sigaction action {
    };
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void RemoveTerminationSignals()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    gNotifier.reset();
    gOnTerminate = nullptr;
    for (int &fd : gPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void CloseForTermination()
{
    // Nothing is shown from here on: a failure is logged and the end goes on.
    SetProgramEnding(true);
    // The locks first: they block every other user, and whatever follows may not get to its end.
    RunGuarded(QStringLiteral("Giving back the locks"), [] { TLock::ReleaseAll(); });
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    QCoreApplication::exit(0);
}
