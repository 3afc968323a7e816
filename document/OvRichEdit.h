#pragma once
// TOvRichEdit (unit OvRichEd), the rich edit in which documents are assembled, printed, previewed and saved:
// page geometry and the 1/100 inch <-> pixel conversions, measuring and page-range rendering through the paging
// service, texts flowed down pages with a new-page callback (PrintRTFText, the mark sheets' contract), RTF files
// with paper and margins, HTML files, the paged "Preview", blank-line and indent normalisation, find and replace.
//
// A "canvas" here is a paint target (printer, PDF file or page images), whose device pixels PageRect counts.
#include "data/Format.h"
#include "document/OvCustomRichEdit.h"
#include "model/Prompts.h"
#include "model/QnStats.h" // ERangeError
#include "richtext/FindReplaceOptions.h"
#include "util/Exceptions.h"

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class TPaintTarget;
class TPrinterTarget;
class TRichPager;
class THTMLImageList;

// What the preview does when it opens: only show, print at once, or show the pages.
enum TOvRichEditAction : int { reaNone = 0, reaPrint = 1, reaPrintPreview = 2 };

using TNewPageProc = std::function<void()>;

class TOvRichEdit : public TOvCustomRichEdit
{
    Q_OBJECT
public:
    explicit TOvRichEdit(QWidget *owner = nullptr);
    ~TOvRichEdit() override;

    // --- properties of a print run
    int FirstPage() const { return fFirstPage; }
    void SetFirstPage(int value) { fFirstPage = value; }
    int LastPage() const { return fLastPage; }
    void SetLastPage(int value) { fLastPage = value; }
    int PageNumber() const { return fPageNumber; }
    void SetPageNumber(int value) { fPageNumber = value; }
    int PixelsPerInchX() const { return fLogX; }
    int PixelsPerInchY() const { return fLogY; }
    int LogX() const { return fLogX; }
    int LogY() const { return fLogY; }
    void SetPixelsPerInch(int x, int y)
    {
        fLogX = x;
        fLogY = y;
    }
    int OffsetX() const { return fOffsetX; }
    void SetOffsets(int x, int y)
    {
        fOffsetX = x;
        fOffsetY = y;
    }
    const TNewPageProc &NewPageProcedure() const { return fNewPageProc; }
    void SetNewPageProcedure(TNewPageProc proc) { fNewPageProc = std::move(proc); }
    bool NewPageRequired() const { return fNewPageRequired; }
    bool NoNewPage() const { return fNoNewPage; }
    void SetNoNewPage(bool value) { fNoNewPage = value; }
    bool StripSpaces() const { return fStripSpaces; }
    void SetStripSpaces(bool value) { fStripSpaces = value; }
    // Where the next text goes, in device pixels; all zero: the canvas's whole printable page.
    const TRect &PageRect() const { return fPageRect; }
    void SetPageRect(const TRect &rect) { fPageRect = rect; }

    // --- page geometry
    // Paper width and height (twips) and margins (1/100 inch) for SaveWithMargins.
    void SetShowPage(int width, int height, const TRect &margins);
    const TRect &PreviewMargins() const { return fPreviewMargins; }
    // Rendering for the screen preview: the screen's pixels per inch, no offsets, and PageRect on the current
    // printer's paper (its real size for papers outside the tables, A4 without a printer).
    void SetPreviewMargins(const TRect &margins);
    // Rendering on a canvas (the current printer when none is given): begins its job when none is running
    // (ending it is the caller's), takes its pixels per inch and offsets and sets PageRect within its page.
    // A canvas that cannot begin (no printer) leaves PageRect as it was and gives false, with "Can't set printer
    // margins: " and the reason in problem for the caller to show.
    bool SetPrinterMargins(const TRect &margins, QString *problem = nullptr);
    bool SetPrinterMargins(const TRect &margins, TPaintTarget &canvas, QString *problem = nullptr);
    // The current printer as a canvas, made on first use; its job is ended by the caller (End()).
    TPaintTarget &PrinterCanvas();

    // 1/100 inch <-> pixels, rounded to the nearest integer (halves to even), offsets taken off; a result
    // outside the 32-bit range raises ERangeError. The "+ 1" of the way back applies to the top only.
    TRect RectToPixels(const TRect &rect) const;
    TRect PixelsToRect(const TRect &rect) const;
    QPoint PointToPixels(const QPoint &point) const;
    QPoint PixelsToPoint(const QPoint &point) const;

    // --- rendering
    // Measures the text in PageRect page by page: NewPageRequired when it needs more than one page, and the
    // bottom of PageRect becomes the bottom of the text on its last page.
    void GetTextHeight(TPaintTarget &canvas);
    // Renders the whole text page by page, pages FirstPage..LastPage only; between pages the new-page procedure
    // (or, without one, the canvas's own new page while it is printing) while the page lies in the range.
    void Print(TPaintTarget &canvas);
    // Copies the source's text into this control and renders it at the top of the space left in PageRect, then
    // moves that top below the text; starts a new page first when the text does not fit (continuing in
    // newPageRect when it is not empty). True when a new page was begun. Check-only measures and moves the same
    // way without drawing.
    bool PrintRTFText(TPaintTarget &canvas, bool checkOnly, TOvRichEdit &strings);
    bool PrintRTFText(TPaintTarget &canvas, bool checkOnly, TOvRichEdit &strings, const TRect &newPageRect);

    // --- output
    // The paged "Preview", printing at once / showing the pages.
    void ShowPrint();
    void ShowPrintPreview();
    // The RTF with "\psz9", the paper and margin line before the "\viewkind" line, and "<<New Page>>" lines
    // as "\page"; the control is cleared after a good save when asked. A file that cannot be written gives
    // false and, in failure, "Problem creating file: ..." with the reason as its detail: the save is done by
    // prints that run without a window, so showing it is the caller's.
    bool SaveWithMargins(const QString &fileName, bool clear, TPromptNote *failure = nullptr);
    // What SaveWithMargins writes, in two halves: the paper and margin words of this control, and the RTF of a
    // document (this control's or a part of it) with those words. The second reads only the document, so it may
    // run beside the interface while nothing changes the document.
    QByteArray PageSetupWords() const;
    static QByteArray RtfWithPageSetup(const QTextDocument &document, const QByteArray &pageWords);
    // The same written to a device a piece at a time (false when it did not take all of it), or to a whole file
    // (raising EFCreateError when it cannot be written; a file that was there then stays as it was).
    static bool WriteRtfWithPageSetup(const QTextDocument &document, const QByteArray &pageWords, QIODevice &out);
    static void SaveRtfWithPageSetup(const QTextDocument &document, const QByteArray &pageWords,
                                     const QString &fileName);
    // The message of a file SaveWithMargins cannot write.
    static QString SaveProblem(const QString &fileName);
    // The HTML page of the text (UTF-8 with byte-order mark), its pictures written and collected in images.
    // False when the page cannot be made or written; reason then says why the file could not be written.
    bool SaveToHTML(const QString &fileName, THTMLImageList *images, QString *reason = nullptr);

    // --- text assembly
    // The other's rich text at the end; its first paragraph keeps its paragraph format.
    void Append(TOvRichEdit &other);
    void Append(const TRichDocument &other);
    // The text at the end, no line break added.
    void AddLine(const QString &line);
    void AddLeadingBlankLines(int lines);
    void AddTrailingBlankLines(int lines);
    void MinLeadingBlankLines(int lines);
    void MinTrailingBlankLines(int lines);
    void SetBlankLines(int leading, int trailing, bool trimFirst);
    // Every run of empty lines followed by a non-empty line (also at the start) becomes exactly `lines` long.
    void SetBlankLinesBetweenParagraphs(int lines);
    // Points: every paragraph first-line indent first + left, no left offset, right indent right, tab stops
    // there and at the right indent; then the first paragraph hangs: first, left, right.
    void SetIndentsAllParagraphs(int first, int left, int right);
    QString TrimText() const;
    int LinePos(int line) const;
    // Every occurrence, case ignored (the mark sheets' placeholders rely on it).
    void ReplaceText(const QString &oldText, const QString &newText);

    // --- find and replace
    void FindOrReplace(QByteArray &text, const QString &findText, const QString &replaceText,
                       TFindReplaceOptions options, bool &result);
    static QString FindOrReplaceText(const QString &text, const QString &findText, const QString &replaceText,
                                     TFindReplaceOptions options, bool &result);

private:
    int fFirstPage = 1;
    int fLastPage = 99999;
    int fLogX = 96;
    int fLogY = 96;
    TNewPageProc fNewPageProc;
    bool fNewPageRequired = false;
    bool fNoNewPage = false;
    int fOffsetX = 0;
    int fOffsetY = 0;
    int fPageNumber = 1;
    int fPreviewHeight = 0;
    TRect fPreviewMargins;
    int fPreviewWidth = 0;
    bool fStripSpaces = false;
    TRect fPageRect;
    QColor fFill; // background of the text; invalid: transparent
    // The last measurement: the first page's text alone was taller than the area (a tall picture or line), and
    // the last page's text filled the area to its bottom.
    bool fFirstFitForced = false;
    bool fLastFitFilled = false;
    std::unique_ptr<TPrinterTarget> fPrinterCanvas;

    struct TPagerCache;
    std::unique_ptr<TPagerCache> fPager;

    // The formatting rectangle and a layout for the canvas at its width.
    TRect FormatRect(TPaintTarget &canvas) const;
    // The layout stays with whoever holds it, however the text changes meanwhile.
    std::shared_ptr<const TRichPager> Pager(TPaintTarget &canvas, int width);
    // Measures from the start; the number of pages and the height on the last one.
    void Measure(TPaintTarget &canvas, int &end);
    void ShowPreview(TOvRichEditAction action);
    void InsertEmptyLine(int index);
    void AppendEmptyLine();
};

// What the program does once at start-up for printing: the RTF to HTML converter handed to the layers below,
// and the preview's temporary files of earlier runs removed.
void InstallRichEditPrinting();
