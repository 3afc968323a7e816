// The new-question, find-question and question-list dialogs on both databases: the proposed number counts every
// status and version, numbers that are no numbers are refused, and the list returns the chosen range.
#include "bankui/FindQuestion.h"
#include "bankui/QuestionList.h"
#include "bankui/QuestionNew.h"
#include "data/SqlUtils.h"
#include "data/ovDataset.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/BankUiTestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/Exceptions.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Works on two banks: ANATOMY, which each test fills with its own questions, and EMPTY, which
// stays without any. The dialogs share one table object opened on the questions of ANATOMY.
class QuestionDialogs : public BankUiDbTest
{
protected:
    void SetUp() override
    {
        BankUiDbTest::SetUp();
        // An empty fSettings is taken as the sign that the base set-up did not finish, and then
        // there is nothing to add the banks to.
        if (!fSettings)
            return;
        for (const char *bank : {"ANATOMY", "EMPTY"})
            ExecSqlValues(Db(), "INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (?, ?, 2)",
                          {bank, bank});
        fTable = std::make_unique<TovBankTable>(dtADO, "ANATOMY");
        fTable->SetTableName("qn");
    }
    void TearDown() override
    {
        // The table goes before the base fixture takes down the database it was opened on.
        fTable.reset();
        BankUiDbTest::TearDown();
    }
    void AddQuestion(int number, int version, int status, const QString &title)
    {
        ExecSqlValues(Db(),
                      "INSERT INTO [dbo].[qn] ([bank], [number], [version], [status], [title]) VALUES (?, ?, ?, ?, ?)",
                      {"ANATOMY", number, version, status, title});
    }

    // One service serves the whole test, so its requests add up over all dialogs the test opens,
    // and one look at Problems at the end covers them together.
    TScriptedDialogService fDialogs;
    std::unique_ptr<TovBankTable> fTable;
};

// Numbers 3, 57 (deleted) and 60 (an old version) are in use, so 61 is next. Looking at active
// questions only would give 4, and looking at the rows with version -1 only would give 58.
TEST_P(QuestionDialogs, NewQuestionProposesTheNextNumberOverEveryStatusAndVersion)
{
    AddQuestion(3, -1, qstActive, "Heart");
    AddQuestion(57, -1, qstDeleted, "Gone");
    AddQuestion(60, 2, qstOldVersion, "Older text");
    // Opens a fresh dialog for the bank and returns the number it proposes. The table is the one
    // opened for ANATOMY both times, so the 1 proposed for EMPTY shows that the name given to
    // SetBankName decides which questions are looked at.
    auto numberShown = [&](const QString &bank) {
        TfrmQuestionNew dialog;
        dialog.SetFormPurpose(TNewQuestionFormPurpose::fpAddNewQuestion);
        dialog.SetQuestionTable(fTable.get());
        dialog.SetBankName(bank);
        QString shown;
        fDialogs.DriveDialog([&](QDialog &d) {
            shown = d.findChild<QLineEdit *>("edtNumber")->text();
            EXPECT_EQ(d.findChild<QLineEdit *>("edtTitle")->text(), "New Question");
            EXPECT_EQ(d.findChild<QLabel *>("lblNumber")->text(), "Question Number");
            // findText gives -1 for an entry that is not in the list, so this style must not be on
            // offer for a new question.
            EXPECT_EQ(d.findChild<QComboBox *>("cbxStyle")->findText("Multiple Correct Answer"), -1);
        });
        DialogService().ExecDialog(dialog);
        return shown;
    };
    EXPECT_EQ(numberShown("ANATOMY"), "61");
    EXPECT_EQ(numberShown("EMPTY"), "1");

    // Duplicating: the caller's title and style are shown; OK returns the choice.
    TfrmQuestionNew dialog;
    dialog.SetFormPurpose(TNewQuestionFormPurpose::fpDuplicateQuestion);
    dialog.SetQuestionTable(fTable.get());
    dialog.SetBankName("ANATOMY");
    dialog.SetTitle("Copy of Heart");
    dialog.SetStyle(qsExtended);
    fDialogs.DriveDialog([](QDialog &d) {
        EXPECT_EQ(d.findChild<QComboBox *>("cbxStyle")->currentText(), "Extended Matching");
        EXPECT_EQ(d.findChild<QLineEdit *>("edtTitle")->text(), "Copy of Heart");
        d.findChild<QPushButton *>("btnOK")->click();
    });
    ASSERT_EQ(DialogService().ExecDialog(dialog), mrOK);
    // Still 61: the dialogs shown before only proposed the number and stored nothing.
    EXPECT_EQ(dialog.Number(), 61);
    EXPECT_EQ(dialog.Style(), qsExtended);
    EXPECT_EQ(dialog.GetHelpSubContext(nullptr), "DuplicateQuestion");
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// One run of the dialog goes through all refusals. The answers are used up in order: four times OK
// for the four invalid texts, then Retry and Cancel for the two clicks on the taken number 3.
TEST_P(QuestionDialogs, NewQuestionRefusesTakenAndInvalidNumbersAndNeedsAPurpose)
{
    AddQuestion(3, -1, qstActive, "Heart");
    // Without a purpose the dialog has no default to fall back on, so exec must throw.
    TfrmQuestionNew unset;
    EXPECT_THROW(unset.exec(), Exception);

    TfrmQuestionNew dialog;
    dialog.SetFormPurpose(TNewQuestionFormPurpose::fpAddNewQuestion);
    dialog.SetQuestionTable(fTable.get());
    dialog.SetBankName("ANATOMY");
    QStringList texts;
    fDialogs
        .DriveDialog([&](QDialog &d) {
            auto *number = d.findChild<QLineEdit *>("edtNumber");
            auto *ok = d.findChild<QPushButton *>("btnOK");
            // Letters never reach the edit.
            number->clear();
            // keyClicks sends real key events, so the edit's own filtering of input is put to the
            // test. setText further down goes round that filtering and reaches the check behind
            // OK.
            QTest::keyClicks(number, "1a2b");
            EXPECT_EQ(number->text(), "12");
            for (const char *text : {"", "-", "0", "-4"}) {
                number->setText(text);
                ok->click();
                EXPECT_TRUE(d.isVisible()) << text;
            }
            // A purpose once given cannot be exchanged for another. The attempt throws, and the
            // dialog carries on with its first purpose.
            EXPECT_THROW(static_cast<TfrmQuestionNew &>(d).SetFormPurpose(TNewQuestionFormPurpose::fpDuplicateQuestion),
                         Exception);
            number->setText("3");
            ok->click(); // taken: Retry keeps the dialog open
            EXPECT_TRUE(d.isVisible());
            ok->click(); // taken: Cancel closes it
        })
        .AnswerMessage(mrOK)
        .AnswerMessage(mrOK)
        .AnswerMessage(mrOK)
        .AnswerMessage(mrOK)
        .AnswerMessage(mrRetry)
        .AnswerMessage(mrCancel);
    EXPECT_EQ(DialogService().ExecDialog(dialog), mrCancel);
    for (const auto &r : fDialogs.RequestsOf(TScriptedDialogService::TKind::Message))
        texts << r.Text;
    // The message quotes the text as entered, so the empty one leaves two blanks between "number"
    // and "is". The taken number is reported twice because OK was clicked twice.
    EXPECT_EQ(texts, QStringList({"Question number  is invalid.", "Question number - is invalid.",
                                  "Question number 0 is invalid.", "Question number -4 is invalid.",
                                  "Question \"3\" already exists.", "Question \"3\" already exists."}));
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// The bank holds 3, 5 and 9 as active questions, 7 as deleted and 8 as omitted, so each rule about
// what is found or listed has a question that shows it.
TEST_P(QuestionDialogs, FindQuestionChecksTheNumberAndTheListReturnsTheSelectedRange)
{
    AddQuestion(3, -1, qstActive, "Heart");
    AddQuestion(5, -1, qstActive, "Lung");
    AddQuestion(7, -1, qstDeleted, "Gone");
    AddQuestion(8, -1, qstOmit, "Left out");
    AddQuestion(9, -1, qstActive, "Liver");

    TfrmFindQuestion find;
    find.SetQuestionTable(fTable.get());
    // Three tries in one run: "-" is no number, 4 is not in the bank, and 5 is. The first two each
    // cost one message and leave the dialog open; the third closes it with OK.
    fDialogs
        .DriveDialog([](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Search for Question");
            auto *number = d.findChild<QLineEdit *>("edtNumber");
            number->setText("-");
            d.findChild<QPushButton *>("btnOK")->click();
            number->setText("4");
            d.findChild<QPushButton *>("btnOK")->click();
            number->setText("5");
            d.findChild<QPushButton *>("btnOK")->click();
        })
        .AnswerMessage(mrOK)
        .AnswerMessage(mrRetry);
    ASSERT_EQ(DialogService().ExecDialog(find), mrOK);
    EXPECT_EQ(find.QuestionNumber(), 5);
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "Question number - is invalid.");
    EXPECT_EQ(messages[1].Text, "Question number 4 not found.");
    // A number that is not found offers Retry and Cancel, so the user can correct it or give up.
    EXPECT_EQ(messages[1].Buttons, TMsgDlgButtons(mbRetry | mbCancel));

    // This dialog is shown with show() and its button is clicked directly, so the dialog service
    // has no part in it.
    TfrmQuestionList list;
    list.SetQuestionTable(fTable.get());
    list.SetBankName("ANATOMY");
    list.SetCurrentQuestion(5);
    EXPECT_EQ(list.sgdQuestions->rowCount(), 1) << "one empty row before it is shown";
    list.show();
    ASSERT_EQ(list.sgdQuestions->rowCount(), 3) << "active questions only while omitted ones are not shown";
    // Questions 3, 5 and 9 fill rows 0, 1 and 2, so the current question 5 is found in row 1.
    EXPECT_EQ(list.sgdQuestions->item(1, 1)->text(), "Lung");
    EXPECT_EQ(list.sgdQuestions->currentRow(), 1);
    // The range is given as top, left, bottom, right: rows 1 to 2 over both columns, which are
    // questions 5 and 9.
    list.sgdQuestions->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
    list.btnOK->click();
    EXPECT_EQ(list.QuestionList(), QStringList({"5", "9"}));
    EXPECT_EQ(list.CurrentQuestion(), 5);

    // Shown again it keeps what it read, even when the bank has changed meanwhile.
    AddQuestion(11, -1, qstActive, "Kidney");
    list.show();
    EXPECT_EQ(list.sgdQuestions->rowCount(), 3);
    // The old selection is cleared first, so that the result rests on the new range alone.
    list.sgdQuestions->clearSelection();
    list.sgdQuestions->setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, 1), true);
    list.btnOK->click();
    EXPECT_EQ(list.QuestionList(), QStringList({"3", "5", "9"}));

    // With omitted questions shown they are listed too.
    (*fSettings)->ShowOmit = true;
    // A new dialog is needed here, because the first one keeps the rows it has read.
    TfrmQuestionList withOmitted;
    withOmitted.SetQuestionTable(fTable.get());
    withOmitted.SetBankName("ANATOMY");
    withOmitted.show();
    // Five rows: 3, 5, 8, 9 and the 11 added meanwhile. The deleted 7 stays out even now.
    EXPECT_EQ(withOmitted.sgdQuestions->rowCount(), 5);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// TEST_P only defines the tests; this line gives them the databases to run on.
TH_INSTANTIATE_DB_TEST(QuestionDialogs);

} // namespace
