// The statistics import for an examination the database does not hold, on both backends.
#include "exchange/statistics/DefinedExamImport.h"
#include "exchange/statistics/OldImport.h"
#include "model/Bank.h"
#include "model/EMStats.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/ScriptedPrompts.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/exam/ExamTestSupport.h"
#include "tests/exchange/statistics/StatsFileFixture.h"

#include <QBuffer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Feeds exam statistics files, built record by record, through TDefinedExamImport and through its
// window, and compares the results with the three questions that SetUp stores. Run takes a file
// through the needed order: read, look up the bank questions, check, report, import. It leaves the
// check's rows in Report and the questions put to the user in Asked, which the tests read beside
// the returned outcome. The window tests write such data to a temporary file and show
// TfrmOldImport on it.
class DefinedExamImportTest : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's own SetUp, so it has
        // to be looked for here before the database is used.
        if (IsSkipped() || HasFailure())
            return;
        Defaults->QuestionLabel = QStringLiteral("Question");
        Defaults->BankLabel = QStringLiteral("Bank");
        Defaults->CorrectLabel = QStringLiteral("Answer");
        auto sca = NewStyleQuestion(qsSingleCA, 1, 4, 1);
        TextOf<TSCAQuestion>(*sca)->SetAnswer(2);
        sca->Text(0)->SetItemNumbering(nsNumeric);
        InsertQuestion(*sca);
        auto em = NewStyleQuestion(qsExtended, 1, 3, 2);
        // The stems get the answers 1, 2 and 3. File writes 0, 1 and 2 for them, counting from 0,
        // so all three agree.
        for (int i = 0; i < 3; ++i)
            ItemOf<TEMItem>(em->Text(0), i)->SetAnswer(i + 1);
        InsertQuestion(*em);
        auto stf = NewStyleQuestion(qsSingleTF, 1, 0, 3);
        TextOf<TSTFQuestion>(*stf)->SetAnswer(1);
        InsertQuestion(*stf);
    }

    // Question 1 (answer 2 of the bank: the file's 0-based 1), the three stems of question 2, question 3.
    QByteArray File(int scaCorrect = 1)
    {
        TExpWriter w;
        w.Header();
        w.Exam(0, "00/00/0000", "Mock", 5);
        // The third argument is the question's number in the bank, the fourth the style code and
        // the seventh the mean that the saved statistics show, 10 here.
        w.Question(1, "", 1, 1, 0, 2, 10, 2, 30);
        w.SCAQuestion(1, scaCorrect, 0.6f, 0.3f, 0.25f);
        w.SCAItem(1, 1, 12, 1, 2, 3, 10, 0.1f, 50);
        w.SCAItem(1, 2, 18, 1, 2, 3, 12, 0.2f, 60);
        // One row for each stem, all three naming bank question 2. Their means 4, 5 and 6 average
        // to the 5 that the import test expects on the single saved statistic.
        for (int stem = 0; stem < 3; ++stem) {
            w.Question(2 + stem, "", 2, 1, 0, 1, 4 + float(stem), 1, 30);
            w.SCAQuestion(2 + stem, stem, 0.5f, 0.2f, 0.1f);
            w.SCAItem(2 + stem, 1, 30, 1, 2, 3, 11, 0.2f, 55);
        }
        // Bank question 0 stands for none. This row is there to be reported as not imported while
        // the four before it go through.
        w.Question(5, "", 0, 1, 0, 0, 3, 1, 30);
        w.SCAQuestion(5, 0, 0.5f, 0.2f, 0.1f);
        return w.Data;
    }

    // Runs one file under the given exam number, with Yes queued for overwrite questions. The
    // result of the check goes to checked when a pointer is given. An exception from the import
    // leaves this method after Report is set but before Asked grows.
    TStatsImportOutcome Run(const QByteArray &data, int examNo, bool *checked = nullptr)
    {
        // QBuffer works on an array it does not own and wants it non-const, so the copy is made
        // first and outlives the buffer.
        QByteArray bytes = data;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TDefinedExamImport import(buffer);
        import.ReadFile();
        import.LookUpBankQuestions(QStringLiteral("BANKA"), QStringLiteral("Bank BANKA"));
        // A failed check does not stop the import: the outcome then shows that the rows in error
        // were left out and the others saved.
        const bool ok = import.CheckDefinedQuestions();
        if (checked)
            *checked = ok;
        Report = import.ReportRows();
        TScriptedPrompts prompts;
        // More answers than a run needs; importing File a second time asks 2 questions. The script
        // belongs to this run, so leftover answers do not reach the next.
        for (int i = 0; i < 20; ++i)
            prompts.Answer(TPromptAnswer::Yes);
        const TStatsImportOutcome outcome =
            import.Import(examNo, QStringLiteral("Mock"), EncodeDate(2026, 4, 1), prompts, QStringLiteral("anna"));
        Asked << prompts.Texts(TScriptedPrompts::TKind::Question);
        return outcome;
    }

    std::vector<TDefinedReportRow> Report;
    // Grows over the runs of one test, while Report is replaced; a count taken from it covers all
    // of them.
    QStringList Asked;
};

TEST_P(DefinedExamImportTest, ImportsTheRowsIntoTheBanksQuestions)
{
    RecordAudit();
    QByteArray bytes = File();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TDefinedExamImport reading(buffer);
    reading.ReadFile();
    ASSERT_EQ(reading.Rows().size(), 5u);
    EXPECT_EQ(reading.Rows()[1].BankQnNo, 2);
    EXPECT_EQ(reading.QuestionStyle(), qsSingleCA);
    TDateTime date = 0;
    // A date of zeros is no date: the dialog shows today instead.
    EXPECT_FALSE(reading.FileDate(date));

    bool checked = false;
    const TStatsImportOutcome outcome = Run(File(), 44, &checked);
    // The row without a bank question is reported as not imported; answers compare by number, so the bank's
    // numeric numbering agrees with the file.
    EXPECT_FALSE(checked);
    ASSERT_EQ(Report.size(), 5u);
    // File question, file answer, bank, bank question, bank answer, result. The file's answer 1
    // counts from 0 and is shown as 2.
    EXPECT_EQ(Report[0], (QStringList{"1", "2", "Bank BANKA", "1", "2", "OK"}));
    EXPECT_EQ(Report[4][3], QStringLiteral("-"));
    EXPECT_EQ(Report[4][5], QStringLiteral("Question not imported"));
    // Five rows give two saves: question 1, and question 2 once for its three stems; the fifth row
    // has no question to go to.
    EXPECT_EQ(outcome.Saved, 2);
    auto sca = LoadQuestion(QStringLiteral("BANKA"), 1);
    ASSERT_EQ(sca->Text(0)->Stats().size(), 1u);
    EXPECT_EQ(sca->Text(0)->Stats()[0]->TestNo(), 44);
    EXPECT_EQ(sca->Text(0)->Stats()[0]->TestName(), QStringLiteral("Mock"));
    auto em = LoadQuestion(QStringLiteral("BANKA"), 2);
    ASSERT_EQ(em->Text(0)->Stats().size(), 1u);
    EXPECT_EQ(em->Text(0)->Stats()[0]->Items().size(), 3u);
    EXPECT_FLOAT_EQ(em->Text(0)->Stats()[0]->Mean(), 5);
    EXPECT_EQ(AuditLines.size(), 2);
    EXPECT_EQ(AuditLines[0], QStringLiteral("Question 1 in Bank BANKA statistics imported"));

    // Again with the same number: asked, and replaced rather than doubled.
    Run(File(), 44);
    // The count covers both runs: the first found no statistics under number 44, the second found
    // them for both questions.
    EXPECT_EQ(Asked.size(), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast]"), 1);
    // Without a number nothing is written.
    EXPECT_THROW(Run(File(), 0), EImportError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast]"), 1);
}

TEST_P(DefinedExamImportTest, ReportsAnswerAndStyleErrors)
{
    bool checked = true;
    // Answer 3 counted from 0 is the fourth, reported as 4 against the bank's 2.
    QByteArray data = File(3);
    Run(data, 45, &checked);
    EXPECT_FALSE(checked);
    EXPECT_EQ(Report[0][1], QStringLiteral("4"));
    EXPECT_EQ(Report[0][5], QStringLiteral("Answer does not match"));
    // A true/false file against a single correct answer question is a style error.
    TExpWriter w;
    w.Header();
    w.Exam(0, "01/04/2026", "Mock", 1);
    w.Question(1, "", 1, 0, 1, 0, 3, 1, 30);
    w.TFDQuestion(1, 0.5f);
    w.TFDItem(1, 0, 30, 1, 20, 10, 0, 0.6f);
    const TStatsImportOutcome outcome = Run(w.Data, 46, &checked);
    EXPECT_FALSE(checked);
    EXPECT_EQ(Report[0][5], QStringLiteral("Wrong Question Style"));
    EXPECT_EQ(outcome.Saved, 0);
    ASSERT_EQ(outcome.StyleMismatch.size(), 1);
    // So is a file of extended-matching (or clinical) records against it: the report finds the style error that
    // keeps the import from taking the row, rather than comparing answers.
    for (int style : {3, 2}) {
        TExpWriter other;
        other.Header();
        other.Exam(0, "01/04/2026", "Mock", 1);
        // Style 3 carries one item record, so its item count is 1; style 2 is written without
        // items and says 0.
        other.Question(1, "", 1, style, 0, style == 3 ? 1 : 0, 3, 1, 30);
        if (style == 3) {
            other.EMIQuestion(1, 1, 0.5f);
            other.EMIItem(1, 1, true, 1, 30);
        } else {
            other.OSCEQuestion(1, 0, 30, 20, 0.6f);
        }
        const TStatsImportOutcome refused = Run(other.Data, 47, &checked);
        SCOPED_TRACE(style);
        EXPECT_FALSE(checked);
        ASSERT_EQ(Report.size(), 1u);
        EXPECT_EQ(Report[0][5], QStringLiteral("Wrong Question Style"));
        EXPECT_EQ(refused.Saved, 0);
        EXPECT_EQ(refused.StyleMismatch.size(), 1);
    }
}

TEST_P(DefinedExamImportTest, TheWindowAsksBeforeOverwritingUnderItsOwnTitle)
{
    // One row, the single correct answer question with the bank's answer, imported twice through the window.
    TExpWriter w;
    w.Header();
    w.Exam(0, "00/00/0000", "Mock", 1);
    w.Question(1, "", 1, 1, 0, 2, 10, 2, 30);
    w.SCAQuestion(1, 1, 0.6f, 0.3f, 0.25f);
    w.SCAItem(1, 1, 12, 1, 2, 3, 10, 0.1f, 50);
    w.SCAItem(1, 2, 18, 1, 2, 3, 12, 0.2f, 60);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mock.exp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(w.Data);
    file.close();
    TBank bank;
    ASSERT_TRUE(bank.LoadFromDatabase(MainConnection(), QStringLiteral("BANKA")));
    TScriptedDialogService dialogs;
    // Each call makes a fresh window, with file, bank and user set before it shows. The click runs
    // the import, with any dialog it opens, before returning, so the result can be read at once.
    const auto importOnce = [&] {
        TfrmOldImport form;
        form.fFileName = path;
        form.fCurrentBank = &bank;
        form.fUserName = QStringLiteral("anna");
        form.show();
        // The field is emptied first, or the typed 44 would be added to whatever the form put
        // there.
        form.edtNumber->clear();
        QTest::keyClicks(form.edtNumber, QStringLiteral("44"));
        QTest::mouseClick(form.fraButtons->btnOK, Qt::LeftButton);
        return form.result();
    };
    EXPECT_EQ(importOnce(), int(QDialog::Accepted));
    EXPECT_TRUE(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).empty());
    auto first = LoadQuestion(QStringLiteral("BANKA"), 1);
    ASSERT_EQ(first->Text(0)->Stats().size(), 1u);
    EXPECT_FLOAT_EQ(first->Text(0)->Stats()[0]->Mean(), 10);

    QString title, text;
    // Set up before the import that opens the dialog. Title and message are copied out while the
    // dialog exists, then No is clicked.
    dialogs.DriveDialog([&title, &text](QDialog &d) {
        title = d.windowTitle();
        text = d.findChild<QLabel *>(QStringLiteral("lblMessage"))->text();
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnNo")), Qt::LeftButton);
    });
    // Declining the overwrite is not an error: the window still closes as accepted.
    EXPECT_EQ(importOnce(), int(QDialog::Accepted));
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 1u);
    EXPECT_EQ(dialogs.Last().DialogName, QStringLiteral("frmYesNoToAll"));
    EXPECT_EQ(title, QStringLiteral("Exam Statistics Already Imported"));
    EXPECT_EQ(text, QStringLiteral("Exam statistics for Question 1 have already been imported.\nOverwrite with these "
                                   "statistics?"));
    EXPECT_EQ(LoadQuestion(QStringLiteral("BANKA"), 1)->Text(0)->Stats().size(), 1u);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QStringLiteral("; ")).toStdString();
}

TEST_P(DefinedExamImportTest, EveryLabelOfTheWindowShowsWholeFromItsFirstFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mock.exp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(File());
    file.close();
    TBank bank;
    ASSERT_TRUE(bank.LoadFromDatabase(MainConnection(), QStringLiteral("BANKA")));
    Defaults->ExamLabel = QStringLiteral("Examination");
    TScriptedDialogService dialogs;
    TfrmOldImport form;
    form.fFileName = path;
    form.fCurrentBank = &bank;
    // The captions that name the examination and the questions are set as the window shows; what it shows first,
    // before any later event, must fit them.
    form.show();
    // Counts the labels really measured. Without the check for 5 below, a window with its labels
    // hidden or gone would pass.
    int checked = 0;
    for (const QLabel *label : form.findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        SCOPED_TRACE(label->objectName().toStdString());
        ++checked;
        EXPECT_FALSE(label->text().isEmpty());
        // Width of the text on a single line against the room inside the label's frame and
        // margins; equal widths still fit.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
    }
    EXPECT_EQ(checked, 5);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QStringLiteral("; ")).toStdString();
}

// The server is lost while the rows' bank questions are looked up: they are said to be unchecked, with the lost
// connection named, never to be missing from their bank.
TEST_P(DefinedExamImportTest, BankQuestionsThatCannotBeReadAreSaidUncheckedNeverNotFound)
{
    if (IsSQLite())
        GTEST_SKIP() << "only a database server can be lost under the program";
    QByteArray bytes = File();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TDefinedExamImport import(buffer);
    import.ReadFile();
    // Only after the file is read, so the failure has to come from the look-up.
    SetServerAway(true);
    QString why;
    try {
        const bool all = import.LookUpBankQuestions(QStringLiteral("BANKA"), QStringLiteral("Bank BANKA"));
        ADD_FAILURE() << "looked up behind a lost server, all found: " << all;
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
    }
    // Stands after the try block so that the server is back whether the look-up returned or threw
    // a std::exception.
    SetServerAway(false);
    EXPECT_TRUE(why.startsWith("The Questions of the file could not be checked: the connection to the database was "
                               "lost"))
        << why.toStdString();
}

TH_INSTANTIATE_DB_TEST(DefinedExamImportTest);

} // namespace
