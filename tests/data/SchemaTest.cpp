// The schema a new database gets, its scripts and the data each numbered step converts.
#include "data/DbTransaction.h"
#include "data/SchemaScripts.h"
#include "data/SqlDialect.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/Exceptions.h"
#include <QDateTime>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sodium.h>

namespace
{

// The order matters: the list is compared element by element with sorted names, so a new table
// goes in at its alphabetical place.
const QStringList kAllTables = {
    "admin",        "areas",         "audit",      "banks",      "candresps",   "cands",       "cat",
    "config",       "customreports", "em",         "emit",       "emitst",      "emitstsum",   "emop",
    "emopst",       "emresp",        "emst",       "essay",      "essayit",     "essayitst",   "essayst",
    "examiners",    "examitem",      "examqn",     "exams",      "extrafields", "kwd",         "locks",
    "locksessions", "login",         "manifestex", "manifests",  "mtf",         "mtfit",       "mtfitst",
    "mtfitstsum",   "mtfst",         "objective",  "osce",       "osceit",      "osceitst",    "osceresp",
    "oscerespst",   "oscest",        "pages",      "qn",         "qncat",       "qnobjective", "qnqn",
    "sca",          "scait",         "scaitst",    "scast",      "sheets",      "stf",         "stfst",
    "stsumhold",    "swa",           "swast",      "userconfig", "version"};

// Every test starts from a freshly installed schema. Statements are written once with bracketed
// names, and TrySql translates them to the dialect of the database under test.
class SchemaTest : public DbTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because the installation needs its connection. A failure or
        // skip inside it only returns from that call, so both are checked here before the schema
        // is installed.
        DbTest::SetUp();
        if (!HasFailure() && !IsSkipped())
            InstallFreshSchema(Db());
    }

    // For statements the database is expected to refuse: the outcome is returned and no failure is
    // raised. False says only that the statement did not run, not why, so a test should also show
    // that a similar statement succeeds or that the data is unchanged.
    bool TrySql(const QString &bracketSql, const QVariantList &values = {})
    {
        QSqlQuery q(Db());
        q.prepare(TSqlDialect::ForDatabase(Db()).Translate(bracketSql));
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec();
    }
    // Gives the first column of the first row. Without a row the result is an invalid QVariant,
    // whose isNull() is true as well, so a NULL value and a missing row look the same to the
    // caller.
    QVariant Value(const QString &bracketSql, const QVariantList &values = {})
    {
        QSqlQuery q = Sql(bracketSql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    // The condition becomes part of the statement's text, and the values are bound to its question
    // marks in order.
    int Count(const QString &table, const QString &where = "1 = 1", const QVariantList &values = {})
    {
        return Value("SELECT COUNT(*) FROM [dbo].[" + table + "] WHERE " + where, values).toInt();
    }
    // A missing key gives an empty string, just as a stored empty value does. Tests that must
    // prove a key is gone count rows instead.
    QString Setting(const QString &root, const QString &section, const QString &key)
    {
        return Value("SELECT [configvalue] FROM [dbo].[userconfig] WHERE [configroot] = ? AND [configsection] = ? "
                     "AND [configkey] = ?",
                     {root, section, key})
            .toString();
    }
    void AddSetting(const QString &root, const QString &section, const QString &key, const QString &value)
    {
        Sql("INSERT INTO [dbo].[userconfig] ([configroot], [configsection], [configkey], [configvalue]) "
            "VALUES (?, ?, ?, ?)",
            {root, section, key, value});
    }
    // Runs a numbered script again as the upgrade would on a database that had not recorded it yet.
    void Rerun(int number)
    {
        // The record has to go first, because a step that is still recorded would not be run again
        // and the expectation below would fail.
        Sql("DELETE FROM [dbo].[version] WHERE [module] = 'DB' AND [version] = ?", {number});
        // The number is padded to four digits to form the script's name, so 19 becomes "DB0019".
        EXPECT_TRUE(RunSchemaScript(Db(), QStringLiteral("DB%1").arg(number, 4, 10, QChar('0')), number));
    }
    // Every row of the tables (all when none are named), as text, in a stable order.
    QString Snapshot(QStringList tables = {})
    {
        // Without names the version table is included too, so a step recorded in between changes
        // the snapshot.
        if (tables.isEmpty())
            tables = TSqlDialect::ForDatabase(Db()).ListTables(Db());
        QString out;
        for (const QString &table : tables) {
            QSqlQuery q = Sql("SELECT * FROM [dbo].[" + table + "]");
            QStringList rows;
            while (q.next()) {
                QStringList fields;
                // Field names are written with the values, and NULL is spelled out so that it
                // differs from an empty string.
                for (int i = 0; i < q.record().count(); ++i)
                    fields << q.record().fieldName(i) + "=" + (q.isNull(i) ? "NULL" : q.value(i).toString());
                rows << fields.join("|");
            }
            // A SELECT without ORDER BY promises no order, so the rows are sorted as text to make
            // two snapshots comparable.
            rows.sort();
            out += table + ":\n" + rows.join("\n") + "\n";
        }
        return out;
    }
    void AddBank(const QString &bank)
    {
        // Tests call this before they add rows that name a bank, since a row such as one in examqn
        // is refused when its bank does not exist.
        Sql("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES (?, ?)", {bank, bank + " bank"});
    }
};

TEST_P(SchemaTest, NewDatabaseHasEveryTableAndRecordsEveryStep)
{
    // This compares order as well as names, so a table too many, a missing one and a misplaced one
    // all fail.
    EXPECT_EQ(TSqlDialect::ForDatabase(Db()).ListTables(Db()), kAllTables);

    QSqlQuery q = Sql("SELECT [version], [installed] FROM [dbo].[version] WHERE [module] = 'DB' ORDER BY [version]");
    QList<int> versions;
    while (q.next()) {
        const int version = q.value(0).toInt();
        versions << version;
        // The program's name and version are written from step 22 on only.
        EXPECT_EQ(q.isNull(1), version < 22) << version;
        if (version >= 22) {
            EXPECT_EQ(q.value(1).toString(), SchemaInstalledText());
        }
    }
    // CreateTables, the older layout's copies, and every numbered script the program carries.
    QList<int> expected{3, 4, 5, 6};
    // CreateTables has no number and yields -1, so the condition leaves it out; its steps are
    // covered by the fixed numbers above.
    for (const QString &name : ListSchemaScripts(TSqlDialect::ForDatabase(Db()).Backend()))
        if (SchemaScriptNumber(name) > 0)
            expected << SchemaScriptNumber(name);
    // Both sides are in ascending order, the rows through ORDER BY and the scripts through the
    // order of their list.
    EXPECT_EQ(versions, expected);
    EXPECT_EQ(versions.last(), HighestSchemaScript);
    // The product has a row of its own under its own code, apart from the steps of module DB.
    EXPECT_EQ(Count("version", "[module] = ? AND [version] = 1", {SchemaProductCode()}), 1);
    // One more than the steps, for the product's row. This catches rows of any other module, which
    // the two queries above would not see.
    EXPECT_EQ(Count("version"), expected.size() + 1);
    // MIN passes over NULLs, so this shows that at least one row has its date.
    EXPECT_FALSE(Value("SELECT MIN([date]) FROM [dbo].[version]").isNull());

    // The views are part of the schema and answer on an empty database.
    EXPECT_EQ(Count("v_qncat"), 0);
    EXPECT_EQ(Count("v_cat"), 0);
}

// The server's column and key lists are read from its catalog: they must be what information_schema says, for
// every table, after a column is dropped, and for a table that is not there.
TEST_P(SchemaTest, ServerColumnsAndKeysAreThoseOfInformationSchema)
{
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(Db());
    if (dialect.Backend() != TSqlBackend::PostgreSQL)
        GTEST_SKIP() << "the embedded database reads its own table descriptions";
    // PostgreSQL keeps a dropped column in its catalog, marked as dropped. With "spare" added
    // before "kept" and then removed, a listing that ignored the mark would show an extra entry
    // ahead of "kept".
    Sql("ALTER TABLE [dbo].[extrafields] ADD COLUMN [spare] integer");
    Sql("ALTER TABLE [dbo].[extrafields] ADD COLUMN [kept] integer");
    Sql("ALTER TABLE [dbo].[extrafields] DROP COLUMN [spare]");
    // Binds the table's name to the single placeholder and collects the first column in the order
    // the query returns it, so the queries below must do the sorting.
    const auto answer = [&](const QString &sql, const QString &table) {
        QStringList names;
        QSqlQuery q = Sql(sql, {table});
        while (q.next())
            names << q.value(0).toString();
        return names;
    };
    int keyed = 0;
    // The name that does not exist must give empty lists on both sides and not an error.
    for (const QString &table : kAllTables + QStringList{"nosuchtable"}) {
        const QStringList columns =
            answer("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                   "AND table_name = ? ORDER BY ordinal_position",
                   table);
        // PostgreSQL constraint names need not be unique across tables, so the join also matches
        // schema and table. The order is the position within the key, which can differ from the
        // order of the table's columns.
        const QStringList key =
            answer("SELECT k.column_name FROM information_schema.table_constraints c "
                   "JOIN information_schema.key_column_usage k ON k.constraint_name = c.constraint_name "
                   "AND k.table_schema = c.table_schema AND k.table_name = c.table_name "
                   "WHERE c.constraint_type = 'PRIMARY KEY' AND c.table_schema = current_schema() "
                   "AND c.table_name = ? ORDER BY k.ordinal_position",
                   table);
        EXPECT_EQ(dialect.ListColumns(Db(), table), columns) << table.toStdString();
        EXPECT_EQ(dialect.PrimaryKeyColumns(Db(), table), key) << table.toStdString();
        // Shows that the reference query really found the columns of each existing table; two
        // empty lists would otherwise pass as equal.
        EXPECT_EQ(columns.isEmpty(), table == "nosuchtable") << table.toStdString();
        // Counts the tables with a primary key, so that the check after the loop fails if both
        // ways of reading keys return nothing.
        keyed += key.isEmpty() ? 0 : 1;
        if (table == "extrafields") {
            EXPECT_TRUE(columns.contains("kept"));
            EXPECT_FALSE(columns.contains("spare"));
        }
    }
    EXPECT_GT(keyed, 10);
}

TEST_P(SchemaTest, FirstAdministratorHasHashedExpiredPasswordAndAllRights)
{
    // With exactly one row, the query below needs no condition to find the first administrator.
    ASSERT_EQ(Count("admin"), 1);
    QSqlQuery q = Sql("SELECT * FROM [dbo].[admin]");
    ASSERT_TRUE(q.next());
    const QSqlRecord r = q.record();
    EXPECT_EQ(r.value("username").toString(), "Administrator");
    EXPECT_EQ(r.value("description").toString(), "Administrator");
    EXPECT_EQ(r.value("changedby").toString(), "Administrator");
    EXPECT_EQ(r.value("level").toInt(), 4);
    EXPECT_EQ(r.value("expirycycle").toInt(), 30);
    EXPECT_EQ(r.value("logincount").toInt(), 0);
    EXPECT_TRUE(r.isNull("status"));
    // Each right is a column of its own, and the loop names the one that is not set.
    for (const char *right :
         {"edituser", "createbank", "viewbank", "modifybank", "deletebank", "createqn", "viewqn", "modifyqn",
          "deleteqn", "createexam", "viewexam", "modifyexam", "deleteexam", "master", "backup"})
        EXPECT_EQ(r.value(right).toInt(), 1) << right;

    const QByteArray stored = r.value("password").toString().toLatin1();
    const QByteArray clear = InitialAdministratorPassword().toUtf8();
    // The clear password must not appear anywhere in the stored text, not even as part of it.
    EXPECT_FALSE(stored.contains(clear));
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    ASSERT_EQ(sodium_init() < 0, false);
    // The salt is part of the stored string, so the hash cannot be compared with a fixed text. The
    // verification reads the salt from it and returns 0 on a match.
    EXPECT_EQ(crypto_pwhash_str_verify(stored.constData(), clear.constData(), clear.size()), 0);
    // The second check shows that the verification does reject another password; 5 is the length
    // of "wrong".
    EXPECT_NE(crypto_pwhash_str_verify(stored.constData(), "wrong", 5), 0);

    // Expired at once: its expiry is not after the moment it was made.
    const QDateTime expiry = r.value("expirydate").toDateTime().isValid()
                                 ? r.value("expirydate").toDateTime()
                                 : QDateTime::fromString(r.value("expirydate").toString(), "yyyy-MM-dd HH:mm:ss.zzz");
    // The expiry may arrive as a date or as text with milliseconds, and both forms are tried
    // above. An invalid date must stop the test here, because comparing it would say nothing.
    ASSERT_TRUE(expiry.isValid());
    // Equality is allowed, since the installation and this check can fall within the same
    // millisecond.
    EXPECT_LE(expiry, QDateTime::currentDateTime());
}

TEST_P(SchemaTest, CreateTablesOnCompleteDatabaseChangesNoData)
{
    // The rows and the changed password are what a second run could overwrite or duplicate. The
    // Live Biserial setting is one that step 30 deletes, so it also shows that no later step is
    // repeated.
    AddBank("CARDIO");
    Sql("INSERT INTO [dbo].[qn] ([bank], [number], [title]) VALUES ('CARDIO', 1, 'Murmurs')");
    AddSetting("TLHV", "Import", "Live Biserial", "0.2");
    Sql("INSERT INTO [dbo].[exams] ([examno], [version], [examname]) VALUES (7, -1, 'Finals')");
    Sql("UPDATE [dbo].[admin] SET [password] = 'changed'");
    const QString before = Snapshot();

    // False means the script was not run, because the new database already has its version
    // recorded.
    EXPECT_FALSE(RunSchemaScript(Db(), "CreateTables", CreateTablesVersion));
    // The snapshot covers the version table too, so nothing may have been recorded a second time
    // either.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Count("admin"), 1);
}

// The insert leaves the version out, so the -1 comes from the column's default. Other tests rely
// on this when they add questions without a version.
TEST_P(SchemaTest, QuestionWithoutVersionIsTheCurrentOne)
{
    AddBank("CARDIO");
    Sql("INSERT INTO [dbo].[qn] ([bank], [number]) VALUES ('CARDIO', 4)");
    EXPECT_EQ(Value("SELECT [version] FROM [dbo].[qn] WHERE [number] = 4").toInt(), -1);
}

// Rows of one bank in tables of every kind: links, texts, statistics and stations.
const QStringList kBankRows = {
    "INSERT INTO [dbo].[qn] ([bank], [number], [version]) VALUES (?, 1, -1)",
    "INSERT INTO [dbo].[cat] ([bank], [catnumber], [parent], [status]) VALUES (?, 1, -1, 1)",
    "INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber]) VALUES (?, 1, -1, 1)",
    "INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword]) VALUES (?, 1, -1, 'heart')",
    "INSERT INTO [dbo].[objective] ([bank], [number], [objlevel], [parent], [deleted]) VALUES (?, 1, 0, 0, 'F')",
    "INSERT INTO [dbo].[sca] ([bank], [qnnumber], [version], [language]) VALUES (?, 1, -1, 0)",
    "INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno]) VALUES (?, 1, -1, 3)",
    "INSERT INTO [dbo].[essayitst] ([bank], [qnnumber], [version], [testno], [itemnumber]) VALUES (?, 1, -1, 3, 0)",
    "INSERT INTO [dbo].[osce] ([bank], [qnnumber], [version], [language]) VALUES (?, 1, -1, 0)",
    "INSERT INTO [dbo].[oscerespst] ([bank], [qnnumber], [version], [testno], [itemnumber], [respnumber]) "
    "VALUES (?, 1, -1, 3, 0, 0)",
};
// Names the table of each statement in kBankRows. A table added to one list must be added to the
// other, because exactly one row per bank is expected in each.
const QStringList kBankTables = {"qn",  "cat",   "qncat",     "kwd",  "objective",
                                 "sca", "scast", "essayitst", "osce", "oscerespst"};

TEST_P(SchemaTest, RenamingOrDeletingBankCarriesItsRows)
{
    AddBank("CARDIO");
    AddBank("RENAL");
    // Both banks get the same rows, so the second one shows whether a change to the first reaches
    // too far.
    for (const QString &insert : kBankRows) {
        Sql(insert, {"CARDIO"});
        Sql(insert, {"RENAL"});
    }

    // Only the banks table is changed here; the rows in the other tables must follow through the
    // schema's own rules.
    Sql("UPDATE [dbo].[banks] SET [filename] = 'HEART' WHERE [filename] = 'CARDIO'");
    for (const QString &table : kBankTables) {
        // One row under the new name and none under the old one means that the row was moved, not
        // copied or left behind.
        EXPECT_EQ(Count(table, "[bank] = 'HEART'"), 1) << table.toStdString();
        EXPECT_EQ(Count(table, "[bank] = 'CARDIO'"), 0) << table.toStdString();
    }

    Sql("DELETE FROM [dbo].[banks] WHERE [filename] = 'HEART'");
    for (const QString &table : kBankTables) {
        EXPECT_EQ(Count(table, "[bank] = 'HEART'"), 0) << table.toStdString();
        // The other bank must keep its rows, which shows that the deletion is limited to the bank
        // that was removed.
        EXPECT_EQ(Count(table, "[bank] = 'RENAL'"), 1) << table.toStdString();
    }
}

// Unlike the tables in kBankTables, whose rows go with their bank, a question used in an exam
// blocks the deletion.
TEST_P(SchemaTest, ExamQuestionKeepsItsBankFromBeingDeleted)
{
    AddBank("CARDIO");
    Sql("INSERT INTO [dbo].[examqn] ([examno], [examqnno], [bankname], [bankqnno], [version]) "
        "VALUES (1, 1, 'CARDIO', 1, -1)");
    EXPECT_FALSE(TrySql("DELETE FROM [dbo].[banks] WHERE [filename] = 'CARDIO'"));
    // The refused deletion must leave the bank in place.
    EXPECT_EQ(Count("banks"), 1);
    // A bank that does not exist cannot be named either.
    EXPECT_FALSE(TrySql("INSERT INTO [dbo].[examqn] ([examno], [examqnno], [bankname]) VALUES (1, 2, 'NOBANK')"));
}

TEST_P(SchemaTest, NaturalKeysAreUniqueWithoutRegardToCase)
{
    AddBank("CARDIO");
    // A pair of statements with the same key: the first must be accepted and the second refused.
    // Where the key holds text, most pairs vary its case; keys made of numbers are simply
    // repeated.
    struct Case {
        const char *first;
        const char *second;
    };
    const Case cases[] = {
        {"INSERT INTO [dbo].[qn] ([bank], [number], [version]) VALUES ('CARDIO', 1, -1)",
         "INSERT INTO [dbo].[qn] ([bank], [number], [version]) VALUES ('cardio', 1, -1)"},
        {"INSERT INTO [dbo].[cat] ([bank], [catnumber]) VALUES ('CARDIO', 2)",
         "INSERT INTO [dbo].[cat] ([bank], [catnumber]) VALUES ('CARDIO', 2)"},
        {"INSERT INTO [dbo].[objective] ([bank], [objlevel], [number]) VALUES ('CARDIO', 0, 1)",
         "INSERT INTO [dbo].[objective] ([bank], [objlevel], [number]) VALUES ('CARDIO', 0, 1)"},
        {"INSERT INTO [dbo].[exams] ([examno], [version]) VALUES (5, -1)",
         "INSERT INTO [dbo].[exams] ([examno], [version]) VALUES (5, -1)"},
        {"INSERT INTO [dbo].[manifests] ([manifestno], [manifestversion]) VALUES (5, -1)",
         "INSERT INTO [dbo].[manifests] ([manifestno], [manifestversion]) VALUES (5, -1)"},
        {"INSERT INTO [dbo].[admin] ([username]) VALUES ('Smith')",
         "INSERT INTO [dbo].[admin] ([username]) VALUES ('SMITH')"},
        {"INSERT INTO [dbo].[userconfig] ([configroot], [configsection], [configkey]) VALUES ('TLHV', 'Audit', 'On')",
         "INSERT INTO [dbo].[userconfig] ([configroot], [configsection], [configkey]) VALUES ('tlhv', 'AUDIT', 'on')"},
        {"INSERT INTO [dbo].[locks] ([type], [object], [lockedby], [lockedon]) "
         "VALUES ('qn', 'CARDIO_1', 'smith', '2024-01-02 03:04:05.000')",
         "INSERT INTO [dbo].[locks] ([type], [object], [lockedby], [lockedon]) "
         "VALUES ('QN', 'cardio_1', 'jones', '2024-01-02 03:04:05.000')"},
        {"INSERT INTO [dbo].[banks] ([filename]) VALUES ('RENAL')",
         "INSERT INTO [dbo].[banks] ([filename]) VALUES ('Renal')"},
    };
    // The rows stay in the database from one case to the next, so a new case must not use a key an
    // earlier one has taken. The first statement has to succeed, or the refusal of the second
    // would not prove a duplicate.
    for (const Case &c : cases) {
        EXPECT_TRUE(TrySql(c.first)) << c.first;
        EXPECT_FALSE(TrySql(c.second)) << c.second;
    }
    // Other versions and numbers are other questions.
    EXPECT_TRUE(TrySql("INSERT INTO [dbo].[qn] ([bank], [number], [version]) VALUES ('CARDIO', 1, 0)"));
    EXPECT_TRUE(TrySql("INSERT INTO [dbo].[qn] ([bank], [number], [version]) VALUES ('CARDIO', 2, -1)"));
    // Only 'RENAL' was stored, since 'Renal' was refused, and the lookup in lower case finds it.
    EXPECT_EQ(Count("banks", "[filename] = 'renal'"), 1);
}

TEST_P(SchemaTest, FailingScriptIsUndoneAndStaysUnrecorded)
{
    AddBank("CARDIO");
    // The script would turn this score into NULL. Finding -999 again afterwards shows that work
    // done before the failure was undone.
    Sql("INSERT INTO [dbo].[scait] ([bank], [qnnumber], [version], [language], [itemnumber], [score]) "
        "VALUES ('CARDIO', 1, -1, 0, 0, -999)");
    // A table the script converts after others is gone, so the script fails part-way.
    Sql("DROP TABLE [dbo].[emopst]");
    // Without this the step would count as done and the script would not run at all.
    Sql("DELETE FROM [dbo].[version] WHERE [module] = 'DB' AND [version] = 19");

    // The exception is caught by hand because its message is examined: it must name both the
    // script and the table that failed.
    try {
        RunSchemaScript(Db(), "DB0019", 19);
        FAIL() << "the script ran on a database without table emopst";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains("DB0019")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("emopst")) << e.Message().toStdString();
    }
    // The failed run must also end its transaction, or the statements that follow would still be
    // inside it.
    EXPECT_FALSE(InTransaction(Db()));
    EXPECT_EQ(Value("SELECT [score] FROM [dbo].[scait]").toDouble(), -999.0);
    // Since the step stays unrecorded, a later upgrade can try it again.
    EXPECT_FALSE(HasSchemaVersion(Db(), "DB", 19));
    EXPECT_THROW(RunSchemaScript(Db(), "DB0099", 99), EDatabaseError);
}

// Step 19 replaces markers by NULL in number columns and by "NAN" in certain settings. One row per
// case and table is written first, then the script runs once, and the same lists are walked again
// to check the results.
TEST_P(SchemaTest, MissingNumberMarkerBecomesNull)
{
    AddBank("CARDIO");
    struct Case {
        double stored;
        bool becomesNull;
    };
    // The limit lies between -998 and -997: -998 and everything below it becomes NULL, while -997
    // and above, ordinary negative numbers included, stay.
    const Case cases[] = {{-999, true}, {-998, true}, {-1e6, true}, {-997, false},
                          {-1, false},  {0, false},   {2.5, false}};
    // Counts the cases and serves as the question number, so that each case has its own row in
    // each of the four tables.
    int number = 0;
    for (const Case &c : cases) {
        ++number;
        Sql("INSERT INTO [dbo].[scait] ([bank], [qnnumber], [version], [language], [itemnumber], [score]) "
            "VALUES ('CARDIO', ?, -1, 0, 0, ?)",
            {number, c.stored});
        Sql("INSERT INTO [dbo].[mtfst] ([bank], [qnnumber], [version], [testno], [mean], [qncorr]) "
            "VALUES ('CARDIO', ?, -1, 1, 0.5, ?)",
            {number, c.stored});
        // Here the mean holds the tested value and pentile5 a plain one, the reverse of mtfst
        // above, where the mean is the plain one. A script that cleared whole rows would be
        // noticed either way.
        Sql("INSERT INTO [dbo].[stfst] ([bank], [qnnumber], [version], [testno], [mean], [pentile5]) "
            "VALUES ('CARDIO', ?, -1, 1, ?, 0.25)",
            {number, c.stored});
        Sql("INSERT INTO [dbo].[osce] ([bank], [qnnumber], [version], [language], [predicted]) "
            "VALUES ('CARDIO', ?, -1, 0, ?)",
            {number, c.stored});
    }
    struct Template {
        const char *section;
        const char *key;
        const char *value;
        const char *after;
    };
    // Only the exact section and keys are converted, without regard to case: "Facility Low2" and
    // "Template2" keep their values, while "template" in lower case is converted. The limit for
    // these settings is -99800, so -123456 is converted too.
    const Template settings[] = {
        {"Template", "Facility Low", "-99800", "NAN"},        {"Template", "Facility High", "-99900", "NAN"},
        {"Template", "Point Biserial Low", "-123456", "NAN"}, {"Template", "Facility Low2", "-99900", "-99900"},
        {"Template2", "Facility High", "-99900", "-99900"},   {"template", "point biserial low", "-99800", "NAN"},
    };
    // Each setting is stored under a root of its own, R1, R2 and so on, because root, section and
    // key together must be unique and several cases share a section and key.
    int root = 0;
    for (const Template &s : settings)
        AddSetting(QStringLiteral("R%1").arg(++root), s.section, s.key, s.value);
    // The first value is just above the limit. The second is below it but not a whole number, and
    // the rest are not numbers at all, so each must come through unchanged.
    const char *unchanged[] = {"-99799", "-99800.5", "abc", "", "-"};
    for (const char *value : unchanged)
        AddSetting(QStringLiteral("R%1").arg(++root), "Template", "Facility High", value);

    Rerun(19);

    // Both counters start again at zero, so the second walk through the lists meets the same rows
    // and roots as the first.
    number = 0;
    for (const Case &c : cases) {
        ++number;
        const QVariant score = Value("SELECT [score] FROM [dbo].[scait] WHERE [qnnumber] = ?", {number});
        EXPECT_EQ(score.isNull(), c.becomesNull) << c.stored;
        // The value is compared only where it must survive, since a NULL would read as 0.
        if (!c.becomesNull) {
            EXPECT_DOUBLE_EQ(score.toDouble(), c.stored);
        }
        EXPECT_EQ(Value("SELECT [qncorr] FROM [dbo].[mtfst] WHERE [qnnumber] = ?", {number}).isNull(), c.becomesNull);
        EXPECT_EQ(Value("SELECT [mean] FROM [dbo].[stfst] WHERE [qnnumber] = ?", {number}).isNull(), c.becomesNull);
        EXPECT_EQ(Value("SELECT [predicted] FROM [dbo].[osce] WHERE [qnnumber] = ?", {number}).isNull(), c.becomesNull);
        // Other columns of the same rows keep their values.
        EXPECT_DOUBLE_EQ(Value("SELECT [mean] FROM [dbo].[mtfst] WHERE [qnnumber] = ?", {number}).toDouble(), 0.5);
        EXPECT_DOUBLE_EQ(Value("SELECT [pentile5] FROM [dbo].[stfst] WHERE [qnnumber] = ?", {number}).toDouble(), 0.25);
    }
    root = 0;
    for (const Template &s : settings) {
        const QString r = QStringLiteral("R%1").arg(++root);
        EXPECT_EQ(Setting(r, s.section, s.key), s.after) << s.section << "/" << s.key << "=" << s.value;
    }
    for (const char *value : unchanged)
        EXPECT_EQ(Setting(QStringLiteral("R%1").arg(++root), "Template", "Facility High"), value);
}

// A style takes 12 settings of its own, 8 for each of six fonts and 4 for each of three
// paragraphs: 12 + 48 + 12 = 72. The pattern is fixed at the start of the name, so "Examination
// Style%" does not count the sections that begin with "EMQ & MTF".
TEST_P(SchemaTest, NewDatabaseListsExactlyTheThreeBuiltInStyles)
{
    EXPECT_EQ(Setting("Format", "Styles", "Count"), "3");
    EXPECT_EQ(Setting("Format", "Styles", "Name 1"), "EMQ & MTF Examination Style");
    EXPECT_EQ(Setting("Format", "Styles", "Name 2"), "Examination Style");
    EXPECT_EQ(Setting("Format", "Styles", "Name 3"), "Question Style");
    // The count and three names make four rows, so no further entry may be in the list.
    EXPECT_EQ(Count("userconfig", "[configroot] = 'Format' AND [configsection] = 'Styles'"), 4);
    // Each style: its own section, six fonts and three paragraphs.
    for (const char *style : {"Question Style", "Examination Style", "EMQ & MTF Examination Style"})
        EXPECT_EQ(Count("userconfig", "[configroot] = 'Format' AND [configsection] LIKE ?", {QString(style) + "%"}),
                  12 + 6 * 8 + 3 * 4)
            << style;

    struct Key {
        const char *section;
        const char *key;
        const char *value;
    };
    // A sample from the three styles, chosen where they differ: the item style is 4 in one and 1
    // in the others, and the indents sit on different paragraphs. A script that gave all of them
    // the same settings would fail here.
    const Key keys[] = {
        {"Question Style", "Item Style", "1"},
        {"Examination Style", "Item Style", "4"},
        {"EMQ & MTF Examination Style", "Item Style", "1"},
        {"Question Style", "Left Margin", "98"},
        {"Question Style", "Units", "1"},
        {"Question Style", "Blank Options", "0"},
        {"Question Style Title Font", "Name", "Times New Roman"},
        {"Question Style Title Font", "Size", "14"},
        {"Question Style Title Font", "Bold", "1"},
        {"Examination Style Label Font", "Bold", "1"},
        {"Examination Style Item Font", "Bold", "0"},
        {"EMQ & MTF Examination Style Option Font", "Name", "Arial"},
        {"EMQ & MTF Examination Style Question Font", "Size", "11"},
        {"Question Style Item Para", "First Indent", "39"},
        {"Question Style Option Para", "First Indent", "0"},
        {"Question Style Option Para", "Left Indent", "39"},
        {"Question Style Question Para", "Left Indent", "0"},
        {"Examination Style Question Para", "Left Indent", "39"},
        {"EMQ & MTF Examination Style Question Para", "Left Indent", "0"},
    };
    for (const Key &k : keys)
        EXPECT_EQ(Setting("Format", k.section, k.key), k.value) << k.section << "/" << k.key;
}

TEST_P(SchemaTest, BuiltInStylesReplaceOldOnesAndKeepSiteStyles)
{
    // Clearing everything removes the styles of the new database, so what is found later was
    // either added below or written by the script.
    Sql("DELETE FROM [dbo].[userconfig]");
    AddSetting("Format", "Default Style", "Units", "2");
    AddSetting("Format", "Default Style Title Font", "Name", "Courier New");
    // The name begins like a built-in style, and such sections are replaced along with it.
    AddSetting("Format", "Question Style Large", "Units", "2");
    AddSetting("Format", "Question Style", "Item Style", "9");
    // An entry of the old list, with a number beyond the new list's end, which has to disappear
    // when the list is rebuilt.
    AddSetting("Format", "Styles", "Name 9", "Gone");
    // Styles a site made itself. They are not in the old list, so the script has to find them by
    // their sections.
    AddSetting("Format", "Board Style", "Units", "1");
    AddSetting("Format", "Zebra Style", "Units", "1");
    AddSetting("Format", "Zebra Style Title Font", "Name", "Arial");
    // The same section name under another root is not a style and must stay as it is.
    AddSetting("Printing", "Question Style", "Units", "5");

    Rerun(21);

    EXPECT_EQ(Count("userconfig", "[configroot] = 'Format' AND [configsection] LIKE 'Default Style%'"), 0);
    EXPECT_EQ(Count("userconfig", "[configsection] = 'Question Style Large'"), 0);
    EXPECT_EQ(Setting("Format", "Question Style", "Item Style"), "1");
    EXPECT_EQ(Setting("Format", "Zebra Style Title Font", "Name"), "Arial");
    EXPECT_EQ(Setting("Printing", "Question Style", "Units"), "5");
    // The rebuilt list is alphabetical and mixes built-in and site styles. "Zebra Style Title
    // Font" is only a part of its style and gets no entry.
    const QStringList expected = {"Board Style", "EMQ & MTF Examination Style", "Examination Style", "Question Style",
                                  "Zebra Style"};
    EXPECT_EQ(Setting("Format", "Styles", "Count"), QString::number(expected.size()));
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Setting("Format", "Styles", QStringLiteral("Name %1").arg(i + 1)), expected[i]);
    // Five names and the count make six rows, so the old "Name 9" is gone.
    EXPECT_EQ(Count("userconfig", "[configsection] = 'Styles'"), expected.size() + 1);
}

// Only level 4 gets the right. Levels 2 and 3 keep what they had, and a NULL is not turned into 0.
TEST_P(SchemaTest, AdministratorsMayBackUp)
{
    Sql("INSERT INTO [dbo].[admin] ([username], [level], [backup]) VALUES ('author', 2, 0)");
    Sql("INSERT INTO [dbo].[admin] ([username], [level], [backup]) VALUES ('super', 3, NULL)");
    Sql("INSERT INTO [dbo].[admin] ([username], [level], [backup]) VALUES ('boss', 4, 0)");
    Rerun(29);
    EXPECT_EQ(Value("SELECT [backup] FROM [dbo].[admin] WHERE [username] = 'author'").toInt(), 0);
    EXPECT_TRUE(Value("SELECT [backup] FROM [dbo].[admin] WHERE [username] = 'super'").isNull());
    EXPECT_EQ(Value("SELECT [backup] FROM [dbo].[admin] WHERE [username] = 'boss'").toInt(), 1);
}

TEST_P(SchemaTest, ImportRangesMoveToTheirNewKeys)
{
    // Old form in root TLHV, section Import.
    AddSetting("TLHV", "Import", "FacilityLow", "200");
    AddSetting("TLHV", "Import", "FacilityHigh", "1000");
    // This one has no number to convert, and it stays under its old key.
    AddSetting("TLHV", "Import", "Biserial", "none");
    // A value already under the new key gives way to the old key's: 200 becomes 0.2 and replaces
    // 0.9.
    AddSetting("TLHV", "Import", "Live Facility Low", "0.9");
    // Nothing takes this key's place: the script deletes it and writes no new value.
    AddSetting("TLHV", "Import", "Live Biserial", "0.3");
    // Another user's section of the same name is not the global one.
    AddSetting("smith", "Import", "FacilityLow", "200");

    Rerun(30);

    // Written as the settings write numbers: shortest form, "." as separator, no trailing ".0".
    EXPECT_EQ(Setting("TLHV", "Import", "Live Facility Low"), "0.2");
    // 1000 divided by 1000 is written as "1", not "1.0".
    EXPECT_EQ(Setting("TLHV", "Import", "Live Facility High"), "1");
    // The old keys are removed after the move, so a second run has nothing left to convert.
    EXPECT_EQ(Count("userconfig", "[configroot] = 'TLHV' AND [configkey] IN ('FacilityLow', 'FacilityHigh')"), 0);
    EXPECT_EQ(Setting("TLHV", "Import", "Biserial"), "none");
    EXPECT_EQ(Count("userconfig", "[configroot] = 'TLHV' AND [configkey] = 'Live Biserial'"), 0);
    EXPECT_EQ(Setting("smith", "Import", "FacilityLow"), "200");

    // Run on settings already in the new form, it leaves them as they are.
    const QString before = Snapshot({"userconfig"});
    // Only the settings are compared, because running the step again also writes a new record in
    // the version table.
    Rerun(30);
    EXPECT_EQ(Snapshot({"userconfig"}), before);
}

// The numbers of an exam version form a block that starts at (version + 1) * 10000 + 1: version -1
// at 1, version 0 at 10001, version 2 at 30001. Step 40 shifts each block as a whole so that its
// lowest number lands there.
TEST_P(SchemaTest, ExamQuestionBlocksStartAtOne)
{
    AddBank("CARDIO");
    // The question's number in the exam before and after the step, for one exam and version.
    struct Row {
        int examno, version, before, after;
    };
    // In exam 1, version -1, the lowest number is 3, so everything moves down by 2: 3, 4 and 7
    // become 1, 2 and 5. In version 2 the shift is 30005 to 30001, down by 4.
    const Row rows[] = {
        {1, -1, 3, 1},        {1, -1, 4, 2},        {1, -1, 7, 5},                // a gap stays a gap
        {1, 0, 1, 10001},     {1, 0, 2, 10002},                                   // numbers from before the blocks
        {1, 2, 30005, 30001}, {1, 2, 30006, 30002}, {2, -1, 1, 1}, {2, -1, 2, 2}, // already in the new form
    };
    // The old number is stored as bankqnno as well. The step changes examqnno, so this copy is
    // what identifies the row afterwards.
    for (const Row &r : rows)
        Sql("INSERT INTO [dbo].[examqn] ([examno], [examqnno], [bankname], [bankqnno], [version]) "
            "VALUES (?, ?, 'CARDIO', ?, ?)",
            {r.examno, r.before, r.before, r.version});
    // Items for questions 4 and 7 of exam 1, and for question 2 of exam 2, which is already in
    // place. The item number tells the first two apart once their question numbers have changed.
    Sql("INSERT INTO [dbo].[examitem] ([examno], [examqnno], [itemno], [version]) VALUES (1, 4, 0, -1)");
    Sql("INSERT INTO [dbo].[examitem] ([examno], [examqnno], [itemno], [version]) VALUES (1, 7, 1, -1)");
    Sql("INSERT INTO [dbo].[examitem] ([examno], [examqnno], [itemno], [version]) VALUES (2, 2, 0, -1)");

    // The second pass finds every block at its start, so the shift is zero and the same results
    // must hold.
    for (int pass = 0; pass < 2; ++pass) {
        Rerun(40);
        for (const Row &r : rows)
            EXPECT_EQ(Value("SELECT [examqnno] FROM [dbo].[examqn] WHERE [examno] = ? AND [version] = ? "
                            "AND [bankqnno] = ?",
                            {r.examno, r.version, r.before})
                          .toInt(),
                      r.after)
                << "pass " << pass << " exam " << r.examno << " version " << r.version << " number " << r.before;
        // Items stay with their questions.
        EXPECT_EQ(Value("SELECT [examqnno] FROM [dbo].[examitem] WHERE [examno] = 1 AND [itemno] = 0").toInt(), 2);
        // Question 7 became 5, and its item has to follow across the gap.
        EXPECT_EQ(Value("SELECT [examqnno] FROM [dbo].[examitem] WHERE [examno] = 1 AND [itemno] = 1").toInt(), 5);
        EXPECT_EQ(Value("SELECT [examqnno] FROM [dbo].[examitem] WHERE [examno] = 2").toInt(), 2);
    }
}

TEST_P(SchemaTest, ViewsWalkCategoriesOfQuestions)
{
    AddBank("CARDIO");
    // One category; the parent is the number of another category in the same bank, or -1 at the
    // top.
    struct Cat {
        int number, level, parent;
        const char *description;
        int status;
    };
    // Two branches under category 1: 2 with 3 below it, and 4 with 5 below it. Category 4 has
    // status 2, which makes it inactive, while 5 is active itself but hangs under it.
    const Cat cats[] = {{1, 0, -1, "Cardio", 1},
                        {2, 1, 1, "Heart", 1},
                        {3, 2, 2, "Valves", 1},
                        {4, 1, 1, "Old", 2},
                        {5, 2, 4, "Under old", 1}};
    for (const Cat &c : cats)
        Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [parent], [description], [status]) "
            "VALUES ('CARDIO', ?, ?, ?, ?, ?)",
            {c.number, c.level, c.parent, c.description, c.status});
    // Version is left out and becomes -1, which is what the links below refer to.
    Sql("INSERT INTO [dbo].[qn] ([bank], [number]) VALUES ('CARDIO', 1)");
    Sql("INSERT INTO [dbo].[qn] ([bank], [number]) VALUES ('CARDIO', 2)");
    // Question 1 is linked only to the deepest category, so its rows for 2 and 1 in the view must
    // come from walking up the tree.
    Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) "
        "VALUES ('CARDIO', 1, -1, 3, 2)");
    Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) "
        "VALUES ('CARDIO', 2, -1, 4, -1)");

    // The walk starts at the linked category with distance 0 and goes up to the top: 3, then 2,
    // then 1. The link's item number, 2, is repeated on each row.
    QSqlQuery q = Sql("SELECT [catnumber], [distance], [itemnumber] FROM [dbo].[v_qncat] WHERE [number] = 1 "
                      "ORDER BY [distance]");
    QStringList walk;
    while (q.next())
        walk << QStringLiteral("%1@%2/%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    EXPECT_EQ(walk, QStringList({"3@0/2", "2@1/2", "1@2/2"}));
    // Linked only to an inactive category: one row without bank and category.
    q = Sql("SELECT [bank], [catnumber], [distance] FROM [dbo].[v_qncat] WHERE [number] = 2");
    ASSERT_TRUE(q.next());
    // The question still appears although its category is inactive, so a reader of the view does
    // not lose it, but must expect NULL here.
    EXPECT_TRUE(q.isNull(0));
    EXPECT_TRUE(q.isNull(1));
    EXPECT_EQ(q.value(2).toInt(), 0);
    // The walk does not go on from the inactive category to its active parent.
    EXPECT_FALSE(q.next());

    // This view goes the other way, from a category down to everything below it, with the category
    // itself at distance 0. Category 5 is absent because the way to it leads through the inactive
    // 4.
    q = Sql("SELECT [child], [distance] FROM [dbo].[v_cat] WHERE [bank] = 'CARDIO' AND [catnumber] = 1 "
            "ORDER BY [distance], [child]");
    QStringList tree;
    while (q.next())
        tree << QStringLiteral("%1@%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
    EXPECT_EQ(tree, QStringList({"1@0", "2@1", "3@2"}));
    // An inactive category is not a starting point either.
    EXPECT_EQ(Count("v_cat", "[catnumber] = 4"), 0);
}

TH_INSTANTIATE_DB_TEST(SchemaTest);

TEST(SchemaScriptTest, EveryBackendCarriesTheSameNumberedScripts)
{
    // The same steps for both backends, from DB0007 up to the highest in ascending order (a step another branch
    // adds may still be on its way, so a number may be missing).
    const QStringList expected = ListSchemaScripts(TSqlBackend::SQLite);
    // Must hold before the checks below, which read fixed positions of the list.
    ASSERT_GE(expected.size(), 3);
    EXPECT_EQ(expected.first(), "CreateTables");
    EXPECT_EQ(expected.at(1), "DB0007");
    EXPECT_EQ(expected.last(), QStringLiteral("DB%1").arg(HighestSchemaScript, 4, 10, QChar('0')));
    // Starts at 2 so that the first pair compared is DB0007 and its successor; CreateTables at
    // position 0 has no number to compare.
    for (qsizetype i = 2; i < expected.size(); ++i)
        EXPECT_LT(SchemaScriptNumber(expected.at(i - 1)), SchemaScriptNumber(expected.at(i))) << i;
    for (TSqlBackend backend : {TSqlBackend::SQLite, TSqlBackend::PostgreSQL}) {
        // Compares names and order for each backend, so a step added for one of them only fails
        // here.
        EXPECT_EQ(ListSchemaScripts(backend), expected);
        for (const QString &name : expected)
            EXPECT_FALSE(LoadSchemaScript(backend, name).trimmed().isEmpty()) << name.toStdString();
    }
    struct Case {
        const char *name;
        int number;
    };
    // Leading zeros do not change the number, and a name without a full number after "DB" gives
    // -1, which callers use to leave it out.
    const Case cases[] = {{"DB0007", 7}, {"DB0042", 42}, {"DB0100", 100}, {"CreateTables", -1}, {"DB00x", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(SchemaScriptNumber(c.name), c.number) << c.name;
}

TEST(SchemaScriptTest, SqliteCommandLineOpensTheDatabase)
{
    // The result is empty when the program is not on the search path, and the test then fails
    // rather than being skipped.
    const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
    ASSERT_FALSE(sqlite3.isEmpty()) << "sqlite3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("cli.db");
    {
        // The inner scope destroys this handle before the connection is removed, because Qt
        // requires that no handle to it is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "schema-cli");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        InstallFreshSchema(db);
        // Closed before the other program opens the file, so that the installed schema is read
        // from disk and not through this connection.
        db.close();
    }
    QSqlDatabase::removeDatabase("schema-cli");

    QProcess cli;
    // Each argument after the file is run as a statement of its own, in order, so the table names
    // come out first and the setting last. SQLite's internal tables are left out by their name.
    cli.start(sqlite3, {file,
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                        "ORDER BY name;",
                        "SELECT configvalue FROM userconfig WHERE configsection = 'styles' AND configkey = 'count';"});
    // False if the program does not end within 30 seconds, which stops the test before its output
    // is read.
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The last line answers the second query: text compares without case, also for the command line.
    EXPECT_EQ(lines.takeLast(), "3");
    // With the setting's line taken off the end, only the table names remain, already sorted by
    // the query.
    EXPECT_EQ(lines, kAllTables);
}

} // namespace
