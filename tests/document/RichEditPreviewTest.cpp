// The paged "Preview": the pages of the saved file as they will print (paper and margins from the RTF, \page
// honoured), zoom and page navigation, printing without a printer, PDF output of the same pages, one preview at
// a time, and its temporary files.
#include "document/RichEditPreview.h"
#include "document/OvRichEdit.h"
#include "document/PrinterRegistry.h"
#include "document/RichPageView.h"
#include "document/RichPaging.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfPicture.h"
#include "shell/ScriptedDialogService.h"
#include "tests/document/PrintTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

namespace
{

class RichEditPreviewTest : public ::testing::Test
{
protected:
    QTemporaryDir fDir;
    void SetUp() override
    {
        TOvRichEditPreview::SetTempFolder(fDir.path());
        TPrinterRegistry::Instance().SetPrinterLister([] { return QStringList(); });
    }
    void TearDown() override
    {
        TOvRichEditPreview::SetTempFolder(QString());
        TPrinterRegistry::Instance().SetPrinterLister(nullptr);
    }
    QStringList TempFiles() const { return QDir(fDir.path()).entryList(QDir::Files); }
};

// A report of `count` lines with a page break before line `breakAt` (0: none).
void FillReport(TOvRichEdit &report, int count, int breakAt = 0)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        if (i == breakAt)
            lines << QStringLiteral("<<New Page>>");
        lines << QStringLiteral("Line %1 end of the report text").arg(i, 3, 10, QLatin1Char('0'));
    }
    report.SetText(lines.join(QStringLiteral("\r\n")));
    report.SetShowPage(11907, 16840, TRect{100, 100, 100, 100});
}

// The pages of a file of A4 paper with 1-inch margins, as the whole file gives them at the layout resolution.
int PagesOfFile(const QString &file)
{
    TRichDocument whole;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        whole.LoadRtf(f.readAll());
    QImage device = MakeLayoutDevice(1200);
    const TRichPager pager(whole.Document(), &device, (11907 - 2880) * 1200.0 / 1440);
    return int(pager.Paginate((16840 - 2880) * 1200.0 / 1440, true).size());
}

bool Inked(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 128)
                return true;
    return false;
}

} // namespace

TEST_F(RichEditPreviewTest, ShowsThePagesOfTheSavedFile)
{
    TOvRichEdit report;
    FillReport(report, 130, 20);
    TScriptedDialogService dialogs;
    int pages = 0;
    QString fileShown;
    QImage shot, page1;
    QString label1, label2;
    dialogs.DriveDialog([&](QDialog &dialog) {
        auto &preview = dynamic_cast<TOvRichEditPreview &>(dialog);
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("Preview"));
        fileShown = preview.FileName();
        EXPECT_TRUE(QFile::exists(fileShown));
        EXPECT_EQ(TOvRichEditPreview::Current(), &preview);
        pages = preview.PageCount();
        const QSizeF paper = preview.PaperInches();
        EXPECT_NEAR(paper.width(), 11907 / 1440.0, 1e-9);
        EXPECT_NEAR(paper.height(), 16840 / 1440.0, 1e-9);
        label1 = preview.findChild<QLabel *>(QStringLiteral("lblPage"))->text();
        page1 = preview.PageView().CurrentImage();
        preview.findChild<QAction *>(QStringLiteral("actNextPage"))->trigger();
        label2 = preview.findChild<QLabel *>(QStringLiteral("lblPage"))->text();
        EXPECT_EQ(preview.PageView().CurrentPage(), 1);
        preview.findChild<QAction *>(QStringLiteral("actLastPage"))->trigger();
        EXPECT_EQ(preview.PageView().CurrentPage(), pages - 1);
        EXPECT_FALSE(preview.findChild<QAction *>(QStringLiteral("actNextPage"))->isEnabled());
        preview.findChild<QAction *>(QStringLiteral("actFirstPage"))->trigger();
        shot = preview.grab().toImage();
        printtest::KeepImage(shot, QStringLiteral("preview.png"));
        dialog.done(mrOK);
    });
    report.ShowPrintPreview();
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char(' ')).toStdString();

    // The break after line 19 ends the first page; the rest runs over the next pages of A4 with 1-inch margins.
    ASSERT_GE(pages, 3);
    EXPECT_EQ(label1, QStringLiteral("Page 1 of %1").arg(pages));
    EXPECT_EQ(label2, QStringLiteral("Page 2 of %1").arg(pages));
    EXPECT_FALSE(shot.isNull());
    // The page shown whole fits the window and has the paper's proportions.
    ASSERT_FALSE(page1.isNull());
    EXPECT_NEAR(double(page1.height()) / page1.width(), 16840.0 / 11907.0, 0.01);
    EXPECT_LE(page1.height(), shot.height());

    // The same pages as the PDF of the file: count and size.
    TOvRichEditPreview again;
    const QString copy = fDir.filePath(QStringLiteral("kept.rtf"));
    report.SaveWithMargins(copy, false);
    again.SetFileName(copy);
    again.show();
    EXPECT_EQ(again.PageCount(), pages);
    const QString pdf = fDir.filePath(QStringLiteral("preview.pdf"));
    {
        TPdfTarget target(pdf, QPageSize(again.PaperInches(), QPageSize::Inch));
        ASSERT_TRUE(again.PrintTo(target));
        target.End();
    }
    printtest::KeepOutput(pdf);
    printtest::KeepOutput(copy);
    const printtest::TPdfInfo info = printtest::PdfInfo(pdf);
    EXPECT_EQ(info.Pages, pages);
    EXPECT_NEAR(info.Width, 595, 1);
    EXPECT_NEAR(info.Height, 842, 1);
    const QStringList texts = printtest::PdfPages(pdf);
    ASSERT_EQ(texts.size(), pages);
    EXPECT_EQ(printtest::LineNumbers(texts[0]).size(), 19);
    EXPECT_EQ(printtest::LineNumbers(texts[1]).value(0), 20);
    again.done(mrOK);

    // Closing removed the temporary file of the first preview.
    EXPECT_FALSE(QFile::exists(fileShown));
    EXPECT_EQ(TOvRichEditPreview::Current(), nullptr);
}

TEST_F(RichEditPreviewTest, PageImagesFollowTheMarginsAndZoom)
{
    TOvRichEdit report;
    FillReport(report, 3);
    report.SetShowPage(8420, 11907, TRect{200, 150, 50, 50}); // A5, two inches on the left
    const QString file = fDir.filePath(QStringLiteral("a5.rtf"));
    ASSERT_TRUE(report.SaveWithMargins(file, false));
    TOvRichEditPreview preview;
    preview.SetFileName(file);
    preview.show();
    ASSERT_EQ(preview.PageCount(), 1);
    const QImage page = preview.RenderPage(0, 96);
    EXPECT_EQ(page.size(), QSize(int(std::lround(8420 / 15.0)), int(std::lround(11907 / 15.0))));
    EXPECT_FALSE(Inked(page, QRect(0, 0, 190, page.height())));
    EXPECT_TRUE(Inked(page, QRect(192, 144, 120, 20)));
    EXPECT_FALSE(Inked(page, QRect(192, 0, 200, 140)));

    TRichPageView &view = preview.PageView();
    view.SetZoom(200);
    EXPECT_EQ(view.Zoom(), 200);
    EXPECT_NEAR(view.CurrentImage().width(), 2 * TRichPageView::ScreenDpi() * 8420 / 1440.0, 2);
    view.ZoomOut();
    EXPECT_EQ(view.Zoom(), 150);
    auto *zoom = preview.findChild<QComboBox *>(QStringLiteral("cbxZoom"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("150%"));
    view.SetZoomMode(TRichPageView::zmPageWidth);
    EXPECT_LE(view.CurrentImage().width(), view.viewport()->width());
    preview.done(mrOK);
    EXPECT_TRUE(QFile::exists(file)) << "a file the preview was given is the caller's and stays";
}

TEST_F(RichEditPreviewTest, PrintWithoutAPrinterSaysSo)
{
    TOvRichEdit report;
    FillReport(report, 5);
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([&](QDialog &dialog) {
        // The print command runs once the preview has paged the text, which a loaded machine can take seconds over.
        EXPECT_TRUE(QTest::qWaitFor(
            [&dialogs] { return !dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty(); }, 60000));
        dialog.done(mrOK);
    });
    dialogs.AnswerMessage(mrOK);
    report.ShowPrint();
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, QStringLiteral("No printer has been installed."));
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(RichEditPreviewTest, SaveAsPdfWritesThePages)
{
    TOvRichEdit report;
    FillReport(report, 80);
    const QString pdf = fDir.filePath(QStringLiteral("out/saved.pdf"));
    QDir().mkpath(fDir.filePath(QStringLiteral("out")));
    TScriptedDialogService dialogs;
    int pages = 0;
    dialogs.DriveDialog([&](QDialog &dialog) {
        auto &preview = dynamic_cast<TOvRichEditPreview &>(dialog);
        pages = preview.PageCount();
        preview.findChild<QAction *>(QStringLiteral("actSavePdf"))->trigger();
        dialog.done(mrOK);
    });
    dialogs.AnswerFile({pdf});
    report.ShowPrintPreview();
    ASSERT_GE(pages, 2);
    EXPECT_EQ(printtest::PdfInfo(pdf).Pages, pages);
}

// Printed on paper other than the preview's, the text is laid out again on that paper: its indents, tab stops and
// table cells stand where they stand on the preview's paper, measured from the same left margin.
TEST_F(RichEditPreviewTest, OtherPaperKeepsTheIndentsAndTheTable)
{
    TOvRichEdit report;
    report.LoadFromStream(
        QByteArrayLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                          "\\pard Plainline at the margin\\par "
                          "\\pard\\li1440 Indentedline an inch in\\par "
                          "\\pard\\li720\\fi-360 Hangingline\\tab Tabbedword after the stop\\par "
                          "\\trowd\\cellx2880\\cellx5760 \\pard\\intbl Cellone\\cell \\pard\\intbl Celltwo\\cell \\row "
                          "\\pard Afterline\\par }"));
    report.SetShowPage(11907, 16840, TRect{100, 100, 100, 100});
    const QString file = fDir.filePath(QStringLiteral("indents.rtf"));
    report.SaveWithMargins(file, false);
    TOvRichEditPreview preview;
    preview.SetFileName(file);
    preview.show();
    ASSERT_GE(preview.PageCount(), 1);
    const auto print = [&](const QString &name, const QPageSize &paper) {
        const QString pdf = fDir.filePath(name);
        TPdfTarget target(pdf, paper);
        EXPECT_TRUE(preview.PrintTo(target, 0, -1, paper.size(QPageSize::Inch)));
        target.End();
        printtest::KeepOutput(pdf);
        return printtest::PdfWords(pdf);
    };
    const QList<printtest::TPdfWord> a4 = print(QStringLiteral("a4.pdf"), QPageSize(QPageSize::A4));
    const QList<printtest::TPdfWord> letter = print(QStringLiteral("letter.pdf"), QPageSize(QPageSize::Letter));
    preview.done(mrOK);
    // One inch of margin, and the indents and cells in points from it.
    const struct {
        const char *Word;
        double FromMargin;
    } cases[] = {{"Plainline", 0}, {"Indentedline", 72}, {"Hangingline", 18}, {"Tabbedword", 108},
                 {"Cellone", 0},   {"Celltwo", 144},     {"Afterline", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Word);
        const printtest::TPdfWord onA4 = printtest::Word(a4, QLatin1String(c.Word));
        const printtest::TPdfWord onLetter = printtest::Word(letter, QLatin1String(c.Word));
        ASSERT_FALSE(onA4.Text.isEmpty());
        ASSERT_FALSE(onLetter.Text.isEmpty());
        EXPECT_NEAR(onA4.Left, 72 + c.FromMargin, 6);
        EXPECT_NEAR(onLetter.Left, onA4.Left, 1);
        EXPECT_NEAR(onLetter.Top, onA4.Top, 1);
    }
}

// Esc closes the preview, as its Close does, wherever the focus is in it.
TEST_F(RichEditPreviewTest, EscClosesIt)
{
    TOvRichEdit report;
    FillReport(report, 3);
    TScriptedDialogService dialogs;
    bool closed = false;
    dialogs.DriveDialog([&](QDialog &dialog) {
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
        closed = !dialog.isVisible();
    });
    report.ShowPrintPreview();
    EXPECT_TRUE(closed);
    EXPECT_EQ(TOvRichEditPreview::Current(), nullptr);
}

TEST_F(RichEditPreviewTest, OnePreviewAtATime)
{
    TOvRichEdit one, two;
    FillReport(one, 2);
    FillReport(two, 2);
    TOvRichEditPreview first;
    first.SetRichEdit(&one);
    first.show();
    const QString firstFile = first.FileName();
    ASSERT_TRUE(QFile::exists(firstFile));
    EXPECT_EQ(TOvRichEditPreview::Current(), &first);
    TOvRichEditPreview second;
    second.SetRichEdit(&two);
    second.show();
    EXPECT_EQ(TOvRichEditPreview::Current(), &second);
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(QFile::exists(firstFile));
    second.done(mrOK);
    EXPECT_EQ(TOvRichEditPreview::Current(), nullptr);
}

TEST_F(RichEditPreviewTest, StaleFilesAreRemovedAtStartUp)
{
    const auto touch = [&](const QString &name) {
        QFile f(fDir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("{\\rtf1 x}");
    };
    touch(QStringLiteral("0A1B2C3D.rtf"));
    touch(QStringLiteral("DEADBEEF.rtf"));
    touch(QStringLiteral("keep-me.rtf"));
    touch(QStringLiteral("12345678.txt"));
    InstallRichEditPrinting();
    EXPECT_EQ(TempFiles(), QStringList({QStringLiteral("12345678.txt"), QStringLiteral("keep-me.rtf")}));
}

TEST_F(RichEditPreviewTest, AFileWithoutPaperUsesTheFallbackPaper)
{
    const QString file = fDir.filePath(QStringLiteral("plain.rtf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 one\\par\r\n\\page two\\par\r\n}");
    f.close();
    TOvRichEditPreview preview;
    preview.SetFileName(file);
    preview.show();
    EXPECT_EQ(preview.PageCount(), 2);
    EXPECT_NEAR(preview.PaperInches().width(), 8.27, 0.01); // no printer: A4
    EXPECT_NEAR(preview.PaperInches().height(), 11.69, 0.01);
    preview.done(mrOK);
}

// A long file shows its first pages from the start of the file while the rest is paged in the background: the
// first page is the file's own, the count fills in, and closing the window while it pages waits for it cleanly.
TEST_F(RichEditPreviewTest, ALongFileShowsItsFirstPagesWhileTheRestIsPaged)
{
    TOvRichEdit report;
    FillReport(report, 14000, 13000);
    const QString file = fDir.filePath(QStringLiteral("long.rtf"));
    ASSERT_TRUE(report.SaveWithMargins(file, false));
    ASSERT_GT(QFileInfo(file).size(), 600 * 1024);

    const int expected = PagesOfFile(file);
    ASSERT_GT(expected, 20);

    TOvRichEditPreview preview;
    preview.SetFileName(file);
    preview.show();
    EXPECT_FALSE(preview.PagingDone());
    const int known = preview.PageView().PageCount();
    EXPECT_GT(known, 0);
    EXPECT_LT(known, expected);
    EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("lblPage"))->text(),
              QStringLiteral("Page 1 of %1").arg(known));
    const QImage first = preview.RenderPage(0, 48);
    for (int i = 0; i < 6000 && !preview.PagingDone(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(preview.PagingDone());
    EXPECT_EQ(preview.PageView().PageCount(), expected);
    EXPECT_EQ(preview.PageCount(), expected);
    EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("lblPage"))->text(),
              QStringLiteral("Page 1 of %1").arg(expected));
    EXPECT_EQ(preview.RenderPage(0, 48), first);
    preview.done(mrOK);

    TOvRichEditPreview closed;
    closed.SetFileName(file);
    closed.show();
    closed.done(mrCancel);
    EXPECT_TRUE(closed.PagingDone());
}

// The file the preview writes of a long report (its copy made a stretch at a time) is the report saved with its
// margins, byte for byte: numbered lists and tables that run over where a stretch would end stay whole, and the
// pictures go with the text that shows them.
TEST_F(RichEditPreviewTest, TheFileOfALongReportIsTheReportSavedWithItsMargins)
{
    TOvRichEdit report;
    QTextDocument &doc = *report.document();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QTextCursor c(&doc);
    for (int section = 0; section < 40; ++section) {
        for (int line = 0; line < 30; ++line)
            c.insertText(QStringLiteral("Section %1 line %2 of the report, long enough to take some room.\n")
                             .arg(section)
                             .arg(line));
        QTextListFormat numbered;
        numbered.setStyle(QTextListFormat::ListDecimal);
        c.insertList(numbered);
        for (int item = 0; item < 60; ++item)
            c.insertText(QStringLiteral("Item %1 of the list of section %2\n").arg(item).arg(section));
        c.insertBlock(QTextBlockFormat());
        QTextTable *table = c.insertTable(40, 2);
        for (int r = 0; r < 40; ++r) {
            table->cellAt(r, 0).firstCursorPosition().insertText(QStringLiteral("Row %1").arg(r));
            table->cellAt(r, 1).firstCursorPosition().insertText(QStringLiteral("Finding %1").arg(section));
        }
        c.movePosition(QTextCursor::End);
        const QString name = QStringLiteral("picture%1").arg(section % 3);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), picture);
        QTextImageFormat image;
        image.setName(name);
        c.insertImage(image);
        c.insertText(QStringLiteral("\n"));
    }
    report.SetShowPage(11907, 16840, TRect{100, 100, 100, 100});
    ASSERT_GT(doc.characterCount(), 150000);

    TOvRichEditPreview preview;
    preview.SetRichEdit(&report);
    preview.show();
    EXPECT_FALSE(preview.PagingDone());
    for (int i = 0; i < 12000 && !preview.PagingDone(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(preview.PagingDone());
    QFile file(preview.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written == TOvRichEdit::RtfWithPageSetup(doc, report.PageSetupWords()));
    EXPECT_EQ(preview.PageCount(), PagesOfFile(preview.FileName()));
    preview.done(mrOK);
}

// A long report shows its first pages before its whole file is written: the window answers while the file is
// written, read and paged beside it, and then shows the file's pages, the first unchanged. A file that cannot be
// written says so and leaves the pages shown.
TEST_F(RichEditPreviewTest, ALongReportShowsItsFirstPagesBeforeItsFileIsWritten)
{
    TOvRichEdit report;
    FillReport(report, 6000, 5000);
    TOvRichEditPreview preview;
    preview.SetRichEdit(&report);
    preview.show();
    const QString file = preview.FileName();
    EXPECT_EQ(QFileInfo(file).size(), 0); // the name is taken, nothing written yet
    EXPECT_FALSE(preview.PagingDone());
    const int known = preview.PageView().PageCount();
    EXPECT_GT(known, 1);
    const QImage first = preview.RenderPage(0, 48);
    preview.findChild<QAction *>(QStringLiteral("actNextPage"))->trigger();
    EXPECT_EQ(preview.PageView().CurrentPage(), 1);
    for (int i = 0; i < 6000 && !preview.PagingDone(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(preview.PagingDone());
    ASSERT_GT(QFileInfo(file).size(), 0);

    // The pages are those of the whole file as it was written.
    const int expected = PagesOfFile(file);
    EXPECT_GT(expected, known);
    EXPECT_EQ(preview.PageCount(), expected);
    EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("lblPage"))->text(),
              QStringLiteral("Page 2 of %1").arg(expected));
    EXPECT_EQ(preview.RenderPage(0, 48), first);
    preview.done(mrOK);
    EXPECT_FALSE(QFile::exists(file));

    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    TOvRichEditPreview unwritable;
    unwritable.SetRichEdit(&report);
    unwritable.SetFileName(QStringLiteral("/nonexistent-folder/report.rtf"));
    unwritable.show();
    EXPECT_EQ(unwritable.PageCount(), expected);
    ASSERT_FALSE(dialogs.Requests().empty());
    EXPECT_TRUE(dialogs.Requests()[0].Text.startsWith(
        QStringLiteral("Problem creating file: /nonexistent-folder/report.rtf\r\nPlease check")));
    EXPECT_EQ(unwritable.RenderPage(0, 48), first);
    unwritable.done(mrOK);
}

// The pictures of a long report stay encoded in the document the preview shows, sharing the report's own bytes,
// and its pages show them as the file read the usual way (every picture decoded) shows them.
TEST_F(RichEditPreviewTest, ALongReportsPicturesStayEncodedAndShowAsTheFileDoes)
{
    TOvRichEdit report;
    QTextDocument &doc = *report.document();
    QTextCursor c(&doc);
    for (int i = 0; i < 30; ++i) {
        QImage chart(300, 200, QImage::Format_RGB32);
        chart.fill(Qt::white);
        QPainter(&chart).fillRect(20, 20 + i * 5, 60 + i * 7, 150 - i * 5, QColor::fromHsv(i * 12, 220, 200));
        const QString name = QStringLiteral("chart%1").arg(i);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), rtf::EncodePng(chart));
        for (int line = 0; line < 60; ++line)
            c.insertText(QStringLiteral("Question %1 line %2 of the report with its chart\n").arg(i).arg(line));
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(chart.width());
        f.setHeight(chart.height());
        c.insertImage(f);
        c.insertText(QStringLiteral("\n"));
    }
    report.SetShowPage(11907, 16840, TRect{100, 100, 100, 100});
    TOvRichEditPreview preview;
    preview.SetRichEdit(&report);
    preview.show();
    EXPECT_FALSE(preview.PagingDone()) << "the first pages come from the start of the report";
    const int count = preview.PageCount(); // the whole file written, read and paged
    ASSERT_TRUE(preview.PagingDone());
    ASSERT_NE(preview.ShownDocument(), nullptr);
    const QTextDocument &shown = preview.ShownDocument()->Document();
    QSet<const char *> reportBytes;
    for (int i = 0; i < 30; ++i)
        reportBytes.insert(doc.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart%1").arg(i)))
                               .toByteArray()
                               .constData());
    int pictures = 0;
    for (QTextBlock b = shown.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                ++pictures;
                const QVariant held = shown.resource(QTextDocument::ImageResource,
                                                     QUrl(it.fragment().charFormat().toImageFormat().name()));
                EXPECT_TRUE(rtf::IsEncodedPng(held));
                EXPECT_TRUE(reportBytes.contains(held.toByteArray().constData()));
            }
    EXPECT_EQ(pictures, 30);

    TRichDocument decoded;
    QFile file(preview.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    decoded.LoadRtf(file.readAll());
    QImage device = MakeLayoutDevice(1200);
    const double margin = 1440 * 1200.0 / 1440, width = (11907 - 2880) * 1200.0 / 1440;
    const TRichPager pager(decoded.Document(), &device, width);
    const QList<TPageFit> pages = pager.Paginate((16840 - 2880) * 1200.0 / 1440, true);
    ASSERT_EQ(count, pages.size());
    for (const int page : {0, int(pages.size()) / 2, int(pages.size()) - 1}) {
        SCOPED_TRACE(page);
        const qreal dpi = 48;
        QImage expected(preview.RenderPage(page, dpi).size(), QImage::Format_RGB32);
        expected.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        expected.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(dpi / 1200, dpi / 1200);
        pager.Render(painter, pages[page], QPointF(margin, margin), width);
        painter.end();
        EXPECT_EQ(preview.RenderPage(page, dpi), expected);
    }
    preview.done(mrOK);
}
