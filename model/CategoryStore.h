#pragma once
// The rows of a bank's category tree in table cat, as the category pane reads and writes them: the tree's shape
// comes from the rows' order and levels alone; a save writes every category by (bank, number), giving new
// categories their numbers from the bank's highest number at that moment, so two users adding categories at
// once cannot take the same number or overwrite each other's rows.
#include "model/Category.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <vector>

// For each row (in order, by its level), the index of the row it hangs under; -1 for a top node. A row no
// deeper than the row before is a sibling of the last row placed at its own level; a deeper one is a child of
// the row before. Levels are taken as 0 to 20.
std::vector<int> CategoryTreeParents(const std::vector<int> &levels);

class TCategoryStore
{
public:
    explicit TCategoryStore(QSqlDatabase db) : fDb(std::move(db)) {}

    // The bank's rows ordered by catorder, then catnumber; rows that cannot be read are left out.
    std::vector<std::unique_ptr<TCategory>> Load(const QString &bank) const;
    // The root category of a bank: number 1, level 0, order 0, no parent, active, named as given.
    static std::unique_ptr<TCategory> MakeRoot(const QString &bank, const QString &description);
    // Writes the root row of a bank that has none: number 1, level 0, order 0, no parent, active.
    std::unique_ptr<TCategory> InsertRoot(const QString &bank, const QString &description) const;
    // Updates the row of (bank, number), or inserts one when there is none. A category read from its row is
    // written only over the count it read: when someone else saved the row since, or deleted it, nothing is
    // written and EChangedByOther says who, or that it was deleted. A row of the same number made since the category
    // was read is another row, not written over. The category then holds the count (and row) it wrote.
    void Write(TCategory &category) const;
    // The bank's highest category number plus 1 (1 for none); serialised inside a write transaction.
    int NextNumber(const QString &bank) const;
    void DeleteRow(const QString &bank, int number) const;
    // Whether the category is there; inside a write transaction it then stays there until the transaction ends.
    bool Exists(const QString &bank, int number) const;
    // Deletes the category unless questions are filed under it, checked in the same transaction as the delete so
    // that a question filed there meanwhile keeps it; gives the number of those questions (0: deleted). Given the
    // change count (and row identity) it was read with, a category someone else saved since, or deleted and made
    // again under its number, is not deleted: EChangedByOther says who.
    int DeleteUnlessFiled(const QString &bank, int number, qint64 loadedVersion = -1, qint64 loadedRowId = -1) const;
    // Questions of any status and version filed under the category.
    int FiledQuestions(const QString &bank, int number) const;
    QSqlDatabase &Db() { return fDb; }

private:
    mutable QSqlDatabase fDb;
};
