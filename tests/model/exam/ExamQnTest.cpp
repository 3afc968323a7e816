// Examination questions and their items, and the list of a version, on both backends.
#include "model/EssayQuestion.h"
#include "model/SCAQuestion.h"
#include "model/exam/ExamError.h"
#include "model/exam/ExamQnList.h"
#include "tests/model/exam/ExamModelTestSupport.h"

#include <QSqlQuery>

#include <functional>

namespace
{

class ExamQuestions : public ExamDbTest
{
protected:
    // The rows of an examination, bound for TExamQn.
    std::unique_ptr<TRecordset> ExamQnRows(int examNo)
    {
        return TableRows("examqn", "[examno] = :e", {{":e", examNo}});
    }
};

TEST_P(ExamQuestions, PositionsAndVersionsMapToStoredNumbers)
{
    const struct {
        int version, position, stored;
    } table[] = {{-1, 3, 3}, {0, 3, 10003}, {2, 3, 30003}, {0, 9999, 19999}, {1, 7, 20007}, {-1, 9999, 9999}};
    for (const auto &c : table)
        EXPECT_EQ(TExamItem::StoredNumber(c.version, c.position), c.stored) << c.version << "/" << c.position;

    auto exam = StoreExam(1);
    auto sca = StoreQuestion(qsSingleCA, 11, 4);
    for (const auto &c : table)
        Place(*exam, *sca, c.position, c.version);
    auto rows = ExamQnRows(1);
    for (const auto &c : table) {
        TExamQn qn(rows.get());
        ASSERT_TRUE(qn.FindExamQn(1, c.position, c.version)) << c.stored;
        ASSERT_TRUE(qn.LoadFromFile());
        EXPECT_EQ(qn.ExamQnNo(), c.position);
        EXPECT_EQ(qn.Version(), c.version);
        // A stored number is found whatever version is given.
        if (c.stored > 9999) {
            EXPECT_TRUE(qn.FindExamQn(1, c.stored, 5)) << c.stored;
        }
    }
    TExamQn qn(rows.get());
    EXPECT_FALSE(qn.FindExamQn(1, 0, -1));
    EXPECT_FALSE(qn.FindExamQn(1, 4, 0));
}

TEST_P(ExamQuestions, RowsOutsideTheirBlockAreRefused)
{
    auto exam = StoreExam(1);
    auto sca = StoreQuestion(qsSingleCA, 11, 4);
    // Position 10000 does not exist in any version: nothing is written.
    EXPECT_THROW(Place(*exam, *sca, 10000), EExamError);
    EXPECT_THROW(Place(*exam, *sca, 0, 1), EExamError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn]"), 0);

    // A row whose number lies in another version's block, or at no position, does not load.
    Place(*exam, *sca, 5, 0);
    const int rowsBad[] = {20005, 10000};
    for (int stored : rowsBad) {
        Sql("UPDATE [dbo].[examqn] SET [examqnno] = ? WHERE [examno] = 1", {stored});
        auto rows = ExamQnRows(1);
        TExamQn qn(rows.get());
        EXPECT_FALSE(qn.LoadFromFile()) << stored;
        exam->SetVersion(0);
        TExamQnList list;
        list.SetExam(exam.get());
        EXPECT_THROW(list.Fill(), EExamError) << stored;
    }
}

// A look-up or read that fails raises with its reason, never answers "not there": a walk through a version would
// take a question table it could not read for one without questions, and a question whose chosen items it could
// not read for one without a choice.
TEST_P(ExamQuestions, AFailedLookUpOrReadRaisesWithItsReasonInsteadOfAnsweringNotThere)
{
    auto exam = StoreExam(1);
    auto mtf = StoreQuestion(qsMultipleTF, 12, 5);
    Select(*mtf, {0, 2});
    Place(*exam, *mtf, 3);
    {
        auto rows = ExamQnRows(1);
        rows->Close();
        TExamQn qn(rows.get());
        EXPECT_THROW(qn.FindExamQn(1, 3, -1), EDatabaseError);
        EXPECT_THROW(qn.FindBankQn(QStringLiteral("BANKA"), 12), EDatabaseError);
    }
    if (IsSQLite())
        return;
    // Behind a lost server: the question's chosen items, and its bank when statistics are to go back to it.
    auto rows = ExamQnRows(1);
    TExamQn qn(rows.get());
    ASSERT_TRUE(qn.FindExamQn(1, 3, -1));
    ASSERT_TRUE(qn.LoadFromFile());
    auto question = LoadQuestion("BANKA", 12);
    auto stats = MakeStats(501, EncodeDate(2026, 5, 1), 80, 0.75f, QString(), 5);
    SetServerAway(true);
    QStringList why;
    const std::vector<std::pair<const char *, std::function<void()>>> reads = {
        {"the chosen items", [&] { qn.LoadFromFile(eqoItems); }},
        {"the bank of statistics to keep", [&] { qn.SaveLatestStats(question.get(), stats.get()); }},
        {"the bank of a question looked for", [&] { qn.FindQnInBank(); }},
    };
    for (const auto &[what, read] : reads) {
        try {
            read();
            why << QStringLiteral("%1: no error").arg(QLatin1String(what));
        } catch (const EDatabaseError &e) {
            why << QLatin1String(what) + QStringLiteral(": ") + e.Message();
        }
    }
    SetServerAway(false);
    for (const QString &line : why)
        EXPECT_TRUE(line.contains(QStringLiteral("The connection to the database was lost"))) << line.toStdString();
    EXPECT_EQ(why.size(), 3);
}

// A chosen item's look-up and read: false only for a row that is not there or holds no position of its version;
// through a table that cannot answer (closed, or without the item's columns) they raise with the reason.
TEST_P(ExamQuestions, AChosenItemIsNotThereOnlyWhenItsRowIsMissing)
{
    auto exam = StoreExam(1);
    auto mtf = StoreQuestion(qsMultipleTF, 12, 5);
    Select(*mtf, {0, 2});
    Place(*exam, *mtf, 3);
    auto items = TableRows("examitem", "[examno] = :e", {{":e", 1}});
    ASSERT_FALSE(items->Eof());
    const int stored = items->FieldByName(QStringLiteral("itemno"))->AsInteger();
    TExamItem item(items.get());
    ASSERT_TRUE(item.FindItem(1, 3, stored, -1));
    ASSERT_TRUE(item.LoadFromFile());
    EXPECT_EQ(item.ExamQnNo(), 3);
    EXPECT_EQ(item.ItemNo(), stored);
    EXPECT_FALSE(item.FindItem(1, 3, stored + 100, -1));
    EXPECT_FALSE(item.FindItem(1, 4, stored, -1));
    EXPECT_FALSE(item.FindItem(1, 3, stored, 0)) << "the working copy's row taken for version 0's";

    Sql("UPDATE [dbo].[examitem] SET [version] = 1 WHERE [examno] = 1");
    auto otherBlock = TableRows("examitem", "[examno] = :e", {{":e", 1}});
    EXPECT_FALSE(TExamItem(otherBlock.get()).LoadFromFile());

    const auto raisesNaming = [](const char *what, const std::function<void()> &read, const QString &reason) {
        try {
            read();
            ADD_FAILURE() << what << ": no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(!e.Message().trimmed().isEmpty() && e.Message().contains(reason))
                << what << ": " << e.Message().toStdString();
        }
    };
    auto withoutItemNo = TableRows("examitem", "[examno] = :e", {{":e", 1}});
    withoutItemNo->Close();
    withoutItemNo->SetCommandText(QStringLiteral("SELECT [rid], [examno], [examqnno] FROM [dbo].[examitem]"));
    withoutItemNo->Open();
    raisesNaming(
        "a read without the item's columns", [&] { TExamItem(withoutItemNo.get()).LoadFromFile(); },
        QStringLiteral("version"));
    items->Close();
    raisesNaming(
        "a look-up in a closed table", [&] { item.FindItem(1, 3, stored, -1); }, QString());
}

TEST_P(ExamQuestions, ExtendedMatchingIsPlacedAsOneRowPerChosenItem)
{
    auto exam = StoreExam(1);
    auto em = StoreQuestion(qsExtended, 30, 6);
    Select(*em, {1, 4, 5});
    Place(*exam, *em, 7);
    Place(*exam, *em, 7, 1);
    EXPECT_EQ(QuestionRows(1, -1), QStringList({"7:30:2", "8:30:5", "9:30:6"}));
    EXPECT_EQ(QuestionRows(1, 1), QStringList({"20007:30:2", "20008:30:5", "20009:30:6"}));
    QSqlQuery q = Sql("SELECT [title] FROM [dbo].[examqn] WHERE [examno] = 1 AND [version] = -1 ORDER BY [examqnno]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Stem 1 of question 30");
    // No item rows are kept for extended matching: the rows are the items.
    EXPECT_TRUE(ItemRows(1, -1).isEmpty());

    // Without a selection every item is placed.
    auto all = StoreQuestion(qsExtended, 31, 3);
    Place(*exam, *all, 10);
    EXPECT_EQ(QuestionRows(1, -1).mid(3), QStringList({"10:31:1", "11:31:2", "12:31:3"}));

    // The run of rows around one of them.
    auto rows = TableRows("examqn", "[examno] = 1 AND [version] = -1", {});
    rows->SetIndexFieldNames("examqnno");
    TExamQn qn(rows.get());
    ASSERT_TRUE(qn.FindExamQn(1, 8, -1));
    qn.GetFirstAndLast();
    EXPECT_EQ(qn.FirstExamQnNo(), 7);
    EXPECT_EQ(qn.LastExamQnNo(), 9);
    EXPECT_EQ(qn.NoOfItems(), 3);
    EXPECT_EQ(rows->FieldByName("examqnno")->AsInteger(), 8);
    ASSERT_TRUE(qn.FindExamQn(1, 12, -1));
    qn.GetFirstAndLast();
    EXPECT_EQ(qn.FirstExamQnNo(), 10);
    EXPECT_EQ(qn.LastExamQnNo(), 12);
}

TEST_P(ExamQuestions, MultipleTrueFalseItemRowsBelongToTheirOwnVersion)
{
    auto exam = StoreExam(1);
    auto mtf = StoreQuestion(qsMultipleTF, 12, 5);
    Select(*mtf, {0, 2, 4});
    Place(*exam, *mtf, 3);
    EXPECT_EQ(ItemRows(1, -1), QStringList({"3.0", "3.2", "3.4"}));
    exam->NewVersion();

    // Resaving the working copy with two items keeps exactly two rows and leaves the stored version alone.
    auto rows = ExamQnRows(1);
    TExamQn qn(rows.get());
    qn.SetCurrentExam(exam.get());
    ASSERT_TRUE(qn.FindExamQn(1, 3, -1));
    ASSERT_TRUE(qn.LoadFromFile(eqoItems));
    EXPECT_EQ(qn.ExamItemCount(), 3);
    qn.ExamItems().erase(qn.ExamItems().begin() + 1);
    rows->Edit();
    qn.SaveToFile();
    EXPECT_EQ(ItemRows(1, -1), QStringList({"3.0", "3.4"}));
    EXPECT_EQ(ItemRows(1, 0), QStringList({"10003.0", "10003.2", "10003.4"}));

    // A save into the stored version replaces that version's rows only, without duplicates.
    ASSERT_TRUE(qn.FindExamQn(1, 3, 0));
    ASSERT_TRUE(qn.LoadFromFile(eqoItems));
    EXPECT_EQ(qn.Version(), 0);
    ASSERT_EQ(qn.ExamItemCount(), 3);
    EXPECT_EQ(qn.ExamItems()[2]->ItemNo(), 4);
    qn.ExamItems().pop_back();
    rows->Edit();
    qn.SaveToFile();
    EXPECT_EQ(ItemRows(1, 0), QStringList({"10003.0", "10003.2"}));
    EXPECT_EQ(ItemRows(1, -1), QStringList({"3.0", "3.4"}));

    // The list of each version reads its own items.
    for (const auto &[version, items] : {std::pair{-1, std::vector<int>{0, 4}}, std::pair{0, std::vector<int>{0, 2}}}) {
        exam->SetVersion(version);
        TExamQnList list;
        list.SetExam(exam.get());
        list.Fill();
        ASSERT_EQ(list.Count(), 1);
        std::vector<int> read;
        for (const auto &item : list.Items(0)->ExamItems())
            read.push_back(item->ItemNo());
        EXPECT_EQ(read, items) << version;
        EXPECT_EQ(list.Items(0)->CurrentExam(), exam.get());
    }
}

TEST_P(ExamQuestions, EveryColumnOfAQuestionRowLoadsBack)
{
    auto exam = StoreExam(4);
    auto rows = ExamQnRows(4);
    TExamQn qn(rows.get());
    qn.SetCurrentExam(exam.get());
    qn.SetExamQnNo(12);
    qn.SetVersion(2);
    qn.SetBankName("BANKB");
    qn.SetBankQnNo(77);
    qn.SetBankItemNo(0);
    qn.SetStyle(qsSingleTF);
    qn.SetTitle(QString(120, u't'));
    qn.SetSynopsis("A long synopsis\r\nof two lines");
    qn.SetTestQn(true);
    qn.SetInSubTest(true);
    rows->Append();
    qn.SaveToFile();
    QSqlQuery q = Sql("SELECT [examqnno], [exqnno], [version], [testqn], [insubtest] FROM [dbo].[examqn]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 30012);
    EXPECT_EQ(q.value(1).toInt(), 12);
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toString(), "T");
    EXPECT_EQ(q.value(4).toString(), "T");

    auto again = ExamQnRows(4);
    TExamQn loaded(again.get());
    ASSERT_TRUE(loaded.FindExamQn(4, 12, 2));
    ASSERT_TRUE(loaded.LoadFromFile(eqoItems));
    EXPECT_EQ(loaded.Title(), QString(100, u't'));
    qn.SetTitle(loaded.Title());
    EXPECT_TRUE(loaded.Compare(&qn));
    EXPECT_TRUE(loaded.InSubTest());
    EXPECT_TRUE(loaded.FindBankQn("bankb", 77));

    // A cleared flag is stored empty and reads false.
    loaded.SetTestQn(false);
    loaded.SetCurrentExam(exam.get());
    again->Edit();
    loaded.SaveToFile();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [testqn] = 'T'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn]"), 1);
}

TEST_P(ExamQuestions, BankQuestionsTakeTheBanksDefaultScores)
{
    auto essay = NewStyleQuestion(qsEssay, 1, 1, 40);
    TextOf<TEssayQuestion>(*essay)->SetMaxScore(NAN);
    TextOf<TEssayQuestion>(*essay)->SetPassMark(NAN);
    InsertQuestion(*essay);
    auto sca = StoreQuestion(qsSingleCA, 41, 3);
    auto exam = StoreExam(1);
    Place(*exam, *essay, 1);
    Place(*exam, *sca, 2);

    auto rows = ExamQnRows(1);
    TExamQn qn(rows.get());
    ASSERT_TRUE(qn.FindExamQn(1, 1, -1));
    ASSERT_TRUE(qn.LoadFromFile());
    const struct {
        int level;
        float max;
    } cases[] = {{6, 4}, {llAll, 4}, {llExamination, NAN}};
    for (const auto &c : cases) {
        TQuestion q;
        ASSERT_TRUE(qn.GetPartialQn(&q, c.level)) << c.level;
        const float max = TextOf<TEssayQuestion>(q)->GetMaxScore();
        if (std::isnan(c.max))
            EXPECT_TRUE(std::isnan(max)) << c.level;
        else
            EXPECT_FLOAT_EQ(max, c.max) << c.level;
    }
    EXPECT_FLOAT_EQ(qn.MaxScore(), 4);
    EXPECT_TRUE(qn.FindQnInBank());

    // A row whose bank question is gone: nothing is loaded, scored or saved.
    Sql("DELETE FROM [dbo].[qn] WHERE [bank] = 'BANKA' AND [number] = 40");
    TQuestion gone;
    EXPECT_FALSE(qn.GetPartialQn(&gone, llAll));
    EXPECT_FLOAT_EQ(qn.MaxScore(), 0);
    EXPECT_FALSE(qn.FindQnInBank());
    EXPECT_EQ(qn.GetItemCount(), 0);
    // So is a row whose bank is unknown.
    qn.SetBankName("NOBANK");
    EXPECT_EQ(qn.CurrentBank(), nullptr);
    EXPECT_FALSE(qn.GetPartialQn(&gone, 6));
}

TEST_P(ExamQuestions, StatisticsAndChangesGoBackToTheBankQuestion)
{
    auto sca = StoreQuestion(qsSingleCA, 41, 3);
    auto exam = StoreExam(1);
    Place(*exam, *sca, 1);
    auto rows = ExamQnRows(1);
    TExamQn qn(rows.get());
    ASSERT_TRUE(qn.FindExamQn(1, 1, -1));
    ASSERT_TRUE(qn.LoadFromFile());

    TQuestion q;
    ASSERT_TRUE(qn.GetFullQn(&q));
    auto stats = MakeStats(501, EncodeDate(2026, 5, 1), 80, 0.75f, QString(), 3);
    qn.SaveLatestStats(&q, stats.get());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[scast] WHERE [bank] = 'BANKA' AND [qnnumber] = 41 AND [testno] = 501"),
              1);

    EXPECT_EQ(LoadQuestion("BANKA", 41)->TimesUsed(), 1);

    TQuestion fresh;
    ASSERT_TRUE(qn.GetFullQn(&fresh));
    fresh.SetTitle("Retitled in the examination");
    qn.SaveFullQn(&fresh);
    auto reread = LoadQuestion("BANKA", 41);
    EXPECT_EQ(reread->Title(), "Retitled in the examination");
    EXPECT_EQ(reread->TimesUsed(), 1);
}

TEST_P(ExamQuestions, ListFillsBankQuestionsOnceWithSubTests)
{
    Defaults->SubTestField = "course";
    auto exam = StoreExam(1);
    auto a = NewStyleQuestion(qsSingleCA, 1, 3, 50);
    a->SetCourse("Anatomy");
    a->SetStatus(qstActive);
    InsertQuestion(*a);
    auto b = NewStyleQuestion(qsExtended, 1, 2, 51, "BANKB");
    b->SetCourse("  ");
    b->SetStatus(qstActive);
    InsertQuestion(*b);
    auto c = NewStyleQuestion(qsSingleCA, 1, 3, 52, "BANKB");
    c->SetCourse("Anatomy");
    c->SetStatus(qstActive);
    InsertQuestion(*c);
    Place(*exam, *a, 1);
    Place(*exam, *b, 2);
    Place(*exam, *c, 4);

    TExamQnList list;
    list.SetExam(exam.get());
    list.Fill();
    ASSERT_EQ(list.Count(), 4);
    list.FillBankQuestions(1, -1, {});
    EXPECT_EQ(list.BankQuestions().Count(), 3);
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_NE(list.FindBankQuestion(list.Items(i)), nullptr) << i;
    EXPECT_EQ(list.SubTests().Count(), 1);
    EXPECT_EQ(list.SubTests()[0], "Anatomy");
    EXPECT_TRUE(list.Items(0)->InSubTest());
    EXPECT_EQ(list.Items(0)->SubTest(), "Anatomy");

    // Read again, as the view does on every refresh, through the statements the first reading left prepared:
    // the same questions, and on the server no statement of the reading had to be prepared a second time. The
    // numbers of the bank questions come from the list's own rows, so no statement reads them again.
    list.FillBankQuestions(1, -1, {});
    EXPECT_EQ(list.BankQuestions().Count(), 3);
    EXPECT_EQ(list.SubTests().Count(), 1);
    if (IsSQLite())
        return;
    QStringList prepared;
    QSqlQuery q = ExecSql(MainConnection(), "SELECT statement FROM pg_prepared_statements");
    while (q.next())
        prepared << q.value(0).toString();
    EXPECT_EQ(prepared.filter(QStringLiteral("set_config('jit', $1")).size(), 1);
    EXPECT_TRUE(prepared.filter(QStringLiteral("SELECT DISTINCT e.\"bankname\"")).isEmpty());
    EXPECT_LE(prepared.filter(QStringLiteral("FROM \"cat\"")).size(), 1);
    const int preparedCount = int(prepared.size());
    prepared.removeDuplicates();
    EXPECT_EQ(prepared.size(), preparedCount);
}

// Under a sub-test setting that names no field no question has sub-tests, so the bank questions are made only
// for the rows that ask for theirs (as the view's rows do when drawn); a row's bank name in another case still
// finds its own.
TEST_P(ExamQuestions, WithoutASubTestFieldABankQuestionIsMadeOnlyForTheRowThatAsksForIt)
{
    Defaults->SubTestField = "none";
    auto exam = StoreExam(1);
    std::vector<std::unique_ptr<TQuestion>> questions;
    for (int i = 0; i < 3; ++i) {
        questions.push_back(StoreQuestion(qsSingleCA, 60 + i, 3));
        Place(*exam, *questions.back(), i + 1);
    }
    Sql("UPDATE [dbo].[examqn] SET [insubtest] = 'T' WHERE [examno] = 1");
    Sql("UPDATE [dbo].[examqn] SET [bankname] = 'banka' WHERE [examno] = 1 AND [bankqnno] = 62");

    TExamQnList list;
    list.SetExam(exam.get());
    list.Fill();
    ASSERT_EQ(list.Count(), 3);
    ASSERT_TRUE(list.Items(0)->InSubTest());
    list.FillBankQuestions(1, -1, {});
    ASSERT_EQ(list.BankQuestions().Count(), 3);
    EXPECT_EQ(list.SubTests().Count(), 0);
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_FALSE(list.Items(i)->InSubTest()) << i;
        EXPECT_EQ(list.Items(i)->SubTests().Count(), 0) << i;
        EXPECT_FALSE(list.BankQuestions().IsMade(i)) << i;
    }
    const auto made = [&] {
        int count = 0;
        for (int i = 0; i < list.BankQuestions().Count(); ++i)
            count += list.BankQuestions().IsMade(i) ? 1 : 0;
        return count;
    };
    TDisplayQuestion *last = list.FindBankQuestion(list.Items(2));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Number(), 62);
    EXPECT_EQ(last->Title(), "Question 62");
    EXPECT_EQ(made(), 1);
    EXPECT_EQ(list.FindBankQuestion(list.Items(0))->Title(), "Question 60");
    EXPECT_EQ(made(), 2);
}

TH_INSTANTIATE_DB_TEST(ExamQuestions);

} // namespace
