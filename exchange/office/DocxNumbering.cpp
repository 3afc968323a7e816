/*
 * Turns a Word package's numbering part into the label text that stands before each list
 * paragraph. ReadNumbering fills one table of level definitions and one of lists that point to
 * them by id; NextLabel follows list to definition to level, advances the counters and fills in
 * the level's text. The counters belong to the definition and move on with each call, so NextLabel
 * has to be called once per numbered paragraph, in document order.
 */
#include "exchange/office/DocxNumbering.h"

#include "exchange/office/DocxStyles.h"
#include "util/TLHVDefs.h"

namespace
{

QString Attribute(const QXmlStreamReader &r, const char *name)
{
    return r.attributes().value(QLatin1String(name)).toString();
}

// A missing or unreadable number gives -1, since toInt alone would give 0 and pass it off as the
// top level.
int Level(const QString &text)
{
    bool ok = false;
    const int level = text.toInt(&ok);
    return ok ? level : -1;
}

} // namespace

TDocxNumbering::TDocxNumbering(const TOfficePackage &package)
{
    const QString numbering = DocxDocumentPart(package, QStringLiteral("numbering.xml"));
    if (!numbering.isEmpty())
        ReadNumbering(package, numbering);
}

void TDocxNumbering::ReadNumbering(const TOfficePackage &package, const QString &entry)
{
    TPackageXml xml(package, entry);
    // These three say which element the reader is inside. Each points into a container and is
    // dropped at its element's end, before a later insertion can move what it points to.
    QVector<TLevel> *abstract = nullptr;
    TLevel *level = nullptr;
    TList *list = nullptr;
    int overrideLevel = -1;
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        QXmlStreamReader &r = xml.Reader();
        const QStringView n = r.name();
        if (r.isEndElement()) {
            if (n == QLatin1String("abstractNum"))
                abstract = nullptr;
            else if (n == QLatin1String("lvl"))
                level = nullptr;
            else if (n == QLatin1String("num"))
                list = nullptr;
            else if (n == QLatin1String("lvlOverride"))
                overrideLevel = -1;
            continue;
        }
        if (!r.isStartElement())
            continue;
        const QString val = Attribute(r, "w:val");
        if (n == QLatin1String("abstractNum")) {
            abstract = &fAbstracts[Attribute(r, "w:abstractNumId")];
            // All nine levels exist from here on, so a checked level index is enough for
            // NextLabel; those the file leaves out stay undefined.
            abstract->resize(kLevels);
        } else if (n == QLatin1String("num")) {
            list = &fLists[Attribute(r, "w:numId")];
        } else if (list && n == QLatin1String("abstractNumId")) {
            // Only the id is kept and is looked up in NextLabel, so lists and definitions may come
            // in either order.
            list->Abstract = val;
        } else if (list && n == QLatin1String("lvlOverride")) {
            overrideLevel = Level(Attribute(r, "w:ilvl"));
        } else if (list && overrideLevel >= 0 && n == QLatin1String("startOverride")) {
            list->StartOverrides.insert(overrideLevel, val.toInt());
        } else if (abstract && !list && n == QLatin1String("lvl")) {
            // A level inside a list's override redefines it for that list only; it is rare enough to leave.
            const int i = Level(Attribute(r, "w:ilvl"));
            // With no level to fill, the start, format and text inside an out-of-range level are
            // passed over.
            level = i >= 0 && i < kLevels ? &(*abstract)[i] : nullptr;
            if (level)
                level->Defined = true;
        } else if (level && n == QLatin1String("start")) {
            level->Start = val.toInt();
        } else if (level && n == QLatin1String("numFmt")) {
            level->Format = val;
        } else if (level && n == QLatin1String("lvlText")) {
            level->Text = val;
        } else if (level && n == QLatin1String("suff")) {
            level->Suffix = val == QLatin1String("space")     ? QStringLiteral(" ")
                            : val == QLatin1String("nothing") ? QString()
                                                              : QStringLiteral("\t");
        }
    }
    xml.Finish();
}

QString TDocxNumbering::FormatNumber(int value, const QString &format)
{
    if (format == QLatin1String("lowerLetter") || format == QLatin1String("upperLetter")) {
        // Word goes on past z with doubled letters: aa, bb, ...
        if (value <= 0)
            return QString();
        // 28 gives 27 / 26 + 1 = 2 letters of 'a' + 1, so "bb"; the length stops at ten letters
        // however large the value.
        QString letters(std::min((value - 1) / 26 + 1, 10), QChar(u'a' + (value - 1) % 26));
        return format == QLatin1String("upperLetter") ? letters.toUpper() : letters;
    }
    if (format == QLatin1String("lowerRoman"))
        return NumberToText(value, nsRoman);
    if (format == QLatin1String("upperRoman"))
        return NumberToText(value, nsRomanUpper);
    if (format == QLatin1String("decimalZero"))
        return QString::number(value).rightJustified(2, QLatin1Char('0'));
    return QString::number(value);
}

QString TDocxNumbering::NextLabel(const QString &numId, int level)
{
    if (level < 0 || level >= kLevels || !fLists.contains(numId))
        return QString();
    TList &list = fLists[numId];
    const auto abstract = fAbstracts.constFind(list.Abstract);
    // An undefined level returns before any counter is touched.
    if (abstract == fAbstracts.cend() || !(*abstract)[level].Defined)
        return QString();
    const QVector<TLevel> &levels = *abstract;
    if (!fCounters.contains(list.Abstract)) {
        QVector<int> fresh(kLevels);
        // One below the start, because the level is counted up before it is shown: a start of 1 is
        // stored as 0.
        for (int i = 0; i < kLevels; ++i)
            fresh[i] = levels[i].Start - 1;
        fCounters.insert(list.Abstract, fresh);
    }
    QVector<int> &counters = fCounters[list.Abstract];
    // Overrides apply once, on the list's first paragraph; applied again they would hold every
    // later paragraph at the same number.
    if (!list.Used) {
        list.Used = true;
        for (auto it = list.StartOverrides.cbegin(); it != list.StartOverrides.cend(); ++it)
            if (it.key() >= 0 && it.key() < kLevels)
                counters[it.key()] = it.value() - 1;
    }
    // Counting comes before the test for a visible label, so a level that shows nothing still
    // advances and restarts those below it.
    ++counters[level];
    // After 1, a, b, 2 the next deeper paragraph is a again.
    for (int deeper = level + 1; deeper < kLevels; ++deeper)
        counters[deeper] = levels[deeper].Start - 1;
    const TLevel &shown = levels[level];
    if (shown.Format == QLatin1String("none") || shown.Text.isEmpty())
        return QString();
    QString label;
    if (shown.Format == QLatin1String("bullet")) {
        // Bullets from symbol fonts sit in the private use area, where they show nothing without the font.
        label = shown.Text;
        for (QChar &c : label)
            if (c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF)
                c = QChar(0x2022);
    } else {
        for (qsizetype i = 0; i < shown.Text.size(); ++i) {
            const QChar c = shown.Text[i];
            // "%1" means level 0. A '%' at the end, or before a zero or a non-digit, gives a
            // negative index and stays in the label as it is.
            const int of = i + 1 < shown.Text.size() ? shown.Text[i + 1].digitValue() - 1 : -1;
            if (c == QLatin1Char('%') && of >= 0 && of < kLevels) {
                // A level above that was never used shows its start.
                const int value = of < level ? std::max(counters[of], levels[of].Start) : counters[of];
                // Each number takes its own level's format: "%1.%2" with counters 2 and 3, decimal
                // and lowerLetter, reads "2.c".
                label += FormatNumber(value, levels[of].Format);
                ++i;
            } else {
                label += c;
            }
        }
    }
    return label + shown.Suffix;
}
