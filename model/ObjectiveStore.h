#pragma once
// The writes of the objectives window that go straight to the bank's objective rows and the questions filed
// under them: marking a node deleted at once, purging the deleted nodes on save, and undoing the writes made at
// once when the window's edits are abandoned. Each purge and each undo is one transaction on the main
// connection.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// A deleted node about to be purged: its level and the numbers of the questions below it.
struct TPurgedObjective {
    int Level = 0;
    QStringList Questions;
};

// (level, number) of an objective row.
using TObjectiveKeys = std::vector<std::pair<int, int>>;

namespace ObjectiveStore
{
// Marks the node deleted. Given the identity of the row it was read from, only that row: one another user deleted
// and made again under the same level and number since is theirs, and stays. Gives whether a row was marked.
bool MarkDeleted(const QString &bank, int level, int number, qint64 rowId = -1);
// Clears the questions' objective columns from each node's level down, then removes the bank's deleted nodes
// and their question links.
void PurgeDeleted(const QString &bank, const std::vector<TPurgedObjective> &nodes);
// Makes the marked nodes live again and removes the rows stored at once.
void UndoImmediateWrites(const QString &bank, const TObjectiveKeys &marked, const TObjectiveKeys &stored);
} // namespace ObjectiveStore
