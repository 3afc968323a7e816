#include "util/CsvFile.h"

#include "util/Ansi.h"
#include "util/Exceptions.h"
#include "util/StringList.h"

#include <QSaveFile>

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
    const QByteArray bytes = CsvFileBytes(lines);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

QString CsvFileNamePart(const QString &caption)
{
    QString part = caption;
    return part.replace(QLatin1Char('/'), QLatin1Char('-'));
}
