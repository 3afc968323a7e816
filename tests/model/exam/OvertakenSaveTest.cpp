// Examinations and manifests that two workstations open at once: the save of the one that saves second writes
// nothing and says who saved first and when; read again, it saves. On both backends.
#include "data/ExamKey.h"
#include "data/RowVersion.h"
#include "model/exam/ExamQnList.h"
#include "model/exam/ExamStore.h"
#include "model/exam/Manifest.h"
#include "tests/dbsupport/EditedKinds.h"
#include "tests/model/exam/ExamModelTestSupport.h"

#include <functional>

namespace
{

class OvertakenSave : public ExamDbTest
{
};

TEST_P(OvertakenSave, TheSecondSaveOfAnExaminationOrManifestWritesNothingAndSaysWho)
{
    const std::vector<TEditedKind> kinds = {
        {"examination",
         [] {
             TExam exam;
             exam.SetExamNo(3);
             exam.SetName(QStringLiteral("made"));
             TExamStore().Create(exam);
         },
         [] {
             std::shared_ptr<TExam> exam = TExamStore().Load(3);
             EXPECT_TRUE(exam);
             return [exam](const QString &name) {
                 exam->SetName(name);
                 TExamStore().Save(*exam);
             };
         },
         [] { return TExamStore().Load(3)->Name(); }},
        {"manifest",
         [] {
             TManifest manifest(MainConnection());
             manifest.ManifestNo = 4;
             manifest.ManifestName = QStringLiteral("made");
             manifest.SaveToFile(true);
         },
         [] {
             auto manifest = std::make_shared<TManifest>(MainConnection());
             EXPECT_TRUE(manifest->FindManifest(4) && manifest->LoadFromFile());
             return [manifest](const QString &name) {
                 manifest->ManifestName = name;
                 manifest->SaveToFile();
             };
         },
         [] {
             TManifest stored(MainConnection());
             return stored.FindManifest(4) && stored.LoadFromFile() ? stored.ManifestName : QString();
         }},
    };
    for (const TEditedKind &kind : kinds)
        ExpectTheSecondSaveRefused(kind, Db(), [this] { return OpenSecondConnection(); });
}

// Renumbering an examination bumps its row like any other save: a copy read before is refused, the renumbering
// copy itself saves on.
TEST_P(OvertakenSave, RenumberingAnExaminationIsSeenByACopyReadBefore)
{
    TExam made;
    made.SetExamNo(3);
    made.SetName(QStringLiteral("made"));
    TExamStore().Create(made);
    std::unique_ptr<TExam> before = TExamStore().Load(3);
    std::unique_ptr<TExam> renumbered = TExamStore().Load(3);
    renumbered->ChangeExamNo(5);
    renumbered->SetName(QStringLiteral("renumbered"));
    TExamStore().Save(*renumbered);
    EXPECT_EQ(TExamStore().Load(5)->Name(), QStringLiteral("renumbered"));
    before->SetExamNo(5);
    before->SetName(QStringLiteral("stale"));
    EXPECT_THROW(TExamStore().Save(*before), EChangedByOther);
    EXPECT_EQ(TExamStore().Load(5)->Name(), QStringLiteral("renumbered"));
}

// The items chosen for an examination question are saved over its row as it was listed: a choice made from a
// list read before someone else's is refused and writes nothing.
TEST_P(OvertakenSave, ItemsChosenFromAnOlderListOfTheQuestionsAreRefused)
{
    std::unique_ptr<TExam> exam = StoreExam(3);
    std::unique_ptr<TQuestion> q = StoreQuestion(qsSingleCA, 11, 4);
    Place(*exam, *q, 1);
    const auto listedVersion = [&] {
        TExamQnList list;
        list.SetConnection(MainConnection());
        list.SetExam(exam.get());
        list.Fill();
        return list.Count() > 0 ? list.Items(0)->RowVersion() : qint64(-1);
    };
    const auto storedItems = [&] {
        QSqlQuery rows = Sql("SELECT [itemno] FROM [dbo].[examitem] WHERE [examno] = 3 ORDER BY [itemno]");
        QList<int> items;
        while (rows.next())
            items << rows.value(0).toInt();
        return items;
    };
    const int stored = ExamKey::StoredNumber(-1, 1);
    const qint64 mine = listedVersion();
    ASSERT_GE(mine, 0);
    {
        TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
        TExamStore().ReplaceItems(3, -1, stored, {0, 1}, listedVersion());
    }
    try {
        TExamStore().ReplaceItems(3, -1, stored, {2, 3}, mine);
        ADD_FAILURE() << "the items were replaced over a change made since the list was read";
    } catch (const EChangedByOther &e) {
        EXPECT_EQ(e.Who(), QStringLiteral("alice"));
    }
    EXPECT_EQ(storedItems(), QList<int>({0, 1}));
    TExamStore().ReplaceItems(3, -1, stored, {2, 3}, listedVersion());
    EXPECT_EQ(storedItems(), QList<int>({2, 3}));
}

} // namespace

TH_INSTANTIATE_DB_TEST(OvertakenSave);
