#include "model/STFQuestion.h"

#include "data/dmTHADOData.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleRows.h"
#include "util/StringUtils.h"

using namespace stylerows;

void RegisterSTFStyle()
{
    RegisterQuestionStyle(qsSingleTF, [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> {
        return std::make_unique<TSTFQuestion>(owner);
    });
}

// --- TSTFQnStats ---

bool TSTFQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TSTFQnStats *>(other);
    return o && TQnStats::Compare(other) && SameAnswerStats(*o);
}

bool TSTFQnStats::LoadFromFile()
{
    if (!fTable)
        return false;
    try {
        TQnStats::PartialLoadFromFile(999);
        ReadAnswerStats(*fTable);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TSTFQnStats::Assign(const TQnStats *other)
{
    TQnStats::Assign(other);
    if (const auto *o = dynamic_cast<const TSTFQnStats *>(other))
        AssignAnswerStats(*o);
}

void TSTFQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TQnStats::SaveToFile();
    WriteAnswerStats(*fTable);
}

// --- TSTFQuestion ---

TSTFQuestion::TSTFQuestion(TQuestion *owner) : TBaseQuestion(owner)
{
    fQuestionStyle = qsSingleTF;
}

namespace
{
bool LevelReadsStyleFields(unsigned lvl)
{
    return lvl != 12 && lvl != 30;
}
bool LevelReadsStats(unsigned lvl)
{
    return lvl >= 7 && lvl != 30;
}
} // namespace

bool TSTFQuestion::LoadLevelIsComplete(int level) const
{
    const unsigned lvl = static_cast<std::uint16_t>(level);
    return LevelReadsProtocolTexts(lvl) && LevelReadsStyleFields(lvl) && LevelReadsStats(lvl);
}

void TSTFQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    TBaseQuestion::Assign(other);
    const auto *o = dynamic_cast<const TSTFQuestion *>(other);
    if (!o)
        return;
    fAnswer = o->fAnswer;
    fCCTScore = o->fCCTScore;
    fColumns = o->fColumns;
    fCorrect = o->fCorrect;
    fEbelScore = o->fEbelScore;
    fIncorrect = o->fIncorrect;
    fLayout = o->fLayout;
    fPassMark = o->fPassMark;
    fVoid = o->fVoid;
    for (const auto &stats : o->fStats) {
        auto copy = std::make_unique<TSTFQnStats>();
        copy->Assign(stats.get());
        fStats.push_back(std::move(copy));
    }
}

bool TSTFQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    if (!table || bankName.isEmpty())
        return false;
    fLoadedLevel = -1;
    if (!TBaseQuestion::PartialLoadFromFile(table, bankName, level))
        return false;
    const unsigned lvl = static_cast<std::uint16_t>(level);
    try {
        const TSqlParams key = VersionKey(fNumber, fVersion, fBankName);
        const QString tableName = FBaseTableName.isEmpty() ? QStringLiteral("stf") : FBaseTableName;
        if (LevelReadsStyleFields(lvl)) {
            TRecordset rs;
            rs.SetCommandType(cmdText);
            rs.SetCommandText(QStringLiteral("SELECT [qnnumber], [version], [correct], [incorrect], [void], "
                                             "[passmark], [ebelscore], [cctscore], [answer], [columns], [layout] "
                                             "FROM [dbo].[%1] WHERE %2 ORDER BY [language]")
                                  .arg(tableName, VersionWhere()));
            rs.SetParams(key);
            rs.Open();
            if (!rs.IsEmpty()) {
                rs.First();
                fCorrect = ReadStatFloat(rs, QStringLiteral("correct"));
                fIncorrect = ReadStatFloat(rs, QStringLiteral("incorrect"));
                fVoid = ReadStatFloat(rs, QStringLiteral("void"));
                fPassMark = ReadPlainFloat(rs, QStringLiteral("passmark"));
                fEbelScore = ReadPlainFloat(rs, QStringLiteral("ebelscore"));
                fCCTScore = ReadPlainFloat(rs, QStringLiteral("cctscore"));
                fAnswer = rs.FieldByName(QStringLiteral("answer"))->AsInteger();
                fColumns = rs.FieldByName(QStringLiteral("columns"))->AsInteger();
                fLayout = rs.FieldByName(QStringLiteral("layout"))->AsInteger();
            }
        }
        fItems.clear();
        fItemsRead = 0;
        fStats.clear();
        if (LevelReadsStats(lvl) && !LoadStatsRows(QStringLiteral("stfst"), VersionRows(), [&bankName](TRecordset *rs) {
                return std::make_unique<TSTFQnStats>(bankName, rs);
            }))
            return false;
        fLoadedLevel = level;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TSTFQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    if (!table || bankName.isEmpty())
        return;
    CheckCanSave();
    TBaseQuestion::SaveToFile(table, bankName);
    TRecordset &t = *table;
    WriteStatFloat(t, QStringLiteral("correct"), fCorrect);
    WriteStatFloat(t, QStringLiteral("incorrect"), fIncorrect);
    WriteStatFloat(t, QStringLiteral("void"), fVoid);
    WritePlainFloat(t, QStringLiteral("passmark"), fPassMark);
    WritePlainFloat(t, QStringLiteral("ebelscore"), fEbelScore);
    WritePlainFloat(t, QStringLiteral("cctscore"), fCCTScore);
    t.FieldByName(QStringLiteral("answer"))->SetAsInteger(fAnswer);
    t.FieldByName(QStringLiteral("columns"))->SetAsInteger(fColumns);
    t.FieldByName(QStringLiteral("layout"))->SetAsInteger(fLayout);

    // The statistics carry no language: only the first text writes them.
    if (fLanguage != 0)
        return;
    const TRowScope version = VersionRows();
    ClearRows({QStringLiteral("stfst")}, version);
    AppendStatsRows(QStringLiteral("stfst"), version);
}

namespace
{
template <typename Get> float MeanOver(const std::vector<TQnStats *> &stats, Get get)
{
    double sum = 0;
    int count = 0;
    for (TQnStats *s : stats) {
        const auto *stf = dynamic_cast<const TSTFQnStats *>(s);
        if (!stf)
            continue;
        const float v = get(*stf);
        if (std::isnan(v))
            continue;
        sum += v;
        ++count;
    }
    return count ? static_cast<float>(sum / count) : NAN;
}
} // namespace

float TSTFQuestion::GetMeanPointBiserial() const
{
    return MeanOver(SelectedStats(), [](const TSTFQnStats &s) { return s.PointBiser(); });
}

float TSTFQuestion::GetMeanDiscrimination() const
{
    return MeanOver(SelectedStats(), [](const TSTFQnStats &s) { return s.ItemDisc(); });
}

bool TSTFQuestion::Compare(const TCustomBaseQuestion *other) const
{
    const auto *o = dynamic_cast<const TSTFQuestion *>(other);
    return o && TBaseQuestion::Compare(other) && SameFloat(fCorrect, o->fCorrect) &&
           SameFloat(fIncorrect, o->fIncorrect) && SameFloat(fVoid, o->fVoid) && fPassMark == o->fPassMark &&
           fEbelScore == o->fEbelScore && fCCTScore == o->fCCTScore && fAnswer == o->fAnswer &&
           fColumns == o->fColumns && fLayout == o->fLayout;
}

void TSTFQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TBaseQuestion::CreateQuestion(bank, language);
    fCorrect = NAN;
    fIncorrect = NAN;
    fVoid = NAN;
    fPassMark = 0;
    fAnswer = -1;
    fColumns = 1;
    fLayout = 0;
}

void TSTFQuestion::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    InheritBankScore(fCorrect, bank.CorrectScore);
    InheritBankScore(fIncorrect, bank.IncorrectScore);
    InheritBankScore(fVoid, bank.VoidScore);
}

void TSTFQuestion::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    UnsetBankScore(fCorrect, bank.CorrectScore);
    UnsetBankScore(fIncorrect, bank.IncorrectScore);
    UnsetBankScore(fVoid, bank.VoidScore);
}
