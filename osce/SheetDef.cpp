/*
 * Holds the definition of a mark sheet and moves it between the database, header files and memory.
 * A load fills a fresh definition from CloneEmpty and takes it over with Assign, so a failed read
 * leaves the current one alone. Fields and details load separately: LoadOptions records which are
 * present, and the accessors of pages, extra fields and custom reports fetch the details on first
 * use. Saving runs CheckForSave, then writes the chosen parts in one transaction against the
 * RowVersion that was read. The areas form one ordered list, which the lookup methods search.
 */
#include "osce/SheetDef.h"

#include "model/SheetStore.h"

#include "data/DbTransaction.h"
#include "data/SqlUtils.h"
#include "osce/SheetRecord.h"
#include "util/IniFiles.h"
#include "util/ScopeGuard.h"
#include "util/StringList.h"

#include <QDir>
#include <QFileInfo>

#include <QSqlQuery>
#include <QSqlRecord>

namespace
{

QString ToCommaText(const QStringList &list)
{
    return SheetListText(list);
}

QStringList FromCommaText(const QString &text)
{
    return SheetListFromText(text);
}

// The key is built when needed rather than kept as a table: a running byte with a counter folded in.
const QByteArray &ScrambleKey()
{
    // Built once, on the first call. Stored images and [SQL] sections can be read only with the
    // same bytes, so neither the length of 241 nor the formula may change.
    static const QByteArray key = [] {
        QByteArray k(241, '\0');
        unsigned char running = 0x5A;
        for (int i = 0; i < k.size(); ++i) {
            running = static_cast<unsigned char>((running ^ static_cast<unsigned char>(i)) * 5 + 17);
            k[i] = static_cast<char>(running);
        }
        return k;
    }();
    return key;
}

// The columns of table sheets that hold 250 characters at most.
constexpr int ListColumnLength = 250;

} // namespace

// Exclusive-or with the repeating key is its own inverse, so the same call scrambles and restores.
// The key starts over after 241 bytes: byte 241 is combined with key[0] again.
QByteArray ScrambleSheetSql(const QByteArray &bytes)
{
    const QByteArray &key = ScrambleKey();
    QByteArray out = bytes;
    for (int i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    return out;
}

// The lines become one Latin-1 text with CR LF between them, so a character outside Latin-1 does
// not survive being stored.
QByteArray SheetSqlToImage(const QStringList &sql)
{
    if (sql.isEmpty())
        return QByteArray("");
    return ScrambleSheetSql(sql.join(QStringLiteral("\r\n")).toLatin1());
}

QStringList SheetSqlFromImage(const QByteArray &image)
{
    // Splitting an empty text would give a list with one empty line, so an empty image is answered
    // with an empty list.
    if (image.isEmpty())
        return {};
    return QString::fromLatin1(ScrambleSheetSql(image)).split(QStringLiteral("\r\n"));
}

TSheetDef::TSheetDef(const QSqlDatabase &connection, const QString &questionLabel)
    : Connection(connection), QuestionLabel(questionLabel)
{
}

// Empties the lists of the chosen groups and takes away their bits in LoadOptions, so that
// EnsureDetails reads the details of a stored sheet again on next use. Single fields such as Title
// or Size are not touched; CreateDefault sets those itself.
void TSheetDef::Clear(int loadOptions)
{
    if (loadOptions & sloFields) {
        ScoreList.clear();
        ScoreText.clear();
        GradeList.clear();
        GradeText.clear();
        Decode.clear();
        fSheetAreas.clear();
        fAreaCount.fill(0);
        LoadOptions &= ~sloFields;
    }
    if (loadOptions & sloDetails) {
        fPageDefs.clear();
        fExtraFields.clear();
        fCustomReports.clear();
        LoadOptions &= ~sloDetails;
    }
}

// Lays out a plain sheet, with special areas at the top right if wanted. With 3 specials and no
// offset, the specials fill 50 to 170 down from 580 across, one question area of the same height
// stands to their left, and 23 response rows follow from 170 to 1090. SheetID is kept.
void TSheetDef::CreateDefault(int withSpecials, int topOffset)
{
    Clear(sloFields | sloDetails);
    FileName.clear();
    Title.clear();
    Name.clear();
    DecodeFileName.clear();
    DecodeList.clear();
    Description = QStringLiteral("Plain A4 Paper");
    Size = 0;
    Status = ssActive;
    // These four are margins, not the corners of a rectangle, so Width and Height of PageRect mean
    // nothing.
    PageRect = {50, 50, 50, 50};
    ColumnWidth = 100;
    NoOfSpecials = 0;
    NoOfQuestions = 32;
    ResponsesOnly = false;
    PrePrinted = false;
    fPageDefs.emplace_back(SheetID, 0);

    const TSheetArea base = TSheetArea::CreateDefault();
    int counter = 1;
    if (withSpecials > 0) {
        TSheetArea specials = base;
        specials.Rect.Left = 580;
        specials.Rect.MoveDown(topOffset);
        specials.Question = false;
        specials.AreaKind = akSpecial;
        specials.RepeatCount = withSpecials;
        AddAndExpand(specials, counter);

        TSheetArea beside = base;
        beside.Rect.Right = 575;
        beside.Rect.Top += topOffset;
        beside.Rect.Bottom = beside.Rect.Top + withSpecials * 40;
        beside.RepeatCount = 0;
        AddAndExpand(beside, counter);
    }
    TSheetArea rows = base;
    rows.Rect.Top = 50 + topOffset + withSpecials * 40;
    rows.Rect.Bottom = rows.Rect.Top + 40;
    // Each special takes the place of one row, which keeps the bottom of the last row at 1090 plus
    // topOffset for 0 to 25 specials.
    rows.RepeatCount = 26 - withSpecials;
    AddAndExpand(rows, counter);
    // Both bits are set because the new content is complete. Without the details bit, PageDefs
    // would read the stored pages of SheetID over the default page.
    LoadOptions = sloFields | sloDetails;
}

std::unique_ptr<TSheetDef> TSheetDef::CloneEmpty() const
{
    return std::make_unique<TSheetDef>(Connection, QuestionLabel);
}

// Appends without numbering, naming or counting; the caller keeps fAreaCount in step. Appending
// may move the list in memory, so area pointers got earlier from the lookups must not be used
// afterwards.
void TSheetDef::AddArea(TSheetArea area)
{
    fSheetAreas.push_back(std::move(area));
}

// Adds the area and, one under the other, its repeats. A Rect from 50 to 90 with a count of 3
// gives 50 to 90, 90 to 130 and 130 to 170; a count of 0 still gives one area. The caller's
// counter runs on across calls, so the numbers continue through the areas added with it.
void TSheetDef::AddAndExpand(const TSheetArea &area, int &counter, bool fromAreasTable)
{
    if (area.Sheet != stSheet)
        return;
    const auto numberAndName = [&](TSheetArea &a, bool firstFromTable) {
        a.Number = counter++;
        // Names count per kind, unlike Number: after 3 special areas the first response area is
        // number 4 but named with 1. The array is indexed by the kind, which therefore has to be a
        // valid one.
        const int count = ++fAreaCount[a.AreaKind];
        switch (a.AreaKind) {
        case akResponse:
            a.Name = QuestionLabel + ' ' + QString::number(count);
            break;
        case akSpecial:
            a.Name = QStringLiteral("Special Area ") + QString::number(count);
            break;
        case akGrade:
            // Only the first grade area of a row from an areas table is called Grade; its repeats
            // and grade areas from elsewhere take the question label.
            a.Name = (firstFromTable ? QStringLiteral("Grade") : QuestionLabel) + ' ' + QString::number(count);
            break;
        default:
            break;
        }
    };
    // The first area keeps the full RepeatCount, while the copies are set to 1.
    TSheetArea first = area;
    numberAndName(first, fromAreasTable);
    AddArea(first);
    for (int k = 1; k < area.RepeatCount; ++k) {
        TSheetArea copy = area;
        copy.RepeatCount = 1;
        copy.Rect.MoveDown(k * area.Rect.Height());
        copy.RespRect.MoveDown(k * area.RespRect.Height());
        // Repeats count away from 0: 5 is followed by 6 and 7, -5 by -6 and -7. A ResponseNo of 0
        // stays 0 in the copies.
        copy.ResponseNo = area.ResponseNo < 0 ? area.ResponseNo - k : area.ResponseNo > 0 ? area.ResponseNo + k : 0;
        numberAndName(copy, false);
        AddArea(copy);
    }
}

// First and last mean the order of the list, not the place on the paper. The pointer leads into
// fSheetAreas and holds only until the list changes; null means there is no such area.
const TSheetArea *TSheetDef::FirstQuestionArea() const
{
    for (const TSheetArea &a : fSheetAreas)
        if (a.Question)
            return &a;
    return nullptr;
}

const TSheetArea *TSheetDef::LastQuestionArea() const
{
    for (auto it = fSheetAreas.rbegin(); it != fSheetAreas.rend(); ++it)
        if (it->Question)
            return &*it;
    return nullptr;
}

const TSheetArea *TSheetDef::FirstSpecialArea() const
{
    for (const TSheetArea &a : fSheetAreas)
        if (a.AreaKind == akSpecial)
            return &a;
    return nullptr;
}

const TSheetArea *TSheetDef::LastSpecialArea() const
{
    for (auto it = fSheetAreas.rbegin(); it != fSheetAreas.rend(); ++it)
        if (it->AreaKind == akSpecial)
            return &*it;
    return nullptr;
}

// Returns the first match in the list. Since 0 is the default ResponseNo, asking for 0 finds the
// first area that has no number of its own.
const TSheetArea *TSheetDef::GetResponseArea(int responseNo) const
{
    for (const TSheetArea &a : fSheetAreas)
        if (a.ResponseNo == responseNo)
            return &a;
    return nullptr;
}

// Areas are recognised by all four edges of Rect, so NextArea and NextSpecialArea also accept a
// copy of an area. Of two areas with the same rectangle the first is found, so stepping through
// the list relies on the rectangles being distinct.
int TSheetDef::IndexOfRect(const TSheetRect &rect) const
{
    for (size_t i = 0; i < fSheetAreas.size(); ++i)
        if (fSheetAreas[i].Rect == rect)
            return int(i);
    return -1;
}

const TSheetArea *TSheetDef::NextArea(const TSheetArea &area) const
{
    const int at = IndexOfRect(area.Rect);
    if (at < 0)
        return nullptr;
    for (size_t i = size_t(at) + 1; i < fSheetAreas.size(); ++i)
        if (fSheetAreas[i].Question)
            return &fSheetAreas[i];
    return nullptr;
}

// Looks only at the very next area, so a run of specials ends at the first area of another kind
// even if more specials follow later. NextArea, in contrast, skips what does not match.
const TSheetArea *TSheetDef::NextSpecialArea(const TSheetArea &area) const
{
    const int at = IndexOfRect(area.Rect);
    if (at < 0 || size_t(at) + 1 >= fSheetAreas.size())
        return nullptr;
    const TSheetArea &next = fSheetAreas[size_t(at) + 1];
    return next.AreaKind == akSpecial ? &next : nullptr;
}

// Style 0 and ptAll fit everything when they stand on the area, but they are no wildcards as
// arguments: asking with style 0 finds only the areas of style 0.
bool TSheetDef::Considered(const TSheetArea &area, int style, TPersonType person) const
{
    return (area.Style == 0 || area.Style == style) && (area.Person == ptAll || area.Person == person);
}

// Where areas overlap, the last one in the list wins. A shared edge belongs to the lower area:
// with rows 50 to 90 and 90 to 130, y = 90 hits the second. Without a hit, matchSpace decides
// whether the gaps are searched or defaultArea is returned at once.
const TSheetArea *TSheetDef::PointToArea(int style, TPersonType person, int x, int y, bool matchSpace,
                                         const TSheetArea *defaultArea) const
{
    const TSheetArea *hit = nullptr;
    for (const TSheetArea &a : fSheetAreas)
        if (Considered(a, style, person) && a.Rect.Contains(x, y))
            hit = &a;
    if (hit || !matchSpace)
        return hit ? hit : defaultArea;
    // In the space between areas: the area above, when there is an area below as well.
    const TSheetArea *above = nullptr;
    const TSheetArea *below = nullptr;
    for (const TSheetArea &a : fSheetAreas) {
        // Only the left edge limits the search across, so a point to the right of an area can
        // still be matched to it.
        if (!Considered(a, style, person) || a.Rect.Left > x)
            continue;
        // Keeps the nearest top at or above the point. With rows at 50 to 90 and 130 to 170, y =
        // 100 finds the first row here and the second as the one below, so the first is returned.
        // For y = 200 nothing lies below, and defaultArea is the answer.
        if (a.Rect.Top <= y && (!above || a.Rect.Top > above->Rect.Top))
            above = &a;
        if (a.Rect.Top >= y && (!below || a.Rect.Top < below->Rect.Top))
            below = &a;
    }
    if (!below || !above)
        return defaultArea;
    return above;
}

// The last match wins as in PointToArea, but there is no search in the gaps and no default: a miss
// gives null.
const TSheetArea *TSheetDef::PointToRespArea(int style, TPersonType person, int x, int y) const
{
    const TSheetArea *hit = nullptr;
    for (const TSheetArea &a : fSheetAreas)
        if (Considered(a, style, person) && !a.RespRect.IsEmpty() && a.RespRect.Contains(x, y))
            hit = &a;
    return hit;
}

QString TSheetDef::SheetNameForMessages() const
{
    return FileName.isEmpty() ? QString::number(SheetID) : QStringLiteral("\"%1\"").arg(FileName);
}

int TSheetDef::CheckedCode(const char *action, const QString &what, int code, int high) const
{
    if (code < 0 || code > high)
        throw ESheetDefError(
            QStringLiteral("The mark sheet %1 cannot be %2: its %3 is %4, which is not one of 0 to %5.")
                .arg(SheetNameForMessages(), QString::fromLatin1(action), what)
                .arg(code)
                .arg(high));
    return code;
}

// Looks up the id by file type and file name and loads nothing; a load has to follow. SheetID
// changes only when the sheet is found.
bool TSheetDef::Find()
{
    const int id = TSheetStore(Connection).Find(int(FileType), FileName);
    if (id < 0)
        return false;
    SheetID = id;
    return true;
}

// Writes straight into the fields and may raise an error half way, so it has to run on a fresh
// definition, as in LoadFromDatabase.
void TSheetDef::ReadRow(const QSqlQuery &q)
{
    const auto i = [&](const char *column) { return q.value(QString::fromLatin1(column)).toInt(); };
    const auto s = [&](const char *column) { return q.value(QString::fromLatin1(column)).toString(); };
    const auto code = [&](const char *column, int high) {
        return CheckedCode("read", QString::fromLatin1(column), i(column), high);
    };
    // Read first because the error messages of the checks below name the sheet by its file name.
    FileName = s("filename");
    RowVersion =
        q.record().contains(QStringLiteral("rowversion")) ? q.value(QStringLiteral("rowversion")).toLongLong() : -1;
    Description = s("description");
    Title = s("title");
    Name = s("name");
    Decode = FromCommaText(s("decode"));
    SQL = SheetSqlFromImage(q.value(QStringLiteral("image")).toByteArray());
    // The numbers 0 to 3 are the places in the size list of ReadHeader: A4, A5, Letter and Legal.
    Size = code("papersize", 3);
    Status = TSheetStatus(code("status", ssHidden));
    PageRect = {i("marginleft"), i("margintop"), i("marginright"), i("marginbottom")};
    OMRPos = i("omrpos");
    Overprint.PrimaryLeft = i("primaryleft");
    Overprint.PrimaryTop = i("primarytop");
    Overprint.PrimaryTrack = i("primarytrack");
    Overprint.PrimaryAlignTrack = i("primaryaligntrack");
    Overprint.SecondaryPos = i("secondarypos");
    Overprint.TertiaryAcross = i("tertiaryacross");
    Overprint.TertiaryDown = i("tertiarydown");
    Overprint.TracksPI = i("trackspi");
    Overprint.MarkWidth = i("markwidth");
    Overprint.MarkHeight = i("markheight");
    Overprint.MarkStyle = TMarkStyle(code("markstyle", msLozenge));
    Overprint.TrackRight = i("trackright") != 0;
    Overprint.RespOffsetX = i("respoffsetx");
    Overprint.RespOffsetY = i("respoffsety");
    DocCode = i("doccode");
    SheetIDLength = i("sheetidlen");
    CandNoLength = i("candnolen");
    ExaminerNoLength = i("examinernolen");
    StationNoLength = i("stationnolen");
    NoOfColumns = i("noofcols");
    ColumnWidth = i("columnwidth");
    NoOfSpecials = i("noofspecials");
    NoOfQuestions = i("noofquestions");
    ResponsesOnly = i("responsesonly") != 0;
    PrePrinted = i("preprinted") != 0;
    DecodeList = s("decodelist").trimmed();
    ScoreList = FromCommaText(s("scorelist"));
    ScoreText = FromCommaText(s("scoretext"));
    GradeList = FromCommaText(s("gradelist"));
    GradeText = FromCommaText(s("gradetext"));
    SpecialTitle = s("specialtitle");
    SpecialList = FromCommaText(s("specialtext"));
}

// Details alone go straight to LoadDetails. Otherwise the sheet row and its areas are read in one
// read transaction, so that the two match. SheetID must be set beforehand, for instance by Find.
void TSheetDef::LoadFromDatabase(int loadOptions)
{
    if (!(loadOptions & sloFields)) {
        if (loadOptions & sloDetails)
            LoadDetails();
        return;
    }
    // Read into a fresh definition first, so that a row that does not parse changes nothing here.
    std::unique_ptr<TSheetDef> owner = CloneEmpty();
    TSheetDef *fresh = owner.get();
    fresh->SheetID = SheetID;
    fresh->FileName = FileName;
    {
        TReadTransaction read(Connection);
        TSheetStore store(Connection);
        QSqlQuery q = store.Sheet(SheetID);
        if (!q.next())
            throw ESheetDefError(QStringLiteral("The mark sheet %1 is not stored.").arg(SheetID));
        fresh->ReadRow(q);
        q.finish();
        QSqlQuery areas = store.Rows(TSheetTable::Areas, SheetID);
        while (areas.next()) {
            TSheetArea a;
            try {
                a.LoadFromQuery(areas);
            } catch (const ESheetDefError &e) {
                throw ESheetDefError(QStringLiteral("The mark sheet %1 cannot be read: %2")
                                         .arg(fresh->SheetNameForMessages(), e.Message()));
            }
            // Stored areas are already expanded, one row each, so they go through AddArea, not
            // AddAndExpand, and are counted here. Their stored numbers and names stay.
            ++fresh->fAreaCount[a.AreaKind];
            fresh->AddArea(std::move(a));
        }
    }
    fresh->Connection = Connection;
    fresh->FolderName = FolderName;
    fresh->QuestionLabel = QuestionLabel;
    fresh->LoadOptions = (LoadOptions & ~sloFields);
    Assign(*fresh);
    LoadOptions = fresh->LoadOptions | sloFields;
    // Has to follow Assign, which overwrites the detail lists too. If this read fails, the fields
    // loaded above stay in place.
    if (loadOptions & sloDetails)
        LoadDetails();
}

void TSheetDef::LoadDetails()
{
    // Read whole before any is taken over, so that a detail table that cannot be read changes nothing.
    std::vector<TPageDef> pages;
    TExtraFields fields;
    std::vector<TCustomReport> customs;
    QStringList problems;
    {
        TReadTransaction read(Connection);
        TSheetStore store(Connection);
        QSqlQuery q = store.Rows(TSheetTable::Pages, SheetID);
        while (q.next()) {
            TPageDef page(SheetID, q.value(QStringLiteral("pageno")).toInt());
            QString problem;
            page.LoadFromQuery(q, &problem);
            // A page that reports a problem is still kept; the problem goes to LoadProblems and
            // does not stop the load.
            if (!problem.isEmpty())
                problems << QStringLiteral("Mark sheet %1: %2").arg(SheetNameForMessages(), problem);
            pages.push_back(std::move(page));
        }
        q.finish();
        QSqlQuery c = store.Rows(TSheetTable::CustomReports, SheetID);
        while (c.next()) {
            TCustomReport r;
            r.LoadFromQuery(c);
            customs.push_back(r);
        }
        c.finish();
        QSqlQuery f = store.Rows(TSheetTable::ExtraFields, SheetID);
        while (f.next()) {
            TExtraField field;
            field.LoadFromQuery(f);
            fields.push_back(field);
        }
    }
    fPageDefs = std::move(pages);
    fExtraFields = std::move(fields);
    fCustomReports = std::move(customs);
    LoadProblems += problems;
    LoadOptions |= sloDetails;
}

// The details bit makes this a single read: later calls return at once until Clear takes the bit
// away. A load that raises an error leaves the bit unset, so the next call tries again.
void TSheetDef::EnsureDetails()
{
    // A definition that was never stored has no detail rows to read.
    if (!(LoadOptions & sloDetails) && SheetID >= 0)
        LoadFromDatabase(sloDetails);
}

std::vector<TPageDef> &TSheetDef::PageDefs()
{
    EnsureDetails();
    return fPageDefs;
}

TExtraFields &TSheetDef::ExtraFields()
{
    EnsureDetails();
    return fExtraFields;
}

std::vector<TCustomReport> &TSheetDef::CustomReports()
{
    EnsureDetails();
    return fCustomReports;
}

// Runs before anything is written and refuses texts that are too long for their columns and codes
// that a later load would reject.
void TSheetDef::CheckForSave() const
{
    const auto range = [&](const char *what, int v, int high) {
        CheckedCode("saved", QString::fromLatin1(what), v, high);
    };
    range("paper size", Size, 3);
    range("status", Status, ssHidden);
    range("mark style", Overprint.MarkStyle, msLozenge);
    if (FileName.isEmpty())
        throw ESheetDefError(QStringLiteral("A mark sheet needs a file name before it can be saved."));
    if (FileName.size() > 100)
        throw ESheetDefError(
            QStringLiteral("The mark sheet file name \"%1\" is longer than 100 characters.").arg(FileName));
    if (DecodeList.trimmed().size() > 50)
        throw ESheetDefError(QStringLiteral("The decode list of mark sheet %1 is longer than 50 characters.")
                                 .arg(SheetNameForMessages()));
    const std::pair<const char *, const QStringList *> lists[] = {{"score list", &ScoreList},
                                                                  {"score texts", &ScoreText},
                                                                  {"grade list", &GradeList},
                                                                  {"grade texts", &GradeText}};
    // The limit applies to the joined text, separators included, not to the number of entries.
    for (const auto &[what, list] : lists)
        if (ToCommaText(*list).size() > ListColumnLength)
            throw ESheetDefError(QStringLiteral("The %1 of mark sheet %2 is longer than %3 characters.")
                                     .arg(QString::fromLatin1(what), SheetNameForMessages())
                                     .arg(ListColumnLength));
    // TSheetArea::LoadData refuses codes outside their ranges, so a wrong one has to be stopped
    // here, or the saved sheet could not be read again.
    for (const TSheetArea &a : fSheetAreas)
        if (a.Person < ptCandidate || a.Person > ptAll || a.AreaKind < akNone || a.AreaKind > akGrade ||
            a.Sheet < stSheet || a.Sheet > stExamHeader || a.Style < 0 || a.Style > 255)
            throw ESheetDefError(QStringLiteral("The area %1 of mark sheet %2 holds a code out of its range.")
                                     .arg(a.Number)
                                     .arg(SheetNameForMessages()));
}

// Writes the single fields and short lists; areas and details have their own tables. FileType is
// stored as dfClient or, for any other value, as dfSheet. An insert passes -1 as version because
// there is no earlier row to match.
void TSheetDef::WriteRow(QSqlDatabase &db, bool insert)
{
    const TSqlParams values = {{"id", SheetID},
                               {"filetype", int(FileType == dfClient ? dfClient : dfSheet)},
                               {"filename", FileName},
                               {"description", Description},
                               {"title", Title},
                               {"name", Name},
                               {"decode", ToCommaText(Decode)},
                               {"image", SheetSqlToImage(SQL)},
                               {"papersize", Size},
                               {"status", int(Status)},
                               {"margintop", PageRect.Top},
                               {"marginleft", PageRect.Left},
                               {"marginbottom", PageRect.Bottom},
                               {"marginright", PageRect.Right},
                               {"omrpos", OMRPos},
                               {"primaryleft", Overprint.PrimaryLeft},
                               {"primarytop", Overprint.PrimaryTop},
                               {"primarytrack", Overprint.PrimaryTrack},
                               {"primaryaligntrack", Overprint.PrimaryAlignTrack},
                               {"secondarypos", Overprint.SecondaryPos},
                               {"tertiaryacross", Overprint.TertiaryAcross},
                               {"tertiarydown", Overprint.TertiaryDown},
                               {"trackspi", Overprint.TracksPI},
                               {"markwidth", Overprint.MarkWidth},
                               {"markheight", Overprint.MarkHeight},
                               {"markstyle", int(Overprint.MarkStyle)},
                               {"trackright", Overprint.TrackRight ? 1 : 0},
                               {"respoffsetx", Overprint.RespOffsetX},
                               {"respoffsety", Overprint.RespOffsetY},
                               {"doccode", DocCode},
                               {"sheetidlen", SheetIDLength},
                               {"candnolen", CandNoLength},
                               {"examinernolen", ExaminerNoLength},
                               {"stationnolen", StationNoLength},
                               {"noofcols", NoOfColumns},
                               {"columnwidth", ColumnWidth},
                               {"noofspecials", NoOfSpecials},
                               {"noofquestions", NoOfQuestions},
                               {"responsesonly", ResponsesOnly ? 1 : 0},
                               {"preprinted", PrePrinted ? 1 : 0},
                               {"decodelist", DecodeList.trimmed()},
                               {"scorelist", ToCommaText(ScoreList)},
                               {"scoretext", ToCommaText(ScoreText)},
                               {"gradelist", ToCommaText(GradeList)},
                               {"gradetext", ToCommaText(GradeText)},
                               {"specialtitle", SpecialTitle},
                               {"specialtext", ToCommaText(SpecialList)}};
    TSqlParams all = values;
    AddRowValues(all);
    TSheetStore(db).WriteRow(TSheetTable::Sheets, insert, all, insert ? -1 : RowVersion);
}

// The bits of saveOptions choose the parts. The lists are written as they stand, without
// EnsureDetails, so details that have not been loaded write nothing.
void TSheetDef::SaveToDatabase(int saveOptions)
{
    CheckForSave();
    if (SheetID < 0 && !(saveOptions & ssoFields) && (saveOptions & AllSheetSaveOptions))
        // Details saved under no sheet would be rows that nothing finds or deletes.
        throw ESheetDefError(QStringLiteral("The mark sheet %1 has not been stored yet, so its details cannot be "
                                            "saved without it.")
                                 .arg(FileName.isEmpty() ? QStringLiteral("(without a file name)")
                                                         : QStringLiteral("\"%1\"").arg(FileName)));
    QSqlDatabase &db = Connection;
    const int oldId = SheetID;
    {
        // A new id is given out inside the transaction. If an error ends it, the old id comes
        // back, so that the definition does not point to a row that was never stored.
        const TScopeFail undo([this, oldId] { SheetID = oldId; });
        TTransaction t(db);
        TSheetStore store(db);
        qint64 savedVersion = RowVersion;
        if (saveOptions & ssoFields) {
            // An id alone does not prove that the row exists, for it may have been deleted since;
            // the row is then inserted again under the same id.
            const bool insert = SheetID < 0 || !store.Exists(TSheetTable::Sheets, SheetID);
            if (SheetID < 0)
                SheetID = store.NextId(TSheetTable::Sheets);
            WriteRow(db, insert);
            // Follows the version of the row after the save: 0 for a new row, 5 when 4 was read,
            // and still -1 when no version was read.
            savedVersion = insert ? 0 : RowVersion >= 0 ? RowVersion + 1 : -1;
        } else if ((saveOptions & AllSheetSaveOptions) && RowVersion >= 0) {
            // Details are part of the definition: their save too goes only over the version that was read.
            store.WriteRow(TSheetTable::Sheets, false, {{"id", SheetID}}, RowVersion);
            savedVersion = RowVersion + 1;
        }
        // Areas are replaced as a whole: the old rows go and each area is appended with a new
        // AreaID. SheetID is set on each one because a new sheet got its id only above.
        if (saveOptions & ssoAreas) {
            store.DeleteAreas(SheetID);
            for (TSheetArea &a : fSheetAreas) {
                a.SheetID = SheetID;
                a.SaveToDatabase(db);
            }
        }
        const TSqlParams id = {{"id", SheetID}};
        // Unlike the areas, the stored page rows are not deleted here first; each page writes
        // itself.
        if (saveOptions & ssoPages) {
            for (TPageDef &p : fPageDefs) {
                p.SheetID = SheetID;
                p.SaveToDatabase(db);
            }
        }
        if (saveOptions & ssoExtraFields) {
            for (TExtraField &f : fExtraFields) {
                f.SheetID = SheetID;
                f.SaveToDatabase(db);
            }
        }
        if (saveOptions & ssoCustomReports) {
            for (TCustomReport &r : fCustomReports) {
                r.SheetID = SheetID;
                r.SaveToDatabase(db);
            }
        }
        t.Commit();
        // Taken over only after the commit, so that after a failed save the next one still goes
        // against the version that was read.
        RowVersion = savedVersion;
    }
}

// Removes the sheet and its rows in four other tables in one transaction, the sheet's own row
// last. The one id parameter serves all five conditions. An id of 0 or below returns at once, so
// deleting a definition that was never stored does nothing in the database.
void TSheetDef::DeleteSheet(QSqlDatabase &db, int sheetId)
{
    if (sheetId <= 0)
        return;
    TTransaction t(db);
    const TSqlParams id = {{"id", sheetId}};
    DeleteRows(db,
               {{QStringLiteral("extrafields"), QStringLiteral("[sheetid] = :id")},
                {QStringLiteral("customreports"), QStringLiteral("[sheetid] = :id")},
                {QStringLiteral("areas"), QStringLiteral("[sheetid] = :id")},
                {QStringLiteral("pages"), QStringLiteral("[sheetid] = :id")},
                {QStringLiteral("sheets"), QStringLiteral("[id] = :id")}},
               id);
    t.Commit();
}

// The content stays in memory. With the id at -1, a later save with ssoFields stores it as a new
// sheet.
void TSheetDef::Delete()
{
    DeleteSheet(Connection, SheetID);
    SheetID = -1;
}

namespace
{

// A count a header gives for a list of its own sections or entries.
constexpr int MaxHeaderCount = 999;

// The lines of the file's [SQL] section as they stand, but for its Loaded key.
QString RawSqlSection(const QString &fileName)
{
    // Read as plain lines because base64 text is not made of key=value entries, and its padding
    // uses the equals sign too.
    TStringList lines;
    lines.LoadFromFile(fileName, teANSI);
    QStringList raw;
    bool inSql = false;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            // Each section line switches the state, so the text ends at the next section. Case and
            // blanks inside the brackets do not matter: [ sql ] counts too.
            inSql = line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSql && line.section('=', 0, 0).trimmed().compare(QLatin1String("Loaded"), Qt::CaseInsensitive) != 0)
            raw << lines[i];
    }
    return raw.join(QStringLiteral("\r\n"));
}

// Fills two lists whose equal positions belong together. Only the first equals sign divides an
// entry: A=Pass=60 gives the key A and the value Pass=60. The entries present decide the length,
// not the number under Count, which the caller only tests for being above 0.
void ReadValueList(TIniFile &ini, const QString &section, QStringList &keys, QStringList &values)
{
    TStringList entries;
    ini.ReadSectionValues(section, entries);
    // The first entry is the Count key itself.
    for (int i = 1; i < entries.Count(); ++i) {
        keys << entries[i].section('=', 0, 0);
        values << entries[i].section('=', 1);
    }
}

} // namespace

// Loads the header file only; LoadFromFile adds the decode lines and the files of the pages.
// FolderName must be set beforehand, since ReadHeader looks for pictures and the decode file
// there.
void TSheetDef::LoadHeader(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        throw ESheetDefError(QStringLiteral("The mark sheet header \"%1\" does not exist.").arg(fileName));
    std::unique_ptr<TSheetDef> fresh = CloneEmpty();
    fresh->FolderName = FolderName;
    try {
        TIniFile ini(fileName);
        fresh->ReadHeader(ini, fileName);
    } catch (const ESheetDefError &) {
        throw;
    } catch (const Exception &e) {
        throw ESheetDefError(
            QStringLiteral("The mark sheet header \"%1\" cannot be read: %2").arg(fileName, e.Message()));
    }
    fresh->LoadOptions = LoadOptions | sloFields;
    // Assign brings in the id of the fresh definition, so the present one is kept aside and put
    // back; the reloaded content then still belongs to its stored sheet.
    const int sheetId = SheetID;
    Assign(*fresh);
    SheetID = sheetId;
}

void TSheetDef::ReadHeader(TIniFile &ini, const QString &fileName)
{
    const auto fail = [&](const QString &why) {
        throw ESheetDefError(QStringLiteral("The mark sheet header \"%1\" cannot be read: %2").arg(fileName, why));
    };
    // These counts drive the loops below, so a value outside 0 to 999 ends the load before any of
    // them runs on it.
    const auto count = [&](const char *section, const char *key, int def) {
        const int v = ini.ReadInteger(QString::fromLatin1(section), QString::fromLatin1(key), def);
        if (v < 0 || v > MaxHeaderCount)
            fail(QStringLiteral("[%1] %2 is %3, which is not one of 0 to %4.")
                     .arg(QString::fromLatin1(section), QString::fromLatin1(key))
                     .arg(v)
                     .arg(MaxHeaderCount));
        return v;
    };
    const QString def = QStringLiteral("Definition");
    FileName = ini.ReadString(def, QStringLiteral("File"), QStringLiteral("plain paper"));
    Description = ini.ReadString(def, QStringLiteral("Description"), QStringLiteral("Plain A4 Paper"));
    Title = ini.ReadString(def, QStringLiteral("Title"), {});
    Name = ini.ReadString(def, QStringLiteral("Name"), {});
    const int stations = count("Definition", "Stations", 0);
    const QString size = ini.ReadString(def, QStringLiteral("Size"), QStringLiteral("A4"));
    const QStringList sizes = {QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("Letter"),
                               QStringLiteral("Legal")};
    // An unknown size gives -1 from indexOf and so ends as 0, which is A4. The comparison minds
    // the case: Legal gives 3, legal gives 0.
    Size = std::max(0, int(sizes.indexOf(size)));
    PrePrinted = ini.ReadBool(def, QStringLiteral("Preprinted"), false);
    const QString m = QStringLiteral("Margins");
    PageRect = {ini.ReadInteger(m, QStringLiteral("Left"), 50), ini.ReadInteger(m, QStringLiteral("Top"), 50),
                ini.ReadInteger(m, QStringLiteral("Right"), 50), ini.ReadInteger(m, QStringLiteral("Bottom"), 50)};
    const QString o = QStringLiteral("Overprint");
    const auto oi = [&](const char *key, int d) { return ini.ReadInteger(o, QString::fromLatin1(key), d); };
    OMRPos = oi("OMRPos", 0);
    Overprint.PrimaryLeft = oi("PrimaryLeft", 52);
    Overprint.PrimaryTop = oi("PrimaryTop", 45);
    Overprint.PrimaryTrack = oi("PrimaryTrack", 37);
    Overprint.PrimaryAlignTrack = oi("PrimaryAlignTrack", 0);
    Overprint.SecondaryPos = oi("SecondaryPos", 1);
    Overprint.TertiaryAcross = oi("TertiaryAcross", 2);
    Overprint.TertiaryDown = oi("TertiaryDown", 1125);
    Overprint.TracksPI = oi("TracksPI", 5);
    Overprint.MarkWidth = oi("MarkWidth", 16);
    Overprint.MarkHeight = oi("MarkHeight", 10);
    const int markStyle = oi("MarkStyle", 1);
    if (markStyle < msNone || markStyle > msLozenge)
        fail(QStringLiteral("[Overprint] MarkStyle is %1, which is not one of 0 to 2.").arg(markStyle));
    Overprint.MarkStyle = TMarkStyle(markStyle);
    Overprint.TrackRight = ini.ReadBool(o, QStringLiteral("TrackRight"), true);
    Overprint.RespOffsetX = oi("RespOffsetX", 0);
    Overprint.RespOffsetY = oi("RespOffsetY", 0);
    Loaded = ini.ReadBool(QStringLiteral("SQL"), QStringLiteral("Loaded"), false);
    const QString d = QStringLiteral("Decode");
    DocCode = ini.ReadInteger(d, QStringLiteral("DocCode"), 0);
    SheetIDLength = ini.ReadInteger(d, QStringLiteral("SheetIDLength"), 32);
    CandNoLength = ini.ReadInteger(d, QStringLiteral("CandNoLength"), 0);
    ExaminerNoLength = ini.ReadInteger(d, QStringLiteral("ExaminerNoLength"), 0);
    StationNoLength = ini.ReadInteger(d, QStringLiteral("StationNoLength"), 0);
    NoOfColumns = count("Decode", "NoOfColumns", 1);
    ColumnWidth = ini.ReadInteger(d, QStringLiteral("ColumnWidth"), 40);
    NoOfQuestions = ini.ReadInteger(d, QStringLiteral("NoOfQuestions"), 32);
    NoOfSpecials = count("Decode", "NoOfSpecials", 0);
    SpecialTitle = ini.ReadString(QStringLiteral("Specials"), QStringLiteral("Title"), QStringLiteral("Special Areas"));
    SpecialList.clear();
    // Missing names are skipped, so SpecialList can be shorter than NoOfSpecials and its positions
    // need not match the numbers in the section.
    for (int n = 1; n <= NoOfSpecials; ++n) {
        const QString special = ini.ReadString(QStringLiteral("Specials"), QString::number(n), {});
        if (!special.isEmpty())
            SpecialList << special;
    }
    ResponsesOnly = ini.ReadBool(QStringLiteral("Sheet"), QStringLiteral("ResponsesOnly"), false);
    DecodeList = ini.ReadString(QStringLiteral("Sheet"), QStringLiteral("DecodeList"), {});
    if (DecodeList.isEmpty()) {
        // Digits counting down below 11 columns, letters from A from 11 on.
        if (NoOfColumns > 26)
            fail(QStringLiteral("[Decode] NoOfColumns is %1 and [Sheet] gives no DecodeList; more than 26 columns need "
                                "one.")
                     .arg(NoOfColumns));
        // 4 columns give 3210 and 10 give 9876543210, while 11 give ABCDEFGHIJK. With 0 columns
        // the list stays empty.
        for (int c = 0; c < NoOfColumns; ++c)
            DecodeList += NoOfColumns < 11 ? QChar('0' + NoOfColumns - 1 - c) : QChar('A' + c);
    }
    if (count("Scores", "Count", 0) > 0)
        ReadValueList(ini, QStringLiteral("Scores"), ScoreList, ScoreText);
    if (count("Grades", "Count", 0) > 0)
        ReadValueList(ini, QStringLiteral("Grades"), GradeList, GradeText);
    const int fields = count("Fields", "Count", 0);
    for (int n = 1; n <= fields; ++n) {
        TExtraField field;
        if (field.LoadDef(ini, n))
            fExtraFields.push_back(field);
    }
    const int customs = count("Customs", "Count", 0);
    for (int n = 1; n <= customs; ++n) {
        TCustomReport r;
        r.LoadDef(ini, n);
        fCustomReports.push_back(r);
    }
    fPageDefs.clear();
    // Page 0 is there in any case and comes first; the station pages follow as 1 to stations. Its
    // picture is taken from the header only when there are no stations.
    TPageDef first(SheetID, 0);
    first.FolderName = FolderName;
    const QString image = ini.ReadString(def, QStringLiteral("Image"), {});
    if (stations == 0 && !image.isEmpty())
        first.ImageFileName = SheetPicturePath(FolderName, image, &first.ImageProblem);
    fPageDefs.push_back(first);
    TStringList sections;
    ini.ReadSections(sections);
    for (int n = 1; n <= stations; ++n) {
        TPageDef page(SheetID, n);
        page.FolderName = FolderName;
        page.LoadHeader(ini, sections);
        fPageDefs.push_back(page);
    }
    // The companion files are looked for in the header's folder only.
    if (QFileInfo(FileName).isAbsolute() || FileName.contains('/') || FileName.contains('\\'))
        fail(QStringLiteral("its file name \"%1\" is not a plain name in the definition's folder.").arg(FileName));
    // completeBaseName takes off only the last extension: sheet.v2.ini leads to sheet.v2.dec.
    // LoadFromFile opens the file, and its absence is no error.
    DecodeFileName = QDir(FolderName).filePath(QFileInfo(FileName).completeBaseName() + QStringLiteral(".dec"));
    Status = ssActive;

    const QByteArray sqlText = RawSqlSection(fileName).toLatin1().trimmed();
    if (!sqlText.isEmpty()) {
        // One base64 text, whatever line breaks and blanks stand between its lines.
        QByteArray base64;
        for (const char ch : sqlText)
            if (!QChar::isSpace(uchar(ch)))
                base64 += ch;
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(QStringLiteral("its [SQL] section is not base64 text."));
        // The decoded bytes have the same form as the image column, so the same function restores
        // the lines.
        SQL = SheetSqlFromImage(*decoded);
    }
}

// LoadHeader comes first: it supplies DecodeFileName and the pages used below, and if it raises an
// error, neither LoadProblems nor the earlier content has changed.
void TSheetDef::LoadFromFile(const QString &fileName)
{
    LoadHeader(fileName);
    LoadProblems.clear();
    Decode.clear();
    if (QFileInfo(DecodeFileName).isFile()) {
        TStringList lines;
        lines.LoadFromFile(DecodeFileName, teANSI);
        for (int i = 0; i < lines.Count(); ++i)
            Decode << lines[i];
    }
    // A page that cannot be loaded is noted as a problem, not raised, so the rest of the
    // definition still loads.
    for (TPageDef &page : fPageDefs) {
        QString problem;
        if (!page.LoadFromFile(&problem))
            LoadProblems << QStringLiteral("Mark sheet header \"%1\": %2").arg(fileName, problem);
    }
    const QString areasTable =
        QDir(FolderName).filePath(QFileInfo(FileName).completeBaseName() + QStringLiteral(".db"));
    if (QFileInfo(areasTable).isFile())
        LoadProblems << QStringLiteral("The areas table \"%1\" is a file of the older back end, which this version "
                                       "cannot read; the definition has no areas.")
                            .arg(areasTable);
    // Marks the details as present, so that the accessors do not replace the pages read here with
    // those stored under SheetID.
    LoadOptions |= sloDetails;
    // Assign has already called this within LoadHeader, but before the decode lines and page files
    // were read.
    AfterLoad();
}

// Builds the areas from rows of an older areas table, where one row stands for all its repeats.
// The numbers in the rows are replaced by a count from 1, while the names go on from fAreaCount,
// so the definition should have no areas yet.
void TSheetDef::LoadAreaRows(const std::vector<QSqlRecord> &rows)
{
    int counter = 1;
    for (const QSqlRecord &row : rows) {
        TSheetArea a;
        a.LoadFromRecord(row);
        AddAndExpand(a, counter, true);
    }
}

// Writes only the scrambled SQL as base64, without a section line or any other field. ReadHeader
// can take such lines back when they stand in the [SQL] section of a header.
void TSheetDef::SaveToFile(const QString &fileName) const
{
    TStringList lines;
    const QByteArray base64 = ScrambleSheetSql(SQL.join(QStringLiteral("\r\n")).toLatin1()).toBase64();
    // Lines short enough for any ini reader.
    for (qsizetype at = 0; at < base64.size(); at += 64)
        lines.Add(QString::fromLatin1(base64.mid(at, 64)));
    lines.SetEncoding(teANSI);
    lines.SaveToFile(fileName);
}

// Copies the content together with SheetID and RowVersion, so a save of the copy goes to the same
// row. Connection, FolderName, QuestionLabel, FileType and LoadProblems stay those of the target.
// A new field has to be added here by hand, or a load through a fresh definition would lose it.
void TSheetDef::Assign(const TSheetDef &o)
{
    if (&o == this)
        return;
    fAreaCount = o.fAreaCount;
    RowVersion = o.RowVersion;
    CandNoLength = o.CandNoLength;
    ColumnWidth = o.ColumnWidth;
    Decode = o.Decode;
    DecodeFileName = o.DecodeFileName;
    DecodeList = o.DecodeList;
    Description = o.Description;
    DocCode = o.DocCode;
    ExaminerNoLength = o.ExaminerNoLength;
    FileName = o.FileName;
    GradeList = o.GradeList;
    GradeText = o.GradeText;
    Loaded = o.Loaded;
    Name = o.Name;
    NoOfColumns = o.NoOfColumns;
    NoOfQuestions = o.NoOfQuestions;
    NoOfSpecials = o.NoOfSpecials;
    OMRPos = o.OMRPos;
    Overprint = o.Overprint;
    PageRect = o.PageRect;
    PrePrinted = o.PrePrinted;
    ResponsesOnly = o.ResponsesOnly;
    ScoreList = o.ScoreList;
    ScoreText = o.ScoreText;
    SheetID = o.SheetID;
    SheetIDLength = o.SheetIDLength;
    Size = o.Size;
    SpecialList = o.SpecialList;
    SpecialTitle = o.SpecialTitle;
    SQL = o.SQL;
    StationNoLength = o.StationNoLength;
    Status = o.Status;
    Title = o.Title;
    // Goes along with the lists below, which are copied as they are, loaded or not. If the details
    // were not loaded, the copy of a stored sheet fetches them itself on first use.
    LoadOptions = o.LoadOptions;
    fSheetAreas = o.fSheetAreas;
    fPageDefs = o.fPageDefs;
    fExtraFields.Assign(o.fExtraFields);
    fCustomReports = o.fCustomReports;
    AfterLoad();
}

// SheetID, RowVersion, LoadOptions and the page definitions do not take part. Areas are compared
// with all their members, AreaID and SheetID included, so areas that look alike but are stored as
// different rows count as different. Extra fields and custom reports are compared as they stand,
// without loading them first.
bool TSheetDef::Compare(const TSheetDef *o) const
{
    if (o == this)
        return true;
    if (!o)
        return false;
    return FileName == o->FileName && Description == o->Description && Size == o->Size && Title == o->Title &&
           Name == o->Name && Loaded == o->Loaded && Status == o->Status && PrePrinted == o->PrePrinted &&
           PageRect == o->PageRect && Overprint == o->Overprint && OMRPos == o->OMRPos &&
           DecodeFileName == o->DecodeFileName && Decode == o->Decode && DocCode == o->DocCode &&
           SheetIDLength == o->SheetIDLength && CandNoLength == o->CandNoLength &&
           ExaminerNoLength == o->ExaminerNoLength && StationNoLength == o->StationNoLength &&
           NoOfColumns == o->NoOfColumns && ColumnWidth == o->ColumnWidth && NoOfSpecials == o->NoOfSpecials &&
           SpecialTitle == o->SpecialTitle && SpecialList == o->SpecialList && NoOfQuestions == o->NoOfQuestions &&
           ResponsesOnly == o->ResponsesOnly && DecodeList == o->DecodeList && ScoreList == o->ScoreList &&
           ScoreText == o->ScoreText && GradeList == o->GradeList && GradeText == o->GradeText && SQL == o->SQL &&
           fSheetAreas == o->fSheetAreas && fAreaCount == o->fAreaCount && fExtraFields.Compare(o->fExtraFields) &&
           std::equal(fCustomReports.begin(), fCustomReports.end(), o->fCustomReports.begin(), o->fCustomReports.end(),
                      [](const TCustomReport &a, const TCustomReport &b) { return a.Compare(b); });
}
