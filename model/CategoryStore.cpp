#include "model/CategoryStore.h"
#include "data/DbTransaction.h"
#include "data/RowVersion.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/ovDataset.h"

#include <algorithm>

std::vector<int> CategoryTreeParents(const std::vector<int> &levels)
{
    constexpr int MaxLevel = 20;
    std::vector<int> parents(levels.size(), -1);
    int lastAt[MaxLevel + 1];
    std::fill(std::begin(lastAt), std::end(lastAt), -1);
    int previousLevel = -1;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int level = std::clamp(levels[i], 0, MaxLevel);
        if (i == 0 || level <= previousLevel)
            parents[i] = lastAt[level] >= 0 ? parents[std::size_t(lastAt[level])] : -1;
        else
            parents[i] = lastAt[previousLevel];
        lastAt[level] = int(i);
        previousLevel = level;
    }
    return parents;
}

std::vector<std::unique_ptr<TCategory>> TCategoryStore::Load(const QString &bank) const
{
    std::vector<std::unique_ptr<TCategory>> rows;
    TovQuery query;
    query.SetDatabaseName(fDb.connectionName());
    query.SQL() << QStringLiteral("SELECT * FROM [dbo].[cat] WHERE [bank] = :bank ORDER BY [catorder], [catnumber]");
    query.ParamByName(QStringLiteral(":bank"), bank);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        auto category = std::make_unique<TCategory>();
        if (category->LoadFromFile(&query))
            rows.push_back(std::move(category));
    }
    query.Close();
    return rows;
}

std::unique_ptr<TCategory> TCategoryStore::MakeRoot(const QString &bank, const QString &description)
{
    auto root = std::make_unique<TCategory>();
    root->SetBank(bank);
    root->SetNumber(1);
    root->SetLevel(0);
    root->SetOrder(0);
    root->SetParent(-1);
    root->SetDescription(description);
    root->SetStatus(csActive);
    return root;
}

std::unique_ptr<TCategory> TCategoryStore::InsertRoot(const QString &bank, const QString &description) const
{
    auto root = MakeRoot(bank, description);
    Write(*root);
    return root;
}

void TCategoryStore::Write(TCategory &c) const
{
    const TSqlParams params = {{":bank", c.Bank()},         {":number", c.Number()}, {":level", c.Level()},
                               {":order", c.Order()},       {":parent", c.Parent()}, {":description", c.Description()},
                               {":status", int(c.Status())}};
    TSqlParams updateParams = params;
    const QString bump = RowVersionBump(updateParams);
    const qint64 loaded = c.RowVersion();
    QString condition = QStringLiteral("[bank] = :bank AND [catnumber] = :number");
    // The number and count alone would take a category deleted and made again meanwhile for this one.
    if (loaded >= 0)
        condition += ReadRowCondition(loaded, c.RowId(), updateParams);
    QSqlQuery update = ExecSql(fDb,
                               "UPDATE [dbo].[cat] SET [catlevel] = :level, [catorder] = :order, [parent] = :parent, "
                               "[description] = :description, [status] = :status, " +
                                   bump + " WHERE " + condition,
                               updateParams);
    if (update.numRowsAffected() > 0) {
        if (loaded >= 0)
            c.SetRowVersion(loaded + 1);
        return;
    }
    if (loaded >= 0) {
        // A category read from its row that is no longer there was deleted by someone since: writing it again
        // would undo their delete unseen.
        if (!Exists(c.Bank(), c.Number()))
            throw EChangedByOther::Deleted();
        const TSqlParams key = {{":bank", c.Bank()}, {":number", c.Number()}};
        throw ChangedByOtherFor(fDb, QStringLiteral("cat"), QStringLiteral("[bank] = :bank AND [catnumber] = :number"),
                                key);
    }
    // A new row names its maker, so that a tree still holding a row of the same number that was deleted is told
    // who made this one and when.
    TSqlParams insertParams = params;
    const QString maker = RowMakerValues(insertParams);
    QSqlQuery inserted = ExecSql(fDb,
                                 "INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], "
                                 "[description], [status], [rowchangedby], [rowchanged]) VALUES (:bank, :number, "
                                 ":level, :order, :parent, :description, :status, " +
                                     maker + ") RETURNING [id]",
                                 insertParams);
    c.SetRowId(inserted.next() ? inserted.value(0).toLongLong() : -1);
    inserted.finish();
    c.SetRowVersion(0);
}

int TCategoryStore::NextNumber(const QString &bank) const
{
    return GetNextId(fDb, QStringLiteral("cat"), QStringLiteral("catnumber"), QStringLiteral("[bank] = :bank"),
                     {{":bank", bank}});
}

void TCategoryStore::DeleteRow(const QString &bank, int number) const
{
    ExecSql(fDb, "DELETE FROM [dbo].[cat] WHERE [bank] = :bank AND [catnumber] = :number",
            {{":bank", bank}, {":number", number}});
}

bool TCategoryStore::Exists(const QString &bank, int number) const
{
    QSqlQuery q = ExecSql(fDb,
                          "SELECT [catnumber] FROM [dbo].[cat] WHERE [bank] = :bank AND [catnumber] = :number" +
                              TSqlDialect::ForDatabase(fDb).KeepRowsClause(),
                          {{":bank", bank}, {":number", number}});
    const bool found = q.next();
    q.finish();
    return found;
}

int TCategoryStore::DeleteUnlessFiled(const QString &bank, int number, qint64 loadedVersion, qint64 loadedRowId) const
{
    TTransaction transaction(fDb);
    // The row goes first: a paste that holds it makes this wait, and one that comes after finds it gone.
    const TSqlParams key = {{":bank", bank}, {":number", number}};
    const QString condition = QStringLiteral("[bank] = :bank AND [catnumber] = :number");
    if (loadedVersion < 0) {
        DeleteRow(bank, number);
    } else {
        // Only the category as it was read: one another user renamed or moved since, or deleted and made again
        // under its number, is theirs to keep until this user has seen it. One already gone is gone as both wanted.
        TSqlParams params = key;
        const QString read = ReadRowCondition(loadedVersion, loadedRowId, params);
        QSqlQuery q = ExecSql(fDb, "DELETE FROM [dbo].[cat] WHERE " + condition + read, params);
        if (q.numRowsAffected() == 0 && Exists(bank, number))
            throw ChangedByOtherFor(fDb, QStringLiteral("cat"), condition, key);
    }
    const int filed = FiledQuestions(bank, number);
    if (filed > 0)
        return filed; // rolled back
    transaction.Commit();
    return 0;
}

int TCategoryStore::FiledQuestions(const QString &bank, int number) const
{
    QSqlQuery q = ExecSql(fDb, "SELECT COUNT(*) FROM [dbo].[qncat] WHERE [bank] = :bank AND [catnumber] = :number",
                          {{":bank", bank}, {":number", number}});
    const int count = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return count;
}
