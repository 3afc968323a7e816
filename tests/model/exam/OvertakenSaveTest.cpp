// Examinations and manifests that two workstations open at once: the save of the one that saves second writes
// nothing and says who saved first and when; read again, it saves. On both backends.
#include "data/RowVersion.h"
#include "model/exam/ExamStore.h"
#include "model/exam/Manifest.h"
#include "tests/dbsupport/OtherSession.h"
#include "tests/model/exam/ExamModelTestSupport.h"

#include <functional>

namespace
{

class OvertakenSave : public ExamDbTest
{
};

// A kind of object as the test edits it: one is made, and each Open reads it as it is stored now and gives what
// names the copy read and saves it.
struct TEditedKind {
    const char *Name;
    std::function<void()> Create;
    std::function<std::function<void(const QString &)>()> Open;
    std::function<QString()> StoredName;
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
    for (const TEditedKind &kind : kinds) {
        SCOPED_TRACE(kind.Name);
        kind.Create();
        const auto mine = kind.Open();
        {
            TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
            kind.Open()(QStringLiteral("theirs"));
        }
        try {
            mine(QStringLiteral("mine"));
            ADD_FAILURE() << "the overtaken save was not refused";
        } catch (const EChangedByOther &e) {
            EXPECT_EQ(e.Who(), QStringLiteral("alice"));
            EXPECT_TRUE(e.When().isValid());
        }
        EXPECT_FALSE(InTransaction(Db()));
        EXPECT_EQ(kind.StoredName(), QStringLiteral("theirs"));

        const auto reloaded = kind.Open();
        reloaded(QStringLiteral("mine"));
        reloaded(QStringLiteral("mine, twice"));
        EXPECT_EQ(kind.StoredName(), QStringLiteral("mine, twice"));
    }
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

} // namespace

TH_INSTANTIATE_DB_TEST(OvertakenSave);
