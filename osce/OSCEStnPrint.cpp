/*
 * Lays out the mark sheet of one station for one person, page by page, on a canvas. PrintToCanvas
 * runs the job: specials, grades, the introduction, then PrintItem for the items that are not
 * blank, which hands on to PrintResponses. FFA is the shared cursor, the sheet area being filled;
 * after a text is printed, its end is looked up as an area again, and the next block starts in the
 * area after it. NewPage can come in the middle of a text and puts the cursor back to the first
 * question area. Pages and area numbers are stored in the station's objects on the way.
 */
#include "osce/OSCEStnPrint.h"

#include "document/OvRichEdit.h"
#include "document/RichPaging.h"
#include "osce/OSCEData.h"
#include "util/ScopeGuard.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QAction>
#include <QLocale>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace
{

TRect ToRect(const TSheetRect &r)
{
    return TRect{r.Left, r.Top, r.Right, r.Bottom};
}

TSheetRect ToSheet(const TRect &r)
{
    return TSheetRect{r.Left, r.Top, r.Right, r.Bottom};
}

bool Empty(const TRect &r)
{
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

int Round(double v)
{
    return int(std::lround(v));
}

// Marks that are not set arrive as NaN, as the callers here pass without a station detail; they
// count as 0.
float Or0(float v)
{
    return std::isnan(v) ? 0.0f : v;
}

// Hundredths of an inch of a line width (an unresolved width draws as a thin line).
int WidthHundredths(TBorderLineWidth w)
{
    return w >= blwHairline && w <= blwThick ? int(w) : 2;
}

} // namespace

// Paper size in hundredths of an inch, the unit of the sheet rectangles: index 2 gives 850 by
// 1100. An unknown index falls back to the first size. Rounding matters, as a product like 8.27 *
// 100 may fall just short of 827 and would be cut to 826.
TSheetRect SheetPaperRect(int paperSize)
{
    static constexpr double sizes[4][2] = {{8.27, 11.69}, {5.85, 8.27}, {8.5, 11.0}, {8.5, 14.0}};
    const auto &s = sizes[paperSize >= 0 && paperSize <= 3 ? paperSize : 0];
    return TSheetRect{0, 0, Round(s[0] * 100), Round(s[1] * 100)};
}

// The main marks get their own word only when its number differs from that of the bonus: 5 and 2
// give "5 + 2 Bonus Marks", while 1 and 2 give "1 Mark + 2 Bonus Marks" and 5 and 1 give "5 Marks
// + 1 Bonus Mark". A bonus under 0.01 is left out, so 1 and 0 give "1 Mark".
QString MarkStr(float maxScore, float bonusMarks)
{
    const float m = Or0(maxScore);
    const float b = Or0(bonusMarks);
    // The sheet is read by people: numbers in the user's locale ("2,5 Marks").
    const TFormatSettings local = FormatSettingsFromLocale(QLocale());
    const QString ms = FloatToStr(m, local);
    if (std::fabs(b) < 0.01f)
        return ms + (m == 1 ? QStringLiteral(" Mark") : QStringLiteral(" Marks"));
    QString s = ms;
    if (m == 1 && b != 1)
        s += QStringLiteral(" Mark");
    else if (b == 1 && m != 1)
        s += QStringLiteral(" Marks");
    return s + QStringLiteral(" + ") + FloatToStr(b, local) + QStringLiteral(" Bonus") +
           (b == 1 ? QStringLiteral(" Mark") : QStringLiteral(" Marks"));
}

// Picks the sides so that neighbours do not draw a shared edge twice. For rbsAll and 3 responses,
// index 0 gets left, right and top, index 1 left and right, index 2 left, right and bottom. For
// rbsEach only the first draws a top; below it, the bottom of the response above serves. With a
// count of 0 or 1 both styles close all four sides.
TBorder ResponseBorderSides(TResponseBorderStyle style, int index, int count)
{
    const bool only = count <= 1;
    const bool first = !only && index == 0;
    const bool last = !only && index == count - 1;
    switch (style) {
    case rbsAll:
        if (only)
            return {bsLeft, bsRight, bsTop, bsBottom};
        if (first)
            return {bsLeft, bsRight, bsTop};
        if (last)
            return {bsLeft, bsRight, bsBottom};
        return {bsLeft, bsRight};
    case rbsEach:
        if (only || first)
            return {bsLeft, bsRight, bsTop, bsBottom};
        return {bsLeft, bsRight, bsBottom};
    case rbsBottom:
        return {bsBottom};
    default:
        return {};
    }
}

// Sides, line and width are each looked up on their own: the response, then the item, the station
// and the given defaults, stopping at the first value that is set. A response may so take its line
// from the station and its width from the item. Only the default values are passed over; blNone
// ends the search and is returned.
TResolvedBorder ResolveResponseBorder(const TCustomOSCEResponse &response, const TCustomOSCEItem &item,
                                      const TOSCEStationDetail &station, const TResponseBorderDefaults &defaults,
                                      int index, int count)
{
    TResolvedBorder b;
    if (response.BorderStyle().Contains(bsDefault)) {
        TResponseBorderStyle style = item.RespBorderStyle();
        if (style == rbsDefault)
            style = station.ResponseBorder();
        if (style == rbsDefault)
            style = defaults.Style;
        b.Sides = ResponseBorderSides(style, index, count);
    } else {
        b.Sides = response.BorderStyle();
    }
    b.Line = response.BorderLine();
    if (b.Line == blDefault)
        b.Line = item.RespBorderLine();
    if (b.Line == blDefault)
        b.Line = station.RespBorderLine();
    if (b.Line == blDefault)
        b.Line = defaults.Line;
    b.Width = response.BorderWidth();
    if (b.Width == blwDefault)
        b.Width = item.RespBorderWidth();
    if (b.Width == blwDefault)
        b.Width = station.RespBorderWidth();
    if (b.Width == blwDefault)
        b.Width = defaults.Width;
    return b;
}

TfrmOSCEStnPrint::TfrmOSCEStnPrint()
{
    ScaleRect = [](const TRect &r) { return r; };
    UnscaleRect = [](const TRect &r) { return r; };
    UnscalePoint = [](const QPoint &p) { return p; };
    PageHeader = [](int) {};
    PageFooter = [](bool, int) {};
    TextReplace = [](TOvRichEdit &) {};
    // The pop-up commands exist, disabled, from the start; a preview gets them in its menu.
    SetPreview(nullptr);
}

TfrmOSCEStnPrint::~TfrmOSCEStnPrint() = default;

// A sheet that is passed in is only pointed to and must outlive its use here. Null builds a
// default sheet that this object owns, from StationSpecials and TopOffset, so these have to be set
// before the call.
void TfrmOSCEStnPrint::SetSheetDef(TSheetDef *value)
{
    if (value) {
        fSheetDef = value;
        fOwnSheet.reset();
        return;
    }
    fOwnSheet = std::make_unique<TSheetDef>(OSCEConnection(), fQuestionLabel);
    fOwnSheet->CreateDefault(StationSpecials ? int(StationSpecials->size()) : 0, TopOffset);
    fSheetDef = fOwnSheet.get();
}

void TfrmOSCEStnPrint::SetClientDef(TClientDef *value)
{
    if (value) {
        fClientDef = value;
        fOwnClient.reset();
        return;
    }
    // The built-in sheet is complete in memory: it reads nothing, but can be stored with the program's sheets.
    fOwnClient = std::make_unique<TClientDef>(OSCEConnection(), fQuestionLabel);
    fOwnClient->CreateDefault(StationSpecials ? int(StationSpecials->size()) : 0, TopOffset);
    fOwnClient->RecalcPersonSheets();
    fClientDef = fOwnClient.get();
}

QString TfrmOSCEStnPrint::GetNumberString(TNumberStyle numbering, int itemNo)
{
    return NumberToText(itemNo, numbering);
}

TCustomOSCEItem *TfrmOSCEStnPrint::Item(int index) const
{
    if (!StationItems || index < 0 || index >= int(StationItems->size()))
        return nullptr;
    return OSCEItemOf((*StationItems)[size_t(index)]);
}

int TfrmOSCEStnPrint::ItemCount() const
{
    return StationItems ? int(StationItems->size()) : 0;
}

bool TfrmOSCEStnPrint::TickBoxesApply(const TCustomOSCEItem &item) const
{
    if (!StationDetail || item.NoTickBox())
        return false;
    return (Person == ptExaminer && StationDetail->TickBoxEx()) ||
           (Person == ptRolePlayer && StationDetail->TickBoxRP());
}

int TfrmOSCEStnPrint::TickColumns() const
{
    if (!StationDetail)
        return 0;
    return Person == ptExaminer     ? StationDetail->TickBoxHeadingsEx().Count()
           : Person == ptRolePlayer ? StationDetail->TickBoxHeadingsRP().Count()
                                    : 0;
}

QPainter *TfrmOSCEStnPrint::Painter() const
{
    return fCanvas ? fCanvas->Painter() : nullptr;
}

// Sheet units to device pixels: first ScaleRect, then the rich edit's resolution. Unpix undoes the
// two in reverse order, so a change to one has to be matched in the other.
TRect TfrmOSCEStnPrint::Pix(const TSheetRect &r) const
{
    return fRichEdit->RectToPixels(ScaleRect(ToRect(r)));
}

TSheetRect TfrmOSCEStnPrint::Unpix(const TRect &r) const
{
    return ToSheet(UnscaleRect(fRichEdit->PixelsToRect(r)));
}

// The layout relies on the rich edit's page rect holding the unused rest of the page after
// printing: its Top is read as the end of the text.
TSheetRect TfrmOSCEStnPrint::TheEnd() const
{
    return Unpix(fRichEdit->PageRect());
}

// One unit is taken off so that text ending exactly on the edge between two areas counts for the
// upper one: with areas 100 to 130 and 130 to 160, an end at 130 is looked up as 129. With
// LegacyDesigner the end is used as it is.
QPoint TfrmOSCEStnPrint::EndPoint() const
{
    const TSheetRect end = TheEnd();
    return QPoint(end.Left, LegacyDesigner ? end.Top : end.Top - 1);
}

const TSheetArea *TfrmOSCEStnPrint::AreaAtEnd() const
{
    const QPoint p = EndPoint();
    return fClientDef->PointToArea(StationDetail ? StationDetail->StnStyle() : 0, Person, p.x(), p.y(), false, nullptr);
}

// Text may run on through the areas below its first one, so the bottom comes from FLA: an area
// from 200 to 230 becomes 200 to 1100 when the last area ends at 1100.
TSheetRect TfrmOSCEStnPrint::WithLastBottom(const TSheetArea &area) const
{
    TSheetRect r = area.Rect;
    if (FLA)
        r.Bottom = FLA->Rect.Bottom;
    return r;
}

void TfrmOSCEStnPrint::Narrow(TSheetRect &r, const TCustomOSCEItem *item) const
{
    if (item && TickBoxesApply(*item))
        r.Right -= fSheetDef->ColumnWidth * TickColumns();
}

// Fills only the edges that are still 0. The left edge comes from FRect.Right, so Narrow must have
// run on FRect first: a text narrowed to 600 with 3 columns of 40 gets its tick columns from 600
// to 720.
void TfrmOSCEStnPrint::TickDefaults(TSheetRect &resp, const TCustomOSCEItem *item) const
{
    if (!item || !TickBoxesApply(*item) || !FFA)
        return;
    if (resp.Top == 0)
        resp.Top = FFA->Rect.Top;
    if (resp.Bottom == 0)
        resp.Bottom = FFA->Rect.Bottom;
    if (resp.Left == 0)
        resp.Left = FRect.Right;
    if (resp.Right == 0)
        resp.Right = resp.Left + fSheetDef->ColumnWidth * TickColumns();
}

// Loads the text into the shared fTemp and so overwrites whatever it held. The given replacements
// run before the TextReplace hook, which therefore sees the marks already filled in. The layout
// passes checkOnly for measuring and for text that is pre-printed. PrintItem takes the result as
// the sign that the text went on to a new page.
bool TfrmOSCEStnPrint::PrintText(const QByteArray &rtf, bool checkOnly, const TRect &newPageRect,
                                 const QList<QPair<QString, QString>> &replacements)
{
    fTemp->LoadFromStream(rtf);
    for (const auto &[from, to] : replacements)
        fTemp->ReplaceText(from, to);
    TextReplace(*fTemp);
    return fRichEdit->PrintRTFText(*fCanvas, checkOnly, *fTemp, newPageRect);
}

// Shades only for a candidate or for someone whose station has no tick boxes for them. An item
// that opts out of tick boxes makes no difference here.
void TfrmOSCEStnPrint::DrawRespRect(const TRect &rect)
{
    const bool shade = Person == ptCandidate ||
                       (Person == ptExaminer && !(StationDetail && StationDetail->TickBoxEx())) ||
                       (Person == ptRolePlayer && !(StationDetail && StationDetail->TickBoxRP()));
    if (!shade || Empty(rect))
        return;
    if (QPainter *p = Painter())
        p->fillRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)), ShadingColor);
}

// Draws along one axis; a line that is not horizontal is taken as vertical. The pen width is
// raised to at least 1, since the dash loop steps by it and would not advance at 0. With a width
// of 4 from 0 to 100 the target is 96: dashes cover 0 to 4, 12 to 16 and so on, and dots sit at 0,
// 8, 16.
void TfrmOSCEStnPrint::DrawLine(QPainter &painter, QPoint from, QPoint to, TBorderLine style, int penWidth)
{
    const int pw = std::max(1, penWidth);
    const bool horizontal = from.y() == to.y();
    // The target moves back by the pen width along the line.
    const int length = horizontal ? to.x() - from.x() : to.y() - from.y();
    const int dir = length < 0 ? -1 : 1;
    const QPoint target = horizontal ? QPoint(to.x() - dir * pw, to.y()) : QPoint(to.x(), to.y() - dir * pw);
    const auto at = [&](int offset) {
        return horizontal ? QPoint(from.x() + dir * offset, from.y()) : QPoint(from.x(), from.y() + dir * offset);
    };
    const int span = std::abs(horizontal ? target.x() - from.x() : target.y() - from.y());
    QPen pen(Qt::black, pw, Qt::SolidLine, Qt::FlatCap);
    switch (style) {
    case blNone:
    case blContinuous:
        painter.setPen(pen);
        painter.drawLine(from, target);
        break;
    case blDash:
        painter.setPen(pen);
        for (int start = 0; start < span - pw; start += 3 * pw)
            painter.drawLine(at(start), at(start + pw));
        break;
    case blDot:
        if (pw > 1) {
            pen.setCapStyle(Qt::SquareCap);
            painter.setPen(pen);
            for (int start = 0; start <= span; start += 2 * pw)
                painter.drawPoint(at(start));
        } else {
            painter.setPen(QPen(Qt::black, 1));
            for (int start = 0; start <= span; start += 3)
                painter.drawPoint(at(start));
        }
        break;
    default:
        // Dash-dot, dash-dot-dot and double lines draw nothing.
        break;
    }
}

void TfrmOSCEStnPrint::DrawBorder(const TRect &r, TBorder sides, TBorderLineWidth width, TBorderLine line)
{
    QPainter *p = Painter();
    if (!p)
        return;
    const int w = WidthHundredths(width);
    const int across = Round(double(w) * fRichEdit->LogX() / 100);
    const int down = Round(double(w) * fRichEdit->LogY() / 100);
    // Which sides appear is decided by sides alone, so blNone still draws, as a continuous line.
    const TBorderLine style = line == blNone ? blContinuous : line;
    p->save();
    if (sides.Contains(bsTop))
        DrawLine(*p, QPoint(r.Left, r.Top), QPoint(r.Right, r.Top), style, across);
    if (sides.Contains(bsBottom))
        DrawLine(*p, QPoint(r.Left, r.Bottom - across), QPoint(r.Right, r.Bottom - across), style, across);
    if (sides.Contains(bsLeft))
        DrawLine(*p, QPoint(r.Left, r.Top), QPoint(r.Left, r.Bottom), style, down);
    if (sides.Contains(bsRight))
        DrawLine(*p, QPoint(r.Right, r.Top), QPoint(r.Right, r.Bottom), style, down);
    p->restore();
}

void TfrmOSCEStnPrint::PrintSheetImage()
{
    QPainter *p = Painter();
    if (!p)
        return;
    const TRect paper = Pix(SheetPaperRect(PaperSize));
    const QRect target(QPoint(paper.Left, paper.Top), QPoint(paper.Right - 1, paper.Bottom - 1));
    p->fillRect(target, Qt::white);
    if (!PrintImage)
        return;
    std::vector<TPageDef> &pages = fSheetDef->PageDefs();
    if (pages.empty())
        return;
    // The station number picks the page image; a number outside the list takes the first one.
    const TPageDef &page = pages[StationNo >= 0 && StationNo < int(pages.size()) ? size_t(StationNo) : 0];
    if (!page.Image.isNull())
        p->drawImage(target, page.Image);
}

void TfrmOSCEStnPrint::DrawAreaFrames()
{
    QPainter *p = Painter();
    if (!p)
        return;
    p->save();
    for (const TSheetArea &a : fClientDef->SheetAreas()) {
        TRect r = Pix(a.Rect);
        const QRect box(QPoint(r.Left + 1, r.Top + 1), QPoint(r.Right - 2, r.Bottom - 2));
        p->setPen(QPen(QColor(0xBB, 0xBB, 0xBB), 1, Qt::DashLine));
        p->setBrush(QBrush(QColor(0xBB, 0xBB, 0xBB), Qt::DiagCrossPattern));
        p->drawRect(box);
        p->setPen(Qt::black);
        p->drawText(box, Qt::AlignCenter, a.Name);
    }
    p->restore();
}

// Closes the page and opens the next. The footer needs the old page number and the header the new
// one, and the sheet image has to be painted before anything that lies on it. This also serves as
// the rich edit's new page procedure, so it may run inside PrintText and move FFA, FRect and
// FSaveFA under the caller. FFA is null afterwards when there is no question area, so callers test
// it.
void TfrmOSCEStnPrint::NewPage()
{
    if (!Empty(FRespRect)) {
        if (const TSheetArea *last = fClientDef->LastQuestionArea())
            FRespRect.Bottom = Pix(last->RespRect).Bottom;
        DrawRespRect(FRespRect);
    }
    PageFooter(false, PageNo);
    if (CanvasNewPage)
        CanvasNewPage();
    else if (fCanvas->Active())
        fCanvas->NewPage();
    ++PageNo;
    fPageBegun = true;
    PrintSheetImage();
    // The header hook may use the rich edit, which can be in the middle of a text at this point,
    // so its contents are kept and put back.
    const QByteArray saved = fRichEdit->SaveToStream();
    PageHeader(PageNo);
    fRichEdit->LoadFromStream(saved);
    FFA = fClientDef->FirstQuestionArea();
    if (FFA)
        FRect = WithLastBottom(*FFA);
    FSaveFA = FFA;
    if (DrawRegionFrames)
        DrawAreaFrames();
}

QString TfrmOSCEStnPrint::MarkText(const TCustomOSCEResponse &response, int index) const
{
    if (ShowScores || response.PrintScore())
        return ConvertDecimalSeparator(response.ScoreList()[index], true);
    const QString text = response.TextList()[index];
    return response.PrintFirstOnly() ? text.left(1) : text;
}

// Prints through the shared fTemp and leaves the rich edit's page rect on the cell. TheEnd then
// tells nothing about the running text, so callers must look up where their text ended before they
// print a cell.
void TfrmOSCEStnPrint::PrintCellText(const QString &text, const TSheetRect &cell, TAlignment alignment)
{
    fTemp->Clear();
    fTemp->DefAttributes().Assign(ReadAreaFont);
    fTemp->Paragraph().SetAlignment(alignment);
    fTemp->SetText(text);
    fTemp->Paragraph().SetAlignment(alignment);
    const bool noNewPage = fRichEdit->NoNewPage();
    // Text too long for its cell must not turn the page; the caller's setting comes back below.
    fRichEdit->SetNoNewPage(true);
    fRichEdit->SetPageRect(Pix(cell));
    fRichEdit->PrintRTFText(*fCanvas, fSheetDef->PrePrinted, *fTemp);
    fRichEdit->SetNoNewPage(noNewPage);
}

// Rounds the marks up to whole rows: a column 200 wide with cells of 50 takes 4, so 9 marks need
// (9 - 1) / 4 + 1 = 3 rows. 0 means there is nothing to lay out.
int TfrmOSCEStnPrint::MarkRows(const TCustomOSCEResponse &response, const TRect &markRect) const
{
    const TSheetRect r = Unpix(markRect);
    const int columns = fSheetDef->ColumnWidth > 0 ? Round(double(r.Width()) / fSheetDef->ColumnWidth) : 0;
    const int marks = response.TextList().Count();
    if (r.IsEmpty() || marks == 0 || columns <= 0)
        return 0;
    return (marks - 1) / columns + 1;
}

// Moves FFA down until the response covers enough areas for its marks and its box size, counting
// from FirstArea, which must be set. Starting in area 5 with text ending in 6, a need of 3 rows
// moves FFA to 7. When the areas run out, measuring answers false and leaves the page alone;
// printing turns the page and goes on counting there. FFA must not be null on entry.
bool TfrmOSCEStnPrint::ReserveRows(const TCustomOSCEResponse &response, const TRect &markRect, bool measuring)
{
    const int rows = std::max(MarkRows(response, markRect), response.BoxSize());
    int used = FFA->Number - response.FirstArea() + 1;
    while (used < rows) {
        const TSheetArea *next = fClientDef->NextArea(*FFA);
        if (!next) {
            if (measuring)
                return false;
            NewPage();
            if (!FFA)
                return false;
        } else {
            FFA = next;
        }
        ++used;
    }
    return true;
}

void TfrmOSCEStnPrint::DrawTickHeadings(const TRect &r, int inset)
{
    if (Empty(r) || Person == ptCandidate || !StationDetail)
        return;
    const TStringList &headings =
        Person == ptExaminer ? StationDetail->TickBoxHeadingsEx() : StationDetail->TickBoxHeadingsRP();
    const TSheetRect rs = Unpix(r);
    const int cw = fSheetDef->ColumnWidth;
    for (int k = 1; k <= headings.Count(); ++k)
        PrintCellText(
            headings[k - 1],
            TSheetRect{rs.Left + (k - 1) * cw + inset, rs.Top + inset, rs.Left + k * cw - inset, rs.Bottom - inset},
            taCenter);
}

// Draws either a row of tick boxes or the marks in rows, with the rest of the column shaded. The
// height is divided by the number of areas from FirstArea to LastArea, so both must be set before
// the call.
void TfrmOSCEStnPrint::DrawMarkCells(const TCustomOSCEResponse &response, const TRect &r, bool tickBoxes)
{
    if (Empty(r))
        return;
    const TSheetRect rs = Unpix(r);
    const int rows = response.LastArea() - response.FirstArea() + 1;
    if (rows <= 0)
        return;
    const int h = (rs.Bottom - rs.Top) / rows;
    const int colWidth = fSheetDef->ColumnWidth;
    const int cw = Round(double(colWidth) * fRichEdit->LogX() / 100);
    const int rh = Round(double(fRichEdit->LogY()) * h / 100);
    const int marks = response.TextList().Count();
    const bool texts = response.PrintText() || response.PrintScore();
    const int offsetX = fSheetDef->Overprint.RespOffsetX;
    const int offsetY = fSheetDef->Overprint.RespOffsetY;
    const auto cellText = [&](int i, TSheetRect cell, TAlignment alignment) {
        if (!texts || i >= marks)
            return;
        // The offsets are percentages of the cell: 50 on a cell 20 wide shifts the text by 10.
        const int dx = Round(cell.Width() * offsetX / 100.0);
        const int dy = Round(cell.Height() * offsetY / 100.0);
        cell.Left += dx;
        cell.Right += dx;
        cell.MoveDown(dy);
        PrintCellText(MarkText(response, i), cell, alignment);
    };
    if (tickBoxes) {
        const int pen = Round(2.0 * fRichEdit->LogX() / 100);
        for (int i = 0; i < TickColumns(); ++i) {
            // The box is a square of half the row height, centred in its column and in the first
            // row: with rows of 40 and columns of 60 pixels, the first box runs from 20 to 40
            // across and from 10 to 30 down.
            const int top = r.Top + rh / 4;
            const int bottom = top + rh / 2;
            const int left = r.Left + i * cw + cw / 2 - rh / 4;
            const int right = left + rh / 2;
            cellText(i, Unpix(TRect{left + pen, top + pen, right - pen, bottom - pen}), taCenter);
            if (QPainter *p = Painter()) {
                p->save();
                p->setPen(QPen(Qt::black, pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p->setBrush(Qt::NoBrush);
                p->drawRect(QRect(left, top, right - left, bottom - top));
                p->restore();
            }
        }
        return;
    }
    const int columns = colWidth > 0 ? Round(double(rs.Right - rs.Left) / colWidth) : 0;
    if (marks == 0) {
        DrawRespRect(r);
        return;
    }
    const auto rowRect = [&](int row, int left) {
        return TSheetRect{left, rs.Top + (row - 1) * h, rs.Right, rs.Top + row * h};
    };
    int left = rs.Left;
    int row = 1;
    for (int i = 0; i < marks; ++i) {
        // A row is full. What is left to the right of its last cell is shaded before the next row
        // starts; when the cells fill the row exactly, that rectangle is empty and DrawRespRect
        // skips it.
        if (columns > 0 && i % columns == 0 && i > 0) {
            DrawRespRect(Pix(rowRect(row, left)));
            ++row;
            left = rs.Left;
        }
        cellText(i, TSheetRect{left, rs.Top + (row - 1) * h, left + colWidth / 2, rs.Top + row * h}, taRightJustify);
        left += colWidth;
    }
    // Shades what the marks left over: 6 marks in rows of 4, with 3 rows, shade the right half of
    // row 2 and all of row 3.
    if (left < rs.Right)
        DrawRespRect(Pix(rowRect(row, left)));
    for (int k = row + 1; k <= rows; ++k)
        DrawRespRect(Pix(rowRect(k, rs.Left)));
}

// When the text ended in an area whose mark column starts elsewhere, the old column is shaded as
// it stands and FRespRect moves to the first area with the new left edge. Either way the column is
// then shaded down to the bottom of the block, so FDrawRect must be final by now.
void TfrmOSCEStnPrint::ShadeColumn()
{
    if (FFA) {
        const TRect own = Pix(FFA->RespRect);
        if (own.Left != FRespRect.Left) {
            DrawRespRect(FRespRect);
            FRespRect = own;
            for (const TSheetArea *a = fClientDef->FirstQuestionArea(); a; a = fClientDef->NextArea(*a))
                if (Pix(a->RespRect).Left == own.Left) {
                    FRespRect = Pix(a->RespRect);
                    break;
                }
        }
    }
    FRespRect.Bottom = FDrawRect.Bottom;
    DrawRespRect(FRespRect);
}

// Prints one special or grade from FFA on, in a rectangle that reaches down to the bottom of last.
// LastArea has to be stored before DrawMarkCells, which divides the height by it. FFA is left on
// the area where the text ended, so the next special starts after that one.
void TfrmOSCEStnPrint::PlaceSpecial(TCustomOSCEResponse &special, const TSheetArea *last)
{
    special.SetFirstArea(FFA->Number);
    FLA = last;
    FRect = WithLastBottom(*FFA);
    const TRect rect = Pix(FRect);
    fRichEdit->SetPageRect(rect);
    FDrawRect = rect;
    FRespRect = Pix(FFA->RespRect);
    PrintText(special.Text(), fSheetDef->PrePrinted || special.PreDefined());
    if (const TSheetArea *end = AreaAtEnd())
        FFA = end;
    special.SetLastArea(FFA->Number);
    special.SetPage(PageNo);
    FDrawRect.Bottom = Pix(FFA->Rect).Bottom;
    DrawBorder(FDrawRect, special.BorderStyle(), special.BorderWidth(), special.BorderLine());
    DrawMarkCells(special, FRespRect, false);
}

// Goes through the text and the responses without printing, to find out whether the item fits
// below the cursor. If it does not, NewPage really turns the page, and through FSaveFA the item
// then starts there. The text comes as bytes because PrintText reloads fTemp.
void TfrmOSCEStnPrint::MeasureTogether(TCustomOSCEItem &item, const QByteArray &text)
{
    fRichEdit->SetPageRect(Pix(FRect));
    PrintText(text, true);
    if (fRichEdit->NewPageRequired() || TheEnd().Top < FFA->Rect.Top) {
        NewPage();
    } else if (const TSheetArea *end = AreaAtEnd()) {
        FFA = end;
    }
    for (auto &response : item.Responses()) {
        if (!FFA)
            break;
        const TSheetArea *next = fClientDef->NextArea(*FFA);
        if (!next)
            NewPage();
        else
            FFA = next;
        if (!FFA)
            break;
        response->SetFirstArea(FFA->Number);
        TSheetRect r = WithLastBottom(*FFA);
        Narrow(r, &item);
        fRichEdit->SetPageRect(Pix(r));
        const TRect mark = Pix(FFA->RespRect);
        PrintText(response->Text(), true);
        if (fRichEdit->NewPageRequired() || TheEnd().Top < FFA->Rect.Top)
            NewPage();
        else if (const TSheetArea *end = AreaAtEnd())
            FFA = end;
        if (FFA)
            ReserveRows(*response, mark, false);
    }
}

// Prints one item and its responses, from the area after FFA or on a new page. The first item
// fixes continuation, the rectangle in which the text of this and later items goes on after a page
// break. pageAtPreviousText tells the next item whether a page was begun during this one's text or
// ahead of it.
void TfrmOSCEStnPrint::PrintItem(TCustomOSCEItem &item, bool first, TRect &continuation, bool &pageAtPreviousText)
{
    // 1. The next question area, or a new page.
    FRespRect = TRect();
    fPageBegun = false;
    if (FFA) {
        FFA = fClientDef->NextArea(*FFA);
        if (FFA)
            FRespRect = Pix(FFA->RespRect);
    }
    if (!FFA)
        NewPage();
    if (!FFA)
        return;
    const bool pageSincePreviousText = fPageBegun || pageAtPreviousText;
    // 2. - 3.
    FRect = WithLastBottom(*FFA);
    Narrow(FRect, &item);
    if (first)
        continuation = Pix(FRect);
    // MeasureTogether moves FFA, so the start is kept here. If it turns the page, NewPage sets
    // FSaveFA to the first area there, and step 6 takes up that place instead.
    FSaveFA = FFA;
    // 5. The text with its marks.
    const float stationMax = StationDetail ? StationDetail->MaxScore() : NAN;
    const float stationBonus = StationDetail ? StationDetail->BonusMarks() : NAN;
    const QList<QPair<QString, QString>> replacements = {
        {QStringLiteral("&StnMarks"), MarkStr(stationMax, stationBonus)},
        {QStringLiteral("&Marks"), MarkStr(item.MaxScore(), item.BonusMarks())}};
    // 4. Kept together: measured first, and moved to a new page when it does not fit.
    if (KeepTogether) {
        fTemp->LoadFromStream(item.Text());
        for (const auto &[from, to] : replacements)
            fTemp->ReplaceText(from, to);
        MeasureTogether(item, fTemp->SaveToStream());
    }
    // 6.
    FFA = FSaveFA;
    item.SetPage(PageNo);
    item.SetFirstArea(FFA->Number);
    FRect = WithLastBottom(*FFA);
    TSheetRect resp = FFA->RespRect;
    // The first area of a page may have no mark column of its own; an item put there borrows the
    // column of the second area, down to the bottom of its own area.
    if (pageSincePreviousText && resp.IsEmpty()) {
        if (const TSheetArea *firstArea = fClientDef->FirstQuestionArea())
            if (const TSheetArea *second = fClientDef->NextArea(*firstArea)) {
                resp = second->RespRect;
                resp.Bottom = FFA->Rect.Bottom;
            }
    }
    Narrow(FRect, &item);
    TickDefaults(resp, &item);
    // 7.
    FDrawRect = Pix(FRect);
    fRichEdit->SetPageRect(FDrawRect);
    FRespRect = Pix(resp);
    const bool crossed = PrintText(item.Text(), fSheetDef->PrePrinted, continuation, replacements);
    pageAtPreviousText = crossed || fPageBegun;
    // 8.
    const QPoint p = EndPoint();
    FFA = fClientDef->PointToArea(StationDetail ? StationDetail->StnStyle() : 0, Person, p.x(), p.y(), true, nullptr);
    const bool ticks = TickBoxesApply(item);
    if (FFA) {
        // The text went over to a new page, so the item is booked there: page and first area
        // become the new ones, and the box is drawn round the continuation instead of the place
        // where the text began.
        if (crossed) {
            item.SetPage(PageNo);
            if (const TSheetArea *firstArea = fClientDef->FirstQuestionArea()) {
                item.SetFirstArea(firstArea->Number);
                if (firstArea->RespRect.IsEmpty())
                    if (const TSheetArea *second = fClientDef->NextArea(*firstArea)) {
                        FRespRect = Pix(second->RespRect);
                        if (!Empty(FRespRect))
                            FRespRect.Bottom = Pix(TheEnd()).Bottom;
                    }
            }
            FDrawRect = continuation;
        }
        item.SetLastArea(FFA->Number);
        FDrawRect.Bottom = Pix(FFA->Rect).Bottom;
    } else {
        // The end lies in no area. The box closes at the end of the text, and with FFA null the
        // first response begins a new page.
        FDrawRect.Bottom = Pix(TheEnd()).Bottom;
    }
    if (ticks)
        FDrawRect.Right = FRespRect.Right;
    // 9. The item's box.
    TBorder sides = item.BorderStyle();
    if (sides == TBorder{bsDefault})
        sides = DefaultQuestionBorder;
    DrawBorder(FDrawRect, sides, item.BorderWidth(), item.BorderLine());
    // 10. The mark column of the item's own rows.
    if (!Empty(FRespRect)) {
        if (ticks) {
            FRespRect.Bottom = FDrawRect.Bottom;
            DrawTickHeadings(FRespRect, WidthHundredths(item.BorderWidth()));
        }
        ShadeColumn();
    }
    PrintResponses(item);
}

// Each response is measured alone, moved to a new page if it does not fit, printed, given enough
// rows for its marks, then boxed and marked. With KeepTogether the measuring was already done for
// the whole item. FFA ends on the last area used, from which the next item or the final shading
// goes on.
void TfrmOSCEStnPrint::PrintResponses(TCustomOSCEItem &item)
{
    const int count = int(item.Responses().size());
    const bool ticks = TickBoxesApply(item);
    const TResponseBorderDefaults defaults{DefaultResponseBorderStyle, DefaultBorderLine, DefaultBorderLineWidth};
    for (int j = 0; j < count; ++j) {
        TCustomOSCEResponse &r = *item.Responses()[size_t(j)];
        // 1. Measured alone where it would go.
        bool fits = true;
        if (FFA)
            FFA = fClientDef->NextArea(*FFA);
        if (FFA && !KeepTogether) {
            FSaveFA = FFA;
            r.SetFirstArea(FFA->Number);
            FRect = WithLastBottom(*FFA);
            Narrow(FRect, &item);
            const TRect mark = Pix(FFA->RespRect);
            fRichEdit->SetPageRect(Pix(FRect));
            PrintText(r.Text(), true);
            if (fRichEdit->NewPageRequired()) {
                fits = false;
            } else {
                if (const TSheetArea *end = AreaAtEnd())
                    FFA = end;
                fits = ReserveRows(r, mark, true);
            }
            FFA = FSaveFA;
        }
        // 2. It starts in the second question area of a new page.
        if (!fits || !FFA) {
            // NewPage shades FRespRect down to the last area. Moving its top to the bottom of the
            // last block keeps that shading off the marks already printed; with no area left the
            // rectangle is emptied, and NewPage shades nothing.
            if (FFA)
                FRespRect.Top = FRespRect.Bottom;
            else
                FRespRect = TRect();
            NewPage();
            const TSheetArea *firstArea = fClientDef->FirstQuestionArea();
            if (!firstArea)
                return;
            // The first area of the new page gets no text from the response, so its mark column is
            // shaded here.
            DrawRespRect(Pix(firstArea->RespRect));
            FFA = fClientDef->NextArea(*firstArea);
            if (!FFA)
                return;
            FRect = WithLastBottom(*FFA);
            FSaveFA = FFA;
        }
        // 3.
        r.SetPage(PageNo);
        r.SetFirstArea(FFA->Number);
        r.SetFirstResp(FFA->ResponseNo);
        FRect = WithLastBottom(*FFA);
        TSheetRect resp = FFA->RespRect;
        Narrow(FRect, &item);
        TickDefaults(resp, &item);
        FDrawRect = Pix(FRect);
        fRichEdit->SetPageRect(FDrawRect);
        FRespRect = Pix(resp);
        // Kept because a page turn while printing can change FRespRect, while the number of rows
        // is worked out from the column the response started in.
        const TRect mark = FRespRect;
        // 4.
        PrintText(r.Text(), fSheetDef->PrePrinted || r.PreDefined());
        FSaveFA = FFA;
        if (const TSheetArea *end = AreaAtEnd())
            FFA = end;
        if (!ReserveRows(r, mark, false))
            return;
        // 5.
        r.SetLastArea(FFA->Number);
        r.SetLastResp(FFA->ResponseNo);
        // The bottom comes from the area, not from the text, so the box also holds the rows added
        // for the marks.
        FDrawRect.Bottom = Pix(FFA->Rect).Bottom;
        // 6.
        const TResolvedBorder border = StationDetail
                                           ? ResolveResponseBorder(r, item, *StationDetail, defaults, j, count)
                                           : TResolvedBorder{r.BorderStyle(), r.BorderLine(), r.BorderWidth()};
        if (ticks)
            FDrawRect.Right = FRespRect.Right;
        DrawBorder(FDrawRect, border.Sides, border.Width, border.Line);
        // 7.
        FRespRect.Bottom = FDrawRect.Bottom;
        DrawMarkCells(r, FRespRect, ticks);
    }
}

// Needs the rich edit, the canvas and both sheet definitions, and throws without them. On a sheet
// without question areas the introduction and the items are left out, while header and footer
// still come.
void TfrmOSCEStnPrint::PrintToCanvas()
{
    if (!fRichEdit || !fCanvas || !fSheetDef || !fClientDef)
        throw Exception(QStringLiteral("The mark sheet has no rich edit, canvas or sheet definition to lay out on."));
    if (!fCanvas->Active())
        fCanvas->Begin();
    fTemp = std::make_unique<TOvRichEdit>();
    fTemp->resize(16000, 100);
    fTemp->SetStripSpaces(StripSpaces);
    fRichEdit->SetStripSpaces(StripSpaces);
    fRichEdit->SetPixelsPerInch(fCanvas->LogX(), fCanvas->LogY());
    fRichEdit->SetOffsets(0, 0);
    TNewPageProc savedProc = fRichEdit->NewPageProcedure();
    fRichEdit->SetNewPageProcedure([this] { NewPage(); });
    // Runs when the scope ends, also through an exception: the new page procedure captures this
    // object and must not stay behind in the rich edit.
    const auto restore = [&] {
        fRichEdit->SetNewPageProcedure(savedProc);
        fTemp.reset();
    };
    {
        const TScopeExit restoring(restore);
        PageNo = 1;
        FFA = FLA = FSaveFA = nullptr;
        FRespRect = FDrawRect = TRect();
        PageHeader(1);
        if (DrawRegionFrames)
            DrawAreaFrames();
        const int style = StationDetail ? StationDetail->StnStyle() : 0;
        (void)style;
        // 2. Specials.
        if (fSheetDef->AreaCount(akSpecial) > 0 && StationSpecials) {
            FFA = fClientDef->FirstSpecialArea();
            for (auto &entry : *StationSpecials) {
                TCustomOSCEResponse *special = OSCEResponseOf(entry);
                if (!special || special->Kind() != rtSpecial)
                    continue;
                // When the special areas run out, the remaining specials are not printed.
                if (!FFA)
                    continue;
                PlaceSpecial(*special, fClientDef->LastSpecialArea());
                FFA = fClientDef->NextSpecialArea(*FFA);
            }
        }
        // 3. Grades.
        if (fSheetDef->AreaCount(akGrade) > 0 && StationSpecials) {
            for (auto &entry : *StationSpecials) {
                TCustomOSCEResponse *grade = OSCEResponseOf(entry);
                if (!grade || grade->Kind() != rtGrade)
                    continue;
                grade->SetPrinting(true);
                // A grade has a fixed place, looked up by its first response number, instead of
                // the next free area. The same area is passed as the last, so the text rectangle
                // ends with it.
                FFA = fSheetDef->GetResponseArea(grade->FirstResp());
                if (FFA)
                    PlaceSpecial(*grade, FFA);
            }
        }
        // 4. The introduction.
        const TSheetArea *firstArea = fClientDef->FirstQuestionArea();
        const TSheetArea *lastArea = fClientDef->LastQuestionArea();
        if (firstArea && lastArea) {
            FFA = firstArea;
            FLA = lastArea;
            if (StationDetail)
                StationDetail->SetFirstArea(FFA->Number);
            FRect = WithLastBottom(*FFA);
            FDrawRect = Pix(FRect);
            fRichEdit->SetPageRect(FDrawRect);
            FRespRect = Pix(FFA->RespRect);
            const float stationMax = StationDetail ? StationDetail->MaxScore() : NAN;
            const float stationBonus = StationDetail ? StationDetail->BonusMarks() : NAN;
            PrintText(StationText ? *StationText : QByteArray(), fSheetDef->PrePrinted, TRect(),
                      {{QStringLiteral("&StnMarks"), MarkStr(stationMax, stationBonus)}});
            FFA = AreaAtEnd();
            if (!FFA)
                FFA = firstArea;
            if (StationDetail) {
                StationDetail->SetLastArea(FFA->Number);
                StationDetail->SetPage(1);
            }
            FDrawRect.Bottom = Pix(FFA->Rect).Bottom;
            if (StationDetail) {
                TBorder sides = StationDetail->HeaderBorder();
                if (sides == TBorder{bsDefault})
                    sides = DefaultHeaderBorder;
                DrawBorder(FDrawRect, sides, StationDetail->HeaderBorderWidth(), StationDetail->HeaderBorderLine());
            }
            ShadeColumn();
            FLA = lastArea;
            // 5. - 6. Items and their responses.
            TRect continuation;
            bool pageAtPreviousText = false;
            bool first = true;
            for (int i = 0; i < ItemCount(); ++i) {
                TCustomOSCEItem *item = Item(i);
                if (!item)
                    continue;
                // An item holding nothing but its number (the editor's new item left blank) has no place on the
                // sheet, and so no page or areas either.
                if (item->IsBlank(ItemSeparator, StationDetail ? StationDetail->ResponseSeparator() : QString())) {
                    item->SetPage(0);
                    item->SetFirstArea(0);
                    item->SetLastArea(0);
                    continue;
                }
                PrintItem(*item, first, continuation, pageAtPreviousText);
                // Blank items do not get this far, so the first item really printed fixes
                // continuation.
                first = false;
            }
            // 7. The column below the last response.
            if (FFA) {
                // From the area after the last one used down to the last question area, the mark
                // column still has to be shaded.
                if (const TSheetArea *next = fClientDef->NextArea(*FFA)) {
                    TRect rest = Pix(next->RespRect);
                    rest.Bottom = Pix(lastArea->RespRect).Bottom;
                    DrawRespRect(rest);
                }
            }
        }
        PageFooter(true, PageNo);
    }
}
