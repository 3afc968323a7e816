/*
 * Runs the tool from the command line to the exit code. RunParse first decides whether the first
 * parameter is template text or a file name, then registers the parameters between the first and
 * the last as value sources, and finally lets the parser fill the template into the last one. The
 * sources must be registered after the template is classified and before it is filled. Failures
 * inside the run arrive as exceptions and become a printed message with exit code 1, so the
 * closing steps, printing a result and the wait for Enter, are reached in both cases.
 */
#include "parse/ParseApp.h"

#include "parse/ParseError.h"
#include "parse/Parser.h"
#include "parse/TextFile.h"

#include <QFileInfo>

namespace
{

void WriteLine(FILE *AFile, const QString &AText)
{
    // Written by length and not as a C string, so a zero character inside the text does not cut it
    // short.
    const QByteArray bytes = AText.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), AFile);
    std::fputc('\n', AFile);
    // Flushed per line because RunParse may go on to wait for Enter; the text has to be visible
    // before that.
    std::fflush(AFile);
}

} // namespace

QString UsageText()
{
    // The raw literal opens with a line break, which sets the text off by an empty line, and ends
    // without one, because WriteLine adds it. Limits and exit codes named here are plain text: the
    // 10 and 1 come from RunParse and the value rules from the parser, so a change there needs a
    // change here too.
    return QStringLiteral(R"(
Usage: parse <Template> [Config ini]... ["section.key"="value"] <Result>

Fills a text template with values and writes the result.

  <Template>     the template file; or ":" followed by the template text itself; or a
                 text holding a complete tag, which is then the template text itself.
  [Config ini]   a configuration file: key=value lines, and [section] headers whose
                 key=value lines define section.key. Any number may be given.
  "section.key"="value"
                 a value given on the command line.
  <Result>       the result file; or "$NAME": the environment variable NAME, set for
                 this run and kept for later sessions in ~/.config/environment.d/;
                 or ":": the result goes to standard output.
  :debug         SQL error messages include the batch; waits for Enter before ending.
  :verbose       failure messages go to standard error as well.

Values are assigned right to left: the rightmost configuration file takes precedence,
and command-line values take precedence over every configuration file.
A template file without a byte-order mark gives a 7-bit ASCII result ("?" for other
characters); with a UTF-8 or UTF-16 byte-order mark the result keeps that encoding.
Every result line ends with CR LF.

Example:
  parse "/home/me/page template.txt" /etc/build/config.ini version.number="1.2 A" /tmp/result.txt

Tag: ${key:option1,option2(argument1,argument2),option3(argument)...}
  ${{            a literal "${"
Lookup options:
  a              every source, left to right, the values joined; found even when empty
  b              an empty value when the key is found nowhere (else the tag stays)
  e              the environment variable of that name (names are case-sensitive)
  s              the lines of the section of that name as written, each ended by CR LF
  d              a part of the current date and time: year, month, day, hour, minute,
                 second, milisecond, ampm; two digits at least
  12             with d and hour: the hour of the 12-hour clock (0 to 11)
  n0             with d: no leading zero
Value options:
  clear          the value becomes empty
  r(from,to)     every from becomes to (case-sensitive; \r, \n and \t may be used)
  file           the value names a file; its text takes the value's place
  save(key)      writes the value to the file that key names (7-bit ASCII), creating
                 its folders; leaves an empty value
  usave(key)     as save, in UTF-16 with a byte-order mark
  sql(key,flags) runs the value as SQL on the connection string that key names:
                   Provider=SQLite;Data Source=<file>
                   Provider=PostgreSQL;Data Source=<host[:port]>;Initial Catalog=<db>;User ID=<user>
                 (the password from ~/.pgpass, or a Password item). A line beginning
                 with GO separates batches; the value becomes the rows-affected count of
                 the last batch. Flags: results (the rows of the last batch instead, one
                 line each, columns separated by TAB), force (go on after a failed batch;
                 the messages become the value, exit code 10), clear (an empty value).
                 Values are put into the SQL text as they are, without quoting: take the
                 values an sql option uses only from sources you trust.
  if(key=a|b)    keeps the value when the value of key is a or b (case ignored)
  if(key)        keeps the value when the value of key is not empty
  find(key,a|b)  keeps the value when the value of key contains a or b (case-sensitive)
  isdir(key)     keeps the value when the value of key names an existing folder
  isfile(key)    keeps the value when the value of key names an existing file
  !if !find !isdir !isfile   the reverse of each condition

Tags are filled in wherever a value comes from: inside values, and also inside the rows an
sql option gives and inside environment variables. A result row or an environment value
that holds "${" is expanded as part of the template: take them only from sources you trust.
A value that refers back to itself, or expands to more than 16 million characters, stops
the run ("Recursive value: <key>").

Exit codes: 0 done; 10 done, but an SQL batch failed under force; 1 failed.)");
}

int RunParse(TCommandLine &ACommandLine, FILE *AOut, FILE *AErr, FILE *AIn)
{
    // Read before the try block because both handlers need it.
    const bool verbose = ACommandLine.Find(QStringLiteral(":verbose"));
    // Declared outside the try block, since the debug setting is still asked for after a failure.
    TParser parser;
    QString result;
    int exitCode = 0;
    try {
        const int count = ACommandLine.Count();
        // A template and a result are the least a run needs. The usage text travels as an error,
        // so it is printed by the handler below and the run ends with 1.
        if (count < 2)
            throw EParseError(UsageText());
        parser.SetDebug(ACommandLine.Find(QStringLiteral(":debug")));

        const QString templateParam = ACommandLine.GetParam(0);
        const QString target = ACommandLine.GetParam(count - 1);
        // Template text given on the command line has no byte-order mark to go by, so it keeps
        // this default.
        TTextEncoding encoding = TTextEncoding::teASCII;
        // A template file filled into a result file is read and written a line at a time.
        QString templateFile;
        if (templateParam.startsWith(u':')) {
            parser.Template() = textfile::SplitLines(templateParam.mid(1));
        } else {
            // No source is registered yet, so only a complete tag is counted, defined or not.
            QString probe = templateParam;
            // ParseText rewrites its argument, hence the copy; the template is then taken from the
            // untouched parameter. "Hi ${name}" counts 1 and is template text, while
            // "/tmp/page.txt" counts 0 and is looked for as a file.
            if (parser.ParseText(probe) > 0) {
                parser.Template() = textfile::SplitLines(templateParam);
            } else {
                if (!QFileInfo(templateParam).isFile())
                    throw EParseError(QStringLiteral("Template not found"));
                // A result for the environment or standard output is needed as one string, so the
                // template is loaded whole. With a result file templateFile is set instead, and
                // that alone selects ParseFile further down.
                if (target.startsWith(u'$') || target.startsWith(u':')) {
                    parser.Template() = textfile::SplitLines(textfile::ReadTextFile(templateParam));
                } else {
                    // Opened once here, so a template that cannot be read fails before the configuration does.
                    textfile::TLineReader check(templateParam);
                    templateFile = templateParam;
                }
                // The result takes over the encoding that the template file's first bytes
                // announce.
                encoding = TParser::DetectEncoding(templateParam);
            }
        }

        // Covers the parameters between template and result; with exactly two parameters it does
        // not run at all. Files are added from left to right, and the parser searches them in
        // reverse, which gives the rightmost one precedence.
        for (int i = 1; i <= count - 2; ++i) {
            if (ACommandLine.IsNameValue(i))
                parser.AddConfig(ACommandLine.GetName(i), ACommandLine.GetValue(i));
            else if (!parser.AddConfigFile(ACommandLine.GetParam(i)))
                throw EParseError(QStringLiteral("Configuration file not found: ") + ACommandLine.GetParam(i));
        }

        if (templateFile.isEmpty())
            result = parser.Parse(target, encoding);
        else
            parser.ParseFile(templateFile, target, encoding);
        // Reached only when nothing was thrown, so 10 means the result was produced although an
        // SQL batch failed under force.
        exitCode = parser.SqlFailed() ? 10 : 0;
    } catch (const EParseError &e) {
        if (verbose)
            WriteLine(AErr, e.Message());
        WriteLine(AOut, e.Message());
        exitCode = 1;
    } catch (const std::exception &e) {
        const QString message = QString::fromLocal8Bit(e.what());
        if (verbose)
            WriteLine(AErr, message);
        WriteLine(AOut, message);
        exitCode = 1;
    }

    // Parse returns text only for a ":" target; for the other targets, and after an exception, the
    // string is empty and nothing is printed.
    if (!result.isEmpty())
        WriteLine(AOut, result);

    // Takes one line, or its first 511 characters, from AIn. At end of input fgets gives null, and
    // clearing the stream's state lets a caller go on reading from it.
    if (parser.Debug()) {
        char buffer[512];
        if (std::fgets(buffer, sizeof buffer, AIn) == nullptr)
            std::clearerr(AIn);
    }
    return exitCode;
}
