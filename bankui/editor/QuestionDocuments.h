#pragma once
// The documents of a question are paths that any user of the shared database may have stored. Before one is
// opened or printed it must be an existing regular file that cannot run: no program, script or desktop entry
// is ever handed to the desktop, and printing goes to lp with an argument list, never through a shell.
#include <QString>
#include <QStringList>

#include <functional>

class TQuestionDocuments
{
public:
    // Runs a program with its arguments (no shell); true when it started. Tests install their own.
    using TRunner = std::function<bool(const QString &program, const QStringList &arguments)>;
    static void SetRunner(TRunner runner);

    // Empty when the file may be opened or printed, else why not.
    static QString Refusal(const QString &fileName);
    // Hands the file to the desktop's opener, or to lp; a refused file gives a warning and nothing else.
    static bool Open(const QString &fileName);
    static bool Print(const QString &fileName);
};
