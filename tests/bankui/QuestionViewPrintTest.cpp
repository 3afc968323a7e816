// The questions view's print and preview through its hidden editor, driven as the examination views and the
// export dialog drive it: the edit lock, a missing question, the export dialog's forced RTF, an examination's
// number and chosen items, and the person sheet of a station.
#include "bankui/QuestionViewPrint.h"
#include "document/OvRichEdit.h"
#include "document/QuestionExport.h"
#include "document/QuestionReport.h"
#include "document/RichEditPreview.h"
#include "richtext/RichDocument.h"
#include "tests/bankui/BankUiTestSupport.h"
#include "tests/bankui/EditorTestSupport.h"
#include "tests/bankui/QuestionCommandsTestSupport.h"
#include "tests/bankui/QuestionPrintTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

using printui::Click;
using printui::RtfText;

class ViewPrint : public QuestionCommandsTest
{
protected:
    void SetUp() override
    {
        QuestionCommandsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallQuestionReport();
        InstallQuestionExport();
        InstallRichEditPrinting();
        TOvRichEditPreview::SetTempFolder(fPreviewDir.path());
        fSettings.SetExportFolder(fDir.path());
        fSettings.ItemLabel = QStringLiteral("Item");
        Open();
    }
    // A question of the style stored in the view's bank.
    void Store(TQuestionStyle style, int number)
    {
        auto q = MakeEditorQuestion(style, number);
        q->SetBankName(QStringLiteral("BANK1"));
        q->Linked().Clear();
        InsertQuestion(*q);
        fSettings.Language = 0;
    }
    // The print-options dialog with everything shown, set to an RTF file and OK, then No to opening it.
    void ScriptRtf(TScriptedDialogService &dialogs, const QString &file)
    {
        dialogs
            .DriveDialog([file](QDialog &form) {
                Click(form, "btnAll");
                Click(form, "rbFile");
                Click(form, "rbFileRTF");
                form.findChild<QLineEdit *>(QStringLiteral("edtFileName"))->setText(file);
                Click(form, "btnOK");
            })
            .AnswerMessage(mrNo);
    }

    TTestMainForm fMain;
    QTemporaryDir fDir;
    QTemporaryDir fPreviewDir;
};

TEST_P(ViewPrint, ALockedOrMissingQuestionPrintsNothingUntilTheExportDialogForcesRtf)
{
    Store(qsMultipleTF, 7);
    OtherUserLocks(7);
    fView->SetCurrentQuestion(7);
    {
        TScriptedDialogService dialogs;
        EXPECT_EQ(fView->Printing().PrintQuestion(0), 0);
        EXPECT_TRUE(dialogs.Requests().empty()) << "nothing is asked";
        EXPECT_TRUE(fMain.Status.contains(QStringLiteral("other"))) << fMain.Status.toStdString();
    }
    {
        // The export dialog locked its questions itself and forces the file.
        const QString file = fDir.filePath(QStringLiteral("forced.rtf"));
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &form) { Click(form, "btnOK"); }).AnswerMessage(mrNo);
        EXPECT_EQ(fView->Printing().ExportQuestion(foRichText, file), int(mrOK));
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        EXPECT_TRUE(RtfText(file).contains(QStringLiteral("Stem of sheet 0")));
        EXPECT_EQ(Locks(), 1) << "only the other user's lock";
    }
    {
        fView->SetCurrentQuestion(99);
        TScriptedDialogService dialogs;
        EXPECT_EQ(fView->Printing().PrintQuestion(0), 0);
        EXPECT_EQ(fMain.Status, QStringLiteral("Could not open Question 99"));
    }
}

TEST_P(ViewPrint, AnExaminationPrintShowsOnlyTheChosenItemsAndGivesTheLockBack)
{
    Store(qsMultipleTF, 7);
    fView->SetCurrentQuestion(7);
    fView->SetFromExam(true);
    fView->SetCurrentExamQnNo(12);
    fView->SetItemList({QStringLiteral("1"), QStringLiteral("3")});
    const QString file = fDir.filePath(QStringLiteral("exam.rtf"));
    TScriptedDialogService dialogs;
    ScriptRtf(dialogs, file);
    EXPECT_EQ(fView->Printing().PrintQuestion(0), int(mrOK));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    const QString text = RtfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("First bank - Question 7"))) << "the bank line keeps the bank's number";
    EXPECT_TRUE(text.contains(QStringLiteral("Item 1 of sheet 0")));
    EXPECT_FALSE(text.contains(QStringLiteral("Item 2 of sheet 0"))) << "not chosen for the examination";
    EXPECT_TRUE(text.contains(QStringLiteral("Item 3 of sheet 0")));
    EXPECT_EQ(Locks(), 0);
}

TEST_P(ViewPrint, ThePreviewOfTheExaminerSheetShowsThatSheetAndTakesNoLock)
{
    Store(qsOSCE, 8);
    Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) VALUES "
        "('BANK1', 8, -1, 2, -1)");
    OtherUserLocks(8);
    ListBankAndSelect({8});
    auto *examiner = fView->mnuPreview->findChild<QAction *>(QStringLiteral("mnuPreviewExaminer"));
    ASSERT_TRUE(examiner);
    ASSERT_TRUE(examiner->isEnabled()) << "a station's sheets can be previewed";
    QString shown;
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(
        [&](QDialog &window) { shown = static_cast<TOvRichEditPreview &>(window).RichEdit()->TrimText(); });
    examiner->trigger();
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Stem of sheet 1"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Stem of sheet 0")));
    EXPECT_EQ(fSettings.Language, 0) << "the settings' language comes back";
}

// The export command hands over only what it could lock, and only the style mixes the export window takes.
// The program's higher windows with only the export window there.
class TExportWindow : public THigherWindows
{
public:
    explicit TExportWindow(std::function<int(TQuestionExportRequest &)> show) : fShow(std::move(show)) {}
    bool Available(THigherWindow window) const override { return window == hwExport; }
    TQuestionExportOutcome ExportQuestions(QWidget *, TQuestionExportRequest &request) override
    {
        TQuestionExportOutcome outcome;
        outcome.ModalResult = fShow(request);
        return outcome;
    }

private:
    std::function<int(TQuestionExportRequest &)> fShow;
};

TEST_P(ViewPrint, ExportLocksAndChecksTheSelectedQuestionsBeforeTheExportWindow)
{
    for (int number : {8, 9}) {
        Store(qsOSCE, number);
        Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) VALUES "
            "('BANK1', ?, -1, 2, -1)",
            {number});
    }
    QAction *exportAction = fView->SharedAction("actExportQuestion");
    // Without the export window the command is off and says why.
    ASSERT_FALSE(exportAction->isEnabled());
    EXPECT_EQ(exportAction->toolTip(), QStringLiteral("The question export window is not available in this version"));

    // The requests as the window saw them; the entries go with the view's next reload.
    std::vector<TQuestionExportRequest> shown;
    std::vector<QList<int>> shownNumbers;
    int answer = mrOK;
    int locksWhileShown = -1;
    TExportWindow window([&](TQuestionExportRequest &request) {
        shown.push_back(request);
        QList<int> list;
        for (TQuestion *q : request.QuestionList)
            list << q->Number();
        shownNumbers.push_back(list);
        locksWhileShown = Locks();
        return answer;
    });
    auto windows = std::make_unique<THigherWindowsScope>(window);
    // As a view made once the program has installed its windows.
    fView->Printing().Register();
    EXPECT_TRUE(exportAction->isEnabled());
    EXPECT_FALSE(fView->SharedAction("actImportQuestion")->isEnabled()) << "only the export window is there";

    // Two stations together are refused; the window is never shown.
    ListBankAndSelect({8, 9});
    {
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrOK);
        Trigger("actExportQuestion");
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(dialogs.Last().Text, QStringLiteral("OSCE style Questions must be exported separately."));
        EXPECT_EQ(Locks(), 0);
    }
    // One station goes, as a station examination that cannot be QTI.
    ListBankAndSelect({8});
    {
        TScriptedDialogService dialogs;
        Trigger("actExportQuestion");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shownNumbers[0], QList<int>({8}));
        EXPECT_FALSE(shown[0].AllowQTI);
        EXPECT_TRUE(shown[0].AllowOSCE);
        EXPECT_TRUE(shown[0].OsceExam);
        EXPECT_FALSE(shown[0].MultipleQuestions);
        EXPECT_EQ(locksWhileShown, 1) << "held while the window is open";
        EXPECT_EQ(Locks(), 0);
        EXPECT_EQ(AuditLines, QStringList({"BANK1: Question 8 exported from Bank 'BANK1'"}));
        EXPECT_EQ(fMain.Status, QStringLiteral("Export Complete"));
        EXPECT_TRUE(dialogs.Requests().empty());
    }
    // Three questions, the second held by another user: No exports nothing.
    shown.clear();
    shownNumbers.clear();
    AuditLines.clear();
    OtherUserLocks(3);
    ListBankAndSelect({1, 3, 4});
    {
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrNo);
        Trigger("actExportQuestion");
        EXPECT_TRUE(shown.empty());
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        EXPECT_TRUE(dialogs.Last().Text.startsWith(
            QStringLiteral("Cannot export Question 3, it is being edited by another user. \n(")))
            << dialogs.Last().Text.toStdString();
        EXPECT_TRUE(dialogs.Last().Text.endsWith(QStringLiteral(")\nContinue with the remaining Questions?")));
        EXPECT_EQ(dialogs.Last().Buttons, TMsgDlgButtons(mbYes) | mbNo);
        EXPECT_EQ(Locks(), 1) << "only the other user's";
    }
    // Yes goes on with the others; a cancelled window writes no audit line.
    answer = mrCancel;
    {
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrYes);
        Trigger("actExportQuestion");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shownNumbers[0], QList<int>({1, 4}));
        EXPECT_TRUE(shown[0].AllowQTI);
        EXPECT_FALSE(shown[0].AllowOSCE);
        EXPECT_TRUE(shown[0].MultipleQuestions);
        EXPECT_TRUE(AuditLines.isEmpty());
    }

    windows.reset();
    fView->Printing().Register();
    EXPECT_FALSE(exportAction->isEnabled());
    EXPECT_TRUE(exportAction->toolTip().endsWith(QStringLiteral("is not available in this version")));
}

TH_INSTANTIATE_DB_TEST(ViewPrint);

} // namespace
