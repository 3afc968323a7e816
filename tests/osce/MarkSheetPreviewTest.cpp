// Shift+Preview on a station in the real question editor: the mark sheet of the editor's person in the page
// preview, the editing on the sheet changing the edited station, and the editor's item pages following it.
#include "osce/MarkSheetPreview.h"
#include "bankui/HigherWindows.h"
#include "bankui/editor/QuestionEdit.h"
#include "document/OvCustomRichEdit.h"
#include "document/PrinterRegistry.h"
#include "model/OSCEStation.h"
#include "osce/PrintPreview.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/document/CupsTestServer.h"
#include "tests/document/PrintTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <gtest/gtest.h>

namespace
{

// The program's windows as the start-up installs them, with the mark-sheet preview there.
class TMarkSheetWindows : public THigherWindows
{
public:
    bool Available(THigherWindow window) const override { return window == hwMarkSheet; }
    void PreviewMarkSheet(TMarkSheetRequest &request) override { PreviewStationMarkSheet(request); }
};

// Shift held down while the command runs, as the editor asks the keyboard.
class TShiftHeld
{
public:
    explicit TShiftHeld(QWidget &window) : fWindow(window.windowHandle())
    {
        QTest::keyPress(fWindow, Qt::Key_Shift, Qt::ShiftModifier);
    }
    ~TShiftHeld() { QTest::keyRelease(fWindow, Qt::Key_Shift, Qt::NoModifier); }

private:
    QWindow *fWindow;
};

// The mouse moved over a point of the page image.
void MoveOver(QWidget *image, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(image->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(image, &move);
}

// A white page of the same size: what a page with nothing drawn on it equals.
QImage BlankLike(const QImage &page)
{
    QImage blank(page.size(), page.format());
    blank.setDotsPerMeterX(page.dotsPerMeterX());
    blank.setDotsPerMeterY(page.dotsPerMeterY());
    blank.fill(Qt::white);
    return blank;
}

class MarkSheetPreview : public StationEditorTest
{
protected:
    std::unique_ptr<TQuestion> StoredStation(int number)
    {
        auto q = MakeEditorQuestion(qsOSCE, number);
        q->Linked().Clear();
        InsertQuestion(*q);
        return LoadQuestion(QStringLiteral("BANKA"), number);
    }
    static TOSCEStation &Sheet(TQuestion &q, int person) { return *dynamic_cast<TOSCEStation *>(q.Text(person)); }

    TMarkSheetWindows fWindows;
    THigherWindowsScope fScope{fWindows};
};

TEST_P(MarkSheetPreview, ShiftPreviewShowsTheSheetOfTheEditorsPersonAndItsEditsReachTheEditor)
{
    auto q = StoredStation(30);
    auto form = Open(*q);
    ASSERT_TRUE(form->ChangeLanguageTab(1)) << "the examiner's sheet";
    ASSERT_EQ(Sheet(*q, 1).Items().size(), 3u);

    TScriptedDialogService dialogs;
    QString caption, named;
    int pages = 0;
    bool infoShown = false;
    dialogs.DriveDialog([&](QDialog &window) {
        auto &preview = static_cast<TfrmPrintPreview &>(window);
        caption = preview.windowTitle();
        pages = preview.LastPage();
        infoShown = preview.findChild<QLineEdit *>(QStringLiteral("edtInfo"))->isVisibleTo(&preview);
        // The mouse over the first item's row (row 2 of the plain sheet), then its delete from the pop-up.
        QWidget *image = preview.findChild<QWidget *>(QStringLiteral("imgMain"));
        const int dpi = preview.LogX();
        MoveOver(image, QPoint(300 * dpi / 100, 110 * dpi / 100));
        named = preview.Message();
        SaveShot(preview, QStringLiteral("MarkSheetPreviewExaminer"));
        for (QAction *a : preview.PopupMenu()->actions())
            if (a->objectName() == QLatin1String("fDeleteQuestion") && a->isEnabled())
                a->trigger();
        preview.accept();
    });
    {
        TShiftHeld shift(*form);
        form->findChild<QAction *>(QStringLiteral("actPreview"))->trigger();
    }
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(caption, "Print Preview");
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(infoShown);
    EXPECT_EQ(named, "Question a");
    // The examiner's sheet was laid out (its items stamped), not the candidate's.
    ASSERT_EQ(Sheet(*q, 1).Items().size(), 2u) << "the item deleted on the sheet is gone from the station";
    EXPECT_EQ(dynamic_cast<TCustomOSCEItem *>(Sheet(*q, 1).Items()[0].get())->FirstArea(), 2);
    EXPECT_EQ(dynamic_cast<TCustomOSCEItem *>(Sheet(*q, 0).Items()[0].get())->FirstArea(), 0);
    // Its page in the editor is hidden; the other two remain.
    QTabWidget *pagesControl = form->MainPageControl;
    const auto visible = [&](int n) {
        for (int i = 0; i < pagesControl->count(); ++i)
            if (pagesControl->widget(i)->objectName() == ItemPageName(n))
                return pagesControl->isTabVisible(i);
        return false;
    };
    EXPECT_TRUE(visible(1));
    EXPECT_TRUE(visible(2));
    EXPECT_FALSE(visible(3));
}

TEST_P(MarkSheetPreview, ItemsInsertedOnTheSheetGetTheirPagesInTheEditorAndTheLastIsShown)
{
    auto q = StoredStation(32);
    auto form = Open(*q);
    TScriptedDialogService dialogs;
    const auto typeAndOk = [](QDialog &editor) {
        auto *edit = editor.findChild<QTextEdit *>(QStringLiteral("RichEdit1"));
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(QStringLiteral("Checks the pulse"));
        editor.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    };
    dialogs.DriveDialog([&](QDialog &window) {
        auto &preview = static_cast<TfrmPrintPreview &>(window);
        QWidget *image = preview.findChild<QWidget *>(QStringLiteral("imgMain"));
        for (int k = 0; k < 2; ++k) {
            // Below the last response: a new item goes after the last one.
            MoveOver(image, QPoint(300 * preview.LogX() / 100, 1000 * preview.LogX() / 100));
            for (QAction *a : preview.PopupMenu()->actions())
                if (a->objectName() == QLatin1String("fInsertQuestion") && a->isEnabled())
                    a->trigger();
        }
        preview.accept();
    });
    dialogs.DriveDialog(typeAndOk).DriveDialog(typeAndOk);
    {
        TShiftHeld shift(*form);
        form->findChild<QAction *>(QStringLiteral("actPreview"))->trigger();
    }
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(dialogs.Remaining(), 0);
    ASSERT_EQ(Sheet(*q, 0).Items().size(), 5u);
    QTabWidget *pagesControl = form->MainPageControl;
    EXPECT_EQ(pagesControl->currentWidget()->objectName(), ItemPageName(5)) << "the last new item's page is shown";
    const int index = pagesControl->indexOf(pagesControl->currentWidget());
    EXPECT_EQ(pagesControl->tabText(index), "Question e");
}

TEST_P(MarkSheetPreview, LinkedStationsFollowOnTheirOwnPagesWhenTheSettingsAskForThem)
{
    auto linked = MakeEditorQuestion(qsOSCE, 34);
    linked->Linked().Clear();
    InsertQuestion(*linked);
    auto q = StoredStation(33);
    q->Linked().Add(QStringLiteral("34"));
    auto form = Open(*q);
    for (bool withLinked : {false, true}) {
        SCOPED_TRACE(withLinked);
        Defaults->PreviewLinkedQns = withLinked;
        TScriptedDialogService dialogs;
        int pages = 0;
        dialogs.DriveDialog([&](QDialog &window) {
            pages = static_cast<TfrmPrintPreview &>(window).LastPage();
            window.accept();
        });
        TShiftHeld shift(*form);
        form->findChild<QAction *>(QStringLiteral("actPreview"))->trigger();
        EXPECT_EQ(pages, withLinked ? 2 : 1);
    }
    Defaults->PreviewLinkedQns = false;
}

TEST_P(MarkSheetPreview, AReadOnlyStationIsShownButAClickEditsNothing)
{
    auto q = StoredStation(31);
    auto form = Open(*q, true);
    TScriptedDialogService dialogs;
    QString kind;
    dialogs.DriveDialog([&](QDialog &window) {
        kind = window.objectName();
        if (auto *preview = qobject_cast<TfrmPrintPreview *>(&window)) {
            QWidget *image = preview->findChild<QWidget *>(QStringLiteral("imgMain"));
            MoveOver(image, QPoint(300 * preview->LogX() / 100, 110 * preview->LogX() / 100));
            // A click on a read-only station edits nothing: no editor is asked for.
            QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier,
                              QPoint(300 * preview->LogX() / 100, 110 * preview->LogX() / 100));
        }
        window.reject();
    });
    {
        TShiftHeld shift(*form);
        form->findChild<QAction *>(QStringLiteral("actPreview"))->trigger();
    }
    EXPECT_EQ(kind, "frmPrintPreview");
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 1u) << "no text editor opened";
    EXPECT_EQ(Sheet(*q, 0).Items().size(), 3u);
}

// A new station's candidate text of 150 pasted lines runs over several sheet pages, each begun by the sheet's own
// new-page step while the text is being drawn; previewed twice, both previews show every page.
TEST_P(MarkSheetPreview, ANewStationWithAHeaderOfManyPagesPreviewsEveryTimeAndItsTextKeepsItsPages)
{
    auto q = MakeEditorQuestion(qsOSCE, 40);
    q->Linked().Clear();
    auto form = Open(*q);
    form->SetNewQuestion(true);
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Line %1 of the candidate's instructions, pasted from elsewhere")
                     .arg(i, 3, 10, QLatin1Char('0'));
    form->redQuestion->SetText(lines.join(QStringLiteral("\r\n")));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        TScriptedDialogService dialogs;
        int pages = 0;
        bool lastPageInked = false;
        dialogs.DriveDialog([&](QDialog &window) {
            auto &preview = static_cast<TfrmPrintPreview &>(window);
            pages = preview.LastPage();
            // The text's last lines and the items after them are on the last page.
            lastPageInked = pages > 0 && preview.Page(pages) != BlankLike(preview.Page(pages));
            window.accept();
        });
        {
            TShiftHeld shift(*form);
            form->findChild<QAction *>(QStringLiteral("actPreview"))->trigger();
        }
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        EXPECT_GE(pages, 3) << "150 lines take three sheet pages and more";
        EXPECT_TRUE(lastPageInked);
    }
    EXPECT_TRUE(QuestionRows(QStringLiteral("BANKA"), 40).empty()) << "the unsaved station wrote no row";
}

// The sheet goes to the printer laid out again at the printer's resolution: its text is text in the job, not a
// picture of the screen's pages, and the pages chosen in the dialog are picked from the whole run.
TEST_P(MarkSheetPreview, APrintedSheetIsDrawnAtThePrintersResolutionWithThePagesChosen)
{
    TCupsTestServer server;
    if (!server.Running())
        GTEST_SKIP() << "no print service of the test's own: " << server.Why().toStdString();
    ASSERT_TRUE(server.AddQueue(QStringLiteral("office"), "A4"));
    TPrinterRegistry::Instance().SetPrinterLister(nullptr);
    ASSERT_TRUE(TPrinterRegistry::Instance().SetCurrentPrinter(QStringLiteral("office")));
    auto q = StoredStation(41);
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Line %1 of the instructions").arg(i, 3, 10, QLatin1Char('0'));
    auto form = Open(*q);
    form->redQuestion->SetText(lines.join(QStringLiteral("\r\n")));
    TScriptedDialogService dialogs;
    int shown = 0;
    dialogs
        .DriveDialog([&](QDialog &window) {
            auto &preview = static_cast<TfrmPrintPreview &>(window);
            shown = preview.LastPage();
            preview.findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
            EXPECT_EQ(preview.LastPage(), shown) << "the preview keeps its pages";
            preview.accept();
        })
        .DriveDialog([](QDialog &print) {
            print.findChild<QRadioButton *>(QStringLiteral("printRange"))->setChecked(true);
            print.findChild<QSpinBox *>(QStringLiteral("from"))->setValue(2);
            print.findChild<QSpinBox *>(QStringLiteral("to"))->setValue(3);
            print.accept();
        });
    {
        TShiftHeld shift(*form);
        form->findChild<QAction *>(QStringLiteral("actPreview"))->trigger();
    }
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_TRUE(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty());
    const QByteArray pdf = server.WaitForOutput(QStringLiteral("office"));
    ASSERT_FALSE(pdf.isEmpty()) << server.Log().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sheet.pdf"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, pdf));
    printtest::KeepOutput(file);
    ASSERT_GE(shown, 3);
    EXPECT_EQ(printtest::PdfInfo(file).Pages, shown);
    const QString text = printtest::PdfPages(file).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("Line 001 of the instructions"))) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Line 150 of the instructions")));
    EXPECT_EQ(server.JobAttribute(QStringLiteral("office"), "page-ranges"), "2-3");
}

TH_INSTANTIATE_DB_TEST(MarkSheetPreview);

} // namespace
