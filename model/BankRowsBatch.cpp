/*
 * Reads the rows of many questions of one bank and version together and then hands them out
 * question by question. Each kind of data is fetched at its first request and kept as long as the
 * batch lives, so later changes in the database do not show. Rows() lends out one recordset per
 * combination of table, condition and order, so asking it for another question replaces the rows
 * the previous caller was given.
 */
#include "model/BankRowsBatch.h"

#include "model/Bank.h"
#include "model/BankTrees.h"
#include "model/ItemListsBatch.h"

#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>
#include <optional>

// The result of one statement, split by question number; each row holds its values in the order of
// Names.
struct TBankRowsBatch::TTableRows {
    QStringList Names;
    std::map<int, QVector<QVector<QVariant>>> ByNumber;
    // The questions load one after another, so one recordset serves them all, opened on the rows of the question
    // that asks: its fields are made once per table instead of once per question.
    TRecordset Current;
    // Empty until a question has been opened, so the first request never matches and always opens
    // the recordset.
    std::optional<int> CurrentNumber;
};

TBankRowsBatch::TBankRowsBatch(const QString &bank, int version, const QList<int> &numbers, int level)
    : fBank(bank.trimmed()), fVersion(version), fRichTexts(level != llAnswerKeys)
{
    // Repeats are dropped and the first order is kept: 7, 3, 7 becomes 7, 3.
    for (int number : numbers)
        if (!fCovered.contains(number)) {
            fCovered.insert(number, true);
            fNumbers << number;
        }
}

TBankRowsBatch::~TBankRowsBatch() = default;

TBankTrees &TBankRowsBatch::Trees()
{
    if (!fTrees)
        fTrees = std::make_unique<TBankTrees>(fBank);
    return *fTrees;
}

TCustomBank *TBankRowsBatch::Bank()
{
    if (!fBankRead) {
        // Set before the attempt, so a failed load is not tried again and later calls return null
        // as well.
        fBankRead = true;
        // A TCustomBank, because loading a TBank would make it the current bank of the settings
        // object.
        auto bank = std::make_unique<TCustomBank>();
        if (bank->LoadFromDatabase(MainConnection(), fBank))
            fBankRow = std::move(bank);
    }
    return fBankRow.get();
}

TItemListsBatch &TBankRowsBatch::Lists(int number)
{
    if (!fListsRead) {
        fLists = TItemListsBatch::ReadMany(fBank, fVersion, fNumbers, &Trees());
        fListsRead = true;
    }
    // The look-up creates an empty entry for an unknown number; the lists read for it stay there,
    // so asking again costs no further read.
    auto &lists = fLists[number];
    // Not a covered question: its own lists, read when asked.
    if (!lists)
        lists = std::make_unique<TItemListsBatch>(fBank, number, fVersion);
    return *lists;
}

const QList<TBankRowsBatch::TObjectiveLink> &TBankRowsBatch::Objectives(int number)
{
    // Unlike Lists(), this has no separate read for a question outside the batch: it gets the same
    // empty list as a question without links.
    if (!fObjectivesRead && !fNumbers.isEmpty()) {
        const QSqlDatabase &db = MainConnection();
        QSqlQuery q = ExecKeptSql(db,
                                  QStringLiteral("SELECT [qnnumber], [courseref], [objlevel], [objnumber] FROM "
                                                 "[dbo].[qnobjective] WHERE [qnversion] = :v AND [bank] = :b AND "
                                                 "[itemnumber] = -1 AND [qnnumber] IN (%1) ORDER BY [qnnumber], "
                                                 "[qnversion], [courseref], [objlevel]")
                                      .arg(NumberListSelect(db, QStringLiteral(":ns"))),
                                  {{QStringLiteral(":v"), fVersion},
                                   {QStringLiteral(":b"), fBank},
                                   {QStringLiteral(":ns"), NumberListValue(fNumbers)}});
        while (q.next())
            fObjectives[q.value(0).toInt()].append({q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()});
        q.finish();
    }
    fObjectivesRead = true;
    static const QList<TObjectiveLink> none;
    // Looks up without inserting; the static empty list keeps the returned reference valid after
    // the call.
    const auto it = fObjectives.constFind(number);
    return it == fObjectives.constEnd() ? none : *it;
}

bool TBankRowsBatch::Covers(const QString &bank, int number, int version) const
{
    // Worth asking before Rows(), where a question outside the batch looks just like one that has
    // no rows.
    return version == fVersion && fCovered.contains(number) && bank.trimmed().compare(fBank, Qt::CaseInsensitive) == 0;
}

TRecordset &TBankRowsBatch::Rows(const QString &table, const QString &condition, const QString &order, int number)
{
    // Only the table name is folded to lower case; a condition or order spelled differently counts
    // as another entry and is read again.
    const QString key = table.toLower() + QLatin1Char('|') + condition + QLatin1Char('|') + order;
    auto it = fTables.find(key);
    if (it == fTables.end()) {
        auto rows = std::make_unique<TTableRows>();
        rows->Current.SetUpdateTable(table);
        if (!fNumbers.isEmpty()) {
            const QSqlDatabase &db = MainConnection();
            // The rows go straight from the statement to their question: a recordset of them all in between
            // would copy every value once more.
            QString columns = QStringLiteral("*");
            if (!fRichTexts) {
                // Every column is still there, so each style reads its row as it always does; the texts, feedback
                // and pictures, the bulk of a row, are neither sent nor decoded.
                static const QStringList unread = {QStringLiteral("text"), QStringLiteral("feedback"),
                                                   QStringLiteral("negfeedback"), QStringLiteral("image")};
                QStringList list;
                // A blanked column keeps its name and place, so look-ups by field name still work
                // and merely find NULL.
                for (const QString &column : TableColumns(db, table))
                    list << (unread.contains(column, Qt::CaseInsensitive) ? QStringLiteral("NULL AS [%1]").arg(column)
                                                                          : QStringLiteral("[%1]").arg(column));
                columns = list.join(QStringLiteral(", "));
            }
            QSqlQuery all =
                ExecKeptSql(db,
                            QStringLiteral("SELECT %1 FROM [dbo].[%2] WHERE [bank] = :b AND [version] = :v AND "
                                           "[qnnumber] IN (%3)%4 ORDER BY [qnnumber]%5")
                                .arg(columns, table, NumberListSelect(db, QStringLiteral(":ns")),
                                     condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition,
                                     order.isEmpty() ? QString() : QStringLiteral(", ") + order),
                            {{QStringLiteral(":b"), fBank},
                             {QStringLiteral(":v"), fVersion},
                             {QStringLiteral(":ns"), NumberListValue(fNumbers)}});
            const QSqlRecord record = all.record();
            for (int i = 0; i < record.count(); ++i)
                rows->Names << record.fieldName(i);
            const int numberColumn = record.indexOf(QStringLiteral("qnnumber"));
            const int columnCount = int(rows->Names.size());
            while (all.next()) {
                QVector<QVariant> row(columnCount);
                for (int i = 0; i < columnCount; ++i)
                    row[i] = all.value(i);
                // The statement sorts by question first and then by the requested order, so
                // appending keeps that order within each question.
                rows->ByNumber[row.at(numberColumn).toInt()].push_back(std::move(row));
            }
            all.finish();
        }
        it = fTables.emplace(key, std::move(rows)).first;
    }
    TTableRows &rows = *it->second;
    // Reopens only when the question changes: requests for 12, 12 and 15 open twice. A number
    // without rows opens an empty set that still has the column names.
    if (rows.CurrentNumber != number) {
        const auto found = rows.ByNumber.find(number);
        rows.Current.OpenRows(rows.Names, found == rows.ByNumber.end() ? QVector<QVector<QVariant>>() : found->second);
        rows.CurrentNumber = number;
    }
    // Needed even when nothing was reopened, since an earlier caller may have left the recordset
    // on a later row.
    rows.Current.First();
    return rows.Current;
}
