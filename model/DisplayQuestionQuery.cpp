#include "model/DisplayQuestionQuery.h"

#include "util/TLHVDefs.h"

#include <QStringList>

namespace
{

// One table that several styles may share, with the first style that uses it naming its columns.
struct TSharedTable {
    QString Name;
    TQuestionStyle Style = qsNone;
    QStringList StyleValues; // the style ordinals as SQL literals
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
            result.append({name, TQuestionStyle(s), {}});
            it = result.end() - 1;
        }
        it->StyleValues << QString::number(s);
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
        const QString name = QStringLiteral(":p%1").arg(fParams.size());
        fParams.append({name, value});
        return name;
    }
    QString Round4(const QString &expr) const
    {
        return fPg ? QStringLiteral("round((%1)::numeric, 4)::float8").arg(expr)
                   : QStringLiteral("round(%1, 4)").arg(expr);
    }
    QString NullReal() const { return fPg ? QStringLiteral("CAST(NULL AS float8)") : QStringLiteral("NULL"); }
    QString JsonArray(const QStringList &values) const
    {
        return (fPg ? QStringLiteral("json_build_array(") : QStringLiteral("json_array(")) + values.join(", ") + ')';
    }
    // One JSON array per question of the detail rows: each row an array of the values, in the order given.
    QString JsonRows(const QStringList &values, const QString &fromWhere, const QString &orderBy,
                     const QString &groupBy = {}) const
    {
        QStringList inner, outer, order;
        for (int i = 0; i < values.size(); ++i) {
            inner << QStringLiteral("%1 AS [c%2]").arg(values[i]).arg(i);
            outer << QStringLiteral("x.[c%1]").arg(i);
        }
        const QString group = groupBy.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + groupBy;
        if (fPg)
            // The order goes into the aggregate; the inner rows carry the sort keys as the ordinals of values.
            return QStringLiteral("(SELECT json_agg(%1 ORDER BY %2) FROM (SELECT %3 FROM %4%5) x)")
                .arg(JsonArray(outer), OuterOrder(values, orderBy), inner.join(", "), fromWhere, group);
        // The embedded database keeps the order of an ordered subquery in its aggregate.
        return QStringLiteral("(SELECT json_group_array(%1) FROM (SELECT %2 FROM %3%4 ORDER BY %5) x)")
            .arg(JsonArray(outer), inner.join(", "), fromWhere, group, orderBy);
    }
    // The aggregate's order over the derived columns: each ORDER BY term must be one of the values.
    static QString OuterOrder(const QStringList &values, const QString &orderBy)
    {
        QStringList terms;
        for (QString term : orderBy.split(',')) {
            term = term.trimmed();
            QString expr = term;
            QString dir;
            if (term.endsWith(QLatin1String(" DESC"))) {
                expr = term.chopped(5).trimmed();
                dir = QStringLiteral(" DESC");
            }
            const int at = values.indexOf(expr);
            terms << (at >= 0 ? QStringLiteral("x.[c%1]").arg(at) : QStringLiteral("x.[o%1]").arg(terms.size())) + dir;
        }
        return terms.join(", ");
    }
    QString StyleIn(const TSharedTable &t) const
    {
        return QStringLiteral("q.[style] IN (%1)").arg(t.StyleValues.join(", "));
    }
    QString ForStyles(const TSharedTable &t, const QString &expr) const
    {
        return QStringLiteral("CASE WHEN %1 THEN %2 END").arg(StyleIn(t), expr);
    }
    static QString QnKey(const QString &alias, const QString &numberCol = QStringLiteral("qnnumber"),
                         const QString &versionCol = QStringLiteral("version"))
    {
        return QStringLiteral("%1.[bank] = q.[bank] AND %1.[%2] = q.[number] AND %1.[%3] = q.[version]")
            .arg(alias, numberCol, versionCol);
    }
    // Subject and filter of the statistics filter, when given.
    QString StatsCondition(const QString &alias)
    {
        QString c;
        const QString subject = fIn.StatsFilter.Subject.trimmed();
        const QString filter = fIn.StatsFilter.Filter.trimmed();
        if (!subject.isEmpty())
            c += QStringLiteral(" AND %1.[subject] = %2").arg(alias, Bind(subject));
        if (!filter.isEmpty())
            c += QStringLiteral(" AND %1.[filter] = %2").arg(alias, Bind(filter));
        return c;
    }
    QString SkipNull(const QString &expr) const
    {
        return fIn.Options.Contains(dqoSkipNullStats) ? QStringLiteral("NULLIF(%1, 0)").arg(expr) : expr;
    }
    QString Like() const { return fPg ? QStringLiteral("ILIKE") : QStringLiteral("LIKE"); }
    // The weighted facility mean: by candidates, unless some row has none, then the plain average.
    QString WeightedMean(const QString &value, const QString &cands) const
    {
        return Round4(QStringLiteral("CASE WHEN MIN(%2) <= 0 THEN AVG(%1) ELSE SUM(%1 * %2) / "
                                     "NULLIF(SUM(CASE WHEN %1 IS NOT NULL THEN %2 END), 0) END")
                          .arg(value, cands));
    }
    QString IntList(const QList<int> &values)
    {
        QStringList names;
        for (int v : values)
            names << Bind(v);
        return names.join(", ");
    }

    void AddDetails();
    void AddLastStats();
    void AddStats();
    void AddItems();

    bool fPg;
    const TDisplayQuestionQueryInput &fIn;
    TSqlParams fParams;
    QStringList fColumns;
    QStringList fJoins;
};

void TBuilder::AddDetails()
{
    using namespace DisplayQuestionColumns;
    for (const TSharedTable &b : DistinctTables(StyleTableNames)) {
        const QString alias = QStringLiteral("b_") + b.Name;
        fColumns << QStringLiteral("%1 AS [%2]")
                        .arg(ForStyles(b, QStringLiteral("(SELECT COUNT(*) FROM [dbo].[%1] x WHERE %2)")
                                              .arg(b.Name, QnKey(QStringLiteral("x")))),
                             Languages(b.Name));
        bool joined = false;
        if (fIn.Options.Contains(dqoFeedback)) {
            fColumns << QStringLiteral("%1.[feedback] AS [%2]").arg(alias, Feedback(b.Name));
            joined = true;
        }
        if (!StatsPassMarkFields[b.Style].isEmpty()) {
            fColumns << QStringLiteral("%1.[%2] AS [%3]").arg(alias, StatsPassMarkFields[b.Style], PassMark(b.Name));
            fColumns << QStringLiteral("%1.[%2] AS [%3]").arg(alias, StatsEbelFields[b.Style], EbelScore(b.Name));
            fColumns << QStringLiteral("%1.[%2] AS [%3]").arg(alias, StatsCCTFields[b.Style], CCTScore(b.Name));
            joined = true;
        }
        if (joined)
            fJoins << QStringLiteral(" LEFT JOIN [dbo].[%1] %2 ON %3 AND %4 AND %2.[language] = %5")
                          .arg(b.Name, alias, StyleIn(b), QnKey(alias), Bind(fIn.Language));
    }
}

void TBuilder::AddLastStats()
{
    using namespace DisplayQuestionColumns;
    for (const TSharedTable &s : DistinctTables(StyleStatsTableNames)) {
        const QString alias = QStringLiteral("ls_") + s.Name;
        const QString cond = StatsCondition(QStringLiteral("s"));
        // The latest use: PostgreSQL plans this best as a lateral join; the embedded database has none, and
        // finds the row by its id through the key index instead. The style test goes inside the subquery too:
        // the embedded database computes the id before it looks at the rest of the join condition, so a
        // question of another style would otherwise pay a search of every statistics table.
        if (fPg)
            fJoins << QStringLiteral(" LEFT JOIN LATERAL (SELECT s.* FROM [dbo].[%1] s WHERE %3 AND %4%5 ORDER BY "
                                     "s.[testdate] DESC NULLS LAST, s.[testno] DESC LIMIT 1) %2 ON TRUE")
                          .arg(s.Name, alias, StyleIn(s), QnKey(QStringLiteral("s")), cond);
        else
            fJoins << QStringLiteral(" LEFT JOIN [dbo].[%1] %2 ON %3 AND %2.[id] = (SELECT s.[id] FROM [dbo].[%1] s "
                                     "WHERE %3 AND %4%5 ORDER BY s.[testdate] DESC NULLS LAST, s.[testno] DESC "
                                     "LIMIT 1)")
                          .arg(s.Name, alias, StyleIn(s), QnKey(QStringLiteral("s")), cond);
        fColumns << QStringLiteral("%1 AS [%2]")
                        .arg(ForStyles(s, QStringLiteral("(SELECT COUNT(*) FROM [dbo].[%1] s WHERE %2%3)")
                                              .arg(s.Name, QnKey(QStringLiteral("s")), StatsCondition("s"))),
                             LastUsed(s.Name));
        fColumns << QStringLiteral("%1.[testdate] AS [%2]").arg(alias, LastTestDate(s.Name));
        if (!StatsFacilityFields[s.Style].isEmpty())
            fColumns
                << QStringLiteral("%1.[%2] AS [%3]").arg(alias, StatsFacilityFields[s.Style], LastFacility(s.Name));
        if (!StatsBiserialFields[s.Style].isEmpty())
            fColumns
                << QStringLiteral("%1.[%2] AS [%3]").arg(alias, StatsBiserialFields[s.Style], LastPointBiser(s.Name));
        if (!StatsDiscriminationFields[s.Style].isEmpty())
            fColumns << QStringLiteral("%1.[%2] AS [%3]")
                            .arg(alias, StatsDiscriminationFields[s.Style], LastItemDisc(s.Name));
        const QString items = StyleItemStatsTableNames[s.Style];
        if (fIn.Options.Contains(dqoItemStats) && !items.isEmpty() && !ItemStatsFacilityFields[s.Style].isEmpty()) {
            const QStringList values = {QStringLiteral("i.[itemnumber]"),
                                        QStringLiteral("i.[%1]").arg(ItemStatsFacilityFields[s.Style]),
                                        QStringLiteral("i.[%1]").arg(ItemStatsBiserialFields[s.Style]),
                                        QStringLiteral("i.[%1]").arg(ItemStatsDiscriminationFields[s.Style])};
            const QString from = QStringLiteral("[dbo].[%1] i WHERE i.[bank] = %2.[bank] AND i.[qnnumber] = "
                                                "%2.[qnnumber] AND i.[version] = %2.[version] AND i.[testno] = "
                                                "%2.[testno]")
                                     .arg(items, alias);
            fColumns << QStringLiteral("CASE WHEN %1.[id] IS NOT NULL THEN %2 END AS [%3]")
                            .arg(alias, JsonRows(values, from, QStringLiteral("i.[itemnumber]")),
                                 LastItemStats(s.Name));
        }
    }
}

void TBuilder::AddStats()
{
    using namespace DisplayQuestionColumns;
    for (const TSharedTable &s : DistinctTables(StyleStatsTableNames)) {
        const QString facilityColumn = StatsFacilityFields[s.Style];
        // A zero facility of a style that keeps one falls back on the row's mean.
        const QString facility = facilityColumn == QLatin1String("facility")
                                     ? QStringLiteral("COALESCE(NULLIF(s.[facility], 0), s.[mean])")
                                     : QStringLiteral("s.[%1]").arg(facilityColumn);
        const QString f = SkipNull(facility);
        const QString biserial = StatsBiserialFields[s.Style];
        const QString disc = StatsDiscriminationFields[s.Style];
        const QStringList values = {
            QStringLiteral("COUNT(*)"), WeightedMean(f, QStringLiteral("s.[cands]")),
            biserial.isEmpty() ? NullReal() : Round4(QStringLiteral("AVG(%1)").arg(SkipNull("s.[" + biserial + "]"))),
            disc.isEmpty() ? NullReal() : Round4(QStringLiteral("AVG(%1)").arg(SkipNull("s.[" + disc + "]")))};
        fColumns << QStringLiteral("%1 AS [%2]")
                        .arg(ForStyles(s, QStringLiteral("(SELECT %1 FROM [dbo].[%2] s WHERE %3%4)")
                                              .arg(JsonArray(values), s.Name, QnKey(QStringLiteral("s")),
                                                   StatsCondition(QStringLiteral("s")))),
                             Means(s.Name));
        const QString items = StyleItemStatsTableNames[s.Style];
        if (fIn.Options.Contains(dqoItemStats) && !items.isEmpty() && !ItemStatsFacilityFields[s.Style].isEmpty()) {
            const QString fi = SkipNull("i.[" + ItemStatsFacilityFields[s.Style] + "]");
            const QStringList itemValues = {
                QStringLiteral("i.[itemnumber]"), WeightedMean(fi, QStringLiteral("i.[cands]")),
                Round4(QStringLiteral("AVG(%1)").arg(SkipNull("i.[" + ItemStatsBiserialFields[s.Style] + "]"))),
                Round4(QStringLiteral("AVG(%1)").arg(SkipNull("i.[" + ItemStatsDiscriminationFields[s.Style] + "]")))};
            const QString from = QStringLiteral("[dbo].[%1] i JOIN [dbo].[%2] s ON s.[bank] = i.[bank] AND "
                                                "s.[qnnumber] = i.[qnnumber] AND s.[version] = i.[version] AND "
                                                "s.[testno] = i.[testno] WHERE %3%4")
                                     .arg(items, s.Name, QnKey(QStringLiteral("i")), StatsCondition("s"));
            fColumns << QStringLiteral("%1 AS [%2]")
                            .arg(ForStyles(s, JsonRows(itemValues, from, QStringLiteral("i.[itemnumber]"),
                                                       QStringLiteral("i.[itemnumber]"))),
                                 ItemStats(s.Name));
        }
    }
}

void TBuilder::AddItems()
{
    using namespace DisplayQuestionColumns;
    for (const TSharedTable &t : DistinctTables(StyleItemTableNames)) {
        fColumns << QStringLiteral("%1 AS [%2]")
                        .arg(ForStyles(t, QStringLiteral("(SELECT COUNT(*) FROM [dbo].[%1] x WHERE %2)")
                                              .arg(t.Name, QnKey(QStringLiteral("x")))),
                             ItemCount(t.Name));
        if (t.Style == qsExtended)
            fColumns << QStringLiteral("%1 AS [%2]")
                            .arg(ForStyles(t, QStringLiteral("(SELECT COUNT(*) FROM [dbo].[%1] x WHERE %2 AND "
                                                             "x.[answer] < 0)")
                                                  .arg(t.Name, QnKey(QStringLiteral("x")))),
                                 ItemMultiple(t.Name));
        const auto column = [&](const QString &name) {
            return name.isEmpty() ? NullReal() : QStringLiteral("x.[%1]").arg(name);
        };
        const QStringList values = {QStringLiteral("x.[itemnumber]"), QStringLiteral("x.[status]"),
                                    column(ItemStatsPassMarkFields[t.Style]), column(ItemStatsEbelFields[t.Style]),
                                    column(ItemStatsCCTFields[t.Style])};
        const QString from =
            QStringLiteral("[dbo].[%1] x WHERE %2 AND x.[language] = 0").arg(t.Name, QnKey(QStringLiteral("x")));
        fColumns << QStringLiteral("%1 AS [%2]")
                        .arg(ForStyles(t, JsonRows(values, from, QStringLiteral("x.[itemnumber]"))), ItemRows(t.Name));
    }
}

TDisplayQuestionQuery TBuilder::Build()
{
    const TDisplayQuestionOptions o = fIn.Options;
    fColumns << QStringLiteral("q.*");
    if (o.Contains(dqoBank))
        fColumns << QStringLiteral(
            "(SELECT b.[name] FROM [dbo].[banks] b WHERE b.[filename] = q.[bank]) AS [banklabel]");
    // The category links feed both the categories and the item selections by category; their ancestors are
    // found in the bank's category tree, which the list reads once per fill.
    if (o.Contains(dqoCategories) || o.Contains(dqoCategorySelectedItems))
        fColumns << JsonRows({QStringLiteral("c.[catnumber]"), QStringLiteral("c.[itemnumber]")},
                             QStringLiteral("[dbo].[qncat] c WHERE ") +
                                 QnKey(QStringLiteral("c"), QStringLiteral("qnnumber"), QStringLiteral("qnversion")),
                             QStringLiteral("c.[catnumber], c.[itemnumber]")) +
                        QStringLiteral(" AS [categories]");
    const QString kwdKey = QnKey(QStringLiteral("k"), QStringLiteral("qnnumber"), QStringLiteral("qnversion"));
    if (o.Contains(dqoKeywords))
        fColumns << JsonRows({QStringLiteral("k.[keyword]"), QStringLiteral("k.[id]")},
                             QStringLiteral("[dbo].[kwd] k WHERE ") + kwdKey, QStringLiteral("k.[id]")) +
                        QStringLiteral(" AS [keywords]");
    if (o.Contains(dqoKeywordSelectedItems)) {
        QString where = kwdKey + QStringLiteral(" AND k.[itemnumber] IS NOT NULL AND k.[itemnumber] <> -1");
        if (!fIn.StatsFilter.Keyword.trimmed().isEmpty())
            where += QStringLiteral(" AND k.[keyword] %1 %2 ESCAPE '\\'")
                         .arg(Like(), Bind('%' + EscapeLikeValue(fIn.StatsFilter.Keyword.trimmed()) + '%'));
        fColumns << JsonRows(
                        {QStringLiteral("k.[itemnumber]"), QStringLiteral("k.[keyword]"), QStringLiteral("k.[id]")},
                        QStringLiteral("[dbo].[kwd] k WHERE ") + where, QStringLiteral("k.[id]")) +
                        QStringLiteral(" AS [keyworditems]");
    }
    const QString linkKey = QnKey(QStringLiteral("l"), QStringLiteral("qnnumber1"), QStringLiteral("qnversion1"));
    if (o.Contains(dqoLinked))
        fColumns << JsonRows({QStringLiteral("l.[qnnumber2]"), QStringLiteral("l.[id]")},
                             QStringLiteral("[dbo].[qnqn] l WHERE ") + linkKey + QStringLiteral(" AND l.[link] = 1"),
                             QStringLiteral("l.[id]")) +
                        QStringLiteral(" AS [linked]");
    if (o.Contains(dqoRelated))
        fColumns << JsonRows({QStringLiteral("l.[qnnumber2]"), QStringLiteral("l.[id]")},
                             QStringLiteral("[dbo].[qnqn] l WHERE ") + linkKey + QStringLiteral(" AND l.[link] = 2"),
                             QStringLiteral("l.[id]")) +
                        QStringLiteral(" AS [related]");
    if (o.Contains(dqoObjectives) && fIn.ObjectivesTable)
        fColumns << JsonRows({QStringLiteral("o.[courseref]"), QStringLiteral("o.[objnumber]"),
                              QStringLiteral("o.[objlevel]"), QStringLiteral("j.[description]"),
                              QStringLiteral("j.[parent]"), QStringLiteral("j.[percent]"),
                              QStringLiteral("j.[deleted]"), QStringLiteral("o.[id]")},
                             QStringLiteral("[dbo].[qnobjective] o JOIN [dbo].[objective] j ON j.[bank] = o.[bank] "
                                            "AND j.[number] = o.[objnumber] AND j.[objlevel] = o.[objlevel] WHERE ") +
                                 QnKey(QStringLiteral("o"), QStringLiteral("qnnumber"), QStringLiteral("qnversion")) +
                                 QStringLiteral(" AND o.[itemnumber] = -1"),
                             QStringLiteral("o.[courseref], o.[objlevel], o.[id]")) +
                        QStringLiteral(" AS [objectives]");
    if (o.Contains(dqoDetails))
        AddDetails();
    if (o.Contains(dqoLastStats))
        AddLastStats();
    if (o.Contains(dqoStats))
        AddStats();
    if (o.Contains(dqoItems))
        AddItems();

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
    if (!c.Categories.isEmpty())
        where << QStringLiteral("EXISTS (SELECT 1 FROM [dbo].[qncat] c WHERE %1 AND c.[catnumber] IN (%2))")
                     .arg(QnKey(QStringLiteral("c"), QStringLiteral("qnnumber"), QStringLiteral("qnversion")),
                          IntList(c.Categories));
    if (!c.Numbers.isEmpty())
        where << QStringLiteral("q.[number] IN (%1)").arg(IntList(c.Numbers));
    if (!c.Keyword.isEmpty())
        where << QStringLiteral("EXISTS (SELECT 1 FROM [dbo].[kwd] k WHERE %1 AND k.[keyword] %2 %3 ESCAPE '\\')")
                     .arg(kwdKey, Like(), Bind('%' + EscapeLikeValue(c.Keyword) + '%'));

    TDisplayQuestionQuery result;
    result.Sql = QStringLiteral("SELECT ") + fColumns.join(QStringLiteral(", ")) +
                 QStringLiteral(" FROM [dbo].[qn] q") + fJoins.join(QString());
    if (!where.isEmpty())
        result.Sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Versions of one key follow one another, the current one (-1) first, so the first row read wins.
    result.Sql += QStringLiteral(" ORDER BY q.[number], q.[bank], q.[version]");
    result.Params = fParams;
    return result;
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

TDisplayQuestionQuery BuildDisplayQuestionQuery(TSqlBackend backend, const TDisplayQuestionQueryInput &input)
{
    return TBuilder(backend, input).Build();
}
