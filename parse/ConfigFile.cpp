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
    // Lines sharing the prefix "key=" (case ignored) stand together in the sorted list, so the
    // first of them is the first line, in sorted order, that has this name.
    const QString probe = AKey + u'=';
    auto it = std::lower_bound(FText.cbegin(), FText.cend(), probe, LessNoCase);
    if (it == FText.cend() || !it->startsWith(probe, Qt::CaseInsensitive))
        return false;
    AValue = it->mid(probe.size());
    return true;
}
