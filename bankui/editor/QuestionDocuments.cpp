/*
 * Checks the path of a question's document and, if it passes, hands the file to the desktop's
 * opener or to the lp print command. Open and Print both go through Refused first, which shows the
 * reason given by Refusal and stops there, so nothing is started for a refused file. Only printing
 * goes through Run, and so through a runner set with SetRunner; opening goes to ShellLauncher.
 */
#include "bankui/editor/QuestionDocuments.h"

#include "shell/BaseForm.h"
#include "shell/ShellLauncher.h"
#include "util/SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace
{

TQuestionDocuments::TRunner gRunner;

// An installed runner replaces the process start completely. True means that the program started,
// not that it finished its work.
bool Run(const QString &program, const QStringList &arguments)
{
    if (gRunner)
        return gRunner(program, arguments);
    return QProcess::startDetached(program, arguments);
}

bool StartsWithInterpreterLine(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be read counts here as having no interpreter line; the other tests of
    // Refusal still apply to it.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) == "#!";
}

// Types the desktop would run rather than show.
bool IsRunnableType(const QString &fileName)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName);
    static const QStringList runnable = {QStringLiteral("application/x-executable"),
                                         QStringLiteral("application/x-sharedlib"),
                                         QStringLiteral("application/x-pie-executable"),
                                         QStringLiteral("application/x-shellscript"),
                                         QStringLiteral("application/x-desktop"),
                                         QStringLiteral("application/x-ms-dos-executable"),
                                         QStringLiteral("application/x-msdownload"),
                                         QStringLiteral("application/x-perl"),
                                         QStringLiteral("text/x-python"),
                                         QStringLiteral("text/x-python3"),
                                         QStringLiteral("application/x-ruby"),
                                         QStringLiteral("application/javascript"),
                                         QStringLiteral("application/x-java-archive"),
                                         QStringLiteral("application/vnd.appimage"),
                                         QStringLiteral("application/x-csh"),
                                         QStringLiteral("text/x-csh"),
                                         QStringLiteral("application/x-executable-script")};
    // inherits also matches parent types, so a type derived from one in the list is caught without
    // its own entry.
    for (const QString &name : runnable)
        if (type.inherits(name))
            return true;
    // The suffix decides even if the MIME database gives the file some other type.
    return fileName.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

bool Refused(const QString &fileName)
{
    const QString reason = TQuestionDocuments::Refusal(fileName);
    if (reason.isEmpty())
        return false;
    TfrmBase::MessageDlg(reason, mtWarning, QString(), nullptr, mbOK);
    return true;
}

} // namespace

void TQuestionDocuments::SetRunner(TRunner runner)
{
    gRunner = std::move(runner);
}

QString TQuestionDocuments::Refusal(const QString &fileName)
{
    const QFileInfo info(fileName);
    // Existence is tested before the file type so that a missing path and a folder get different
    // messages.
    if (fileName.trimmed().isEmpty() || !info.exists())
        return Format(QStringLiteral("File does not exist: %s"), {fileName});
    if (!info.isFile())
        return Format(QStringLiteral("%s is not a document."), {fileName});
    // The execute permission comes first because it needs no look at the content; the file is read
    // only when that bit is not set.
    if (info.isExecutable() || StartsWithInterpreterLine(fileName) || IsRunnableType(fileName))
        return Format(QStringLiteral("%s is a program or script and is not opened from here."), {fileName});
    return QString();
}

bool TQuestionDocuments::Open(const QString &fileName)
{
    if (Refused(fileName))
        return false;
    // A relative path is resolved against the current directory, the same one the checks have just
    // used.
    return ShellLauncher().OpenDocument(QFileInfo(fileName).absoluteFilePath());
}

bool TQuestionDocuments::Print(const QString &fileName)
{
    if (Refused(fileName))
        return false;
    // "--" ends lp's options, so a name that begins with "-" stays a file name.
    return Run(QStringLiteral("lp"), {QStringLiteral("--"), QFileInfo(fileName).absoluteFilePath()});
}
