/*
 * Answers look-ups of category and objective nodes from two hashes, each filled by one statement
 * for the whole bank. A look-up first calls the read of its kind, and the flag that read sets,
 * even for a bank without rows, keeps the statement from running again.
 */
#include "model/BankTrees.h"

#include "data/SqlUtils.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"

#include <QSqlQuery>

TBankTrees::TBankTrees(const QString &bank) : fBank(bank.trimmed()) {}

bool TBankTrees::IsOf(const QString &bank) const
{
    return bank.trimmed().compare(fBank, Qt::CaseInsensitive) == 0;
}

void TBankTrees::ReadCategories()
{
    if (fCategoriesRead)
        return;
    QSqlQuery q =
        ExecKeptSql(MainConnection(), QStringLiteral("SELECT * FROM [dbo].[cat] WHERE [bank] = :b"), {{":b", fBank}});
    while (q.next()) {
        const QSqlRecord row = q.record();
        fCategories.insert(row.value(QStringLiteral("catnumber")).toInt(), row);
    }
    q.finish();
    // Set after the last row, so that a read ended by an exception is repeated at the next
    // look-up.
    fCategoriesRead = true;
}

void TBankTrees::ReadObjectives()
{
    if (fObjectivesRead)
        return;
    QSqlQuery q = ExecKeptSql(MainConnection(),
                              QStringLiteral("SELECT [objlevel], [number], [description], [parent], [percent], "
                                             "[deleted] FROM [dbo].[objective] WHERE [bank] = :b"),
                              {{":b", fBank}});
    // The level is part of the key: number 3 at level 1 and number 3 at level 2 are separate
    // nodes.
    while (q.next())
        fObjectives.insert({q.value(0).toInt(), q.value(1).toInt()},
                           {q.value(2).toString(), q.value(3).toInt(), q.value(4).toFloat(), q.value(5).toString()});
    q.finish();
    fObjectivesRead = true;
}

const QSqlRecord *TBankTrees::Category(int number)
{
    ReadCategories();
    const auto it = fCategories.constFind(number);
    return it == fCategories.constEnd() ? nullptr : &*it;
}

QList<QSqlRecord> TBankTrees::CategoryChain(int number)
{
    ReadCategories();
    return CategoryParentChain(fCategories, number);
}

const TBankTrees::TObjectiveNode *TBankTrees::Objective(int level, int number)
{
    ReadObjectives();
    const auto it = fObjectives.constFind({level, number});
    return it == fObjectives.constEnd() ? nullptr : &*it;
}
