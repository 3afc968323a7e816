#include "model/BankRowsBatch.h"

#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"

#include <QVector>

struct TBankRowsBatch::TTableRows {
    std::map<int, std::unique_ptr<TRecordset>> ByNumber;
    TRecordset None;
};

TBankRowsBatch::TBankRowsBatch(const QString &bank, int version, const QList<int> &numbers)
    : fBank(bank.trimmed()), fVersion(version)
{
    for (int number : numbers)
        if (!fCovered.contains(number)) {
            fCovered.insert(number, true);
            fNumbers << number;
        }
}

TBankRowsBatch::~TBankRowsBatch() = default;

bool TBankRowsBatch::Covers(const QString &bank, int number, int version) const
{
    return version == fVersion && fCovered.contains(number) && bank.trimmed().compare(fBank, Qt::CaseInsensitive) == 0;
}

TRecordset &TBankRowsBatch::Rows(const QString &table, const QString &condition, const QString &order, int number)
{
    const QString key = table.toLower() + QLatin1Char('|') + condition + QLatin1Char('|') + order;
    auto it = fTables.find(key);
    if (it == fTables.end()) {
        auto rows = std::make_unique<TTableRows>();
        rows->None.SetUpdateTable(table);
        rows->None.OpenRows({}, {});
        if (!fNumbers.isEmpty()) {
            const QSqlDatabase &db = MainConnection();
            TRecordset all;
            all.SetCommandType(cmdText);
            all.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE [bank] = :b AND [version] = :v AND "
                                              "[qnnumber] IN (%2)%3 ORDER BY [qnnumber]%4")
                                   .arg(table, NumberListSelect(db, QStringLiteral(":ns")),
                                        condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition,
                                        order.isEmpty() ? QString() : QStringLiteral(", ") + order));
            all.SetParams({{QStringLiteral(":b"), fBank},
                           {QStringLiteral(":v"), fVersion},
                           {QStringLiteral(":ns"), NumberListValue(fNumbers)}});
            all.Open();
            // Each question's rows become a recordset of their own, as if its load had read them alone.
            const QStringList names = all.FieldNames();
            const TField *numberField = all.FieldByName(QStringLiteral("qnnumber"));
            std::map<int, QVector<QVector<QVariant>>> byNumber;
            for (all.First(); !all.Eof(); all.Next()) {
                QVector<QVariant> row(names.size());
                for (int i = 0; i < names.size(); ++i)
                    row[i] = all.FieldValue(i);
                byNumber[numberField->AsInteger()].push_back(std::move(row));
            }
            rows->None.OpenRows(names, {});
            for (auto &[n, values] : byNumber) {
                auto rs = std::make_unique<TRecordset>();
                rs->SetUpdateTable(table);
                rs->OpenRows(names, std::move(values));
                rows->ByNumber.emplace(n, std::move(rs));
            }
        }
        it = fTables.emplace(key, std::move(rows)).first;
    }
    TTableRows &rows = *it->second;
    const auto found = rows.ByNumber.find(number);
    TRecordset &rs = found == rows.ByNumber.end() ? rows.None : *found->second;
    rs.First();
    return rs;
}
