#pragma once
// One temporary home per test process, set before anything reads the folders (they are fixed at first use).
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

QString TestHome();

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
