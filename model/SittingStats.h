#pragma once
// The statistics of sittings stored for many bank questions at once, as an import of a sitting writes them: which
// of a bank's questions are there, which records of the sittings each question keeps already (one statement per
// statistics table for all of them), and the questions' rows with their new records written together, each
// record replacing the one of the same sitting, a few records and rows to a statement instead of several
// statements per question.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class TQuestion;
class TQnStats;
class TStatsRowsBatch;

class TSittingStats
{
public:
    // The numbers among these that the bank holds a current version of.
    static QSet<int> CurrentNumbers(const QString &bank, const QList<int> &numbers);

    // Reads which records of the test number the statistics tables named (every one where none is named) keep for
    // these questions of the bank, those not read before, in one statement: a test number alone would read every
    // bank question sat in a test of that number.
    void ReadStored(int testNo, const QString &bank, const QList<int> &numbers, const QStringList &tables = {});
    // Whether the statistics table of the question's style keeps a record of the sitting the statistics are of
    // (test number, subject and filter) for the question's version; false for a question, test number and table
    // ReadStored was not given.
    bool Stored(const TQuestion &question, const TQnStats &stats) const;

    // Reads again, in the caller's transaction, the change notes and status of each question's row (what Write
    // writes back), so that what another user saved since the questions were read is kept and added to.
    static void ReadRows(const std::vector<TQuestion *> &questions);
    // The line a writer adds at the head of each row's change history, unless the history holds Unless already,
    // and whether the questions carry the status to write (else each row keeps its own). The server makes it in
    // the rows themselves, from what each holds as it is written, so its rows need no second read first; the
    // embedded database reads them again (ReadRows) and adds it to the questions, written as they then stand.
    struct TRowNote {
        QString Line;
        QString Unless;
        bool SetsStatus = false;
    };
    // Writes, in the caller's transaction, each question's change date, change notes and status into its row,
    // and its new record with the rows below it in place of the stored record of the same sitting. A question
    // whose row is no longer there is left out; the result says, by position, which were written. Given a note,
    // each row's history takes it as the row stands when written.
    static std::vector<bool> Write(const std::vector<std::pair<TQuestion *, TQnStats *>> &records,
                                   const TRowNote *note = nullptr);
    // Write in two halves, for a writer that keeps the rows other writers share for the end of its transaction:
    // the records of those marked in which (rows of their sitting's alone), with the item-statistics sums over
    // them held until the batch returned rebuilds them; and the three columns of the questions' rows, saying by
    // position which rows were there.
    static std::unique_ptr<TStatsRowsBatch> WriteRecords(const std::vector<std::pair<TQuestion *, TQnStats *>> &records,
                                                         const std::vector<bool> &which);
    static std::vector<bool> WriteRows(const std::vector<std::pair<TQuestion *, TQnStats *>> &records,
                                       const TRowNote *note = nullptr);

private:
    static QString Key(const QString &table, const QString &bank, int number, int version, int testNo,
                       const QString &subject, const QString &filter);
    static QString ReadKey(const QString &table, int testNo, const QString &bank, int number);
    QSet<QString> fRead;
    QSet<QString> fStored;
};
