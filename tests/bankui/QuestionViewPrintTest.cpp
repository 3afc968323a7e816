// The questions view's print and preview through its hidden editor, driven as the examination views and the
// export dialog drive it: the edit lock, a missing question, the export dialog's forced RTF, an examination's
// number and chosen items, and the person sheet of a station.
#include "bankui/QuestionViewPrint.h"
#include "document/OvRichEdit.h"
#include "document/QuestionExport.h"
#include "document/QuestionReport.h"
#include "document/RichEditPreview.h"
#include "document/rtf/RichDocument.h"
#include "tests/bankui/BankUiTestSupport.h"
#include "tests/bankui/EditorTestSupport.h"
#include "tests/bankui/QuestionCommandsTestSupport.h"
#include "tests/bankui/QuestionPrintTestSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        fView->SetForceRTF(true);
        fView->SetExportFile(file);
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &form) { Click(form, "btnOK"); }).AnswerMessage(mrNo);
        EXPECT_EQ(fView->Printing().PrintQuestion(0), int(mrOK));
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        EXPECT_TRUE(RtfText(file).contains(QStringLiteral("Stem of sheet 0")));
        EXPECT_EQ(Locks(), 1) << "only the other user's lock";
        fView->SetForceRTF(false);
        fView->SetExportFile(QString());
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
    OtherUserLocks(8);
    fView->SetCurrentQuestion(8);
    QString shown;
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(
        [&](QDialog &window) { shown = static_cast<TOvRichEditPreview &>(window).RichEdit()->TrimText(); });
    fView->Printing().PreviewQuestion(1);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Stem of sheet 1"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Stem of sheet 0")));
    EXPECT_EQ(fSettings.Language, 0) << "the settings' language comes back";
}

TH_INSTANTIATE_DB_TEST(ViewPrint);

} // namespace
