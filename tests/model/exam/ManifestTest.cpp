// Manifests and their examinations as stored rows, on both backends.
#include "model/exam/Manifest.h"
#include "data/DbTransaction.h"
#include "tests/model/exam/ExamModelTestSupport.h"

#include <thread>

namespace
{

// Checks that a manifest and its ordered list of examinations are stored, replaced and deleted as
// one unit. Entries are built in memory, handed to a TManifest, saved, and then read back through
// a second manifest or directly from the two tables. SaveToFile without arguments rewrites a
// stored manifest; its first flag asks for a new one, and the second has the number chosen at the
// save instead of taking the one in the object.
class ManifestModel : public ExamDbTest
{
protected:
    // Builds an entry in memory without storing an examination. The caller owns it until AddExam
    // takes it over.
    std::unique_ptr<TManifestExam> Entry(int examNo, int questions, int tests = 0)
    {
        auto e = std::make_unique<TManifestExam>();
        e->ExamNo = examNo;
        e->ExamName = QStringLiteral("Finals %1").arg(examNo);
        e->ExamStyle = qsSingleCA;
        e->ExamDate = 46000.5;
        e->NoOfQuestions = questions;
        e->NoOfTestQuestions = tests;
        return e;
    }
    // Gives the first column of the first row. No row gives -1, which cannot be mistaken for a
    // count of 0.
    int Count(const QString &sql)
    {
        QSqlQuery q = Sql(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_P(ManifestModel, SavedManifestLoadsBackWithItsExaminationsInOrder)
{
    TManifest m(Db());
    m.ManifestName = "Summer delivery";
    m.ExamDate = 46100.0;
    m.ManifestDescription = "Both finals";
    m.Comments = "Room 4";
    m.Creator = "Ann Admin";
    m.CreateDate = 46090.25;
    m.AddExam(Entry(12, 40, 2));
    m.AddExam(Entry(7, 30));
    m.AddExam(Entry(9, 20, 1));
    // AddExam keeps the totals up to date before any save: 40 + 30 + 20 questions and 2 + 0 + 1
    // test questions.
    EXPECT_EQ(m.NoOfQuestions, 90);
    EXPECT_EQ(m.NoOfTestQuestions, 3);
    m.SaveToFile(true, true);
    EXPECT_EQ(m.ManifestNo, 1);
    EXPECT_EQ(ManifestExamRows(1), QStringList({"12:1", "7:2", "9:3"}));

    // Reordered and one removed: the orders are rewritten 1..n in the new order.
    m.MoveExam(2, 0);
    m.RemoveExam(2);
    m.SaveToFile();
    EXPECT_EQ(ManifestExamRows(1), QStringList({"9:1", "7:2"}));

    TManifest back(Db());
    ASSERT_TRUE(back.FindManifest(1));
    ASSERT_TRUE(back.LoadFromFile());
    EXPECT_TRUE(back.Compare(m));
    // The totals are those of the two remaining entries, 20 + 30.
    EXPECT_EQ(back.NoOfQuestions, 50);
    EXPECT_EQ(back.ExamList[0]->ExamName, "Finals 9");

    // Header only: the list stays empty and finds nothing.
    TManifest header(Db());
    // Has to be set before LoadFromFile, which then leaves out the list.
    header.Loading = true;
    ASSERT_TRUE(header.FindManifest(1));
    ASSERT_TRUE(header.LoadFromFile());
    EXPECT_EQ(header.ManifestName, "Summer delivery");
    EXPECT_TRUE(header.ExamList.empty());
    EXPECT_FALSE(header.FindExam(9));
    EXPECT_FALSE(header.FindManifest(0));
    EXPECT_FALSE(header.FindManifest(5));
}

TEST_P(ManifestModel, AFailedSaveLeavesTheStoredListAndSaysSo)
{
    TManifest m(Db());
    m.ManifestName = "Winter";
    m.AddExam(Entry(3, 10));
    m.AddExam(Entry(4, 10));
    m.SaveToFile(true, true);
    m.MoveExam(0, 1);
    m.AddExam(Entry(5, 10));
    // The third row's insert fails after the old rows are gone.
    if (IsSQLite()) {
        Exec("CREATE TRIGGER [block_rows] BEFORE INSERT ON [manifestex] WHEN NEW.[examno] = 5 BEGIN "
             "SELECT RAISE(ABORT, 'blocked'); END");
    } else {
        Exec("CREATE FUNCTION block_rows() RETURNS trigger AS $$ BEGIN IF NEW.examno = 5 THEN RAISE EXCEPTION "
             "'blocked'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        Exec("CREATE TRIGGER block_rows BEFORE INSERT ON manifestex FOR EACH ROW EXECUTE FUNCTION block_rows()");
    }
    EXPECT_ANY_THROW(m.SaveToFile());
    // The object now holds 4, 3, 5, but the stored rows keep both the old entries and their old
    // order.
    EXPECT_EQ(ManifestExamRows(m.ManifestNo), QStringList({"3:1", "4:2"}));
    EXPECT_FALSE(InTransaction(Db()));
}

TEST_P(ManifestModel, DeleteRemovesBothTablesRowsAndANewManifestOfThatNumberStartsEmpty)
{
    TManifest m(Db());
    m.ManifestName = "Gone";
    m.AddExam(Entry(3, 10));
    m.SaveToFile(true, true);
    TManifest::DeleteManifest(Db(), m.ManifestNo);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[manifests]"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[manifestex]"), 0);

    // Rows that an older program left behind are not the new manifest's.
    Sql("INSERT INTO [dbo].[manifestex] ([manifestno], [examno], [examorder], [version]) VALUES (1, 8, 1, -1)", {});
    TManifest fresh(Db());
    fresh.ManifestName = "Fresh";
    fresh.SaveToFile(true, true);
    EXPECT_EQ(fresh.ManifestNo, 1);
    EXPECT_TRUE(ManifestExamRows(1).isEmpty());
}

TEST_P(ManifestModel, NumbersAreTakenFreshAtSaveAndATypedNumberThatIsTakenIsRefused)
{
    TManifest first(Db()), second(Db());
    first.ManifestName = "First";
    second.ManifestName = "Second";
    // Both were offered number 1 before either was saved.
    first.ManifestNo = second.ManifestNo = TManifest::ProposedNumber(Db());
    ASSERT_EQ(first.ManifestNo, 1);
    first.SaveToFile(true, true);
    second.SaveToFile(true, true);
    EXPECT_EQ(first.ManifestNo, 1);
    EXPECT_EQ(second.ManifestNo, 2);
    EXPECT_EQ(TManifest::ProposedNumber(Db()), 3);

    TManifest typed(Db());
    typed.ManifestNo = 2;
    typed.ManifestName = "Typed";
    // With the second flag false the typed number is meant as it stands, so a taken one is refused
    // rather than replaced by 3 or written over the stored manifest.
    EXPECT_THROW(typed.SaveToFile(true, false), EManifestError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[manifests]"), 2);
    const auto all = TManifest::ListManifests(Db());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->ManifestName, "Second");
    // Listed manifests carry the same mark as the header-only load, so an empty list in them does
    // not mean that the manifest has no examinations.
    EXPECT_TRUE(all[1]->Loading);
}

TEST_P(ManifestModel, AnEntryCopiesTheExaminationsValuesWhenAdded)
{
    // An examination counts its test questions only while this column is shown; hidden, the count
    // would be 0.
    Defaults->ColumnTestQn()->sVisible = true;
    auto exam = StoreExam(21, qsMultipleTF);
    auto q1 = StoreQuestion(qsSingleCA, 1, 4);
    auto q2 = StoreQuestion(qsSingleCA, 2, 4);
    Place(*exam, *q1, 1);
    Place(*exam, *q2, 2, -1, true);
    // Set on the object and not saved, so the entry must take the description from the object it
    // is given.
    exam->SetDescription("Second year");
    TManifestExam e;
    e.TakeExam(*exam);
    EXPECT_EQ(e.ExamNo, 21);
    EXPECT_EQ(e.ExamName, "Finals 21");
    EXPECT_EQ(e.ExamStyle, qsMultipleTF);
    EXPECT_EQ(e.ExamDescription, "Second year");
    // The test question is part of the 2 as well as being counted on its own.
    EXPECT_EQ(e.NoOfQuestions, 2);
    EXPECT_EQ(e.NoOfTestQuestions, 1);
}

} // namespace

// Without this line the tests above would be defined but run on no backend.
TH_INSTANTIATE_DB_TEST(ManifestModel);
