/*
 * Stores a variable twice: as a NAME="value" line in its own file for later sessions, and in the
 * environment of the running process. The name check comes first, the file second and setenv last,
 * so when the file cannot be written the process environment stays unchanged.
 */
#include "parse/EnvironmentUtils.h"
#include "parse/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>

bool IsValidEnvironmentName(const QString &AName)
{
    if (AName.isEmpty())
        return false;
    for (qsizetype i = 0; i < AName.size(); ++i) {
        const char16_t c = AName[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        // A digit is refused only at index 0: "A1" passes, "1A" does not.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

QString EscapeEnvironmentValue(const QString &AValue)
{
    QString out;
    // The opening and closing quote take two of the 8 spare characters; the rest covers a few
    // escapes before the string has to grow.
    out.reserve(AValue.size() + 8);
    out += u'"';
    for (const QChar c : AValue) {
        switch (c.unicode()) {
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\\':
        case u'"':
        case u'$':
        case u'`':
            out += u'\\';
            out += c;
            break;
        default:
            out += c;
        }
    }
    out += u'"';
    return out;
}

QString PersistentEnvironmentFile(const QString &AName)
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Unset and empty are treated alike, so the path never starts at "/environment.d".
    if (config.isEmpty())
        config = QDir::homePath() + QLatin1String("/.config");
    return config + QLatin1String("/environment.d/60-parse-") + AName + QLatin1String(".conf");
}

bool SetEnvironmentVariablePersistent(const QString &AName, const QString &AValue)
{
    // The name becomes part of a file name, so only a plain variable name is accepted.
    if (!IsValidEnvironmentName(AName))
        return false;

    const QString fileName = PersistentEnvironmentFile(AName);
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    const QByteArray line = (AName + u'=' + EscapeEnvironmentValue(AValue) + u'\n').toUtf8();
    if (!textfile::WriteWholeFile(fileName, line))
        return false;

    // The process gets the raw value, since the quotes and backslashes belong to the file's syntax
    // only. The final 1 replaces a variable that already exists.
    return setenv(AName.toLocal8Bit().constData(), AValue.toLocal8Bit().constData(), 1) == 0;
}
