/*
 * Adds rows to the audit table, reports them as text and moves old ones into a file. Three classes
 * build on each other: the base supplies columns, values and the view query, and the exam and bank
 * levels each append their own column once their number or name is set. Write, ReportLines and
 * Archive in the base class work through the connection, looked up again by name for each call.
 * InstallAudit and ViewAuditLog use the bank level for everything, since without a bank or exam
 * number it falls back to the plain trail.
 */
#include "data/Audit.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Field.h"
#include "data/ProgramServices.h"
#include "data/dmTHADOData.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"
#include "util/SysUtils.h"
#include <QSqlRecord>

namespace
{
QString BracketColumns(const QString &columns)
{
    // Trimming matters because the lists are written with a space after each comma: "datetime,
    // username" becomes "[datetime], [username]", not "[ username]".
    QStringList out;
    for (const QString &c : columns.split(',', Qt::SkipEmptyParts))
        out << "[" + c.trimmed() + "]";
    return out.join(", ");
}

QDateTime ServerNow(const QSqlDatabase &db)
{
    // Asks the database, so that ages are measured by the clock that stamped the rows; this
    // machine's clock is used only if the query returns no row.
    QSqlQuery q = ExecSql(db, "SELECT " + TSqlDialect::ForDatabase(db).NowExpression());
    return q.next() ? ParseStoredDateTime(q.value(0)) : QDateTime::currentDateTime();
}
} // namespace

QString AuditReportLine(const QDateTime &when, const QString &user, const QString &comment)
{
    // An invalid time leaves its field empty but keeps the tab, so user and text stay in their
    // places.
    const QString time =
        when.isValid() ? FormatDateTime("ddddd t", QDateTimeToDateTime(when), LocalFormatSettings()) : QString();
    return time + "\t" + user + "\t" + comment;
}

QString DefaultAuditArchiveFileName(TDateTime now)
{
    // Hyphens separate the time parts because Windows does not allow colons in file names.
    return GetMyDocumentsFolder(true) + GetProductName() + " Audit Log " + FormatDateTime("yyyy-mm-dd hh-nn-ss", now) +
           ".txt";
}

TAudit::TAudit(const QSqlDatabase &connection) : fConnectionName(connection.connectionName()) {}

QSqlDatabase TAudit::Connection() const
{
    if (fConnectionName.isEmpty() || !QSqlDatabase::contains(fConnectionName))
        return {};
    // The false argument stops Qt from opening a closed connection as a side effect; a closed one
    // is reported as invalid instead.
    QSqlDatabase db = QSqlDatabase::database(fConnectionName, false);
    return db.isOpen() ? db : QSqlDatabase();
}

void TAudit::SetConnection(const QSqlDatabase &connection)
{
    fConnectionName = connection.connectionName();
}

QString TAudit::GetTitle() const
{
    return QStringLiteral("Audit Log");
}

QString TAudit::GetColumns() const
{
    // The time must stay first, because Write puts the server's time expression in that place and
    // fills the others from GetValues in order.
    return QStringLiteral("datetime, username, comment");
}

TAuditQuery TAudit::GetViewSQL() const
{
    return {QStringLiteral("SELECT * FROM [dbo].[audit] ORDER BY [id] DESC"), {}};
}

QVariantList TAudit::GetValues(const QString &comment) const
{
    return {fUser, comment};
}

void TAudit::Write(const QString &text)
{
    const QSqlDatabase db = Connection();
    if (!db.isValid())
        return;
    // There must be exactly one column more than there are values. With exam 7 and a bank set,
    // five columns meet the time expression and :v0 to :v3.
    const QStringList columns = GetColumns().split(',', Qt::SkipEmptyParts);
    const QVariantList values = GetValues(text);
    QStringList placeholders{TSqlDialect::ForDatabase(db).NowExpression()};
    TSqlParams params;
    for (int i = 0; i < values.size(); ++i) {
        const QString name = ":v" + QString::number(i);
        placeholders << name;
        params.append({name, values[i]});
    }
    ExecSql(db,
            "INSERT INTO [dbo].[audit] (" + BracketColumns(columns.join(',')) + ") VALUES (" + placeholders.join(", ") +
                ")",
            params);
}

QStringList TAudit::ReportLines() const
{
    const QSqlDatabase db = Connection();
    if (!db.isValid())
        return {};
    const TAuditQuery query = GetViewSQL();
    QSqlQuery q = ExecSql(db, query.Sql, query.Params);
    const QSqlRecord rec = q.record();
    // Positions are looked up by name because the view queries select * and so do not fix the
    // column order.
    const int dt = rec.indexOf("datetime"), user = rec.indexOf("username"), comment = rec.indexOf("comment");
    QStringList lines;
    while (q.next())
        lines << AuditReportLine(ParseStoredDateTime(q.value(dt)), q.value(user).toString(),
                                 q.value(comment).toString());
    return lines;
}

void TAudit::View() const
{
    if (!Connection().isValid())
        return;
    const QStringList lines = ReportLines();
    if (IReportViewer *viewer = ProgramServices().ReportViewer)
        viewer->ShowLines(QStringLiteral("Audit Log"), lines);
}

QList<TAudit::TRow> TAudit::ArchiveRows(QSqlDatabase &db, int months) const
{
    // Example: at noon on 28 February 2023 with three months, the plain bound would be 28 November
    // noon. An entry of 30 November 10:00 clamps to 28 February 10:00 and is due, yet that bound
    // would miss it; four extra days move the bound to 2 December.
    const QDateTime now = ServerNow(db);
    // The month arithmetic clamps month ends (30 November plus three months is the end of February), so the
    // exact test runs here; the database only narrows the rows down generously.
    const QDateTime bound = now.addMonths(-months).addDays(4);
    QSqlQuery q = ExecSql(db,
                          "SELECT [id], [datetime], [username], [comment] FROM [dbo].[audit] "
                          "WHERE [datetime] < :bound ORDER BY [id]",
                          {{":bound", bound}});
    QList<TRow> rows;
    while (q.next()) {
        const QDateTime when = ParseStoredDateTime(q.value(1));
        if (when.isValid() && when.addMonths(months) < now)
            rows.append({q.value(0).toInt(), AuditReportLine(when, q.value(2).toString(), q.value(3).toString())});
    }
    return rows;
}

int TAudit::ArchiveCount(int months) const
{
    QSqlDatabase db = Connection();
    if (!db.isValid())
        return 0;
    return int(ArchiveRows(db, months).size());
}

int TAudit::Archive(int months, const QString &fileName)
{
    QSqlDatabase db = Connection();
    if (!db.isValid())
        return 0;
    // The rows are read once and deleted by id, not by repeating the date condition, so an entry
    // that falls due meanwhile is not deleted without being written.
    TTransaction transaction(db);
    const QList<TRow> rows = ArchiveRows(db, months);
    QByteArray lines;
    for (const TRow &row : rows)
        lines += (row.Line + "\r\n").toUtf8();
    // Batches keep the number of parameters per statement bounded: 450 rows go as 200, 200 and 50,
    // with names restarting at :id0 each time. Without rows no DELETE runs, but the file is still
    // written, empty.
    constexpr int batch = 200;
    for (int start = 0; start < rows.size(); start += batch) {
        QStringList names;
        TSqlParams params;
        for (int i = start; i < std::min(int(rows.size()), start + batch); ++i) {
            names << ":id" + QString::number(i - start);
            params.append({names.last(), rows[i].Id});
        }
        ExecSql(db, "DELETE FROM [dbo].[audit] WHERE [id] IN (" + names.join(", ") + ")", params);
    }
    // The rows go only once every line is safely on disk; a file that cannot be completed keeps them.
    SaveWholeFile(fileName, lines);
    transaction.Commit();
    return int(rows.size());
}

QString TExamAudit::GetTitle() const
{
    return fExamNo != 0 ? TAudit::GetTitle() + ", Exam: " + QString::number(fExamNo) : TAudit::GetTitle();
}

QString TExamAudit::GetColumns() const
{
    return fExamNo != 0 ? TAudit::GetColumns() + ", examno" : TAudit::GetColumns();
}

TAuditQuery TExamAudit::GetViewSQL() const
{
    if (fExamNo == 0)
        return TAudit::GetViewSQL();
    return {QStringLiteral("SELECT * FROM [dbo].[audit] WHERE [examno] = :examno ORDER BY [datetime] DESC, [id] DESC"),
            {{":examno", fExamNo}}};
}

QVariantList TExamAudit::GetValues(const QString &comment) const
{
    QVariantList values = TAudit::GetValues(comment);
    // Tests the same condition as GetColumns; if the two differed, the INSERT would have unequal
    // numbers of columns and values.
    if (fExamNo != 0)
        values << fExamNo;
    return values;
}

QString TBankAudit::GetTitle() const
{
    return fBank.isEmpty() ? TExamAudit::GetTitle() : TExamAudit::GetTitle() + ", bank: " + fBank;
}

QString TBankAudit::GetColumns() const
{
    return fBank.isEmpty() ? TExamAudit::GetColumns() : TExamAudit::GetColumns() + ", bankname";
}

TAuditQuery TBankAudit::GetViewSQL() const
{
    if (fBank.isEmpty())
        return TExamAudit::GetViewSQL();
    return {QStringLiteral("SELECT * FROM [dbo].[audit] WHERE [bankname] = :bank ORDER BY [datetime] DESC, [id] DESC"),
            {{":bank", fBank}}};
}

QVariantList TBankAudit::GetValues(const QString &comment) const
{
    QVariantList values = TExamAudit::GetValues(comment);
    // The bank goes last, after any exam number, matching the order in which GetColumns appends
    // bankname.
    if (!fBank.isEmpty())
        values << fBank;
    return values;
}

void InstallAudit(TDefaults &defaults)
{
    // The main connection is fetched at each event, not at installation, and a new object each
    // time keeps one event's bank or exam number out of the next.
    defaults.AuditHook = [](const QString &text, const QString &user, const QString &bank, int examNo) {
        TBankAudit audit(MainConnection());
        if (!user.isEmpty())
            audit.SetUser(user);
        audit.SetBank(bank);
        audit.SetExamNo(examNo);
        audit.Write(text);
    };
}

void ViewAuditLog(const QString &bank, int examNo)
{
    TBankAudit audit(MainConnection());
    audit.SetUser(Defaults->CurrentUserName());
    audit.SetBank(bank);
    audit.SetExamNo(examNo);
    audit.View();
}
