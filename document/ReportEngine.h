#pragma once
// The code-drawn report engine. A report is drawn by its owner's events (before print, page header, page footer,
// body) on a page canvas measured in inches; each finished page is kept in memory as a display list (text runs,
// lines, shaded rectangles), which the renderers replay to the preview, a printer or a file. The engine shows
// nothing itself: its caller sends the document where the report system's destination says (RunReport).
#include "document/PrinterRegistry.h"

#include <QColor>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFontMetricsF;
class QFont;

enum TPrintJustify { pjLeft, pjCenter, pjRight };

// The sides of a tab cell that get a frame line.
enum TBoxLine : int {
    BOXLINENONE = 0,
    BOXLINELEFT = 1,
    BOXLINERIGHT = 2,
    BOXLINETOP = 4,
    BOXLINEBOTTOM = 8,
    BOXLINEALL = 15
};

// A tab whose position is not given follows the one before it without a gap.
inline constexpr double NA = -1.0;

struct TReportFont {
    QString Name = QStringLiteral("Arial");
    double Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QColor Color = Qt::black;
    bool operator==(const TReportFont &o) const = default;
};

// One entry of a page's display list. Positions are inches from the page's top left corner.
struct TReportItem {
    enum TKind : unsigned char { Text, Line, Fill };
    TKind Kind = Text;
    TPrintJustify Justify = pjLeft;
    int Font = 0;      // Text: index into the document's fonts
    int Shade = 0;     // Fill: percent of black (0 white, 100 black)
    double X = 0;      // Text: left edge as measured; Line/Fill: first corner
    double Y = 0;      // Text: baseline
    double X2 = 0;     // Line/Fill: second corner
    double Y2 = 0;     //
    double Anchor = 0; // Text: the position it was aligned at (left edge, centre or right edge)
    double Width = 0;  // Text: measured width; Line: pen width
    double Top = 0;    // Text: top of the line it stands on
    QString Content;
    QColor Color = Qt::black; // Fill: the fill colour when not grey shading
};

struct TReportPage {
    double Width = 8.27; // inches, as the page is seen (landscape pages are wider than high)
    double Height = 11.69;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    std::vector<TReportItem> Items;
};

// The recorded report: what the report writer's native document was, kept in memory.
struct TReportDocument {
    QString Title;
    std::vector<TReportFont> Fonts;
    std::vector<TReportPage> Pages;

    int PageCount() const { return int(Pages.size()); }
    const TReportFont &FontOf(const TReportItem &item) const { return Fonts[size_t(item.Font)]; }
    // The text runs of a page in reading order (by line top, then left edge).
    std::vector<const TReportItem *> TextRuns(int pageIndex) const;
};

// A font as it is drawn and measured everywhere (hinting off, so widths do not depend on the device).
QFont MakeQFont(const TReportFont &font);

class TReportSystem;

// The page canvas the events draw on while the report is generated.
class TReportCanvas
{
public:
    TReportCanvas(TReportSystem &system, TReportDocument &document);
    ~TReportCanvas();
    TReportCanvas(const TReportCanvas &) = delete;
    TReportCanvas &operator=(const TReportCanvas &) = delete;

    // --- page set-up (before print; later changes take effect on the next page) ---
    void SetOrientation(QPageLayout::Orientation orientation);
    QPageLayout::Orientation Orientation() const { return fOrientation; }
    // A paper name ("A4", "A5", "Letter", "Legal"); an unknown name keeps the paper.
    void SetPaperSize(const QString &name);
    void SetMargins(double left, double top, double right, double bottom);
    void SetMarginLeft(double v) { fMarginLeft = v; }
    void SetMarginTop(double v) { fMarginTop = v; }
    void SetMarginRight(double v) { fMarginRight = v; }
    void SetMarginBottom(double v) { fMarginBottom = v; }
    double MarginLeft() const { return fMarginLeft; }
    double MarginTop() const { return fMarginTop; }
    double MarginRight() const { return fMarginRight; }
    double MarginBottom() const { return fMarginBottom; }
    double PageWidth() const;
    double PageHeight() const;
    double SectionLeft() const { return fMarginLeft; }
    double SectionRight() const { return PageWidth() - fMarginRight; }
    double SectionTop() const { return fMarginTop; }
    double SectionBottom() const { return PageHeight() - fMarginBottom; }

    // --- font ---
    void SetFont(const QString &name, double size);
    void SetBold(bool value) { fFont.Bold = value; }
    void SetItalic(bool value) { fFont.Italic = value; }
    void SetUnderline(bool value) { fFont.Underline = value; }
    void SetFontColor(const QColor &color) { fFont.Color = color; }
    const TReportFont &Font() const { return fFont; }
    // Inches from one line to the next in the current font.
    double LineHeight() const;
    double TextWidth(const QString &text) const;

    // --- cursor: YPos is the top of the current line ---
    double XPos() const { return fX; }
    double YPos() const { return fY; }
    void SetXPos(double x) { fX = x; }
    void SetYPos(double y) { fY = y; }
    // The left margin, at the top margin.
    void Home();
    // The next line at the left margin; tabs start again at the first.
    void NewLine();
    void LineFeed() { NewLine(); }
    // Whole lines of the current font that still fit above the bottom margin.
    int LinesLeft() const;
    // Ends the page (footer) and starts the next (header). Ignored inside the header and footer.
    void NewPage();
    int CurrentPage() const { return fPageNo; }
    // Puts the cursor on the footer line, just below the bottom margin.
    void GotoFooter();

    // --- text ---
    // At the cursor, which moves past it.
    void Print(const QString &text);
    void PrintLn(const QString &text);
    void PrintLeft(const QString &text, double x);
    void PrintCenter(const QString &text, double x);
    void PrintRight(const QString &text, double x);
    // Word-wrapped between two positions from the current line on, with new pages as needed; the cursor stays on
    // the last line printed. Returns the number of lines.
    int PrintBlock(const QString &text, double left, double right);
    // The text broken into lines that fit the width in the current font.
    QStringList WrapText(const QString &text, double width) const;

    // --- tabs ---
    void ClearTabs();
    // margin is the inner margin of the cell in hundredths of an inch, shade a percentage of black.
    void SetTab(double position, TPrintJustify justify, double width, double margin = 0, int lines = BOXLINENONE,
                int shade = 0);
    int TabCount() const { return int(fTabs.size()); }
    // Prints into the next tab cell of the current line (shading and frame first), then moves on to the tab after.
    // A plain cell (no frame, no shade) whose text would start before the end of the text already on the line,
    // with a blank of room, is passed over for the next such cell, as a word processor passes a stop the text has
    // reached; past the last cell that text, and the text of later tabs on its line, goes to the next half inch
    // from the margin.
    void PrintTab(const QString &text);
    // Overrides the shade of every tab cell while >= 0; -1 gives each tab its own again.
    void SetTabShade(int shade) { fTabShade = shade; }
    int TabShade() const { return fTabShade; }

    // --- lines and areas ---
    void SetPenWidth(double inches) { fPenWidth = inches; }
    // From the left to the right margin at the cursor.
    void HorizontalRule();
    void FillRect(double x1, double y1, double x2, double y2, int shade);

    // --- used by the report system ---
    void BeginReport();
    void EndReport();

private:
    struct TTab {
        double Position, Width, Margin;
        TPrintJustify Justify;
        int Lines, Shade;
    };
    void StartPage();
    void EndPage();
    // The header or footer event, during which NewPage does nothing.
    void RunBand(const std::function<void(TReportCanvas &)> &event);
    TReportPage &Page();
    int FontIndex();
    const QFontMetricsF &Metrics() const;
    void AddText(const QString &text, double anchor, TPrintJustify justify, double top);
    void AddLine(double x1, double y1, double x2, double y2);

    TReportSystem &fSystem;
    TReportDocument &fDoc;
    QPageLayout::Orientation fOrientation = QPageLayout::Portrait;
    double fPaperWidth = 8.27, fPaperHeight = 11.69; // portrait
    double fMarginLeft = 0, fMarginTop = 0, fMarginRight = 0, fMarginBottom = 0;
    TReportFont fFont;
    double fX = 0, fY = 0;
    double fPenX = 0, fPenY = 0, fPenWidth = 0.01;
    std::vector<TTab> fTabs;
    size_t fTabIndex = 0;
    int fTabShade = -1;
    double fTextTop = -1, fTextEnd = 0; // the line the last text went on, and where the text on it ends
    double fPushedTop = -1;             // the line on which text passed over a tab cell
    int fPageNo = 0;
    bool fInBand = false; // inside the header or footer event
    bool fPageOpen = false;
    struct TMetricsCache;
    std::unique_ptr<TMetricsCache> fMetrics;
};

enum TReportDestination { rdPreview, rdPrinter, rdFile };

// What the report writer's report system was: the events that draw a report and where a run sends it.
class TReportSystem
{
public:
    using TEvent = std::function<void(TReportCanvas &)>;

    TEvent OnBeforePrint; // page set-up; runs once before the first page
    TEvent OnPrintHeader; // at the top of every page
    TEvent OnPrintFooter; // at the end of every page
    TEvent OnPrint;       // the body
    // After a run to a file, with the pages (the print-setup dialog renders them into the chosen file).
    std::function<void(const TReportDocument &)> OnAfterPrint;

    QString Title; // the document's title in files
    QString SetupTitle = QStringLiteral("Output Options");
    QString StatusTitle = QStringLiteral("Report Status");
    QString PreviewTitle = QStringLiteral("Report Preview");
    QString StatusText = QStringLiteral("Generating page %p");
    QString PrintStatusText = QStringLiteral("Printing page %p");
    // Every print of the program goes by one name in the print queue.
    QString JobTitle = TPrinterRegistry::ReportJobTitle();
    int PreviewZoom = 100;
    bool PreviewMaximized = true;

    TReportDestination Destination = rdPreview;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    int Copies = 1;
    int FirstPage = 1;
    int LastPage = 99999;
    QString PrinterName;
    // The file a run to a file goes to; a report that writes its own file (CSV) writes there.
    QString OutputFileName;

    // The orientation the report's page set-up gives whatever it starts from, found by running that set-up on two
    // scratch canvases; nothing when the set-up leaves the orientation to the system's.
    std::optional<QPageLayout::Orientation> FixedOrientation();
    // Runs the events and gives the pages.
    std::unique_ptr<TReportDocument> Generate();
    // Generates the report and keeps it as the last document, which it gives; nothing is shown or sent, the caller
    // sends it to the destination. Errors of the events reach the caller.
    const TReportDocument &Run();

    // The last report Run made (kept until the next run), for the caller and the tests.
    const TReportDocument *LastDocument() const { return fLast.get(); }

private:
    std::unique_ptr<TReportDocument> fLast;
};
