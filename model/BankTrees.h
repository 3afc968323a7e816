#pragma once
// A bank's category and objective trees, each read whole in one statement the first time a load of many questions
// asks for a node, and every later look-up of that load answered from them: the questions of one bank share a tree
// of a hundred nodes or so, and asking the database for the same nodes question after question was a third of the
// statements of a whole bank's load. Kept only for the load that made it, so it never stands in for a later read.
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>

class TBankTrees
{
public:
    explicit TBankTrees(const QString &bank);

    const QString &Bank() const { return fBank; }
    // Whether the trees are this bank's (compared without case, as the column compares).
    bool IsOf(const QString &bank) const;

    // The category's stored row whatever its status, as a look-up of the one category gives it; nullptr for none.
    const QSqlRecord *Category(int number);
    // The category and its active ancestors, nearest first, as sp_cat_parent gives them.
    QList<QSqlRecord> CategoryChain(int number);

    struct TObjectiveNode {
        QString Description;
        int Parent = 0;
        float Percent = 0;
        QString Deleted;
    };
    // The objective node of the level and number; nullptr for none.
    const TObjectiveNode *Objective(int level, int number);

private:
    void ReadCategories();
    void ReadObjectives();

    QString fBank;
    bool fCategoriesRead = false;
    bool fObjectivesRead = false;
    QHash<int, QSqlRecord> fCategories;
    QHash<QPair<int, int>, TObjectiveNode> fObjectives;
};
