#pragma once
// The rows of one version in dependent tables, read or written for all of the version's records at once: the rows
// below the statistics records (per-item and per-option statistics), so that a question with twenty records costs
// one statement per table instead of one per record and table; and, for the load of a whole question, its
// statistics records and the items of every language, read once for all of its texts.
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

class QSqlDatabase;
#include <map>
#include <memory>

class TBankRowsBatch;
class TRecordset;

class TStatsRowsBatch
{
public:
    // The version's rows: the connection they are on (empty for the main one) and the condition with its values.
    // cleared lists the tables whose rows in scope were deleted before the records are written again.
    TStatsRowsBatch(const QString &connectionName, const QString &where, const QList<QPair<QString, QVariant>> &params,
                    const QStringList &cleared = {});
    ~TStatsRowsBatch();
    TStatsRowsBatch(const TStatsRowsBatch &) = delete;
    TStatsRowsBatch &operator=(const TStatsRowsBatch &) = delete;

    // Loading: the version's rows come from the rows of many questions read together, those of question number.
    // The batch of rows outlives this one.
    void ReadFrom(TBankRowsBatch *rows, int number)
    {
        fSource = rows;
        fSourceNumber = number;
    }
    bool ReadsFromBatch() const { return fSource != nullptr; }
    // Every row of table in scope, in the order given, read at the first call.
    TRecordset &Rows(const QString &table, const QString &order);
    // The positions (RecNo) of those rows with the test number, in order.
    const QVector<int> &RowsOfTest(const QString &table, const QString &order, int testNo);
    // The positions of those rows whose integer column holds the value, in order.
    const QVector<int> &RowsWith(const QString &table, const QString &order, const QString &column, int value);
    // Those rows whose integer columns hold the values, in order, copied into a recordset of their own (into),
    // as a statement selecting them would give them.
    void Select(TRecordset &into, const QString &table, const QString &order, const QList<QPair<QString, int>> &values);
    // Whether the batch reads the rows of this scope (text values compared without case, as the keys compare).
    bool Covers(const QString &connectionName, const QString &where,
                const QList<QPair<QString, QVariant>> &params) const;
    // Whether the row at the current position of rows belongs below the record with this test number, subject and
    // filter, compared as the statements of a single record compare them (an empty value matching empty or NULL,
    // text without case).
    static bool Below(const TRecordset &rows, int testNo, const QString &subject, const QString &filter);

    // Saving the records of many questions at once: every table's rows under each key appended through the batch
    // (bank, number, version, test, subject, filter) are deleted, a few keys to a statement, right before
    // ApplyAppends writes the new rows. No table need be cleared first.
    static std::unique_ptr<TStatsRowsBatch> Replacing(const QString &connectionName = QString());

    // Saving: a recordset over table to append the rows of the record with this key to (kept back until
    // ApplyAppends), when the version's rows of table were cleared, or the batch replaces them, and no earlier record
    // wrote rows under the same key; nullptr when the record must replace its rows itself.
    TRecordset *AppendRows(const QString &table, const QString &bank, int number, int version, int testNo,
                           const QString &subject, const QString &filter);
    // Writes the rows appended so far (after deleting the rows they replace, for a replacing batch).
    void ApplyAppends();
    // A replacing batch keeps the item-statistics sums of what it wrote held until RebuildSums, which a writer
    // calls last in its transaction: the sums are rows every writer of the same questions writes too, so they are
    // better written just before the commit than while the rest is written. Unless this is asked, the sums are
    // made anew at the end of each ApplyAppends.
    void RebuildSumsLater() { fSumsLater = true; }
    // Makes the sums of every question written since they were held anew, and ends the hold.
    void RebuildSums();

private:
    // The deletes of a replacing batch, then the rows appended.
    void WriteReplacedAndAppended(const QSqlDatabase &db);
    QSqlDatabase Connection() const;
    QString fConnectionName;
    QString fWhere;
    QList<QPair<QString, QVariant>> fParams;
    QStringList fCleared;
    std::map<QString, std::unique_ptr<TRecordset>> fRows;
    std::map<QString, QHash<int, QVector<int>>> fByValue;
    QSet<QString> fWrittenKeys;
    bool fReplacing = false;
    TBankRowsBatch *fSource = nullptr;
    int fSourceNumber = 0;
    // A replacing batch's keys to delete, by table and by what a statement shares (bank, version, test,
    // subject, filter): the question numbers.
    struct TReplaced {
        QString Bank;
        int Version = 0;
        int TestNo = 0;
        QString Subject;
        QString Filter;
        QList<int> Numbers;
    };
    std::map<QString, std::map<QString, TReplaced>> fReplaced;
    // The tables of fReplaced as first appended to: a record's table before the tables of its rows below.
    QStringList fReplacedOrder;
    // Whether the sums are held (this transaction's row in the hold table), and the questions, by sums table, whose
    // sums are to be made anew when the hold ends.
    bool fSumsLater = false;
    bool fHolding = false;
    std::map<const char *, QJsonArray> fHeldSums;
};
