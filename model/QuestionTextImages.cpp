// The pictures of question texts as files, through the document layer's writer (DESIGN Decision 14).
#include "data/Defaults.h"
#include "model/BaseQuestion.h"
#include "model/Question.h"
#include "model/ReportBuilder.h"
#include "util/OvPaths.h"
#include "util/StringList.h"

#include <QFile>
#include <QRandomGenerator>

QString TQuestion::SaveTextImages(const QByteArray &text, const QString &prefix) const
{
    ITextImageWriter *writer = TextImageWriter();
    if (!writer || text.isEmpty())
        return QString();
    const QString folder = GetTempFolder(QStringLiteral("qti/"));
    const int format = Defaults->ExportImageStyle;
    const QStringList names = writer->WriteTextImages(text, folder, format, prefix);
    TStringList list;
    for (const QString &name : names) {
        list.Add(name);
        QFile::remove(folder + name);
    }
    return list.CommaText();
}

QString TQuestion::GetHotSpotTempImage() const
{
    ITextImageWriter *writer = TextImageWriter();
    const TBaseQuestion *current = CurrentText();
    if (!writer || !current || current->Text().isEmpty())
        return QString();
    const QString folder = GetTempFolder(QStringLiteral("hotspots/"));
    // A prefix of its own, so that two editors open at once do not share a picture file.
    const QString prefix =
        QStringLiteral("hs%1_").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')).toUpper();
    const QStringList names = writer->WriteTextImages(current->Text(), folder, -1, prefix);
    if (names.isEmpty())
        return QString();
    // Only the first picture is wanted.
    for (int i = 1; i < names.size(); ++i)
        QFile::remove(folder + names[i]);
    return folder + names.first();
}
