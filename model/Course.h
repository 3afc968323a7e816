#pragma once
// One node of a bank's objective tree (level 0 domain, 1 course, 2 skill, 3 subject, 4 objective), a row of
// table objective. Nodes are identified within a bank by level and number; numbers are counted per level.
#include "model/Objective.h"
#include "util/TypedStringList.h"

class TCourse : public TObjectiveElement
{
public:
    TCourse();
    ~TCourse() override;

    // Reads bank, objlevel, number, description, parent, percent and deleted; False only for no dataset.
    bool LoadFromFile(TovDataset *dataset) override;
    // Writes the current row (the caller has put it into Edit or Append) and posts. A node without a number takes
    // the next free number of its level in its bank, inside the write transaction that stores it. An edit of a
    // node read from its row names the count it read: when someone else saved the row since, nothing is written
    // and EChangedByOther says who.
    bool SaveToFile(TovDataset *dataset) override;
    void Assign(const TObjectiveElement *other) override;

    bool FindCourse(TovDataset *dataset) const;
    // Copies the other's entries with one new node per child (the copies have no children of their own).
    void AssignItems(const TCourse *other);
    // Level and number equal, and the chains of first children compare equal.
    bool Compare(const TCourse *other) const;
    // As Compare, but does not descend below the given level.
    bool CompareLevel(const TCourse *other, int level) const;
    void Clear();

    // A row of the older objective tables, one per level; each reads bank, number and deleted as every row does.
    bool LoadFromDomain(TovDataset *dataset);
    bool LoadFromSubject(TovDataset *dataset);
    bool LoadFromExam(TovDataset *dataset);
    bool LoadFromObjective(TovDataset *dataset);

    // Child nodes under their names (sorted without case, a second equal name is not kept); the numbers of
    // questions filed at this node are entries without a node.
    TStringListOf<TCourse> &Items() { return fItems; }
    const TStringListOf<TCourse> &Items() const { return fItems; }
    int Level() const { return fLevel; }
    void SetLevel(int v) { fLevel = v; }
    int Parent() const { return fParent; }
    void SetParent(int v) { fParent = v; }
    float Percent() const { return fPercent; }
    void SetPercent(float v) { fPercent = v; }
    // The row's change count as it was read or last written here (-1: not known).
    qint64 RowVersion() const { return fRowVersion; }
    void SetRowVersion(qint64 v) { fRowVersion = v; }
    // The identity of the row it was read from or written as (-1: not known). An objective deleted and made again
    // under the same level and number is a row of its own whose count starts again: a save over the row found by
    // level and number goes in only when that row is this one.
    qint64 RowId() const { return fRowId; }
    void SetRowId(qint64 v) { fRowId = v; }

private:
    bool LoadOlderRow(TovDataset *dataset, int level, const char *nameColumn, const char *parentColumn,
                      bool withPercent);
    bool CompareChain(const TCourse *other, int level) const;
    TCourse *FirstChild() const;

    TStringListOf<TCourse> fItems{true};
    int fLevel = 0;
    int fParent = 0;
    float fPercent = 0;
    qint64 fRowVersion = -1;
    qint64 fRowId = -1;
};
