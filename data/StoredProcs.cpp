/*
 * Answers hierarchical reads over categories and objectives with recursive queries, and reorders,
 * copies or deletes the rows of exam versions. The walks climb or descend one parent link per
 * step, carry a distance, depth or level as they go, and are cut off by a shared depth limit. They
 * pass through a helper that numbers the placeholders, copies the rows into memory and closes the
 * read. The exam procedures run statements directly inside a transaction, which they commit as
 * their last database step, so question rows and item rows change together.
 */
#include "data/StoredProcs.h"
#include "data/DbTransaction.h"
#include "data/ExamKey.h"
#include "data/RowVersion.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "util/Exceptions.h"
#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

namespace
{

// A parent chain that loops back on itself would otherwise never end; no real tree is this deep.
constexpr int MaxDepth = 100;

// Values are matched to the question marks by position, so a caller that builds SQL in pieces has
// to append the values in the order the placeholders appear in the finished text.
QSqlQuery Run(const QSqlDatabase &db, const QString &bracketSql, const QVariantList &values = {})
{
    return ExecSqlValues(db, bracketSql, values);
}

// Copies the remaining records out of the query, so the result no longer depends on the query
// staying open. The caller must not have stepped past a row it still wants.
QList<QSqlRecord> Rows(QSqlQuery &q)
{
    QList<QSqlRecord> rows;
    while (q.next())
        rows << q.record();
    return rows;
}

// Every row of a read, through the connection's kept statements: the category walks run for each category a
// question or list reads, and a statement prepared afresh costs a server two more round trips each time. The
// query is finished here, so keeping its statement holds no read open.
QList<QSqlRecord> KeptRows(const QSqlDatabase &db, const QString &bracketSql, const QVariantList &values)
{
    QString sql;
    TSqlParams params;
    bool quoted = false;
    // Turns each question mark into a named parameter while leaving quoted text alone. With one
    // value, "a = ? AND b = '?'" becomes "a = :v0 AND b = '?'". A doubled quote inside a literal
    // flips the flag twice, so the scan is still inside the literal afterwards.
    for (const QChar c : bracketSql) {
        if (c == u'\'')
            quoted = !quoted;
        if (c != u'?' || quoted) {
            sql += c;
            continue;
        }
        // The parameters gathered so far give the next number, which is also the position of its
        // value. Checking it here stops the read past the end of the values before it happens.
        const qsizetype index = params.size();
        if (index >= values.size())
            throw EDatabaseError(QStringLiteral("A statement names more values than it was given."));
        const QString name = QStringLiteral(":v%1").arg(index);
        sql += name;
        params.append({name, values.at(index)});
    }
    // The loop catches too few values; this catches a surplus, which would otherwise be dropped
    // without notice and hide a mismatch between the SQL and its caller.
    if (params.size() != values.size())
        throw EDatabaseError(QStringLiteral("A statement names fewer values than it was given."));
    QSqlQuery q = ExecKeptSql(db, sql, params);
    QList<QSqlRecord> rows = Rows(q);
    q.finish();
    return rows;
}

// Ordering of computed text without regard to case, as the stored text compares.
QString CaseFreeOrder(const QSqlDatabase &db, const QString &column)
{
    // SQLite's NOCASE folds only the ASCII letters, so accented letters that differ in case still
    // sort apart there.
    return TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::SQLite ? column + " COLLATE NOCASE"
                                                                         : "lower(" + column + ")";
}

// Starts from the active categories linked to the question and climbs through the parents. If
// category 5 is linked, with parent 2 under parent 1, the rows are 5, 2 and 1 at distances 0, 1
// and 2. An inactive category ends its branch, even when active ancestors stand above it. The item
// number of the link travels upward, so ancestors reached through different items stay separate
// rows, while DISTINCT folds those reached twice at the same distance through the same item. The
// distance test lets a row at 99 produce one at 100, and nothing beyond.
QString QnCatWalkSql()
{
    return QStringLiteral(
               "WITH RECURSIVE [walk] ([bank], [number], [version], [catnumber], [catlevel], [itemnumber], [parent], "
               "[description], [distance]) AS ("
               " SELECT c.[bank], q.[number], q.[version], c.[catnumber], c.[catlevel], l.[itemnumber], c.[parent],"
               " c.[description], 0"
               " FROM [dbo].[qn] q"
               " JOIN [dbo].[qncat] l ON l.[bank] = q.[bank] AND l.[qnnumber] = q.[number] AND l.[qnversion] = "
               "q.[version]"
               " JOIN [dbo].[cat] c ON c.[bank] = l.[bank] AND c.[catnumber] = l.[catnumber] AND c.[status] = 1"
               " WHERE q.[bank] = ? AND q.[number] = ? AND q.[version] = ?"
               " UNION ALL"
               " SELECT c.[bank], w.[number], w.[version], c.[catnumber], c.[catlevel], w.[itemnumber], c.[parent],"
               " c.[description], w.[distance] + 1"
               " FROM [walk] w JOIN [dbo].[cat] c ON c.[bank] = w.[bank] AND c.[catnumber] = w.[parent] AND c.[status] "
               "= 1"
               " WHERE w.[distance] < %1 AND w.[parent] <> w.[catnumber])"
               " SELECT DISTINCT [bank], [number], [version], [catnumber], [catlevel], [itemnumber], [parent],"
               " [description], [distance] FROM [walk]"
               " ORDER BY [distance], [catnumber], [itemnumber]")
        .arg(MaxDepth);
}

// Tells apart the two reasons for an empty category walk: a question without active categories,
// and a question that is not there at all.
bool QuestionExists(const QSqlDatabase &db, const QString &bank, int qnnumber, int qnversion)
{
    QSqlQuery q = Run(db, "SELECT 1 FROM [dbo].[qn] WHERE [bank] = ? AND [number] = ? AND [version] = ?",
                      {bank, qnnumber, qnversion});
    return q.next();
}

// The walk of one question; a question without an active category gets its one row of number and version.
QList<QSqlRecord> QnCatWalk(const QSqlDatabase &db, const QString &bank, int qnnumber, int qnversion)
{
    QList<QSqlRecord> rows = KeptRows(db, QnCatWalkSql(), {bank, qnnumber, qnversion});
    if (rows.isEmpty() && QuestionExists(db, bank, qnnumber, qnversion)) {
        QSqlRecord row;
        // The names and their order repeat the select list of the walk, so callers can treat this
        // row like a real one. A column added to the walk has to be added here too. Fields that
        // get no value below stay null, the bank included, and the XML function relies on that to
        // leave them out.
        const QList<QPair<QString, QMetaType::Type>> fields = {
            {"bank", QMetaType::QString},  {"number", QMetaType::Int},          {"version", QMetaType::Int},
            {"catnumber", QMetaType::Int}, {"catlevel", QMetaType::Int},        {"itemnumber", QMetaType::Int},
            {"parent", QMetaType::Int},    {"description", QMetaType::QString}, {"distance", QMetaType::Int}};
        for (const auto &[name, type] : fields)
            row.append(QSqlField(name, QMetaType(type)));
        row.setValue("number", qnnumber);
        row.setValue("version", qnversion);
        row.setValue("distance", 0);
        rows << row;
    }
    return rows;
}

// Works in one pass over the source, so the ampersand of an entity just written is never escaped
// again: "a<b & c" gives "a&lt;b &amp; c". Quotes pass unchanged, which suits element content but
// not attribute values.
QString XmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

bool IsSqlNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

// Runs the same walk as the XML function and then drops the level column, which only that function
// passes on. The removal goes by name and also fits the substitute row, because that row carries
// the same fields.
QList<QSqlRecord> sp_qncat(const QSqlDatabase &db, const QString &bank, int qnnumber, int qnversion)
{
    QList<QSqlRecord> rows = QnCatWalk(db, bank, qnnumber, qnversion);
    for (QSqlRecord &row : rows)
        row.remove(row.indexOf("catlevel"));
    return rows;
}

// Walks downward. The starting number is carried unchanged in every row while the child column
// moves, so 1 above 2 above 3 gives children 1, 2 and 3 at distances 0, 1 and 2, all with category
// number 1. An inactive category hides its whole subtree, and an inactive start gives no rows. The
// test against self-parenting keeps a category from being found as its own child.
QList<QSqlRecord> sp_cat(const QSqlDatabase &db, const QString &bank, int catnumber)
{
    return KeptRows(
        db,
        QStringLiteral("WITH RECURSIVE [tree] ([bank], [catnumber], [child], [description], [distance]) AS ("
                       " SELECT c.[bank], c.[catnumber], c.[catnumber], c.[description], 0 FROM [dbo].[cat] c"
                       " WHERE c.[bank] = ? AND c.[catnumber] = ? AND c.[status] = 1"
                       " UNION ALL"
                       " SELECT t.[bank], t.[catnumber], c.[catnumber], c.[description], t.[distance] + 1"
                       " FROM [tree] t JOIN [dbo].[cat] c ON c.[bank] = t.[bank] AND c.[parent] = t.[child]"
                       " AND c.[catnumber] <> c.[parent] AND c.[status] = 1"
                       " WHERE t.[distance] < %1)"
                       " SELECT DISTINCT [bank], [catnumber], [child], [description], [distance] FROM [tree]"
                       " ORDER BY [distance], [child]")
            .arg(MaxDepth),
        {bank, catnumber});
}

// Climbs from one category, taking every column from the category reached at each step. A category
// that is its own parent ends the chain at once. A longer loop ends only at the depth limit: if 2
// and 3 are each other's parent, they alternate from distance 0 to 100. CategoryParentChain
// repeats these rules in memory, so a change to one must be made in the other.
QList<QSqlRecord> sp_cat_parent(const QSqlDatabase &db, const QString &bank, int catnumber)
{
    return KeptRows(
        db,
        QStringLiteral("WITH RECURSIVE [chain] ([id], [bank], [catnumber], [catlevel], [catorder], [parent],"
                       " [description], [status], [distance]) AS ("
                       " SELECT c.[id], c.[bank], c.[catnumber], c.[catlevel], c.[catorder], c.[parent],"
                       " c.[description], c.[status], 0 FROM [dbo].[cat] c"
                       " WHERE c.[bank] = ? AND c.[catnumber] = ? AND c.[status] = 1"
                       " UNION ALL"
                       " SELECT c.[id], c.[bank], c.[catnumber], c.[catlevel], c.[catorder], c.[parent],"
                       " c.[description], c.[status], h.[distance] + 1"
                       " FROM [chain] h JOIN [dbo].[cat] c ON c.[bank] = h.[bank] AND c.[catnumber] = h.[parent]"
                       " AND c.[status] = 1"
                       " WHERE h.[distance] < %1 AND h.[parent] <> h.[catnumber])"
                       " SELECT [id], [bank], [catnumber], [catlevel], [catorder], [parent], [description], [status],"
                       " [distance] FROM [chain] ORDER BY [distance]")
            .arg(MaxDepth),
        {bank, catnumber});
}

QList<QSqlRecord> CategoryParentChain(const QHash<int, QSqlRecord> &categories, int catnumber)
{
    // As the recursive walk: each step joins the one row of the parent's number while it is active, never past
    // the depth limit, and a category that is its own parent ends the chain.
    const auto active = [&categories](int number) -> const QSqlRecord * {
        // Gives a pointer into the caller's hash, or null when the number is missing or its
        // category is not active; either case ends the chain. The pointers hold only while the
        // hash stays unchanged, which is so for the length of this function.
        const auto it = categories.constFind(number);
        return it != categories.constEnd() && it->value(QStringLiteral("status")).toInt() == 1 ? &*it : nullptr;
    };
    QList<QSqlRecord> chain;
    const QSqlRecord *at = active(catnumber);
    for (int distance = 0; at; ++distance) {
        chain << *at;
        const int number = at->value(QStringLiteral("catnumber")).toInt();
        const QVariant parentValue = at->value(QStringLiteral("parent"));
        const int parent = parentValue.toInt();
        // The row is added before this test, so a category at distance 100 is still returned but
        // its parent is not looked up, just as in the SQL walk. The null test is needed because
        // toInt turns a NULL parent into 0, which could match a real category numbered 0, whereas
        // a NULL never joins in SQL.
        if (distance >= MaxDepth || parentValue.isNull() || parent == number)
            break;
        at = active(parent);
    }
    return chain;
}

// Begins with the children of the root, so the root itself is neither returned nor required to
// exist or be active. A child "Lights" under "Rules" gets the path "Rules\Lights". Missing
// descriptions count as empty text, because joining a NULL would make the path of the whole
// subtree NULL. The casts give the path the same type in both halves of the recursion. Depth
// serves only to stop the walk and is left out of the result.
QList<QSqlRecord> sp_bankcat(const QSqlDatabase &db, const QString &bank, int catroot)
{
    return KeptRows(
        db,
        QStringLiteral("WITH RECURSIVE [tree] ([bank], [catnumber], [catlevel], [catorder], [parent], [description],"
                       " [path], [depth]) AS ("
                       " SELECT c.[bank], c.[catnumber], c.[catlevel], c.[catorder], c.[parent], c.[description],"
                       " CAST(COALESCE(c.[description], '') AS TEXT), 0 FROM [dbo].[cat] c"
                       " WHERE c.[bank] = ? AND c.[parent] = ? AND c.[catnumber] <> c.[parent] AND c.[status] = 1"
                       " UNION ALL"
                       " SELECT c.[bank], c.[catnumber], c.[catlevel], c.[catorder], c.[parent], c.[description],"
                       " CAST(t.[path] || '\\' || COALESCE(c.[description], '') AS TEXT), t.[depth] + 1"
                       " FROM [tree] t JOIN [dbo].[cat] c ON c.[bank] = t.[bank] AND c.[parent] = t.[catnumber]"
                       " AND c.[catnumber] <> c.[parent] AND c.[status] = 1"
                       " WHERE t.[depth] < %1)"
                       " SELECT [bank], [catnumber], [catlevel], [catorder], [parent], [description], [path]"
                       " FROM [tree] ORDER BY [catorder], [catnumber]")
            .arg(MaxDepth),
        {bank, catroot});
}

// Needs no depth column, since each child must sit exactly one level below its parent. That also
// rules out loops: returning to an earlier objective would need a lower level than the step
// allows. An objective whose stored level skips a number is left out together with everything
// below it. Ordering by path puts a parent ahead of its children, with level and number settling
// equal paths.
QList<QSqlRecord> sp_bankobjectives(const QSqlDatabase &db, const QString &bank)
{
    return KeptRows(
        db,
        QStringLiteral("WITH RECURSIVE [tree] ([bank], [number], [objlevel], [parent], [description], [path]) AS ("
                       " SELECT o.[bank], o.[number], o.[objlevel], o.[parent], o.[description],"
                       " CAST(COALESCE(o.[description], '') AS TEXT) FROM [dbo].[objective] o"
                       " WHERE o.[bank] = ? AND o.[parent] = 0 AND o.[objlevel] = 0 AND o.[deleted] = 'F'"
                       " UNION ALL"
                       " SELECT o.[bank], o.[number], o.[objlevel], o.[parent], o.[description],"
                       " CAST(t.[path] || '\\' || COALESCE(o.[description], '') AS TEXT)"
                       " FROM [tree] t JOIN [dbo].[objective] o ON o.[bank] = t.[bank] AND o.[parent] = t.[number]"
                       " AND o.[objlevel] = t.[objlevel] + 1 AND o.[deleted] = 'F'"
                       " WHERE t.[objlevel] < %1)"
                       " SELECT [bank], [number], [objlevel], [parent], [description], [path] FROM [tree]"
                       " ORDER BY %2, [objlevel], [number]")
            .arg(MaxDepth)
            .arg(CaseFreeOrder(db, "[path]")),
        {bank});
}

std::optional<QString> fn_qncatxml(const QSqlDatabase &db, const QVariant &bank, const QVariant &qnnumber,
                                   const QVariant &qnversion)
{
    // Has to come before the conversions below, which would turn a NULL number into 0 and look up
    // a different question.
    if (IsSqlNull(bank) || IsSqlNull(qnnumber) || IsSqlNull(qnversion))
        return std::nullopt;
    const QList<QSqlRecord> rows = QnCatWalk(db, bank.toString(), qnnumber.toInt(), qnversion.toInt());
    if (rows.isEmpty())
        return std::nullopt;
    QString xml;
    for (const QSqlRecord &row : rows) {
        // A null column yields no element at all, not an empty one. For a question without active
        // categories the text therefore holds just its number, version and distance. Elements
        // follow the column order of the walk.
        for (int i = 0; i < row.count(); ++i) {
            if (row.isNull(i))
                continue;
            const QString name = row.fieldName(i);
            xml += '<' + name + '>' + XmlEscaped(row.value(i).toString()) + "</" + name + '>';
        }
    }
    return xml;
}

// Randomness works on two levels: a shuffled rank orders the distinct bank questions, and a random
// tie-break orders the rows that share one. The old numbers are then mapped to new ones, first for
// the question rows and afterwards for the items that refer to them.
void sp_ExamRandomize(QSqlDatabase &db, int examNo, int examVersion, QRandomGenerator *random)
{
    QRandomGenerator &rng = random ? *random : *QRandomGenerator::global();
    struct Row {
        // Identifies the row during the update, because the question number is the very value
        // being changed.
        QVariant rid;
        int oldNumber;
        int question; // index of its bank question
        quint32 tieBreak;
    };

    TTransaction transaction(db);
    std::vector<Row> rows;
    QHash<QString, int> questionIndex;
    {
        // The fixed order of this read makes the outcome repeatable when the caller passes a
        // generator with a known seed. The enclosing block destroys the query before the updates
        // begin.
        QSqlQuery q = Run(db,
                          "SELECT [rid], [examqnno], [bankname], [bankqnno] FROM [dbo].[examqn]"
                          " WHERE [examno] = ? AND [version] = ? ORDER BY [examqnno], [rid]",
                          {examNo, examVersion});
        while (q.next()) {
            // Bank names compare without regard to case, as everywhere in the schema.
            const QString key = q.value(2).toString().toUpper() + '\x1f' +
                                (q.value(3).isNull() ? QStringLiteral("null") : q.value(3).toString());
            // A bank question seen for the first time takes the next free index, and a repeat
            // takes the one it already has: questions A, B, A get 0, 1, 0. The separator character
            // in the key keeps a bank name that ends in digits from running into the question
            // number.
            const int index = static_cast<int>(questionIndex.size());
            const auto it = questionIndex.constFind(key);
            rows.push_back({q.value(0), q.value(1).toInt(), it == questionIndex.constEnd() ? index : it.value(), 0});
            if (it == questionIndex.constEnd())
                questionIndex.insert(key, index);
        }
    }
    // After the shuffle, rank[q] is the place of question q. With ranks 2, 0, 1 the order is
    // question 1, then 2, then 0. Ranks are a permutation, so no two questions share one and the
    // rows of a question end up next to each other.
    std::vector<int> rank(questionIndex.size());
    for (size_t i = 0; i < rank.size(); ++i)
        rank[i] = static_cast<int>(i);
    std::shuffle(rank.begin(), rank.end(), rng);
    for (Row &row : rows)
        row.tieBreak = rng.generate();
    std::vector<Row> ordered = rows;
    // Should two rows of a question draw the same tie-break, the stable sort leaves them in the
    // order they were read, so the result stays well defined.
    std::stable_sort(ordered.begin(), ordered.end(), [&rank](const Row &a, const Row &b) {
        if (rank[a.question] != rank[b.question])
            return rank[a.question] < rank[b.question];
        return a.tieBreak < b.tieBreak;
    });

    QHash<int, int> newNumberOf;
    for (size_t i = 0; i < ordered.size(); ++i) {
        // Positions run through the whole shuffled list from 1. The version part comes from the
        // row's own old number, so the row changes its position but stays in its block.
        const int position = static_cast<int>(i) + 1;
        const int newNumber = ExamKey::StoredNumber(ExamKey::Version(ordered[i].oldNumber), position);
        newNumberOf.insert(ordered[i].oldNumber, newNumber);
        QVariantList values{newNumber, ExamKey::Position(newNumber)};
        const QString bump = RowVersionBumpValues(values);
        // The row id goes in last, because its placeholder stands after the bump text in the
        // statement.
        values << ordered[i].rid;
        Run(db, "UPDATE [dbo].[examqn] SET [examqnno] = ?, [exqnno] = ?, " + bump + " WHERE [rid] = ?", values);
    }

    // Items are moved by row, so a number already taken by another question cannot be caught twice.
    std::vector<std::pair<QVariant, int>> items;
    {
        // Every item's old number is collected before the first item is updated, so the lookups
        // below see only numbers from before the shuffle.
        QSqlQuery q = Run(db, "SELECT [rid], [examqnno] FROM [dbo].[examitem] WHERE [examno] = ? AND [version] = ?",
                          {examNo, examVersion});
        while (q.next())
            items.emplace_back(q.value(0), q.value(1).toInt());
    }
    for (const auto &[rid, oldNumber] : items) {
        // If old 1 becomes 2 and old 2 becomes 1, each item moves exactly once. An item whose
        // number belongs to no question row of this version keeps it.
        const auto it = newNumberOf.constFind(oldNumber);
        if (it != newNumberOf.constEnd())
            Run(db, "UPDATE [dbo].[examitem] SET [examqnno] = ? WHERE [rid] = ?", {it.value(), rid});
    }
    // Reached only when every update went through, so questions are never left renumbered without
    // their items.
    transaction.Commit();
}

namespace
{

// Copies the rows of one exam version of a table into another exam number and version, in one statement: the
// position stays, the number moves into the target version's block, every other column travels unchanged and
// each new row gets its own row id.
void CopyVersionRows(QSqlDatabase &db, const QString &table, int examNo, int examVersion, int newExamNo,
                     int newExamVersion)
{
    QStringList columns, selected;
    QVariantList values;
    // The column list comes from the table itself, so a column added to the schema is copied
    // without a change here. The three lists grow in step: each placeholder put into the select
    // list has its value appended at the same moment.
    for (const QString &column : TableColumns(db, table)) {
        const QString name = column.toLower();
        if (name == QLatin1String("rid"))
            continue;
        const QString quoted = TSqlDialect::QuoteIdentifier(column);
        columns << quoted;
        if (name == QLatin1String("examno")) {
            // A bare placeholder in a select list has no neighbouring column to take its type
            // from, so the cast states it.
            selected << QStringLiteral("CAST(? AS INTEGER)");
            values << newExamNo;
        } else if (name == QLatin1String("version")) {
            selected << QStringLiteral("CAST(? AS INTEGER)");
            values << newExamVersion;
        } else if (name == QLatin1String("examqnno")) {
            // Only the position is taken from the old number. Position 7 copied into a block that
            // starts at 20000 becomes 20007, whatever block it came from.
            selected << QStringLiteral("CAST(? AS INTEGER) + ") + ExamKey::PositionSql(quoted);
            values << ExamKey::BlockStart(newExamVersion);
        } else {
            selected << quoted;
        }
    }
    // These belong to the WHERE clause at the end of the statement, so they follow all the values
    // of the select list.
    values << examNo << examVersion;
    Run(db,
        "INSERT INTO [dbo].[" + table + "] (" + columns.join(", ") + ") SELECT " + selected.join(", ") +
            " FROM [dbo].[" + table + "] WHERE [examno] = ? AND [version] = ? ORDER BY [examqnno], [rid]",
        values);
}

} // namespace

int sp_ExamCopy(QSqlDatabase &db, int examNo, int examVersion, int newExamNo, int newExamVersion)
{
    TTransaction transaction(db);
    // A version copied onto itself keeps its rows.
    if (examNo != newExamNo || examVersion != newExamVersion) {
        for (const char *table : {"examqn", "examitem"}) {
            const QString name = QLatin1String(table);
            // Clearing the target first keeps its old rows from mixing with the copies. It also
            // means that copying a version without rows leaves the target empty. Table names
            // cannot be bound as values, so they come from the fixed list above.
            Run(db, "DELETE FROM [dbo].[" + name + "] WHERE [examno] = ? AND [version] = ?",
                {newExamNo, newExamVersion});
            CopyVersionRows(db, name, examNo, examVersion, newExamNo, newExamVersion);
        }
    }
    transaction.Commit();
    return newExamVersion;
}

// Both tables are cleared in one transaction, so a failure on the second does not leave items
// whose questions are gone. A version without rows is simply left as it is.
void sp_ExamDeleteVersion(QSqlDatabase &db, int examNo, int version)
{
    TTransaction transaction(db);
    for (const char *table : {"examqn", "examitem"})
        Run(db, QStringLiteral("DELETE FROM [dbo].[%1] WHERE [examno] = ? AND [version] = ?").arg(QLatin1String(table)),
            {examNo, version});
    transaction.Commit();
}
