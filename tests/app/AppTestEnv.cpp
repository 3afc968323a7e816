#include "tests/app/AppTestEnv.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

QString TestHome()
{
    // Removed with everything in it when the test program ends.
    static QTemporaryDir home;
    static const bool prepared = [] {
        const QString root = home.path();
        for (const char *sub : {"config", "data", "shared", "cache", "runtime", "Documents"})
            QDir().mkpath(root + "/" + sub);
        QFile::setPermissions(root + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", root.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", (root + "/shared").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (root + "/cache").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit());
        qputenv("XDG_DOCUMENTS_DIR", (root + "/Documents").toLocal8Bit());
        return true;
    }();
    Q_UNUSED(prepared);
    return home.path();
}

QStringList OpenWindows()
{
    QStringList shown, hidden;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        // Menus and tool tips are windows of their own, but no one closes them.
        if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        const QString name = QStringLiteral("%1 (%2, \"%3\")")
                                 .arg(w->objectName().isEmpty() ? QStringLiteral("<unnamed>") : w->objectName(),
                                      QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
        if (w->isVisible())
            shown << name + (w == QApplication::activeModalWidget() ? " shown, modal" : " shown");
        else
            hidden << name + " hidden";
    }
    return shown + hidden;
}

TProgramWatchdog::TProgramWatchdog(std::chrono::milliseconds limit)
{
    fTimer.setSingleShot(true);
    QObject::connect(&fTimer, &QTimer::timeout, [this, limit] {
        fFired = true;
        ADD_FAILURE() << "The program did not end within " << limit.count()
                      << " ms. Windows still open: " << OpenWindows().join("; ").toStdString();
        QCoreApplication::exit(1);
    });
    fTimer.start(limit);
    // A program that never comes back to an event loop cannot be told to end: the test program ends instead, a
    // little after the limit, rather than waiting for the test runner's.
    fBackstop = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(fMutex);
        if (!fDone.wait_for(lock, limit + std::chrono::seconds(20), [this] { return fReturned; })) {
            std::fprintf(stderr, "The program did not end within %lld ms and did not return to its event loop.\n",
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
}

TProgramWatchdog::~TProgramWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fReturned = true;
    }
    fDone.notify_one();
    fBackstop.join();
}
