#pragma once
// The paging service of every rich-text print (DESIGN Decision 18), in place of the rich edit's EM_FORMATRANGE:
// a document is laid out at the resolution of the device it goes to, measured from a position into a
// rectangle (what fits, whether more remains, where the text ends), and rendered a range at a time, so a
// caller can continue a text in another rectangle after it began a new page. Breaks fall between lines only
// (and between table rows); a line or picture taller than the rectangle goes on a fresh page alone, so every
// step advances. Explicit page breaks (RTF \page) end a page.
//
// The paint targets give one API over a printer, a PDF file and page images at screen resolution.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextFrame>

#include <memory>
#include <vector>

class QPdfWriter;
class QPrinter;
class QTextDocument;
class TTablePaint;

// A device pages are painted on. Coordinates are device pixels with the origin at the top-left of the
// printable area, as the printer canvas had them.
class TPaintTarget
{
public:
    virtual ~TPaintTarget();

    // Starts the job on its first page; false (with ErrorText) when that cannot be done.
    bool Begin();
    // Ends the current page and starts the next.
    bool NewPage();
    // Ends the job (the file is complete). Safe to call more than once.
    bool End();
    bool Active() const { return fActive; }

    // The painter of the current page; null before Begin and after End. It changes with every page of an
    // image target, so take it again after NewPage.
    QPainter *Painter() { return fActive ? &fPainter : nullptr; }
    // The device to lay text out for; valid before Begin.
    virtual QPaintDevice *LayoutDevice() = 0;
    int LogX() { return LayoutDevice()->logicalDpiX(); }
    int LogY() { return LayoutDevice()->logicalDpiY(); }
    // Physical offset of the printable area from the paper's edge (device pixels).
    virtual QPoint Offset() const { return {}; }
    // The printable page and the whole paper in device pixels.
    virtual QSize PageSizePixels() = 0;
    virtual QSize PaperSizePixels() { return PageSizePixels(); }

    // Pages begun so far.
    int PageCount() const { return fPageCount; }
    const QString &ErrorText() const { return fError; }

protected:
    virtual bool DoBegin(QPainter &painter) = 0;
    virtual bool DoNewPage(QPainter &painter) = 0;
    virtual bool DoEnd(QPainter &painter);
    void SetError(const QString &text) { fError = text; }

private:
    QPainter fPainter;
    bool fActive = false;
    int fPageCount = 0;
    QString fError;
};

// The current printer of the registry (or a given one). Without a printer Begin fails with "No printer has
// been installed.".
class TPrinterTarget : public TPaintTarget
{
public:
    // The registry's current printer.
    TPrinterTarget();
    explicit TPrinterTarget(QPrinter *printer);
    ~TPrinterTarget() override;
    QPrinter *Printer() const { return fPrinter; }

    QPaintDevice *LayoutDevice() override;
    QPoint Offset() const override;
    QSize PageSizePixels() override;
    QSize PaperSizePixels() override;

protected:
    bool DoBegin(QPainter &painter) override;
    bool DoNewPage(QPainter &painter) override;
    // A printer of the system: the pages go to the print service now, and a print it does not take fails with
    // its reason (PrintNotAcceptedMessage).
    bool DoEnd(QPainter &painter) override;

private:
    QPrinter *fPrinter = nullptr;
    QImage fNoDevice; // layout device while there is no printer: 96 per inch
    struct TSpool;
    std::unique_ptr<TSpool> fSpool; // the pages of a printer of the system, until End hands them over
};

struct TPrintSubmission;
// The print job a printer object stands for: its name, title, copies and sides.
TPrintSubmission SubmissionFor(const QPrinter &printer);

// A PDF file, whole paper, no offset. The pages are built in memory and the file is written whole at End, which
// fails (ErrorText set, an old file of that name kept) when it cannot be written.
class TPdfTarget : public TPaintTarget
{
public:
    TPdfTarget(const QString &fileName, const QPageSize &pageSize,
               QPageLayout::Orientation orientation = QPageLayout::Portrait, int resolution = 1200);
    ~TPdfTarget() override;
    QPdfWriter &Writer() { return *fWriter; }

    QPaintDevice *LayoutDevice() override;
    QSize PageSizePixels() override;

protected:
    bool DoBegin(QPainter &painter) override;
    bool DoNewPage(QPainter &painter) override;
    bool DoEnd(QPainter &painter) override;

private:
    QString fFileName;
    QBuffer fBytes;
    std::unique_ptr<QPdfWriter> fWriter;
};

// Page images (white paper) at a resolution, by default the screen's: what the page previews show.
class TImageTarget : public TPaintTarget
{
public:
    // dpi 0: the screen's logical resolution (96 without a screen).
    explicit TImageTarget(const QSizeF &paperInches, int dpi = 0);
    ~TImageTarget() override;
    static int ScreenDpi();

    const QList<QImage> &Pages() const { return fPages; }

    QPaintDevice *LayoutDevice() override { return &fLayout; }
    QSize PageSizePixels() override { return fSize; }

protected:
    bool DoBegin(QPainter &painter) override;
    bool DoNewPage(QPainter &painter) override;
    bool DoEnd(QPainter &painter) override;

private:
    QSize fSize;
    int fDpi;
    QImage fLayout;
    QList<QImage> fPages;
};

// A paint device that only measures: layout at a chosen resolution without painting anywhere.
QImage MakeLayoutDevice(int dpi);

// One stretch of a document that goes on one page.
struct TPageFit {
    int Start = 0;       // document position of the first character laid out
    int End = 0;         // position after the last one (the next start)
    bool More = false;   // text remains after End
    qreal Height = 0;    // height of the fitted text in device pixels (0: nothing laid out)
    bool Forced = false; // one line or picture taller than the space, placed all the same
    int FirstBand = 0;   // internal: bands [FirstBand, LastBand)
    int LastBand = 0;
    qreal Top = 0; // where the fit starts in the layout
};

class TRichPager
{
public:
    // Lays out a copy of the document for the device, `width` device pixels wide (no document margin). A long
    // document is copied in parts of a bounded length, each laid out in a document of its own and placed below the
    // one before: the layout looks table cells and positions up in a tree that grows with its document, so one
    // long copy pages ever slower per page. Parts are cut only where the layout of one block does not depend on the
    // block before (no spacing between them, no list going on across), so the pages are those of one copy.
    TRichPager(const QTextDocument &document, QPaintDevice *device, qreal width);
    // The same on a document made ready with PrepareForDevice for the device already (the preview's own, printed
    // on other paper): laid out as it stands, so that its indents, spacing and tab stops are not scaled twice.
    struct TPrepared {
    };
    TRichPager(const QTextDocument &document, QPaintDevice *device, qreal width, TPrepared);
    // The same on the document itself, which it changes for the device: for a document that nothing else shows,
    // it saves the copy. The document must outlive the pager.
    struct TInPlace {
    };
    TRichPager(QTextDocument &document, QPaintDevice *device, qreal width, TInPlace);
    // The same on a document made ready with PrepareForDevice, laid out a stretch at a time by LayOutSome, so
    // that a long document can be paged between the events of a window. A long one is laid out in parts as a copy
    // is, one part a step, and only the first part and the few drawn last stay laid out: a part is laid out again
    // from the document when a page of it is drawn, so the layout of a long document is never held whole. The
    // document must outlive the pager and not change meanwhile.
    struct TStepped {
    };
    TRichPager(QTextDocument &document, QPaintDevice *device, qreal width, TStepped);
    ~TRichPager();
    // Gives a document the indents, spacing and tab stops the pager lays it out with for a device of `dpi` (the
    // first thing it does to a document). It needs no fonts, so it may run on the thread that made the document.
    static void PrepareForDevice(QTextDocument &document, int dpi, qreal width);
    // Lays out more of a stepped pager's document, for about `nanoseconds`; true once all of it is laid out.
    bool LayOutSome(qint64 nanoseconds);
    TRichPager(const TRichPager &) = delete;
    TRichPager &operator=(const TRichPager &) = delete;

    // The document laid out (the first part of a copy in parts).
    const QTextDocument &Document() const { return *fParts.front().Doc; }
    // How many documents of their own the text is laid out in, and how many of them are laid out now.
    int PartCount() const { return int(fParts.size()); }
    int PartsLaidOut() const;
    // The position the text runs to: the whole text, or with stripSpaces without trailing characters of code
    // 32 or below.
    int TextEnd(bool stripSpaces) const;
    // What fits from start into a space `height` pixels high, up to end. At least one line is taken when any
    // text is left (Forced when it is taller than the space); an explicit page break ends the fit.
    TPageFit Measure(int start, qreal height, int end) const;
    // Draws a fit with its top-left at `topLeft` (device pixels of the painter), clipped to the fitted lines,
    // with a transparent background unless a fill colour is given. The painter may scale (a preview).
    void Render(QPainter &painter, const TPageFit &fit, const QPointF &topLeft, qreal width,
                const QColor &fill = QColor()) const;
    // The whole text in pages of the given height.
    QList<TPageFit> Paginate(qreal pageHeight, bool stripSpaces = false) const;
    // Adds to `pages` (the start of the text in such pages) those that what is laid out so far completes; true
    // when the last page is among them.
    bool PaginateSoFar(QList<TPageFit> &pages, qreal pageHeight, bool stripSpaces = false) const;
    // Height of one line of the document's default font on the layout device.
    qreal DefaultLineHeight() const;

private:
    struct TBand {
        int Start = 0;
        qreal Top = 0, Bottom = 0;
        bool BreakBefore = false;  // an explicit page break in front of this band
        bool KeepWithNext = false; // table rows joined by a cell that spans them, paragraphs kept with the next
        int StartsBy = 0;          // the furthest start of this band and those before it
        int Table = -1;            // a row of fTables[Table], drawn by its own painter
        int Row = 0;
        int Part = 0; // the band is in fParts[Part]
    };
    // A stretch of the text laid out in a document: its first position in the whole text, and where its top lies
    // in the layout of the whole (band positions and heights are the whole's).
    struct TPart {
        std::unique_ptr<QTextDocument> Own; // a copy; null: the caller's document (or, let go, none)
        QTextDocument *Doc = nullptr;
        int Base = 0;
        qreal Offset = 0;
        int Through = 0;                    // the copy runs to this position of the whole
        int TablesFrom = 0, TableCount = 0; // its tables drawn by their own painters, in fTables
    };

    // Parts let go and laid out again from fSource when drawn (a stepped pager's parts); the parts laid out now
    // after the first, the one drawn last at the end.
    const QTextDocument *fSource = nullptr;
    qreal fWidth = 0;
    mutable std::vector<TPart> fParts;
    mutable std::vector<size_t> fHeld;
    QTextDocument *fDoc; // the part being laid out
    QPaintDevice *fDevice;
    std::vector<TBand> fBands;
    mutable std::vector<std::unique_ptr<TTablePaint>> fTables;
    // A stepped pager's parts: where each after the first starts, the next to lay out, where it lies.
    std::vector<int> fStarts;
    size_t fNextPart = 0;
    qreal fPartOffset = 0;
    // How far bands are built: the next item of the root frame, a page break it still owes, the furthest start.
    QTextFrame::iterator fNextItem;
    bool fBreakPending = false;
    int fFurthest = 0;
    // A stepped layout: laid out up to this position, and the filter that keeps the layout's own lazy steps.
    bool fLaidOut = true;
    int fLaidTo = 0;
    std::unique_ptr<QObject> fHold;
    int fTextEnd = 0, fTextEndStripped = 0;
    void SetTextEnds(const QTextDocument &document);
    // Lays out a long document in parts; false (nothing kept) when it is short or has no place to cut.
    bool LayOutInParts(const QTextDocument &document, qreal width, bool prepare = true);
    // Copies part `index` of the text (the parts start at fStarts after the first), lays it out and builds its
    // bands; false when it cannot be copied character for character.
    bool AddPart(const QTextDocument &document, size_t index, qreal width, bool prepare);
    // Throws away what the parts laid out so far made, to lay the document out whole.
    void DropParts();
    // A short stepped document, or one that cannot be cut: laid out in place, a stretch at a time.
    void StartSteppingInPlace(QTextDocument &document);
    void LayOut(qreal width, bool prepare = true);
    // Lays out a copy of the document, in parts where it can, made ready for the device first or not.
    void LayOutCopy(const QTextDocument &document, qreal width, bool prepare);
    void StartLayout(qreal width);
    // Part `index` laid out again when it was let go, and held as drawn last; then the parts beyond the few kept
    // let go, but for those of [keepFrom, keepTo].
    void HoldPart(size_t index) const;
    void LetGoParts(size_t keepFrom, size_t keepTo) const;
    // Bands of the root frame's items that end before `upTo`.
    void BuildBands(int upTo);
    int BandAt(int position) const;
};
