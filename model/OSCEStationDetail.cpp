/*
 * Holds one station's settings and moves them between memory and the current row of a dataset.
 * Load and save first hand the caller's parents to the border and score objects, let those handle
 * their own columns of the same row, and then handle the station's columns. Assign, Compare, load
 * and save each spell out the same nine station fields, so a new stored field has to be added to
 * all four.
 */
#include "model/OSCEStationDetail.h"
#include "model/ModelError.h"

#include "data/ovDataset.h"
#include "model/LoadLevels.h"
#include "util/Exceptions.h"
#include "util/SysUtils.h"

namespace
{

// The first character alone decides, as T or Y in either case: "True" and "yes" give true, while
// "1" and "F" give false. The empty check has to come first because at(0) needs a character to
// read.
bool ReadBoolean(const TField &field)
{
    const QString text = field.AsString();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

} // namespace

// Both detail objects exist from construction on, so the other methods use them without a null
// check.
TOSCEStationDetail::TOSCEStationDetail()
    : fBorderDetail(std::make_unique<TOSCEBorderDetail>()), fScoreDetail(std::make_unique<TOSCEScoreDetail>())
{
}

TOSCEStationDetail::~TOSCEStationDetail() = default;

void TOSCEStationDetail::SetParent(TOSCEStationDetail *parent)
{
    fParent = parent;
    if (parent) {
        fBorderDetail->SetParent(parent->BorderDetail());
        fScoreDetail->SetParent(parent->ScoreDetail());
    }
}

void TOSCEStationDetail::SetBorderDetail(std::unique_ptr<TOSCEBorderDetail> value)
{
    // Null is ignored to keep the pointer usable. A real value destroys the old border object, so
    // a pointer taken earlier from BorderDetail must not be used afterwards.
    if (value)
        fBorderDetail = std::move(value);
}

void TOSCEStationDetail::SetScoreDetail(std::unique_ptr<TOSCEScoreDetail> value)
{
    if (value)
        fScoreDetail = std::move(value);
}

void TOSCEStationDetail::SetTickBoxHeadingsEx(const TStringList &v)
{
    // The non-const accessor hands out this very list, so a caller can pass it straight back; the
    // address check skips assigning the list to itself.
    if (&v != &fTickBoxHeadingsEx)
        fTickBoxHeadingsEx.Assign(v);
}

void TOSCEStationDetail::SetTickBoxHeadingsRP(const TStringList &v)
{
    if (&v != &fTickBoxHeadingsRP)
        fTickBoxHeadingsRP.Assign(v);
}

void TOSCEStationDetail::Assign(const TOSCEStationDetail *source)
{
    if (!source || source == this)
        return;
    // The details are copied into, not replaced, so pointers already handed out by BorderDetail
    // and ScoreDetail stay valid. The station's own parent, page and area numbers are left alone.
    fBorderDetail->Assign(source->fBorderDetail.get());
    fScoreDetail->Assign(source->fScoreDetail.get());
    fStnStyle = source->fStnStyle;
    fShortTitle = source->fShortTitle;
    fDoubleStn = source->fDoubleStn;
    fResponseNumbering = source->fResponseNumbering;
    fResponseSeparator = source->fResponseSeparator;
    fTickBoxEx = source->fTickBoxEx;
    fTickBoxHeadingsEx.Assign(source->fTickBoxHeadingsEx);
    fTickBoxRP = source->fTickBoxRP;
    fTickBoxHeadingsRP.Assign(source->fTickBoxHeadingsRP);
}

// Parent, page and area numbers do not count: two stations placed on different pages can still be
// equal. A null station equals nothing.
bool TOSCEStationDetail::Compare(const TOSCEStationDetail *other) const
{
    return other && fBorderDetail->Compare(other->fBorderDetail.get()) &&
           fScoreDetail->Compare(other->fScoreDetail.get()) && fShortTitle == other->fShortTitle &&
           fStnStyle == other->fStnStyle && fDoubleStn == other->fDoubleStn &&
           fResponseNumbering == other->fResponseNumbering && fResponseSeparator == other->fResponseSeparator &&
           fTickBoxEx == other->fTickBoxEx && fTickBoxRP == other->fTickBoxRP &&
           fTickBoxHeadingsEx.Equals(other->fTickBoxHeadingsEx) && fTickBoxHeadingsRP.Equals(other->fTickBoxHeadingsRP);
}

void TOSCEStationDetail::CreateQuestion()
{
    fBorderDetail->CreateQuestion();
    fScoreDetail->CreateQuestion();
}

bool TOSCEStationDetail::LoadFromFile(TovDataset *table, TOSCEBorderDetail *parentBorder, TOSCEScoreDetail *parentScore)
{
    // The two signatures take the parents in opposite order, so they swap places here.
    return PartialLoadFromFile(table, llAll, parentScore, parentBorder);
}

bool TOSCEStationDetail::PartialLoadFromFile(TovDataset *table, int level, TOSCEScoreDetail *parentScore,
                                             TOSCEBorderDetail *parentBorder)
{
    if (!table)
        return false;
    try {
        fBorderDetail->SetParent(parentBorder);
        fBorderDetail->PartialLoadFromFile(table, level);
        fScoreDetail->SetParent(parentScore);
        fScoreDetail->PartialLoadFromFile(table, level);
        fStnStyle = static_cast<TOSCEStnStyle>(Column(table, "stnstyle").AsInteger());
        if (TField *f = table->FindField("shorttitle"))
            fShortTitle = f->AsString();
        // A row with an empty shorttitle and number "12" gets the title "12"; the number column is
        // not consulted once a title is present.
        if (fShortTitle.isEmpty())
            if (TField *f = table->FindField("number"))
                fShortTitle = f->AsString();
        // Unlike the tick-box flags, this one needs exactly a capital Y; "y" or "T" reads as
        // false.
        fDoubleStn = Column(table, "doublestn").AsString() == QLatin1String("Y");
        fResponseNumbering = static_cast<TNumberStyle>(Column(table, "respnumb").AsInteger());
        fResponseSeparator = Column(table, "respsep").AsString();
        fTickBoxEx = ReadBoolean(Column(table, "tickbox"));
        fTickBoxHeadingsEx.SetCommaText(Column(table, "tickboxheader").AsString());
        fTickBoxRP = ReadBoolean(Column(table, "tickboxrp"));
        fTickBoxHeadingsRP.SetCommaText(Column(table, "tickboxheaderrp").AsString());
    } catch (const std::exception &e) {
        return Failed("TOSCEStationDetail::PartialLoadFromFile", e);
    }
    return true;
}

void TOSCEStationDetail::SaveToFile(TovDataset *table, TOSCEBorderDetail *parentBorder, TOSCEScoreDetail *parentScore)
{
    if (!table)
        return;
    fScoreDetail->SetParent(parentScore);
    fScoreDetail->SaveToFile(table);
    fBorderDetail->SetParent(parentBorder);
    fBorderDetail->SaveToFile(table);
    // The same limited title goes to both columns, and either may be absent from the table. The
    // load can then find it under whichever name the table has.
    const QString title = LeftWhole(fShortTitle, MaxShortText);
    if (TField *f = table->FindField("shorttitle"))
        f->SetAsString(title);
    if (TField *f = table->FindField("number"))
        f->SetAsString(title);
    Column(table, "stnstyle").SetAsInteger(fStnStyle);
    Column(table, "doublestn").SetAsString(fDoubleStn ? QStringLiteral("Y") : QStringLiteral("N"));
    Column(table, "respnumb").SetAsInteger(fResponseNumbering);
    Column(table, "respsep").SetAsString(LeftWhole(fResponseSeparator, MaxShortText));
    Column(table, "tickbox").SetAsString(fTickBoxEx ? QStringLiteral("T") : QStringLiteral("F"));
    Column(table, "tickboxheader").SetAsString(fTickBoxHeadingsEx.CommaText());
    Column(table, "tickboxrp").SetAsString(fTickBoxRP ? QStringLiteral("T") : QStringLiteral("F"));
    Column(table, "tickboxheaderrp").SetAsString(fTickBoxHeadingsRP.CommaText());
}
