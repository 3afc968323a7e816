/*
 * Collects the distinct bank questions an examination places, takes the editor's lock on each, and
 * updates the obtained ones in table qn within one transaction. Lock and Unlock only choose
 * arguments for Write, which calls Questions, sorts the result into taken and skipped, and builds
 * one UPDATE per taken question. The skipped list belongs to the latest call, so a caller reads it
 * before calling again.
 */
#include "model/exam/ExamQuestionMarking.h"

#include "data/DbTransaction.h"
#include "data/Lock.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "model/Question.h"
#include "model/exam/ExamStore.h"

#include <QDateTime>

#include <algorithm>

TExamQuestionMarking::TExamQuestionMarking(QSqlDatabase &db, int examNo, const QString &userName,
                                           const QString &changer)
    : fDb(db), fExamNo(examNo), fUserName(userName), fChanger(changer)
{
}

// Rows are merged on trimmed bank name, ignoring case, plus number, and the first row's spelling
// is kept. For example "Bio " 12 without a flag and "bio" 12 with "T" give one entry, "Bio" 12,
// with Test true.
std::vector<TExamQuestionMarking::TBankQn> TExamQuestionMarking::Questions() const
{
    // Each bank question once, however many versions place it; a test question in any row counts as one.
    std::vector<TBankQn> out;
    for (const TExamQnRef &row : TExamStore(fDb).AllRows(fExamNo)) {
        const QString bank = row.BankName.trimmed();
        const int number = row.BankQnNo;
        const QString flag = row.TestQn.trimmed();
        const bool test = flag == QLatin1String("1") || flag.startsWith(u'T', Qt::CaseInsensitive);
        auto same = [&](const TBankQn &e) {
            return e.Number == number && e.Bank.compare(bank, Qt::CaseInsensitive) == 0;
        };
        auto found = std::find_if(out.begin(), out.end(), same);
        if (found == out.end())
            out.push_back({bank, number, test});
        else
            found->Test = found->Test || test;
    }
    return out;
}

int TExamQuestionMarking::Lock(bool lockQuestions, const QString &changeLine, int userStatus)
{
    // A negative status switches the status change off; otherwise test questions get the same
    // status as the others.
    return Write(true, lockQuestions, changeLine, userStatus >= 0, userStatus, userStatus, false);
}

int TExamQuestionMarking::Unlock(const QString &changeLine, bool changeStatus, int userStatus, int testStatus,
                                 bool clearExport)
{
    return Write(false, false, changeLine, changeStatus, userStatus, testStatus, clearExport);
}

int TExamQuestionMarking::Write(bool locking, bool lockQuestions, const QString &changeLine, bool changeStatus,
                                int userStatus, int testStatus, bool clearExport)
{
    fSkipped.clear();
    const std::vector<TBankQn> questions = Questions();
    // The editor's lock of each question is taken first: one that someone else has open keeps its row as it is.
    TLocks locks(fDb, QStringLiteral("Question"), fUserName, QStringLiteral("qn"));
    // These pointers go into questions, which is const and outlives them, so they stay valid
    // through the update loop.
    std::vector<const TBankQn *> taken;
    for (const TBankQn &qn : questions) {
        TQuestion key;
        key.SetBankName(qn.Bank);
        key.SetNumber(qn.Number);
        TLock *lock = locks.AddLock(key.LockObject(), 0);
        if (lock->Obtain())
            taken.push_back(&qn);
        else
            fSkipped << QStringLiteral("%1 %2 (%3)").arg(qn.Bank).arg(qn.Number).arg(lock->UserName());
    }
    int written = 0;
    try {
        TTransaction transaction(fDb);
        const QDateTime now = QDateTime::currentDateTime();
        const QString line = changeLine + QStringLiteral("\r\n");
        for (const TBankQn *qn : taken) {
            // The statement grows clause by clause, and each clause must append its values at the
            // same moment, because the placeholders are bound by position.
            QString sql = QStringLiteral("UPDATE [dbo].[qn] SET [changedby] = ?, [changed] = ?");
            QVariantList values{fChanger, now};
            // Locking without locking the questions leaves their mark alone: another locked examination may
            // hold them.
            if (!locking || lockQuestions) {
                sql += QStringLiteral(", [exam] = ?");
                values << (locking ? 1 : 0);
            }
            if (locking) {
                sql += QStringLiteral(", [changes] = ? || COALESCE([changes], '')");
                // The CASE reads the mark as it was before this UPDATE, even though the same
                // statement sets exam to 0.
                values << line;
            } else {
                // A question that was never marked keeps its history as it is.
                sql += QStringLiteral(", [changes] = CASE WHEN COALESCE([exam], 0) = 0 THEN [changes] "
                                      "ELSE ? || COALESCE([changes], '') END");
                values << line;
            }
            if (changeStatus) {
                sql += QStringLiteral(", [userst] = ?");
                values << (qn->Test ? testStatus : userStatus);
            }
            if (clearExport)
                sql += QStringLiteral(", [export] = 0");
            // An editor open on the question sees this change as another user's save.
            sql += QStringLiteral(", ") + RowVersionBumpValues(values);
            sql += QStringLiteral(" WHERE [bank] = ? AND [number] = ?");
            values << qn->Bank << qn->Number;
            // Counts rows actually changed, so a bank question without a row in qn adds nothing.
            written += ExecSqlValues(fDb, sql, values).numRowsAffected();
        }
        transaction.Commit();
    } catch (...) {
        // By now unwinding has destroyed the transaction, so the locks are given back only after
        // it has ended, as on the successful path.
        locks.ReleaseAll();
        throw;
    }
    locks.ReleaseAll();
    return written;
}
