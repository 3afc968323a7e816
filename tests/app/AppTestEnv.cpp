/*
 * Supports tests that run the whole program: a throwaway home, scripted answers to its dialogs, a
 * server connection with a matching link file, and a watchdog against hangs. The dialog steps are
 * returned as functions, to be called later with the dialog that has opened. The watchdog lists
 * the open windows in its failure message.
 */
#include "tests/app/AppTestEnv.h"

#include "data/UdlFile.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

QString TestHome()
{
    // Removed with everything in it when the test program ends.
    static QTemporaryDir home;
    // The static initialiser runs once, at the first call; later calls only return the path.
    static const bool prepared = [] {
        const QString root = home.path();
        for (const char *sub : {"config", "data", "shared", "cache", "runtime", "Documents"})
            QDir().mkpath(root + "/" + sub);
        // The XDG rules want the runtime folder open to its owner alone.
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

// Types a name and password into the log-on dialog and presses OK.
std::function<void(QDialog &)> LogOnAs(const QString &name, const QString &password)
{
    // Captures copies, because the step runs after LogOnAs has returned and its reference
    // parameters may be gone.
    return [=](QDialog &d) {
        if (d.objectName() != "frmLogin") {
            ADD_FAILURE() << "expected the log-on dialog, got " << d.objectName().toStdString();
            return;
        }
        d.findChild<QLineEdit *>("edtName")->setText(name);
        d.findChild<QLineEdit *>("edtPassword")->setText(password);
        d.findChild<QPushButton *>("btnOK")->click();
    };
}

// Fills the password dialog's new password twice and presses OK; the old one too when its row is shown.
std::function<void(QDialog &)> ChoosePassword(const QString &oldPassword, const QString &newPassword)
{
    return [=](QDialog &d) {
        if (d.objectName() != "frmPassword") {
            ADD_FAILURE() << "expected the password dialog, got " << d.objectName().toStdString();
            return;
        }
        auto *old = d.findChild<QLineEdit *>("edtOldPassword");
        // A child of a hidden window counts as not visible, so the dialog must already be shown
        // when this step runs.
        if (old->isVisible())
            old->setText(oldPassword);
        d.findChild<QLineEdit *>("edtNewPassword")->setText(newPassword);
        d.findChild<QLineEdit *>("edtConfirmPassword")->setText(newPassword);
        d.findChild<QPushButton *>("btnOK")->click();
    };
}

QSqlDatabase OpenServerAdmin(const QString &settings, const QString &connectionName)
{
    using testsupport::ConnectionSetting;
    // The connection stays registered with Qt under this name after the returned object goes;
    // adding the same name again replaces it.
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    admin.setHostName(ConnectionSetting(settings, QStringLiteral("host")));
    admin.setPort(ConnectionSetting(settings, QStringLiteral("port")).toInt());
    admin.setDatabaseName(ConnectionSetting(settings, QStringLiteral("dbname")));
    admin.setUserName(ConnectionSetting(settings, QStringLiteral("user")));
    admin.setPassword(ConnectionSetting(settings, QStringLiteral("password")));
    admin.open();
    return admin;
}

void WriteServerLinkFile(const QString &settings, const QString &database, const QString &user)
{
    using testsupport::ConnectionSetting;
    TUdlFile udl;
    udl.SetProviderName(QStringLiteral("PostgreSQL"));
    udl.SetIntegratedSecurity(QString());
    // Host and port go into one field: "localhost" and "5432" become "localhost:5432".
    udl.SetDataSource(ConnectionSetting(settings, QStringLiteral("host")) + QLatin1Char(':') +
                      ConnectionSetting(settings, QStringLiteral("port")));
    udl.SetInitialCatalog(database);
    udl.SetValue(QStringLiteral("User ID"), user);
    udl.SaveToFile(LocateUdlFile());
}

QStringList OpenWindows()
{
    QStringList shown, hidden;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        // Menus and tool tips are windows of their own, but no one closes them.
        if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        // One arg call fills all three places at once, so a "%1" inside a window title is left as
        // it is.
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

// Sets two guards. The timer fires only while an event loop runs on this thread, so the backstop
// thread covers a program stuck outside one. With the default limit the timer acts at 60 seconds
// and the thread at 80.
TProgramWatchdog::TProgramWatchdog(std::chrono::milliseconds limit)
{
    fTimer.setSingleShot(true);
    QObject::connect(&fTimer, &QTimer::timeout, [this, limit] {
        fFired = true;
        ADD_FAILURE() << "The program did not end within " << limit.count()
                      << " ms. Windows still open: " << OpenWindows().join("; ").toStdString();
        // Ends the running event loops with code 1, which RunProgram returns unless the main
        // window supplies its own.
        QCoreApplication::exit(1);
    });
    fTimer.start(limit);
    // A program that never comes back to an event loop cannot be told to end: the test program ends instead, a
    // little after the limit, rather than waiting for the test runner's.
    fBackstop = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(fMutex);
        // The wait gives up the mutex while sleeping, and the test of fReturned covers both a
        // spurious wake-up and a run that ended before the wait began.
        if (!fDone.wait_for(lock, limit + std::chrono::seconds(20), [this] { return fReturned; })) {
            std::fprintf(stderr, "The program did not end within %lld ms and did not return to its event loop.\n",
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            // Skips destructors and exit handlers, which could block on the stuck main thread.
            std::_Exit(1);
        }
    });
}

TProgramWatchdog::~TProgramWatchdog()
{
    {
        // The flag changes under the mutex so the thread cannot miss it between testing and
        // sleeping. The block ends before the join because the thread needs the mutex to wake;
        // holding it would deadlock.
        std::lock_guard<std::mutex> lock(fMutex);
        fReturned = true;
    }
    fDone.notify_one();
    // The thread uses this object's members, so it must finish before they are destroyed;
    // destroying a thread not yet joined would also terminate the process.
    fBackstop.join();
}
