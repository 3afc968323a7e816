#pragma once
// The debug log: switched on by "/d " followed by a file name on the command line. Each line is the local time
// "yyyy-mm-dd hh:nn:ss.zzz", a blank, the operation, ": ", its input, " -> " and its output, appended as UTF-8.
#include <QString>
#include <QStringList>

class TDebugLog
{
public:
    TDebugLog() = default;
    explicit TDebugLog(QString fileName) : fEnabled(true), fFileName(std::move(fileName)) {}

    // The file name after the first "/d " of a command line (slash, lower-case d, blank), trimmed of blanks and
    // control characters; an empty text when the switch is absent. found tells whether it was there.
    static QString ParseCommandLine(const QString &commandLine, bool *found = nullptr);
    static TDebugLog FromCommandLine(const QString &commandLine);

    bool Enabled() const { return fEnabled; }
    const QString &FileName() const { return fFileName; }

    // Appends one line. A line that cannot be written is reported once on stderr and switches this log off,
    // so that a bad log file never stops the work that is being logged.
    void Write(const QString &name, const QString &input, const QString &output);

    static QString FormatLine(const QString &name, const QString &input, const QString &output);

private:
    bool fEnabled = false;
    QString fFileName;
};

// The program's log, set up from its command line: by InitDebugLog before first use, otherwise from the
// running application's arguments (after the program name) at first use.
void InitDebugLog(const QStringList &arguments);
TDebugLog &ProgramDebugLog();
bool DebugMode();
QString DebugLogFile();
void WriteDebugLog(const QString &name, const QString &input, const QString &output);
