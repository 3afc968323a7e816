// Categories, objectives, banks, user accounts and examination templates that two workstations load at once: the
// save of the one that saves second writes nothing and says who saved first and when; read again, it saves. On
// both backends.
#include "data/DbTransaction.h"
#include "data/RowVersion.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "exam/ExamTemplateStore.h"
#include "model/CategoryStore.h"
#include "model/Course.h"
#include "tests/dbsupport/EditedKinds.h"
#include "tests/model/exam/ExamModelTestSupport.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>

namespace
{

class OvertakenSaveKinds : public ExamDbTest
{
};

QString StoredText(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = ExecSqlValues(MainConnection(), sql, values);
    return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

std::unique_ptr<TovBankTable> ObjectiveTable()
{
    auto table = std::make_unique<TovBankTable>(QStringLiteral("BANKA"));
    table->SetTableName(QStringLiteral("objective"));
    table->Open();
    return table;
}

TEST_P(OvertakenSaveKinds, TheSecondSaveWritesNothingAndSaysWhoAndWhen)
{
    const QString templateUser = QStringLiteral("admin");
    const std::vector<TEditedKind> kinds = {
        {"category",
         [] { TCategoryStore(MainConnection()).InsertRoot(QStringLiteral("BANKA"), QStringLiteral("made")); },
         [] {
             std::shared_ptr<TCategory> root;
             for (auto &c : TCategoryStore(MainConnection()).Load(QStringLiteral("BANKA")))
                 if (c->Number() == 1)
                     root = std::move(c);
             EXPECT_TRUE(root);
             return [root](const QString &name) {
                 root->SetDescription(name);
                 TTransaction writing(MainConnection());
                 TCategoryStore(MainConnection()).Write(*root);
                 writing.Commit();
             };
         },
         [] {
             return StoredText("SELECT [description] FROM [dbo].[cat] WHERE [bank] = ? AND [catnumber] = 1", {"BANKA"});
         }},
        {"objective",
         [] {
             TCourse course;
             course.SetBankName(QStringLiteral("BANKA"));
             course.SetName(QStringLiteral("made"));
             auto table = ObjectiveTable();
             table->Append();
             course.SaveToFile(table.get());
         },
         [] {
             auto course = std::make_shared<TCourse>();
             auto table = ObjectiveTable();
             table->First();
             course->LoadFromFile(table.get());
             // The tree saves through a table read afresh, as the objectives window does.
             return [course](const QString &name) {
                 course->SetName(name);
                 auto rows = ObjectiveTable();
                 ASSERT_TRUE(course->FindCourse(rows.get()));
                 rows->Edit();
                 course->SaveToFile(rows.get());
             };
         },
         [] { return StoredText("SELECT [description] FROM [dbo].[objective] WHERE [bank] = ?", {"BANKA"}); }},
        {"bank", [] {},
         [] {
             auto bank = std::make_shared<TCustomBank>();
             EXPECT_TRUE(bank->LoadFromDatabase(MainConnection(), QStringLiteral("BANKA")));
             return [bank](const QString &name) {
                 bank->SetDescription(name);
                 bank->Dataset()->Edit();
                 bank->SaveToFile(bank->Dataset());
             };
         },
         [] { return StoredText("SELECT [description] FROM [dbo].[banks] WHERE [filename] = ?", {"BANKA"}); }},
        {"user",
         [] {
             TUser made;
             made.SetUserName(QStringLiteral("writer"));
             made.SetDescription(QStringLiteral("made"));
             made.SaveToDatabase(MainConnection(), &made);
         },
         [] {
             auto user = std::make_shared<TUser>();
             EXPECT_TRUE(user->LoadFromDatabase(MainConnection(), QStringLiteral("writer")));
             return [user](const QString &name) {
                 user->SetDescription(name);
                 user->SaveToDatabase(MainConnection(), user.get());
             };
         },
         [] { return StoredText("SELECT [description] FROM [dbo].[admin] WHERE [username] = ?", {"writer"}); }},
        {"template",
         [templateUser] {
             TTemplateSettings made;
             made.Keyword = QStringLiteral("made");
             TExamTemplateStore(QStringLiteral("BANKA"), templateUser).SaveSettings(QStringLiteral("Alpha"), made);
         },
         [templateUser] {
             const TExamTemplateStore store(QStringLiteral("BANKA"), templateUser);
             auto version = std::make_shared<qint64>(-1);
             auto settings =
                 std::make_shared<TTemplateSettings>(store.LoadSettings(QStringLiteral("Alpha"), version.get()));
             return [store, version, settings](const QString &name) {
                 settings->Keyword = name;
                 *version = store.SaveSettings(QStringLiteral("Alpha"), *settings, *version);
             };
         },
         [templateUser] {
             return TExamTemplateStore(QStringLiteral("BANKA"), templateUser)
                 .LoadSettings(QStringLiteral("Alpha"))
                 .Keyword;
         }},
    };
    for (const TEditedKind &kind : kinds)
        ExpectTheSecondSaveRefused(kind, Db(), [this] { return OpenSecondConnection(); });
}

// A template read while it was not stored yet is not saved over one that someone else stored meanwhile.
TEST_P(OvertakenSaveKinds, ATemplateStoredMeanwhileIsNotReplacedByOneReadBeforeIt)
{
    const TExamTemplateStore store(QStringLiteral("BANKA"), QStringLiteral("admin"));
    qint64 version = 0;
    TTemplateSettings mine = store.LoadSettings(QStringLiteral("Beta"), &version);
    EXPECT_EQ(version, -1);
    {
        TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
        TTemplateSettings theirs;
        theirs.Keyword = QStringLiteral("theirs");
        TExamTemplateStore(QStringLiteral("BANKA"), QStringLiteral("admin"))
            .SaveSettings(QStringLiteral("Beta"), theirs);
    }
    mine.Keyword = QStringLiteral("mine");
    try {
        store.SaveSettings(QStringLiteral("Beta"), mine, version);
        ADD_FAILURE() << "a template stored meanwhile was replaced";
    } catch (const EChangedByOther &e) {
        EXPECT_EQ(e.Who(), QStringLiteral("alice"));
    }
    EXPECT_EQ(store.LoadSettings(QStringLiteral("Beta")).Keyword, QStringLiteral("theirs"));
}

} // namespace

TH_INSTANTIATE_DB_TEST(OvertakenSaveKinds);
