/*
 * Loads, saves, copies and compares station statistics, working downward: the station row first,
 * then its item rows in osceitst, then the response rows of each item in oscerespst. Each class
 * names its columns once in Columns, and a reader, a writer or an image collector is passed
 * through that list. The table pointers are borrowed, and the table must already stand on the
 * wanted row. Response rows are found by the key values of their item, so an item needs its own
 * fields filled before its responses can be read or replaced.
 */
#include "model/OSCEStats.h"
#include "model/ModelError.h"

#include "data/Recordset.h"
#include "model/StatsRowsBatch.h"
#include "model/StyleColumns.h"
#include "model/StyleRows.h"
#include "util/StringUtils.h"

using namespace stylerows;

namespace
{

// Opens the rows of one table that meet the condition, on the same named connection as the like
// recordset if there is one. The condition is put into the text as it stands, so values belong in
// params. With the order "[respnumber], [id]" the text ends in ORDER BY [respnumber], [id]; an
// empty order leaves that clause out.
void OpenRows(TRecordset &rs, const TRecordset *like, const QString &table, const QString &where,
              const TSqlParams &params, const QString &order = QString())
{
    if (like)
        rs.SetConnectionName(like->ConnectionName());
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE %2%3")
                          .arg(table, where, order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order));
    rs.SetParams(params);
    // Names the table that changes go to, because the save appends rows through a recordset opened
    // here.
    rs.SetUpdateTable(table);
    rs.Open();
}

QSqlDatabase ConnectionOf(const TRecordset *table)
{
    return table->Connection();
}

} // namespace

// --- TOSCERespStats ---

void TOSCERespStats::Assign(const TOSCERespStats *source)
{
    if (!source || source == this)
        return;
    // The member-wise copy would also take over the source's table pointer, so this object's own
    // pointer is kept aside and put back.
    TRecordset *table = fTable;
    *this = *source;
    fTable = table;
}

bool TOSCERespStats::Compare(const TOSCERespStats *other) const
{
    if (!other)
        return false;
    // The four figures start as NAN, and in C++ two NaNs are never equal with ==, so a plain
    // comparison would make two unset records differ. The table is not compared.
    return fNumber == other->fNumber && fBankName == other->fBankName && fVersion == other->fVersion &&
           fItemNo == other->fItemNo && fRespNo == other->fRespNo && fTestNo == other->fTestNo &&
           fSubject == other->fSubject && fFilter == other->fFilter && fCandCount == other->fCandCount &&
           fNoPassed == other->fNoPassed && fSheetNo == other->fSheetNo && SameFloat(fMean, other->fMean) &&
           SameFloat(fStdDev, other->fStdDev) && SameFloat(fFacility, other->fFacility) &&
           SameFloat(fCorrCoeff, other->fCorrCoeff);
}

bool TOSCERespStats::FindRespStats(int number, int version, int testNo, int sheetNo, int itemNo, int respNo,
                                   const QString &subject, const QString &filter)
{
    if (!fTable)
        return false;
    try {
        // An empty subject or filter is stored as NULL or as an empty text, depending on who wrote the row;
        // both forms are the same key.
        const QString fields = QStringLiteral("qnnumber;version;testno;sheetno;itemnumber;respnumber;subject;filter");
        // The null variant carries the text type, so the key value stays a text even when it is
        // NULL.
        auto forms = [](const QString &v) {
            return v.isEmpty() ? QVariantList{QVariant(QMetaType::fromType<QString>()), QStringLiteral("")}
                               : QVariantList{v};
        };
        // Tries each combination of the two forms and stops at the first hit: one lookup when both
        // texts are filled, two when one is empty, four when both are.
        for (const QVariant &s : forms(subject))
            for (const QVariant &f : forms(filter))
                if (fTable->Locate(fields, {number, version, testNo, sheetNo, itemNo, respNo, s, f}))
                    return true;
        return false;
    } catch (const std::exception &e) {
        return Failed("TOSCERespStats::FindRespStats", e);
    }
}

// The single column list behind load, save and image; a column added here reaches all three, but
// Compare keeps its own list. Fields are passed by reference because the reader fills them.
void TOSCERespStats::Columns(TStyleColumns &c)
{
    c.Text("bank", fBankName, TStyleColumns::trimOnWrite);
    c.Int("qnnumber", fNumber);
    c.Int("version", fVersion);
    c.Int("itemnumber", fItemNo);
    c.Int("respnumber", fRespNo);
    c.Int("testno", fTestNo);
    c.Text("subject", fSubject, TStyleColumns::trimBoth);
    c.Text("filter", fFilter, TStyleColumns::trimBoth);
    c.Int("cands", fCandCount);
    c.Int("passed", fNoPassed);
    c.Stat("mean", fMean);
    c.Stat("facility", fFacility);
    c.Stat("stddev", fStdDev);
    c.Stat("corrcoeff", fCorrCoeff);
    c.Int("sheetno", fSheetNo);
}

// Reads the current row, so the caller positions the table first. False means only that no table
// is set.
bool TOSCERespStats::LoadFromFile()
{
    if (!fTable)
        return false;
    TColumnReader reader(*fTable);
    Columns(reader);
    return true;
}

void TOSCERespStats::SaveToFile()
{
    if (!fTable)
        return;
    TColumnWriter writer(*fTable);
    Columns(writer);
}

// Works from the fields alone and needs no table. StartRow comes first so that these columns form
// a row of their own.
void TOSCERespStats::TakeImage(TColumnImage &image)
{
    image.StartRow();
    Columns(image);
}

// --- TOSCEItemStats ---

TOSCEItemStats::TOSCEItemStats(const QString &bankName, TRecordset *table) : TItemStats(table)
{
    // Set in the body because the field belongs to the base class and cannot stand in this
    // constructor's initializer list.
    fBankName = bankName;
}

bool TOSCEItemStats::Compare(const TItemStats *other) const
{
    // Statistics of another style, or null, make the cast fail and count as different.
    const auto *o = dynamic_cast<const TOSCEItemStats *>(other);
    if (!o || !TItemStats::Compare(other))
        return false;
    if (fNoPassed != o->fNoPassed || fSheetNo != o->fSheetNo || !SameFloat(fMean, o->fMean) ||
        !SameFloat(fStdDev, o->fStdDev) || !SameFloat(fFacility, o->fFacility) ||
        !SameFloat(fCorrCoeff, o->fCorrCoeff) || fResps.size() != o->fResps.size())
        return false;
    // Responses are compared position by position, so the same ones in another order make the
    // items unequal. The size check above keeps the index valid for both lists.
    for (std::size_t i = 0; i < fResps.size(); ++i)
        if (!fResps[i]->Compare(o->fResps[i].get()))
            return false;
    return true;
}

void TOSCEItemStats::Assign(const TItemStats *other)
{
    if (!other || other == this)
        return;
    TItemStats::Assign(other);
    // From another style only the base part is taken over, and the fields below keep their values.
    const auto *o = dynamic_cast<const TOSCEItemStats *>(other);
    if (!o)
        return;
    fNoPassed = o->fNoPassed;
    fMean = o->fMean;
    fStdDev = o->fStdDev;
    fFacility = o->fFacility;
    fCorrCoeff = o->fCorrCoeff;
    fSheetNo = o->fSheetNo;
    fResps.clear();
    AppendCopies<TOSCERespStats>(fResps, o->fResps);
}

// Builds the key condition shared by load, delete and append, and fills params to match. The
// assignment drops earlier parameters; the two StatsKeyCondition calls then receive the list for
// the subject and filter.
QString TOSCEItemStats::RespWhere(TSqlParams &params) const
{
    params = {{QStringLiteral(":n"), fNumber},
              {QStringLiteral(":v"), fVersion},
              {QStringLiteral(":t"), fTestNo},
              {QStringLiteral(":i"), fItemNo},
              {QStringLiteral(":b"), fBankName.trimmed()},
              {QStringLiteral(":sh"), fSheetNo}};
    // COALESCE makes a NULL sheet number count as 0: sheet 0 finds rows with NULL or 0, and sheet
    // 2 finds only rows with 2.
    return QStringLiteral("[qnnumber] = :n AND [version] = :v AND [testno] = :t AND [itemnumber] = :i AND "
                          "[bank] = :b AND COALESCE([sheetno], 0) = :sh AND %1 AND %2")
        .arg(StatsKeyCondition(QStringLiteral("subject"), fSubject.trimmed(), QStringLiteral(":s"), params),
             StatsKeyCondition(QStringLiteral("filter"), fFilter.trimmed(), QStringLiteral(":f"), params));
}

void TOSCEItemStats::Columns(TStyleColumns &c)
{
    TItemStats::Columns(c);
    c.Int("passed", fNoPassed);
    c.Stat("mean", fMean);
    c.Stat("facility", fFacility);
    c.Stat("stddev", fStdDev);
    c.Stat("corrcoeff", fCorrCoeff);
    c.Int("sheetno", fSheetNo);
}

bool TOSCEItemStats::LoadFromFile()
{
    // The base load has to come first, since it fills the key fields by which the responses are
    // picked below.
    if (!fTable || !TItemStats::LoadFromFile())
        return false;
    fResps.clear();
    // The id settles the order between rows with the same response number, so repeated loads give
    // the same sequence.
    static const QString table = QStringLiteral("oscerespst"), order = QStringLiteral("[respnumber], [id]");
    if (fRowsBatch) {
        // The responses of every item, sheet and sitting of the version were read together.
        TRecordset &rs = fRowsBatch->Rows(table, order);
        const TField *item = rs.FieldByName(QStringLiteral("itemnumber"));
        const TField *sheet = rs.FieldByName(QStringLiteral("sheetno"));
        // The row numbers are used to position rs, so both batch calls must name the same table
        // and order. The item and sheet fields fetched above then show the values of the row just
        // selected.
        for (int row : fRowsBatch->RowsOfTest(table, order, fTestNo)) {
            rs.SetRecNo(row);
            // An empty sheet number is the candidate's sheet.
            if (item->AsInteger() != fItemNo || (sheet->IsNull() ? 0 : sheet->AsInteger()) != fSheetNo ||
                !TStatsRowsBatch::Below(rs, fTestNo, fSubject, fFilter))
                continue;
            auto r = std::make_unique<TOSCERespStats>();
            r->SetTable(&rs);
            r->LoadFromFile();
            // The recordset belongs to the batch and is shared, so the response lets go of it once
            // its values are read.
            r->SetTable(nullptr);
            fResps.push_back(std::move(r));
        }
        return true;
    }
    TSqlParams params;
    const QString where = RespWhere(params);
    TRecordset rows;
    OpenRows(rows, fTable, table, where, params, order);
    // A response row that does not read keeps what it read and does not fail the item.
    LoadEachRow(
        rows, fResps, [] { return std::make_unique<TOSCERespStats>(); },
        [&rows](TOSCERespStats &r) {
            r.SetTable(&rows);
            r.LoadFromFile();
            return true;
        });
    return true;
}

void TOSCEItemStats::SaveToFile()
{
    if (!fTable)
        return;
    TItemStats::SaveToFile();
    TSqlParams params;
    const QString where = RespWhere(params);
    // Runs before the check for an empty list, so saving an item without responses also removes
    // the ones stored earlier.
    ExecSql(ConnectionOf(fTable), QStringLiteral("DELETE FROM [dbo].[oscerespst] WHERE ") + where, params);
    if (fResps.empty())
        return;
    TRecordset rows;
    // The delete has just cleared this condition, so the recordset serves as an empty target for
    // the appended rows.
    OpenRows(rows, fTable, QStringLiteral("oscerespst"), where, params);
    // Each response takes over the item's key before it is written, whatever it held before, so
    // that the next load finds it with the same condition. Only the response number and the
    // figures remain its own.
    AppendEachRow(rows, fResps, [this](TOSCERespStats &r, int) {
        r.SetBankName(fBankName);
        r.SetNumber(fNumber);
        r.SetVersion(fVersion);
        r.SetTestNo(fTestNo);
        r.SetSheetNo(fSheetNo);
        r.SetItemNo(fItemNo);
        r.SetSubject(fSubject);
        r.SetFilter(fFilter);
    });
}

// The item's row goes in first, followed by the rows of its responses.
void TOSCEItemStats::TakeImage(TColumnImage &image)
{
    TItemStats::TakeImage(image);
    image.AddRows(fResps);
}

// --- TOSCEQnStats ---

TOSCEQnStats::TOSCEQnStats(const QString &bankName, TRecordset *table) : TQnStats(bankName, table) {}

TOSCEItemStats *TOSCEQnStats::OSCEItem(int index) const
{
    return ItemOf<TOSCEItemStats>(index);
}

bool TOSCEQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TOSCEQnStats *>(other);
    return o && TQnStats::Compare(other) && fNoPassed == o->fNoPassed && SameFloat(fFacility, o->fFacility) &&
           SameFloat(fCorrCoeff, o->fCorrCoeff) && SameFloat(fPassMark, o->fPassMark);
}

// Copies the base part, then the station figures, then the items. The factory creates items of
// this style, which lets their Assign carry over the sheet number, figures and responses as well.
void TOSCEQnStats::Assign(const TQnStats *other)
{
    if (!other || other == this)
        return;
    TQnStats::Assign(other);
    const auto *o = dynamic_cast<const TOSCEQnStats *>(other);
    if (!o)
        return;
    fNoPassed = o->fNoPassed;
    fFacility = o->fFacility;
    fCorrCoeff = o->fCorrCoeff;
    fPassMark = o->fPassMark;
    AppendCopies(fItems, o->fItems, [this] { return std::make_unique<TOSCEItemStats>(fBankName); });
}

// The pass mark is left out on purpose: some tables lack that column, so load, save and image each
// treat it separately.
void TOSCEQnStats::Columns(TStyleColumns &c)
{
    TQnStats::Columns(c);
    c.Int("passed", fNoPassed);
    c.Stat("facility", fFacility);
    c.Stat("corrcoeff", fCorrCoeff);
}

bool TOSCEQnStats::PartialLoadFromFile(int level)
{
    if (!fTable || !TQnStats::PartialLoadFromFile(level))
        return false;
    // Older statistics tables have no pass mark.
    if (fTable->FindField(QStringLiteral("passmark")))
        fPassMark = ReadStatFloat(*fTable, QStringLiteral("passmark"));
    // The level is compared as an unsigned 16-bit number, so -1 becomes 65535 and ranks as the
    // highest level. Up to llExamination the station row alone is read and the items are not
    // touched.
    if (static_cast<std::uint16_t>(level) <= llExamination)
        return true;
    // An empty sheet number is the candidate's sheet 0; ordering by the value itself would put those rows first on
    // one backend and last on the other.
    return LoadItemRows(QStringLiteral("osceitst"), QStringLiteral("COALESCE([sheetno], 0), [itemnumber]"),
                        [this] { return std::make_unique<TOSCEItemStats>(fBankName); });
}

void TOSCEQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TQnStats::SaveToFile();
    // Written only where the column exists, matching the check in the load; other tables are saved
    // without the pass mark.
    if (fTable->FindField(QStringLiteral("passmark")))
        WriteStatFloat(*fTable, QStringLiteral("passmark"), fPassMark);
    // Comes after the station's own columns and uses the same item table as the load.
    SaveItemRows(QStringLiteral("osceitst"), ikSubjectFilter);
}

void TOSCEQnStats::TakeImage(TColumnImage &image)
{
    TQnStats::TakeImage(image);
    // Written beside the record's columns where the table has it.
    image.Stat("passmark", fPassMark);
}
