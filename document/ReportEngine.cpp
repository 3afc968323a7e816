/*
 * Records the drawing calls of a report's events as pages of positioned items, in inches. Generate
 * puts a canvas on a new document, then runs the page set-up, the body and the closing footer;
 * starting a page runs the header, and the drawing calls append to the page that is open. Text
 * items refer to the document's font table by index and the metrics cache uses the same indexes as
 * keys, so the table may grow while a canvas draws but must not be reordered.
 */
#include "document/ReportEngine.h"
#include "util/ScopeGuard.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{

// Text is measured at a fine resolution so that widths in inches hardly depend on rounding.
constexpr double kMeasureDpi = 1200.0;

const QImage &MeasureDevice()
{
    // Qt takes whole dots per metre: 1200 / 0.0254 is 47244.09, set as 47244. One pixel is enough,
    // since the image just lends its resolution to the font metrics.
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(int(std::lround(kMeasureDpi / 0.0254)));
        i.setDotsPerMeterY(int(std::lround(kMeasureDpi / 0.0254)));
        return i;
    }();
    return image;
}

} // namespace

QFont MakeQFont(const TReportFont &font)
{
    QFont f(font.Name);
    f.setPointSizeF(font.Size > 0 ? font.Size : 10);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    // No ligatures either, so that a PDF's text layer holds the letters printed ("fi", not one ligature sign).
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// The pointers lead into the page's own item vector, so they hold until that page gets another
// item or the document goes. A page index out of range gives an empty list.
std::vector<const TReportItem *> TReportDocument::TextRuns(int pageIndex) const
{
    std::vector<const TReportItem *> runs;
    if (pageIndex < 0 || pageIndex >= PageCount())
        return runs;
    for (const TReportItem &item : Pages[size_t(pageIndex)].Items)
        if (item.Kind == TReportItem::Text)
            runs.push_back(&item);
    std::stable_sort(runs.begin(), runs.end(), [](const TReportItem *a, const TReportItem *b) {
        if (std::abs(a->Y - b->Y) > 0.02)
            return a->Y < b->Y;
        return a->X < b->X;
    });
    return runs;
}

struct TReportCanvas::TMetricsCache {
    std::map<int, std::unique_ptr<QFontMetricsF>> ByFont;
    int Current = -1;
};

TReportCanvas::TReportCanvas(TReportSystem &system, TReportDocument &document)
    : fSystem(system), fDoc(document), fMetrics(std::make_unique<TMetricsCache>())
{
    fOrientation = system.Orientation;
}

// Defaulted here, where TMetricsCache is complete; the unique_ptr could not delete it from the
// header's forward declaration.
TReportCanvas::~TReportCanvas() = default;

void TReportCanvas::SetOrientation(QPageLayout::Orientation orientation)
{
    fOrientation = orientation;
}

void TReportCanvas::SetPaperSize(const QString &name)
{
    static const std::map<QString, QPageSize::PageSizeId> ids = {{QStringLiteral("A4"), QPageSize::A4},
                                                                 {QStringLiteral("A5"), QPageSize::A5},
                                                                 {QStringLiteral("Letter"), QPageSize::Letter},
                                                                 {QStringLiteral("Legal"), QPageSize::Legal}};
    const auto it = ids.find(name);
    if (it == ids.end())
        return;
    const QSizeF size = QPageSize::size(it->second, QPageSize::Inch);
    fPaperWidth = size.width();
    fPaperHeight = size.height();
}

void TReportCanvas::SetMargins(double left, double top, double right, double bottom)
{
    fMarginLeft = left;
    fMarginTop = top;
    fMarginRight = right;
    fMarginBottom = bottom;
}

// The paper is stored upright and swapped when read, so orientation and paper size can be set in
// either order: A4 in landscape gives 11.69 wide and 8.27 high.
double TReportCanvas::PageWidth() const
{
    return fOrientation == QPageLayout::Landscape ? fPaperHeight : fPaperWidth;
}

double TReportCanvas::PageHeight() const
{
    return fOrientation == QPageLayout::Landscape ? fPaperWidth : fPaperHeight;
}

void TReportCanvas::SetFont(const QString &name, double size)
{
    fFont.Name = name;
    fFont.Size = size;
}

// Returns the index of an equal font, or appends the current one. Items keep an index because a
// growing vector would move the fonts and leave pointers dangling.
int TReportCanvas::FontIndex()
{
    for (size_t i = 0; i < fDoc.Fonts.size(); ++i)
        if (fDoc.Fonts[i] == fFont)
            return int(i);
    fDoc.Fonts.push_back(fFont);
    return int(fDoc.Fonts.size() - 1);
}

const QFontMetricsF &TReportCanvas::Metrics() const
{
    // Colour does not change the shape, so fonts that differ only in colour share their metrics.
    TReportFont shape = fFont;
    shape.Color = Qt::black;
    int key = -1;
    for (size_t i = 0; i < fDoc.Fonts.size(); ++i)
        if (fDoc.Fonts[i] == shape) {
            key = int(i);
            break;
        }
    if (key < 0) {
        // Measuring can add a font to the document too: the black form gets an entry even if no
        // text is printed in it, because the cache needs its index as key.
        fDoc.Fonts.push_back(shape);
        key = int(fDoc.Fonts.size() - 1);
    }
    auto &slot = fMetrics->ByFont[key];
    if (!slot)
        slot = std::make_unique<QFontMetricsF>(MakeQFont(shape), &MeasureDevice());
    // The metrics live behind a unique_ptr in the cache, so this reference stays good when other
    // fonts are added.
    return *slot;
}

double TReportCanvas::LineHeight() const
{
    return Metrics().lineSpacing() / kMeasureDpi;
}

double TReportCanvas::TextWidth(const QString &text) const
{
    return Metrics().horizontalAdvance(text) / kMeasureDpi;
}

void TReportCanvas::Home()
{
    fX = fMarginLeft;
    fY = fMarginTop;
    fTabIndex = 0;
    fTextTop = fPushedTop = -1; // a new page starts with no text on its lines
}

void TReportCanvas::NewLine()
{
    fY += LineHeight();
    fX = fMarginLeft;
    fTabIndex = 0;
}

int TReportCanvas::LinesLeft() const
{
    // With 1.05 inches left and lines of 0.2 inch, 5.25 is rounded down to 5. A cursor below the
    // bottom margin gives a negative number, which becomes 0.
    const double h = LineHeight();
    if (h <= 0)
        return 0;
    // A hair of tolerance so that a line that exactly fits counts.
    return std::max(0, int(std::floor((SectionBottom() - fY) / h + 1e-6)));
}

void TReportCanvas::GotoFooter()
{
    fY = SectionBottom();
    fX = fMarginLeft;
    fTabIndex = 0;
}

TReportPage &TReportCanvas::Page()
{
    if (!fPageOpen)
        StartPage();
    return fDoc.Pages.back();
}

void TReportCanvas::StartPage()
{
    TReportPage page;
    page.Width = PageWidth();
    page.Height = PageHeight();
    page.Orientation = fOrientation;
    page.MarginLeft = fMarginLeft;
    page.MarginTop = fMarginTop;
    page.MarginRight = fMarginRight;
    page.MarginBottom = fMarginBottom;
    fDoc.Pages.push_back(std::move(page));
    // Must be set before the header runs: its drawing calls go through Page, which would otherwise
    // start yet another page. The page number is raised first as well, so the header can print it.
    fPageOpen = true;
    ++fPageNo;
    Home();
    // The cursor stays where the header leaves it, and the body goes on from there.
    RunBand(fSystem.OnPrintHeader);
}

void TReportCanvas::RunBand(const std::function<void(TReportCanvas &)> &event)
{
    if (!event)
        return;
    // While this is set NewPage does nothing. Without it, a footer that asked for a new page would
    // come back to EndPage with the page still open and run itself again without end.
    fInBand = true;
    const TScopeExit leave([this] { fInBand = false; });
    event(*this);
}

void TReportCanvas::EndPage()
{
    if (!fPageOpen)
        return;
    RunBand(fSystem.OnPrintFooter);
    // Closed after the footer, whose text still has to land on this page.
    fPageOpen = false;
}

void TReportCanvas::NewPage()
{
    if (fInBand)
        return;
    if (!fPageOpen) {
        StartPage();
        return;
    }
    EndPage();
    StartPage();
}

void TReportCanvas::BeginReport()
{
    fDoc.Pages.clear();
    fPageNo = 0;
    fPageOpen = false;
    // The set-up comes before StartPage because the size, orientation and margins are copied into
    // the page there.
    if (fSystem.OnBeforePrint)
        fSystem.OnBeforePrint(*this);
    StartPage();
}

void TReportCanvas::EndReport()
{
    EndPage();
}

void TReportCanvas::AddText(const QString &text, double anchor, TPrintJustify justify, double top)
{
    if (text.isEmpty())
        return;
    const QFontMetricsF &m = Metrics();
    TReportItem item;
    item.Kind = TReportItem::Text;
    item.Justify = justify;
    item.Width = m.horizontalAdvance(text) / kMeasureDpi;
    item.Anchor = anchor;
    // X becomes the left edge whatever the alignment: text 1 inch wide anchored at 4 starts at 4,
    // 3.5 or 3 for left, centre and right.
    item.X = justify == pjLeft ? anchor : justify == pjCenter ? anchor - item.Width / 2 : anchor - item.Width;
    item.Top = top;
    item.Y = top + m.ascent() / kMeasureDpi;
    item.Content = text;
    // Remembers how far right the text on this line reaches, which PrintTab needs to see whether a
    // cell is already taken. Text on another line starts the measure afresh; on the same line the
    // furthest end wins.
    if (std::abs(top - fTextTop) > 1e-9) {
        fTextTop = top;
        fTextEnd = item.X + item.Width;
    } else {
        fTextEnd = std::max(fTextEnd, item.X + item.Width);
    }
    TReportPage &page = Page();
    item.Font = FontIndex();
    page.Items.push_back(std::move(item));
}

void TReportCanvas::Print(const QString &text)
{
    AddText(text, fX, pjLeft, fY);
    fX += TextWidth(text);
}

void TReportCanvas::PrintLn(const QString &text)
{
    Print(text);
    NewLine();
}

void TReportCanvas::PrintLeft(const QString &text, double x)
{
    AddText(text, x, pjLeft, fY);
    fX = x + TextWidth(text);
}

void TReportCanvas::PrintCenter(const QString &text, double x)
{
    AddText(text, x, pjCenter, fY);
    fX = x + TextWidth(text) / 2;
}

void TReportCanvas::PrintRight(const QString &text, double x)
{
    AddText(text, x, pjRight, fY);
    fX = x;
}

QStringList TReportCanvas::WrapText(const QString &text, double width) const
{
    QStringList lines;
    // A word wider than the block is broken where it must be, so nothing runs past the edge; the rest of it
    // starts the next line.
    auto breakLong = [&](QString word) {
        // Each pass cuts off at least one character and a single character is kept however wide it
        // is, so the loop ends even for a width of 0. With room for two equally wide letters,
        // "abcde" adds "ab" and "cd" and hands back "e".
        while (word.size() > 1 && TextWidth(word) > width) {
            int n = int(word.size()) - 1;
            while (n > 1 && TextWidth(word.left(n)) > width)
                --n;
            lines << word.left(n);
            word = word.mid(n);
        }
        return word;
    };
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    for (const QString &para : paragraphs) {
        QString line;
        for (const QString &word : para.split(u' ', Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            // The first word of a line skips this test and goes through breakLong, since it may be
            // too wide on its own.
            if (!line.isEmpty() && TextWidth(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            line = breakLong(word);
        }
        // Also reached for a paragraph without words, so blank lines survive: "a", an empty line
        // and "b" give three lines, and an empty text gives one empty line.
        lines << line;
    }
    return lines;
}

int TReportCanvas::PrintBlock(const QString &text, double left, double right)
{
    const QStringList lines = WrapText(text, std::max(0.0, right - left));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The first line is printed at the cursor without a check for room; from the second on, a
        // line that does not fit moves to a new page.
        if (i > 0) {
            // NewLine resets the tab and the X position, and a header run by NewPage may move them
            // again. Both are put back so that a block printed among tab cells does not lose its
            // place in the row.
            const int tab = int(fTabIndex);
            const double x = fX;
            NewLine();
            if (LinesLeft() < 1)
                NewPage();
            fTabIndex = size_t(tab);
            fX = x;
        }
        AddText(lines[i], left, pjLeft, fY);
    }
    fX = right;
    return int(lines.size());
}

void TReportCanvas::ClearTabs()
{
    fTabs.clear();
    fTabIndex = 0;
}

void TReportCanvas::SetTab(double position, TPrintJustify justify, double width, double margin, int lines, int shade)
{
    // After a tab at 1.0 with width 2.5, the next one starts at 3.5. The left margin is read now,
    // so changing it later does not move the tab.
    if (position < 0)
        position = fTabs.empty() ? fMarginLeft : fTabs.back().Position + fTabs.back().Width;
    fTabs.push_back({position, width, margin, justify, lines, shade});
}

void TReportCanvas::PrintTab(const QString &text)
{
    const double top = fY;
    const double room = TextWidth(QStringLiteral(" "));
    // Empty text does not count as pushed on: it uses up its own cell, with frame and shade, even
    // where earlier text reaches into it.
    const bool onLine = std::abs(top - fTextTop) <= 1e-9 && !text.isEmpty();
    // Past the last cell, the text of a line on which a cell was passed over goes to the next half inch (the cells
    // it would have had were taken by the text pushed on); other text is dropped.
    const auto toNextHalfInch = [&] {
        // With a margin of 1, text ending at 2.9 and a blank of 0.04, 1.94 / 0.5 is 3.88, so the
        // text goes to the fourth half inch, at 3.0. An end exactly on a half inch moves on to the
        // next one.
        const double x = fMarginLeft + (std::floor((fTextEnd + room - fMarginLeft) / 0.5 + 1e-9) + 1) * 0.5;
        fPushedTop = top;
        AddText(text, x, pjLeft, top);
        fX = x + TextWidth(text);
    };
    if (fTabIndex >= fTabs.size()) {
        ++fTabIndex;
        if (onLine && std::abs(fPushedTop - top) <= 1e-9)
            toNextHalfInch();
        return;
    }
    // Where the text would begin in the cell, by its alignment. In a cell at 2.0 of width 1.0 and
    // margin 5, right-aligned text 0.4 wide starts at 3.0 - 0.05 - 0.4 = 2.55.
    const auto startOf = [&](const TTab &t) {
        const double inner = t.Margin / 100.0;
        return t.Justify == pjLeft     ? t.Position + inner
               : t.Justify == pjCenter ? t.Position + (t.Width - TextWidth(text)) / 2
                                       : t.Position + t.Width - inner - TextWidth(text);
    };
    // A cell with a frame or shade is not passed over, as the row would lose part of its drawing;
    // it takes its text even if that overlaps.
    const auto reached = [&](const TTab &t) {
        return t.Lines == BOXLINENONE && t.Shade <= 0 && fTabShade <= 0 && startOf(t) < fTextEnd + room;
    };
    if (onLine && reached(fTabs[fTabIndex])) {
        // Marks the line, so that later tabs past the last cell are pushed on as well and not
        // dropped.
        fPushedTop = top;
        while (fTabIndex < fTabs.size() && reached(fTabs[fTabIndex]))
            ++fTabIndex;
        if (fTabIndex >= fTabs.size()) {
            toNextHalfInch();
            return;
        }
    }
    const TTab &tab = fTabs[fTabIndex++];
    // The cell is one line high in the current font, so a change of font size within a row changes
    // the height of the frames.
    const double bottom = fY + LineHeight();
    const double right = tab.Position + tab.Width;
    // An override of 0 takes the shading off, while -1 leaves the tab its own.
    const int shade = fTabShade >= 0 ? fTabShade : tab.Shade;
    // The shade is recorded before the frame and the text so that, replayed in order, it does not
    // cover them.
    if (shade > 0)
        FillRect(tab.Position, top, right, bottom, shade);
    if (tab.Lines & BOXLINELEFT)
        AddLine(tab.Position, top, tab.Position, bottom);
    if (tab.Lines & BOXLINERIGHT)
        AddLine(right, top, right, bottom);
    if (tab.Lines & BOXLINETOP)
        AddLine(tab.Position, top, right, top);
    if (tab.Lines & BOXLINEBOTTOM)
        AddLine(tab.Position, bottom, right, bottom);
    const double inner = tab.Margin / 100.0;
    switch (tab.Justify) {
    case pjLeft:
        AddText(text, tab.Position + inner, pjLeft, top);
        break;
    case pjCenter:
        AddText(text, tab.Position + tab.Width / 2, pjCenter, top);
        break;
    case pjRight:
        AddText(text, right - inner, pjRight, top);
        break;
    }
    fX = right;
}

void TReportCanvas::AddLine(double x1, double y1, double x2, double y2)
{
    TReportItem item;
    item.Kind = TReportItem::Line;
    item.X = x1;
    item.Y = y1;
    item.X2 = x2;
    item.Y2 = y2;
    item.Width = fPenWidth;
    Page().Items.push_back(std::move(item));
}

void TReportCanvas::HorizontalRule()
{
    AddLine(SectionLeft(), fY, SectionRight(), fY);
}

void TReportCanvas::FillRect(double x1, double y1, double x2, double y2, int shade)
{
    TReportItem item;
    item.Kind = TReportItem::Fill;
    item.X = x1;
    item.Y = y1;
    item.X2 = x2;
    item.Y2 = y2;
    item.Shade = std::clamp(shade, 0, 100);
    // Whole-number arithmetic: a shade of 15 gives 255 - 38 = 217, and 100 gives 0, which is
    // black.
    const int grey = 255 - item.Shade * 255 / 100;
    item.Color = QColor(grey, grey, grey);
    Page().Items.push_back(std::move(item));
}

// ---------------------------------------------------------------------------------------------------------------

std::optional<QPageLayout::Orientation> TReportSystem::FixedOrientation()
{
    if (!OnBeforePrint)
        return std::nullopt;
    // Each call runs OnBeforePrint once more on a throwaway document, so whatever the event does
    // beyond the canvas is repeated too.
    const auto after = [this](QPageLayout::Orientation start) {
        TReportDocument scratch;
        TReportCanvas canvas(*this, scratch);
        canvas.SetOrientation(start);
        OnBeforePrint(canvas);
        return canvas.Orientation();
    };
    const QPageLayout::Orientation fromPortrait = after(QPageLayout::Portrait);
    // A set-up that leaves the orientation alone gives back both starting values, which differ;
    // one that sets it gives the same value twice.
    if (fromPortrait != after(QPageLayout::Landscape))
        return std::nullopt;
    return fromPortrait;
}

std::unique_ptr<TReportDocument> TReportSystem::Generate()
{
    auto doc = std::make_unique<TReportDocument>();
    doc->Title = Title;
    TReportCanvas canvas(*this, *doc);
    canvas.BeginReport();
    // A report without a body still gets one page with its header and footer.
    if (OnPrint)
        OnPrint(canvas);
    canvas.EndReport();
    return doc;
}

const TReportDocument &TReportSystem::Run()
{
    // The old document is replaced after Generate has returned, so an event that throws leaves the
    // previous one in place.
    fLast = Generate();
    return *fLast;
}
