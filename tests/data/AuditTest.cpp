// The audit trail: the rows each kind of audit writes, its report, and moving old entries into a file.
#include "data/Audit.h"
#include "data/Field.h"
#include "data/SqlUtils.h"
#include "tests/common/FakeServices.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace
{

// Runs the audit classes against a test database, once for each backend the instantiation at the
// end supplies, and compares what they report with the rows found in [audit] by plain SQL. Tests
// that check what is written go through Write, which stamps the server's time itself; tests about
// age insert rows through AddRow with a time counted back from ServerNow. Rows then tells whether
// an archive took rows out or left them. The exact counts hold only when the table starts empty.
class AuditTrail : public SchemaDbTest
{
protected:
    // Gives -1 when the count returns no row, so that this cannot pass for an empty table.
    int Rows()
    {
        QSqlQuery q = ExecSql(Db(), "SELECT COUNT(*) FROM [audit]");
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Asks the database for the time in its own dialect, so that a clock that differs between this
    // machine and the server does not shift the ages.
    QDateTime ServerNow()
    {
        QSqlQuery q = ExecSql(Db(), "SELECT " + TSqlDialect::ForDatabase(Db()).NowExpression());
        return q.next() ? ParseStoredDateTime(q.value(0)) : QDateTime();
    }
    // An empty bank is stored as NULL, and the exam number is not set at all.
    void AddRow(const QDateTime &when, const QString &user, const QString &comment, const QString &bank = {})
    {
        ExecSql(Db(), "INSERT INTO [audit] ([datetime], [username], [comment], [bankname]) VALUES (:t, :u, :c, :b)",
                {{":t", when}, {":u", user}, {":c", comment}, {":b", bank.isEmpty() ? QVariant() : QVariant(bank)}});
    }
};

TEST_P(AuditTrail, EachKindWritesItsColumnsAndReportsItsRows)
{
    TAudit plain(Db());
    plain.SetUser("alice");
    plain.Write("Program started.");
    TBankAudit bank(Db());
    bank.SetUser("bob");
    bank.SetBank("B1");
    bank.SetExamNo(12);
    EXPECT_EQ(bank.GetColumns(), "datetime, username, comment, examno, bankname");
    EXPECT_EQ(bank.GetTitle(), "Audit Log, Exam: 12, bank: B1");
    bank.Write("Question 3 changed in bank 'B1'");
    // With the number back at 0, the two rows of B1 differ in exam number, which the report check
    // further down depends on.
    bank.SetExamNo(0);
    bank.Write("Another line of B1");
    TExamAudit exam(Db());
    exam.SetUser("carol");
    exam.SetExamNo(7);
    exam.Write("Exam 7 saved");

    QSqlQuery q = ExecSql(Db(), "SELECT [username], [examno], [bankname], [datetime] FROM [audit] ORDER BY [id]");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "alice");
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_TRUE(ParseStoredDateTime(q.value(3)).isValid()) << "the server's time is written";
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 12);
    EXPECT_EQ(q.value(2).toString(), "B1");
    // Two of the four rows are still unread; ending the query lets go of the read lock that an
    // open SELECT keeps on SQLite.
    q.finish();

    // The bank's report lists all its rows whatever their exam number; the plain one every row, newest first.
    bank.SetExamNo(12);
    const QStringList bankLines = bank.ReportLines();
    ASSERT_EQ(bankLines.size(), 2);
    // Each line starts with its time, which changes from run to run, so only the end is compared.
    // Either position will do for the later of the two rows.
    EXPECT_TRUE(bankLines[0].endsWith("\tbob\tAnother line of B1") ||
                bankLines[1].endsWith("\tbob\tAnother line of B1"));
    const QStringList all = plain.ReportLines();
    ASSERT_EQ(all.size(), 4);
    EXPECT_TRUE(all.first().endsWith("\tcarol\tExam 7 saved"));
    EXPECT_TRUE(all.last().endsWith("\talice\tProgram started."));
    // Of the four rows only carol's has exam number 7; bob's row for exam 12 stays out.
    EXPECT_EQ(exam.ReportLines().size(), 1);
}

TEST_P(AuditTrail, AnAuditWhoseConnectionIsGoneDoesNothing)
{
    QSqlDatabase other = OpenSecondConnection();
    TAudit audit(other);
    const QString name = other.connectionName();
    other.close();
    // The handle has to be let go before removeDatabase, or Qt warns that the connection is still
    // in use; that is why its name was kept first.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    audit.Write("lost");
    EXPECT_TRUE(audit.ReportLines().isEmpty());
    int shown = 0;
    {
        TFakeServices services;
        services.Report = [&](const QString &, const QStringList &) { ++shown; };
        audit.View();
    }
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Rows(), 0);
}

TEST_P(AuditTrail, TheArchiveTakesOnlyEntriesWhoseAgeExceedsTheMonths)
{
    // The rows below lie 60 seconds either side of three months, so the counts must be taken
    // within a minute of this reading, before "not yet" comes of age.
    const QDateTime now = ServerNow();
    AddRow(now.addMonths(-3).addSecs(60), "u", "not yet"); // three months old a minute from now
    AddRow(now.addMonths(-3).addSecs(-60), "u", "just over");
    AddRow(now.addMonths(-13), "u", "old");
    AddRow(now.addDays(-2), "u", "recent");
    TAudit audit(Db());
    // Three months take "just over" and "old"; twelve take only the row of 13 months; 99 take
    // none.
    EXPECT_EQ(audit.ArchiveCount(3), 2);
    EXPECT_EQ(audit.ArchiveCount(12), 1);
    EXPECT_EQ(audit.ArchiveCount(99), 0);
}

TEST_P(AuditTrail, TheArchiveFileIsCompleteUtf8BeforeTheRowsGo)
{
    const QDateTime now = ServerNow();
    AddRow(now.addMonths(-6), "Zoë", "first – ünïcode");
    AddRow(now.addMonths(-5), "Ólafur", "second");
    AddRow(now.addDays(-1), "u", "stays");
    TAudit audit(Db());
    const QString file = TempPath("archive.txt");
    EXPECT_EQ(audit.Archive(3, file), 2);
    const QByteArray bytes = testsupport::ReadFileBytes(file);
    // Two ended lines split into three parts, the last one empty; without the final CR LF there
    // would be only two.
    const QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    ASSERT_EQ(lines.size(), 3) << "two lines, each ended by CR LF";
    EXPECT_TRUE(lines[0].endsWith("\tZoë\tfirst – ünïcode")) << "oldest first";
    EXPECT_TRUE(lines[1].endsWith("\tÓlafur\tsecond"));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(Rows(), 1);
    // Section 2 onwards skips the time and the user, leaving the comment of the one row that
    // stayed.
    EXPECT_EQ(audit.ReportLines().first().section('\t', 2), "stays");
}

TEST_P(AuditTrail, AnArchiveThatCannotWriteItsFileKeepsEveryRow)
{
    AddRow(ServerNow().addMonths(-6), "u", "old");
    TAudit audit(Db());
    EXPECT_THROW(audit.Archive(3, TempPath("no/such/folder/archive.txt")), Exception);
    EXPECT_EQ(Rows(), 1);
    // A folder in place of the file cannot be written either.
    const QString folder = TempPath("taken");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_THROW(audit.Archive(3, folder), Exception);
    EXPECT_EQ(Rows(), 1);
}

TEST(AuditArchiveName, CarriesTheProductAndTheTime)
{
    const QString name = DefaultAuditArchiveFileName(EncodeDateTime(2026, 2, 3, 4, 5, 6, 0));
    EXPECT_TRUE(name.endsWith(" Audit Log 2026-02-03 04-05-06.txt")) << name.toStdString();
    // The name comes with a folder in front, not as a bare file name.
    EXPECT_TRUE(name.contains("/"));
}

// The TEST_P cases above run only through this line; AuditArchiveName is a plain TEST and needs no
// database.
TH_INSTANTIATE_DB_TEST(AuditTrail);

} // namespace
