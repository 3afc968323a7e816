/*
 * Writes the deletion of objective nodes to the database in two stages, and can take the first one
 * back. MarkDeleted flags a row; PurgeDeleted later finds the rows to remove by that flag, so the
 * marking has to come first, and UndoImmediateWrites clears it again. The updates also carry the
 * fragment from RowVersionBump, whose parameters must be bound with the statement.
 */
#include "model/ObjectiveStore.h"

#include "data/DbTransaction.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"

#include <algorithm>

namespace
{

// The old objective columns of a question, from a node's level down.
const char *const kQuestionColumns[] = {"domain_no", "course_no", "skill_no", "subject_no", "objective_no"};

} // namespace

namespace ObjectiveStore
{

bool MarkDeleted(const QString &bank, int level, int number, qint64 rowId)
{
    TSqlParams params{
        {QStringLiteral(":number"), number}, {QStringLiteral(":level"), level}, {QStringLiteral(":bank"), bank}};
    const QString bump = RowVersionBump(params);
    // Both helpers work on params, so they run before it is passed to ExecSql. The fragment for
    // the row follows :bank directly in the text and has to bring its own AND.
    const QString life = RowIdCondition(rowId, params);
    return ExecSql(MainConnection(),
                   QStringLiteral("UPDATE [dbo].[objective] SET [deleted] = 'T', %1 WHERE [number] = :number AND "
                                  "[objlevel] = :level AND [bank] = :bank%2")
                       .arg(bump, life),
                   params)
               .numRowsAffected() > 0;
}

// The node list steers only the clearing of the questions. The two deletes at the end take all
// flagged rows of the bank, even when the list is empty.
void PurgeDeleted(const QString &bank, const std::vector<TPurgedObjective> &nodes)
{
    QSqlDatabase &db = MainConnection();
    TTransaction transaction(db);
    for (const TPurgedObjective &node : nodes) {
        // Keeps the index inside kQuestionColumns: -1 becomes 0 and 7 becomes 4.
        const int level = std::clamp(node.Level, 0, 4);
        QStringList sets;
        // Level 2 clears skill_no, subject_no and objective_no, and leaves domain_no and course_no
        // alone.
        for (int l = level; l < 5; ++l)
            sets << QStringLiteral("[%1] = 0").arg(QLatin1String(kQuestionColumns[l]));
        // The bump is built once per node, and its parameters are added to those of each question
        // below.
        TSqlParams bumpParams;
        sets << RowVersionBump(bumpParams);
        const QString sql = QStringLiteral("UPDATE [dbo].[qn] SET ") + sets.join(QStringLiteral(", ")) +
                            QStringLiteral(" WHERE [number] = :number AND [bank] = :bank");
        for (const QString &number : node.Questions)
            ExecSql(db, sql,
                    TSqlParams{{QStringLiteral(":number"), number.toInt()}, {QStringLiteral(":bank"), bank}} +
                        bumpParams);
    }
    // The links go with their nodes: a node's number is taken again by the next node of its level, which would
    // otherwise inherit the purged node's questions.
    ExecSql(db,
            QStringLiteral("DELETE FROM [dbo].[qnobjective] WHERE [bank] = :bank AND ([objlevel], [objnumber]) IN "
                           "(SELECT [objlevel], [number] FROM [dbo].[objective] WHERE [bank] = :bank2 AND "
                           "[deleted] = 'T')"),
            {{QStringLiteral(":bank"), bank}, {QStringLiteral(":bank2"), bank}});
    // Has to come after the links: their delete finds its nodes through these flagged rows.
    ExecSql(db, QStringLiteral("DELETE FROM [dbo].[objective] WHERE [bank] = :bank AND [deleted] = 'T'"),
            {{QStringLiteral(":bank"), bank}});
    // An exception from a statement above leaves before this point, so the commit is not reached.
    transaction.Commit();
}

void UndoImmediateWrites(const QString &bank, const TObjectiveKeys &marked, const TObjectiveKeys &stored)
{
    QSqlDatabase &db = MainConnection();
    TTransaction transaction(db);
    for (const auto &[level, number] : marked) {
        // Built anew for each key, because RowVersionBump works on the list too.
        TSqlParams params{
            {QStringLiteral(":number"), number}, {QStringLiteral(":level"), level}, {QStringLiteral(":bank"), bank}};
        const QString bump = RowVersionBump(params);
        ExecSql(db,
                QStringLiteral("UPDATE [dbo].[objective] SET [deleted] = 'F', %1 WHERE [number] = :number AND "
                               "[objlevel] = :level AND [bank] = :bank")
                    .arg(bump),
                params);
    }
    // Rows are removed whatever their flag, so a key in both lists is first made live and then
    // deleted.
    for (const auto &[level, number] : stored)
        ExecSql(
            db,
            QStringLiteral("DELETE FROM [dbo].[objective] WHERE [number] = :number AND [objlevel] = :level AND "
                           "[bank] = :bank"),
            {{QStringLiteral(":number"), number}, {QStringLiteral(":level"), level}, {QStringLiteral(":bank"), bank}});
    transaction.Commit();
}

} // namespace ObjectiveStore
