#include "model/DisplayQuestionQuery.h"

#include "data/SqlUtils.h"
#include "model/QnStats.h"
#include "model/QuestionStyleFactory.h"
#include "util/TLHVDefs.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{

// One table that several styles may share, with the first style that uses it naming its columns.
struct TSharedTable {
    QString Name;
    TQuestionStyle Style = qsNone;
    std::uint32_t Styles = 0; // bit per style
};

QList<TSharedTable> DistinctTables(const TQuestionStyleTable &names)
{
    QList<TSharedTable> result;
    for (int s = qsSingleCA; s < QuestionStyleCount; ++s) {
        const QString name = names[s];
        if (name.isEmpty())
            continue;
        auto it = std::find_if(result.begin(), result.end(), [&](const TSharedTable &t) { return t.Name == name; });
        if (it == result.end()) {
            result.append({name, TQuestionStyle(s), 0});
            it = result.end() - 1;
        }
        it->Styles |= 1u << unsigned(s);
    }
    return result;
}

class TBuilder
{
public:
    TBuilder(TSqlBackend backend, const TDisplayQuestionQueryInput &input)
        : fPg(backend == TSqlBackend::PostgreSQL), fIn(input)
    {
    }

    TDisplayQuestionQuery Build();

private:
    QString Bind(const QVariant &value)
    {
        const QString name = QStringLiteral(":p%1").arg(fBound + fParams.size());
        fParams.append({name, value});
        return name;
    }
    // A mean rounded to four places; the server's are rounded by the reader (ReaderRoundsMeans).
    QString Round4(const QString &expr) const
    {
        return fPg ? QStringLiteral("CAST(%1 AS float8)").arg(expr) : QStringLiteral("round(%1, 4)").arg(expr);
    }
    // A date as the text it is stored as: the embedded database keeps text, the server's ISO text form is
    // cheaper to take apart than a driver's date value, and compares in the same order.
    QString StoredText(const QString &expr) const { return fPg ? QStringLiteral("CAST(%1 AS text)").arg(expr) : expr; }
    QString NullReal() const { return fPg ? QStringLiteral("CAST(NULL AS float8)") : QStringLiteral("NULL"); }
    // Subject and filter of the statistics filter, when given.
    QStringList StatsConditions(const QString &alias)
    {
        QStringList c;
        const QString subject = fIn.StatsFilter.Subject.trimmed();
        const QString filter = fIn.StatsFilter.Filter.trimmed();
        if (!subject.isEmpty())
            c << QStringLiteral("%1.[subject] = %2").arg(alias, Bind(subject));
        if (!filter.isEmpty())
            c << QStringLiteral("%1.[filter] = %2").arg(alias, Bind(filter));
        return c;
    }
    bool HasStatsConditions() const
    {
        return !fIn.StatsFilter.Subject.trimmed().isEmpty() || !fIn.StatsFilter.Filter.trimmed().isEmpty();
    }
    QString SkipNull(const QString &expr) const
    {
        return fIn.Options.Contains(dqoSkipNullStats) ? QStringLiteral("NULLIF(%1, 0)").arg(expr) : expr;
    }
    // A stored correlation outside -1 to 1 is none an analysis gave: it stays out of the mean, as an unset one does.
    static QString Correlation(const QString &expr)
    {
        return QStringLiteral("CASE WHEN ABS(%1) <= %2 THEN %1 END").arg(expr, QString::number(kCorrelationLimit));
    }
    QString Like() const { return fPg ? QStringLiteral("ILIKE") : QStringLiteral("LIKE"); }
    // The weighted facility mean: by candidates, unless some row has none, then the plain average. `over` makes
    // the aggregates window functions.
    QString WeightedMean(const QString &value, const QString &cands, const QString &over = {}) const
    {
        return Round4(QStringLiteral("CASE WHEN MIN(%2)%3 <= 0 THEN AVG(%1)%3 ELSE SUM(%1 * %2)%3 / "
                                     "NULLIF(SUM(CASE WHEN %1 IS NOT NULL THEN %2 END)%3, 0) END")
                          .arg(value, cands, over));
    }
    QString IntList(const QList<int> &values)
    {
        QStringList names;
        for (int v : values)
            names << Bind(v);
        return names.join(", ");
    }
    // The column among the numbers; a long list as one value the statement takes apart: a statement with hundreds
    // of placeholders costs more to bind than to run.
    QString InNumbers(const QString &column, const QList<int> &values)
    {
        if (values.size() <= 8)
            return QStringLiteral("%1 IN (%2)").arg(column, IntList(values));
        const TSqlBackend backend = fPg ? TSqlBackend::PostgreSQL : TSqlBackend::SQLite;
        return NumberListCondition(backend, column, Bind(NumberListConditionValue(backend, values)));
    }
    // The listed numbers of the styles (bit per style), in order, when the list gives them by style.
    QList<int> ListedOf(std::uint32_t styles) const
    {
        QList<int> numbers;
        for (const auto &[style, listed] : *fIn.NumbersByStyle)
            if (style >= 0 && style < 32 && (styles & (1u << unsigned(style))))
                numbers << listed;
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    // The column among the listed numbers of the styles. Every kind of detail reads the tables of the same styles,
    // so the value bound for a set of styles is made once.
    QString InListed(const QString &column, std::uint32_t styles)
    {
        auto it = fListed.find(styles);
        if (it == fListed.end()) {
            TListed listed;
            listed.Numbers = ListedOf(styles);
            if (listed.Numbers.size() > 8)
                listed.Value =
                    NumberListConditionValue(fPg ? TSqlBackend::PostgreSQL : TSqlBackend::SQLite, listed.Numbers);
            it = fListed.insert(styles, listed);
        }
        if (it->Value.isEmpty())
            return InNumbers(column, it->Numbers);
        return NumberListCondition(fPg ? TSqlBackend::PostgreSQL : TSqlBackend::SQLite, column, Bind(it->Value));
    }
    // Whether a table of these styles has rows to read for the list.
    bool Reads(std::uint32_t styles) const { return !fIn.NumbersByStyle || !ListedOf(styles).isEmpty(); }
    // What picks the listed questions from table qn (alias q).
    QStringList QuestionConditions();
    // FROM and WHERE of a detail statement over table `table` (alias), restricted to the listed questions.
    QString DetailFrom(const QString &table, const QString &alias, const QString &numberCol, const QString &versionCol,
                       const QStringList &extraWhere = {}, const QString &extraJoin = {});
    // The key columns a detail statement starts with. With one bank listed the bank column is empty: every row
    // read is of that bank, so no row need carry its name, and grouping or sorting need not compare bank names.
    QString Key(const QString &alias, const QString &numberCol = QStringLiteral("qnnumber"),
                const QString &versionCol = QStringLiteral("version"))
    {
        if (fIn.BankName.isEmpty())
            return QStringLiteral("%1.[bank], %1.[%2], %1.[%3]").arg(alias, numberCol, versionCol);
        return QStringLiteral("%1 AS [bank], %2.[%3], %2.[%4]")
            .arg(fPg ? QStringLiteral("CAST(NULL AS text)") : QStringLiteral("NULL"), alias, numberCol, versionCol);
    }
    // The per-question groups of a style table: with one bank listed, number and version suffice.
    QString Partition(const QString &alias) const
    {
        return fIn.BankName.isEmpty() ? QStringLiteral("%1.[bank], %1.[qnnumber], %1.[version]").arg(alias)
                                      : QStringLiteral("%1.[qnnumber], %1.[version]").arg(alias);
    }
    QString LastUseOrder(const QString &alias) const
    {
        return QStringLiteral("ROW_NUMBER() OVER (PARTITION BY %1 ORDER BY %2.[testdate] DESC NULLS LAST, "
                              "%2.[testno] DESC)")
            .arg(Partition(alias), alias);
    }
    void Add(TDisplayDetail detail, const QString &sql, const TSharedTable *table = nullptr)
    {
        TDisplayQuestionStatement s;
        s.Detail = detail;
        if (table) {
            s.Table = table->Name;
            s.Style = table->Style;
            s.Styles = table->Styles;
        }
        s.Sql = sql;
        s.Params = fParams;
        fParams.clear();
        fResult.Details.append(s);
    }

    // One style table's share of a detail statement: Select (its columns) and From (FROM, WHERE, GROUP BY), and
    // an ORDER BY its own rows depend on (the server's DISTINCT ON). No statement sorts for the list's sake: the
    // list puts each question's rows in order itself, a few rows at a time, where the server sorted them all.
    struct TTablePart {
        QString Select, From, OwnOrder;
        QString Table;
        TSqlParams Params;
        std::uint32_t Styles = 0;
    };
    // A statement of its own for the table, or, once the listed numbers are known by style, a part of the one
    // statement of that kind of detail: each style table then holds rows of its own questions only, and one
    // round trip a kind of detail costs less than one a table.
    void AddPart(TDisplayDetail detail, TTablePart part, const TSharedTable &table)
    {
        if (!fIn.NumbersByStyle) {
            Add(detail, part.Select + part.From + part.OwnOrder, &table);
            return;
        }
        // The parts of one statement must not share a parameter's name.
        fBound += fParams.size();
        part.Params = fParams;
        part.Table = table.Name;
        part.Styles = table.Styles;
        fParams.clear();
        auto it = std::find_if(fParts.begin(), fParts.end(), [&](const auto &p) { return p.first == detail; });
        if (it == fParts.end()) {
            fParts.append({detail, {}});
            it = fParts.end() - 1;
        }
        it->second.append(part);
    }
    // The parts gathered for each kind of detail as one statement, a row's last column naming its part.
    void AddUnited();

    void AddShared();
    void AddDetails();
    void AddStats();
    void AddItems();

    bool fPg;
    const TDisplayQuestionQueryInput &fIn;
    // The styles whose questions take the rows of the table being read (bit per style).
    std::uint32_t fStyles = ~0u;
    TSqlParams fParams;
    // Parameters named by the parts waiting to be united.
    int fBound = 0;
    QList<QPair<TDisplayDetail, QList<TTablePart>>> fParts;
    struct TListed {
        QList<int> Numbers;
        QString Value; // bound as one value; empty for a few numbers, bound each
    };
    QHash<std::uint32_t, TListed> fListed;
    TDisplayQuestionQuery fResult;
};

QStringList TBuilder::QuestionConditions()
{
    const TDisplayQuestionOptions o = fIn.Options;
    QStringList where;
    if (!fIn.BankName.isEmpty())
        where << QStringLiteral("q.[bank] = ") + Bind(fIn.BankName);
    if (!o.Contains(dqoAnyStatus)) {
        QStringList statuses = {Bind(int(qstActive))};
        if (fIn.ShowOmit)
            statuses << Bind(int(qstOmit));
        if (fIn.DeletedVisible)
            statuses << Bind(int(qstDeleted));
        where << QStringLiteral("q.[status] IN (%1)").arg(statuses.join(", "));
    }
    const TDisplayQuestionCondition &c = fIn.Condition;
    if (c.MatchesNone)
        where << QStringLiteral("1 = 0");
    if (!c.Categories.isEmpty())
        where << QStringLiteral("EXISTS (SELECT 1 FROM [dbo].[qncat] c WHERE c.[bank] = q.[bank] AND c.[qnnumber] = "
                                "q.[number] AND c.[qnversion] = q.[version] AND c.[catnumber] IN (%1))")
                     .arg(IntList(c.Categories));
    if (!c.Numbers.isEmpty())
        where << InNumbers(QStringLiteral("q.[number]"), c.Numbers);
    if (!c.Keyword.isEmpty())
        where << QStringLiteral("EXISTS (SELECT 1 FROM [dbo].[kwd] k WHERE k.[bank] = q.[bank] AND k.[qnnumber] = "
                                "q.[number] AND k.[qnversion] = q.[version] AND k.[keyword] %1 %2 ESCAPE '\\')")
                     .arg(Like(), Bind('%' + EscapeLikeValue(c.Keyword) + '%'));
    return where;
}

QString TBuilder::DetailFrom(const QString &table, const QString &alias, const QString &numberCol,
                             const QString &versionCol, const QStringList &extraWhere, const QString &extraJoin)
{
    QString sql = QStringLiteral(" FROM [dbo].[%1] %2").arg(table, alias) + extraJoin;
    QStringList where;
    if (!fIn.BankName.isEmpty())
        where << QStringLiteral("%1.[bank] = %2").arg(alias, Bind(fIn.BankName));
    if (fIn.AfterNumber)
        where << QStringLiteral("%1.[%2] > %3").arg(alias, numberCol, Bind(*fIn.AfterNumber));
    if (fIn.LastNumber)
        where << QStringLiteral("%1.[%2] <= %3").arg(alias, numberCol, Bind(*fIn.LastNumber));
    // A restricted list reads the details of its own questions only; a whole bank reads the bank's rows and
    // drops those of questions it does not list.
    if (fIn.NumbersByStyle) {
        where << InListed(QStringLiteral("%1.[%2]").arg(alias, numberCol), fStyles);
    } else if (!fIn.Condition.IsEmpty()) {
        sql += QStringLiteral(" JOIN [dbo].[qn] q ON %4q.[number] = %1.[%2] AND q.[version] = %1.[%3]")
                   .arg(alias, numberCol, versionCol,
                        fIn.BankName.isEmpty() ? QStringLiteral("q.[bank] = %1.[bank] AND ").arg(alias) : QString());
        where << QuestionConditions();
    }
    where << extraWhere;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql;
}

void TBuilder::AddShared()
{
    const TDisplayQuestionOptions o = fIn.Options;
    // The category links feed both the categories and the item selections by category; their ancestors are
    // found in the bank's category tree, which the list reads once per fill.
    if (o.Contains(dqoCategories) || o.Contains(dqoCategorySelectedItems))
        Add(TDisplayDetail::Categories,
            QStringLiteral("SELECT %1, c.[catnumber], c.[itemnumber]").arg(Key("c", "qnnumber", "qnversion")) +
                DetailFrom("qncat", "c", "qnnumber", "qnversion") +
                // A question's links come in category and item order; in the order of the key index no sort
                // is needed.
                QStringLiteral(" ORDER BY %1c.[qnnumber], c.[qnversion], c.[catnumber], c.[itemnumber]")
                    .arg(fIn.BankName.isEmpty() ? QStringLiteral("c.[bank], ") : QString()));
    if (o.Contains(dqoKeywords) || o.Contains(dqoKeywordSelectedItems)) {
        QString matches = QStringLiteral("1");
        const QString keyword = fIn.StatsFilter.Keyword.trimmed();
        if (o.Contains(dqoKeywordSelectedItems) && !keyword.isEmpty())
            matches = QStringLiteral("CASE WHEN k.[keyword] %1 %2 ESCAPE '\\' THEN 1 ELSE 0 END")
                          .arg(Like(), Bind('%' + EscapeLikeValue(keyword) + '%'));
        Add(TDisplayDetail::Keywords, QStringLiteral("SELECT %1, k.[keyword], k.[itemnumber], %2")
                                              .arg(Key("k", "qnnumber", "qnversion"), matches) +
                                          DetailFrom("kwd", "k", "qnnumber", "qnversion") +
                                          QStringLiteral(" ORDER BY k.[id]"));
    }
    if (o.Contains(dqoLinked) || o.Contains(dqoRelated)) {
        QStringList kinds;
        if (o.Contains(dqoLinked))
            kinds << QStringLiteral("1");
        if (o.Contains(dqoRelated))
            kinds << QStringLiteral("2");
        Add(TDisplayDetail::Links,
            QStringLiteral("SELECT %1, l.[qnnumber2], l.[link]").arg(Key("l", "qnnumber1", "qnversion1")) +
                DetailFrom("qnqn", "l", "qnnumber1", "qnversion1",
                           {QStringLiteral("l.[link] IN (%1)").arg(kinds.join(", "))}) +
                QStringLiteral(" ORDER BY l.[id]"));
    }
    // The objective nodes are few; the list reads them once and finds each link's node itself.
    if (o.Contains(dqoObjectives) && fIn.ObjectivesTable)
        Add(TDisplayDetail::Objectives,
            QStringLiteral("SELECT %1, o.[courseref], o.[objnumber], o.[objlevel], o.[id]")
                    .arg(Key("o", "qnnumber", "qnversion")) +
                DetailFrom("qnobjective", "o", "qnnumber", "qnversion", {QStringLiteral("o.[itemnumber] = -1")}));
}

void TBuilder::AddDetails()
{
    for (const TSharedTable &b : DistinctTables(StyleTableNames)) {
        fStyles = b.Styles;
        if (!Reads(fStyles))
            continue;
        const QString language = Bind(fIn.Language);
        const QString feedback =
            fIn.Options.Contains(dqoFeedback)
                ? QStringLiteral("CASE WHEN x.[language] = %1 THEN x.[feedback] END").arg(Bind(fIn.Language))
                : QStringLiteral("NULL");
        QStringList scores;
        for (const QString &field : {StatsPassMarkFields[b.Style], StatsEbelFields[b.Style], StatsCCTFields[b.Style]})
            scores << (field.isEmpty() ? NullReal() : QStringLiteral("x.[%1]").arg(field));
        TTablePart part;
        part.Select = QStringLiteral("SELECT %1, CASE WHEN x.[language] = %2 THEN 1 ELSE 0 END, %3, %4")
                          .arg(Key("x"), language, feedback, scores.join(", "));
        part.From = DetailFrom(b.Name, "x", "qnnumber", "version");
        AddPart(TDisplayDetail::Base, part, b);
    }
}

void TBuilder::AddStats()
{
    const TDisplayQuestionOptions o = fIn.Options;
    for (const TSharedTable &s : DistinctTables(StyleStatsTableNames)) {
        fStyles = s.Styles;
        if (!Reads(fStyles))
            continue;
        const auto column = [&](const QString &name) {
            return name.isEmpty() ? NullReal() : QStringLiteral("s.[%1]").arg(name);
        };
        const QString facilityColumn = StatsFacilityFields[s.Style];
        // A zero facility of a style that keeps one falls back on the row's mean. An unset facility stays
        // unset and so out of the mean: that row's mean is the test's mean score, often a percentage.
        const QString facility = facilityColumn == QLatin1String("facility")
                                     ? QStringLiteral("CASE WHEN s.[facility] = 0 THEN s.[mean] ELSE s.[facility] END")
                                     : QStringLiteral("s.[%1]").arg(facilityColumn);
        const QString biserial = StatsBiserialFields[s.Style];
        const QString disc = StatsDiscriminationFields[s.Style];
        // The uses and their means, grouped in the order of the table's key index.
        TTablePart uses;
        uses.Select =
            QStringLiteral("SELECT %1, COUNT(*), %2, %3, %4")
                .arg(Key("s"), WeightedMean(SkipNull(facility), QStringLiteral("s.[cands]")),
                     biserial.isEmpty()
                         ? NullReal()
                         : Round4(QStringLiteral("AVG(%1)").arg(SkipNull(Correlation("s.[" + biserial + "]")))),
                     disc.isEmpty() ? NullReal() : Round4(QStringLiteral("AVG(%1)").arg(SkipNull("s.[" + disc + "]"))));
        uses.From = DetailFrom(s.Name, "s", "qnnumber", "version", StatsConditions("s")) +
                    QStringLiteral(" GROUP BY %1").arg(Partition("s"));
        AddPart(TDisplayDetail::Stats, uses, s);
        // The list finds the latest use of each question among the rows it reads. The embedded database hands
        // over every use faster than it sorts them; the server sorts faster than its rows are taken apart by
        // the driver, so it sends the latest use of each question only.
        if (o.Contains(dqoLastStats)) {
            const QString values = QStringLiteral("%1, s.[testno], %2, %3, %4, %5")
                                       .arg(Key("s"), StoredText(QStringLiteral("s.[testdate]")),
                                            column(facilityColumn), column(biserial), column(disc));
            TTablePart last;
            last.From = DetailFrom(s.Name, "s", "qnnumber", "version", StatsConditions("s"));
            if (fPg) {
                last.Select = QStringLiteral("SELECT DISTINCT ON (%1) %2").arg(Partition("s"), values);
                last.OwnOrder =
                    QStringLiteral(" ORDER BY %1, s.[testdate] DESC NULLS LAST, s.[testno] DESC").arg(Partition("s"));
            } else {
                last.Select = QStringLiteral("SELECT ") + values;
            }
            AddPart(TDisplayDetail::LastUse, last, s);
        }

        const QString items = StyleItemStatsTableNames[s.Style];
        if (!o.Contains(dqoItemStats) || items.isEmpty() || ItemStatsFacilityFields[s.Style].isEmpty())
            continue;
        const QString itemFacility = ItemStatsFacilityFields[s.Style];
        const QString itemBiserial = ItemStatsBiserialFields[s.Style];
        const QString itemDisc = ItemStatsDiscriminationFields[s.Style];
        TSharedTable itemTable = s;
        itemTable.Name = items;
        if (o.Contains(dqoLastStats)) {
            const QString bankMatch = fIn.BankName.isEmpty() ? QStringLiteral("l.[bank] = i.[bank] AND ") : QString();
            // The latest use of each question. On the server as DISTINCT ON, which it expects about one row per
            // question of: a row number filtered to 1 it expects a handful of rows from, and it then looks each
            // use's item rows up by index, one search per question, where matching them all at once by hash
            // costs a third.
            const QString useRows = DetailFrom(s.Name, "s", "qnnumber", "version", StatsConditions("s"));
            const QString latest =
                fPg ? QStringLiteral("SELECT DISTINCT ON (%1) s.[bank], s.[qnnumber], s.[version], s.[testno]%2 "
                                     "ORDER BY %1, s.[testdate] DESC NULLS LAST, s.[testno] DESC")
                          .arg(Partition("s"), useRows)
                    : QStringLiteral("SELECT s.[bank], s.[qnnumber], s.[version], s.[testno], %1 AS [lastuse]%2")
                          .arg(LastUseOrder("s"), useRows);
            const QString last = QStringLiteral(" JOIN (%1) l ON %2l.[qnnumber] = i.[qnnumber] AND l.[version] = "
                                                "i.[version] AND l.[testno] = i.[testno]")
                                     .arg(latest, bankMatch);
            TTablePart lastItems;
            lastItems.Select = QStringLiteral("SELECT %1, i.[itemnumber], i.[%2], i.[%3], i.[%4]")
                                   .arg(Key("i"), itemFacility, itemBiserial, itemDisc);
            lastItems.From = DetailFrom(items, "i", "qnnumber", "version",
                                        fPg ? QStringList() : QStringList{QStringLiteral("l.[lastuse] = 1")}, last);
            AddPart(TDisplayDetail::LastItemStats, lastItems, itemTable);
        }
        if (o.Contains(dqoStats) && !HasStatsConditions()) {
            // The sums the statistics writers keep per question and item (their triggers): a row per item to
            // read instead of every use of it to group. Zeros counted or not as the list's means take them.
            const QString nz = o.Contains(dqoSkipNullStats) ? QStringLiteral("nz") : QString();
            const auto mean = [&](const QString &sum, const QString &count) {
                return Round4(QStringLiteral("i.[%1] / NULLIF(i.[%2%3], 0)").arg(sum, count, nz));
            };
            TTablePart means;
            means.Select = QStringLiteral("SELECT %1, i.[itemnumber], %2, %3, %4")
                               .arg(Key("i"),
                                    Round4(QStringLiteral("CASE WHEN i.[mincands] <= 0 THEN i.[facilitysum] / "
                                                          "NULLIF(i.[facilities%1], 0) ELSE i.[weightedsum] / "
                                                          "NULLIF(i.[weights%1], 0) END")
                                               .arg(nz)),
                                    mean(QStringLiteral("biserialsum"), QStringLiteral("biserials")),
                                    mean(QStringLiteral("discsum"), QStringLiteral("discs")));
            means.From = DetailFrom(ItemStatsSummaryTable(s.Style), "i", "qnnumber", "version");
            AddPart(TDisplayDetail::ItemMeans, means, itemTable);
        } else if (o.Contains(dqoStats)) {
            const QString fi = SkipNull("i.[" + itemFacility + "]");
            // The uses each item row belongs to, found by a semi-join against the uses read once: an index
            // search of the uses per item row costs about as much again as reading the item rows.
            QStringList where = StatsConditions("s");
            if (!fIn.BankName.isEmpty())
                where << QStringLiteral("s.[bank] = ") + Bind(fIn.BankName);
            const auto bankKey = [&](const char *alias) {
                return fIn.BankName.isEmpty() ? QStringLiteral("%1.[bank], ").arg(QLatin1String(alias)) : QString();
            };
            const QString used =
                QStringLiteral("(%1i.[qnnumber], i.[version], i.[testno]) IN (SELECT %2s.[qnnumber], s.[version], "
                               "s.[testno] FROM [dbo].[%3] s%4)")
                    .arg(bankKey("i"), bankKey("s"), s.Name,
                         where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
            TTablePart means;
            means.Select =
                QStringLiteral("SELECT %1, i.[itemnumber], %2, %3, %4")
                    .arg(Key("i"), WeightedMean(fi, QStringLiteral("i.[cands]")),
                         Round4(QStringLiteral("AVG(%1)").arg(SkipNull(Correlation("i.[" + itemBiserial + "]")))),
                         Round4(QStringLiteral("AVG(%1)").arg(SkipNull("i.[" + itemDisc + "]"))));
            means.From = DetailFrom(items, "i", "qnnumber", "version", {used}) +
                         QStringLiteral(" GROUP BY %1, i.[itemnumber]").arg(Partition("i"));
            AddPart(TDisplayDetail::ItemMeans, means, itemTable);
        }
    }
}

void TBuilder::AddItems()
{
    for (const TSharedTable &t : DistinctTables(StyleItemTableNames)) {
        fStyles = t.Styles;
        if (!Reads(fStyles))
            continue;
        QStringList scores;
        for (const QString &field :
             {ItemStatsPassMarkFields[t.Style], ItemStatsEbelFields[t.Style], ItemStatsCCTFields[t.Style]})
            scores << (field.isEmpty() ? NullReal() : QStringLiteral("x.[%1]").arg(field));
        // Once the listed numbers are known the item table is read once, for its counts and its rows of language 0
        // alike; the whole bank's list keeps its counts apart, as its languages' rows together are many.
        if (fIn.NumbersByStyle) {
            TTablePart rows;
            rows.Select = QStringLiteral("SELECT %1, x.[itemnumber], x.[status], %2, CASE WHEN x.[language] = 0 THEN 1 "
                                         "ELSE 0 END, %3")
                              .arg(Key("x"), scores.join(", "),
                                   QuestionStyleTraits(t.Style).HasOptions
                                       ? QStringLiteral("CASE WHEN x.[answer] < 0 THEN 1 ELSE 0 END")
                                       : QStringLiteral("0"));
            rows.From = DetailFrom(t.Name, "x", "qnnumber", "version");
            AddPart(TDisplayDetail::ItemRows, rows, t);
            continue;
        }
        const QString multiple = QuestionStyleTraits(t.Style).HasOptions
                                     ? QStringLiteral("SUM(CASE WHEN x.[answer] < 0 THEN 1 ELSE 0 END)")
                                     : QStringLiteral("0");
        TTablePart counts;
        counts.Select = QStringLiteral("SELECT %1, COUNT(*), %2").arg(Key("x"), multiple);
        counts.From =
            DetailFrom(t.Name, "x", "qnnumber", "version") + QStringLiteral(" GROUP BY %1").arg(Partition("x"));
        AddPart(TDisplayDetail::ItemCounts, counts, t);
        TTablePart items;
        items.Select = QStringLiteral("SELECT %1, x.[itemnumber], x.[status], %2").arg(Key("x"), scores.join(", "));
        items.From = DetailFrom(t.Name, "x", "qnnumber", "version", {QStringLiteral("x.[language] = 0")});
        AddPart(TDisplayDetail::Items, items, t);
    }
}

void TBuilder::AddUnited()
{
    for (const auto &[detail, parts] : fParts) {
        TDisplayQuestionStatement s;
        s.Detail = detail;
        s.Style = qsNone;
        s.Styles = 0;
        QStringList branches, tables;
        for (int k = 0; k < parts.size(); ++k) {
            const TTablePart &part = parts.at(k);
            // The server takes a part with an ORDER BY of its own in brackets; the embedded database has none.
            const QString branch = part.Select + QStringLiteral(", %1 AS [part]").arg(k) + part.From + part.OwnOrder;
            branches << (part.OwnOrder.isEmpty() ? branch : QStringLiteral("(%1)").arg(branch));
            tables << part.Table;
            s.Styles |= part.Styles;
            s.PartStyles << part.Styles;
            s.Params << part.Params;
        }
        s.Table = tables.join(QStringLiteral(", "));
        s.Sql = branches.join(QStringLiteral(" UNION ALL "));
        fResult.Details.append(s);
    }
    fParts.clear();
}

TDisplayQuestionQuery TBuilder::Build()
{
    const TDisplayQuestionOptions o = fIn.Options;
    // FROM and WHERE of the question rows, with values bound afresh each time.
    const auto rowsFrom = [this] {
        QStringList where = QuestionConditions();
        if (fIn.AfterNumber)
            where << QStringLiteral("q.[number] > ") + Bind(*fIn.AfterNumber);
        if (fIn.LastNumber)
            where << QStringLiteral("q.[number] <= ") + Bind(*fIn.LastNumber);
        QString from = QStringLiteral(" FROM [dbo].[qn] q");
        if (!where.isEmpty())
            from += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        return from;
    };
    // The lowest and highest number are a step into the index each; counting every row of a long list would cost
    // a good part of what reading them does.
    const QString counted = rowsFrom();
    const QString upTo = fIn.CountUpTo > 0 ? QStringLiteral(" LIMIT ") + Bind(fIn.CountUpTo) : QString();
    const QString lowest = rowsFrom();
    const QString highest = rowsFrom();
    fResult.CountSql = QStringLiteral("SELECT (SELECT COUNT(*) FROM (SELECT 1%1%2) c), (SELECT MIN(q.[number])%3), "
                                      "(SELECT MAX(q.[number])%4)")
                           .arg(counted, upTo, lowest, highest);
    fResult.CountParams = fParams;
    fParams.clear();
    const QString from = rowsFrom();
    fResult.Sql = QStringLiteral("SELECT q.*") + from;
    // Versions of one key follow one another, the current one (-1) first, so the first row read wins.
    fResult.Sql += QStringLiteral(" ORDER BY q.[number], q.[bank], q.[version]");
    if (fIn.Limit > 0)
        fResult.Sql += QStringLiteral(" LIMIT ") + Bind(fIn.Limit);
    fResult.Params = fParams;
    fParams.clear();
    if (fIn.QuestionRowsOnly)
        return fResult;

    AddShared();
    if (o.Contains(dqoDetails))
        AddDetails();
    if (o.Contains(dqoLastStats) || o.Contains(dqoStats))
        AddStats();
    if (o.Contains(dqoItems))
        AddItems();
    AddUnited();
    fStyles = ~0u;
    return fResult;
}

} // namespace

QString EscapeLikeValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

bool ReaderRoundsMeans(TSqlBackend backend, TDisplayDetail detail)
{
    return backend == TSqlBackend::PostgreSQL &&
           (detail == TDisplayDetail::Stats || detail == TDisplayDetail::ItemMeans);
}

double RoundedAsServerNumeric(double value)
{
    if (!std::isfinite(value))
        return value;
    // The server's decimal form of a double: its 15 significant digits, [-]d.dddddddddddddde±x.
    char text[40];
    const char *end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14).ptr;
    const bool negative = text[0] == '-';
    const char *at = text + (negative ? 1 : 0);
    char digits[16];
    digits[0] = at[0];
    std::memcpy(digits + 1, at + 2, 14);
    int exponent = 0;
    std::from_chars(at + 17 + (at[17] == '+' ? 1 : 0), end, exponent);
    // The digits kept, as 0.kept × 10^scale: those before the point and four after it, the next one rounding them
    // half away from zero.
    const int keep = std::min(exponent + 1 + 4, 15);
    if (keep < 0)
        return 0.0;
    char rounded[40];
    char *out = rounded;
    if (negative)
        *out++ = '-';
    *out++ = '0';
    *out++ = '.';
    // One place ahead for a carry out of the first digit.
    char *first = out;
    *out++ = '0';
    std::memcpy(out, digits, std::size_t(keep));
    out += keep;
    if (keep < 15 && digits[keep] >= '5') {
        char *d = out - 1;
        for (; d >= first && *d == '9'; --d)
            *d = '0';
        ++*d;
    }
    // Zero has no sign in the server's decimal type.
    if (std::all_of(first, out, [](char c) { return c == '0'; }))
        return 0.0;
    *out++ = 'e';
    out = std::to_chars(out, rounded + sizeof rounded, exponent + 2).ptr;
    double result = 0;
    std::from_chars(rounded, out, result);
    return result;
}

QString ItemStatsSummaryTable(TQuestionStyle style)
{
    return StyleItemStatsTableNames[style] + QStringLiteral("sum");
}

TDisplayQuestionQuery BuildDisplayQuestionQuery(TSqlBackend backend, const TDisplayQuestionQueryInput &input)
{
    return TBuilder(backend, input).Build();
}
