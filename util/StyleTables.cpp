/*
 * Gathers the database table names of a question style from eight arrays indexed by style, four
 * for its rows and four for the statistics. StyleRowTables collects them for one style, and
 * QuestionRowTables joins the results over all styles.
 */
#include "util/StyleTables.h"

// constinit fills these arrays before any dynamic initialisation, so static objects elsewhere can
// read them while they are being constructed.
constinit const TQuestionStyleTable StyleOptionTableNames({"", "", "", "", "", "emop", "", "", "", ""});
constinit const TQuestionStyleTable StyleResponseTableNames({"", "", "", "", "", "emresp", "", "", "osceresp", ""});
constinit const TQuestionStyleTable StyleOptionStatsTableNames({"", "", "", "", "", "emopst", "", "", "", ""});
constinit const TQuestionStyleTable StyleResponseStatsTableNames({"", "", "", "", "", "", "", "", "oscerespst", ""});

QStringList StyleRowTables(TQuestionStyle style)
{
    QStringList tables;
    for (const TQuestionStyleTable *names :
         {&StyleTableNames, &StyleItemTableNames, &StyleOptionTableNames, &StyleResponseTableNames,
          &StyleStatsTableNames, &StyleItemStatsTableNames, &StyleOptionStatsTableNames, &StyleResponseStatsTableNames})
        if (const QString table = (*names)[style]; !table.isEmpty())
            tables.append(table);
    return tables;
}

const QStringList &QuestionRowTables()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList tables = [] {
        QStringList all;
        for (int s = qsNone; s < QuestionStyleCount; ++s)
            for (const QString &table : StyleRowTables(TQuestionStyle(s)))
                if (!all.contains(table))
                    all.append(table);
        return all;
    }();
    return tables;
}

QStringList QuestionStatsTables()
{
    QStringList tables;
    for (int s = qsNone; s < QuestionStyleCount; ++s)
        if (const QString table = StyleStatsTableNames[s]; !table.isEmpty() && !tables.contains(table))
            tables.append(table);
    return tables;
}
