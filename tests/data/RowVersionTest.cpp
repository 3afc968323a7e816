// Rows with a change counter as the recordset and the SQL writers treat them, on both backends: an edit is written
// only over the count it read (or was told to expect), every writer bumps the count and names itself, and the
// refusal says who wrote the row last and when.
#include "data/RowVersion.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

class RowVersion : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const TSqlDialect &d = TSqlDialect::ForDatabase(Db());
        Exec("CREATE TABLE [vitem] ([id] " + d.ColumnType(TSqlColumnType::Identity) + ", [title] " +
             d.ColumnType(TSqlColumnType::Text) + ", [rowversion] " + d.ColumnType(TSqlColumnType::Int) +
             " NOT NULL DEFAULT 0, [rowchangedby] " + d.ColumnType(TSqlColumnType::Text) + ", [rowchanged] " +
             d.ColumnType(TSqlColumnType::DateTime) + ")");
        Exec("INSERT INTO [vitem] ([title]) VALUES ('stored')");
        fUser = Defaults->CurrentUserName();
    }
    void TearDown() override
    {
        Defaults->SetCurrentUser(fUser, Defaults->IsAdministrator());
        DbTest::TearDown();
    }
    static std::unique_ptr<TRecordset> Read(const QString &columns = QStringLiteral("*"))
    {
        auto rows = std::make_unique<TRecordset>();
        rows->SetCommandType(cmdText);
        rows->SetCommandText(QStringLiteral("SELECT %1 FROM [vitem]").arg(columns));
        rows->SetUpdateTable(QStringLiteral("vitem"));
        rows->Open();
        return rows;
    }
    static void Retitle(TRecordset &rows, const QString &title)
    {
        rows.Edit();
        rows.FieldByName(QStringLiteral("title"))->SetAsString(title);
        rows.Post();
    }
    std::pair<QString, int> Stored()
    {
        QSqlQuery q = Sql("SELECT [title], [rowversion] FROM [vitem]");
        return q.next() ? std::make_pair(q.value(0).toString(), q.value(1).toInt()) : std::make_pair(QString(), -1);
    }
    QString fUser;
};

TEST_P(RowVersion, AnEditIsWrittenOnlyOverTheCountItReadAndTheRefusalSaysWho)
{
    auto mine = Read();
    auto theirs = Read();
    Defaults->SetCurrentUser(QStringLiteral("anna"), false);
    Retitle(*theirs, QStringLiteral("theirs"));
    EXPECT_EQ(Stored(), std::make_pair(QStringLiteral("theirs"), 1));
    EXPECT_EQ(theirs->FieldByName(kRowVersionColumn)->AsInteger(), 1) << "the row read holds what it wrote";
    Retitle(*theirs, QStringLiteral("theirs again"));
    EXPECT_EQ(Stored(), std::make_pair(QStringLiteral("theirs again"), 2));

    Defaults->SetCurrentUser(QStringLiteral("ben"), false);
    try {
        Retitle(*mine, QStringLiteral("mine"));
        ADD_FAILURE() << "an edit over a count that moved on was written";
    } catch (const EChangedByOther &e) {
        EXPECT_EQ(e.Who(), QStringLiteral("anna"));
        EXPECT_LE(std::abs(e.When().secsTo(QDateTime::currentDateTime())), 60);
    }
    EXPECT_EQ(Stored(), std::make_pair(QStringLiteral("theirs again"), 2));

    // Read afresh, the row is written when told the count an editor loaded only if that is still the stored one.
    auto fresh = Read();
    fresh->SetExpectedVersion(1);
    EXPECT_THROW(Retitle(*fresh, QStringLiteral("mine")), EChangedByOther);
    fresh->Cancel();
    fresh->SetExpectedVersion(2);
    Retitle(*fresh, QStringLiteral("mine"));
    EXPECT_EQ(Stored(), std::make_pair(QStringLiteral("mine"), 3));
}

TEST_P(RowVersion, WritersThatDidNotReadTheCountStillBumpIt)
{
    auto editor = Read();
    // A recordset without the counter, and a statement, each move it on and name their user.
    Defaults->SetCurrentUser(QStringLiteral("anna"), false);
    Retitle(*Read(QStringLiteral("[id], [title]")), QStringLiteral("by a list"));
    EXPECT_EQ(Stored(), std::make_pair(QStringLiteral("by a list"), 1));
    Defaults->SetCurrentUser(QStringLiteral("carl"), false);
    TSqlParams params{{QStringLiteral(":t"), QStringLiteral("by a command")}};
    ExecSql(Db(), "UPDATE [vitem] SET [title] = :t, " + RowVersionBump(params), params);
    EXPECT_EQ(Stored(), std::make_pair(QStringLiteral("by a command"), 2));
    try {
        Retitle(*editor, QStringLiteral("mine"));
        ADD_FAILURE() << "the editor's row was written over the others' changes";
    } catch (const EChangedByOther &e) {
        EXPECT_EQ(e.Who(), QStringLiteral("carl"));
    }
}

} // namespace

TH_INSTANTIATE_DB_TEST(RowVersion);
