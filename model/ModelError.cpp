/*
 * Keeps the message of the latest failure in a thread_local string, so threads neither overwrite
 * nor clear one another's message.
 */
#include "model/ModelError.h"

#include "util/DebugLog.h"

namespace
{
thread_local QString lastError;
}

QString LastError()
{
    return lastError;
}

void ClearLastError()
{
    lastError.clear();
}

bool Failed(const char *operation, const std::exception &e)
{
    lastError = QString::fromUtf8(e.what());
    WriteDebugLog(QString::fromLatin1(operation), QString(), QStringLiteral("failed: ") + lastError);
    return false;
}
