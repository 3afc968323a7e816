// The fixed reports on a seeded database, on both backends: which questions and examinations the first report
// takes, which questions the writer report takes, the printed layout, and the "Report Selection" flow.
#include "document/Reports.h"
#include "data/Defaults.h"
#include "document/PrintSetup.h"
#include "document/ReportRenderers.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "shell/ScriptedDialogService.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/document/ReportTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace
{

// Runs the two fixed reports against a small seeded database, first by calling their queries
// directly and then through the "Report Selection" form. SetUp() fixes the labels and the clock
// and then fills the tables, and the expected results follow from those rows. The form tests queue
// callbacks for the dialogs before opening the form, then read the PDFs that came out. Labels,
// clock and printer list are global, so a test that loads a bank sets the labels again and
// TearDown() drops the overrides.
QDateTime At(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

class FixedReports : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip in the base SetUp() only returns from that function, so without this check the
        // seeding would go on without a usable database.
        if (IsSkipped())
            return;
        Vocabulary();
        // The clock is fixed so that the footer can be compared word for word: "Printed on 3 March
        // 2024 at 09:15".
        SetNowOverride(EncodeDateTime(2024, 3, 3, 9, 15, 0, 0));
        Seed();
    }
    // Loading a bank reads its vocabulary, so tests set it again afterwards.
    static void Vocabulary()
    {
        // Changes the global defaults in place. The tests look for these labels and this date
        // format in the printed text.
        TDefaults &d = *Defaults;
        d.QuestionLabel = QStringLiteral("Question");
        d.ExamLabel = QStringLiteral("Exam");
        d.BankLabel = QStringLiteral("Bank");
        d.WriterCodeLabel = QStringLiteral("Writer Code");
        d.Stage2RefLabel = QStringLiteral("Stage 2 Reference");
        d.CrossRefLabel = QStringLiteral("Cross Reference");
        d.DateFormat = QStringLiteral("dd/mm/yyyy");
        d.ShowWriterCode = true;
        d.ShowStage2Ref = true;
    }
    void TearDown() override
    {
        SetNowOverride(std::nullopt);
        SetInstalledPrintersOverride(std::nullopt);
        SchemaDbTest::TearDown();
    }

    // The default version -1 marks the current text and 0 an older one. Reference and comments are
    // built from the number: question 3 gets "S2-3" and a two-line comment starting "First note of
    // 3".
    void Question(const QString &bank, int number, const QString &title, const QString &writer,
                  const QDateTime &created, int version = -1)
    {
        Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [title], [writercode], [created], "
            "[stage2ref], [comments], [status]) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 0)",
            {bank, number, version, title, writer, created, QStringLiteral("S2-%1").arg(number),
             QStringLiteral("First note of %1\r\nSecond note").arg(number)});
    }
    // startQn is the number printed for the first position, so position 3 in an examination
    // starting at 11 is printed as 11 + 3 - 1 = 13.
    void Exam(int no, int version, const QString &name, const QDateTime &date, int status, int startQn)
    {
        Sql("INSERT INTO [dbo].[exams] ([examno], [version], [examname], [examdate], [status], [startqn]) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {no, version, name, date, status, startQn});
    }
    // The version is the examination's, not the question's. Position is part of the row, so one
    // question can stand in an examination more than once.
    void Use(int exam, int position, const QString &bank, int question, int version = -1)
    {
        Sql("INSERT INTO [dbo].[examqn] ([examno], [examqnno], [bankname], [bankqnno], [version]) "
            "VALUES (?, ?, ?, ?, ?)",
            {exam, position, bank, question, version});
    }

    // Live examinations for each BANKA question: 1 is in 100 and 101, 2 only in 100, 3 only in
    // 100, and 4 in 100 and 103. A minimum of two therefore gives 1 and 4, a minimum of one gives
    // all four, and three gives none. Changing a row here shifts the expectations of several
    // tests.
    void Seed()
    {
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('BANKA', 'Anatomy Bank', 2)");
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('BANKB', 'Other Bank', 2)");
        Question("BANKA", 1, "Bones of the hand", "W1", At(2024, 3, 1, 10));
        // An older text of question 1, whose title must not replace the current one or add a
        // second item.
        Question("BANKA", 1, "Bones (old text)", "W1", At(2024, 3, 1, 10), 0);
        // The lower-case code tests two rules: the report's exact match leaves this question out,
        // while the form's list shows both spellings as one entry.
        Question("BANKA", 2, "Nerves of the arm", "w1", At(2024, 3, 2, 11));
        Question("BANKA", 3, "Muscles of the leg", "W1", At(2024, 3, 5, 15, 30));
        Question("BANKA", 4, "Matching joints", "W1", At(2024, 3, 6, 8));
        // Shares its number with BANKA's question 1 and is used in the same two examinations, so a
        // query that ignored the bank would mix them: position 1 in 101 would print as 11 instead
        // of 13.
        Question("BANKB", 1, "Elsewhere", "W1", At(2024, 3, 1));
        Exam(100, -1, "Spring finals", At(2024, 4, 2), 2, 1);
        Exam(101, -1, "Summer resit", At(2024, 7, 9), 2, 11);
        Exam(102, -1, "Withdrawn paper", At(2024, 5, 1), 4, 1); // deleted
        Exam(103, -1, "Mock", At(2024, 2, 1), 3, 1);
        Exam(103, 0, "Mock (old version)", At(2024, 2, 1), 3, 1);
        Use(100, 1, "BANKA", 1);
        Use(101, 3, "BANKA", 1); // printed as 13: the examination starts at 11
        Use(100, 2, "BANKA", 2);
        Use(103, 5, "BANKA", 2, 0); // an old version of the examination does not count
        Use(100, 3, "BANKA", 3);
        Use(102, 1, "BANKA", 3); // deleted examination
        Use(100, 4, "BANKA", 4); // extended matching: two rows in one examination count once
        Use(100, 5, "BANKA", 4);
        Use(103, 7, "BANKA", 4);
        Use(101, 1, "BANKB", 1);
        Use(100, 9, "BANKB", 1);
    }
};

TEST_P(FixedReports, QuestionsInTwoOrMoreLiveExaminationsEachExaminationOnce)
{
    const auto items = Reports::QuestionsInExams(QStringLiteral("BANKA"), 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].BankQnNo, 1);
    EXPECT_EQ(items[0].Title, QStringLiteral("Bones of the hand"));
    ASSERT_EQ(items[0].Exams.size(), 2u);
    // The examinations are keyed by number, padded with zeros to ten digits, so that text order
    // equals number order. That is why begin() below is examination 100.
    const Reports::TExamItem &summer = items[0].Exams.at(QStringLiteral("0000000101"));
    EXPECT_EQ(summer.ExamQnNo, 13);
    EXPECT_EQ(summer.ExamName, QStringLiteral("Summer resit"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd"), summer.ExamDate), QStringLiteral("2024-07-09"));
    EXPECT_EQ(items[1].BankQnNo, 4);
    ASSERT_EQ(items[1].Exams.size(), 2u);
    // Question 4 stands at positions 4 and 5 of examination 100, which starts at 1, so the lower
    // one prints as 4.
    EXPECT_EQ(items[1].Exams.begin()->second.ExamQnNo, 4) << "the first position in the examination";
    EXPECT_EQ(Reports::QuestionsInExams(QStringLiteral("BANKA"), 1).size(), 4u);
    EXPECT_TRUE(Reports::QuestionsInExams(QStringLiteral("BANKA"), 3).empty());
}

TEST_P(FixedReports, WriterReportTakesTheExactCodeAndTheWholeToDay)
{
    Reports::TWriterReportOptions options;
    options.WriterCode = QStringLiteral("W1");
    options.FromDate = EncodeDate(2024, 3, 1);
    // The to-date carries no time, yet question 3, created at 15:30 that day, must be included;
    // comparing with midnight would lose it.
    options.ToDate = EncodeDate(2024, 3, 5);
    const auto questions = Reports::WriterQuestions(QStringLiteral("BANKA"), options);
    ASSERT_EQ(questions.size(), 2u) << "2 has another case of the code, 4 comes after the to-date";
    EXPECT_EQ(questions[0]->Number(), 1);
    EXPECT_EQ(questions[1]->Number(), 3) << "created on the to-date in the afternoon";
    options.Stage2Ref = true;
    options.Comment = true;
    // The title is missing because its option was not set. Each heading is followed by its text
    // behind a tab, and the stored line break splits the comment into two such lines.
    EXPECT_EQ(Reports::WriterFeedbackLines(*questions[1], options),
              (QStringList{"Bank Question Number: 3", "", "Month: 03/24", "", "Stage 2 Reference:", "\tS2-3", "",
                           "Comments:", "\tFirst note of 3", "\tSecond note", ""}));
}

// The PDF text of a report run through the form, with Print Setup sending it to a file.
class ReportSelection : public FixedReports
{
protected:
    void DriveSetupToFile(TScriptedDialogService &dialogs, const QString &file)
    {
        // Answers one dialog per call, so each report needs its own. The file name is captured by
        // copy because the callback runs after this function has returned.
        dialogs.DriveDialog([file](QDialog &d) {
            d.findChild<QRadioButton *>(QStringLiteral("rbFile"))->click();
            d.findChild<QLineEdit *>(QStringLiteral("edtFile"))->setText(file);
            d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
    }
};

TEST_P(ReportSelection, BothReportsRunInTurnAndPrintTheirLayout)
{
    // Makes the run independent of the printers on the machine; the setup dialog is told to write
    // to a file.
    SetInstalledPrintersOverride(QStringList());
    TBank bank;
    bank.SetName(QStringLiteral("Anatomy Bank"));
    ASSERT_TRUE(bank.LoadFromDatabase(Db(), QStringLiteral("BANKA")));
    Vocabulary();
    TfrmReports form;
    form.SetCurrentBank(&bank);
    const QString inExams = TempPath(QStringLiteral("inexams.pdf")), writer = TempPath(QStringLiteral("writer.pdf"));
    TScriptedDialogService dialogs;
    bool writerPage = false;
    QStringList codes;
    dialogs.DriveDialog([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Report Selection"));
        auto *print = d.findChild<QPushButton *>(QStringLiteral("btnOK"));
        // Print becomes available once a report is ticked.
        EXPECT_FALSE(print->isEnabled());
        EXPECT_EQ(d.findChild<QCheckBox *>(QStringLiteral("chkQuestionsInExams"))->text(),
                  QStringLiteral("Questions in"));
        d.findChild<QCheckBox *>(QStringLiteral("chkQuestionsInExams"))->click();
        EXPECT_TRUE(print->isEnabled());
        EXPECT_TRUE(d.findChild<QSpinBox *>(QStringLiteral("speQuestionsInExams"))->isEnabled());
        d.findChild<QCheckBox *>(QStringLiteral("chkWriterFeedback"))->click();
        print->click(); // the first report runs, then the writer page shows
        // The click returns after the first report has gone through its print setup, so the page
        // shown now is the writer report's. Its controls can be filled in before the second click.
        auto *pages = d.findChild<QStackedWidget *>(QStringLiteral("pgcReports"));
        writerPage = pages->currentWidget()->objectName() == QLatin1String("tbsWriter");
        auto *combo = d.findChild<QComboBox *>(QStringLiteral("cmbWriterCode"));
        for (int i = 0; i < combo->count(); ++i)
            codes << combo->itemText(i);
        combo->setCurrentText(QStringLiteral("W1")); // the stored spellings of a code list as one
        d.findChild<QDateEdit *>(QStringLiteral("dtpFromDate"))->setDate(QDate(2024, 3, 1));
        d.findChild<QDateEdit *>(QStringLiteral("dtpToDate"))->setDate(QDate(2024, 3, 5));
        d.findChild<QCheckBox *>(QStringLiteral("chkQuestionTitle"))->click();
        d.findChild<QCheckBox *>(QStringLiteral("chkStage2Ref"))->click();
        print->click();
    });
    // Answers are used in the order they were queued: the form first, then the setup of the first
    // report, then that of the writer report. Both setups open while the form's callback is still
    // running.
    DriveSetupToFile(dialogs, inExams);
    DriveSetupToFile(dialogs, writer);
    // OK comes back once the second report is done; the form is not closed by the test.
    EXPECT_EQ(DialogService().ExecDialog(form), mrOK);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << qPrintable(dialogs.Problems().join(u'\n'));
    EXPECT_TRUE(writerPage);
    ASSERT_EQ(codes.size(), 1) << "one code per spelling group, as the column compares" << qPrintable(codes.join(','));
    EXPECT_EQ(codes[0].toUpper(), QStringLiteral("W1"));

    EXPECT_TRUE(reporttest::PdfInfo(inExams).contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12]"))))
        << "landscape";
    const QString first = reporttest::PdfText(inExams);
    EXPECT_TRUE(first.contains(QLatin1String("Questions in 2 or more Exams"))) << qPrintable(first);
    EXPECT_TRUE(first.contains(QLatin1String("Bank: Anatomy Bank")));
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Question No:\\s+Question Title:"))));
    EXPECT_TRUE(
        first.contains(QRegularExpression(QStringLiteral("Exam No:\\s+Exam Date:\\s+Question No:\\s+Exam Name:"))));
    // Joins several rules in one line: the date in the dd/mm/yyyy format set above, and position 3
    // printed as 13.
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("101\\s+09/07/2024\\s+13\\s+Summer resit"))));
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("1\\s+Bones of the hand"))));
    EXPECT_FALSE(first.contains(QLatin1String("Nerves of the arm")));
    EXPECT_FALSE(first.contains(QLatin1String("Withdrawn paper")));
    // Once under question 1 and once under question 4; the second position of question 4 in that
    // examination must not add a third.
    EXPECT_EQ(first.count(QLatin1String("Spring finals")), 2);
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Printed on 3 March 2024 at 09:15\\s+Page 1"))));

    EXPECT_TRUE(reporttest::PdfInfo(writer).contains(QRegularExpression(QStringLiteral("Page size:\\s+59[56]"))))
        << "portrait";
    const QString second = reporttest::PdfText(writer);
    const QStringList pages = second.split(u'\f');
    // The writer report opens with a title page, so the questions start on the second page, which
    // is numbered 2.
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QLatin1String("Writer Code - W1"))) << "title page";
    // The range is given in months, so 1 March to 5 March reads the same at both ends.
    EXPECT_TRUE(pages[0].contains(QLatin1String("03/24 - 03/24")));
    EXPECT_TRUE(pages[1].contains(QLatin1String("Question Writer Feedback Report")));
    EXPECT_TRUE(pages[1].contains(QLatin1String("Bank Question Number: 1")));
    EXPECT_TRUE(pages[1].contains(QLatin1String("Bank Question Number: 3")));
    EXPECT_FALSE(second.contains(QLatin1String("Bank Question Number: 2")));
    EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("Stage 2 Reference:\\s+S2-1"))));
    EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("Question Title:\\s+Muscles of the leg"))));
    EXPECT_TRUE(pages[1].contains(QLatin1String("Page 2")));
}

TEST_P(ReportSelection, DatesOutOfSequenceAreRefusedAndNothingRuns)
{
    TBank bank;
    ASSERT_TRUE(bank.LoadFromDatabase(Db(), QStringLiteral("BANKA")));
    Vocabulary();
    TfrmReports form;
    form.SetCurrentBank(&bank);
    TScriptedDialogService dialogs;
    bool stillOpen = false;
    dialogs.DriveDialog([&](QDialog &d) {
        d.findChild<QCheckBox *>(QStringLiteral("chkWriterFeedback"))->click();
        auto *print = d.findChild<QPushButton *>(QStringLiteral("btnOK"));
        // With only the writer report ticked, this first click runs nothing and brings up its
        // options; the second one checks the dates.
        print->click();
        d.findChild<QDateEdit *>(QStringLiteral("dtpFromDate"))->setDate(QDate(2024, 3, 9));
        d.findChild<QDateEdit *>(QStringLiteral("dtpToDate"))->setDate(QDate(2024, 3, 5));
        print->click();
        // Read after the error has been answered: the form must stay open for correction. Cancel
        // then ends it, as ExecDialog would otherwise not return.
        stillOpen = d.isVisible();
        d.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    dialogs.AnswerMessage(mrRetry);
    EXPECT_EQ(DialogService().ExecDialog(form), mrCancel);
    EXPECT_TRUE(stillOpen);
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, QStringLiteral("Dates are not in sequence."));
    EXPECT_EQ(messages[0].Type, mtError);
    EXPECT_EQ(messages[0].Buttons, TMsgDlgButtons(mbRetry));
    // The one dialog recorded is the form itself; a started report would have added its print
    // setup as a second.
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 1u) << "no print setup";
}

// Parameterised tests run only when their suite is instantiated, and a derived fixture is a suite
// of its own, so both need a line here.
TH_INSTANTIATE_DB_TEST(FixedReports);
TH_INSTANTIATE_DB_TEST(ReportSelection);

} // namespace
