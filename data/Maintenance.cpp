#include "data/Maintenance.h"

#include "data/DbTransaction.h"
#include "data/SqlUtils.h"
#include "util/Exceptions.h"
#include "util/StyleTables.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <vector>

TDeleteQuestionHook DeleteQuestionHook;

namespace
{

constexpr int kDeletedQuestion = 3;
constexpr int kDeletedBank = 3;
constexpr int kDeletedExam = 4;

// Link tables of a question: keyed by bank, qnnumber and qnversion.
const QStringList kQuestionLinkTables = {QStringLiteral("qnobjective"), QStringLiteral("kwd"), QStringLiteral("qncat")};

void Report(TMaintenanceReport &report, const QString &text)
{
    if (report.Action)
        report.Action(text);
}

std::vector<int> IntColumn(QSqlQuery q)
{
    std::vector<int> values;
    while (q.next())
        values.push_back(q.value(0).toInt());
    return values;
}

} // namespace

const QStringList &BankContentTables()
{
    static const QStringList tables = [] {
        QStringList t = QuestionRowTables();
        t << QStringLiteral("qnqn") << QStringLiteral("qnobjective") << QStringLiteral("kwd")
          << QStringLiteral("objective") << QStringLiteral("qncat") << QStringLiteral("qn");
        return t;
    }();
    return tables;
}

namespace
{

// The lock of all of a bank's link rows. Every writer of some of them holds it shared, so writers go on side by
// side; the purge of a deleted bank takes it whole, which is one lock however many questions the bank links, where
// a lock for each linked question could pass what the server's lock table holds.
void LockBankLinkRows(QSqlDatabase &db, const QString &bank, bool whole)
{
    const QString condition = QStringLiteral("[bank] = :b");
    const TSqlParams params{{QStringLiteral(":b"), bank}};
    if (whole)
        LockScope(db, QStringLiteral("qnqn"), condition, params);
    else
        LockScopeShared(db, QStringLiteral("qnqn"), condition, params);
}

} // namespace

void LockQuestionLinkRows(QSqlDatabase &db, const QString &bank, int number)
{
    // The bank's lock comes first, so no writer holds a question's lock while it waits for the purge's.
    LockBankLinkRows(db, bank, false);
    LockScope(db, QStringLiteral("qnqn"), QStringLiteral("[bank] = :b AND [qnnumber] = :n"),
              {{QStringLiteral(":b"), bank}, {QStringLiteral(":n"), number}});
}

namespace
{

// Takes the link locks of the numbers by ascending number, as every writer of link rows takes them.
void LockLinksOf(QSqlDatabase &db, const QString &bank, std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (const int number : numbers)
        LockQuestionLinkRows(db, bank, number);
}

} // namespace

void DeleteQuestionRows(QSqlDatabase &db, const QString &bank, int number, int version)
{
    TTransaction tx(db);
    const QVariantList key{bank, number, version};
    // The question's row, then the links' locks, then the links, as a save and a purge of a question take them:
    // the link rows this removes are the question's own and those of every question that links to it.
    ExecSqlValues(db, "DELETE FROM [dbo].[qn] WHERE [bank] = ? AND [number] = ? AND [version] = ?", key);
    std::vector<int> linking = IntColumn(
        ExecSqlValues(db, "SELECT [qnnumber1] FROM [dbo].[qnqn] WHERE [bank] = ? AND [qnnumber2] = ?", {bank, number}));
    linking.push_back(number);
    LockLinksOf(db, bank, linking);
    for (const QString &table : QuestionRowTables())
        ExecSqlValues(
            db,
            QStringLiteral("DELETE FROM [dbo].[%1] WHERE [bank] = ? AND [qnnumber] = ? AND [version] = ?").arg(table),
            key);
    for (const QString &table : kQuestionLinkTables)
        ExecSqlValues(
            db,
            QStringLiteral("DELETE FROM [dbo].[%1] WHERE [bank] = ? AND [qnnumber] = ? AND [qnversion] = ?").arg(table),
            key);
    // Links in either direction: a link to a question that is gone leads nowhere.
    ExecSqlValues(db,
                  "DELETE FROM [dbo].[qnqn] WHERE [bank] = ? AND (([qnnumber1] = ? AND [qnversion1] = ?) OR "
                  "[qnnumber2] = ?)",
                  {bank, number, version, number});
    tx.Commit();
}

int RemoveBankLocks(QSqlDatabase &db, const QString &bankFileName)
{
    if (bankFileName.isEmpty())
        return 0;
    // A prefix compared as text, so "_" and "%" in a bank name are no pattern characters.
    const QString prefix = bankFileName + QLatin1Char('_');
    QSqlQuery q = ExecSqlValues(db, "DELETE FROM [dbo].[locks] WHERE lower(substr([object], 1, ?)) = lower(?)",
                                {int(prefix.size()), prefix});
    return q.numRowsAffected();
}

bool RemoveDeletedExaminations(QSqlDatabase &db, const TMaintenanceLabels &labels, TMaintenanceReport &report)
{
    TTransaction tx(db);
    const std::vector<int> deleted = IntColumn(ExecSqlValues(
        db, "SELECT DISTINCT [examno] FROM [dbo].[exams] WHERE [status] = ? ORDER BY [examno]", {kDeletedExam}));
    // The questions, items and audit lines hang on the examination number alone; they go only when every
    // version of that number is deleted, so a live version keeps its content.
    const QString onlyDeleted =
        QStringLiteral("[examno] IN (SELECT [examno] FROM [dbo].[exams] WHERE [status] = ?) AND [examno] NOT IN "
                       "(SELECT [examno] FROM [dbo].[exams] WHERE [status] IS NULL OR [status] <> ?)");
    for (const QString &table : {QStringLiteral("examitem"), QStringLiteral("examqn"), QStringLiteral("audit")})
        ExecSqlValues(db, QStringLiteral("DELETE FROM [dbo].[%1] WHERE %2").arg(table, onlyDeleted),
                      {kDeletedExam, kDeletedExam});
    for (int examNo : deleted)
        Report(report, QStringLiteral("Permanently deleting %1 %2").arg(labels.Exam).arg(examNo));
    QSqlQuery q = ExecSqlValues(db, "DELETE FROM [dbo].[exams] WHERE [status] = ?", {kDeletedExam});
    const bool any = q.numRowsAffected() > 0;
    tx.Commit();
    return any;
}

bool RemoveDeletedQuestions(QSqlDatabase &db, const QString &bankFileName, const TMaintenanceLabels &labels,
                            TMaintenanceReport &report)
{
    if (bankFileName.isEmpty())
        return false;
    struct TQuestionKey {
        int Number;
        int Version;
    };
    std::vector<TQuestionKey> candidates;
    {
        QSqlQuery q = ExecSqlValues(db,
                                    "SELECT [number], [version] FROM [dbo].[qn] WHERE [bank] = ? AND [status] = ? "
                                    "ORDER BY [number], [version]",
                                    {bankFileName, kDeletedQuestion});
        while (q.next())
            candidates.push_back({q.value(0).toInt(), q.value(1).toInt()});
    }
    bool any = false;
    int done = 0;
    for (const TQuestionKey &key : candidates) {
        QStringList exams;
        GetDistinctValues(db, exams, QStringLiteral("examqn"),
                          QStringLiteral("[bankname] = :bank AND [bankqnno] = :number AND [version] = :version"),
                          QStringLiteral("examno"), true,
                          {{QStringLiteral(":bank"), bankFileName},
                           {QStringLiteral(":number"), key.Number},
                           {QStringLiteral(":version"), key.Version}});
        if (!exams.isEmpty()) {
            report.Problems.append(
                QStringLiteral("%1 %2 from bank %3 was not removed because it is in use by exam(s): %4.")
                    .arg(labels.Question)
                    .arg(key.Number)
                    .arg(bankFileName, exams.join(QLatin1Char(','))));
        } else {
            if (DeleteQuestionHook)
                DeleteQuestionHook(db, bankFileName, key.Number, key.Version);
            else
                DeleteQuestionRows(db, bankFileName, key.Number, key.Version);
            any = true;
            Report(report, QStringLiteral("Permanently deleting %1 %2 from %3 %4")
                               .arg(labels.Question)
                               .arg(key.Number)
                               .arg(labels.Bank, bankFileName));
        }
        ++done;
        if (report.Progress)
            report.Progress(int(done * 100 / candidates.size()));
    }
    return any;
}

bool RemoveDeletedBanks(QSqlDatabase &db, const TMaintenanceLabels &labels, TMaintenanceReport &report)
{
    const QString qualifying =
        QStringLiteral("SELECT [filename] FROM [dbo].[banks] WHERE [status] = ? AND [filename] NOT IN "
                       "(SELECT [bankname] FROM [dbo].[examqn] WHERE [bankname] IS NOT NULL)");
    TTransaction tx(db);
    QStringList banks;
    {
        QSqlQuery q = ExecSqlValues(db, qualifying + QStringLiteral(" ORDER BY [filename]"), {kDeletedBank});
        while (q.next())
            banks.append(q.value(0).toString());
    }
    // The questions' rows first, then each bank's link lock, then the rest, as a question's save and purge take
    // them: a save that holds its question's row ends before this goes on, and one that comes later finds its row
    // gone. The purge takes one lock a bank, however many links the bank has.
    const auto deleteFrom = [&](const QString &table) {
        ExecSqlValues(db, QStringLiteral("DELETE FROM [dbo].[%1] WHERE [bank] IN (%2)").arg(table, qualifying),
                      {kDeletedBank});
    };
    deleteFrom(QStringLiteral("qn"));
    // The banks in ascending order, as they were read.
    for (const QString &bank : banks)
        LockBankLinkRows(db, bank, true);
    for (const QString &table : BankContentTables())
        if (table != QLatin1String("qn"))
            deleteFrom(table);
    ExecSqlValues(db, QStringLiteral("DELETE FROM [dbo].[audit] WHERE [bankname] IN (%1)").arg(qualifying),
                  {kDeletedBank});
    for (const QString &bank : banks)
        Report(report, QStringLiteral("Permanently deleting %1 %2").arg(labels.Bank, bank));
    ExecSqlValues(db, QStringLiteral("DELETE FROM [dbo].[banks] WHERE [filename] IN (%1)").arg(qualifying),
                  {kDeletedBank});
    tx.Commit();

    QSqlQuery kept = ExecSqlValues(
        db, "SELECT [name], [filename] FROM [dbo].[banks] WHERE [status] = ? ORDER BY [filename]", {kDeletedBank});
    bool first = true;
    while (kept.next()) {
        if (first)
            report.Problems.append(
                QStringLiteral("Some %1s are used in %2s and cannot be removed:").arg(labels.Bank, labels.Exam));
        first = false;
        report.Problems.append(kept.value(0).toString() + QStringLiteral(" (") + kept.value(1).toString() +
                               QStringLiteral(")"));
    }
    return true;
}
