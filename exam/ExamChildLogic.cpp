#include "exam/ExamChildLogic.h"

#include "data/DbTransaction.h"
#include "data/Field.h"
#include "data/Lock.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "model/Question.h"
#include "util/TLHVDefs.h"

#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>

bool TExamRow::Deleted() const
{
    return Status == esDeleted;
}

std::vector<TExamRow> ReadExamRows(const QSqlDatabase &db, bool deletedVisible)
{
    // The first question's bank, the working copy's count and the count of versions (none without rows) for
    // every examination, in one statement.
    QString sql =
        QStringLiteral("SELECT e.[examno], e.[examdate], e.[examname], e.[status], e.[inuse], e.[style], "
                       "(SELECT MAX(b.[name]) FROM [dbo].[banks] b, [dbo].[examqn] q WHERE q.[examno] = e.[examno] "
                       "AND q.[version] = -1 AND q.[examqnno] = 1 AND b.[filename] = q.[bankname]), "
                       "(SELECT COUNT(*) FROM [dbo].[examqn] q WHERE q.[examno] = e.[examno] AND q.[version] = -1), "
                       "v.[versions] "
                       "FROM [dbo].[exams] e LEFT JOIN (SELECT [examno], COUNT(DISTINCT [version]) AS [versions] "
                       "FROM [dbo].[examqn] GROUP BY [examno]) v ON v.[examno] = e.[examno]");
    QVariantList values;
    if (!deletedVisible) {
        sql += QStringLiteral(" WHERE e.[status] <> ?");
        values << int(esDeleted);
    }
    sql += QStringLiteral(" ORDER BY e.[examno]");
    QSqlQuery q = ExecSqlValues(db, sql, values);
    std::vector<TExamRow> rows;
    while (q.next()) {
        TExamRow row;
        row.ExamNo = q.value(0).toInt();
        row.ExamDate = StoredDateTimeValue(q.value(1));
        row.Name = q.value(2).toString();
        row.Status = q.value(3).toInt();
        row.InUse = q.value(4).toInt() != 0;
        row.Style = q.value(5).toInt();
        row.Bank = q.value(6).toString();
        row.Questions = q.value(7).toInt();
        row.Versions = q.value(8).isNull() ? 0 : q.value(8).toInt();
        rows.push_back(row);
    }
    return rows;
}

bool ExamInUseNow(const QSqlDatabase &db, int examNo)
{
    QSqlQuery q = ExecSqlValues(db, QStringLiteral("SELECT [inuse] FROM [dbo].[exams] WHERE [examno] = ?"), {examNo});
    return q.next() && q.value(0).toInt() != 0;
}

TExamActionRules::TExamActionRules(const TExamRow *row, bool hasBank, const TUser &user, bool auditEnabled,
                                   bool forceLogon)
    : fRow(row)
{
    const TUserPrivs &may = user.Privileges();
    const bool selected = row && !row->Deleted();
    const bool withBank = selected && hasBank;
    const bool free = row && !row->InUse;
    const bool stored = row && row->Stored();
    const bool locked = row && row->Status == esActive;
    auto set = [this](const char *name, bool visible, bool enabled) {
        fStates[QString::fromLatin1(name)] = {visible, visible && enabled};
    };
    fEditMode = may.CanModifyExam && free;
    set("actExamEdit", true, withBank && (may.CanViewExam || may.CanModifyExam));
    set("actExamNew", true, may.CanCreateExam && hasBank);
    const bool deletable = selected && free && may.CanDeleteExam;
    set("actExamDelete", true, deletable);
    set("mnuExamDeleteVersion", stored, deletable);
    // Restoring undoes a delete, so it takes the same right, and an examination someone has open stays as it is.
    set("actExamUndelete", true, row && row->Deleted() && free && may.CanDeleteExam);
    set("actExamViewAuditLog", auditEnabled && (!forceLogon || user.UserLevel() == ulAdministrator), true);
    set("actExamSaveAs", true, withBank && free && may.CanCreateExam);
    const bool openable = withBank && free && may.CanViewExam;
    set("actExamOpen", !stored, openable);
    set("mnuExamOpenVersion", stored, openable);
    set("actExamOverview", true, openable);
    // A stored version of an examination without questions would hold nothing.
    set("actExamNewVersion", true, withBank && free && may.CanModifyExam && locked && row->Questions > 0);
    set("actExamVersionReport", stored, withBank && may.CanViewExam);
    set("actExamPrint", !stored, openable);
    set("mnuExamPrintVersion", stored, openable);
    set("actExamLock", true, selected && free && may.CanModifyExam && !locked);
    set("actExamUnlock", true, selected && free && may.CanModifyExam && locked);
    set("actExamExport", true, withBank && free && may.CanModifyExam && locked);
    set("actExamImport", true, withBank && free && may.CanModifyExam && locked);
}

TExamActionState TExamActionRules::State(const QString &name) const
{
    const auto found = fStates.find(name);
    return found == fStates.end() ? TExamActionState{false, false} : found->second;
}

std::vector<int> TExamActionRules::DeletableVersions() const
{
    std::vector<int> versions;
    for (int v = 0; fRow && v <= fRow->HighestVersion(); ++v)
        versions.push_back(v);
    return versions;
}

std::vector<int> TExamActionRules::OpenableVersions() const
{
    std::vector<int> versions;
    for (int v = -1; fRow && fRow->Stored() && v <= fRow->HighestVersion(); ++v)
        versions.push_back(v);
    return versions;
}

bool ParseWholeNumber(const QString &text, int &value, int low, int high)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    ok = ok && parsed >= low && parsed <= high;
    if (ok)
        value = parsed;
    return ok;
}

TExamQuestionMarking::TExamQuestionMarking(QSqlDatabase &db, int examNo, const QString &userName,
                                           const QString &changer)
    : fDb(db), fExamNo(examNo), fUserName(userName), fChanger(changer)
{
}

std::vector<TExamQuestionMarking::TBankQn> TExamQuestionMarking::Questions() const
{
    // Each bank question once, however many versions place it; a test question in any row counts as one.
    QSqlQuery q = ExecSqlValues(fDb,
                                QStringLiteral("SELECT [bankname], [bankqnno], [testqn] FROM [dbo].[examqn] "
                                               "WHERE [examno] = ? ORDER BY [examqnno]"),
                                {fExamNo});
    std::vector<TBankQn> out;
    while (q.next()) {
        const QString bank = q.value(0).toString().trimmed();
        const int number = q.value(1).toInt();
        const QString flag = q.value(2).toString().trimmed();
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
            sql += QStringLiteral(" WHERE [bank] = ? AND [number] = ?");
            values << qn->Bank << qn->Number;
            written += ExecSqlValues(fDb, sql, values).numRowsAffected();
        }
        transaction.Commit();
    } catch (...) {
        locks.ReleaseAll();
        throw;
    }
    locks.ReleaseAll();
    return written;
}

int ProposedExamNo(const QSqlDatabase &db)
{
    QSqlQuery q = ExecSqlValues(db, QStringLiteral("SELECT MAX([examno]) FROM [dbo].[exams]"), {});
    return q.next() && !q.value(0).isNull() ? q.value(0).toInt() + 1 : 1;
}

int StoredExamStatus(const QSqlDatabase &db, int examNo)
{
    QSqlQuery q = ExecSqlValues(
        db, QStringLiteral("SELECT [status] FROM [dbo].[exams] WHERE [examno] = ? AND COALESCE([version], -1) = -1"),
        {examNo});
    return q.next() ? std::max(q.value(0).toInt(), int(esInactive)) : int(esNone);
}

bool TestQuestionsFit(int questions, int firstTestPosition, int testQuestions)
{
    return questions >= firstTestPosition + testQuestions - 1;
}

int SetStoredExamStatus(const QSqlDatabase &db, int examNo, int status)
{
    return ExecSqlValues(db, QStringLiteral("UPDATE [dbo].[exams] SET [status] = ? WHERE [examno] = ?"),
                         {status, examNo})
        .numRowsAffected();
}

QString FirstQuestionBank(const QSqlDatabase &db, int examNo)
{
    QSqlQuery q = ExecSqlValues(db,
                                QStringLiteral("SELECT [bankname] FROM [dbo].[examqn] WHERE [examno] = ? AND "
                                               "[version] = -1 AND [examqnno] = 1"),
                                {examNo});
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

QList<int> PlacedBankQuestions(const QSqlDatabase &db, int examNo, const QString &bank)
{
    QSqlQuery q = ExecSqlValues(db,
                                QStringLiteral("SELECT DISTINCT [bankqnno] FROM [dbo].[examqn] WHERE [examno] = ? AND "
                                               "[bankname] = ? ORDER BY [bankqnno]"),
                                {examNo, bank});
    QList<int> numbers;
    while (q.next())
        numbers << q.value(0).toInt();
    return numbers;
}
