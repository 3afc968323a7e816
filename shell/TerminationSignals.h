#pragma once
// SIGTERM and SIGHUP (a logout, a shutdown, a kill without -9) end the program as a close by the user would:
// the signal is only noted by its handler and acted upon in the event loop.
#include <functional>

// The handler runs on the main thread once per signal that arrives after this call.
void InstallTerminationSignals(std::function<void()> onTerminate);
// Back to the default action for both signals; the handler is dropped.
void RemoveTerminationSignals();

// What the program does on such a signal: gives back its locks at once, cancels every open dialog (as Escape
// would) and ends every event loop, so the program's own close runs after the main loop as it does for the user.
void CloseForTermination();
