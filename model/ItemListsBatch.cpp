#include "model/ItemListsBatch.h"

#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/Category.h"

#include <QSqlQuery>

TItemListsBatch::TItemListsBatch(const QString &bank, int number, int version)
    : fBank(bank), fNumber(number), fVersion(version)
{
}

TItemListsBatch::~TItemListsBatch() = default;

bool TItemListsBatch::Covers(const QString &bank, int number, int version) const
{
    // The bank compares without case, as its column does.
    return number == fNumber && version == fVersion && bank.compare(fBank, Qt::CaseInsensitive) == 0;
}

void TItemListsBatch::Read()
{
    if (fRead)
        return;
    // One statement for the three tables: each row says which it came from, and the rows of each table come in
    // stored order.
    QSqlQuery q = ExecKeptSql(
        MainConnection(),
        QStringLiteral("SELECT 0 AS [kind], [itemnumber] AS [n1], [catnumber] AS [n2], NULL AS [word], [id] FROM "
                       "[dbo].[qncat] WHERE [qnnumber] = :n AND [qnversion] = :v AND [bank] = :b "
                       "UNION ALL SELECT 1, [itemnumber], NULL, [keyword], [id] FROM [dbo].[kwd] WHERE [qnnumber] = :n "
                       "AND [qnversion] = :v AND [bank] = :b "
                       "UNION ALL SELECT 2, [qnnumber2], [link], NULL, [id] FROM [dbo].[qnqn] WHERE [qnnumber1] = :n "
                       "AND [qnversion1] = :v AND [bank] = :b "
                       "ORDER BY [kind], [id]"),
        {{QStringLiteral(":n"), fNumber}, {QStringLiteral(":v"), fVersion}, {QStringLiteral(":b"), fBank}});
    while (q.next()) {
        switch (q.value(0).toInt()) {
        case 0:
            fCategories[q.value(1).toInt()].append(QString::number(q.value(2).toInt()));
            break;
        case 1:
            fKeywords[q.value(1).toInt()].append(q.value(3).toString());
            break;
        default:
            fLinks.append({q.value(1).toInt(), q.value(2).toInt()});
            break;
        }
    }
    q.finish();
    fRead = true;
}

namespace
{

// The entries of one item (-1: the question's own), none when it has none.
const QStringList &EntriesOf(const QHash<int, QStringList> &byItem, int itemNo)
{
    static const QStringList none;
    const auto it = byItem.constFind(itemNo);
    return it == byItem.constEnd() ? none : *it;
}

} // namespace

const QStringList &TItemListsBatch::Categories(int itemNo)
{
    Read();
    return EntriesOf(fCategories, itemNo);
}

const QStringList &TItemListsBatch::Keywords(int itemNo)
{
    Read();
    return EntriesOf(fKeywords, itemNo);
}

const QList<QPair<int, int>> &TItemListsBatch::Links()
{
    Read();
    return fLinks;
}

const std::pair<QString, std::unique_ptr<TCategory>> *TItemListsBatch::KeptCategory(int number) const
{
    const auto it = fKeptCategories.find(number);
    return it == fKeptCategories.end() ? nullptr : &it->second;
}

void TItemListsBatch::KeepCategory(int number, const QString &path, std::unique_ptr<TCategory> category)
{
    fKeptCategories[number] = {path, std::move(category)};
}
