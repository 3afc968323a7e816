#pragma once
// One temporary home per test process, set before anything reads the folders (they are fixed at first use).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

QString TestHome();

class QDialog;
// Script steps for the start's dialogs: the log-on dialog filled and confirmed; the password dialog given the new
// password twice (and the old one when it asks for it).
std::function<void(QDialog &)> LogOnAs(const QString &name, const QString &password);
std::function<void(QDialog &)> ChoosePassword(const QString &oldPassword, const QString &newPassword);

// On the test server named by the libpq settings: a connection of that name as the settings' role, open (check
// isOpen), and a data link file that starts the program on the database as the user.
QSqlDatabase OpenServerAdmin(const QString &settings, const QString &connectionName);
void WriteServerLinkFile(const QString &settings, const QString &database, const QString &user);

// The windows of the program that exist, shown ones first: "frmMain (TfrmMain, "Tollhaven") shown".
QStringList OpenWindows();

// Keeps a whole-program run from hanging a test. When the run has not returned within the limit, the test fails
// naming the windows still open, and every event loop of the program is told to end, so the run returns (a
// dialog opened after that returns at once). Should the program not come back to an event loop to see that, the
// test program ends itself a little later.
class TProgramWatchdog
{
public:
    explicit TProgramWatchdog(std::chrono::milliseconds limit = std::chrono::minutes(1));
    ~TProgramWatchdog();
    TProgramWatchdog(const TProgramWatchdog &) = delete;
    TProgramWatchdog &operator=(const TProgramWatchdog &) = delete;
    bool Fired() const { return fFired; }

private:
    QTimer fTimer;
    bool fFired = false;
    std::mutex fMutex;
    std::condition_variable fDone;
    bool fReturned = false;
    std::thread fBackstop;
};
