/*
 * Reads the categories, keywords and links of question versions in bulk and hands them out by item
 * number. A batch built on its own runs its statement on the first request for a list, while
 * ReadMany fills one batch per question from a single statement and marks each as read beforehand.
 * Both paths pass their rows to Add, which sorts them by the kind number the statement gives each
 * table. The flag fRead is what stops a filled batch, or one told to stay empty, from querying
 * again. A separate map keeps categories already built, so that the lists of one load can share
 * them.
 */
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
    while (q.next())
        Add(q.value(0).toInt(), q.value(1).toInt(), q.value(2), q.value(3).toString());
    // Ends the result set but leaves the statement prepared, so it can be run again.
    q.finish();
    fRead = true;
}

void TItemListsBatch::Add(int kind, int n1, const QVariant &n2, const QString &word)
{
    switch (kind) {
    case 0:
        // The number is kept as text because the lists are string lists; a NULL catnumber turns
        // into "0".
        fCategories[n1].append(QString::number(n2.toInt()));
        break;
    case 1:
        fKeywords[n1].append(word);
        break;
    default:
        fLinks.append({n1, n2.toInt()});
        break;
    }
}

std::map<int, std::unique_ptr<TItemListsBatch>> TItemListsBatch::ReadMany(const QString &bank, int version,
                                                                          const QList<int> &numbers, TBankTrees *trees)
{
    std::map<int, std::unique_ptr<TItemListsBatch>> all;
    for (int number : numbers) {
        // Indexing creates the entry, so a question without rows still gets a batch. A repeated
        // number finds the batch made before and is skipped: 5, 7, 5 gives two entries.
        auto &lists = all[number];
        if (lists)
            continue;
        lists = std::make_unique<TItemListsBatch>(bank, number, version);
        // Set before any row arrives, so that the getters of these batches never start a statement
        // of their own.
        lists->fRead = true;
        lists->fTrees = trees;
    }
    if (all.empty())
        return all;
    const QSqlDatabase &db = MainConnection();
    const QString in = NumberListSelect(db, QStringLiteral(":ns"));
    // In the order each question's own statement gives them: by table, then as stored.
    QSqlQuery q = ExecKeptSql(
        db,
        QStringLiteral("SELECT 0 AS [kind], [qnnumber] AS [q], [itemnumber] AS [n1], [catnumber] AS [n2], NULL AS "
                       "[word], [id] FROM [dbo].[qncat] WHERE [qnversion] = :v AND [bank] = :b AND [qnnumber] IN "
                       "(%1) "
                       "UNION ALL SELECT 1, [qnnumber], [itemnumber], NULL, [keyword], [id] FROM [dbo].[kwd] WHERE "
                       "[qnversion] = :v AND [bank] = :b AND [qnnumber] IN (%1) "
                       "UNION ALL SELECT 2, [qnnumber1], [qnnumber2], [link], NULL, [id] FROM [dbo].[qnqn] WHERE "
                       "[qnversion1] = :v AND [bank] = :b AND [qnnumber1] IN (%1) "
                       "ORDER BY [kind], [id]")
            .arg(in),
        {{QStringLiteral(":v"), version},
         {QStringLiteral(":b"), bank},
         {QStringLiteral(":ns"), NumberListValue(numbers)}});
    while (q.next()) {
        // Column 1 is the question number here, so the values for Add sit one column further right
        // than in Read.
        const auto it = all.find(q.value(1).toInt());
        if (it != all.end())
            it->second->Add(q.value(0).toInt(), q.value(2).toInt(), q.value(3), q.value(4).toString());
    }
    q.finish();
    return all;
}

namespace
{

// The entries of one item (-1: the question's own), none when it has none.
const QStringList &EntriesOf(const QHash<int, QStringList> &byItem, int itemNo)
{
    // Static, because the getters return a reference that must outlive this call.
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
    // The returned pointer stays valid while other numbers are added, since a std::map does not
    // move its entries. Keeping the same number again replaces the category it points to.
    const auto it = fKeptCategories.find(number);
    return it == fKeptCategories.end() ? nullptr : &it->second;
}

void TItemListsBatch::KeepCategory(int number, const QString &path, std::unique_ptr<TCategory> category)
{
    // The batch takes ownership; callers that need a category of their own must copy it.
    fKeptCategories[number] = {path, std::move(category)};
}
