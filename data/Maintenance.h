#pragma once
// The administrator's purges of what users have deleted, and the question locks of a bank. Each purge reports
// its steps through an action callback (the maintenance dialog shows and audits them) and the objects it must
// leave in place through problem lines.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

enum TMaintainJob : int { mjRemoveLocks, mjRemoveDeletedQuestions, mjRemoveDeletedExaminations, mjRemoveDeletedBanks };

class TMaintainJobs
{
public:
    void Include(TMaintainJob job) { fBits |= 1u << job; }
    bool Contains(TMaintainJob job) const { return (fBits & (1u << job)) != 0; }
    bool Empty() const { return fBits == 0; }
    void Clear() { fBits = 0; }
    bool operator==(const TMaintainJobs &other) const = default;

private:
    unsigned fBits = 0;
};

// The vocabulary the messages are built from.
struct TMaintenanceLabels {
    QString Question = QStringLiteral("Question");
    QString Bank = QStringLiteral("Bank");
    QString Exam = QStringLiteral("Exam");
};

struct TMaintenanceReport {
    std::function<void(const QString &)> Action; // a step to show and audit
    std::function<void(int)> Progress;           // per cent of a walk
    QStringList Problems;                        // what could not be done, one line each
};

// Takes, inside the caller's transaction, the lock that every writer of a question's link rows (qnqn) holds
// while it writes them, with the bank's link lock shared before it (the purge of a deleted bank takes that one
// whole). A writer that touches several questions takes them by ascending number, after the rows of table qn it
// writes, so two writers never wait for each other in a circle.
void LockQuestionLinkRows(QSqlDatabase &db, const QString &bank, int number);

// Deletes a question with every row that belongs to it. The question model installs its own delete; without
// one, the question's rows are removed from every table that holds question content.
using TDeleteQuestionHook = std::function<void(QSqlDatabase &db, const QString &bank, int number, int version)>;
extern TDeleteQuestionHook DeleteQuestionHook;
void DeleteQuestionRows(QSqlDatabase &db, const QString &bank, int number, int version);

// The locks whose object starts with the bank's file name and "_", taken literally. Returns the rows removed.
int RemoveBankLocks(QSqlDatabase &db, const QString &bankFileName);
// Examinations of status 4 with their questions, items and audit lines, in one transaction. True when any went.
bool RemoveDeletedExaminations(QSqlDatabase &db, const TMaintenanceLabels &labels, TMaintenanceReport &report);
// Questions of status 3 of one bank that no examination uses. True when any went.
bool RemoveDeletedQuestions(QSqlDatabase &db, const QString &bankFileName, const TMaintenanceLabels &labels,
                            TMaintenanceReport &report);
// Banks of status 3 that no examination uses, with all their content, in one transaction. True when the purge
// ran (also when it found nothing to remove).
bool RemoveDeletedBanks(QSqlDatabase &db, const TMaintenanceLabels &labels, TMaintenanceReport &report);

// The tables of bank content in the order a bank's rows are removed (each has a column "bank").
const QStringList &BankContentTables();
