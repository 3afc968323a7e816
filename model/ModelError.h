#pragma once
// What a model load, lookup or check leaves behind when it turns an exception into a false result: the message,
// for the caller to show (imports and exports report it to the user), and a line in the debug log.
#include <QString>

#include <exception>

// The message of the last exception turned into a false result on this thread; empty when there was none since
// ClearLastError.
QString LastError();
void ClearLastError();
// Records the exception caught by operation and gives false, the result the operation returns.
bool Failed(const char *operation, const std::exception &e);
