/*
 * Moves the four levels of course objectives between dataset rows and memory, and deep-copies the
 * tree they form. A load or save handles the shared columns through ReadCommon or WriteCommon,
 * then adds its own class's columns; child lists are not touched by either. Both work on the row
 * the dataset is on, so the caller positions it first. Assign runs the base copy, then the copy of
 * its own class; above the lowest level that goes through CopyChildren, which calls Assign on the
 * children and so descends to the objectives.
 */
#include "model/Objective.h"
#include "data/ovDataset.h"
#include "util/Exceptions.h"

namespace
{

// A deep copy of a child list: a new element per entry that has one.
template <typename T> void CopyChildren(TStringListOf<T> &target, const TStringListOf<T> &source)
{
    // What the target held before is dropped, so source and target must be different lists; the
    // Assign methods see to that with their test against this.
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        std::unique_ptr<T> copy;
        if (const T *from = source.Items(i)) {
            copy = std::make_unique<T>();
            // Assign is virtual, so a child that has children of its own copies them in the same
            // way.
            copy->Assign(from);
        }
        // An entry without an element keeps its text, so no entry is lost from the copy.
        if (copy)
            target.AddObject(source.Strings(i), std::move(copy));
        else
            target.Add(source.Strings(i));
    }
}

} // namespace

bool CharColumnIsTrue(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    // The first character alone decides: "True" and "yes" give true, while "F", "1" or a "T" after
    // a leading blank give false.
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

void TObjectiveElement::Assign(const TObjectiveElement *other)
{
    if (!other || other == this)
        return;
    fBankName = other->fBankName;
    fNumber = other->fNumber;
    fName = other->fName;
    fDeleted = other->fDeleted;
}

bool TObjectiveElement::Find(TovDataset *dataset, int number)
{
    return dataset && dataset->Locate("number", QString::number(number));
}

// The name is left out here because its column differs by level: "objective", "exam", "subject" or
// "subdomain". The derived loads read it.
void TObjectiveElement::ReadCommon(TovDataset *dataset)
{
    fBankName = Column(dataset, "bank").AsString();
    fNumber = Column(dataset, "number").AsInteger();
    fDeleted = CharColumnIsTrue(Column(dataset, "deleted").AsString());
}

void TObjectiveElement::WriteCommon(TovDataset *dataset) const
{
    Column(dataset, "bank").SetAsString(fBankName);
    Column(dataset, "number").SetAsInteger(fNumber);
    // Writes the full pair, so a cleared flag is stored as "F" and reads back as false through
    // CharColumnIsTrue.
    Column(dataset, "deleted").SetAsString(fDeleted ? QStringLiteral("T") : QStringLiteral("F"));
}

// ---- TObjective ----

TObjective::TObjective() = default;
TObjective::~TObjective() = default;

bool TObjective::LoadFromFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    ReadCommon(dataset);
    fName = Column(dataset, "objective").AsString();
    fExam = Column(dataset, "exam").AsInteger();
    // A NULL percent loads as 0, and a later save writes that 0.
    fPercent = static_cast<float>(Column(dataset, "percent").IsNull() ? 0 : Column(dataset, "percent").AsFloat());
    return true;
}

bool TObjective::SaveToFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    WriteCommon(dataset);
    Column(dataset, "objective").SetAsString(fName);
    Column(dataset, "exam").SetAsInteger(fExam);
    Column(dataset, "percent").SetAsFloat(fPercent);
    // Post follows the last column, so the row goes out with all its values set.
    dataset->Post();
    return true;
}

void TObjective::Assign(const TObjectiveElement *other)
{
    TObjectiveElement::Assign(other);
    // An element of another class, or null, fails the cast: the base fields may have been copied
    // by then, but these two stay as they were.
    if (const auto *o = dynamic_cast<const TObjective *>(other); o && o != this) {
        fExam = o->fExam;
        fPercent = o->fPercent;
    }
}

// ---- TExamType ----

namespace Objective
{

TExamType::TExamType() = default;
TExamType::~TExamType() = default;

bool TExamType::LoadFromFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    ReadCommon(dataset);
    // In this table "exam" holds the name as text; in TObjective's table the column of the same
    // name is a number.
    fName = Column(dataset, "exam").AsString();
    fSubject = Column(dataset, "subject").AsInteger();
    return true;
}

bool TExamType::SaveToFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    WriteCommon(dataset);
    Column(dataset, "exam").SetAsString(fName);
    Column(dataset, "subject").SetAsInteger(fSubject);
    dataset->Post();
    return true;
}

void TExamType::Assign(const TObjectiveElement *other)
{
    TObjectiveElement::Assign(other);
    // The test against this matters here: CopyChildren clears its target first, so a self-copy
    // would empty the list it is about to read.
    if (const auto *o = dynamic_cast<const TExamType *>(other); o && o != this) {
        fSubject = o->fSubject;
        CopyChildren(fObjectives, o->fObjectives);
    }
}

} // namespace Objective

// ---- TSubject ----

TSubject::TSubject() = default;
TSubject::~TSubject() = default;

bool TSubject::LoadFromFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    ReadCommon(dataset);
    fName = Column(dataset, "subject").AsString();
    fPercent = static_cast<float>(Column(dataset, "percent").IsNull() ? 0 : Column(dataset, "percent").AsFloat());
    fDomain = Column(dataset, "domainno").AsInteger();
    return true;
}

bool TSubject::SaveToFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    WriteCommon(dataset);
    Column(dataset, "subject").SetAsString(fName);
    Column(dataset, "percent").SetAsFloat(fPercent);
    Column(dataset, "domainno").SetAsInteger(fDomain);
    dataset->Post();
    return true;
}

void TSubject::Assign(const TObjectiveElement *other)
{
    TObjectiveElement::Assign(other);
    if (const auto *o = dynamic_cast<const TSubject *>(other); o && o != this) {
        fPercent = o->fPercent;
        fDomain = o->fDomain;
        // Copying the exam types brings their objectives along, through TExamType::Assign.
        CopyChildren(fExams, o->fExams);
    }
}

// ---- TDomain ----

TDomain::TDomain() = default;
TDomain::~TDomain() = default;

bool TDomain::LoadFromFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    ReadCommon(dataset);
    fName = Column(dataset, "subdomain").AsString();
    return true;
}

bool TDomain::SaveToFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    WriteCommon(dataset);
    Column(dataset, "subdomain").SetAsString(fName);
    dataset->Post();
    return true;
}

void TDomain::Assign(const TObjectiveElement *other)
{
    TObjectiveElement::Assign(other);
    // Copies the whole tree below: a domain with 2 subjects of 3 exam types each gets 2 + 6 new
    // elements, plus their objectives.
    if (const auto *o = dynamic_cast<const TDomain *>(other); o && o != this)
        CopyChildren(fSubjects, o->fSubjects);
}
