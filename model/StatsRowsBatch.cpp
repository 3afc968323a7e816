#include "model/StatsRowsBatch.h"

#include "data/Recordset.h"

namespace
{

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
    const QString key = table.toLower() + QLatin1Char('|') + order;
    auto it = fByTest.find(key);
    if (it == fByTest.end()) {
        TRecordset &rs = Rows(table, order);
        QHash<int, QVector<int>> byTest;
        const TField *test = rs.FieldByName(QStringLiteral("testno"));
        for (rs.First(); !rs.Eof(); rs.Next())
            byTest[test->AsInteger()].append(rs.RecNo());
        it = fByTest.emplace(key, std::move(byTest)).first;
    }
    static const QVector<int> none;
    const auto found = it->second.constFind(testNo);
    return found == it->second.constEnd() ? none : *found;
}

bool TStatsRowsBatch::Below(const TRecordset &rows, int testNo, const QString &subject, const QString &filter)
{
    return rows.FieldByName(QStringLiteral("testno"))->AsInteger() == testNo &&
           SameKeyText(*rows.FieldByName(QStringLiteral("subject")), subject.trimmed()) &&
           SameKeyText(*rows.FieldByName(QStringLiteral("filter")), filter.trimmed());
}

TRecordset *TStatsRowsBatch::AppendRows(const QString &table, int testNo, const QString &subject, const QString &filter)
{
    if (!fCleared.contains(table.toLower()))
        return nullptr;
    // A second record under the same key replaces the rows of the first, as it does when saved alone.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(table.toLower())
                            .arg(testNo)
                            .arg(subject.trimmed().toLower(), filter.trimmed().toLower());
    if (fWrittenKeys.contains(key))
        return nullptr;
    fWrittenKeys.insert(key);
    // The version's rows of the table are gone: the recordset to append to starts empty without a read.
    const QString rowsKey = table.toLower() + QLatin1Char('|');
    auto it = fRows.find(rowsKey);
    if (it == fRows.end()) {
        auto rs = std::make_unique<TRecordset>();
        rs->SetConnectionName(fConnectionName);
        rs->SetUpdateTable(table);
        rs->OpenForAppend();
        it = fRows.emplace(rowsKey, std::move(rs)).first;
    }
    TRecordset &rows = *it->second;
    rows.SetDeferAppends(true);
    return &rows;
}

void TStatsRowsBatch::ApplyAppends()
{
    for (auto &entry : fRows)
        entry.second->ApplyAppends();
}
