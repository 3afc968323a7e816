#include "model/StatsRowsBatch.h"

#include "model/BankRowsBatch.h"

#include "data/DbTransaction.h"
#include "data/Recordset.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/QnStats.h"
#include "model/StyleRows.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <future>

namespace
{

// The tables whose rows the item-statistics sums are kept over (the uses, then their item rows), with the sums.
struct TSummedTables {
    const char *Uses;
    const char *Items;
    const char *Sums;
};
constexpr TSummedTables SummedTables[] = {{"mtfst", "mtfitst", "mtfitstsum"}, {"emst", "emitst", "emitstsum"}};

// Makes the sums of these questions (each a JSON array of bank, number and version) anew from their rows, as the
// triggers would have after each statement.
void RebuildSums(const QSqlDatabase &db, const char *sums, const QJsonArray &questions)
{
    const TSqlParams params{
        {QStringLiteral(":k"), QString::fromUtf8(QJsonDocument(questions).toJson(QJsonDocument::Compact))}};
    // The statement is finished at once so that the session keeps it prepared for the next import.
    if (TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL)
        ExecKeptSql(db,
                    QStringLiteral("SELECT [%1_rebuild](array_agg(CAST(k.value->>0 AS citext)), "
                                   "array_agg(CAST(k.value->>1 AS integer)), array_agg(CAST(k.value->>2 AS integer))) "
                                   "FROM json_array_elements(CAST(:k AS json)) k")
                        .arg(QLatin1String(sums)),
                    params)
            .finish();
    else
        ExecSql(
            db,
            QStringLiteral("INSERT INTO [dbo].[%1_refresh] SELECT json_extract(k.value, '$[0]'), "
                           "json_extract(k.value, '$[1]'), json_extract(k.value, '$[2]'), NULL FROM json_each(:k) k")
                .arg(QLatin1String(sums)),
            params);
}

bool SameKeyText(const TField &stored, const QString &wanted)
{
    if (wanted.isEmpty())
        return stored.IsNull() || stored.AsString().isEmpty();
    return !stored.IsNull() && stored.AsString().compare(wanted, Qt::CaseInsensitive) == 0;
}

} // namespace

TStatsRowsBatch::TStatsRowsBatch(const QString &connectionName, const QString &where,
                                 const QList<QPair<QString, QVariant>> &params, const QStringList &cleared)
    : fConnectionName(connectionName), fWhere(where), fParams(params), fCleared(cleared)
{
    for (QString &table : fCleared)
        table = table.toLower();
}

TStatsRowsBatch::~TStatsRowsBatch() = default;

TRecordset &TStatsRowsBatch::Rows(const QString &table, const QString &order)
{
    const QString key = table.toLower() + QLatin1Char('|') + order;
    auto it = fRows.find(key);
    if (it != fRows.end())
        return *it->second;
    if (fSource)
        return fSource->Rows(table, QString(), order, fSourceNumber);
    auto rs = std::make_unique<TRecordset>();
    rs->SetConnectionName(fConnectionName);
    rs->SetCommandType(cmdText);
    rs->SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE %2%3")
                           .arg(table, fWhere, order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order));
    rs->SetParams(fParams);
    rs->SetUpdateTable(table);
    rs->Open();
    return *fRows.emplace(key, std::move(rs)).first->second;
}

const QVector<int> &TStatsRowsBatch::RowsOfTest(const QString &table, const QString &order, int testNo)
{
    return RowsWith(table, order, QStringLiteral("testno"), testNo);
}

const QVector<int> &TStatsRowsBatch::RowsWith(const QString &table, const QString &order, const QString &column,
                                              int value)
{
    const QString key = table.toLower() + QLatin1Char('|') + order + QLatin1Char('|') + column.toLower();
    auto it = fByValue.find(key);
    if (it == fByValue.end()) {
        TRecordset &rs = Rows(table, order);
        QHash<int, QVector<int>> byValue;
        const TField *field = rs.FieldByName(column);
        for (rs.First(); !rs.Eof(); rs.Next())
            byValue[field->AsInteger()].append(rs.RecNo());
        it = fByValue.emplace(key, std::move(byValue)).first;
    }
    static const QVector<int> none;
    const auto found = it->second.constFind(value);
    return found == it->second.constEnd() ? none : *found;
}

void TStatsRowsBatch::Select(TRecordset &into, const QString &table, const QString &order,
                             const QList<QPair<QString, int>> &values)
{
    TRecordset &rs = Rows(table, order);
    const QStringList names = rs.FieldNames();
    QVector<const TField *> fields;
    for (const auto &value : values)
        fields << rs.FieldByName(value.first);
    QVector<QVector<QVariant>> picked;
    const int at = rs.RecNo();
    const QVector<int> &first =
        values.isEmpty() ? QVector<int>() : RowsWith(table, order, values[0].first, values[0].second);
    const auto take = [&] {
        for (qsizetype i = 1; i < values.size(); ++i)
            if (fields[i]->AsInteger() != values[i].second)
                return;
        QVector<QVariant> row(names.size());
        for (int c = 0; c < names.size(); ++c)
            row[c] = rs.FieldValue(c);
        picked.push_back(std::move(row));
    };
    if (values.isEmpty())
        for (rs.First(); !rs.Eof(); rs.Next())
            take();
    else
        for (int row : first) {
            rs.SetRecNo(row);
            take();
        }
    rs.SetRecNo(at);
    into.SetUpdateTable(table);
    into.OpenRows(names, std::move(picked));
}

bool TStatsRowsBatch::Covers(const QString &connectionName, const QString &where,
                             const QList<QPair<QString, QVariant>> &params) const
{
    if (connectionName != fConnectionName || where != fWhere || params.size() != fParams.size())
        return false;
    for (qsizetype i = 0; i < params.size(); ++i) {
        const auto &mine = fParams.at(i);
        const auto &theirs = params.at(i);
        if (mine.first != theirs.first)
            return false;
        const bool text = mine.second.typeId() == QMetaType::QString && theirs.second.typeId() == QMetaType::QString;
        if (text ? mine.second.toString().compare(theirs.second.toString(), Qt::CaseInsensitive) != 0
                 : mine.second != theirs.second)
            return false;
    }
    return true;
}

bool TStatsRowsBatch::Below(const TRecordset &rows, int testNo, const QString &subject, const QString &filter)
{
    return rows.FieldByName(QStringLiteral("testno"))->AsInteger() == testNo &&
           SameKeyText(*rows.FieldByName(QStringLiteral("subject")), subject.trimmed()) &&
           SameKeyText(*rows.FieldByName(QStringLiteral("filter")), filter.trimmed());
}

std::unique_ptr<TStatsRowsBatch> TStatsRowsBatch::Replacing(const QString &connectionName)
{
    auto batch = std::make_unique<TStatsRowsBatch>(connectionName, QStringLiteral("1 = 0"), TSqlParams{});
    batch->fReplacing = true;
    return batch;
}

TRecordset *TStatsRowsBatch::AppendRows(const QString &table, const QString &bank, int number, int version, int testNo,
                                        const QString &subject, const QString &filter)
{
    const QString name = table.toLower();
    if (!fReplacing && !fCleared.contains(name))
        return nullptr;
    // A second record under the same key replaces the rows of the first, as it does when saved alone.
    // Joined, not formatted: a sitting's records make a key each, and the rows of each below them another.
    const QChar bar(QLatin1Char('|'));
    const QString shared = bank.trimmed().toLower() + bar + QString::number(version) + bar + QString::number(testNo) +
                           bar + subject.trimmed().toLower() + bar + filter.trimmed().toLower();
    const QString key = name + bar + QString::number(number) + bar + shared;
    if (fWrittenKeys.contains(key))
        return nullptr;
    fWrittenKeys.insert(key);
    if (fReplacing) {
        if (!fReplacedOrder.contains(name))
            fReplacedOrder << name;
        TReplaced &replaced = fReplaced[name][shared];
        if (replaced.Numbers.isEmpty())
            replaced = {bank.trimmed(), version, testNo, subject.trimmed(), filter.trimmed(), {}};
        replaced.Numbers << number;
    }
    // The version's rows of the table are gone: the recordset to append to starts empty without a read.
    const QString rowsKey = name + QLatin1Char('|');
    auto it = fRows.find(rowsKey);
    if (it == fRows.end()) {
        auto rs = std::make_unique<TRecordset>();
        rs->SetConnectionName(fConnectionName);
        rs->SetUpdateTable(table);
        rs->OpenForAppend();
        // A sitting's records come by the thousand.
        rs->SetAppendsAsOneValue(fReplacing);
        it = fRows.emplace(rowsKey, std::move(rs)).first;
    }
    TRecordset &rows = *it->second;
    rows.SetDeferAppends(true);
    return &rows;
}

void TStatsRowsBatch::ApplyAppends()
{
    // The table names come from the style classes' own saves, never from data.
    const QSqlDatabase db = Connection();
    // The questions whose rows the sums are kept over are replaced with the sums held: the triggers would make each
    // question's sums anew at every statement (at every row on the embedded database) of its deletes and inserts,
    // where once at the end gives the same sums. The hold is a row of the caller's transaction, so only there.
    std::map<const char *, QJsonArray> summed;
    if (fReplacing && InTransaction(db))
        for (const TSummedTables &tables : SummedTables) {
            QSet<QString> seen;
            for (const char *table : {tables.Uses, tables.Items}) {
                const auto found = fReplaced.find(QLatin1String(table));
                if (found == fReplaced.end())
                    continue;
                for (const auto &entry : found->second)
                    for (int number : entry.second.Numbers) {
                        const TReplaced &r = entry.second;
                        const QString key = QStringLiteral("%1|%2|%3").arg(r.Bank.toLower()).arg(number).arg(r.Version);
                        if (seen.contains(key))
                            continue;
                        seen.insert(key);
                        summed[tables.Sums].append(QJsonArray{r.Bank, number, r.Version});
                    }
            }
        }
    const bool hold = !summed.empty() && !fHolding;
    if (hold)
        ExecSql(db, TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL
                        ? QStringLiteral("INSERT INTO [dbo].[stsumhold] ([holder]) VALUES (txid_current())")
                        : QStringLiteral("INSERT INTO [dbo].[stsumhold] ([holder]) VALUES (1)"));
    try {
        WriteReplacedAndAppended(db);
    } catch (...) {
        // The caller's transaction is rolled back; a caller that went on in it would find the sums kept again.
        if (hold || fHolding) {
            fHolding = false;
            fHeldSums.clear();
            try {
                ExecSql(db, QStringLiteral("DELETE FROM [dbo].[stsumhold]"));
            } catch (const std::exception &) {
            }
        }
        throw;
    }
    if (summed.empty())
        return;
    fHolding = true;
    for (const auto &[sums, questions] : summed)
        for (const QJsonValue &question : questions)
            fHeldSums[sums].append(question);
    if (!fSumsLater)
        RebuildSums();
}

void TStatsRowsBatch::RebuildSums()
{
    if (!fHolding)
        return;
    const QSqlDatabase db = Connection();
    ExecSql(db, TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL
                    ? QStringLiteral("DELETE FROM [dbo].[stsumhold] WHERE [holder] = txid_current()")
                    : QStringLiteral("DELETE FROM [dbo].[stsumhold]"));
    fHolding = false;
    const std::map<const char *, QJsonArray> held = std::move(fHeldSums);
    fHeldSums.clear();
    for (const auto &[sums, questions] : held)
        ::RebuildSums(db, sums, questions);
}

QSqlDatabase TStatsRowsBatch::Connection() const
{
    return fConnectionName.isEmpty() ? MainConnection() : QSqlDatabase::database(fConnectionName, false);
}

void TStatsRowsBatch::WriteReplacedAndAppended(const QSqlDatabase &db)
{
    // The records go before the rows below them: the item rows of a use already deleted count in no sum the
    // triggers keep, so their deletion has nothing to make anew.
    const TSqlBackend backend = TSqlDialect::ForDatabase(db).Backend();
    // The server's statements of the new rows are made on a thread of their own while the connection runs the
    // deletes: the client's work of a sitting's thousand rows no longer waits for the server's, nor the other way
    // round. The recordsets are not touched here until they are made.
    std::future<void> made;
    if (backend == TSqlBackend::PostgreSQL && !fReplaced.empty())
        made = std::async(std::launch::async, [this] {
            for (auto &entry : fRows)
                entry.second->PrepareServerAppends();
        });
    // The numbers go as one value, and every table's delete of a sitting goes in one statement: a round trip to
    // the server for each sitting rather than for each table and few dozen questions. A table replaced for several
    // sittings (or versions) takes them in turn, one statement each, as a statement deletes from a table once.
    std::map<QString, std::vector<const TReplaced *>> byTable;
    size_t rounds = 0;
    for (const QString &table : fReplacedOrder) {
        std::vector<const TReplaced *> &keys = byTable[table];
        for (const auto &entry : fReplaced[table])
            keys.push_back(&entry.second);
        rounds = std::max(rounds, keys.size());
    }
    for (size_t round = 0; round < rounds; ++round) {
        QList<QPair<QString, QString>> deletes;
        TSqlParams params;
        for (const QString &table : fReplacedOrder) {
            const std::vector<const TReplaced *> &keys = byTable[table];
            if (round >= keys.size())
                continue;
            const TReplaced &r = *keys[round];
            // Each table's values have names of their own in the shared statement.
            const QString n = QString::number(deletes.size());
            params.append({QStringLiteral(":b") + n, r.Bank});
            params.append({QStringLiteral(":v") + n, r.Version});
            params.append({QStringLiteral(":t") + n, r.TestNo});
            params.append({QStringLiteral(":ns") + n, NumberListConditionValue(backend, r.Numbers)});
            const QString where =
                QStringLiteral("[bank] = :b%1 AND [version] = :v%1 AND [testno] = :t%1 AND %2 AND %3 AND %4")
                    .arg(n, StatsKeyCondition(QStringLiteral("subject"), r.Subject, QStringLiteral(":s") + n, params),
                         StatsKeyCondition(QStringLiteral("filter"), r.Filter, QStringLiteral(":f") + n, params),
                         NumberListCondition(backend, QStringLiteral("[qnnumber]"), QStringLiteral(":ns") + n));
            deletes.append({table, where});
        }
        DeleteRows(db, deletes, params);
    }
    fReplaced.clear();
    fReplacedOrder.clear();
    if (made.valid())
        made.get();
    for (auto &entry : fRows)
        entry.second->ApplyAppends();
}
