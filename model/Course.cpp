#include "model/Course.h"
#include "data/DbTransaction.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "data/ovDataset.h"
#include "util/Exceptions.h"

#include <climits>

namespace
{

float ReadPercent(TovDataset *dataset)
{
    const TField &f = Column(dataset, "percent");
    return f.IsNull() ? 0.0f : static_cast<float>(f.AsFloat());
}

QString TableOf(TovDataset *dataset)
{
    if (auto *table = dynamic_cast<TovTable *>(dataset); table && !table->TableName().isEmpty())
        return table->TableName();
    return QStringLiteral("objective");
}

} // namespace

TCourse::TCourse()
{
    fItems.SetSorted(true);
    // Two children may share a name: each is its own node with its own number and questions.
    fItems.SetDuplicates(dupAccept);
}

TCourse::~TCourse() = default;

bool TCourse::LoadFromFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    fBankName = Column(dataset, "bank").AsString();
    fLevel = Column(dataset, "objlevel").AsInteger();
    fNumber = Column(dataset, "number").AsInteger();
    fName = Column(dataset, "description").AsString();
    fParent = Column(dataset, "parent").AsInteger();
    fPercent = ReadPercent(dataset);
    fDeleted = CharColumnIsTrue(Column(dataset, "deleted").AsString());
    const TField *counter = dataset->FindField(kRowVersionColumn);
    fRowVersion = counter ? counter->AsInteger() : -1;
    const TField *id = dataset->FindField(kRowIdColumn);
    fRowId = id && fRowVersion >= 0 ? id->AsInteger() : -1;
    return true;
}

bool TCourse::SaveToFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    TRecordset *rows = dataset->Dataset();
    if (!rows)
        return false;
    QSqlDatabase db = rows->Connection();
    // The number is taken and used in one write transaction, so two users cannot both take it.
    TTransaction transaction(db);
    if (fNumber < 1) {
        fNumber = GetNextId(db, TableOf(dataset), "number", "[objlevel] = :objlevel AND [bank] = :bank",
                            {{":objlevel", fLevel}, {":bank", fBankName}});
    }
    Column(dataset, "bank").SetAsString(fBankName);
    Column(dataset, "objlevel").SetAsInteger(fLevel);
    Column(dataset, "number").SetAsInteger(fNumber);
    Column(dataset, "description").SetAsString(fName);
    Column(dataset, "parent").SetAsInteger(fParent);
    Column(dataset, "percent").SetAsFloat(fPercent);
    Column(dataset, "deleted").SetAsString(fDeleted ? QStringLiteral("T") : QStringLiteral("F"));
    const bool adding = rows->State() == dsInsert;
    if (!adding && fRowVersion >= 0) {
        // The row found by level and number is written by its identity: when that is not the row this objective
        // was read from, the one read was deleted and this one made since, by someone this user has not seen.
        if (const TField *id = rows->FindField(kRowIdColumn); id && fRowId >= 0 && id->AsInteger() != fRowId) {
            const QString table = TableOf(dataset);
            dataset->Cancel();
            throw ChangedByOtherFor(db, table, QStringLiteral("[id] = :id"),
                                    {{QStringLiteral(":id"), id->AsInteger()}});
        }
        rows->SetExpectedVersion(fRowVersion);
    } else if (adding) {
        // A new row names its maker, so that a tree still holding a row of the same number that was deleted is
        // told who made this one and when.
        if (TField *by = rows->FindField(kRowChangedByColumn))
            by->SetValue(RowVersionUser());
        if (TField *at = rows->FindField(kRowChangedColumn))
            at->SetValue(QDateTime::currentDateTime());
    }
    dataset->Post();
    transaction.Commit();
    const TField *counter = rows->FindField(kRowVersionColumn);
    fRowVersion = adding ? (counter ? 0 : -1) : (counter ? counter->AsInteger() : -1);
    const TField *id = rows->FindField(kRowIdColumn);
    fRowId = id && fRowVersion >= 0 ? id->AsInteger() : -1;
    return true;
}

void TCourse::Assign(const TObjectiveElement *other)
{
    TObjectiveElement::Assign(other);
    if (const auto *o = dynamic_cast<const TCourse *>(other); o && o != this) {
        fLevel = o->fLevel;
        fParent = o->fParent;
        fPercent = o->fPercent;
        fRowVersion = o->fRowVersion;
        fRowId = o->fRowId;
    }
}

bool TCourse::FindCourse(TovDataset *dataset) const
{
    return dataset && dataset->Locate("objlevel;number", QVariantList{fLevel, fNumber});
}

void TCourse::AssignItems(const TCourse *other)
{
    if (!other || other == this)
        return;
    fItems.Clear();
    for (int i = 0; i < other->fItems.Count(); ++i) {
        if (const TCourse *child = other->fItems.Items(i)) {
            auto copy = std::make_unique<TCourse>();
            copy->Assign(child);
            fItems.AddObject(other->fItems.Strings(i), std::move(copy));
        } else {
            fItems.Add(other->fItems.Strings(i));
        }
    }
}

TCourse *TCourse::FirstChild() const
{
    for (int i = 0; i < fItems.Count(); ++i)
        if (TCourse *child = fItems.Items(i))
            return child;
    return nullptr;
}

bool TCourse::CompareChain(const TCourse *other, int level) const
{
    // Iterative, so a chain of any length cannot exhaust the stack.
    const TCourse *a = this;
    const TCourse *b = other;
    while (true) {
        if (!b || a->fLevel != b->fLevel || a->fNumber != b->fNumber)
            return false;
        if (a->fLevel > level)
            return true;
        const TCourse *ca = a->FirstChild();
        const TCourse *cb = b->FirstChild();
        if (!ca || !cb)
            return !ca && !cb;
        a = ca;
        b = cb;
    }
}

bool TCourse::Compare(const TCourse *other) const
{
    return CompareChain(other, INT_MAX);
}

bool TCourse::CompareLevel(const TCourse *other, int level) const
{
    return CompareChain(other, level);
}

void TCourse::Clear()
{
    fLevel = -1;
    fNumber = 0;
    fName.clear();
    fParent = -1;
    fPercent = 0;
    fDeleted = false;
}

bool TCourse::LoadOlderRow(TovDataset *dataset, int level, const char *nameColumn, const char *parentColumn,
                           bool withPercent)
{
    if (!dataset)
        return false;
    ReadCommon(dataset);
    fLevel = level;
    fName = Column(dataset, nameColumn).AsString();
    fParent = parentColumn ? Column(dataset, parentColumn).AsInteger() : 0;
    fPercent = withPercent ? ReadPercent(dataset) : 0;
    return true;
}

bool TCourse::LoadFromDomain(TovDataset *dataset)
{
    return LoadOlderRow(dataset, 0, "subdomain", nullptr, false);
}

bool TCourse::LoadFromSubject(TovDataset *dataset)
{
    return LoadOlderRow(dataset, 2, "subject", "domainno", true);
}

bool TCourse::LoadFromExam(TovDataset *dataset)
{
    return LoadOlderRow(dataset, 2, "exam", "subject", false);
}

bool TCourse::LoadFromObjective(TovDataset *dataset)
{
    return LoadOlderRow(dataset, 3, "objective", "exam", true);
}
