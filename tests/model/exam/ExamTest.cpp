// The examination row, its version rules and its counts, on both backends.
#include "data/DbTransaction.h"
#include "data/SqlDialect.h"
#include "data/dmTHData.h"
#include "model/EssayQuestion.h"
#include "model/exam/ExamError.h"
#include "model/exam/ExamStore.h"
#include "tests/model/exam/ExamModelTestSupport.h"

namespace
{

// Checks examinations against real tables: what a saved row gives back, how versions are made,
// deleted and moved, and what counts and scores come out of the placed questions. A test stores an
// examination and bank questions, picks items with Select, puts the questions at positions with
// Place, then calls TExam and reads the rows back. The working rows have version -1 and positions
// from 1. Version v holds its copies at position + 10000 * (v + 1), so position 1 becomes 10001 in
// version 0 and 20001 in version 1. Where a version or number change is refused, the rows are read
// again to show that nothing moved.
class ExamModel : public ExamDbTest
{
};

TEST_P(ExamModel, FreshExaminationHasItsDefaults)
{
    TExam exam;
    EXPECT_EQ(exam.Version(), -1);
    EXPECT_EQ(exam.Status(), esInactive);
    EXPECT_EQ(exam.QnNumbering(), nsNumeric);
    EXPECT_EQ(exam.ItemNumbering(), nsUpperCase);
    EXPECT_EQ(exam.QnSeparator(), ".");
    EXPECT_EQ(exam.ItemSeparator(), ".");
    EXPECT_TRUE(exam.AllowNavigation());
    // The start number is the number shown for position 1, not an amount added to it: 101 gives
    // 101, not 102.
    exam.SetStartQn(101);
    EXPECT_EQ(exam.GetExamQnNo(1), 101);
}

TEST_P(ExamModel, EveryPropertyLoadsBackAsSaved)
{
    auto rows = TableRows("exams");
    // The examination works on a raw pointer to the dataset, so the dataset is declared first and
    // outlives it.
    TExam exam(rows.get());
    exam.SetExamNo(7);
    // Three texts are longer than their columns on purpose: 300 characters here come back as 250,
    // the creator's 60 as 50 and the separator's 12 as 10.
    exam.SetName(QString(300, u'N'));
    exam.SetExamDate(EncodeDate(2026, 6, 1));
    exam.SetLastDate(EncodeDate(2026, 6, 3));
    exam.SetFirstTime(EncodeTime(9, 0, 0, 0));
    exam.SetLastTime(EncodeTime(17, 30, 0, 0));
    exam.SetDescription("Final year\r\nwritten paper");
    // Given without a closing slash, which the loaded folder has.
    exam.SetDirectory("/srv/exams/finals");
    exam.SetRubric("Answer every question.");
    exam.SetStyle(qsSingleTF);
    exam.SetStatus(esActive);
    exam.SetExamDuration(120);
    exam.SetQuestionDuration(2);
    exam.SetCreateDate(EncodeDateTime(2026, 1, 5, 10, 0, 0, 0));
    exam.SetCreator(QString(60, u'c'));
    exam.SetChangeDate(EncodeDateTime(2026, 2, 5, 11, 0, 0, 0));
    exam.SetChanger("bert");
    exam.SetAudit(true);
    exam.SetAuditFile("/srv/exams/finals/audit.log");
    exam.SetKeepOldVersions(true);
    exam.SetStartQn(101);
    exam.SetQnNumbering(nsRoman);
    exam.SetQnSeparator("123456789012");
    exam.SetItemNumbering(nsLowerCase);
    exam.SetItemSeparator(")");
    exam.SetOneAttemptExam(true);
    exam.SetOneAttemptQuestion(true);
    exam.SetShuffleQuestions(true);
    exam.SetShuffleItems(true);
    exam.SetAllowNavigation(false);
    exam.SetKOBAL(true);
    exam.SetFeedback(true);
    exam.SetVarelStyle(weLuckyDip);
    exam.SetIgnoreDates(true);
    exam.SetNoOfQuestions(40);
    exam.SetNoOfTestQuestions(4);
    exam.SetTestQuestionStart(30);
    exam.SetExamWeek("Week 23");
    exam.SetPassmark(61.5f);
    // The setters have only filled the object so far. Append gives SaveToFile a new row to write
    // to, so it has to come between them.
    rows->Append();
    exam.SaveToFile();

    // A second dataset and a second object make the checks depend on the stored row and not on
    // values still held by the first pair.
    auto again = TableRows("exams");
    TExam loaded(again.get());
    ASSERT_TRUE(loaded.FindExam(7));
    ASSERT_TRUE(loaded.LoadFromFile());
    EXPECT_EQ(loaded.Name(), QString(250, u'N'));
    EXPECT_EQ(loaded.Creator(), QString(50, u'c'));
    EXPECT_EQ(loaded.QnSeparator(), "1234567890");
    EXPECT_EQ(loaded.Directory(), "/srv/exams/finals/");
    EXPECT_EQ(loaded.ExamDate(), EncodeDate(2026, 6, 1));
    // Times are compared with a tolerance, because a stored fraction may come back slightly
    // rounded. The dates are compared exactly.
    EXPECT_NEAR(loaded.LastTime(), EncodeTime(17, 30, 0, 0), 1e-6);
    // 61.5 has an exact binary form, so a difference here would come from the storage and not from
    // the literal.
    EXPECT_FLOAT_EQ(loaded.Passmark(), 61.5f);
    EXPECT_EQ(loaded.VarelStyle(), weLuckyDip);
    EXPECT_FALSE(loaded.AllowNavigation());
    EXPECT_EQ(loaded.LastDate(), EncodeDate(2026, 6, 3));
    EXPECT_NEAR(loaded.FirstTime(), EncodeTime(9, 0, 0, 0), 1e-6);
    EXPECT_TRUE(loaded.OneAttemptExam());
    EXPECT_TRUE(loaded.ShuffleQuestions());
    EXPECT_TRUE(loaded.IgnoreDates());
    // What was cut is the only difference from the object that was saved.
    exam.SetName(loaded.Name());
    exam.SetCreator(loaded.Creator());
    exam.SetQnSeparator(loaded.QnSeparator());
    exam.SetDirectory(loaded.Directory());
    // Compare is the net for the fields that have no check of their own above. It can only hold
    // after the four values changed by saving have been copied back.
    EXPECT_TRUE(loaded.Compare(&exam));
    // The copy has no dataset behind it, so Assign has to work from the loaded object alone.
    TExam copy;
    copy.Assign(&loaded);
    EXPECT_TRUE(copy.Compare(&loaded));

    // The flags are stored as one-character texts, the in-use flag as a number.
    QSqlQuery q = Sql("SELECT [audit], [qnnavig], [kobal], [inuse], [version] FROM [dbo].[exams] WHERE [examno] = 7");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "T");
    EXPECT_EQ(q.value(1).toString(), "F");
    EXPECT_EQ(q.value(2).toString(), "T");
    EXPECT_EQ(q.value(3).toInt(), 0);
    EXPECT_EQ(q.value(4).toInt(), -1);

    // No SaveToFile follows: the setter itself has to bring the flag to the stored row.
    loaded.SetExamInUse(true);
    EXPECT_EQ(Count("SELECT [inuse] FROM [dbo].[exams] WHERE [examno] = 7"), 1);
}

// A name cut to its column keeps whole characters: an emoji across the cut goes whole, where half of it was
// stored as a different wrong character by each backend.
TEST_P(ExamModel, ANameCutToItsColumnKeepsWholeCharacters)
{
    // One character on screen but two UTF-16 units in a QString. After 249 letters they are units
    // 250 and 251, so a plain cut at 250 would keep the first half. The loaded name therefore has
    // 249 units, one fewer than the column holds.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    auto rows = TableRows("exams");
    TExam exam(rows.get());
    exam.SetExamNo(8);
    exam.SetName(QString(249, u'N') + emoji + "tail");
    rows->Append();
    exam.SaveToFile();
    auto again = TableRows("exams");
    TExam loaded(again.get());
    ASSERT_TRUE(loaded.FindExam(8));
    ASSERT_TRUE(loaded.LoadFromFile());
    EXPECT_EQ(loaded.Name(), QString(249, u'N'));
}

// Reading is more lenient than writing: saving stores T or F, but rows may also hold longer words,
// unknown text, an empty text or NULL. What is not recognised as a yes reads as false.
TEST_P(ExamModel, StoredFlagsAndFoldersReadAsTheRulesSay)
{
    StoreExam(3);
    const struct {
        QVariant stored;
        bool value;
    } cases[] = {{"T", true},  {"true", true}, {"Y", true}, {"yes", true},
                 {"F", false}, {"x", false},   {"", false}, {QVariant(), false}};
    for (const auto &c : cases) {
        Sql("UPDATE [dbo].[exams] SET [kobal] = ?, [inuse] = 3, [directory] = '' WHERE [examno] = 3", {c.stored});
        // Opened again for each stored value, after the update, so that no case sees the row of
        // the case before.
        auto rows = TableRows("exams");
        TExam exam(rows.get());
        ASSERT_TRUE(exam.FindExam(3));
        ASSERT_TRUE(exam.LoadFromFile());
        EXPECT_EQ(exam.KOBAL(), c.value) << c.stored.toString().toStdString();
        // The stored number is 3 here, so the flag may not be read by comparing with 1.
        EXPECT_TRUE(exam.InUse());
        // An empty folder stays empty rather than becoming the root.
        EXPECT_EQ(exam.Directory(), "");
    }
    auto rows = TableRows("exams");
    // Looking for a number without a row, or for 0, is an ordinary false and not an exception.
    TExam missing(rows.get());
    EXPECT_FALSE(missing.FindExam(4));
    EXPECT_FALSE(missing.FindExam(0));
}

TEST_P(ExamModel, NewVersionCopiesQuestionsAndItemsIntoTheNextBlock)
{
    auto exam = StoreExam(1);
    // Without placed questions there is nothing to copy, so the query says no and the call itself
    // refuses too. A caller that skips the query still gets no empty version.
    EXPECT_FALSE(exam->CanMakeNewVersion());
    EXPECT_THROW(exam->NewVersion(), EExamError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn]"), 0);

    auto sca = StoreQuestion(qsSingleCA, 11, 4);
    auto mtf = StoreQuestion(qsMultipleTF, 12, 4);
    Select(*mtf, {0, 2});
    Place(*exam, *sca, 1);
    Place(*exam, *mtf, 2);
    // With only working rows stored, the last version is -1, and the next is one more, 0.
    // NewVersion returns the number it has just used.
    EXPECT_EQ(exam->LastVersion(), -1);
    EXPECT_EQ(exam->NextVersion(), 0);
    EXPECT_EQ(exam->NewVersion(), 0);
    EXPECT_EQ(exam->NewVersion(), 1);
    EXPECT_EQ(exam->LastVersion(), 1);
    // The rows read as position, bank question number and a third value. Position 2 of the working
    // rows is 10002 in version 0 and 20002 in version 1, still for bank question 12.
    EXPECT_EQ(QuestionRows(1, 0), QStringList({"10001:11:0", "10002:12:0"}));
    EXPECT_EQ(QuestionRows(1, 1), QStringList({"20001:11:0", "20002:12:0"}));
    // Item rows read as position and item. Only the question with selected items has them, and
    // their positions must move with the question's, or the copies would lose their items.
    EXPECT_EQ(ItemRows(1, -1), QStringList({"2.0", "2.2"}));
    EXPECT_EQ(ItemRows(1, 0), QStringList({"10002.0", "10002.2"}));
    EXPECT_EQ(ItemRows(1, 1), QStringList({"20002.0", "20002.2"}));
}

// Versions are numbered without holes, so the ones after a deleted version move down by one number
// and by one block of 10000 positions.
TEST_P(ExamModel, DeletingAVersionClosesTheGap)
{
    auto exam = StoreExam(1);
    auto mtf = StoreQuestion(qsMultipleTF, 12, 4);
    auto sca = StoreQuestion(qsSingleCA, 11, 4);
    Select(*mtf, {1});
    Place(*exam, *mtf, 1);
    Place(*exam, *sca, 2);
    for (int v = 0; v < 3; ++v)
        exam->NewVersion();
    // Version 1 (shown as 3) gets its own item choice.
    Sql("UPDATE [dbo].[examitem] SET [itemno] = 3 WHERE [examno] = 1 AND [version] = 1");

    // The versions are 0 to 2, so 3 is past the end, and -1 would be the working rows. The 8 rows
    // are two questions in four sets: the working rows and three versions.
    EXPECT_THROW(exam->DeleteVersion(3), EExamError);
    EXPECT_THROW(exam->DeleteVersion(-1), EExamError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn]"), 8);

    exam->DeleteVersion(0);
    EXPECT_EQ(exam->LastVersion(), 1);
    // The versions hold the same questions, so these rows alone could not show which version was
    // removed.
    EXPECT_EQ(QuestionRows(1, 0), QStringList({"10001:12:0", "10002:11:0"}));
    EXPECT_EQ(QuestionRows(1, 1), QStringList({"20001:12:0", "20002:11:0"}));
    // Item 3 marks the old version 1, which moved from 20001 to 10001. The old version 2, with
    // item 1, moved from 30001 to 20001.
    EXPECT_EQ(ItemRows(1, 0), QStringList({"10001.3"}));
    EXPECT_EQ(ItemRows(1, 1), QStringList({"20001.1"}));
    EXPECT_TRUE(QuestionRows(1, 2).isEmpty());
    EXPECT_TRUE(ItemRows(1, 2).isEmpty());
    EXPECT_EQ(ItemRows(1, -1), QStringList({"1.1"}));
}

// Deletion takes several statements, and all of them must count as one: if the later version
// cannot be moved, the deleted one has to come back.
TEST_P(ExamModel, AFailedVersionDeletionChangesNothing)
{
    auto exam = StoreExam(1);
    auto mtf = StoreQuestion(qsMultipleTF, 12, 4);
    Select(*mtf, {1, 2});
    Place(*exam, *mtf, 1);
    exam->NewVersion();
    exam->NewVersion();
    // The move of the later version's items fails after the version's rows are gone.
    RefuseWrites("examitem", {"UPDATE"}, "blocked");
    EXPECT_ANY_THROW(exam->DeleteVersion(0));
    EXPECT_EQ(QuestionRows(1, 0), QStringList({"10001:12:0"}));
    EXPECT_EQ(QuestionRows(1, 1), QStringList({"20001:12:0"}));
    EXPECT_EQ(ItemRows(1, 0), QStringList({"10001.1", "10001.2"}));
    EXPECT_EQ(ItemRows(1, 1), QStringList({"20001.1", "20001.2"}));
    // The failed call must also end its transaction, or later work on this connection would fall
    // into it.
    EXPECT_FALSE(InTransaction(Db()));
}

TEST_P(ExamModel, ANumberChangeMovesEveryDependentRow)
{
    auto exam = StoreExam(1);
    // Exists only to occupy number 5, so that the change to it is refused.
    StoreExam(5);
    auto mtf = StoreQuestion(qsMultipleTF, 12, 4);
    Select(*mtf, {0});
    Place(*exam, *mtf, 1);
    exam->NewVersion();
    // A manifest refers to the examination by its number, so its row has to follow the change as
    // well.
    Sql("INSERT INTO [dbo].[manifestex] ([manifestno], [examno], [examorder], [version]) VALUES (1, 1, 1, -1)");

    EXPECT_THROW(exam->ChangeExamNo(5), EExamError);
    EXPECT_THROW(exam->ChangeExamNo(0), EExamError);
    EXPECT_EQ(exam->ExamNo(), 1);
    // One question in the working rows and one in version 0 make two rows, still under the old
    // number.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = 1"), 2);

    exam->ChangeExamNo(9);
    EXPECT_EQ(exam->ExamNo(), 9);
    // Both checks are needed: nothing left under 1 rules out a copy, and something under 9 rules
    // out a loss.
    for (const char *table : {"exams", "examqn", "examitem", "manifestex"}) {
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE [examno] = 1").arg(table)), 0) << table;
        EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE [examno] = 9").arg(table)), 0) << table;
    }
    EXPECT_EQ(QuestionRows(9, 0), QStringList({"10001:12:0"}));
    EXPECT_EQ(ItemRows(9, 0), QStringList({"10001.0"}));
}

TEST_P(ExamModel, RenumberMovesPositionsOrNothing)
{
    auto exam = StoreExam(1);
    auto mtf = StoreQuestion(qsMultipleTF, 12, 4);
    Select(*mtf, {0});
    Place(*exam, *mtf, 1);
    exam->NewVersion();
    // The argument is a distance, not a new start: position 1 becomes 5, and 10001 in version 0
    // becomes 10005, with the items following.
    exam->Renumber(4);
    EXPECT_EQ(QuestionRows(1, -1), QStringList({"5:12:0"}));
    EXPECT_EQ(QuestionRows(1, 0), QStringList({"10005:12:0"}));
    EXPECT_EQ(ItemRows(1, 0), QStringList({"10005.0"}));
    // The working position is 5 now, so -5 would give 0 and 9995 would give 10000. Positions start
    // at 1, and 10000 is the distance between two versions' blocks.
    EXPECT_THROW(exam->Renumber(-5), EExamError);
    EXPECT_THROW(exam->Renumber(9995), EExamError);
    EXPECT_EQ(QuestionRows(1, -1), QStringList({"5:12:0"}));
    EXPECT_EQ(ItemRows(1, -1), QStringList({"5.0"}));
}

TEST_P(ExamModel, QuestionTablesOpenOnTheExaminationsRowsOnly)
{
    // The module is not handed to the examinations, yet their calls open its datasets. They reach
    // it through shared state, so it has to exist and have its datasets set before the tables are
    // opened.
    TdmTHData module;
    module.SetDatasets(dtADO);
    auto exam = StoreExam(1);
    auto other = StoreExam(2);
    auto mtf = StoreQuestion(qsMultipleTF, 12, 4);
    Select(*mtf, {1, 3});
    Place(*exam, *mtf, 1);
    Place(*other, *mtf, 1);
    Place(*other, *mtf, 2);
    ASSERT_TRUE(exam->OpenQuestionTables());
    EXPECT_EQ(module.dsExamQn->RecordCount(), 1);
    EXPECT_EQ(module.dsExamItem->RecordCount(), 2);
    // Opened without closing the first examination's tables. The counts must be the second one's
    // own: two placed questions with two items each, not three questions and six items.
    ASSERT_TRUE(other->OpenQuestionTables());
    EXPECT_EQ(module.dsExamQn->RecordCount(), 2);
    EXPECT_EQ(module.dsExamItem->RecordCount(), 4);
    other->CloseQuestionTables();
    EXPECT_FALSE(module.dsExamQn->Active());
    EXPECT_FALSE(module.dsExamItem->Active());
}

TEST_P(ExamModel, CountScanOfTrueFalseExaminations)
{
    auto mtf = StoreQuestion(qsMultipleTF, 12, 6);
    // Five of the six items are chosen, so a count of 6 below would mean that the selection was
    // ignored.
    Select(*mtf, {0, 1, 2, 3, 4});
    auto stf = StoreQuestion(qsSingleTF, 13, 1);
    auto wide = StoreQuestion(qsMultipleTF, 14, 3);

    // In a single true/false examination each response counts as a question, so one placed
    // question with five chosen items gives 5. In a multiple true/false examination the same
    // question counts once.
    const struct {
        TQuestionStyle style;
        int questions, responses, tests;
    } cases[] = {{qsSingleTF, 5, 5, 5}, {qsMultipleTF, 1, 5, 1}};
    int examNo = 1;
    for (const auto &c : cases) {
        auto exam = StoreExam(examNo, c.style);
        Place(*exam, *mtf, 1, -1, true);
        EXPECT_EQ(exam->NoOfResponses(), c.responses) << c.style;
        EXPECT_EQ(exam->NoOfQuestions(), c.questions) << c.style;
        Defaults->ColumnTestQn()->sVisible = true;
        EXPECT_EQ(exam->NoOfTestQuestions(), c.tests) << c.style;
        // Hidden test questions leave the stored 0.
        Defaults->ColumnTestQn()->sVisible = false;
        EXPECT_EQ(exam->NoOfTestQuestions(), 0) << c.style;
        EXPECT_EQ(exam->ItemsPerQn(), 5);
        EXPECT_EQ(exam->LastExamQuestionNo(), 1);
        // A question without chosen items counts the bank question's items; disagreement gives -1.
        Place(*exam, *wide, 2);
        // The three items of the second question add 3 to the single true/false count, 5 + 3 = 8,
        // but 1 to the other, 1 + 1 = 2.
        EXPECT_EQ(exam->NoOfQuestions(), c.questions + (c.style == qsSingleTF ? 3 : 1)) << c.style;
        EXPECT_EQ(exam->NoOfResponses(), c.responses + 3);
        EXPECT_EQ(exam->ItemsPerQn(), -1);
        Place(*exam, *stf, 3);
        EXPECT_EQ(exam->LastExamQuestionNo(), 3);
        ++examNo;
    }
}

TEST_P(ExamModel, MaximumScoreTakesTheBanksDefaultsAndOneStemPerRow)
{
    auto exam = StoreExam(1);
    auto sca = StoreQuestion(qsSingleCA, 11, 4);
    auto em = StoreQuestion(qsExtended, 30, 3);
    // Two chosen stems take a position each, 2 and 3, so the essay goes to 4.
    Select(*em, {0, 2});
    auto essay = NewStyleQuestion(qsEssay, 1, 1, 40);
    // NaN stands for no maximum of its own, which makes the sum fall back on the bank's value. It
    // has to be set before InsertQuestion stores the question.
    TextOf<TEssayQuestion>(*essay)->SetMaxScore(NAN);
    InsertQuestion(*essay);
    Place(*exam, *sca, 1);
    Place(*exam, *em, 2);
    Place(*exam, *essay, 4);
    // The bank's correct score 2 for the single answer and each of the two placed stems, its incorrect score 4
    // as the essay's maximum.
    EXPECT_FLOAT_EQ(exam->MaxScore(), 2 + 2 + 2 + 4);
    // A question whose bank question is gone adds nothing.
    Sql("DELETE FROM [dbo].[qn] WHERE [bank] = 'BANKA' AND [number] = 40");
    EXPECT_FLOAT_EQ(exam->MaxScore(), 6);
}

// The sum reads its bank questions a bank at a time: an examination of twice the questions runs the same
// statements, fewer than one a question.
TEST_P(ExamModel, MaximumScoreReadsItsQuestionsInStatementsThatDoNotGrowWithThem)
{
    long long statements[2] = {0, 0};
    for (int size = 1; size <= 2; ++size) {
        SCOPED_TRACE(size);
        auto exam = StoreExam(size);
        int position = 0;
        float expected = 0;
        for (int k = 0; k < 8 * size; ++k) {
            // Starting at 100 or 200 and going up by 10 keeps the two examinations' bank numbers
            // apart: 100 to 172 and 200 to 352.
            const int number = 100 * size + 10 * k;
            auto sca = StoreQuestion(qsSingleCA, number, 4);
            Place(*exam, *sca, ++position);
            auto em = StoreQuestion(qsExtended, number + 1, 3);
            Select(*em, {0, 2});
            Place(*exam, *em, ++position);
            // Skips the second position taken by the two-stem question.
            ++position;
            auto essay = NewStyleQuestion(qsEssay, 1, 1, number + 2);
            TextOf<TEssayQuestion>(*essay)->SetMaxScore(NAN);
            InsertQuestion(*essay);
            Place(*exam, *essay, ++position);
            expected += 2 + 2 + 2 + 4;
        }
        // Read after the setup, so that only the statements of MaxScore are in the difference.
        const long long before = ExecutedStatementCount();
        EXPECT_FLOAT_EQ(exam->MaxScore(), expected);
        statements[size - 1] = ExecutedStatementCount() - before;
        // Three questions in each of 8 or 16 rounds give limits of 24 and 48. As both examinations
        // must also need the same number, 24 is the limit that counts.
        EXPECT_LE(statements[size - 1], 3 * 8 * size);
    }
    EXPECT_EQ(statements[0], statements[1]);
}

TEST_P(ExamModel, CountScanOfStationExamination)
{
    auto exam = StoreExam(1, qsOSCE);
    const TOSCEStnStyle styles[] = {ossRest, ossWritten, ossHeader, ossInteractive, ossPrep, ossRolePlay, ossNone};
    int number = 20;
    for (TOSCEStnStyle style : styles) {
        auto q = NewStyleQuestion(qsOSCE, 1, 1, number);
        TextOf<TOSCEStation>(*q)->SetStnStyle(style);
        InsertQuestion(*q);
        // Numbers 20 to 26 become positions 1 to 7, and the written station alone is placed as a
        // test question.
        Place(*exam, *q, number - 19, -1, style == ossWritten);
        ++number;
    }
    EXPECT_EQ(exam->NoOfResponses(), 0);
    // All seven stations count as questions, so the four counted as rest stations below are
    // included here too. None of them gives a response.
    EXPECT_EQ(exam->NoOfQuestions(), 7);
    EXPECT_EQ(exam->NoOfRestStns(), 4);
    Defaults->ColumnTestQn()->sVisible = true;
    EXPECT_EQ(exam->NoOfTestQuestions(), 1);
}

// The store gives nothing only for an examination that has no row; a read that fails raises, so that no window can
// take a failure for a missing examination.
TEST_P(ExamModel, TheStoreGivesNothingOnlyForAMissingExaminationAndRaisesWhenTheReadFails)
{
    StoreExam(4);
    TExamStore store(Db());
    ASSERT_NE(store.Load(4), nullptr);
    EXPECT_EQ(store.Load(5), nullptr);
    // The row stays stored but the table cannot be found under its name, so the read itself fails.
    // A null here would look the same as the missing examination 5 above.
    Exec("ALTER TABLE exams RENAME TO exams_away");
    EXPECT_THROW(store.Load(4), EDatabaseError);
    EXPECT_THROW(store.LoadVersion(4, 0), EDatabaseError);
    Exec("ALTER TABLE exams_away RENAME TO exams");
    // The same store loads again once the table is back, so a failed read leaves no lasting error
    // in it.
    EXPECT_NE(store.Load(4), nullptr);
}

// TEST_P only defines the tests; they run on a backend once they are instantiated.
TH_INSTANTIATE_DB_TEST(ExamModel);

} // namespace
