#include "model/SCAQuestion.h"

#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "document/rtf/RichTextFieldHelpers.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleRows.h"
#include "util/StringUtils.h"

using namespace stylerows;

void RegisterSCAStyle()
{
    RegisterQuestionStyle(qsSingleCA, [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> {
        return std::make_unique<TSCAQuestion>(owner);
    });
}

// --- TSCAItem ---

bool TSCAItem::HasHotspot() const
{
    return fHotspot.left() != 0 || fHotspot.top() != 0 || fHotspot.right() != 0 || fHotspot.bottom() != 0;
}

void TSCAItem::Assign(const TCustomItem *other)
{
    TItem::Assign(other);
    if (const auto *o = dynamic_cast<const TSCAItem *>(other))
        fHotspot = o->fHotspot;
}

bool TSCAItem::Compare(const TCustomItem *other) const
{
    const auto *o = dynamic_cast<const TSCAItem *>(other);
    return o && TItem::Compare(other) && fHotspot.left() == o->fHotspot.left() && fHotspot.top() == o->fHotspot.top() &&
           fHotspot.right() == o->fHotspot.right() && fHotspot.bottom() == o->fHotspot.bottom();
}

bool TSCAItem::PartialLoadFromFile(TRecordset *table, int level)
{
    if (!table)
        return false;
    if (!TItem::PartialLoadFromFile(table, level))
        return false;
    try {
        fHotspot.setTop(table->FieldByName(QStringLiteral("hottop"))->AsInteger());
        fHotspot.setLeft(table->FieldByName(QStringLiteral("hotleft"))->AsInteger());
        fHotspot.setBottom(table->FieldByName(QStringLiteral("hotbottom"))->AsInteger());
        fHotspot.setRight(table->FieldByName(QStringLiteral("hotright"))->AsInteger());
        if (HasHotspot())
            fText = ReadBlobField(*table->FieldByName(QStringLiteral("image")));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TSCAItem::CreateItem(int itemNo)
{
    TItem::CreateItem(itemNo);
    fHotspot = QRect(QPoint(0, 0), QPoint(0, 0));
}

void TSCAItem::SaveToFile(TRecordset *table)
{
    if (!table)
        return;
    TItem::SaveToFile(table);
    table->FieldByName(QStringLiteral("hottop"))->SetAsInteger(fHotspot.top());
    table->FieldByName(QStringLiteral("hotleft"))->SetAsInteger(fHotspot.left());
    table->FieldByName(QStringLiteral("hotbottom"))->SetAsInteger(fHotspot.bottom());
    table->FieldByName(QStringLiteral("hotright"))->SetAsInteger(fHotspot.right());
    if (HasHotspot())
        WriteBlobField(*table->FieldByName(QStringLiteral("image")), fText);
}

// --- TSCAItemStats ---

bool TSCAItemStats::Compare(const TItemStats *other) const
{
    const auto *o = dynamic_cast<const TSCAItemStats *>(other);
    return o && TItemStats::Compare(other) && fThisResp == o->fThisResp && fTopThird == o->fTopThird &&
           fMidThird == o->fMidThird && fLowThird == o->fLowThird && SameFloat(fTestMean, o->fTestMean) &&
           SameFloat(fTestPCMean, o->fTestPCMean) && SameFloat(fItemDisc, o->fItemDisc);
}

bool TSCAItemStats::LoadFromFile()
{
    if (!fTable)
        return false;
    try {
        if (!TItemStats::LoadFromFile())
            return false;
        const TRecordset &t = *fTable;
        fThisResp = t.FieldByName(QStringLiteral("thisresp"))->AsInteger();
        fTopThird = t.FieldByName(QStringLiteral("topthird"))->AsInteger();
        fMidThird = t.FieldByName(QStringLiteral("midthird"))->AsInteger();
        fLowThird = t.FieldByName(QStringLiteral("lowthird"))->AsInteger();
        fTestMean = ReadStatFloat(t, QStringLiteral("testmean"));
        fTestPCMean = ReadStatFloat(t, QStringLiteral("testpcmean"));
        fItemDisc = ReadStatFloat(t, QStringLiteral("itemdisc"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TSCAItemStats::Assign(const TItemStats *other)
{
    TItemStats::Assign(other);
    if (const auto *o = dynamic_cast<const TSCAItemStats *>(other)) {
        fThisResp = o->fThisResp;
        fLowThird = o->fLowThird;
        fMidThird = o->fMidThird;
        fTopThird = o->fTopThird;
        fTestMean = o->fTestMean;
        fTestPCMean = o->fTestPCMean;
        fItemDisc = o->fItemDisc;
    }
}

void TSCAItemStats::SaveToFile()
{
    if (!fTable)
        return;
    TItemStats::SaveToFile();
    TRecordset &t = *fTable;
    t.FieldByName(QStringLiteral("thisresp"))->SetAsInteger(fThisResp);
    t.FieldByName(QStringLiteral("topthird"))->SetAsInteger(fTopThird);
    t.FieldByName(QStringLiteral("midthird"))->SetAsInteger(fMidThird);
    t.FieldByName(QStringLiteral("lowthird"))->SetAsInteger(fLowThird);
    WriteStatFloat(t, QStringLiteral("testmean"), fTestMean);
    WriteStatFloat(t, QStringLiteral("testpcmean"), fTestPCMean);
    WriteStatFloat(t, QStringLiteral("itemdisc"), fItemDisc);
}

// --- TSCAQnStats ---

TSCAQnStats::TSCAQnStats(const QString &bankName, TRecordset *statsTable) : TQnStats(bankName, statsTable) {}

bool TSCAQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TSCAQnStats *>(other);
    return o && TQnStats::Compare(other) && fAnswer == o->fAnswer && SameFloat(fItemDisc, o->fItemDisc) &&
           SameFloat(fPointBiser, o->fPointBiser) && SameFloat(fFacility, o->fFacility) && fPentiles == o->fPentiles;
}

bool TSCAQnStats::PartialLoadFromFile(int level)
{
    if (!fTable)
        return false;
    try {
        if (!TQnStats::PartialLoadFromFile(level))
            return false;
        const TRecordset &t = *fTable;
        fAnswer = t.FieldByName(QStringLiteral("correct"))->AsInteger();
        fItemDisc = ReadStatFloat(t, QStringLiteral("itemdisc"));
        fPointBiser = ReadStatFloat(t, QStringLiteral("pointbiser"));
        fFacility = ReadStatFloat(t, QStringLiteral("facility"));
        for (int i = 1; i <= 5; ++i)
            fPentiles[i] = ReadStatFloat(t, QStringLiteral("pentile%1").arg(i));
        fItems.clear();
        if (static_cast<std::uint16_t>(level) > 30) {
            TSqlParams params;
            const QString where = StatsRowsWhere(*this, params);
            TRecordset rs;
            OpenSelection(rs, QStringLiteral("scaitst"), where, params, QStringLiteral("[id]"));
            for (rs.First(); !rs.Eof(); rs.Next()) {
                auto item = std::make_unique<TSCAItemStats>(&rs);
                const bool ok = item->LoadFromFile();
                item->SetTable(nullptr);
                if (!ok)
                    return false;
                fItems.push_back(std::move(item));
            }
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TSCAQnStats::Assign(const TQnStats *other)
{
    TQnStats::Assign(other);
    const auto *o = dynamic_cast<const TSCAQnStats *>(other);
    if (!o)
        return;
    fAnswer = o->fAnswer;
    fItemDisc = o->fItemDisc;
    fPointBiser = o->fPointBiser;
    fFacility = o->fFacility;
    fPentiles = o->fPentiles;
    for (const auto &item : o->fItems) {
        auto copy = std::make_unique<TSCAItemStats>();
        copy->Assign(item.get());
        fItems.push_back(std::move(copy));
    }
}

void TSCAQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TQnStats::SaveToFile();
    TRecordset &t = *fTable;
    t.FieldByName(QStringLiteral("correct"))->SetAsInteger(fAnswer);
    WriteStatFloat(t, QStringLiteral("itemdisc"), fItemDisc);
    WriteStatFloat(t, QStringLiteral("pointbiser"), fPointBiser);
    WriteStatFloat(t, QStringLiteral("facility"), fFacility);
    for (int i = 1; i <= 5; ++i)
        WriteStatFloat(t, QStringLiteral("pentile%1").arg(i), fPentiles[i]);
    TSqlParams params;
    const QString where = StatsRowsWhere(*this, params);
    ExecSql(MainConnection(), QStringLiteral("DELETE FROM [dbo].[scaitst] WHERE %1").arg(where), params);
    if (fItems.empty())
        return;
    TRecordset rs;
    OpenSelection(rs, QStringLiteral("scaitst"), where, params);
    for (auto &item : fItems) {
        rs.Append();
        item->SetTable(&rs);
        item->SetBankName(fBankName);
        item->SetNumber(fNumber);
        item->SetVersion(fVersion);
        item->SetTestNo(fTestNo);
        item->SaveToFile();
        item->SetTable(nullptr);
        rs.Post();
    }
}

// --- TSCAQuestion ---

TSCAQuestion::TSCAQuestion(TQuestion *owner) : TBaseQuestion(owner)
{
    fQuestionStyle = qsSingleCA;
}

std::unique_ptr<TCustomItem> TSCAQuestion::NewItem() const
{
    return std::make_unique<TSCAItem>();
}

bool TSCAQuestion::LoadLevelIsComplete(int level) const
{
    return static_cast<std::uint16_t>(level) == 999;
}

void TSCAQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    TBaseQuestion::Assign(other);
    const auto *o = dynamic_cast<const TSCAQuestion *>(other);
    if (!o)
        return;
    fAnswer = o->fAnswer;
    fCorrect = o->fCorrect;
    fIncorrect = o->fIncorrect;
    fVoid = o->fVoid;
    fPassMark = o->fPassMark;
    fColumns = o->fColumns;
    fLayout = o->fLayout;
    fEbelScore = o->fEbelScore;
    fCCTScore = o->fCCTScore;
    for (const auto &item : o->fItems) {
        auto copy = std::make_unique<TSCAItem>();
        copy->Assign(dynamic_cast<const TCustomItem *>(item.get()));
        fItems.push_back(std::move(copy));
    }
    for (const auto &stats : o->fStats) {
        auto copy = std::make_unique<TSCAQnStats>();
        copy->Assign(stats.get());
        fStats.push_back(std::move(copy));
    }
}

bool TSCAQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    if (!table || bankName.isEmpty())
        return false;
    fLoadedLevel = -1;
    if (!TBaseQuestion::PartialLoadFromFile(table, bankName, level))
        return false;
    const unsigned lvl = static_cast<std::uint16_t>(level);
    try {
        const TSqlParams key{
            {QStringLiteral(":n"), fNumber}, {QStringLiteral(":v"), fVersion}, {QStringLiteral(":b"), fBankName}};
        const QString tableName = FBaseTableName.isEmpty() ? QStringLiteral("sca") : FBaseTableName;
        if (lvl != 12 && lvl != 30) {
            // Every language takes its style fields from the same row: the lowest language of the version.
            TRecordset rs;
            rs.SetCommandType(cmdText);
            rs.SetCommandText(QStringLiteral("SELECT [qnnumber], [version], [answer], [correct], [incorrect], [void], "
                                             "[passmark], [columns], [layout], [ebelscore], [cctscore] FROM "
                                             "[dbo].[%1] WHERE [qnnumber] = :n AND [version] = :v AND [bank] = :b "
                                             "ORDER BY [language]")
                                  .arg(tableName));
            rs.SetParams(key);
            rs.Open();
            if (!rs.IsEmpty()) {
                rs.First();
                fAnswer = rs.FieldByName(QStringLiteral("answer"))->AsInteger();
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
            OpenSelection(rs, QStringLiteral("scait"),
                          QStringLiteral("[qnnumber] = :n AND [version] = :v AND [language] = :l AND [bank] = :b"),
                          key + TSqlParams{{QStringLiteral(":l"), fLanguage}}, QStringLiteral("[itemnumber]"));
            for (rs.First(); !rs.Eof(); rs.Next()) {
                if (lvl == 12 || lvl == 30) {
                    ++fItemsRead;
                    continue;
                }
                auto item = std::make_unique<TSCAItem>();
                item->SetBankName(bankName);
                if (lvl >= 6) {
                    const bool ok = item->LoadFromFile(&rs);
                    item->SetTable(nullptr);
                    if (!ok)
                        return false;
                }
                if (item->HasHotspot())
                    fHotspots = true;
                fItems.push_back(std::move(item));
                ++fItemsRead;
            }
        }
        fStats.clear();
        if ((lvl == 7 || (lvl >= 9 && lvl <= 29) || lvl >= 31) &&
            !LoadStatsRows(
                QStringLiteral("scast"), VersionRows(),
                [&bankName](TRecordset *rs) { return std::make_unique<TSCAQnStats>(bankName, rs); }, level))
            return false;
        fLoadedLevel = level;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TSCAQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    if (!table || bankName.isEmpty())
        return;
    CheckCanSave();
    TBaseQuestion::SaveToFile(table, bankName);
    TRecordset &t = *table;
    t.FieldByName(QStringLiteral("answer"))->SetAsInteger(fAnswer);
    WriteStatFloat(t, QStringLiteral("correct"), fCorrect);
    WriteStatFloat(t, QStringLiteral("incorrect"), fIncorrect);
    WriteStatFloat(t, QStringLiteral("void"), fVoid);
    WritePlainFloat(t, QStringLiteral("passmark"), fPassMark);
    t.FieldByName(QStringLiteral("columns"))->SetAsInteger(fColumns);
    t.FieldByName(QStringLiteral("layout"))->SetAsInteger(fLayout);
    WritePlainFloat(t, QStringLiteral("ebelscore"), fEbelScore);
    WritePlainFloat(t, QStringLiteral("cctscore"), fCCTScore);

    const TRowScope text = TextRows();
    ClearRows({QStringLiteral("scait")}, text);
    AppendItemRows(QStringLiteral("scait"), text);

    // The statistics carry no language: every text holds the same records, and only the first text writes
    // them, so a stale copy in another language can never overwrite what was edited in the first.
    if (fLanguage != 0)
        return;
    const TRowScope version = VersionRows();
    ClearRows({QStringLiteral("scast"), QStringLiteral("scaitst")}, version);
    AppendStatsRows(QStringLiteral("scast"), version);
}

float TSCAQuestion::GetMeanPointBiserial() const
{
    double sum = 0;
    int count = 0;
    for (TQnStats *s : SelectedStats()) {
        const auto *sca = dynamic_cast<const TSCAQnStats *>(s);
        if (!sca)
            continue;
        float v = sca->PointBiser();
        if (std::isnan(v))
            v = sca->ItemDisc();
        if (std::isnan(v))
            continue;
        sum += v;
        ++count;
    }
    return count ? static_cast<float>(sum / count) : NAN;
}

float TSCAQuestion::GetMeanDiscrimination() const
{
    double sum = 0;
    int count = 0;
    for (TQnStats *s : SelectedStats()) {
        const auto *sca = dynamic_cast<const TSCAQnStats *>(s);
        if (!sca || std::isnan(sca->ItemDisc()))
            continue;
        sum += sca->ItemDisc();
        ++count;
    }
    return count ? static_cast<float>(sum / count) : NAN;
}

bool TSCAQuestion::Compare(const TCustomBaseQuestion *other) const
{
    const auto *o = dynamic_cast<const TSCAQuestion *>(other);
    return o && TBaseQuestion::Compare(other) && fAnswer == o->fAnswer && SameFloat(fCorrect, o->fCorrect) &&
           SameFloat(fIncorrect, o->fIncorrect) && SameFloat(fVoid, o->fVoid) && fPassMark == o->fPassMark &&
           fColumns == o->fColumns && fLayout == o->fLayout && fEbelScore == o->fEbelScore && fCCTScore == o->fCCTScore;
}

void TSCAQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TBaseQuestion::CreateQuestion(bank, language);
    fCorrect = NAN;
    fIncorrect = NAN;
    fVoid = NAN;
    fColumns = 1;
    fLayout = 0;
}

void TSCAQuestion::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    InheritBankScore(fCorrect, bank.CorrectScore);
    InheritBankScore(fIncorrect, bank.IncorrectScore);
    InheritBankScore(fVoid, bank.VoidScore);
}

void TSCAQuestion::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    UnsetBankScore(fCorrect, bank.CorrectScore);
    UnsetBankScore(fIncorrect, bank.IncorrectScore);
    UnsetBankScore(fVoid, bank.VoidScore);
}
