/*
 * Builds a tree of groups in which the base list holds the children and FParent leads back up.
 * Depth and branch walks recurse down through the children, while the path climbs the parents.
 * Placed questions are kept per row in a map keyed by the column group's address, so a lookup must
 * use the same group object that the placement used.
 */
#include "bankui/OverviewGroup.h"

#include <algorithm>
#include <numeric>

TOverviewGroup::TOverviewGroup(TOverviewGroup *parent) : TStringListOf<TOverviewGroup>(true), FParent(parent)
{
    SetSorted(false);
    SetDuplicates(dupAccept);
}

TOverviewGroup::~TOverviewGroup()
{
    Clear();
}

TOverviewGroup *TOverviewGroup::AddGroup(const QString &key, const QString &displayName)
{
    auto group = std::make_unique<TOverviewGroup>(this);
    group->FDisplayName = displayName;
    // The pointer is taken before the move, which leaves the unique_ptr empty.
    TOverviewGroup *raw = group.get();
    AddObject(key, std::move(group));
    return raw;
}

TOverviewGroup *TOverviewGroup::FindChild(const QString &key) const
{
    for (int i = 0; i < Count(); ++i)
        if (Strings(i).compare(key, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

void TOverviewGroup::AddQuestion(TOverviewGroup *column, TDisplayQuestion *question)
{
    // Placing the same question twice lists it twice. The column's FUsedCount is not touched here,
    // though GetBranches filters on it.
    FQuestions[column].push_back(question);
}

void TOverviewGroup::Clear()
{
    FQuestions.clear();
    TStringListOf<TOverviewGroup>::Clear();
}

int TOverviewGroup::TreeDepth() const
{
    // A childless group gives 0, so a group with a child and a grandchild gets 2: the grandchild
    // returns 0 and the child 1.
    int depth = 0;
    for (int i = 0; i < Count(); ++i)
        if (const TOverviewGroup *child = Items(i))
            depth = std::max(depth, child->TreeDepth() + 1);
    return depth;
}

QString TOverviewGroup::GetTreePath(const QString &separator) const
{
    QStringList names;
    for (const TOverviewGroup *g = this; g; g = g->FParent)
        names.prepend(g->FDisplayName);
    // Only leading empty names go; with "/" the names "", "A", "", "B" give "A//B".
    while (!names.isEmpty() && names.first().isEmpty())
        names.removeFirst();
    return names.join(separator);
}

void TOverviewGroup::GetBranches(std::vector<TOverviewGroup *> &target, bool all) const
{
    for (int i = 0; i < Count(); ++i) {
        TOverviewGroup *child = Items(i);
        if (!child)
            continue;
        if (all || child->FUsedCount > 0)
            target.push_back(child);
        // The descent happens even when the child itself was left out, so a counted group below an
        // uncounted parent is still found.
        child->GetBranches(target, all);
    }
}

const TOverviewQuestions *TOverviewGroup::QuestionsOf(const TOverviewGroup *column) const
{
    const auto found = FQuestions.find(column);
    return found == FQuestions.end() ? nullptr : &found->second;
}

void TOverviewGroup::SortByKey()
{
    // A stable order by key: entries are taken out and put back, objects and all.
    std::vector<int> order(static_cast<std::size_t>(Count()));
    std::iota(order.begin(), order.end(), 0);
    // Positions are sorted, not entries: keys b, A, a turn 0, 1, 2 into 1, 2, 0, because A and a
    // compare equal.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return Strings(a).compare(Strings(b), Qt::CaseInsensitive) < 0; });
    QStringList keys;
    std::vector<TOverviewGroup *> groups;
    for (int i : order) {
        keys << Strings(i);
        groups.push_back(Items(i));
    }
    for (int i = 0; i < Count(); ++i)
        SetObject(i, nullptr);
    // The base Clear is named because this class's own would also drop FQuestions.
    TStringListOf<TOverviewGroup>::Clear();
    for (std::size_t i = 0; i < groups.size(); ++i)
        AddObject(keys[int(i)], std::unique_ptr<TOverviewGroup>(groups[i]));
}
