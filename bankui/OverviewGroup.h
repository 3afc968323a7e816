#pragma once
// A node of the bank overview's column tree or row list. Its entries are its child groups (key text and group,
// owned, in the order added). A row group also holds, per column group, the questions placed in that row and
// column; a column group counts how many placements it received.
#include "util/TypedStringList.h"

#include <QString>

#include <unordered_map>
#include <vector>

class TDisplayQuestion;

// The questions of one row and column, in the order placed; the question list owns them.
using TOverviewQuestions = std::vector<TDisplayQuestion *>;

class TOverviewGroup : public TStringListOf<TOverviewGroup>
{
public:
    explicit TOverviewGroup(TOverviewGroup *parent = nullptr);
    ~TOverviewGroup() override;

    // A new child group at the end; returns it.
    TOverviewGroup *AddGroup(const QString &key, const QString &displayName);
    // The first child whose key equals key (ignoring case, as the list compares); nullptr when none.
    TOverviewGroup *FindChild(const QString &key) const;
    // Places the question under the column group in this row; the column's list is made on first use.
    void AddQuestion(TOverviewGroup *column, TDisplayQuestion *question);
    // Frees the children and every question list.
    void Clear();
    // The length of the longest chain of groups below this one (0 without children).
    int TreeDepth() const;
    // The display names from the topmost non-empty one down to this group, joined by separator.
    QString GetTreePath(const QString &separator) const;
    // Appends every descendant in tree order, parents before children; with all off only those counted.
    void GetBranches(std::vector<TOverviewGroup *> &target, bool all) const;
    // The questions placed in this row under the column; nullptr when none.
    const TOverviewQuestions *QuestionsOf(const TOverviewGroup *column) const;
    // Sorts the children by key (ignoring case); equal keys keep their order.
    void SortByKey();

    QString FDisplayName;
    TOverviewGroup *FParent = nullptr;
    std::unordered_map<const TOverviewGroup *, TOverviewQuestions> FQuestions;
    int FUsedCount = 0;
};
