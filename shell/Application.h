#pragma once
// The net under every entry point of the program. An exception must never leave an event handler, a slot the
// event loop calls, a timer, a start or an end step: Qt cannot carry one through its event loop, and one that
// reaches the runtime ends the program with every open window. Each failure becomes a message with its reason
// and the program goes on; once the program is ending there is no window left to show it in, so it becomes a
// line in the debug log (and on standard error) and the end goes on.
#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    // Every event the program receives, and with it every slot and timer the event loop runs, passes here.
    bool notify(QObject *receiver, QEvent *event) override;
};

// Reports a failure that stopped `what` (a lead sentence for the message; empty to show the reason alone): a
// line in the debug log, then the message while the program runs, or standard error once it ends. EAbort, the
// silent stop, is reported to nobody. A failure met while the message of another is up is only logged.
void HandleFailure(const QString &what, std::exception_ptr failure);
// Runs step; a failure is handled as above and gives false.
bool RunGuarded(const QString &what, const std::function<void()> &step);

// From here on the program is ending (a close after its message loop, a signal to end): failures are logged,
// never shown.
void SetProgramEnding(bool ending);
bool ProgramEnding();
