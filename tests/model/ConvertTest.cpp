// Converting multiple true/false questions into single true/false questions, one question and a whole bank.
#include "model/Bank.h"
#include "model/MTFQuestion.h"
#include "model/STFQuestion.h"
#include "tests/common/FixedClock.h"
#include "tests/model/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Converts multiple true/false questions in a test database and checks the single true/false
// questions that come out. MakeSource builds a source whose statements differ by index, so a test
// can tell which statement a converted question came from: when one source is converted from
// number 1, question n holds statement n - 1. The tests insert sources into BANKA, then call
// Convert on a loaded question or on the bank. Convert writes to BANKB, and the question's Convert
// also moves the caller's next free number past what it wrote.
std::unique_ptr<TQuestion> MakeSource(int number, int statements, const QString &bank = QStringLiteral("BANKA"))
{
    auto q = NewStyleQuestion(qsMultipleTF, 1, statements, number, bank);
    q->SetTitle(QStringLiteral("Concerning the radius"));
    q->SetSubject(QStringLiteral("Anatomy"));
    q->Keywords().Add(QStringLiteral("forearm"));
    // An old entry with its own date, so that the entry added by the conversion can be told from
    // it.
    q->AddChange(QStringLiteral("anna"), QStringLiteral("09:00"), QStringLiteral("01/02/2024"),
                 QStringLiteral("Written"));
    auto *t = TextOf<TMTFQuestion>(*q);
    t->SetText(Rtf(QStringLiteral("Concerning the radius")));
    t->SetFeedback(Rtf(QStringLiteral("See the atlas")));
    t->SetCorrect(1);
    t->SetIncorrect(-0.5f);
    t->SetPassMark(2);
    t->SetColumns(2);
    auto record = std::make_unique<TMTFQnStats>();
    record->SetTestNo(4);
    record->SetTestName(QStringLiteral("Spring"));
    record->SetNoOfCands(60);
    record->SetFilter(QStringLiteral("girls"));
    for (int i = 0; i < statements; ++i) {
        auto *item = t->MTFItem(i);
        item->SetText(Rtf(QStringLiteral("statement %1").arg(i + 1)));
        item->SetFeedback(Rtf(QStringLiteral("because %1").arg(i + 1)));
        // Answers alternate 0, 1, 0, which is why converted question n must answer (n - 1) % 2.
        item->SetAnswer(i % 2);
        auto stats = std::make_unique<TMTFItemStats>();
        stats->SetItemNo(i);
        stats->SetAnswer(i % 2);
        // The figures grow with the index: statement 1 gets facility 0.1 and statement 3 gets 0.3,
        // so mixed-up statistics show.
        stats->SetFacility(0.1f * float(i + 1));
        stats->SetCandsFalse(i);
        stats->SetItemDiscDK(0.7f); // not carried over
        stats->SetPentile(2, float(i));
        record->Items().push_back(std::move(stats));
    }
    // The record must be complete before this move; afterwards the question owns it and the local
    // pointer is null.
    t->Stats().push_back(std::move(record));
    return q;
}

class ConvertStorage : public QuestionDbTest
{
protected:
    // The converted questions record the day of the conversion.
    TFixedClock fClock;
    void SetUp() override
    {
        QuestionDbTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so this one has to stop by
        // itself before it touches settings.
        if (IsSkipped())
            return;
        Defaults->QuestionLabel = QStringLiteral("Question");
        // The history entry written by the conversion is signed with this user.
        Defaults->SetCurrentUser(QStringLiteral("bert"), false);
        fNewBank.SetFileName(QStringLiteral("BANKB"));
        // The numbering style and separator of a converted question are those of the target bank,
        // so they are set here and not on the source.
        fNewBank.SetItemNumbering(nsLowerCase);
        fNewBank.SetItemSeparator(QStringLiteral(")"));
    }
    // Opens the rows of the target bank for Convert to write to. The table to update is named
    // separately, because the command is free SQL text. The tests open it while BANKB still has no
    // questions.
    std::unique_ptr<TRecordset> NewTable()
    {
        auto rs = std::make_unique<TRecordset>();
        rs->SetCommandType(cmdText);
        rs->SetCommandText(QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = 'BANKB'"));
        rs->SetUpdateTable(QStringLiteral("qn"));
        rs->Open();
        return rs;
    }
    TBank fNewBank;
};

TEST_P(ConvertStorage, EveryStatementBecomesAQuestionOfItsOwn)
{
    Defaults->QuestionTitle = true;
    InsertQuestion(*MakeSource(5, 5));
    auto source = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto table = NewTable();
    int next = 1;
    // The counter goes in as the first free number and comes out one past the last number written:
    // five statements take it from 1 to 6.
    EXPECT_TRUE(source->Convert(&fNewBank, table.get(), next, qsSingleTF, qsMultipleTF).isEmpty());
    EXPECT_EQ(next, 6);
    EXPECT_EQ(IntColumn("SELECT [number] FROM [dbo].[qn] WHERE [bank] = 'BANKB' ORDER BY [number]"),
              QList<int>({1, 2, 3, 4, 5}));
    const QString today = FormatDateTime(QStringLiteral("dd/mm/yyyy"), Date(), LocalFormatSettings());
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        auto q = LoadQuestion(QStringLiteral("BANKB"), n);
        ASSERT_EQ(q->Style(), qsSingleTF);
        auto *t = TextOf<TSTFQuestion>(*q);
        ASSERT_NE(t, nullptr);
        // The stem and the statement are joined with a blank between them, and the two feedbacks
        // in the same way.
        EXPECT_EQ(PlainText(t->Text()).trimmed(), QStringLiteral("Concerning the radius statement %1").arg(n));
        EXPECT_EQ(PlainText(t->Feedback()).trimmed(), QStringLiteral("See the atlas because %1").arg(n));
        // The title followed the stem's first line, so it follows the joined text.
        EXPECT_EQ(q->Title(), QStringLiteral("Concerning the radius statement %1").arg(n));
        EXPECT_EQ(t->Answer(), (n - 1) % 2);
        EXPECT_FLOAT_EQ(t->Incorrect(), -0.5f);
        // Scoring values are copied without scaling: the pass mark stays 2 although the new
        // question has a single statement.
        EXPECT_FLOAT_EQ(t->PassMark(), 2);
        EXPECT_EQ(t->Columns(), 2);
        EXPECT_EQ(t->ItemNumbering(), nsLowerCase);
        EXPECT_EQ(t->ItemSeparator(), QStringLiteral(")"));
        EXPECT_EQ(q->Subject(), QStringLiteral("Anatomy"));
        EXPECT_EQ(q->Keywords()[0], QStringLiteral("forearm"));
        const TStringList &history = q->GetChanges();
        // The source's own history is kept below the new entry, which takes index 0.
        ASSERT_EQ(history.Count(), 2);
        const QStringList top = history[0].split(QLatin1Char('\t'));
        ASSERT_EQ(top.size(), 4);
        EXPECT_EQ(top[0], QStringLiteral("bert"));
        EXPECT_EQ(top[2], today);
        EXPECT_EQ(top[3], QStringLiteral("Converted from Multiple True/False Question"));
        EXPECT_TRUE(history[1].endsWith(QStringLiteral("\tWritten")));
        ASSERT_EQ(t->Stats().size(), 1u);
        // One record per test is left. Its test number, name, candidates and filter come from the
        // source's whole-question record, the rest from the record of one statement.
        auto *s = dynamic_cast<TSTFQnStats *>(t->Stats()[0].get());
        EXPECT_EQ(s->TestNo(), 4);
        EXPECT_EQ(s->TestName(), QStringLiteral("Spring"));
        EXPECT_EQ(s->NoOfCands(), 60);
        EXPECT_EQ(s->Filter(), QStringLiteral("girls"));
        // Mean and facility both take the statement's facility, so question 3 shows 0.3 in each.
        EXPECT_FLOAT_EQ(s->Mean(), 0.1f * float(n));
        EXPECT_FLOAT_EQ(s->Facility(), 0.1f * float(n));
        // A statement has no standard deviation to pass on, so the value stays unset, which is
        // NaN.
        EXPECT_TRUE(std::isnan(s->StdDev()));
        EXPECT_EQ(s->CandsFalse(), n - 1);
        EXPECT_EQ(s->ItemDiscDK(), 0.0f);
        EXPECT_FLOAT_EQ(s->Pentile(2), float(n - 1));
    }
}

TEST_P(ConvertStorage, AQuestionThatFailsWritesNothingAndTakesNoNumbers)
{
    InsertQuestion(*MakeSource(5, 3));
    auto source = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto table = NewTable();
    // With the statistics table out of reach the conversion cannot finish. The counts below then
    // show whether the question and style rows were taken back too.
    Exec("ALTER TABLE [dbo].[stfst] RENAME TO [stfst_gone]");
    int next = 1;
    const QStringList failures = source->Convert(&fNewBank, table.get(), next, qsSingleTF, qsMultipleTF);
    // Renamed back before the first ASSERT, since a failing ASSERT leaves the function and would
    // leave the table under the wrong name.
    Exec("ALTER TABLE [dbo].[stfst_gone] RENAME TO [stfst]");
    // Three statements give one message, not three: a failure is reported for the source question,
    // by its number.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Question 5: ")));
    EXPECT_EQ(next, 1);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'BANKB'"), 0);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[stf]"), 0);
    // The table is usable again: the next attempt writes the question from number 1.
    EXPECT_TRUE(source->Convert(&fNewBank, table.get(), next, qsSingleTF, qsMultipleTF).isEmpty());
    EXPECT_EQ(next, 4);
}

TEST_P(ConvertStorage, OtherStylePairsWriteNothing)
{
    InsertQuestion(*MakeSource(5, 2));
    auto source = LoadQuestion(QStringLiteral("BANKA"), 5);
    auto table = NewTable();
    int next = 1;
    // The question's Convert takes the target style first and the source style second. Here the
    // target does not fit, in the next call the source; neither counts as a failure, and the
    // counter stays at 1.
    EXPECT_TRUE(source->Convert(&fNewBank, table.get(), next, qsSingleCA, qsMultipleTF).isEmpty());
    EXPECT_TRUE(source->Convert(&fNewBank, table.get(), next, qsSingleTF, qsSingleCA).isEmpty());
    EXPECT_EQ(next, 1);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'BANKB'"), 0);
}

TEST_P(ConvertStorage, ABankConvertsWithItsCategories)
{
    Exec("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [parent], [description], [status]) VALUES "
         "('BANKA', 3, 1, 3, 'Limbs', 1)");
    auto first = MakeSource(2, 3);
    first->Categories().Add(QStringLiteral("3"));
    InsertQuestion(*first);
    InsertQuestion(*MakeSource(7, 2));
    // Question 9 has another style. It gives no converted question, yet it is counted in the
    // progress.
    auto other = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    other->SetNumber(9);
    InsertQuestion(*other);
    TBank bank;
    bank.SetFileName(QStringLiteral("BANKA"));
    QStringList failures;
    QList<QPair<int, int>> progress;
    // The bank's Convert takes the source style first and the target second, the reverse of the
    // question's Convert.
    EXPECT_TRUE(bank.Convert(&fNewBank, qsMultipleTF, qsSingleTF, &failures, [&](int done, int count) {
        progress.append({done, count});
    }));
    EXPECT_TRUE(failures.isEmpty());
    // The first report comes before any question is done, and the last one says 3 of 3.
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(IntColumn("SELECT [number] FROM [dbo].[qn] WHERE [bank] = 'BANKB' ORDER BY [number]"),
              QList<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'BANKB' AND [catnumber] = 3 AND "
                       "[description] = 'Limbs'"),
              1);
    // Question 2 has three statements, and each new question gets the category for itself as a
    // whole, item number -1. The two from question 7 have no category, so the count is 3 and not
    // 5.
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[qncat] WHERE [bank] = 'BANKB' AND [catnumber] = 3 AND "
                       "[itemnumber] = -1"),
              3);
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'BANKA'"), 3);
}

TEST_P(ConvertStorage, AQuestionOfABankThatFailsIsReportedAndTheOthersAreWritten)
{
    // Only one converted question may carry a test name: the second statement of question 7 breaks that, and
    // so does its first, after question 2.
    Exec("CREATE UNIQUE INDEX [ux_one_testname] ON [dbo].[stfst] ([testname])");
    InsertQuestion(*MakeSource(2, 1));
    InsertQuestion(*MakeSource(7, 2));
    auto last = MakeSource(9, 1);
    // A test name of its own lets this question past the index. It takes number 2, because
    // question 2 used number 1 and the failed question 7 gave its numbers back.
    TextOf<TMTFQuestion>(*last)->Stats()[0]->SetTestName(QStringLiteral("Autumn"));
    InsertQuestion(*last);
    TBank bank;
    bank.SetFileName(QStringLiteral("BANKA"));
    QStringList failures;
    // The result is false as soon as one question fails, even though the others were written. An
    // empty progress callback is accepted.
    EXPECT_FALSE(bank.Convert(&fNewBank, qsMultipleTF, qsSingleTF, &failures, {}));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Question 7: "))) << failures[0].toStdString();
    EXPECT_EQ(IntColumn("SELECT [number] FROM [dbo].[qn] WHERE [bank] = 'BANKB' ORDER BY [number]"), QList<int>({1, 2}))
        << "the failed question left no half question and no gap";
    EXPECT_EQ(IntColumn("SELECT [qnnumber] FROM [dbo].[stf] WHERE [bank] = 'BANKB' ORDER BY [qnnumber]"),
              QList<int>({1, 2}));
    EXPECT_EQ(RowCount("SELECT COUNT(*) FROM [dbo].[stfst] WHERE [bank] = 'BANKB' AND [testname] = 'Autumn'"), 1);
}

TH_INSTANTIATE_DB_TEST(ConvertStorage);

} // namespace
