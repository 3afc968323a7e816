#pragma once
// The one way to the rows of an examination: its row of table exams (the working copy's, version -1), the
// question rows of examqn and the item rows of examitem of every version. Windows, printing, exports and
// imports load, create and save examinations here, and every write of an examination's rows runs inside a
// TExamWrite, which holds the examination's lock for its transaction, so what a write reads (the next position,
// the questions already placed, the last version) cannot change under it.
#include "data/DbTransaction.h"
#include "data/ExamKey.h"
#include "util/DateTime.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

class QRandomGenerator;
class TExam;
class TRecordset;

// One row of the examinations list: an examination's working-copy row of table exams, with the bank of its
// first question and its question and version counts.
struct TExamRow {
    int ExamNo = 0;
    TDateTime ExamDate = 0;
    QString Name;
    int Status = 0;
    bool InUse = false;
    int Style = 0;
    QString Bank;      // the name of the first question's bank; empty when there is none
    int Questions = 0; // questions of the working copy
    int Versions = 0;  // distinct versions among its question rows, working copy included; 0 shows empty
    // The highest stored version; below 0 when there is none.
    int HighestVersion() const { return ExamNo == 0 ? -1 : Versions - 2; }
    bool Stored() const { return HighestVersion() >= 0; }
    bool Deleted() const;
};

// One question row of a version as the row operations see it.
struct TExamQnRef {
    int StoredNumber = 0;
    QString BankName;
    int BankQnNo = 0;
    QString TestQn; // the stored flag text
    int BankItemNo = 0;
    int Style = 0;
};

// A write transaction on one examination's rows, holding the examination's lock until it ends: two
// workstations writing the same examination take their turns, and each reads what it depends on inside its
// own turn. Nests inside a caller's transaction (the lock then lasts until the outermost one ends). Rolls back
// unless committed.
class TExamWrite
{
public:
    TExamWrite(QSqlDatabase &db, int examNo);
    void Commit() { fTransaction.Commit(); }
    // Ends it early, so that nothing waits on the lock while the user is asked something.
    void Rollback() { fTransaction.Rollback(); }

private:
    TTransaction fTransaction;
};

class TExamStore
{
public:
    explicit TExamStore(const QSqlDatabase &db);
    // On the program's main connection.
    TExamStore();

    QSqlDatabase &Db() { return fDb; }

    // The examination of that number loaded from its working-copy row, bound to a table of that row alone so it
    // can be saved and marked in use; nullptr only when there is no such row. A read that fails raises.
    std::unique_ptr<TExam> Load(int examNo);
    // The same, set to show stored version v (-1 the working copy).
    std::unique_ptr<TExam> LoadVersion(int examNo, int version);

    // The status of the examination of that number; esNone when there is none.
    int Status(int examNo);
    // Whether the examination is in use as its row says now, which may have changed since a list was read.
    bool InUse(int examNo);
    // Raises EExamError when the examination is locked as its row says now: a window works from the status it
    // read when it opened the examination, and another workstation may have locked it since.
    void RefuseLocked(int examNo);
    // Gives every row of the examination's number the status; the number of rows changed.
    int SetStatus(int examNo, int status);
    // The number proposed for a new examination: the highest of every row (deleted ones included) + 1; 1 for
    // none.
    int ProposedNumber();
    // Writes a new examination's row; raises EExamError when its number is taken (the check and the write are
    // one step, so two users cannot both take a number).
    void Create(TExam &exam);
    // Writes a new examination's row with a copy of the working copy of another, in one transaction; raises
    // EExamError when the number is taken.
    void CreateCopy(TExam &exam, int fromExamNo);
    // Writes an existing examination's row; raises EExamError when it is gone.
    void Save(TExam &exam);
    // Stamps the examination's row with the changer and today's date, and with the style while it has none;
    // the examination object takes the same values. False when the row is gone.
    bool Stamp(TExam &exam, const QString &changer, int style);

    // Every examination in number order; deleted ones only when they are to be shown.
    std::vector<TExamRow> List(bool deletedVisible);
    // The bank file name of the working copy's first question; empty when there is none.
    QString FirstQuestionBank(int examNo);
    // The numbers of that bank's questions that any version of the examination places, ascending.
    QList<int> PlacedBankQuestions(int examNo, const QString &bank);
    // The bank name, number and test flag of every question row of any version, in number order.
    std::vector<TExamQnRef> AllRows(int examNo);

    // Versions: the highest stored one (-1 when there is none); whether the working copy holds a question; a
    // new one copied from the working copy (its number, raising EExamError without questions); deleting one and
    // closing the gap (raising EExamError for one that does not exist).
    int LastVersion(int examNo);
    bool HasWorkingQuestions(int examNo);
    int NewVersion(int examNo);
    void DeleteVersion(int examNo, int version);

    // The row operations, each inside the caller's TExamWrite.
    // The question rows of a version in number order.
    std::vector<TExamQnRef> Rows(int examNo, int version);
    // The position after the working copy's last question; 1 for none.
    int NextPosition(int examNo);
    // The examination's question rows of every version, as a table to find, append and post rows in.
    std::unique_ptr<TRecordset> QuestionTable(int examNo);
    // The question rows of a version, in number order, as a table.
    std::unique_ptr<TRecordset> VersionTable(int examNo, int version);
    // Deletes the rows of a version with those stored numbers, with their items.
    void DeleteRows(int examNo, int version, const QList<int> &storedNumbers);
    // Gives the rows of a version the new stored numbers of the pairs (old, new), item rows first; the number
    // of question rows changed.
    int Renumber(int examNo, int version, const std::vector<std::pair<int, int>> &numbers);
    // Replaces the chosen items of the row at that stored number.
    // Given the change count the question's row was read with (expected >= 0), the items are replaced only while
    // the row still has it: otherwise nothing is written and EChangedByOther says who changed it since.
    void ReplaceItems(int examNo, int version, int storedNumber, const QList<int> &items, qint64 expected = -1);
    // Writes the test flag of the row at that stored number.
    void SetTestFlag(int examNo, int version, int storedNumber, bool test);
    // Puts a version in random order, the rows of one bank question kept together (the system's random source
    // unless one is given), under the examination's lock.
    void Randomise(int examNo, int version, QRandomGenerator *random = nullptr);

    // The row of table exams for an examination (empty of rows when there is none), ready to be edited or
    // appended to.
    std::unique_ptr<TRecordset> ExamTable(int examNo);

private:
    QSqlDatabase fDb;
};
