#include "document/RichEditPreview.h"

#include "data/Defaults.h"
#include "document/PrintSpool.h"
#include "document/PrinterRegistry.h"
#include "document/RichPageView.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfPicture.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <limits>
#include <malloc.h>
#include <mutex>
#include <thread>

namespace
{

// The pages are laid out once at this resolution and drawn scaled for the screen, a printer or a PDF file, so
// every output shows the same pages.
constexpr int kLayoutDpi = 1200;

// RTF's own defaults for margins a file does not give.
constexpr int kDefaultMarginLR = 1800;
constexpr int kDefaultMarginTB = 1440;
// Papers that differ by less than this (twips) are the same paper measured two ways.
constexpr int kPaperSlackTwips = 30;

// A longer file shows its first pages from this much of its start while the rest is read in the background:
// enough for the first pages of a report full of charts, little enough to read and lay out at once.
constexpr qsizetype kHeadBytes = 512 * 1024;
// The same for a document: the characters of its start that are written and read back for its first pages.
constexpr int kHeadCharacters = 30000;

TOvRichEditPreview *gCurrent = nullptr;
QString gTempFolder;

double TwipsToLayout(int twips)
{
    return twips * double(kLayoutDpi) / 1440.0;
}

const struct {
    const char *Text;
    int Zoom; // 0 page width, -1 whole page
} kZooms[] = {{"25%", 25},   {"50%", 50},   {"75%", 75},       {"100%", 100},     {"150%", 150},
              {"200%", 200}, {"400%", 400}, {"Page Width", 0}, {"Whole Page", -1}};

// A copy of a document made a stretch at a time, as QTextDocument::clone makes it at once. A stretch ends at the
// end of a paragraph outside every table, frame and list, so each of them is copied whole, with the pictures
// its text shows.
class TSteppedCopy
{
public:
    explicit TSteppedCopy(const QTextDocument &source) : fSource(source), fCopy(std::make_unique<QTextDocument>())
    {
        // Only written and thrown away: an undo step for every stretch would be held for nothing.
        fCopy->setUndoRedoEnabled(false);
        fCopy->setDefaultFont(source.defaultFont());
        fCopy->setIndentWidth(source.indentWidth());
        fCopy->setDefaultTextOption(source.defaultTextOption());
        fCopy->setDocumentMargin(source.documentMargin());
    }

    bool Done() const { return fCopied >= fSource.characterCount() - 1; }

    // Copies stretches up to (at least) `characters` from the start, or for about `nanoseconds`; true when the
    // whole document is copied.
    bool CopyUpTo(int characters) { return Copy(characters, -1); }
    bool CopySome(qint64 nanoseconds) { return Copy(std::numeric_limits<int>::max(), nanoseconds); }

    std::unique_ptr<QTextDocument> Take()
    {
        fCopy->rootFrame()->setFrameFormat(fSource.rootFrame()->frameFormat());
        return std::move(fCopy);
    }

private:
    // Each stretch copied holds about this many characters.
    static constexpr int kStretch = 20000;

    bool Copy(int characters, qint64 nanoseconds)
    {
        QElapsedTimer clock;
        clock.start();
        QTextDocument &source = const_cast<QTextDocument &>(fSource);
        const int end = source.characterCount() - 1;
        while (!Done() && fCopied < characters && (nanoseconds < 0 || clock.nsecsElapsed() < nanoseconds)) {
            QTextCursor at(&source);
            at.setPosition(std::min({end, fCopied + kStretch, characters}));
            for (bool moved = true; moved && at.position() < end;) {
                moved = false;
                if (QTextFrame *frame = at.currentFrame(); frame && frame != source.rootFrame()) {
                    while (frame->parentFrame() != source.rootFrame())
                        frame = frame->parentFrame();
                    at.setPosition(std::min(frame->lastPosition() + 1, end));
                    moved = true;
                }
                if (const QTextList *list = at.block().textList()) {
                    const QTextBlock item = list->item(list->count() - 1);
                    if (item.position() + item.length() - 1 > at.position()) {
                        at.setPosition(std::min(item.position() + item.length() - 1, end));
                        moved = true;
                    }
                }
            }
            at.movePosition(QTextCursor::EndOfBlock);
            // From the paragraph mark that ends what is copied already, so the stretch starts a paragraph.
            QTextCursor stretch(&source);
            stretch.setPosition(fCopied);
            stretch.setPosition(at.position(), QTextCursor::KeepAnchor);
            QTextCursor into(fCopy.get());
            into.movePosition(QTextCursor::End);
            into.insertFragment(QTextDocumentFragment(stretch));
            CopyImages(source, *fCopy, fCopied, at.position());
            fCopied = at.position();
        }
        return Done();
    }

    const QTextDocument &fSource;
    std::unique_ptr<QTextDocument> fCopy;
    int fCopied = 0;
};

} // namespace

// The whole file still to be written, read and paged after its first pages are shown. The file is written and
// read on a thread of its own, from a copy of the document, so the window answers meanwhile; it is laid out and
// paged on this thread, in the event loop, a stretch between events: text shaping on a second thread beside the
// window's own is not safe with the fonts it shares.
struct TOvRichEditPreview::TPagingJob {
    bool Write = false;                    // the rich edit's document is written to FileName first
    std::unique_ptr<QTextDocument> Source; // a copy of it, which the worker writes
    std::unique_ptr<TSteppedCopy> Copying; // that copy while it is made, a stretch between events
    QByteArray PageWords;
    QString FileName;
    QByteArray Bytes; // the whole file, when it is not read from FileName
    QSizeF Area;
    std::unique_ptr<TRichDocument> Document; // read, not yet paged
    QString SaveError;                       // why the file could not be written
    QString ReadError;                       // why the document could not be read for the preview
    TPaged Paged;                            // the whole file, laid out and paged a stretch at a time
    std::atomic<bool> Cancelled{false};
    bool Started = false;          // the worker has been started
    std::atomic<bool> Done{false}; // the worker has finished: Bytes, Document and SaveError are set
    std::future<void> Finished;    // set when the worker has been given the job

    ~TPagingJob()
    {
        Cancelled = true;
        if (Finished.valid())
            Finished.wait();
    }
};

namespace
{

// The one thread that writes and reads the previews' files, kept while the program runs. A thread made for each
// preview is given an allocation arena of its own, and the pages that each such arena keeps after its thread has
// gone add up preview after preview.
class TPreviewWorker
{
public:
    static TPreviewWorker &Instance()
    {
        static TPreviewWorker worker;
        return worker;
    }

    // Runs the work on the thread after what was given before; the future is set when it has run.
    std::future<void> Run(std::function<void()> work)
    {
        std::packaged_task<void()> task(std::move(work));
        std::future<void> done = task.get_future();
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            if (!fThread.joinable())
                fThread = std::thread([this] { Loop(); });
            fQueue.push_back(std::move(task));
        }
        fWake.notify_one();
        return done;
    }

    TPreviewWorker(const TPreviewWorker &) = delete;
    TPreviewWorker &operator=(const TPreviewWorker &) = delete;

private:
    TPreviewWorker() = default;
    ~TPreviewWorker()
    {
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            fStop = true;
        }
        fWake.notify_one();
        if (fThread.joinable())
            fThread.join();
    }

    void Loop()
    {
        for (;;) {
            std::packaged_task<void()> task;
            {
                std::unique_lock<std::mutex> lock(fMutex);
                fWake.wait(lock, [this] { return fStop || !fQueue.empty(); });
                if (fQueue.empty())
                    return;
                task = std::move(fQueue.front());
                fQueue.pop_front();
            }
            task();
        }
    }

    std::mutex fMutex;
    std::condition_variable fWake;
    std::deque<std::packaged_task<void()>> fQueue;
    bool fStop = false;
    std::thread fThread;
};

} // namespace

namespace
{

// The preview's document is only shown and printed: its pictures stay encoded until they are painted, sharing
// the bytes of those the document it was written from holds.
std::unique_ptr<TRichDocument> MakeShownDocument()
{
    // Nothing edits it: the undo steps of its reading and of its readying for the device would be held for nothing.
    auto document = std::make_unique<TRichDocument>();
    document->Document().setUndoRedoEnabled(false);
    return document;
}

std::unique_ptr<TRichDocument> ReadDocument(const QByteArray &bytes, const QSet<QByteArray> *pictures = nullptr)
{
    std::unique_ptr<TRichDocument> document = MakeShownDocument();
    if (!bytes.isEmpty())
        document->LoadRtf(bytes, rtf::TRtfReadOptions{true, pictures});
    return document;
}

// The encoded pictures a document shows.
QSet<QByteArray> EncodedPictures(const QTextDocument &doc)
{
    QSet<QByteArray> pictures;
    QSet<QString> names;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat() || names.contains(f.toImageFormat().name()))
                continue;
            names.insert(f.toImageFormat().name());
            const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
            if (rtf::IsEncodedPicture(resource))
                pictures.insert(resource.toByteArray());
        }
    return pictures;
}

// A copy of the start of a document, to the end of the paragraph that holds `characters` (or of the table or
// list that holds it), with the pictures it shows; null when that is the whole document.
std::unique_ptr<QTextDocument> HeadOf(const QTextDocument &doc, int characters)
{
    TSteppedCopy head(doc);
    if (head.CopyUpTo(characters))
        return nullptr;
    return head.Take();
}

} // namespace

TOvRichEditPreview::TOvRichEditPreview(QWidget *owner) : TfrmBaseSizeableDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("OvRichEditPreview"));
    setWindowTitle(QStringLiteral("Preview"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(857, 692);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tlbPreview = build.Make<QToolBar>(QStringLiteral("tlbPreview"));
    tlbPreview->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(tlbPreview);
    fView = new TRichPageView(this);
    layout->addWidget(fView, 1);

    const auto action = [this](const char *name, const QString &text, const QKeySequence &key = QKeySequence()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        tlbPreview->addAction(a);
        return a;
    };
    actPrint = action("actPrint", QStringLiteral("&Print..."), QKeySequence::Print);
    actSavePdf = action("actSavePdf", QStringLiteral("Save as P&DF..."));
    tlbPreview->addSeparator();
    actFirstPage = action("actFirstPage", QStringLiteral("&First"));
    actPriorPage = action("actPriorPage", QStringLiteral("P&revious"));
    lblPage = build.Label(QStringLiteral("lblPage"));
    lblPage->setContentsMargins(8, 0, 8, 0);
    tlbPreview->addWidget(lblPage);
    actNextPage = action("actNextPage", QStringLiteral("&Next"));
    actLastPage = action("actLastPage", QStringLiteral("&Last"));
    tlbPreview->addSeparator();
    actZoomOut = action("actZoomOut", QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut);
    cbxZoom = build.Combo(QStringLiteral("cbxZoom"));
    for (const auto &z : kZooms)
        cbxZoom->addItem(QLatin1String(z.Text), z.Zoom);
    tlbPreview->addWidget(cbxZoom);
    actZoomIn = action("actZoomIn", QStringLiteral("Zoom &In"), QKeySequence::ZoomIn);
    tlbPreview->addSeparator();
    actClose = action("actClose", QStringLiteral("&Close"));

    connect(actPrint, &QAction::triggered, this, &TOvRichEditPreview::PrintClick);
    connect(actSavePdf, &QAction::triggered, this, &TOvRichEditPreview::SavePdfClick);
    connect(actFirstPage, &QAction::triggered, fView, &TRichPageView::FirstPage);
    connect(actPriorPage, &QAction::triggered, fView, &TRichPageView::PriorPage);
    connect(actNextPage, &QAction::triggered, fView, &TRichPageView::NextPage);
    connect(actLastPage, &QAction::triggered, fView, &TRichPageView::LastPage);
    connect(actZoomIn, &QAction::triggered, fView, &TRichPageView::ZoomIn);
    connect(actZoomOut, &QAction::triggered, fView, &TRichPageView::ZoomOut);
    connect(actClose, &QAction::triggered, this, [this] { done(mrCancel); });
    connect(cbxZoom, &QComboBox::activated, this, &TOvRichEditPreview::ZoomChosen);
    connect(fView, &TRichPageView::CurrentPageChanged, this, [this] { UpdatePageControls(); });
    connect(fView, &TRichPageView::ZoomChanged, this, [this](int zoom) {
        if (fView->ZoomMode() == TRichPageView::zmPercent) {
            const int index = cbxZoom->findData(zoom);
            if (index >= 0)
                cbxZoom->setCurrentIndex(index);
            else
                cbxZoom->setEditText(QStringLiteral("%1%").arg(zoom));
        }
    });
    cbxZoom->setCurrentIndex(cbxZoom->findData(-1));
    UpdatePageControls();
}

TOvRichEditPreview::~TOvRichEditPreview()
{
    Finish();
}

TOvRichEditPreview *TOvRichEditPreview::Current()
{
    return gCurrent;
}

QString TOvRichEditPreview::TempFolder()
{
    if (!gTempFolder.isEmpty())
        return gTempFolder;
    return GetLocalAppDataFolder(false, QStringLiteral("RTF"));
}

void TOvRichEditPreview::SetTempFolder(const QString &folder)
{
    gTempFolder = folder;
    if (!gTempFolder.isEmpty() && !gTempFolder.endsWith(QLatin1Char('/')))
        gTempFolder += QLatin1Char('/');
}

void TOvRichEditPreview::RemoveStaleFiles()
{
    // Only names the preview gives its files (eight hexadecimal digits), and never the open preview's.
    const QDir dir(TempFolder());
    static const QRegularExpression name(QStringLiteral("^[0-9A-Fa-f]{8}\\.rtf$"));
    for (const QString &file : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files)) {
        if (!name.match(file).hasMatch())
            continue;
        const QString path = dir.filePath(file);
        if (gCurrent && QFileInfo(gCurrent->fFileName) == QFileInfo(path))
            continue;
        QFile::remove(path);
    }
}

void TOvRichEditPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && actClose->isEnabled()) {
        actClose->trigger();
        event->accept();
        return;
    }
    TfrmBaseSizeableDialog::keyPressEvent(event);
}

void TOvRichEditPreview::showEvent(QShowEvent *event)
{
    TfrmBaseSizeableDialog::showEvent(event);
    if (!fStarted) {
        fStarted = true;
        Start();
    }
}

void TOvRichEditPreview::Start()
{
    // One preview at a time: an earlier one still open is closed first.
    if (gCurrent && gCurrent != this)
        gCurrent->done(mrCancel);
    gCurrent = this;
    if (fFileName.isEmpty()) {
        fOwnsFile = true;
        if (gTempFolder.isEmpty()) {
            fFileName = GetUniqueTempFileName(QStringLiteral(".rtf"), QStringLiteral("RTF"));
        } else {
            QDir().mkpath(gTempFolder);
            fFileName = UniqueFileNameIn(gTempFolder, QStringLiteral(".rtf"));
        }
    }
    if (fRichEdit) {
        // A long document shows its first pages from a copy of its start, written and read back as the whole
        // will be; the whole file is written and read beside the window after that.
        if (std::unique_ptr<QTextDocument> head = HeadOf(*fRichEdit->document(), kHeadCharacters)) {
            const QByteArray words = fRichEdit->PageSetupWords();
            ShowHead(TOvRichEdit::RtfWithPageSetup(*head, words), [this, words](TPagingJob &job) {
                job.Write = true;
                job.PageWords = words;
                job.FileName = fFileName;
            });
            StartAction();
            return;
        }
        TPromptNote failure;
        if (!fRichEdit->SaveWithMargins(fFileName, false, &failure)) {
            ShowErrorDialog(failure.Text, failure.Detail, 0);
            if (fOwnsFile)
                QFile::remove(fFileName);
            fFileName.clear();
        }
    } else if (!QFileInfo::exists(fFileName)) {
        fFileName.clear();
    }
    LoadFile();
    StartAction();
}

void TOvRichEditPreview::StartAction()
{
    if (fStartAction == reaPrint)
        QTimer::singleShot(0, this, &TOvRichEditPreview::PrintClick);
}

// Laid out and paged at the layout resolution; runs on any thread, as what it makes is its own.
static TOvRichEditPreview::TPaged PageDocument(std::unique_ptr<TRichDocument> document, const QSizeF &area)
{
    TOvRichEditPreview::TPaged paged;
    paged.Document = std::move(document);
    paged.LayoutDevice = std::make_unique<QImage>(MakeLayoutDevice(kLayoutDpi));
    // The document read from the file is the preview's alone: paged as it is, without a copy.
    paged.Pager = std::make_unique<TRichPager>(paged.Document->Document(), paged.LayoutDevice.get(), area.width(),
                                               TRichPager::TInPlace{});
    paged.Pages = paged.Pager->Paginate(area.height(), true);
    return paged;
}

void TOvRichEditPreview::LoadFile()
{
    QByteArray bytes;
    if (!fFileName.isEmpty()) {
        QFile file(fFileName);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    // A long file: its start first (paper and margins come at the top), cut at the end of a paragraph, so not
    // inside a picture.
    const qsizetype par = bytes.size() > kHeadBytes ? bytes.lastIndexOf("\\par\r\n", kHeadBytes) : -1;
    if (par > 0) {
        const QByteArray head = bytes.left(par + 6) + "}";
        ShowHead(head, [&bytes](TPagingJob &job) { job.Bytes = std::move(bytes); });
        return;
    }
    std::unique_ptr<TRichDocument> document = ReadDocument(bytes);
    const QSizeF area = SetPaper(document->PageSetup());
    Show(PageDocument(std::move(document), area));
}

void TOvRichEditPreview::ShowHead(const QByteArray &head, const std::function<void(TPagingJob &)> &rest)
{
    std::unique_ptr<TRichDocument> document = ReadDocument(head);
    const QSizeF area = SetPaper(document->PageSetup());
    TPaged first = PageDocument(std::move(document), area);
    fPaging = std::make_unique<TPagingJob>();
    fPaging->Area = area;
    rest(*fPaging);
    // Its pages up to the last two are the whole document's own, since what follows them cannot change them;
    // without three, the window waits for the whole.
    if (first.Pages.size() < 3) {
        TakePaging(true);
        return;
    }
    first.Pages.resize(first.Pages.size() - 2);
    Show(std::move(first));
    // Once the window has shown the first page.
    QTimer::singleShot(0, this, [this] { StartWorker(false); });
}

void TOvRichEditPreview::StartWorker(bool wait)
{
    // The time one step of the copy may keep the window from answering.
    constexpr qint64 kStepNanoseconds = 40'000'000;
    TPagingJob *job = fPaging.get();
    if (!job || job->Started)
        return;
    if (job->Write && fRichEdit && !job->Source) {
        // The copy the worker writes is made here, after the first page is shown, a stretch between events.
        if (!job->Copying)
            job->Copying = std::make_unique<TSteppedCopy>(*fRichEdit->document());
        if (!job->Copying->CopySome(wait ? std::numeric_limits<qint64>::max() : kStepNanoseconds)) {
            QTimer::singleShot(0, this, [this] { StartWorker(false); });
            return;
        }
        job->Source = job->Copying->Take();
        job->Copying.reset();
    }
    job->Started = true;
    QThread *interface = thread();
    job->Finished = TPreviewWorker::Instance().Run([this, job, interface] {
        // Nothing may leave a thread's function: what fails is taken back to the window with the rest.
        try {
            if (job->Source) {
                // Written to the file as it is made and read back from it, so the report's text is never held
                // whole; only a file that cannot be written is made in memory, for the pages to show all the same.
                // The pictures read back are the report's own, and share its bytes.
                bool saved = false;
                try {
                    TOvRichEdit::SaveRtfWithPageSetup(*job->Source, job->PageWords, job->FileName);
                    saved = true;
                } catch (const EFCreateError &error) {
                    job->SaveError = error.Message();
                    job->Bytes = TOvRichEdit::RtfWithPageSetup(*job->Source, job->PageWords);
                }
                const QSet<QByteArray> pictures = EncodedPictures(*job->Source);
                // The copy is this job's alone and takes no events, so it may go here, before the file is read;
                // its pages go back to the system, as the document read next is made on this thread, whose
                // allocations would not take them.
                job->Source.reset();
                malloc_trim(0);
                if (saved && !job->Cancelled) {
                    std::unique_ptr<TRichDocument> document = MakeShownDocument();
                    if (document->LoadRtfFile(job->FileName, rtf::TRtfReadOptions{true, &pictures}))
                        job->Document = std::move(document);
                    else
                        job->ReadError = QStringLiteral("Cannot open file \"%1\".").arg(job->FileName);
                } else if (!job->Cancelled) {
                    job->Document = ReadDocument(std::exchange(job->Bytes, QByteArray()), &pictures);
                }
            } else if (!job->Cancelled) {
                job->Document = ReadDocument(std::exchange(job->Bytes, QByteArray()));
            }
            if (job->Document) {
                TRichPager::PrepareForDevice(job->Document->Document(), kLayoutDpi, job->Area.width());
                job->Document->Document().moveToThread(interface);
            }
        } catch (const std::exception &e) {
            job->ReadError = QString::fromUtf8(e.what());
        }
        job->Done = true;
        QMetaObject::invokeMethod(
            this, [this] { TakePaging(false); }, Qt::QueuedConnection);
    });
}

QSizeF TOvRichEditPreview::SetPaper(const rtf::TRtfPageSetup &page)
{
    fPaperW = page.PaperWidth;
    fPaperH = page.PaperHeight;
    if (fPaperW <= 0 || fPaperH <= 0) { // the current printer's paper, A4 without one
        const QSizeF inches = TPrinterRegistry::Instance().PaperSizeInches();
        fPaperW = int(std::lround(inches.width() * 1440));
        fPaperH = int(std::lround(inches.height() * 1440));
    }
    if (page.Landscape && fPaperW < fPaperH)
        std::swap(fPaperW, fPaperH);
    fMarginL = page.MarginLeft > 0 ? page.MarginLeft : kDefaultMarginLR;
    fMarginR = page.MarginRight > 0 ? page.MarginRight : kDefaultMarginLR;
    fMarginT = page.MarginTop > 0 ? page.MarginTop : kDefaultMarginTB;
    fMarginB = page.MarginBottom > 0 ? page.MarginBottom : kDefaultMarginTB;
    return QSizeF(TwipsToLayout(std::max(144, fPaperW - fMarginL - fMarginR)),
                  TwipsToLayout(std::max(144, fPaperH - fMarginT - fMarginB)));
}

void TOvRichEditPreview::Show(TPaged &&paged)
{
    const bool first = !fPager;
    fDocument = std::move(paged.Document);
    fPager = std::move(paged.Pager);
    fLayoutDevice = std::move(paged.LayoutDevice);
    fPages = std::move(paged.Pages);
    if (first) {
        fView->SetPages(int(fPages.size()), PaperInches(),
                        [this](int pageIndex, qreal dpi) { return RenderPage(pageIndex, dpi); });
        fView->SetZoomMode(TRichPageView::zmWholePage);
    } else {
        fView->SetPageCount(int(fPages.size()));
    }
    UpdatePageControls();
}

void TOvRichEditPreview::TakePaging(bool wait)
{
    // The time one step of the paging may keep the window from answering.
    constexpr qint64 kStepNanoseconds = 40'000'000;
    if (!fPaging)
        return;
    TPagingJob &job = *fPaging;
    if (!job.Started) {
        if (!wait)
            return;
        StartWorker(true);
    }
    if (!job.Paged.Pager) {
        if (!wait && !job.Done)
            return; // the worker says when it has finished
        job.Finished.wait();
        if (!job.Document) {
            const QString reason = job.ReadError;
            fPaging.reset();
            ShowErrorDialog(QStringLiteral("The preview could not be laid out."), reason, 0);
            return;
        }
        job.Paged.Document = std::move(job.Document);
        job.Paged.LayoutDevice = std::make_unique<QImage>(MakeLayoutDevice(kLayoutDpi));
        job.Paged.Pager = std::make_unique<TRichPager>(job.Paged.Document->Document(), job.Paged.LayoutDevice.get(),
                                                       job.Area.width(), TRichPager::TStepped{});
        if (!job.SaveError.isEmpty()) {
            // What is shown stays; only the file is missing, and the message says why.
            if (fOwnsFile)
                QFile::remove(fFileName);
            const QString file = fFileName;
            fFileName.clear();
            const EFCreateError error(job.SaveError);
            job.SaveError.clear();
            ShowErrorDialog(TOvRichEdit::SaveProblem(file), &error, 0);
            if (!fPaging)
                return;
        }
    }
    TRichPager &pager = *job.Paged.Pager;
    const bool laidOut = pager.LayOutSome(wait ? std::numeric_limits<qint64>::max() : kStepNanoseconds);
    pager.PaginateSoFar(job.Paged.Pages, job.Area.height(), true);
    if (!laidOut) {
        QTimer::singleShot(0, this, [this] { TakePaging(false); });
        return;
    }
    TPaged paged = std::move(job.Paged);
    fPaging.reset();
    Show(std::move(paged));
}

int TOvRichEditPreview::PageCount() const
{
    // The count is of every page: the paging of the whole file is finished first.
    const_cast<TOvRichEditPreview *>(this)->TakePaging(true);
    return int(fPages.size());
}

QSizeF TOvRichEditPreview::PaperInches() const
{
    return QSizeF(fPaperW / 1440.0, fPaperH / 1440.0);
}

QImage TOvRichEditPreview::RenderPage(int page, qreal dpi) const
{
    if (page >= fPages.size())
        const_cast<TOvRichEditPreview *>(this)->TakePaging(true);
    const QSize size(int(std::lround(fPaperW / 1440.0 * dpi)), int(std::lround(fPaperH / 1440.0 * dpi)));
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    if (!fPager || page < 0 || page >= fPages.size())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(dpi / kLayoutDpi, dpi / kLayoutDpi);
    fPager->Render(painter, fPages[page], QPointF(TwipsToLayout(fMarginL), TwipsToLayout(fMarginT)),
                   TwipsToLayout(fPaperW - fMarginL - fMarginR));
    return image;
}

bool TOvRichEditPreview::PrintTo(TPaintTarget &canvas, int from, int to, const QSizeF &paper) const
{
    const_cast<TOvRichEditPreview *>(this)->TakePaging(true);
    if (!fPager || fPages.isEmpty())
        return false;
    // Paper other than the one the preview shows: the text is laid out again on it, with the same margins, so
    // that no page runs into the bottom margin or leaves the paper.
    const int paperW = paper.isEmpty() ? fPaperW : int(std::lround(paper.width() * 1440));
    const int paperH = paper.isEmpty() ? fPaperH : int(std::lround(paper.height() * 1440));
    std::unique_ptr<TRichPager> relaid;
    QList<TPageFit> relaidPages;
    if (std::abs(paperW - fPaperW) > kPaperSlackTwips || std::abs(paperH - fPaperH) > kPaperSlackTwips) {
        // The document was made ready for the layout device when it was read: it is laid out as it stands.
        relaid = std::make_unique<TRichPager>(fDocument->Document(), fLayoutDevice.get(),
                                              TwipsToLayout(std::max(144, paperW - fMarginL - fMarginR)),
                                              TRichPager::TPrepared{});
        relaidPages = relaid->Paginate(TwipsToLayout(std::max(144, paperH - fMarginT - fMarginB)), true);
    }
    const TRichPager &pager = relaid ? *relaid : *fPager;
    const QList<TPageFit> &pages = relaid ? relaidPages : fPages;
    const int lineWidth = relaid ? paperW : fPaperW;
    if (to < 0 || to >= pages.size())
        to = int(pages.size()) - 1;
    from = std::max(0, from);
    if (!canvas.Active() && !canvas.Begin())
        return false;
    for (int i = from; i <= to; ++i) {
        if (i > from && !canvas.NewPage())
            return false;
        QPainter *painter = canvas.Painter();
        painter->save();
        const QPoint offset = canvas.Offset();
        painter->translate(-offset.x(), -offset.y());
        painter->scale(double(canvas.LogX()) / kLayoutDpi, double(canvas.LogY()) / kLayoutDpi);
        pager.Render(*painter, pages[i], QPointF(TwipsToLayout(fMarginL), TwipsToLayout(fMarginT)),
                     TwipsToLayout(lineWidth - fMarginL - fMarginR));
        painter->restore();
    }
    return true;
}

void TOvRichEditPreview::PrintClick()
{
    TPrintChoice choice;
    if (!ChoosePrint(this, PageCount(), fView->CurrentPage(),
                     fPaperW > fPaperH ? QPageLayout::Landscape : QPageLayout::Portrait, choice))
        return;
    QPrinter *printer = choice.Printer;
    const int from = choice.From, to = choice.To;
    TPrinterTarget target(printer);
    const bool printed = PrintTo(target, from, to, printer->pageLayout().fullRect(QPageLayout::Inch).size());
    // The print service answers when the job is handed over, at the end.
    const bool ended = target.End();
    if ((!printed || !ended) && !target.ErrorText().isEmpty())
        MessageDlg(target.ErrorText(), mtError, 0, mbOK);
}

void TOvRichEditPreview::SavePdfClick()
{
    TFileRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = QStringLiteral("Save as PDF");
    request.Filter = QStringLiteral("PDF files (*.pdf);;All files (*)");
    request.DefaultExt = QStringLiteral("pdf");
    request.OverwritePrompt = true;
    // Where the program's other outputs go, not wherever the program happened to start.
    request.InitialDir = Defaults->ExportFolder();
    request.Owner = this;
    const TFileAnswer answer = DialogService().ChooseFile(request);
    if (!answer.Accepted || answer.Files.isEmpty())
        return;
    TPdfTarget target(answer.Files.first(), QPageSize(PaperInches(), QPageSize::Inch),
                      fPaperW > fPaperH ? QPageLayout::Landscape : QPageLayout::Portrait);
    const bool printed = PrintTo(target);
    // The file is written at the end; a full disk shows only then.
    const bool ok = target.End() && printed;
    if (!ok)
        MessageDlg(QStringLiteral("Cannot write to: %1. Please check if you have sufficient permissions to write to "
                                  "this file.")
                       .arg(answer.Files.first()),
                   mtWarning, 0, mbOK);
}

void TOvRichEditPreview::ZoomChosen(int index)
{
    const int zoom = cbxZoom->itemData(index).toInt();
    if (zoom == 0)
        fView->SetZoomMode(TRichPageView::zmPageWidth);
    else if (zoom < 0)
        fView->SetZoomMode(TRichPageView::zmWholePage);
    else
        fView->SetZoom(zoom);
}

void TOvRichEditPreview::UpdatePageControls()
{
    // The pages known so far, while the rest are still being paged.
    const int count = int(fPages.size());
    const int page = fView->CurrentPage();
    lblPage->setText(QStringLiteral("Page %1 of %2").arg(count ? page + 1 : 0).arg(count));
    actFirstPage->setEnabled(count > 1 && page > 0);
    actPriorPage->setEnabled(count > 1 && page > 0);
    actNextPage->setEnabled(count > 1 && page < count - 1);
    actLastPage->setEnabled(count > 1 && page < count - 1);
    actPrint->setEnabled(count > 0);
    actSavePdf->setEnabled(count > 0);
}

void TOvRichEditPreview::done(int result)
{
    TfrmBaseSizeableDialog::done(result);
    if (!isVisible())
        Finish();
}

void TOvRichEditPreview::Finish()
{
    if (fFinished)
        return;
    fFinished = true;
    fPaging.reset();
    if (gCurrent == this)
        gCurrent = nullptr;
    // A file the caller named is the caller's: only the preview's own temporary file goes.
    if (fOwnsFile && !fFileName.isEmpty() && QFileInfo::exists(fFileName))
        QFile::remove(fFileName);
}
