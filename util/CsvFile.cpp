#include "util/CsvFile.h"

#include "util/Ansi.h"
#include "util/OvPathFunctions.h"
#include "util/StringList.h"

QByteArray CsvFileBytes(const TStringList &lines)
{
    QString text;
    for (int i = 0; i < lines.Count(); ++i) {
        text += lines[i];
        text += QStringLiteral("\r\n");
    }
    for (QChar c : text)
        if (!IsAnsiChar(c))
            return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return UnicodeToAnsi(text);
}

void SaveCsvFile(const QString &fileName, const TStringList &lines)
{
    SaveWholeFile(fileName, CsvFileBytes(lines));
}

QString CsvFileNamePart(const QString &caption)
{
    QString part = caption;
    return part.replace(QLatin1Char('/'), QLatin1Char('-'));
}
