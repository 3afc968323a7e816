/*
 * Keeps the rows of a question export by style and turns them into CSV files. Saving and deleting
 * both take their per-style names from StyleFileName, so a deletion looks for the names a save
 * would have used.
 */
#include "document/QuestionStyleList.h"

#include "model/QuestionStyleFactory.h"
#include "util/CsvFile.h"
#include "util/Exceptions.h"

#include <QFile>
#include <QFileInfo>

// Both index operators pass through here, so a refused style throws before the array is touched.
std::size_t TQuestionStyleList::Slot(TQuestionStyle style)
{
    if (!IsQuestionStyleNumber(style))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(int(style)));
    return std::size_t(style);
}

int TQuestionStyleList::NonEmptyCount() const
{
    int count = 0;
    for (const TStringList &list : fLists)
        if (!list.IsEmpty())
            ++count;
    return count;
}

QString TQuestionStyleList::StyleFileName(const QString &fileName, TQuestionStyle style)
{
    const QFileInfo info(fileName);
    QString stem = fileName;
    // The last suffix goes with its dot: "a.b.txt" gives the stem "a.b", and a name without a
    // suffix is kept whole.
    if (!info.suffix().isEmpty())
        stem.chop(info.suffix().size() + 1);
    return stem + QLatin1Char(' ') + CsvFileNamePart(QuestionStyleNames[style]) + QStringLiteral(".csv");
}

void TQuestionStyleList::DeleteFiles(const QString &fileName)
{
    QFile::remove(fileName);
    for (int s = qsSingleCA; s < QuestionStyleCount; ++s)
        QFile::remove(StyleFileName(fileName, TQuestionStyle(s)));
}

QStringList TQuestionStyleList::SaveToFiles(const QString &fileName, const TFailure &failed, const TWriter &write) const
{
    const bool single = NonEmptyCount() == 1;
    QStringList written;
    for (int s = qsSingleCA; s < QuestionStyleCount; ++s) {
        const auto style = TQuestionStyle(s);
        const TStringList &list = fLists[std::size_t(s)];
        if (list.IsEmpty() || !QuestionStyleHasTexts(style))
            continue;
        const QString target = single ? fileName : StyleFileName(fileName, style);
        // The try stands inside the loop so that one failed file does not stop the rest; failed
        // must hold a callable, as it is called unchecked.
        try {
            if (write)
                write(target, list);
            else
                SaveCsvFile(target, list);
            written << target;
        } catch (const std::exception &e) {
            failed(target, e);
        }
    }
    return written;
}
