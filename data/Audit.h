#pragma once
// The audit trail in table audit: one row per event with the server's time, the user, a text and, when given,
// the examination number and the bank it concerns. The same classes show the trail as a text report and move
// old entries into a text file.
#include "data/SqlUtils.h"
#include "util/DateTime.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class TDefaults;

struct TAuditQuery {
    QString Sql;
    TSqlParams Params;
};

class TAudit
{
public:
    explicit TAudit(const QSqlDatabase &connection);
    virtual ~TAudit() = default;
    TAudit(const TAudit &) = delete;
    TAudit &operator=(const TAudit &) = delete;

    // The connection, or an invalid one once it has been closed and removed.
    QSqlDatabase Connection() const;
    void SetConnection(const QSqlDatabase &connection);
    const QString &User() const { return fUser; }
    void SetUser(const QString &user) { fUser = user; }

    virtual QString GetTitle() const;
    // The columns of a new row after the time, user and comment, as a comma-separated list.
    virtual QString GetColumns() const;
    virtual TAuditQuery GetViewSQL() const;
    // The values of the columns after the time (which the server gives).
    virtual QVariantList GetValues(const QString &comment) const;

    // Inserts one row; nothing without a connection. Database errors reach the caller.
    void Write(const QString &text);
    // The report: one line per row of GetViewSQL (time, tab, user, tab, text).
    QStringList ReportLines() const;
    // Shows the report in the file viewer (the program's IReportViewer); nothing without a connection.
    void View() const;

    // Rows whose time plus the months lies before the server's current time.
    int ArchiveCount(int months) const;
    // Writes those rows, oldest first, to the file as UTF-8 lines and deletes exactly them, in one transaction
    // that commits only once the file is complete on disk. Returns the number of rows moved.
    int Archive(int months, const QString &fileName);

private:
    struct TRow {
        int Id;
        QString Line;
    };
    QList<TRow> ArchiveRows(QSqlDatabase &db, int months) const;
    QString fConnectionName;
    QString fUser;
};

class TExamAudit : public TAudit
{
public:
    using TAudit::TAudit;
    int ExamNo() const { return fExamNo; }
    void SetExamNo(int value) { fExamNo = value; }
    QString GetTitle() const override;
    QString GetColumns() const override;
    TAuditQuery GetViewSQL() const override;
    QVariantList GetValues(const QString &comment) const override;

private:
    int fExamNo = 0;
};

class TBankAudit : public TExamAudit
{
public:
    using TExamAudit::TExamAudit;
    const QString &Bank() const { return fBank; }
    void SetBank(const QString &value) { fBank = value; }
    QString GetTitle() const override;
    QString GetColumns() const override;
    TAuditQuery GetViewSQL() const override;
    QVariantList GetValues(const QString &comment) const override;

private:
    QString fBank;
};

// One report line of an audit row.
QString AuditReportLine(const QDateTime &when, const QString &user, const QString &comment);
// The archive file offered by default: "<product> Audit Log yyyy-mm-dd hh-nn-ss.txt" in the user's documents.
QString DefaultAuditArchiveFileName(TDateTime now);

// Makes the settings object write its audit lines into table audit on the main connection.
void InstallAudit(TDefaults &defaults);
// The audit report of a bank (and examination, when not 0) on the main connection.
void ViewAuditLog(const QString &bank, int examNo);
