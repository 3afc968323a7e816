/*
 * Fills a bank's question rows and item rows with values computed from fixed arithmetic, then
 * alters them with a fixed list of statements. Nothing is random or read from the clock, so two
 * databases given the same calls receive the same input. The changes address rows by the numbers
 * the first step wrote, so writing has to come before changing.
 */
#include "tests/data/SchemaWorkload.h"
#include "data/SqlUtils.h"
#include <QVariant>

namespace schemaworkload
{
namespace
{

// Facility, point biserial and discrimination of an item in a sitting: spread over the values the sums treat
// apart (zero, missing, beyond -1 to 1).
QVariantList ItemValues(int question, int sitting, int item)
{
    // Question 1, sitting 3, item 1 gives 31 + 21 + 3 = 55: facility 0, a missing biserial, and a
    // discrimination of -0.3 + 6 / 6 = 0.7.
    const int seed = question * 31 + sitting * 7 + item * 3;
    const QVariant facility = seed % 5 == 0 ? QVariant(0.0) : QVariant(0.05 + (seed % 17) / 20.0);
    // An empty QVariant is bound as NULL. Seeds 78 and 117 give the 1.5; the rest lie between -0.6
    // and 0.4.
    const QVariant biserial = seed % 11 == 0 ? QVariant() : QVariant(seed % 13 == 0 ? 1.5 : -0.6 + (seed % 9) / 8.0);
    const QVariant disc = seed % 4 == 0 ? QVariant(0.0) : QVariant(-0.3 + (seed % 7) / 6.0);
    return {facility, biserial, disc};
}

} // namespace

void WriteStatistics(const QSqlDatabase &db)
{
    ExecSqlValues(db, "INSERT INTO [dbo].[banks] ([filename], [name]) VALUES (?, ?)", {"PARITY", "Parity bank"});
    for (int question = 1; question <= 3; ++question) {
        for (int sitting = 1; sitting <= 3; ++sitting) {
            // Runs from 21 to 63 and differs for each question and sitting.
            const int cands = 20 * sitting + question;
            ExecSqlValues(db,
                          "INSERT INTO [dbo].[mtfst] ([bank], [qnnumber], [version], [testno], [cands], [mean]) "
                          "VALUES (?, ?, 0, ?, ?, ?)",
                          {"PARITY", question, sitting, cands, 0.5 * sitting});
            // Adding 10 gives these questions the numbers 11 to 13, which ChangeStatistics relies
            // on.
            ExecSqlValues(db,
                          "INSERT INTO [dbo].[emst] ([bank], [qnnumber], [version], [testno], [cands], [mean]) "
                          "VALUES (?, ?, 0, ?, ?, ?)",
                          {"PARITY", question + 10, sitting, cands, 0.25 * sitting});
            for (int item = 1; item <= 4; ++item) {
                const QVariantList v = ItemValues(question, sitting, item);
                ExecSqlValues(db,
                              "INSERT INTO [dbo].[mtfitst] ([bank], [qnnumber], [version], [testno], [itemnumber], "
                              "[cands], [facility], [pointbiser], [itemdisc]) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?)",
                              {"PARITY", question, sitting, item, cands, v[0], v[1], v[2]});
                ExecSqlValues(db,
                              "INSERT INTO [dbo].[emitst] ([bank], [qnnumber], [version], [testno], [itemnumber], "
                              "[cands], [facility], [pointbiser], [itemdisc]) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?)",
                              {"PARITY", question + 10, sitting, item, cands, v[0], v[1], v[2]});
            }
        }
    }
}

void ChangeStatistics(const QSqlDatabase &db)
{
    // Hits three rows, one per sitting.
    ExecSqlValues(db, "UPDATE [dbo].[mtfitst] SET [facility] = ? WHERE [qnnumber] = 2 AND [itemnumber] = 3", {0.9});
    ExecSqlValues(db, "UPDATE [dbo].[emitst] SET [pointbiser] = NULL WHERE [testno] = 2", {});
    ExecSqlValues(db, "DELETE FROM [dbo].[mtfitst] WHERE [qnnumber] = 1 AND [testno] = 3 AND [itemnumber] = 1", {});
    // Names the question row only; this statement does not touch the four item rows of that use.
    ExecSqlValues(db, "DELETE FROM [dbo].[emst] WHERE [qnnumber] = 12 AND [testno] = 1", {});
    // The item rows keep sitting 2, so they no longer match their question row by number.
    ExecSqlValues(db, "UPDATE [dbo].[mtfst] SET [testno] = 9 WHERE [qnnumber] = 3 AND [testno] = 2", {});
    // Item rows of a use the question rows do not record count for nothing.
    ExecSqlValues(db,
                  "INSERT INTO [dbo].[mtfitst] ([bank], [qnnumber], [version], [testno], [itemnumber], [cands], "
                  "[facility]) VALUES (?, 1, 0, 99, 1, 500, 1.0)",
                  {"PARITY"});
}

QStringList SumTables()
{
    // Bare names, without the dbo schema the statements above write out.
    return {"mtfitstsum", "emitstsum"};
}

} // namespace schemaworkload
