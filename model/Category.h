#pragma once
// A category of a bank: one row of table cat and a node that can hold its child categories, with the routines
// that work on a bank's whole tree (paths as text, ancestor lists, descendants, numbering, finding or creating a
// category from a path). Stored parents are not trusted: every walk up or down the tree stops at a category it
// has already met, so a parent cycle in the data cannot hang the program.
#include "util/StringList.h"
#include "util/TypedStringList.h"

#include <QSqlDatabase>
#include <QString>

class QSqlRecord;
class TovDataset;

enum TCategoryStatus : int { csNone, csActive, csInactive };

class TCategory
{
public:
    explicit TCategory(const TCategory *parent = nullptr);
    TCategory(const TCategory &) = delete;
    TCategory &operator=(const TCategory &) = delete;
    ~TCategory();

    // Copies the row's values; not the children nor the hierarchy.
    void Assign(const TCategory *other);
    // False when a column is missing or does not convert (what was read before stays).
    bool LoadFromFile(TovDataset *dataset);
    // Writes the seven columns and posts; a failure cancels the edit and is raised to the caller.
    void SaveToFile(TovDataset *dataset);
    bool FindCategory(TovDataset *dataset, const QString &bank, int number);
    // The descriptions from the root down to the category, joined by "\"; this object then holds the category.
    QString FullCatPath(TovDataset *dataset, int number);
    // Inserts the descriptions of the category and its active ancestors into the list, root first.
    void FullCatList(TovDataset *dataset, const QString &bank, TStringList *list, int number);
    // Appends the numbers of every descendant, depth first in the dataset's order.
    void GetCatChildren(TovDataset *dataset, int number, TStringList *list);
    // Number 1 or more: loads that category. Number 0 or less: loads the bank's whole tree into Categories and
    // gives False.
    bool LoadFromDatabase(const QSqlDatabase &connection, const QString &bank, int number);
    // The category from its stored row (every column of cat), as LoadFromDatabase reads it.
    void LoadFromRecord(const QSqlRecord &record);
    int GetNextNumber(const QString &bank);
    // The number of the category with that path, creating the missing levels below the root; -1 when none.
    int FindAddCategoryFromString(const QString &bank, TovDataset *dataset, const QString &path);

    const QString &Bank() const { return fBank; }
    void SetBank(const QString &v) { fBank = v; }
    TStringListOf<TCategory> &Categories() { return fCategories; }
    const TStringListOf<TCategory> &Categories() const { return fCategories; }
    const QString &Description() const { return fDescription; }
    void SetDescription(const QString &v) { fDescription = v; }
    TStringList &Hierarchy() { return fHierarchy; }
    const TStringList &Hierarchy() const { return fHierarchy; }
    int Level() const { return fLevel; }
    void SetLevel(int v) { fLevel = v; }
    int Number() const { return fNumber; }
    void SetNumber(int v) { fNumber = v; }
    int Order() const { return fOrder; }
    void SetOrder(int v) { fOrder = v; }
    int Parent() const { return fParent; }
    void SetParent(int v) { fParent = v; }
    TCategoryStatus Status() const { return fStatus; }
    void SetStatus(TCategoryStatus v) { fStatus = v; }
    // The row's change count as it was read (-1: not read); a save names it.
    qint64 RowVersion() const { return fRowVersion; }
    void SetRowVersion(qint64 v) { fRowVersion = v; }
    // The identity of the row it was read from or written as (-1: none). A category deleted and made again under
    // the same number is a row of its own, with a count that starts again: a save names both, so the new row is
    // never taken for the one read.
    qint64 RowId() const { return fRowId; }
    void SetRowId(qint64 v) { fRowId = v; }

private:
    void Bind(TovDataset *dataset) { fTable = dataset; }

    QString fBank;
    TStringListOf<TCategory> fCategories{true};
    QString fDescription;
    TStringList fHierarchy;
    int fLevel = 0;
    int fNumber = -1;
    int fOrder = -1;
    int fParent = -1;
    TCategoryStatus fStatus = csActive;
    qint64 fRowVersion = -1;
    qint64 fRowId = -1;
    TovDataset *fTable = nullptr;
};
