/*
 * Counts a user status's undeleted questions with one aggregate query.
 */
#include "data/StatusUse.h"

#include "data/SqlUtils.h"
#include "util/TLHVDefs.h"

#include <QSqlQuery>

int CountQuestionsWithStatus(const QSqlDatabase &db, int statusNumber)
{
    // Without the IS NULL test, questions with no status would drop out, since NULL <> ? is never
    // true.
    QSqlQuery q = ExecSqlValues(db,
                                "SELECT COUNT(*) FROM [dbo].[qn] WHERE ([status] IS NULL OR [status] <> ?) "
                                "AND [userst] = ?",
                                {int(qstDeleted), statusNumber});
    return q.next() ? q.value(0).toInt() : 0;
}
