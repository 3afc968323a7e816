/*
 * Loads, saves, copies and compares the statistics of extended matching questions on three levels:
 * the question, its stems in emitst and each stem's options in emopst. A type names its columns
 * once, in Columns, and the visitor passed in decides whether they are read, written or put into
 * an image. An option row has no link to its stem other than the repeated key fields, so a stem
 * finds its options by number, version, test, stem, bank, subject and filter. Saving a stem
 * replaces its option rows as a whole. Loading takes them from a batch already read for the
 * version, or else by a query of its own.
 */
#include "model/EMStats.h"
#include "model/ModelError.h"

#include "data/dmTHADOData.h"
#include "model/Objective.h"
#include "model/StatsRowsBatch.h"
#include "model/StyleColumns.h"
#include "model/StyleRows.h"
#include "util/StringUtils.h"

using namespace stylerows;

// --- TEMOptionStats ---

void TEMOptionStats::Assign(const TEMOptionStats *other)
{
    if (!other)
        return;
    // The member-wise copy below also overwrites fTable, so the pointer is kept aside and this
    // object stays attached to its own recordset.
    TRecordset *table = fTable;
    *this = *other;
    fTable = table;
}

// The table pointer takes no part. The two means and the discrimination go through SameFloat,
// while the other fields must be exactly equal.
bool TEMOptionStats::Compare(const TEMOptionStats *other) const
{
    if (!other)
        return false;
    return fNumber == other->fNumber && fBankName == other->fBankName && fVersion == other->fVersion &&
           fTestNo == other->fTestNo && fItemNo == other->fItemNo && fOptionNo == other->fOptionNo &&
           fSubject == other->fSubject && fFilter == other->fFilter && fCandCount == other->fCandCount &&
           fThisResp == other->fThisResp && fLowThird == other->fLowThird && fMidThird == other->fMidThird &&
           fTopThird == other->fTopThird && SameFloat(fTestMean, other->fTestMean) &&
           SameFloat(fTestPCMean, other->fTestPCMean) && SameFloat(fItemDisc, other->fItemDisc) &&
           fCorrect == other->fCorrect && fMarkedScore == other->fMarkedScore &&
           fNotMarkedScore == other->fNotMarkedScore;
}

// Moves fTable to the matching row. The bank is not among the seven key fields, so the search
// covers whatever rows the table holds.
bool TEMOptionStats::FindOptionStats(int questionNo, int version, int testNo, int itemNo, int optionNo,
                                     const QString &subject, const QString &filter)
{
    if (!fTable)
        return false;
    try {
        return fTable->Locate(QStringLiteral("qnnumber;version;testno;itemnumber;optnumber;subject;filter"),
                              {questionNo, version, testNo, itemNo, optionNo, subject, filter});
    } catch (const std::exception &e) {
        return Failed("TEMOptionStats::FindOptionStats", e);
    }
}

// Members are passed by reference, so this one list serves both directions; a column added here
// takes part in loading, saving and images alike.
void TEMOptionStats::Columns(TStyleColumns &c)
{
    c.Text("bank", fBankName, TStyleColumns::trimOnWrite);
    c.Int("qnnumber", fNumber);
    c.Int("version", fVersion);
    c.Int("itemnumber", fItemNo);
    c.Int("optnumber", fOptionNo);
    c.Int("testno", fTestNo);
    c.Text("subject", fSubject, TStyleColumns::trimBoth);
    c.Text("filter", fFilter, TStyleColumns::trimBoth);
    c.Int("cands", fCandCount);
    c.Int("lowthird", fLowThird);
    c.Int("midthird", fMidThird);
    c.Int("topthird", fTopThird);
    c.Int("thisresp", fThisResp);
    c.Stat("testmean", fTestMean);
    c.Stat("testpcmean", fTestPCMean);
    c.Stat("itemdisc", fItemDisc);
    // A one-character Boolean column, written "T" or "F": T, t, Y or y reads as true.
    QString correct = fCorrect ? QStringLiteral("T") : QStringLiteral("F");
    c.Text("correct", correct);
    if (correct != QLatin1String("T") && correct != QLatin1String("F"))
        TStoredFormWatch::NoteNotAsWritten();
    // When writing, the text is still the T or F set above, so this gives fCorrect its old value
    // back; it changes the field only after a read.
    fCorrect = CharColumnIsTrue(correct);
    c.Plain("marked", fMarkedScore);
    c.Plain("notmarked", fNotMarkedScore);
}

bool TEMOptionStats::LoadFromFile()
{
    if (!fTable)
        return false;
    return ReadColumnsOrFail(*fTable, [this](TStyleColumns &c) { Columns(c); });
}

void TEMOptionStats::SaveToFile()
{
    if (!fTable)
        return;
    TColumnWriter writer(*fTable);
    Columns(writer);
}

void TEMOptionStats::TakeImage(TColumnImage &image)
{
    image.StartRow();
    Columns(image);
}

// --- TEMItemStats ---

TEMItemStats::TEMItemStats(TRecordset *statsTable) : TItemStats(statsTable) {}

namespace
{
// The option rows of one stem record: its number, version, test, stem and bank, its subject and filter.
QString OptionRowsWhere(const TItemStats &s, TSqlParams &params)
{
    // This assignment replaces the whole list, so it must come before the StatsKeyCondition calls,
    // which receive the same list for :s and :f.
    params = {{QStringLiteral(":n"), s.Number()},
              {QStringLiteral(":v"), s.Version()},
              {QStringLiteral(":t"), s.TestNo()},
              {QStringLiteral(":i"), s.ItemNo()},
              {QStringLiteral(":b"), s.BankName().trimmed()}};
    return QStringLiteral("[qnnumber] = :n AND [version] = :v AND [testno] = :t AND [itemnumber] = :i AND "
                          "[bank] = :b AND %1 AND %2")
        .arg(StatsKeyCondition(QStringLiteral("subject"), s.Subject().trimmed(), QStringLiteral(":s"), params),
             StatsKeyCondition(QStringLiteral("filter"), s.Filter().trimmed(), QStringLiteral(":f"), params));
}
} // namespace

bool TEMItemStats::Compare(const TItemStats *other) const
{
    const auto *o = dynamic_cast<const TEMItemStats *>(other);
    if (!o || !TItemStats::Compare(other))
        return false;
    // The size check also guards the loop below, which indexes both lists together. Options are
    // compared by position, so the same options in another order count as different.
    if (fAnswer != o->fAnswer || fTestQnNo != o->fTestQnNo || !SameFloat(fFacility, o->fFacility) ||
        !SameFloat(fItemDisc, o->fItemDisc) || !SameFloat(fPointBiser, o->fPointBiser) ||
        !(fPentiles == o->fPentiles) || fOptions.size() != o->fOptions.size())
        return false;
    for (std::size_t i = 0; i < fOptions.size(); ++i)
        if (!fOptions[i]->Compare(o->fOptions[i].get()))
            return false;
    return true;
}

void TEMItemStats::Columns(TStyleColumns &c)
{
    TItemStats::Columns(c);
    // Here the column holds the answer as an integer, unlike the column of the same name in
    // emopst, which holds T or F.
    c.Int("correct", fAnswer);
    c.Int("testqnno", fTestQnNo);
    c.Stat("itemdisc", fItemDisc);
    c.Stat("pointbiser", fPointBiser);
    c.Stat("facility", fFacility);
    c.Pentiles(fPentiles);
}

bool TEMItemStats::LoadFromFile()
{
    if (!TItemStats::LoadFromFile())
        return false;
    try {
        // Options are appended below, so a second load would double them without this.
        fOptions.clear();
        if (fRowsBatch) {
            // The options of every stem and test of the version were read together.
            static const QString table = QStringLiteral("emopst"), order = QStringLiteral("[id]");
            TRecordset &rs = fRowsBatch->Rows(table, order);
            for (int row : fRowsBatch->RowsOfTest(table, order, fTestNo)) {
                rs.SetRecNo(row);
                // The batch narrows rows by test only. With 4 stems of 5 options under one subject
                // and filter, stem 2 meets 20 rows, skips 15 and keeps 5.
                if (rs.FieldByName(QStringLiteral("itemnumber"))->AsInteger() != fItemNo ||
                    !TStatsRowsBatch::Below(rs, fTestNo, fSubject, fFilter))
                    continue;
                auto option = std::make_unique<TEMOptionStats>();
                const bool ok = LoadFromRow(*option, rs);
                // The recordset belongs to the batch and is moved from row to row, so the option
                // must not keep a pointer to it.
                option->SetTable(nullptr);
                if (!ok)
                    return false;
                fOptions.push_back(std::move(option));
            }
            return true;
        }
        TSqlParams params;
        const QString where = OptionRowsWhere(*this, params);
        TRecordset rs;
        // The query has to run on the connection the stem itself was loaded from.
        rs.SetConnectionName(fTable->ConnectionName());
        OpenSelection(rs, QStringLiteral("emopst"), where, params, QStringLiteral("[id]"));
        return LoadEachRow(rs, fOptions, [] { return std::make_unique<TEMOptionStats>(); });
    } catch (const std::exception &e) {
        return Failed("TEMItemStats::LoadFromFile", e);
    }
}

void TEMItemStats::Assign(const TItemStats *other)
{
    TItemStats::Assign(other);
    const auto *o = dynamic_cast<const TEMItemStats *>(other);
    if (!o)
        return;
    fAnswer = o->fAnswer;
    fTestQnNo = o->fTestQnNo;
    fFacility = o->fFacility;
    fItemDisc = o->fItemDisc;
    fPointBiser = o->fPointBiser;
    fPentiles = o->fPentiles;
    // The copies are appended, so the old options have to go first.
    fOptions.clear();
    AppendCopies<TEMOptionStats>(fOptions, o->fOptions);
}

void TEMItemStats::SaveToFile()
{
    if (!fTable)
        return;
    TItemStats::SaveToFile();
    TSqlParams params;
    const QString where = OptionRowsWhere(*this, params);
    // Deleting first removes options the stem no longer has: going from 5 to 4 would otherwise
    // leave the fifth row behind. With an empty list the stem ends up with no option rows.
    ExecSql(MainConnection(), QStringLiteral("DELETE FROM [dbo].[emopst] WHERE ") + where, params);
    if (fOptions.empty())
        return;
    TRecordset rs;
    rs.SetUpdateTable(QStringLiteral("emopst"));
    rs.OpenForAppend();
    // Each option takes the stem's current key, the same fields OptionRowsWhere selects by, so the
    // next load or save finds these rows again. The option number stays the option's own.
    AppendEachRow(rs, fOptions, [this](TEMOptionStats &option, int) {
        option.SetBankName(fBankName);
        option.SetNumber(fNumber);
        option.SetVersion(fVersion);
        option.SetTestNo(fTestNo);
        option.SetItemNo(fItemNo);
        option.SetSubject(fSubject);
        option.SetFilter(fFilter);
    });
}

void TEMItemStats::TakeImage(TColumnImage &image)
{
    TItemStats::TakeImage(image);
    image.AddRows(fOptions);
}

// --- TEMQnStats ---

TEMItemStats *TEMQnStats::Stem(int index) const
{
    // An index out of range gives nullptr, as does an entry of another type, so callers must check
    // the result.
    if (index < 0 || index >= int(fItems.size()))
        return nullptr;
    return dynamic_cast<TEMItemStats *>(fItems[std::size_t(index)].get());
}

bool TEMQnStats::Compare(const TQnStats *other) const
{
    return dynamic_cast<const TEMQnStats *>(other) && TQnStats::Compare(other);
}

bool TEMQnStats::LoadFromFile()
{
    if (!TQnStats::PartialLoadFromFile(llAll))
        return false;
    try {
        const auto make = [this] {
            auto stem = std::make_unique<TEMItemStats>();
            // The bank is set at creation because the stem's option query filters on it.
            stem->SetBankName(fBankName);
            return stem;
        };
        // A missing or empty list means no restriction, so all stems are loaded.
        if (!fItemList || fItemList->Count() == 0)
            return LoadItemRows(QStringLiteral("emitst"), QStringLiteral("[id]"), make);
        // Only the listed stems, in the list's order.
        for (int i = 0; i < fItemList->Count(); ++i) {
            bool isNumber = false;
            const int stem = (*fItemList)[i].trimmed().toInt(&isNumber);
            // Entries that are not numbers are skipped without an error: "3", "x", "1" loads stem
            // 3 and then stem 1. The first failing load ends the whole call.
            if (isNumber && !LoadItemRows(QStringLiteral("emitst"), QStringLiteral("[id]"), make,
                                          QStringLiteral(" AND [itemnumber] = :i"), {{QStringLiteral(":i"), stem}}))
                return false;
        }
        return true;
    } catch (const std::exception &e) {
        return Failed("TEMQnStats::LoadFromFile", e);
    }
}

void TEMQnStats::Assign(const TQnStats *other)
{
    TQnStats::Assign(other);
    if (!dynamic_cast<const TEMQnStats *>(other))
        return;
    // Copies are added at the end of fItems, so the list must be empty by now for both objects to
    // hold the same stems.
    AppendCopies<TEMItemStats>(fItems, other->Items());
}

void TEMQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TQnStats::SaveToFile();
    // The stems are written after the question's own row, and not at all when there is no table.
    SaveItemRows(QStringLiteral("emitst"), ikListPosition | ikSubjectFilter);
}
