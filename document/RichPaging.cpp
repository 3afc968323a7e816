#include "document/RichPaging.h"

#include "document/PrintSpool.h"
#include "document/PrintedPictures.h"
#include "document/PrinterRegistry.h"
#include "document/RichTablePainter.h"
#include "document/TabStops.h"
#include "richtext/RtfFormat.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------------------------------
// Paint targets

TPaintTarget::~TPaintTarget() = default;

bool TPaintTarget::Begin()
{
    if (fActive)
        return true;
    fError.clear();
    if (!DoBegin(fPainter)) {
        if (fPainter.isActive())
            fPainter.end();
        return false;
    }
    fActive = true;
    fPageCount = 1;
    return true;
}

bool TPaintTarget::NewPage()
{
    if (!fActive)
        return Begin();
    if (!DoNewPage(fPainter))
        return false;
    ++fPageCount;
    return true;
}

bool TPaintTarget::End()
{
    if (!fActive)
        return true;
    fActive = false;
    return DoEnd(fPainter);
}

bool TPaintTarget::DoEnd(QPainter &painter)
{
    return painter.end();
}

QImage MakeLayoutDevice(int dpi)
{
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const int dpm = int(std::lround(dpi / 0.0254));
    device.setDotsPerMeterX(dpm);
    device.setDotsPerMeterY(dpm);
    return device;
}

// --- printer

TPrinterTarget::TPrinterTarget() : TPrinterTarget(TPrinterRegistry::Instance().Printer()) {}

TPrinterTarget::TPrinterTarget(QPrinter *printer) : fPrinter(printer), fNoDevice(MakeLayoutDevice(96)) {}

TPrinterTarget::~TPrinterTarget()
{
    End();
}

QPaintDevice *TPrinterTarget::LayoutDevice()
{
    if (fPrinter)
        return fPrinter;
    return &fNoDevice;
}

QPoint TPrinterTarget::Offset() const
{
    if (!fPrinter)
        return {};
    const QPageLayout layout = fPrinter->pageLayout();
    return layout.paintRectPixels(fPrinter->resolution()).topLeft() -
           layout.fullRectPixels(fPrinter->resolution()).topLeft();
}

QSize TPrinterTarget::PageSizePixels()
{
    if (!fPrinter) {
        const QSizeF in = paper::ByCode(ppcA4).Inches;
        return QSize(int(std::lround(in.width() * 96)), int(std::lround(in.height() * 96)));
    }
    return fPrinter->pageLayout().paintRectPixels(fPrinter->resolution()).size();
}

QSize TPrinterTarget::PaperSizePixels()
{
    if (!fPrinter)
        return PageSizePixels();
    return fPrinter->pageLayout().fullRectPixels(fPrinter->resolution()).size();
}

struct TPrinterTarget::TSpool {
    QBuffer Bytes;
    std::unique_ptr<QPdfWriter> Writer;
};

bool TPrinterTarget::DoBegin(QPainter &painter)
{
    if (!fPrinter) {
        SetError(TPrinterRegistry::NoPrinterMessage());
        return false;
    }
    if (fPrinter->docName().isEmpty())
        fPrinter->setDocName(TPrinterRegistry::ReportJobTitle());
    if (fPrinter->outputFormat() == QPrinter::NativeFormat) {
        // Drawn as a PDF on the printer's own page and resolution, and handed to the print service at the end,
        // which says whether it took it.
        fSpool = std::make_unique<TSpool>();
        fSpool->Bytes.open(QIODevice::WriteOnly);
        fSpool->Writer = std::make_unique<QPdfWriter>(&fSpool->Bytes);
        fSpool->Writer->setResolution(fPrinter->resolution());
        fSpool->Writer->setPageLayout(fPrinter->pageLayout());
        fSpool->Writer->setTitle(fPrinter->docName());
        fSpool->Writer->setCreator(GetProductName());
        if (painter.begin(fSpool->Writer.get()))
            return true;
        fSpool.reset();
    } else if (painter.begin(fPrinter)) {
        return true;
    }
    SetError(QStringLiteral("The printer could not be started."));
    return false;
}

bool TPrinterTarget::DoNewPage(QPainter &)
{
    return fSpool ? fSpool->Writer->newPage() : fPrinter->newPage();
}

bool TPrinterTarget::DoEnd(QPainter &painter)
{
    if (!fSpool)
        return painter.end();
    const std::unique_ptr<TSpool> spool = std::move(fSpool);
    if (!painter.end()) {
        SetError(QStringLiteral("The printer could not be started."));
        return false;
    }
    QString error;
    if (SubmitPdfPrint(SubmissionFor(*fPrinter), spool->Bytes.data(), &error))
        return true;
    SetError(error);
    return false;
}

TPrintSubmission SubmissionFor(const QPrinter &printer)
{
    TPrintSubmission job;
    job.Printer = printer.printerName();
    job.Title = printer.docName().isEmpty() ? TPrinterRegistry::ReportJobTitle() : printer.docName();
    job.Copies = printer.copyCount();
    job.Collate = printer.collateCopies();
    job.Options = PrintServiceOptions(printer);
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        job.Sides = QStringLiteral("one-sided");
        break;
    case QPrinter::DuplexLongSide:
        job.Sides = QStringLiteral("two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        job.Sides = QStringLiteral("two-sided-short-edge");
        break;
    case QPrinter::DuplexAuto:
        break;
    }
    return job;
}

// --- PDF

TPdfTarget::TPdfTarget(const QString &fileName, const QPageSize &pageSize, QPageLayout::Orientation orientation,
                       int resolution)
    : fFileName(fileName)
{
    fBytes.open(QIODevice::WriteOnly);
    fWriter = std::make_unique<QPdfWriter>(&fBytes);
    fWriter->setResolution(resolution);
    fWriter->setPageLayout(
        QPageLayout(pageSize.isValid() ? pageSize : QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
    fWriter->setCreator(GetProductName());
    fWriter->setTitle(TPrinterRegistry::ReportJobTitle());
}

TPdfTarget::~TPdfTarget()
{
    End();
}

QPaintDevice *TPdfTarget::LayoutDevice()
{
    return fWriter.get();
}

QSize TPdfTarget::PageSizePixels()
{
    return fWriter->pageLayout().fullRectPixels(fWriter->resolution()).size();
}

bool TPdfTarget::DoBegin(QPainter &painter)
{
    if (!painter.begin(fWriter.get())) {
        SetError(QStringLiteral("Cannot write to: %1").arg(fFileName));
        return false;
    }
    return true;
}

bool TPdfTarget::DoNewPage(QPainter &)
{
    return fWriter->newPage();
}

bool TPdfTarget::DoEnd(QPainter &painter)
{
    if (!painter.end())
        return false;
    QString reason;
    if (WriteWholeFile(fFileName, fBytes.data(), &reason))
        return true;
    SetError(QStringLiteral("Cannot create file \"%1\". %2").arg(fFileName, reason));
    return false;
}

// --- page images

int TImageTarget::ScreenDpi()
{
    if (QGuiApplication::instance())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return std::max(1, int(std::lround(screen->logicalDotsPerInchY())));
    return 96;
}

TImageTarget::TImageTarget(const QSizeF &paperInches, int dpi)
    : fDpi(dpi > 0 ? dpi : ScreenDpi()), fLayout(MakeLayoutDevice(fDpi))
{
    const QSizeF in = paperInches.width() > 0 && paperInches.height() > 0 ? paperInches : paper::ByCode(ppcA4).Inches;
    fSize = QSize(int(std::lround(in.width() * fDpi)), int(std::lround(in.height() * fDpi)));
}

TImageTarget::~TImageTarget()
{
    End();
}

bool TImageTarget::DoBegin(QPainter &painter)
{
    QImage page(fSize, QImage::Format_ARGB32_Premultiplied);
    page.setDotsPerMeterX(fLayout.dotsPerMeterX());
    page.setDotsPerMeterY(fLayout.dotsPerMeterY());
    page.fill(Qt::white);
    fPages.append(page);
    return painter.begin(&fPages.last());
}

bool TImageTarget::DoNewPage(QPainter &painter)
{
    painter.end();
    return DoBegin(painter);
}

bool TImageTarget::DoEnd(QPainter &painter)
{
    return painter.end();
}

// ---------------------------------------------------------------------------------------------------------------
// Paging

namespace
{

bool IsBlankCode(QChar c)
{
    return c.unicode() <= 32 || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

QTextFormat::PageBreakFlags BreakPolicy(const QTextFormat &format)
{
    return QTextFormat::PageBreakFlags(format.intProperty(QTextFormat::PageBreakPolicy));
}

bool BreaksBefore(const QTextFormat &format)
{
    return BreakPolicy(format) & QTextFormat::PageBreak_AlwaysBefore;
}

bool BreaksAfter(const QTextFormat &format)
{
    return BreakPolicy(format) & QTextFormat::PageBreak_AlwaysAfter;
}

} // namespace

namespace
{

// Characters of a part of a long copy, about a dozen pages of text: the layout's look-ups cost what a document of
// this length costs them, however long the whole is.
constexpr int kPartLength = 16000;
// A stepped pager's parts are half as long: one is laid out between two events of the window, and one is laid out
// again when a page of it is drawn.
constexpr int kSteppedPartLength = kPartLength / 2;

// Whether a part may end before `next`, the root frame's block after `block`: nothing of the layout of `next`
// comes from `block` (the larger of their spacings would lie between them) or from its place in a list.
bool MayStartPart(const QTextBlock &block, const QTextBlock &next)
{
    const QTextBlockFormat before = block.blockFormat(), after = next.blockFormat();
    return block.isVisible() && next.isVisible() && qFuzzyIsNull(before.bottomMargin()) &&
           qFuzzyIsNull(after.topMargin()) && after.objectIndex() < 0 && !next.textList() &&
           next.charFormat().objectIndex() < 0;
}

// The positions where the parts of a long document start after its first: root frame blocks at least a part's
// `length` apart where MayStartPart holds and no list that began before goes on after.
std::vector<int> PartStarts(const QTextDocument &document, int length = kPartLength)
{
    std::vector<int> starts;
    if (document.characterCount() < 2 * length)
        return starts;
    QHash<const QTextList *, int> lastItems; // a list: the position of its last item
    int listsEnd = -1;                       // the furthest last item of the lists met so far
    const auto meet = [&](const QTextBlock &b) {
        if (const QTextList *list = b.textList()) {
            auto last = lastItems.find(list);
            if (last == lastItems.end())
                last = lastItems.insert(list, list->item(list->count() - 1).position());
            listsEnd = std::max(listsEnd, *last);
        }
    };
    int partStart = 0;
    QTextBlock previous; // the item before, when it is a block
    for (QTextFrame::iterator it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *frame = it.currentFrame()) {
            for (QTextBlock b = document.findBlock(frame->firstPosition());
                 b.isValid() && b.position() <= frame->lastPosition(); b = b.next())
                meet(b);
            previous = QTextBlock();
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (previous.isValid() && block.position() - partStart >= length && block.position() > listsEnd &&
            document.characterCount() - block.position() >= length && MayStartPart(previous, block)) {
            starts.push_back(block.position());
            partStart = block.position();
        }
        meet(block);
        previous = block;
    }
    return starts;
}

// The text from `from` (a block's start) to `through` (before a block's end) in a document of its own, with the
// formats, the settings of the document that the layout reads and the pictures it shows; null when the copy is
// not the text character for character and block for block.
std::unique_ptr<QTextDocument> CopyOfPart(const QTextDocument &source, int from, int through)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(source.defaultFont());
    doc->setDefaultTextOption(source.defaultTextOption());
    doc->setIndentWidth(source.indentWidth());
    doc->setDocumentMargin(source.documentMargin());
    doc->setUseDesignMetrics(source.useDesignMetrics());
    doc->setBaseUrl(source.baseUrl());
    QTextCursor range(const_cast<QTextDocument *>(&source));
    range.setPosition(from);
    range.setPosition(through, QTextCursor::KeepAnchor);
    QTextCursor into(doc.get());
    into.insertFragment(QTextDocumentFragment(range));
    doc->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
    const QTextBlock first = source.findBlock(from), last = source.findBlock(through);
    if (first.blockFormat().objectIndex() >= 0 || doc->characterCount() != through - from + 1 ||
        doc->blockCount() != last.blockNumber() - first.blockNumber() + 1)
        return nullptr;
    // A fragment begins within its first block: that block's formats are the source's own.
    QTextCursor start(doc.get());
    start.setBlockFormat(first.blockFormat());
    start.setBlockCharFormat(first.charFormat());
    QSet<QString> pictures;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            if (pictures.contains(name))
                continue;
            pictures.insert(name);
            const QVariant picture = source.resource(QTextDocument::ImageResource, QUrl(name));
            if (picture.isValid())
                doc->addResource(QTextDocument::ImageResource, QUrl(name), picture);
        }
    return doc;
}

} // namespace

TRichPager::TRichPager(const QTextDocument &document, QPaintDevice *device, qreal width)
    : fDoc(nullptr), fDevice(device)
{
    LayOutCopy(document, width, true);
}

TRichPager::TRichPager(const QTextDocument &document, QPaintDevice *device, qreal width, TPrepared)
    : fDoc(nullptr), fDevice(device)
{
    LayOutCopy(document, width, false);
}

void TRichPager::LayOutCopy(const QTextDocument &document, qreal width, bool prepare)
{
    SetTextEnds(document);
    if (LayOutInParts(document, width, prepare))
        return;
    fParts.push_back({std::unique_ptr<QTextDocument>(document.clone()), nullptr, 0, 0});
    fParts.back().Doc = fDoc = fParts.back().Own.get();
    LayOut(width, prepare);
    BuildBands(std::numeric_limits<int>::max());
}

TRichPager::TRichPager(QTextDocument &document, QPaintDevice *device, qreal width, TInPlace)
    : fDoc(&document), fDevice(device)
{
    fParts.push_back({nullptr, &document, 0, 0});
    SetTextEnds(document);
    LayOut(width);
    BuildBands(std::numeric_limits<int>::max());
}

TRichPager::TRichPager(QTextDocument &document, QPaintDevice *device, qreal width, TStepped)
    : fWidth(width), fDoc(&document), fDevice(device), fLaidOut(false)
{
    SetTextEnds(document);
    fStarts = PartStarts(document, kSteppedPartLength);
    if (!fStarts.empty()) {
        if (AddPart(document, 0, width, false)) {
            fSource = &document;
            fNextPart = 1;
            return;
        }
        DropParts();
    }
    StartSteppingInPlace(document);
}

void TRichPager::StartSteppingInPlace(QTextDocument &document)
{
    fDoc = &document;
    fParts.push_back({nullptr, &document, 0, 0});
    // Left to itself the layout lays out in ever longer steps, up to a fifth of a million characters at once,
    // on a timer of its own: the pager takes the steps instead, each as long as it is given.
    class THold : public QObject
    {
    public:
        bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Timer; }
    };
    fHold = std::make_unique<THold>();
    fDoc->documentLayout()->installEventFilter(fHold.get());
    StartLayout(fWidth);
}

void TRichPager::PrepareForDevice(QTextDocument &document, int dpi, qreal width)
{
    document.setDocumentMargin(0);
    // The layout scales fonts and tab stops to the device but takes paragraph indents and spacing as device
    // pixels, while the document holds them at 96 per inch; without this an indent shrinks on a printer. And it
    // measures tab stops from where a line starts, while they count from the margin, as in RTF: a paragraph
    // indented by an inch with a stop at three inches would put the text at four. A tab whose stop the text has
    // reached goes on to the next stop, as word processors do.
    const qreal scale = dpi > 0 ? dpi / 96.0 : 1.0;
    const double tabDistance = tabstops::DefaultTabDistance(document), tabLimit = width / scale;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        const qreal start = f.leftMargin() + f.textIndent();
        const bool tabbed = b.text().contains(QLatin1Char('\t'));
        if (qFuzzyIsNull(start) && qFuzzyCompare(scale, 1.0) && !tabbed)
            continue;
        if (tabbed)
            f.setTabPositions(tabstops::FromLineStart(f, tabDistance, tabLimit));
        f.setLeftMargin(f.leftMargin() * scale);
        f.setRightMargin(f.rightMargin() * scale);
        f.setTextIndent(f.textIndent() * scale);
        f.setTopMargin(f.topMargin() * scale);
        f.setBottomMargin(f.bottomMargin() * scale);
        // A cursor made on the block, not moved there: moving gives the block a text layout of its own, which a
        // document that is paged in copies of its parts would hold for nothing.
        QTextCursor(b).setBlockFormat(f);
    }
}

namespace
{

// Readies a document's layout for the device and the width; `first` is the layout whose pictures' handler it
// shares (none: it takes one of its own). A copy of the pager's own (`own`) has no page size until then.
void SetUpLayout(QTextDocument &doc, bool own, QPaintDevice *device, QAbstractTextDocumentLayout *first, qreal width)
{
    // A ligature is one glyph for several letters; a PDF's text layer then holds a ligature character (or nothing)
    // where "fi" or "ff" was printed, and the word cannot be found or copied. Latin text needs no shaping, so it is
    // laid out letter by letter (scripts that need shaping keep it); every fragment takes this from the default.
    QFont base = doc.defaultFont();
    base.setStyleStrategy(QFont::StyleStrategy(base.styleStrategy() | QFont::PreferNoShaping));
    doc.setDefaultFont(base);
    // A layout made for a document lays out at once what it can, before it knows its device and width: a copy of the
    // pager's own has none yet, and is given no page size until it has them.
    if (own)
        doc.setPageSize(QSizeF(0, 0));
    doc.documentLayout()->setPaintDevice(device);
    TPrintedPictures::Install(*doc.documentLayout(), first);
    doc.setTextWidth(std::max<qreal>(1, width));
}

// A stepped pager holds this many of its parts laid out besides the first: those of the pages drawn last, so that
// paging back and forth near a page lays nothing out again.
constexpr size_t kHeldParts = 4;

} // namespace

void TRichPager::StartLayout(qreal width)
{
    SetUpLayout(*fDoc, fParts.back().Own != nullptr, fDevice,
                fDoc == fParts.front().Doc ? nullptr : fParts.front().Doc->documentLayout(), width);
    fNextItem = fDoc->rootFrame()->begin();
}

void TRichPager::LayOut(qreal width, bool prepare)
{
    if (prepare)
        PrepareForDevice(*fDoc, fDevice ? fDevice->logicalDpiX() : 96, width);
    StartLayout(width);
    fDoc->size(); // the whole layout, before positions are read
    tabstops::SkipReachedStops(*fDoc);
}

bool TRichPager::AddPart(const QTextDocument &document, size_t index, qreal width, bool prepare)
{
    // Each part but the last runs on through the block that starts the next, so that where that block's top lies
    // below the part's own text places the next part.
    const int from = index == 0 ? 0 : fStarts[index - 1];
    const bool last = index == fStarts.size();
    const QTextBlock next = last ? QTextBlock() : document.findBlock(fStarts[index]);
    const int through = last ? document.characterCount() - 1 : next.position() + next.length() - 1;
    std::unique_ptr<QTextDocument> copy = CopyOfPart(document, from, through);
    if (!copy)
        return false;
    fParts.push_back({std::move(copy), nullptr, from, fPartOffset, through, int(fTables.size()), 0});
    TPart &part = fParts.back();
    part.Doc = fDoc = part.Own.get();
    LayOut(width, prepare);
    QAbstractTextDocumentLayout *layout = fDoc->documentLayout();
    // The first part lies where one copy would; a later one has its first block where the part before has it.
    if (index > 0)
        part.Offset = fPartOffset -= layout->blockBoundingRect(fDoc->begin()).top();
    BuildBands(last ? std::numeric_limits<int>::max() : fStarts[index] - from);
    part.TableCount = int(fTables.size()) - part.TablesFrom;
    if (!last)
        fPartOffset += layout->blockBoundingRect(fDoc->findBlock(fStarts[index] - from)).top();
    return true;
}

void TRichPager::DropParts()
{
    // Every band and table of the parts made so far goes, the tables' blocks before their documents.
    fBands.clear();
    fTables.clear();
    fHeld.clear();
    while (!fParts.empty())
        fParts.pop_back();
    fStarts.clear();
    fNextPart = 0;
    fPartOffset = 0;
    fBreakPending = false;
    fFurthest = 0;
}

bool TRichPager::LayOutInParts(const QTextDocument &document, qreal width, bool prepare)
{
    fStarts = PartStarts(document);
    if (fStarts.empty())
        return false;
    for (size_t i = 0; i <= fStarts.size(); ++i)
        if (!AddPart(document, i, width, prepare)) {
            DropParts(); // kept whole instead
            return false;
        }
    fStarts.clear();
    return true;
}

void TRichPager::HoldPart(size_t index) const
{
    if (!fSource || index == 0)
        return;
    if (const auto held = std::find(fHeld.begin(), fHeld.end(), index); held != fHeld.end()) {
        fHeld.erase(held);
        fHeld.push_back(index);
        return;
    }
    TPart &part = fParts[index];
    std::unique_ptr<QTextDocument> copy = CopyOfPart(*fSource, part.Base, part.Through);
    if (!copy)
        return; // it was copied once, so it copies again; drawn without it, should it not
    // Laid out as it was the first time, its tab stops settled again: the same lines in the same places.
    SetUpLayout(*copy, true, fDevice, fParts.front().Doc->documentLayout(), fWidth);
    copy->size();
    tabstops::SkipReachedStops(*copy);
    QAbstractTextDocumentLayout &layout = *copy->documentLayout();
    int table = part.TablesFrom;
    for (QTextFrame *frame : copy->rootFrame()->childFrames()) {
        QTextTable *t = qobject_cast<QTextTable *>(frame);
        if (table >= part.TablesFrom + part.TableCount)
            break;
        if (!t || t->rows() == 0)
            continue;
        if (std::unique_ptr<TTablePaint> own = TTablePaint::Record(*t, layout))
            fTables[size_t(table++)] = std::move(own);
    }
    part.Own = std::move(copy);
    part.Doc = part.Own.get();
    fHeld.push_back(index);
}

void TRichPager::LetGoParts(size_t keepFrom, size_t keepTo) const
{
    if (!fSource)
        return;
    for (size_t i = 0; i < fHeld.size() && fHeld.size() > kHeldParts;) {
        const size_t index = fHeld[i];
        if (index >= keepFrom && index <= keepTo) {
            ++i;
            continue;
        }
        TPart &part = fParts[index];
        for (int t = part.TablesFrom; t < part.TablesFrom + part.TableCount; ++t)
            fTables[size_t(t)].reset();
        part.Doc = nullptr;
        part.Own.reset();
        fHeld.erase(fHeld.begin() + qsizetype(i));
    }
}

int TRichPager::PartsLaidOut() const
{
    return int(std::count_if(fParts.begin(), fParts.end(), [](const TPart &part) { return part.Doc != nullptr; }));
}

void TRichPager::SetTextEnds(const QTextDocument &document)
{
    fTextEnd = fTextEndStripped = std::max(0, document.characterCount() - 1);
    while (fTextEndStripped > 0 && IsBlankCode(document.characterAt(fTextEndStripped - 1)))
        --fTextEndStripped;
}

bool TRichPager::LayOutSome(qint64 nanoseconds)
{
    // A stretch of this many characters is laid out, its tab stops settled and its bands built at a time.
    constexpr int kStretch = 4000;
    if (fLaidOut)
        return true;
    QElapsedTimer clock;
    clock.start();
    if (fSource) {
        // A part a step; those laid out before it are let go but for the few kept.
        do {
            if (!AddPart(*fSource, fNextPart, fWidth, false)) {
                // Laid out whole instead, as a document without a place to cut.
                QTextDocument &whole = const_cast<QTextDocument &>(*fSource);
                DropParts();
                fSource = nullptr;
                StartSteppingInPlace(whole);
                return LayOutSome(std::max<qint64>(0, nanoseconds - clock.nsecsElapsed()));
            }
            fHeld.push_back(fNextPart++);
            LetGoParts(fParts.size() - 1, fParts.size() - 1);
        } while (fNextPart <= fStarts.size() && clock.nsecsElapsed() < nanoseconds);
        if (fNextPart > fStarts.size()) {
            fLaidOut = true;
            fDoc = fParts.front().Doc;
            fBands.shrink_to_fit(); // a band a line of a long document: the room its growth left goes
        }
        return fLaidOut;
    }
    QAbstractTextDocumentLayout *layout = fDoc->documentLayout();
    const int total = fDoc->characterCount();
    do {
        const QTextBlock from = fDoc->findBlock(fLaidTo);
        const QTextBlock last = fDoc->findBlock(std::min(total - 1, fLaidTo + kStretch));
        layout->blockBoundingRect(last);
        tabstops::SkipReachedStops(*fDoc, from, last.next());
        fLaidTo = last.position() + last.length();
        BuildBands(fLaidTo);
    } while (fLaidTo < total && clock.nsecsElapsed() < nanoseconds);
    if (fLaidTo >= total) {
        BuildBands(std::numeric_limits<int>::max());
        fLaidOut = true;
        fHold.reset();
    }
    return fLaidOut;
}

TRichPager::~TRichPager()
{
    // The tables' blocks before their documents, the later parts before the first, whose layout holds the
    // pictures' handler they share.
    fTables.clear();
    while (!fParts.empty())
        fParts.pop_back();
}

void TRichPager::BuildBands(int upTo)
{
    QAbstractTextDocumentLayout *layout = fDoc->documentLayout();
    bool &breakPending = fBreakPending;
    const size_t known = fBands.size();
    const int part = int(fParts.size()) - 1, base = fParts.back().Base;
    const qreal offset = fParts.back().Offset;
    for (QTextFrame::iterator &it = fNextItem; !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            if (frame->lastPosition() >= upTo)
                break;
            const QRectF frameRect = layout->frameBoundingRect(frame);
            QTextTable *table = qobject_cast<QTextTable *>(frame);
            const bool before = breakPending || BreaksBefore(frame->frameFormat());
            breakPending = BreaksAfter(frame->frameFormat());
            if (!table || table->rows() == 0) {
                fBands.push_back({frame->firstPosition(), frameRect.top(), frameRect.bottom(), before, false});
                continue;
            }
            const int rows = table->rows(), cols = table->columns();
            std::vector<qreal> tops(rows, frameRect.bottom());
            std::vector<bool> joined(rows, false);
            std::vector<int> starts(rows, frame->lastPosition());
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (!cell.isValid() || cell.row() != r || cell.column() != c)
                        continue;
                    for (int s = r; s < r + cell.rowSpan() - 1 && s < rows; ++s)
                        joined[s] = true;
                    const QTextBlock first = cell.firstCursorPosition().block();
                    const QRectF br = layout->blockBoundingRect(first);
                    const qreal pad = cell.format().toTableCellFormat().topPadding() + table->format().border() +
                                      table->format().cellSpacing();
                    tops[r] = std::min(tops[r], br.top() - pad * fDevice->logicalDpiY() / 96.0);
                    starts[r] = std::min(starts[r], cell.firstPosition());
                }
            tops[0] = frameRect.top();
            for (int r = 1; r < rows; ++r)
                tops[r] = std::max(tops[r], tops[r - 1]);
            // Tables are drawn from cell rectangles recorded here, once, where the layout's own drawing would look
            // every cell up again on every page.
            int paint = -1;
            if (std::unique_ptr<TTablePaint> own = TTablePaint::Record(*table, *layout)) {
                paint = int(fTables.size());
                fTables.push_back(std::move(own));
            }
            for (int r = 0; r < rows; ++r) {
                const qreal bottom = r + 1 < rows ? tops[r + 1] : frameRect.bottom();
                fBands.push_back({r == 0 ? frame->firstPosition() - 1 : starts[r], tops[r], bottom, r == 0 && before,
                                  joined[r], 0, paint, r});
            }
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (block.isValid() && block.position() + block.length() > upTo)
            break;
        if (!block.isValid() || !block.isVisible())
            continue;
        const QTextLayout *tl = block.layout();
        const QRectF br = layout->blockBoundingRect(block);
        const QRectF lbr = tl->boundingRect();
        const bool before = breakPending || BreaksBefore(block.blockFormat());
        breakPending = BreaksAfter(block.blockFormat());
        const bool keep = block.blockFormat().boolProperty(rtf::KeepWithNext);
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            const qreal top = br.top() + line.y() - lbr.top();
            fBands.push_back({block.position() + line.textStart(), top, top + line.height(), i == 0 && before, keep});
        }
    }
    // A row whose cells all continue from the row above starts at the table's end: the search goes by the
    // furthest start so far, which only grows.
    for (size_t i = known; i < fBands.size(); ++i) {
        TBand &band = fBands[i];
        band.Start += base;
        band.Top += offset;
        band.Bottom += offset;
        band.Part = part;
        band.StartsBy = fFurthest = std::max(fFurthest, band.Start);
    }
}

int TRichPager::TextEnd(bool stripSpaces) const
{
    return stripSpaces ? fTextEndStripped : fTextEnd;
}

int TRichPager::BandAt(int position) const
{
    // The band that holds the position: the last one starting at or before it. The bands come in document order,
    // so each page of a long document finds its first band without walking all those before it.
    const auto after = std::upper_bound(fBands.begin(), fBands.end(), position,
                                        [](int p, const TBand &band) { return p < band.StartsBy; });
    return after == fBands.begin() ? 0 : int(after - fBands.begin()) - 1;
}

TPageFit TRichPager::Measure(int start, qreal height, int end) const
{
    TPageFit fit;
    fit.Start = start;
    fit.End = start;
    if (fBands.empty() || start >= end) {
        fit.End = std::max(start, std::min(end, start));
        return fit;
    }
    const int first = BandAt(start);
    const qreal top = fBands[first].Top;
    int last = first; // bands [first, last) taken
    int lastSafe = first;
    for (int i = first; i < int(fBands.size()) && fBands[i].Start < end; ++i) {
        if (i > first && fBands[i].BreakBefore)
            break;
        if (fBands[i].Bottom - top > height + 0.01 && i > first)
            break;
        last = i + 1;
        if (!fBands[i].KeepWithNext)
            lastSafe = last;
    }
    // Rows joined by a spanning cell stay together unless they alone are taller than the space.
    if (lastSafe > first && lastSafe < last)
        last = lastSafe;
    fit.FirstBand = first;
    fit.LastBand = last;
    fit.Top = top;
    fit.Height = fBands[last - 1].Bottom - top;
    fit.Forced = fit.Height > height + 0.01;
    fit.End = last < int(fBands.size()) ? std::min(fBands[last].Start, end) : end;
    fit.More = fit.End < end;
    if (fit.End <= start) { // never stand still
        fit.End = end;
        fit.More = false;
    }
    return fit;
}

void TRichPager::Render(QPainter &painter, const TPageFit &fit, const QPointF &topLeft, qreal width,
                        const QColor &fill) const
{
    if (fit.LastBand <= fit.FirstBand)
        return;
    const qreal top = fit.Top;
    const qreal height = fit.Height;
    painter.save();
    if (fill.isValid())
        painter.fillRect(QRectF(topLeft, QSizeF(width, height)), fill);
    painter.translate(topLeft.x(), topLeft.y() - top);
    painter.setClipRect(QRectF(-width, top, 3 * width, height), Qt::IntersectClip);
    // Lines and blocks that only touch the fitted stretch are not drawn at all: clipped away they would still be
    // in a PDF's text. The text between tables is drawn by the layout, clear of the tables it draws no more.
    // Clips are in the layout of the band's part, which lies Offset below the whole's top.
    const auto clipOf = [&](qreal from, qreal to, qreal offset) {
        return QRectF(-width, from - offset, 3 * width, to - from);
    };
    const auto partOf = [&](int band) -> const TPart & { return fParts[size_t(fBands[size_t(band)].Part)]; };
    const auto tableFrame = [&](int band) {
        const TTablePaint *paint = fTables[size_t(fBands[size_t(band)].Table)].get();
        return paint ? paint->Frame().translated(0, partOf(band).Offset) : QRectF();
    };
    // The parts the page shows, laid out again where they were let go.
    const size_t firstPart = size_t(fBands[size_t(fit.FirstBand)].Part);
    const size_t lastPart = size_t(fBands[size_t(fit.LastBand - 1)].Part);
    for (size_t p = firstPart; p <= lastPart; ++p)
        HoldPart(p);
    for (int i = fit.FirstBand; i < fit.LastBand;) {
        const int table = fBands[size_t(i)].Table, partIndex = fBands[size_t(i)].Part;
        int j = i + 1;
        while (j < fit.LastBand && fBands[size_t(j)].Part == partIndex &&
               (fBands[size_t(j)].Table == table || (table < 0 && fBands[size_t(j)].Table < 0)))
            ++j;
        const TPart &part = fParts[size_t(partIndex)];
        if (!part.Doc) {
            i = j;
            continue;
        }
        QAbstractTextDocumentLayout *layout = part.Doc->documentLayout();
        qreal from = (i == fit.FirstBand ? top : fBands[size_t(i)].Top) + 0.5;
        qreal to = (j == fit.LastBand ? top + height : fBands[size_t(j - 1)].Bottom) - 0.5;
        const bool shifted = !qFuzzyIsNull(part.Offset);
        if (shifted) {
            painter.save();
            painter.translate(0, part.Offset);
        }
        if (table >= 0 && fTables[size_t(table)]) {
            const QRectF root = layout->frameBoundingRect(part.Doc->rootFrame());
            fTables[size_t(table)]->Draw(painter, fBands[size_t(i)].Row, fBands[size_t(j - 1)].Row + 1,
                                         clipOf(from, to, part.Offset) & root);
        } else {
            if (i > fit.FirstBand && fBands[size_t(i - 1)].Table >= 0)
                from = std::max(from, tableFrame(i - 1).bottom() + 1);
            if (j < fit.LastBand && fBands[size_t(j)].Table >= 0)
                to = std::min(to, tableFrame(j).top() - 1);
            if (to > from) {
                QAbstractTextDocumentLayout::PaintContext context;
                context.clip = clipOf(from, to, part.Offset);
                context.palette.setColor(QPalette::Text, Qt::black);
                layout->draw(&painter, context);
            }
        }
        if (shifted)
            painter.restore();
        i = j;
    }
    painter.restore();
    LetGoParts(firstPart, lastPart);
}

QList<TPageFit> TRichPager::Paginate(qreal pageHeight, bool stripSpaces) const
{
    QList<TPageFit> pages;
    PaginateSoFar(pages, pageHeight, stripSpaces);
    return pages;
}

bool TRichPager::PaginateSoFar(QList<TPageFit> &pages, qreal pageHeight, bool stripSpaces) const
{
    if (!pages.isEmpty() && !pages.last().More)
        return true;
    const int end = TextEnd(stripSpaces);
    int position = pages.isEmpty() ? 0 : pages.last().End;
    for (;;) {
        const TPageFit fit = Measure(position, pageHeight, end);
        // A page that runs to the last band built may take more of what is still to be laid out.
        if (!fLaidOut && fit.LastBand >= int(fBands.size()))
            return false;
        pages.append(fit);
        position = fit.End;
        if (!fit.More || position >= end)
            return true;
    }
}

qreal TRichPager::DefaultLineHeight() const
{
    return QFontMetricsF(fParts.empty() ? fDoc->defaultFont() : fParts.front().Doc->defaultFont(), fDevice).height();
}
