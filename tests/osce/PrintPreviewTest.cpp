// The page preview of the mark sheets: pages kept as the drawing side breaks them, paging and zoom limits, the
// mouse hooks, and every page saved as a picture file.
#include "osce/PrintPreview.h"
#include "document/PrinterRegistry.h"
#include "osce/JpegImage.h"
#include "shell/ScriptedDialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/document/CupsTestServer.h"
#include "tests/document/PrintTestSupport.h"
#include "util/OvPaths.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

// Draw plays the drawing side: it paints on the preview's canvas, breaks the pages and shows the
// window. The tests then work the preview through its public calls and through child actions and
// widgets found by object name, where a wrong name gives null. Page n carries a black square
// starting at x = 10n, so a single pixel tells the pages apart. Saved pages are checked by reading
// the files back, and printed ones by the PDF that a print service run by the test puts out.
QAction *Action(TfrmPrintPreview &p, const char *name)
{
    return p.findChild<QAction *>(QString::fromLatin1(name));
}

// Draws a page number on each of `pages` pages the way a drawing side does: paint, NewPage, paint, ... show.
void Draw(TfrmPrintPreview &preview, int pages)
{
    TPaintTarget &canvas = preview.Canvas();
    canvas.Begin();
    for (int n = 1; n <= pages; ++n) {
        // NewPage goes between pages only: three pages take two breaks, and showing the preview
        // stores the third.
        if (n > 1)
            preview.NewPage();
        canvas.Painter()->fillRect(10 * n, 10, 20, 20, Qt::black);
    }
    preview.show();
    // Lets the pending show and layout events run before a test reads widgets or sends them
    // events.
    QApplication::processEvents();
}

TEST(PrintPreview, PagesStoredAtEachBreakAndTheLastOneOnShowing)
{
    TfrmPrintPreview preview;
    // A4 in inches times the dots per inch, each side rounded on its own. At 96 dots per inch this
    // gives 794 by 1122.
    EXPECT_EQ(preview.Canvas().PageSizePixels(), QSize(qRound(preview.LogX() * 8.27), qRound(preview.LogY() * 11.69)));
    Draw(preview, 3);
    ASSERT_EQ(preview.LastPage(), 3);
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("lblPages"))->text(), " of 3");
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(preview.Page(n).pixelColor(10 * n + 5, 15), QColor(Qt::black)) << n;
    // Page 1's square covers x 10 to 29 and page 2's covers 20 to 39. At 35 only page 2 paints, so
    // black here would mean that pages run into each other.
    EXPECT_EQ(preview.Page(1).pixelColor(35, 15), QColor(Qt::white)) << "page 2's mark is on page 2 only";

    EXPECT_FALSE(Action(preview, "actFirstPage")->isEnabled());
    EXPECT_TRUE(Action(preview, "actNextPage")->isEnabled());
    // Page numbers out of range are pulled to the nearest end: 9 becomes 3 and -2 becomes 1.
    preview.SetCurrentPage(9);
    EXPECT_EQ(preview.CurrentPage(), 3);
    EXPECT_FALSE(Action(preview, "actLastPage")->isEnabled());
    preview.SetCurrentPage(-2);
    EXPECT_EQ(preview.CurrentPage(), 1);
    preview.findChild<QLineEdit *>(QStringLiteral("edtPage"))->setText("2");
    // QLineEdit sends textEdited only for a user's typing, not for setText, so the signal is
    // raised by hand.
    emit preview.findChild<QLineEdit *>(QStringLiteral("edtPage"))->textEdited("2");
    EXPECT_EQ(preview.CurrentPage(), 2);
    // Esc closes the preview as its Close button does.
    preview.show();
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

TEST(PrintPreview, OnePageDisablesPagingAndTheZoomKeepsItsLimits)
{
    TfrmPrintPreview preview;
    Draw(preview, 1);
    for (const char *name : {"actFirstPage", "actPreviousPage", "actNextPage", "actLastPage"})
        EXPECT_FALSE(Action(preview, name)->isEnabled()) << name;
    auto *zoom = preview.findChild<QLineEdit *>(QStringLiteral("edtZoom"));
    // Three characters still allow up to 999 to be typed, so the upper limit has to be kept by
    // SetScale.
    EXPECT_EQ(zoom->maxLength(), 3);
    preview.SetScale(799);
    EXPECT_EQ(preview.Scale(), 799);
    preview.SetScale(800);
    EXPECT_EQ(preview.Scale(), 799) << "800 is not taken from the edit";
    preview.ZoomIn();
    // ZoomIn looks at the scale before adding: 799 is below 800, so it steps to 809, past what
    // SetScale accepts. From there the action is disabled.
    EXPECT_EQ(preview.Scale(), 809) << "the zoom button adds 10 while below 800";
    EXPECT_FALSE(Action(preview, "actZoomIn")->isEnabled());
    // A scale that is too small is refused and the old one kept, not raised to the limit; 20 is
    // accepted, and zooming out ends there.
    preview.SetScale(10);
    EXPECT_EQ(preview.Scale(), 809);
    preview.SetScale(20);
    EXPECT_FALSE(Action(preview, "actZoomOut")->isEnabled());
    // Whole-number arithmetic, rounding down: a page 794 pixels wide is shown at 15880 / 100 =
    // 158.
    EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("imgMain"))->width(), preview.Page(1).width() * 20 / 100);
}

TEST(PrintPreview, AClickHookTakesTheClickInsteadOfTheZoom)
{
    TfrmPrintPreview preview;
    Draw(preview, 1);
    auto *image = preview.findChild<QLabel *>(QStringLiteral("imgMain"));
    const auto click = [&](Qt::MouseButton button) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 50), QPointF(image->mapToGlobal(QPoint(40, 50))),
                          button, button, Qt::NoModifier);
        // The event goes straight to the image label, so the position is in the label's own
        // coordinates. The hook is expected to receive the same (40, 50).
        QApplication::sendEvent(image, &press);
    };
    click(Qt::LeftButton);
    EXPECT_EQ(preview.Scale(), 110) << "without a hook a left click zooms in";
    QPoint at;
    preview.SetMouseClickEvent([&](Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) { at = pos; });
    click(Qt::LeftButton);
    EXPECT_EQ(preview.Scale(), 110);
    EXPECT_EQ(at, QPoint(40, 50));
    int moves = 0;
    preview.MouseMoveEvent = [&](Qt::KeyboardModifiers, QPoint) {
        ++moves;
        // An exception must not travel out through Qt's event delivery, so the preview has to
        // catch it around the hook. If it escaped, it would come out of sendEvent and fail the
        // test.
        throw std::runtime_error("nothing there");
    };
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(image->mapToGlobal(QPoint(5, 5))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &move);
    EXPECT_EQ(moves, 1) << "an error of the hook is passed over";
}

// Save offers JPEG first, in the folder where the program keeps its documents already, through the real file
// dialog (which takes the filter to show from the request).
TEST(PrintPreview, SaveOffersJpegInTheProgramsDocumentsFolder)
{
    TfrmPrintPreview preview;
    Draw(preview, 1);
    QString shownFilter, shownFolder;
    bool seen = false;
    QTimer poll;
    // Triggering Save blocks inside the modal file dialog. The timer goes on firing in the
    // dialog's event loop, reads what is shown and rejects it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            seen = true;
            shownFilter = dialog->selectedNameFilter();
            shownFolder = QDir(dialog->directory()).absolutePath();
            dialog->reject();
        }
    });
    poll.start(20);
    // A backstop: if some other modal window opens, the poll ignores it, and after ten seconds
    // this closes it so that the test cannot hang.
    QTimer::singleShot(10000, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    preview.findChild<QAction *>("actSave")->trigger();
    ASSERT_TRUE(seen) << "no file dialog was shown";
    EXPECT_TRUE(shownFilter.startsWith("JPEG Files")) << shownFilter.toStdString();
    EXPECT_EQ(shownFolder, QDir(GetMyDocumentsFolder(true)).absolutePath());
    EXPECT_FALSE(shownFolder.contains(QStringLiteral("Tollhaven 3")));
}

TEST(PrintPreview, EveryPageIsSavedUnderItsOwnName)
{
    QTemporaryDir dir;
    {
        TfrmPrintPreview preview;
        Draw(preview, 3);
        preview.SetCurrentPage(2);
        // With several pages the number goes before the extension: "Station 4.jpg" becomes
        // "Station 4 Page 1.jpg" to "Station 4 Page 3.jpg".
        ASSERT_TRUE(preview.SavePages(dir.filePath("Station 4.jpg"), true));
        EXPECT_EQ(preview.CurrentPage(), 2) << "the page shown before is shown again";
    }
    for (int n = 1; n <= 3; ++n) {
        QFile f(dir.filePath(QStringLiteral("Station 4 Page %1.jpg").arg(n)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << n;
        const QImage page = DecodeJpeg(f.readAll());
        ASSERT_FALSE(page.isNull());
        // The point is the middle of the page's 20 by 20 square. JPEG is lossy, so dark grey is
        // accepted instead of exact black.
        EXPECT_LT(qGray(page.pixel(10 * n + 10, 20)), 60) << "page " << n << " holds its own mark";
    }
    TfrmPrintPreview single;
    Draw(single, 1);
    // A single page gets no page number, and the format flag decides the extension: false turns
    // the .jpg asked for into .bmp.
    ASSERT_TRUE(single.SavePages(dir.filePath("Station 4.jpg"), false));
    EXPECT_TRUE(QFile::exists(dir.filePath("Station 4.bmp")));
    QString error;
    EXPECT_FALSE(single.SavePages(dir.filePath("no such folder/Station.jpg"), true, &error));
    EXPECT_TRUE(error.contains("Station.jpg")) << error.toStdString();

    // On a full disk both kinds fail with the reason and leave the old file whole, with nothing beside it.
    for (const bool jpeg : {true, false}) {
        QTemporaryDir full;
        const QString name = full.filePath(jpeg ? "Page.jpg" : "Page.bmp");
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old page");
        old.close();
        bool saved = true;
        {
            // A limit of 64 bytes on file size plays the full disk; the 8 bytes of the old file
            // were written before it applied. The block lifts the limit again before the results
            // are read.
            const testsupport::TFileSizeLimit limit(64);
            ASSERT_TRUE(limit.Active());
            saved = single.SavePages(name, jpeg, &error);
        }
        EXPECT_FALSE(saved) << jpeg;
        EXPECT_TRUE(error.contains(QFileInfo(name).fileName())) << error.toStdString();
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old page")) << jpeg;
        old.close();
        // Hidden files are listed too, so a temporary file left behind by the failed save would
        // show up here.
        EXPECT_EQ(QDir(full.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(name).fileName()});
    }
}

} // namespace

namespace
{

// The preview prints what it shows: without a printer it says so; on a queue of the test's own print service
// each page comes out as one page of the chosen printer's paper, and a queue that refuses jobs is said.
TEST(PrintPreview, PrintSendsThePagesShownToTheChosenPrinterOrSaysWhyNot)
{
    // Made first: the print library takes its server once, at its first use.
    TCupsTestServer server;
    {
        // An empty printer list makes the no-printer case the same on every machine, whatever
        // printers it has.
        TPrinterRegistry::Instance().SetPrinterLister([] { return QStringList(); });
        TfrmPrintPreview preview;
        Draw(preview, 2);
        QAction *print = Action(preview, "actPrint");
        ASSERT_NE(print, nullptr);
        EXPECT_EQ(print->text(), QStringLiteral("&Print"));
        printtest::KeepImage(preview.grab().toImage(), QStringLiteral("mark-sheet-preview.png"));
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrOK);
        print->trigger();
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, TPrinterRegistry::NoPrinterMessage());
        // The substitute list is taken away again because the second half has to find the real
        // queue "sheets".
        TPrinterRegistry::Instance().SetPrinterLister(nullptr);
    }
    // The skip comes after the no-printer part, so that part is checked even where no print
    // service can be started.
    if (!server.Running())
        GTEST_SKIP() << "no print service of the test's own: " << server.Why().toStdString();
    ASSERT_TRUE(server.AddQueue(QStringLiteral("sheets"), "A4"));
    ASSERT_TRUE(TPrinterRegistry::Instance().SetCurrentPrinter(QStringLiteral("sheets")));
    TfrmPrintPreview preview;
    Draw(preview, 2);
    // Accepts the print dialog, keeps one OK ready for a message and returns the message texts; an
    // empty list means the job was taken. The service is made anew for each call, so earlier
    // messages are not counted.
    const auto print = [&] {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &dialog) { dialog.accept(); });
        dialogs.AnswerMessage(mrOK);
        Action(preview, "actPrint")->trigger();
        QStringList shown;
        for (const auto &m : dialogs.RequestsOf(TScriptedDialogService::TKind::Message))
            shown << m.Text;
        return shown;
    };
    EXPECT_TRUE(print().isEmpty());
    // The queue prints after the trigger has returned, so the output has to be waited for.
    const QByteArray pdf = server.WaitForOutput(QStringLiteral("sheets"));
    ASSERT_FALSE(pdf.isEmpty()) << server.Log().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.filePath("sheets.pdf"), pdf));
    const printtest::TPdfInfo info = printtest::PdfInfo(dir.filePath("sheets.pdf"));
    EXPECT_EQ(info.Pages, 2);
    // A4 in points of 1/72 inch: 8.27 * 72 is about 595 and 11.69 * 72 about 842.
    EXPECT_NEAR(info.Width, 595, 1);
    EXPECT_NEAR(info.Height, 842, 1);

    // cupsreject makes the queue refuse new jobs while it stays in place, so the same preview and
    // printer now fail when the job is sent.
    ASSERT_TRUE(server.Run(QStringLiteral("cupsreject"), {QStringLiteral("sheets")}));
    const QStringList shown = print();
    ASSERT_EQ(shown.size(), 1);
    // Only the beginning is compared: the reason after the colon is left open.
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The print was not accepted by the printer \"sheets\": ")))
        << shown[0].toStdString();
}

} // namespace
