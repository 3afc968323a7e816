/*
 * Holds the statistics of a question in a test, with a list of item records below it, and moves
 * both between memory and record sets. Each class names its fields once in Columns, and loading,
 * saving and taking an image all pass through that list. PartialLoadFromFile comes first: it
 * empties the items and sets the keys by which LoadItemRows then selects the item rows. SaveToFile
 * writes the question's own row and SaveItemRows the items. A rows batch, when set, can stand in
 * for separate queries and appends.
 */
#include "model/QnStats.h"
#include "model/ModelError.h"

#include "data/Recordset.h"
#include "data/dmTHADOData.h"
#include "model/StatsRowsBatch.h"
#include "model/StyleColumns.h"
#include "model/StyleRows.h"
#include "model/StyleVisitor.h"
#include "util/StringUtils.h"

#include <cmath>

bool TPentiles::operator==(const TPentiles &other) const
{
    for (std::size_t i = 0; i < fValues.size(); ++i)
        if (!SameFloat(fValues[i], other.fValues[i]))
            return false;
    return true;
}

std::size_t TPentiles::Slot(int index)
{
    // Callers count from 1: index 1 gives slot 0 and 5 gives slot 4, while 0 or 6 throws.
    if (index < 1 || index > 5)
        throw ERangeError(QStringLiteral("Range check error"));
    return static_cast<std::size_t>(index - 1);
}

float ReadStatFloat(const TRecordset &table, const QString &column)
{
    const TField *f = table.FieldByName(column);
    // NaN stands for "no value" in memory; WriteStatFloat turns it back into NULL.
    if (f->IsNull())
        return NAN;
    const double stored = f->AsFloat();
    // A value no float holds (1e308, an infinity) is unset, so it shows "n/a".
    const float value = SingleOrNaN(stored);
    TStoredFormWatch::NoteIfNoFloat(stored, value);
    return value;
}

void WriteStatFloat(TRecordset &table, const QString &column, float value)
{
    TField *f = table.FieldByName(column);
    if (std::isnan(value))
        f->Clear();
    else
        f->SetAsFloat(value);
}

float ShownCorrelation(float value)
{
    // The limit itself still counts as valid. NaN fails the comparison too, so an unset value
    // stays unset.
    return std::fabs(double(value)) <= kCorrelationLimit ? value : NAN;
}

QString StatsAnswerLabel(int answer, int count, const std::function<QString(int number)> &label)
{
    // Answers count from 0 and labels from 1. With a count of 4, answer 3 asks for label(4) and
    // answer 4 gives "n/a". A count of 0 or less sets no upper bound. -1 gives a blank, other
    // negatives "n/a".
    if (answer == -1)
        return QString();
    if (answer < 0 || (count > 0 && answer >= count))
        return QStringLiteral("n/a");
    return label(answer + 1);
}

QString StatsKeyCondition(const QString &column, const QString &value, const QString &param, TSqlParams &params)
{
    const QString col = QStringLiteral("[%1]").arg(column);
    // NULL and the empty string count as the same key, and no parameter is added for them.
    // Otherwise column "filter" with parameter ":f" gives "[filter] = :f" and the value is bound.
    if (value.isEmpty())
        return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
    params.append({param, value});
    return QStringLiteral("%1 = %2").arg(col, param);
}

// --- TItemStats ---

TItemStats::TItemStats(TRecordset *statsTable) : fTable(statsTable) {}

bool TItemStats::Compare(const TItemStats *other) const
{
    if (!other)
        return false;
    return fNumber == other->fNumber && fVersion == other->fVersion && fBankName == other->fBankName &&
           fItemNo == other->fItemNo && fTestNo == other->fTestNo && fSubject == other->fSubject &&
           fFilter == other->fFilter && fCandCount == other->fCandCount;
}

bool TItemStats::FindItemStats(int number, int version, int testNo, int itemNo, const QString &subject,
                               const QString &filter)
{
    if (!fTable)
        return false;
    try {
        // The values must stand in the order of the column names.
        return fTable->Locate(QStringLiteral("qnnumber;version;testno;itemnumber;subject;filter"),
                              {number, version, testNo, itemNo, subject, filter});
    } catch (const std::exception &e) {
        return Failed("TItemStats::FindItemStats", e);
    }
}

bool TItemStats::LoadFromFile()
{
    if (!fTable)
        return false;
    return ReadColumnsOrFail(*fTable, [this](TStyleColumns &c) { Columns(c); });
}

// Serves both directions, so a column added here is loaded, saved and put into the image alike.
// Compare and Assign list the fields themselves and need the same addition.
void TItemStats::Columns(TStyleColumns &c)
{
    c.Text("bank", fBankName, TStyleColumns::trimOnWrite);
    c.Int("qnnumber", fNumber);
    c.Int("version", fVersion);
    c.Int("itemnumber", fItemNo);
    c.Int("testno", fTestNo);
    // Keys are trimmed both ways, so the record is found again by the value it was loaded with.
    c.Text("subject", fSubject, TStyleColumns::trimBoth);
    c.Text("filter", fFilter, TStyleColumns::trimBoth);
    c.Int("cands", fCandCount);
}

// Copies the values but not the record set: the target goes on reading and writing its own.
void TItemStats::Assign(const TItemStats *other)
{
    if (!other)
        return;
    fBankName = other->fBankName;
    fNumber = other->fNumber;
    fVersion = other->fVersion;
    fItemNo = other->fItemNo;
    fTestNo = other->fTestNo;
    fSubject = other->fSubject;
    fFilter = other->fFilter;
    fCandCount = other->fCandCount;
}

void TItemStats::SaveToFile()
{
    if (!fTable)
        return;
    TColumnWriter writer(*fTable);
    Columns(writer);
}

void TItemStats::TakeImage(TColumnImage &image)
{
    image.StartRow();
    Columns(image);
}

// --- TQnStats ---

TQnStats::TQnStats(const QString &bankName, TRecordset *statsTable) : fBankName(bankName), fTable(statsTable) {}

bool TQnStats::Compare(const TQnStats *other) const
{
    if (!other)
        return false;
    // The bank name is left out of this comparison, as it is out of Assign.
    if (fNumber != other->fNumber || fVersion != other->fVersion || fTestNo != other->fTestNo ||
        fTestDate != other->fTestDate || fTestName != other->fTestName || fSubject != other->fSubject ||
        fFilter != other->fFilter || fTestQnNo != other->fTestQnNo || fNoOfCands != other->fNoOfCands ||
        !SameFloat(fMean, other->fMean) || !SameFloat(fStdDev, other->fStdDev) || fItems.size() != other->fItems.size())
        return false;
    // Items are compared in pairs, so their order counts. The size test above keeps the index
    // valid in both lists.
    for (std::size_t i = 0; i < fItems.size(); ++i)
        if (!fItems[i]->Compare(other->fItems[i].get()))
            return false;
    return true;
}

bool TQnStats::FindQnStats(const QString &bankName, int number, int version, int testNo, const QString &subject,
                           const QString &filter)
{
    if (!fTable)
        return false;
    try {
        // A table without a subject column is searched by the four leading keys alone; naming a
        // missing column would make the search fail.
        if (fTable->FindField(QStringLiteral("subject")))
            return fTable->Locate(QStringLiteral("bank;qnnumber;version;testno;subject;filter"),
                                  {bankName, number, version, testNo, subject, filter});
        return fTable->Locate(QStringLiteral("bank;qnnumber;version;testno"), {bankName, number, version, testNo});
    } catch (const std::exception &e) {
        return Failed("TQnStats::FindQnStats", e);
    }
}

// Reads just the question's own row and ignores its argument. Old items are dropped before the
// read, so they are gone even when it fails.
bool TQnStats::PartialLoadFromFile(int)
{
    if (!fTable)
        return false;
    fItems.clear();
    return ReadColumnsOrFail(*fTable, [this](TStyleColumns &c) { Columns(c); });
}

void TQnStats::Columns(TStyleColumns &c)
{
    c.Text("bank", fBankName, TStyleColumns::trimOnWrite);
    c.Int("qnnumber", fNumber);
    c.Int("version", fVersion);
    c.Int("testno", fTestNo);
    c.Date("testdate", fTestDate);
    c.Text("testname", fTestName, TStyleColumns::trimOnRead);
    c.Text("subject", fSubject, TStyleColumns::trimBoth);
    c.Text("filter", fFilter, TStyleColumns::trimBoth);
    c.Int("testqnno", fTestQnNo);
    c.Int("cands", fNoOfCands);
    // The two statistics go through Stat, apart from the plain numbers.
    c.Stat("mean", fMean);
    c.Stat("stddev", fStdDev);
}

// Adds to fItems without clearing it, and selects by the keys this record holds, so those must be
// loaded or set beforehand.
bool TQnStats::LoadItemRows(const QString &table, const QString &order,
                            const std::function<std::unique_ptr<TItemStats>()> &make, const QString &extraWhere,
                            const TSqlParams &extraParams)
{
    // An extra condition is SQL text, which rows already fetched cannot be tested against, so such
    // a call runs its own query.
    if (fRowsBatch && extraWhere.isEmpty()) {
        TRecordset &rs = fRowsBatch->Rows(table, order);
        for (int row : fRowsBatch->RowsOfTest(table, order, fTestNo)) {
            rs.SetRecNo(row);
            // The batch was narrowed by test number; this leaves out rows of another subject or
            // filter.
            if (!TStatsRowsBatch::Below(rs, fTestNo, fSubject, fFilter))
                continue;
            auto object = make();
            // The batch is lent to the item for the length of its load. Afterwards batch and table
            // are both detached, so the item keeps no pointer to record sets it does not own.
            object->SetRowsBatch(fRowsBatch);
            const bool ok = stylerows::LoadFromRow(*object, rs);
            object->SetRowsBatch(nullptr);
            object->SetTable(nullptr);
            // Items loaded before the failing row stay in the list.
            if (!ok)
                return false;
            fItems.push_back(std::move(object));
        }
        return true;
    }
    TSqlParams params;
    // The extra condition is joined on as it stands, so it must begin with its own AND. This path
    // also needs fTable, whose connection the query reuses.
    const QString where = stylerows::StatsRowsWhere(*this, params) + extraWhere;
    TRecordset rs;
    rs.SetConnectionName(fTable->ConnectionName());
    stylerows::OpenSelection(rs, table, where, params + extraParams, order);
    return stylerows::LoadEachRow(rs, fItems, make);
}

void TQnStats::SaveItemRows(const QString &table, int keys)
{
    // Without a batch, or when AppendRows gives null, the rows are replaced directly below.
    TRecordset *batchRows =
        fRowsBatch ? fRowsBatch->AppendRows(table, fBankName, fNumber, fVersion, fTestNo, fSubject, fFilter) : nullptr;
    TRecordset own;
    if (!batchRows) {
        // Rows of the same key appended through the batch are written first, so that this record replaces them.
        if (fRowsBatch)
            fRowsBatch->ApplyAppends();
        TSqlParams params;
        const QString where = stylerows::StatsRowsWhere(*this, params);
        // The delete runs before the test for an empty list, so saving a record without items
        // removes the rows it had.
        ExecSql(MainConnection(), QStringLiteral("DELETE FROM [dbo].[%1] WHERE %2").arg(table, where), params);
        if (fItems.empty())
            return;
        own.SetUpdateTable(table);
        own.OpenForAppend();
    }
    // The items take the record's present keys here, so they follow it when its number, version or
    // test has changed since they were loaded.
    stylerows::AppendEachRow(batchRows ? *batchRows : own, fItems, [this, keys](TItemStats &item, int index) {
        item.SetBankName(fBankName);
        item.SetNumber(fNumber);
        item.SetVersion(fVersion);
        item.SetTestNo(fTestNo);
        // The bits of keys combine. An item whose bit is not set keeps its own item number, or its
        // own subject and filter.
        if (keys & ikListPosition)
            item.SetItemNo(index);
        if (keys & ikSubjectFilter) {
            item.SetSubject(fSubject);
            item.SetFilter(fFilter);
        }
    });
}

void TQnStats::Assign(const TQnStats *other)
{
    if (!other)
        return;
    fNumber = other->fNumber;
    fVersion = other->fVersion;
    fTestNo = other->fTestNo;
    fTestDate = other->fTestDate;
    fTestName = other->fTestName;
    fTestQnNo = other->fTestQnNo;
    fSubject = other->fSubject;
    fFilter = other->fFilter;
    fNoOfCands = other->fNoOfCands;
    fMean = other->fMean;
    fStdDev = other->fStdDev;
    // The items are dropped, not copied. Until they are filled again, Compare with a source that
    // has items gives false.
    fItems.clear();
}

void TQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TColumnWriter writer(*fTable);
    Columns(writer);
}

void TQnStats::TakeImage(TColumnImage &image)
{
    image.StartRow();
    Columns(image);
    // The items follow the question's own columns, so a change in an item alone also shows in the
    // image.
    image.AddRows(fItems);
}
