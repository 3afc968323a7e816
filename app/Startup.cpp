/*
 * Holds the start-up state of the process, the title and the instance lock, and prepares logging,
 * the crash report file and the name of the printer to use. The instance test turns a name into a
 * lock file path, tries that lock without waiting, and leaves the lock object in a static pointer,
 * where it stays until ReleaseInstanceLock or the end of the process.
 */
#include "app/Startup.h"

#include "app/CrashReport.h"
#include "util/DebugLog.h"
#include "util/OvPaths.h"
#include "util/SysUtils.h"

#include <QDir>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace
{
QString gTitle = QStringLiteral("Tollhaven");
std::unique_ptr<QLockFile> gInstanceLock;
} // namespace

QString ApplicationTitle()
{
    return gTitle;
}
void SetApplicationTitle(const QString &title)
{
    gTitle = title;
}

QString AlreadyRunningMessage()
{
    return QStringLiteral("The program is already running.") + QString(30, QLatin1Char(' '));
}

void InitialiseUnits(const QStringList &arguments)
{
    InitDebugLog(arguments);
    (void)FixedFormatSettings();
    SetCrashReportFile(GetMyDocumentsFolder(true) + QStringLiteral("bugreport.txt"));
}

QString InstanceLockFileName(const QString &name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder the user id goes into the path, so user 1000 gets tollhaven-1000.
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/tollhaven-%1").arg(::getuid());
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".lock"));
}

bool IsAlreadyRunning(const QString &name)
{
    if (gInstanceLock)
        return false; // this process holds it already
    auto lock = std::make_unique<QLockFile>(InstanceLockFileName(name));
    // Never stale by age: only a lock whose process has ended is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return true;
    // The static pointer keeps the lock; a local QLockFile would unlock in its destructor on
    // return.
    gInstanceLock = std::move(lock);
    return false;
}

void ReleaseInstanceLock()
{
    gInstanceLock.reset();
}

QString CheckPrinters()
{
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty())
        return QString();
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull())
        return def.printerName();
    // No default printer but some installed: the first one becomes current.
    return printers.first().printerName();
}
