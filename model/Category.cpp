/*
 * Reads, writes and searches the categories of a bank, which form a tree through the parent number
 * each row carries. A category moves to and from a row either through a dataset the caller passes
 * or straight from a query record, and both ways fill the same fields. Paths are built by climbing
 * from a category to its parents, and new ones are added by descending from the root one level at
 * a time. Stored parents may be missing or form rings, so the climbs and the tree building
 * remember what they passed. Dataset walks that must not disturb the caller run under a guard that
 * gives the row position back.
 */
#include "model/Category.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "model/ModelError.h"
#include "util/Exceptions.h"
#include "util/ScopeGuard.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>

#include <map>
#include <vector>

namespace
{

// Puts the dataset back on the row it was on (also when the operation fails).
class TKeepPosition
{
public:
    // The position is kept as a row count, not as a key, so a row added ahead of the old one
    // shifts where the guard comes back to. -1 means that there is no position to restore.
    explicit TKeepPosition(TovDataset *dataset)
        : fDataset(dataset), fRow(dataset && dataset->Dataset() ? dataset->Dataset()->RecNo() : -1)
    {
        dataset->DisableControls();
    }
    ~TKeepPosition()
    {
        try {
            // Only an open dataset in browse state is moved; one still editing or inserting stays
            // where it is.
            if (fDataset->Active() && fDataset->State() == dsBrowse && fRow >= 0 && fDataset->RecordCount() > 0) {
                fDataset->First();
                // RecNo is taken as counted from 0: a kept value of 3 is reached by First and
                // three calls of Next. Eof ends the walk early when rows have gone meanwhile.
                for (int i = 0; i < fRow && !fDataset->Eof(); ++i)
                    fDataset->Next();
            }
        } catch (...) {
            // Restoring the position must not hide the error that is on its way out.
        }
        // Stands outside the try block so that it pairs with DisableControls even when restoring
        // the position failed.
        fDataset->EnableControls();
    }
    TKeepPosition(const TKeepPosition &) = delete;
    TKeepPosition &operator=(const TKeepPosition &) = delete;

private:
    TovDataset *fDataset;
    int fRow;
};

// A copy of the columns the tree walks need, so that they can look up parents and children in
// memory without moving the dataset's cursor.
struct TCatRow {
    QString bank;
    int number = 0;
    int level = 0;
    int parent = -1;
    QString description;
};

// Leaves the dataset at its end, so callers hold a TKeepPosition around the call.
std::vector<TCatRow> ReadRows(TovDataset *dataset)
{
    std::vector<TCatRow> rows;
    for (dataset->First(); !dataset->Eof(); dataset->Next())
        rows.push_back({Column(dataset, "bank").AsString(), Column(dataset, "catnumber").AsInteger(),
                        Column(dataset, "catlevel").AsInteger(), Column(dataset, "parent").AsInteger(),
                        Column(dataset, "description").AsString()});
    return rows;
}

// The path text over rows already read, by the same rules as FullCatPath: up through parent while the level is
// 1 or more, stopping where a parent is missing or was already passed.
QString PathOf(const std::vector<TCatRow> &rows, const QString &bank, int number)
{
    const auto find = [&](int n) -> const TCatRow * {
        for (const TCatRow &r : rows)
            if (r.bank == bank && r.number == n)
                return &r;
        return nullptr;
    };
    const TCatRow *row = find(number);
    if (!row)
        return {};
    QString result = row->description;
    QSet<int> seen{row->number};
    // With 1 "Root" at level 0, 2 "A" under 1 and 3 "B" under 2, number 3 gives "B", then "A\B",
    // then "Root\A\B", where level 0 ends the climb. The set of passed numbers ends it for rings
    // such as 2 under 3 under 2, which would otherwise never finish.
    while (row->parent >= 0 && row->level >= 1 && row->parent != row->number && !seen.contains(row->parent)) {
        const TCatRow *up = find(row->parent);
        if (!up)
            break;
        seen.insert(up->number);
        row = up;
        result = row->description + QLatin1Char('\\') + result;
    }
    return result;
}

} // namespace

// A new category takes its place in the tree from the parent, one level deeper. The bank and the
// number are not set here; the caller must give both before saving.
TCategory::TCategory(const TCategory *parent) : fDescription(QStringLiteral("New Category"))
{
    if (parent) {
        fParent = parent->fNumber;
        fLevel = parent->fLevel + 1;
    }
}

TCategory::~TCategory() = default;

// Copies the stored values only. The child categories, the hierarchy texts and the bound dataset
// of this object stay as they were.
void TCategory::Assign(const TCategory *other)
{
    if (!other || other == this)
        return;
    fBank = other->fBank;
    fNumber = other->fNumber;
    fLevel = other->fLevel;
    fOrder = other->fOrder;
    fParent = other->fParent;
    fDescription = other->fDescription;
    fStatus = other->fStatus;
    fRowVersion = other->fRowVersion;
    fRowId = other->fRowId;
}

// Reads the row the dataset stands on without moving it. When a column fails, the fields read
// before it already hold the new values, so the object must not be used as if it were unchanged.
bool TCategory::LoadFromFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    Bind(dataset);
    try {
        fBank = Column(dataset, "bank").AsString();
        fNumber = Column(dataset, "catnumber").AsInteger();
        fLevel = Column(dataset, "catlevel").AsInteger();
        fOrder = Column(dataset, "catorder").AsInteger();
        fParent = Column(dataset, "parent").AsInteger();
        fDescription = Column(dataset, "description").AsString();
        fStatus = static_cast<TCategoryStatus>(Column(dataset, "status").AsInteger());
        // The row version and row id columns may be absent from the dataset, and -1 then marks
        // them as unknown. The id is kept only together with a version, which is why the version
        // is read first.
        const TField *counter = dataset->FindField(kRowVersionColumn);
        fRowVersion = counter ? counter->AsInteger() : -1;
        const TField *id = dataset->FindField(kRowIdColumn);
        fRowId = id && fRowVersion >= 0 ? id->AsInteger() : -1;
    } catch (const std::exception &e) {
        return Failed("TCategory::LoadFromFile", e);
    }
    return true;
}

void TCategory::LoadFromRecord(const QSqlRecord &record)
{
    fBank = record.value("bank").toString();
    fNumber = record.value("catnumber").toInt();
    fLevel = record.value("catlevel").toInt();
    fOrder = record.value("catorder").toInt();
    // A null parent becomes -1, the value the climbs and the tree building treat as having no
    // parent.
    fParent = record.value("parent").isNull() ? -1 : record.value("parent").toInt();
    fDescription = record.value("description").toString();
    fStatus = static_cast<TCategoryStatus>(record.value("status").toInt());
    fRowVersion = record.contains(kRowVersionColumn) ? record.value(kRowVersionColumn).toLongLong() : -1;
    fRowId = record.contains(kRowIdColumn) && fRowVersion >= 0 ? record.value(kRowIdColumn).toLongLong() : -1;
}

// Neither Edit nor Append is called here: the state in which the caller passes the dataset decides
// whether a row is changed or added. Post ends that state.
void TCategory::SaveToFile(TovDataset *dataset)
{
    if (!dataset)
        return;
    Bind(dataset);
    // A failed save must not pass for a successful one, nor leave the dataset stuck in its editing state.
    const TScopeFail cancel([dataset] {
        if (dataset->State() == dsEdit || dataset->State() == dsInsert)
            dataset->Cancel();
    });
    Column(dataset, "bank").SetAsString(fBank);
    Column(dataset, "catnumber").SetAsInteger(fNumber);
    Column(dataset, "catlevel").SetAsInteger(fLevel);
    Column(dataset, "catorder").SetAsInteger(fOrder);
    Column(dataset, "parent").SetAsInteger(fParent);
    Column(dataset, "description").SetAsString(fDescription);
    Column(dataset, "status").SetAsInteger(fStatus);
    dataset->Post();
}

// Moves the dataset's cursor to the category when it is found, and opens a closed dataset without
// closing it again. Callers that need the old position must keep it themselves.
bool TCategory::FindCategory(TovDataset *dataset, const QString &bank, int number)
{
    if (!dataset || number < 0)
        return false;
    Bind(dataset);
    if (!dataset->Active())
        dataset->Open();
    return dataset->Locate(QStringLiteral("bank;catnumber"), QVariantList{bank, number});
}

// Besides returning the path, this loads the category found into this object, searching in the
// bank the object had before the call. The result is empty when the number is not in that bank.
QString TCategory::FullCatPath(TovDataset *dataset, int number)
{
    if (!dataset)
        return {};
    Bind(dataset);
    TKeepPosition keep(dataset);
    if (!FindCategory(dataset, fBank, number))
        return {};
    LoadFromFile(dataset);
    // The climb runs on a copy, since each step loads an ancestor over the fields and this object
    // must end up holding the category asked for.
    TCategory copy;
    copy.Assign(this);
    QString result = copy.fDescription;
    QSet<int> seen{copy.fNumber};
    while (copy.fParent >= 0 && copy.fLevel >= 1 && copy.fParent != copy.fNumber && !seen.contains(copy.fParent)) {
        const int parent = copy.fParent;
        if (!FindCategory(dataset, fBank, parent))
            break;
        copy.LoadFromFile(dataset);
        seen.insert(parent);
        result = copy.fDescription + QLatin1Char('\\') + result;
    }
    Bind(dataset);
    return result;
}

// Adds the descriptions on the way to the category at the front of the list, so the row returned
// last by the procedure comes first. Entries already in the list are pushed behind them. The rows
// come from the main connection; the dataset is only bound. This object is loaded from the row
// whose number was asked for.
void TCategory::FullCatList(TovDataset *dataset, const QString &bank, TStringList *list, int number)
{
    if (!list || !dataset)
        return;
    Bind(dataset);
    QSet<int> seen;
    for (const QSqlRecord &row : sp_cat_parent(MainConnection(), bank, number)) {
        const int catnumber = row.value("catnumber").toInt();
        // A number that comes back a second time means the parents form a ring, and the rest of
        // the rows would only repeat it.
        if (seen.contains(catnumber))
            break;
        seen.insert(catnumber);
        list->Insert(0, row.value("description").toString());
        if (catnumber == number)
            LoadFromRecord(row);
    }
}

// Lists the numbers of all descendants, not just the direct children, and leaves out the category
// itself. Rows are matched by parent number alone, without the bank, so the dataset is expected to
// hold one bank's categories.
void TCategory::GetCatChildren(TovDataset *dataset, int number, TStringList *list)
{
    if (!list || !dataset)
        return;
    Bind(dataset);
    if (!dataset->Active())
        dataset->Open();
    std::vector<TCatRow> rows;
    {
        TKeepPosition keep(dataset);
        rows = ReadRows(dataset);
    }
    // Depth first in the dataset's order; a category already collected is not entered again.
    QSet<int> seen{number};
    // Each entry is a category and the index of the next row to examine for it, so a parent
    // resumes where it stopped. With 2 and 3 under 1 and 4 under 2, starting from 1 gives 2, 4, 3.
    std::vector<std::pair<int, size_t>> stack{{number, 0}};
    while (!stack.empty()) {
        auto &[parent, next] = stack.back();
        bool descended = false;
        while (next < rows.size()) {
            const TCatRow &row = rows[next++];
            if (row.parent != parent || seen.contains(row.number))
                continue;
            seen.insert(row.number);
            list->Add(QString::number(row.number));
            // push_back may move the stack's storage and leave parent and next dangling, so the
            // loop is left at once and both are bound anew on the next round.
            stack.push_back({row.number, 0});
            descended = true;
            break;
        }
        if (!descended)
            stack.pop_back();
    }
}

// A number of 1 or more loads that one category into this object, and true means that it was
// found. A smaller number rebuilds fCategories as the tree of the whole bank and leaves the
// object's own stored values alone; that branch returns false.
bool TCategory::LoadFromDatabase(const QSqlDatabase &connection, const QString &bank, int number)
{
    if (number >= 1) {
        QSqlQuery q = ExecSql(connection, "SELECT * FROM [dbo].[cat] WHERE [bank] = :bank AND [catnumber] = :catnumber",
                              {{":bank", bank}, {":catnumber", number}});
        if (!q.next())
            return false;
        LoadFromRecord(q.record());
        return true;
    }
    QSqlQuery q = ExecSql(connection,
                          "SELECT * FROM [dbo].[cat] WHERE [bank] = :bank "
                          "ORDER BY [catlevel], [parent], [catnumber], [catorder]",
                          {{":bank", bank}});
    // Cleared only after the query has run, so an exception from the query leaves the earlier tree
    // in place.
    fCategories.Clear();
    std::vector<std::unique_ptr<TCategory>> loaded;
    while (q.next()) {
        auto category = std::make_unique<TCategory>();
        category->LoadFromRecord(q.record());
        loaded.push_back(std::move(category));
    }
    // Placed in the order of the numbers written in decimal and compared as text (10 before 9).
    std::stable_sort(loaded.begin(), loaded.end(), [](const auto &a, const auto &b) {
        return QString::number(a->fNumber) < QString::number(b->fNumber);
    });
    // With duplicate numbers, the first in sorted order receives the children; the others are
    // still placed in the tree themselves.
    QHash<int, TCategory *> byNumber;
    for (const auto &c : loaded)
        if (!byNumber.contains(c->fNumber))
            byNumber.insert(c->fNumber, c.get());
    // Where a category hangs; one whose parent is missing, is itself, or lies below it stands at the top.
    QHash<const TCategory *, TCategory *> placedUnder;
    // Follows the links made so far upwards from the proposed parent. For 2 under 3 and 3 under 2,
    // category 2 is placed under 3 first; then 3 under 2 would lead back to 3, so 3 goes to the
    // top. The stored parent number is not changed by this.
    const auto wouldCycle = [&](const TCategory *child, TCategory *parent) {
        QSet<const TCategory *> seen;
        for (const TCategory *p = parent; p; p = placedUnder.value(p, nullptr)) {
            if (p == child || seen.contains(p))
                return true;
            seen.insert(p);
        }
        return false;
    };
    for (auto &c : loaded) {
        TCategory *parent = c->fParent >= 0 ? byNumber.value(c->fParent, nullptr) : nullptr;
        if (parent && wouldCycle(c.get(), parent))
            parent = nullptr;
        placedUnder.insert(c.get(), parent);
    }
    // Needs a pass of its own: the chain of ancestors is complete only once every category has
    // been placed. The texts run from the top down and leave out the category itself.
    for (auto &c : loaded) {
        QStringList ancestors;
        QSet<const TCategory *> seen;
        for (TCategory *p = placedUnder.value(c.get()); p && !seen.contains(p); p = placedUnder.value(p)) {
            seen.insert(p);
            ancestors.prepend(p->fDescription);
        }
        c->fHierarchy.Clear();
        c->fHierarchy.AddStrings(ancestors);
    }
    for (auto &c : loaded) {
        TCategory *parent = placedUnder.value(c.get());
        const QString key = QString::number(c->fNumber);
        TStringListOf<TCategory> &target = parent ? parent->fCategories : fCategories;
        // Ownership passes to the parent's list, or to this object's for the top level. The
        // objects stay at the same address, so the raw pointers in placedUnder remain valid while
        // the entries of loaded are emptied one by one.
        target.AddObject(key, std::move(c));
    }
    return false;
}

// Numbers are counted per bank. The bound dataset's connection is preferred so that the number
// comes from the same database the dataset works on.
int TCategory::GetNextNumber(const QString &bank)
{
    QSqlDatabase db = fTable && fTable->Dataset() ? fTable->Dataset()->Connection() : MainConnection();
    return GetNextId(db, QStringLiteral("cat"), QStringLiteral("catnumber"), QStringLiteral("[bank] = :bank"),
                     {{":bank", bank}});
}

// Returns the number of the category at the path, adding the levels that are missing, or -1 for an
// empty path, no dataset, or a path without a backslash that matches no category.
int TCategory::FindAddCategoryFromString(const QString &bank, TovDataset *dataset, const QString &path)
{
    int result = -1;
    if (!dataset || path.isEmpty())
        return result;
    Bind(dataset);
    const bool wasOpen = dataset->Active();
    if (!wasOpen)
        dataset->Open();
    // A dataset this opened closes again however the search ends, after its position is given back.
    const TScopeExit close([dataset, wasOpen] {
        if (!wasOpen)
            dataset->Close();
    });
    {
        TKeepPosition keep(dataset);
        // A path that is already there, compared exactly.
        const std::vector<TCatRow> rows = ReadRows(dataset);
        for (const TCatRow &row : rows) {
            if (PathOf(rows, fBank, row.number) == path) {
                result = row.number;
                break;
            }
        }
        if (result < 0) {
            // Level by level below the root (the first element stands for it), as the schema compares texts.
            const qsizetype firstSep = path.indexOf(QLatin1Char('\\'));
            // The first element is dropped without being compared. "Root\A\B" leaves "A\B", so "A"
            // is sought at level 1 under category 1 and "B" at level 2 under the number found or
            // made for "A".
            QString rest = firstSep < 0 ? QString() : path.mid(firstSep + 1);
            int parent = 1;
            int level = 0;
            QSqlDatabase db = dataset->Dataset() ? dataset->Dataset()->Connection() : MainConnection();
            while (!rest.isEmpty()) {
                ++level;
                const qsizetype sep = rest.indexOf(QLatin1Char('\\'));
                const QString element = sep < 0 ? rest : rest.left(sep);
                rest = sep < 0 ? QString() : rest.mid(sep + 1);
                QSqlQuery q =
                    ExecSql(db,
                            "SELECT [catnumber] FROM [dbo].[cat] WHERE [bank] = :bank AND [catlevel] = "
                            ":catlevel AND [parent] = :parent AND [description] = :description "
                            "ORDER BY [catnumber]",
                            {{":bank", bank}, {":catlevel", level}, {":parent", parent}, {":description", element}});
                if (q.next()) {
                    parent = q.value(0).toInt();
                } else {
                    // The callback reads parent while it still holds the number of the level
                    // above; the new number is assigned only after the row was posted. The next
                    // level then hangs below it.
                    parent = InsertWithNextId(db, QStringLiteral("cat"), QStringLiteral("catnumber"),
                                              QStringLiteral("[bank] = :bank"), {{":bank", bank}}, [&](int number) {
                                                  // A failed insert is cancelled so that the dataset
                                                  // is back in browse state, which the position guard
                                                  // needs to restore the row.
                                                  const TScopeFail cancel([dataset] {
                                                      if (dataset->State() == dsInsert)
                                                          dataset->Cancel();
                                                  });
                                                  dataset->Append();
                                                  Column(dataset, "bank").SetAsString(bank);
                                                  Column(dataset, "catnumber").SetAsInteger(number);
                                                  Column(dataset, "catlevel").SetAsInteger(level);
                                                  Column(dataset, "catorder").SetAsInteger(number);
                                                  Column(dataset, "parent").SetAsInteger(parent);
                                                  Column(dataset, "description").SetAsString(element);
                                                  Column(dataset, "status").SetAsInteger(csActive);
                                                  dataset->Post();
                                              });
                }
                // Updated at every level, so after the last element it holds the number of the
                // deepest category.
                result = parent;
            }
        }
    }
    return result;
}
