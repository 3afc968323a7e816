#pragma once
// TOvRichEditPreview (unit OvRichEditPreview), the program's own paged "Preview" in place of the embedded
// word processor (DESIGN Decision 18): the document of a TOvRichEdit is saved as an RTF file with paper and
// margins, read back through the RTF reader (so the saved file is what is shown, \page honoured) and shown page
// by page as it will print, with zoom, page navigation, printing through the print dialog and saving as PDF.
// One preview at a time; its own temporary file goes when it closes, and those left by earlier runs at start-up;
// a file it is given to show stays.
// A long document shows its first pages as soon as its start is laid out: that start is written as RTF and read
// back on its own. The whole file is written and read after that on a thread beside the window, and paged in the
// event loop; the page count fills in when that is done.
#include "document/OvRichEdit.h"
#include "document/RichPaging.h"
#include "richtext/RtfReader.h"
#include "shell/BaseDialogForm.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class TRichDocument;
class TRichPageView;

class TOvRichEditPreview : public TfrmBaseSizeableDialog
{
    Q_OBJECT
public:
    explicit TOvRichEditPreview(QWidget *owner = nullptr);
    ~TOvRichEditPreview() override;

    // The document to show; not owned. Without one an existing FileName is shown.
    TOvRichEdit *RichEdit() const { return fRichEdit; }
    void SetRichEdit(TOvRichEdit *edit) { fRichEdit = edit; }
    TOvRichEditAction StartAction() const { return fStartAction; }
    void SetStartAction(TOvRichEditAction action) { fStartAction = action; }
    const QString &FileName() const { return fFileName; }
    void SetFileName(const QString &fileName) { fFileName = fileName; }

    // The preview open now, if any.
    static TOvRichEditPreview *Current();
    // Folder of the temporary files: the versioned local data folder's "RTF" unless a test set another.
    static QString TempFolder();
    static void SetTempFolder(const QString &folder);
    // Removes the temporary files that earlier runs left there.
    static void RemoveStaleFiles();

    // The document as shown: pages, paper (inches) and margins (twips). The count is of every page: it finishes
    // the paging of the whole file first.
    int PageCount() const;
    // Whether every page is known.
    bool PagingDone() const { return !fPaging; }
    QSizeF PaperInches() const;
    TRichPageView &PageView() const { return *fView; }
    // The document the pages are laid out from (read from the file); null before the preview starts.
    const TRichDocument *ShownDocument() const { return fDocument.get(); }
    // Page `page` (from 0) at a resolution, as the view shows it.
    QImage RenderPage(int page, qreal dpi) const;
    // Pages from..to (from 0, inclusive) onto a canvas: the same pages the view shows, scaled to its resolution;
    // or, on paper (inches, as it lies) other than the view's, the text laid out again on that paper.
    bool PrintTo(TPaintTarget &canvas, int from = 0, int to = -1, const QSizeF &paper = QSizeF()) const;

    // The commands.
    void PrintClick();
    void SavePdfClick();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    // Esc closes the preview, as its Close does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    TOvRichEdit *fRichEdit = nullptr;
    TOvRichEditAction fStartAction = reaNone;
    QString fFileName;
    bool fOwnsFile = false; // the preview named the file itself, so it removes it when it closes
    bool fStarted = false;
    bool fFinished = false;

    // What is shown: the document read from the file, its layout and its pages (while the background paging runs:
    // the start of the file, and the pages of it that are complete).
public:
    struct TPaged {
        std::unique_ptr<TRichDocument> Document;
        std::unique_ptr<QImage> LayoutDevice;
        std::unique_ptr<TRichPager> Pager;
        QList<TPageFit> Pages;
    };

private:
    std::unique_ptr<TRichDocument> fDocument;
    std::unique_ptr<QImage> fLayoutDevice;
    std::unique_ptr<TRichPager> fPager;
    QList<TPageFit> fPages;
    struct TPagingJob;
    std::unique_ptr<TPagingJob> fPaging;
    int fPaperW = 0, fPaperH = 0; // twips
    int fMarginL = 0, fMarginR = 0, fMarginT = 0, fMarginB = 0;

    QToolBar *tlbPreview = nullptr;
    QAction *actPrint = nullptr;
    QAction *actSavePdf = nullptr;
    QAction *actFirstPage = nullptr;
    QAction *actPriorPage = nullptr;
    QAction *actNextPage = nullptr;
    QAction *actLastPage = nullptr;
    QAction *actZoomIn = nullptr;
    QAction *actZoomOut = nullptr;
    QAction *actClose = nullptr;
    QComboBox *cbxZoom = nullptr;
    QLabel *lblPage = nullptr;
    TRichPageView *fView = nullptr;

    void Start();
    void StartAction();
    void LoadFile();
    // The first pages from the start of the document; `rest` says where the whole comes from, which is then
    // written, read and paged beside the window.
    void ShowHead(const QByteArray &head, const std::function<void(TPagingJob &)> &rest);
    // Copies the document (a stretch at a time unless it must `wait`), then writes and reads it beside the window.
    void StartWorker(bool wait);
    // Paper and margins of the file (the printer's paper when it has none); the area the text is laid out in.
    QSizeF SetPaper(const rtf::TRtfPageSetup &page);
    void Show(TPaged &&paged);
    // The next step of the paging of the whole file (with wait, all that is left of it); its pages when it ends.
    void TakePaging(bool wait);
    void Finish();
    void UpdatePageControls();
    void ZoomChosen(int index);
};
