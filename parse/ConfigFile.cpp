#include "parse/ConfigFile.h"

#include "parse/TextFile.h"

#include <algorithm>

namespace
{

bool LessNoCase(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) < 0;
}

// Only characters of code 32 or less count as blanks here, not every Unicode space.
QString TrimControls(const QString &AText)
{
    qsizetype b = 0;
    qsizetype e = AText.size();
    while (b < e && AText[b].unicode() <= 32)
        ++b;
    while (e > b && AText[e - 1].unicode() <= 32)
        --e;
    return AText.mid(b, e - b);
}

} // namespace

TConfigFile::TConfigFile() = default;

TConfigFile::TConfigFile(const QString &AFileName)
{
    LoadFromFile(AFileName);
}

TConfigFile::~TConfigFile() = default;

void TConfigFile::LoadFromFile(const QString &AFileName)
{
    FText.clear();
    FIndex.reset();
    // The list is sorted again even when reading fails, so lookups never see an unsorted list.
    struct TSortOnExit {
        QStringList &Lines;
        ~TSortOnExit() { std::stable_sort(Lines.begin(), Lines.end(), LessNoCase); }
    } sortOnExit{FText};

    const QStringList lines = textfile::SplitLines(textfile::ReadTextFile(AFileName));
    QString section;
    for (const QString &line : lines) {
        const QString t = TrimControls(line);
        if (t.isEmpty())
            continue;
        if (t.startsWith(u'[') && t.endsWith(u']') && t.size() >= 2) {
            section = t.mid(1, t.size() - 2);
            continue;
        }
        if (!section.isEmpty()) {
            GetSection(section).append(line);
            FText.append(section + u'.' + t);
        } else {
            FText.append(line);
        }
    }
}

bool TConfigFile::AddLine(const QString &ALine)
{
    auto it = std::lower_bound(FText.begin(), FText.end(), ALine, LessNoCase);
    if (it != FText.end() && it->compare(ALine, Qt::CaseInsensitive) == 0)
        return false;
    FText.insert(it, ALine);
    FIndex.reset();
    return true;
}

const QStringList *TConfigFile::FindSection(const QString &AName) const
{
    auto it = FSections.find(AName.toCaseFolded());
    return it == FSections.end() ? nullptr : it->second.get();
}

QStringList &TConfigFile::GetSection(const QString &AName)
{
    auto &slot = FSections[AName.toCaseFolded()];
    if (!slot)
        slot = std::make_unique<QStringList>();
    return *slot;
}

bool TConfigFile::FindKey(const QString &AKey, QString &AValue) const
{
    // A name never holds "=", so such a key matches no line.
    if (AKey.contains(u'='))
        return false;
    if (!FIndex) {
        // A line's name is the text before its first "="; of lines with the same name (case ignored) the
        // first in sorted order counts.
        FIndex.emplace();
        FIndex->reserve(FText.size());
        for (const QString &line : FText) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString name = line.left(eq).toCaseFolded();
            if (!FIndex->contains(name))
                FIndex->insert(name, line.mid(eq + 1));
        }
    }
    const auto it = FIndex->constFind(AKey.toCaseFolded());
    if (it == FIndex->constEnd())
        return false;
    AValue = *it;
    return true;
}
