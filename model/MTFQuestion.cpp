#include "model/MTFQuestion.h"

#include "data/dmTHADOData.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleRows.h"
#include "util/StringUtils.h"

using namespace stylerows;

void RegisterMTFStyle()
{
    RegisterQuestionStyle(qsMultipleTF, [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> {
        return std::make_unique<TMTFQuestion>(owner);
    });
}

QString TrueFalseAnswerString(int value)
{
    switch (value) {
    case -1:
        return QStringLiteral("Void");
    case 0:
        return QStringLiteral("False");
    case 1:
        return QStringLiteral("True");
    default:
        return QString();
    }
}

// --- TTrueFalseAnswerStats ---

namespace
{

struct TIntColumn {
    const char *column;
    std::int32_t TTrueFalseAnswerStats::*field;
};
struct TFloatColumn {
    const char *column;
    float TTrueFalseAnswerStats::*field;
};

} // namespace

// The members are protected, so the column tables live in a friend-free accessor struct below.
struct TTrueFalseColumns : TTrueFalseAnswerStats {
    static const std::vector<TIntColumn> &Ints()
    {
        static const std::vector<TIntColumn> v{
            {"correct", &TTrueFalseColumns::fAnswer},
            {"candsmulti", &TTrueFalseColumns::fCandsMulti},
            {"candsblank", &TTrueFalseColumns::fCandsBlank},
            {"candsdontknow", &TTrueFalseColumns::fCandsDontKnow},
            {"candsfalse", &TTrueFalseColumns::fCandsFalse},
            {"candstrue", &TTrueFalseColumns::fCandsTrue},
            {"topthirdright", &TTrueFalseColumns::fTopThirdRight},
            {"midthirdright", &TTrueFalseColumns::fMidThirdRight},
            {"lowthirdright", &TTrueFalseColumns::fLowThirdRight},
            {"topthirdwrong", &TTrueFalseColumns::fTopThirdWrong},
            {"midthirdwrong", &TTrueFalseColumns::fMidThirdWrong},
            {"lowthirdwrong", &TTrueFalseColumns::fLowThirdWrong},
            {"topthirdvoid", &TTrueFalseColumns::fTopThirdVoid},
            {"midthirdvoid", &TTrueFalseColumns::fMidThirdVoid},
            {"lowthirdvoid", &TTrueFalseColumns::fLowThirdVoid},
        };
        return v;
    }
    static const std::vector<TFloatColumn> &Floats()
    {
        static const std::vector<TFloatColumn> v{
            {"testmeanright", &TTrueFalseColumns::fTestMeanRight},
            {"testmeanwrong", &TTrueFalseColumns::fTestMeanWrong},
            {"testmeanvoid", &TTrueFalseColumns::fTestMeanVoid},
            {"itemdisc", &TTrueFalseColumns::fItemDisc},
            {"pointbiser", &TTrueFalseColumns::fPointBiser},
            {"facility", &TTrueFalseColumns::fFacility},
            {"testpcmeandk", &TTrueFalseColumns::fTestPCMeanDK},
            {"testpcmeanfalse", &TTrueFalseColumns::fTestPCMeanFalse},
            {"testpcmeantrue", &TTrueFalseColumns::fTestPCMeanTrue},
            {"itemdiscdk", &TTrueFalseColumns::fItemDiscDK},
            {"itemdiscfalse", &TTrueFalseColumns::fItemDiscFalse},
            {"itemdisctrue", &TTrueFalseColumns::fItemDiscTrue},
        };
        return v;
    }
};

void TTrueFalseAnswerStats::ReadAnswerStats(const TRecordset &t)
{
    for (const TIntColumn &c : TTrueFalseColumns::Ints())
        this->*c.field = t.FieldByName(QLatin1String(c.column))->AsInteger();
    for (const TFloatColumn &c : TTrueFalseColumns::Floats())
        this->*c.field = ReadStatFloat(t, QLatin1String(c.column));
    for (int i = 1; i <= 5; ++i)
        fPentiles[i] = ReadStatFloat(t, QStringLiteral("pentile%1").arg(i));
}

void TTrueFalseAnswerStats::WriteAnswerStats(TRecordset &t) const
{
    for (const TIntColumn &c : TTrueFalseColumns::Ints())
        t.FieldByName(QLatin1String(c.column))->SetAsInteger(this->*c.field);
    for (const TFloatColumn &c : TTrueFalseColumns::Floats())
        WriteStatFloat(t, QLatin1String(c.column), this->*c.field);
    for (int i = 1; i <= 5; ++i)
        WriteStatFloat(t, QStringLiteral("pentile%1").arg(i), fPentiles[i]);
}

void TTrueFalseAnswerStats::AssignAnswerStats(const TTrueFalseAnswerStats &o)
{
    *this = o;
}

bool TTrueFalseAnswerStats::SameAnswerStats(const TTrueFalseAnswerStats &o) const
{
    for (const TIntColumn &c : TTrueFalseColumns::Ints())
        if (this->*c.field != o.*c.field)
            return false;
    for (const TFloatColumn &c : TTrueFalseColumns::Floats())
        if (!SameFloat(this->*c.field, o.*c.field))
            return false;
    return fPentiles == o.fPentiles;
}

// --- TMTFItem ---

void TMTFItem::Assign(const TCustomItem *other)
{
    TItem::Assign(other);
    if (const auto *o = dynamic_cast<const TMTFItem *>(other)) {
        fAnswer = o->fAnswer;
        fCorrect = o->fCorrect;
        fIncorrect = o->fIncorrect;
        fVoid = o->fVoid;
        fExamStatus = o->fExamStatus;
    }
}

bool TMTFItem::Compare(const TCustomItem *other) const
{
    const auto *o = dynamic_cast<const TMTFItem *>(other);
    return o && TItem::Compare(other) && fAnswer == o->fAnswer && SameFloat(fCorrect, o->fCorrect) &&
           SameFloat(fIncorrect, o->fIncorrect) && SameFloat(fVoid, o->fVoid) && fExamStatus == o->fExamStatus;
}

bool TMTFItem::PartialLoadFromFile(TRecordset *table, int level)
{
    if (!table)
        return false;
    if (!TItem::PartialLoadFromFile(table, level))
        return false;
    try {
        fAnswer = table->FieldByName(QStringLiteral("answer"))->AsInteger();
        fCorrect = ReadStatFloat(*table, QStringLiteral("correct"));
        fIncorrect = ReadStatFloat(*table, QStringLiteral("incorrect"));
        fVoid = ReadStatFloat(*table, QStringLiteral("void"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TMTFItem::CreateItem(int itemNo)
{
    TItem::CreateItem(itemNo);
    fAnswer = -1;
    fCorrect = NAN;
    fIncorrect = NAN;
    fVoid = NAN;
    fExamStatus = estNone;
}

void TMTFItem::SaveToFile(TRecordset *table)
{
    if (!table)
        return;
    TItem::SaveToFile(table);
    table->FieldByName(QStringLiteral("answer"))->SetAsInteger(fAnswer);
    WriteStatFloat(*table, QStringLiteral("correct"), fCorrect);
    WriteStatFloat(*table, QStringLiteral("incorrect"), fIncorrect);
    WriteStatFloat(*table, QStringLiteral("void"), fVoid);
}

// --- TMTFItemStats ---

TMTFItemStats::TMTFItemStats(TRecordset *statsTable) : TItemStats(statsTable)
{
    fAnswer = -1;
    fItemDisc = NAN;
    fPointBiser = NAN;
    fFacility = NAN;
}

bool TMTFItemStats::Compare(const TItemStats *other) const
{
    const auto *o = dynamic_cast<const TMTFItemStats *>(other);
    return o && TItemStats::Compare(other) && fTestQnNo == o->fTestQnNo && SameAnswerStats(*o);
}

bool TMTFItemStats::LoadFromFile()
{
    if (!fTable)
        return false;
    try {
        if (!TItemStats::LoadFromFile())
            return false;
        ReadAnswerStats(*fTable);
        fTestQnNo = fTable->FieldByName(QStringLiteral("testqnno"))->AsInteger();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TMTFItemStats::Assign(const TItemStats *other)
{
    TItemStats::Assign(other);
    if (const auto *o = dynamic_cast<const TMTFItemStats *>(other)) {
        AssignAnswerStats(*o);
        fTestQnNo = o->fTestQnNo;
    }
}

void TMTFItemStats::SaveToFile()
{
    if (!fTable)
        return;
    TItemStats::SaveToFile();
    WriteAnswerStats(*fTable);
    fTable->FieldByName(QStringLiteral("testqnno"))->SetAsInteger(fTestQnNo);
}

// --- TMTFQnStats ---

bool TMTFQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TMTFQnStats *>(other);
    return o && TQnStats::Compare(other) && SameFloat(fQnCorr, o->fQnCorr);
}

bool TMTFQnStats::LoadFromFile()
{
    if (!fTable)
        return false;
    try {
        TQnStats::PartialLoadFromFile(999);
        fQnCorr = ReadStatFloat(*fTable, QStringLiteral("qncorr"));
        fItems.clear();
        TSqlParams params;
        const QString where = StatsRowsWhere(*this, params);
        TRecordset rs;
        rs.SetConnectionName(fTable->ConnectionName());
        OpenSelection(rs, QStringLiteral("mtfitst"), where, params, QStringLiteral("[id]"));
        for (rs.First(); !rs.Eof(); rs.Next()) {
            auto item = std::make_unique<TMTFItemStats>(&rs);
            const bool ok = item->LoadFromFile();
            item->SetTable(nullptr);
            if (!ok)
                return false;
            fItems.push_back(std::move(item));
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TMTFQnStats::Assign(const TQnStats *other)
{
    TQnStats::Assign(other);
    const auto *o = dynamic_cast<const TMTFQnStats *>(other);
    if (!o)
        return;
    fQnCorr = o->fQnCorr;
    for (const auto &item : o->fItems) {
        auto copy = std::make_unique<TMTFItemStats>();
        copy->Assign(item.get());
        fItems.push_back(std::move(copy));
    }
}

void TMTFQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TQnStats::SaveToFile();
    WriteStatFloat(*fTable, QStringLiteral("qncorr"), fQnCorr);
    TSqlParams params;
    const QString where = StatsRowsWhere(*this, params);
    ExecSql(MainConnection(), QStringLiteral("DELETE FROM [dbo].[mtfitst] WHERE ") + where, params);
    if (fItems.empty())
        return;
    TRecordset rs;
    OpenSelection(rs, QStringLiteral("mtfitst"), where, params);
    for (std::size_t j = 0; j < fItems.size(); ++j) {
        TItemStats *item = fItems[j].get();
        rs.Append();
        item->SetTable(&rs);
        item->SetBankName(fBankName);
        item->SetNumber(fNumber);
        item->SetVersion(fVersion);
        item->SetTestNo(fTestNo);
        item->SetItemNo(int(j));
        item->SetSubject(fSubject);
        item->SetFilter(fFilter);
        item->SaveToFile();
        item->SetTable(nullptr);
        rs.Post();
    }
}

// --- TMTFQuestion ---

TMTFQuestion::TMTFQuestion(TQuestion *owner) : TBaseQuestion(owner)
{
    fQuestionStyle = qsMultipleTF;
}

bool TMTFQuestion::LoadLevelIsComplete(int level) const
{
    // Text, style fields, loaded items and statistics: every row a save writes.
    const unsigned lvl = static_cast<std::uint16_t>(level);
    return (lvl >= 7 && lvl <= 9) || lvl == 999;
}

void TMTFQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    TBaseQuestion::Assign(other);
    const auto *o = dynamic_cast<const TMTFQuestion *>(other);
    if (!o)
        return;
    fCCTScore = o->fCCTScore;
    fColumns = o->fColumns;
    fCorrect = o->fCorrect;
    fEbelScore = o->fEbelScore;
    fIncorrect = o->fIncorrect;
    fLayout = o->fLayout;
    fPassMark = o->fPassMark;
    fVoid = o->fVoid;
    for (const auto &item : o->fItems) {
        auto copy = std::make_unique<TMTFItem>();
        copy->Assign(dynamic_cast<const TCustomItem *>(item.get()));
        fItems.push_back(std::move(copy));
    }
    for (const auto &stats : o->fStats) {
        auto copy = std::make_unique<TMTFQnStats>();
        copy->Assign(stats.get());
        fStats.push_back(std::move(copy));
    }
}

bool TMTFQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    if (!table || bankName.isEmpty())
        return false;
    fLoadedLevel = -1;
    if (!TBaseQuestion::PartialLoadFromFile(table, bankName, level))
        return false;
    const unsigned lvl = static_cast<std::uint16_t>(level);
    try {
        const TSqlParams key = VersionKey(fNumber, fVersion, fBankName);
        const QString tableName = FBaseTableName.isEmpty() ? QStringLiteral("mtf") : FBaseTableName;
        if (lvl != 12 && lvl != 30) {
            // Every language takes its style fields from the same row: the lowest language of the version.
            TRecordset rs;
            rs.SetCommandType(cmdText);
            rs.SetCommandText(QStringLiteral("SELECT [qnnumber], [version], [correct], [incorrect], [void], "
                                             "[passmark], [columns], [layout], [ebelscore], [cctscore] FROM "
                                             "[dbo].[%1] WHERE %2 ORDER BY [language]")
                                  .arg(tableName, VersionWhere()));
            rs.SetParams(key);
            rs.Open();
            if (!rs.IsEmpty()) {
                rs.First();
                fCorrect = ReadStatFloat(rs, QStringLiteral("correct"));
                fIncorrect = ReadStatFloat(rs, QStringLiteral("incorrect"));
                fVoid = ReadStatFloat(rs, QStringLiteral("void"));
                fPassMark = ReadPlainFloat(rs, QStringLiteral("passmark"));
                fColumns = rs.FieldByName(QStringLiteral("columns"))->AsInteger();
                fLayout = rs.FieldByName(QStringLiteral("layout"))->AsInteger();
                fEbelScore = ReadPlainFloat(rs, QStringLiteral("ebelscore"));
                fCCTScore = ReadPlainFloat(rs, QStringLiteral("cctscore"));
            }
        }
        fItems.clear();
        fItemsRead = 0;
        if ((lvl >= 4 && lvl <= 9) || lvl == 12 || lvl == 30 || lvl == 999) {
            TRecordset rs;
            OpenSelection(rs, QStringLiteral("mtfit"), LanguageWhere(),
                          LanguageKey(fNumber, fVersion, fLanguage, fBankName), QStringLiteral("[itemnumber]"));
            for (rs.First(); !rs.Eof(); rs.Next()) {
                ++fItemsRead;
                if (lvl == 12 || lvl == 30)
                    continue;
                auto item = std::make_unique<TMTFItem>();
                item->SetBankName(bankName);
                if (lvl >= 6) {
                    const bool ok = item->LoadFromFile(&rs);
                    item->SetTable(nullptr);
                    if (!ok)
                        return false;
                }
                fItems.push_back(std::move(item));
            }
        }
        fStats.clear();
        if (lvl >= 7 && lvl != 30 &&
            !LoadStatsRows(QStringLiteral("mtfst"), VersionRows(),
                           [&bankName](TRecordset *rs) { return std::make_unique<TMTFQnStats>(bankName, rs); }))
            return false;
        fLoadedLevel = level;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TMTFQuestion::SaveToFile(TRecordset *table, const QString &bankName)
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
    t.FieldByName(QStringLiteral("columns"))->SetAsInteger(fColumns);
    t.FieldByName(QStringLiteral("layout"))->SetAsInteger(fLayout);

    const TRowScope text = TextRows();
    ClearRows({QStringLiteral("mtfit")}, text);
    AppendItemRows(QStringLiteral("mtfit"), text);

    // The statistics carry no language: only the first text writes them, so a stale copy held by another
    // language cannot overwrite what was edited in the first.
    if (fLanguage != 0)
        return;
    const TRowScope version = VersionRows();
    ClearRows({QStringLiteral("mtfst"), QStringLiteral("mtfitst")}, version);
    AppendStatsRows(QStringLiteral("mtfst"), version);
}

float TMTFQuestion::GetMeanPointBiserial() const
{
    if (fStats.empty())
        return NAN;
    double sum = 0;
    int count = 0;
    for (std::size_t i = fMostRecentOnly ? fStats.size() - 1 : 0; i < fStats.size(); ++i) {
        const auto *s = dynamic_cast<const TMTFQnStats *>(fStats[i].get());
        if (!s || std::isnan(s->QnCorr()))
            continue;
        sum += s->QnCorr();
        ++count;
    }
    return count ? static_cast<float>(sum / count) : NAN;
}

int TMTFQuestion::GetAvailableCount() const
{
    int count = 0;
    for (const auto &entry : fItems)
        if (const auto *item = dynamic_cast<const TItem *>(entry.get()); item && item->ExamStatus() != estSelected)
            ++count;
    return count;
}

bool TMTFQuestion::Compare(const TCustomBaseQuestion *other) const
{
    const auto *o = dynamic_cast<const TMTFQuestion *>(other);
    if (!o || !TBaseQuestion::Compare(other))
        return false;
    return SameFloat(fCorrect, o->fCorrect) && SameFloat(fIncorrect, o->fIncorrect) && SameFloat(fVoid, o->fVoid) &&
           fPassMark == o->fPassMark && fEbelScore == o->fEbelScore && fCCTScore == o->fCCTScore &&
           fColumns == o->fColumns && fLayout == o->fLayout;
}

void TMTFQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TBaseQuestion::CreateQuestion(bank, language);
    fCorrect = NAN;
    fIncorrect = NAN;
    fVoid = NAN;
    fPassMark = 0;
    fColumns = 1;
    fLayout = 0;
}

void TMTFQuestion::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    InheritBankScore(fCorrect, bank.CorrectScore);
    InheritBankScore(fIncorrect, bank.IncorrectScore);
    InheritBankScore(fVoid, bank.VoidScore);
}

void TMTFQuestion::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    UnsetBankScore(fCorrect, bank.CorrectScore);
    UnsetBankScore(fIncorrect, bank.IncorrectScore);
    UnsetBankScore(fVoid, bank.VoidScore);
}
