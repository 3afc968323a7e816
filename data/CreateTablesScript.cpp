// Writes each backend's CreateTables script from the one description of the tables. Every statement makes only
// what is missing, so the script also runs on a complete database and changes nothing there.
#include "data/SchemaTables.h"

namespace
{

QString Quoted(const QString &name)
{
    return TSqlDialect::QuoteIdentifier(name);
}

// An empty list gives an empty string.
QString QuotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << Quoted(name);
    return quoted.join(", ");
}

// A template's {name} places filled in.
QString Filled(QString text, const std::vector<std::pair<QString, QString>> &places)
{
    // The pairs are filled one after the other over the text so far, so a value may bring places
    // of its own for a later pair or call to fill. Places without a pair stay, which lets callers
    // fill a template in stages. Case counts: {event} and {EVENT} are two places.
    for (const auto &[place, value] : places)
        text.replace('{' + place + '}', value);
    return text;
}

// Builds the script by appending to fOut, which Write does not clear first: an instance serves one
// call of Write, as a second would return the script twice over.
class TScriptWriter
{
public:
    explicit TScriptWriter(TSqlBackend backend) : fBackend(backend), fDialect(TSqlDialect::ForBackend(backend)) {}

    // The order matters. The server functions take citext[] arguments, so the extension comes
    // first. The server checks the body of an SQL function when it is made, so a sums table must
    // stand before its rebuild function; a trigger needs its function, so stsum_changed comes
    // before the loop that writes the triggers.
    QString Write()
    {
        if (Server())
            fOut += "CREATE EXTENSION IF NOT EXISTS citext;\n\n";
        for (const TSchemaTable &table : SchemaTables())
            WriteTable(table);
        // PostgreSQL has no IF NOT EXISTS for views and SQLite no OR REPLACE, so an embedded
        // database keeps a view it already has. One arg call takes all three values, so a "%1"
        // inside the SELECT would not be taken for a place.
        for (const TSchemaView &view : SchemaViews())
            fOut += QStringLiteral("%1 %2 AS\n%3;\n\n")
                        .arg(Server() ? "CREATE OR REPLACE VIEW" : "CREATE VIEW IF NOT EXISTS", Quoted(view.Name),
                             view.Select);
        WriteTable(StatisticsSumsHold());
        if (Server())
            fOut += ServerSumsChanged();
        for (const TStatisticsSums &sums : StatisticsSums()) {
            WriteTable(StatisticsSumsTable(sums));
            fOut += (Server() ? ServerSums(sums) : EmbeddedSums(sums)) + '\n';
        }
        return fOut.trimmed() + '\n';
    }

private:
    bool Server() const { return fBackend == TSqlBackend::PostgreSQL; }

    // DefaultNow wins over Default, and Default goes in as written, so a text default must bring
    // its own quotes. A table marks its key either on a column or in its PrimaryKey list, since
    // both databases reject two primary keys.
    QString ColumnText(const TSchemaColumn &column) const
    {
        QString text = Quoted(column.Name) + ' ' + fDialect.ColumnType(column.Type);
        if (column.NotNull)
            text += " NOT NULL";
        if (column.PrimaryKey)
            text += " PRIMARY KEY";
        // SQLite takes an expression as a default only in parentheses.
        if (column.DefaultNow)
            text += Server() ? " DEFAULT LOCALTIMESTAMP" : " DEFAULT (" + fDialect.NowExpression() + ")";
        else if (!column.Default.isEmpty())
            text += " DEFAULT " + column.Default;
        // The server refuses a reference to a table that does not exist yet, so SchemaTables must
        // list a referenced table before the one that points to it.
        if (!column.Reference.Table.isEmpty()) {
            text += " REFERENCES " + Quoted(column.Reference.Table) + " (" + Quoted(column.Reference.Column) + ")";
            if (column.Reference.Cascade)
                text += " ON DELETE CASCADE ON UPDATE CASCADE";
        }
        return text;
    }

    void WriteTable(const TSchemaTable &table)
    {
        QStringList lines;
        for (const TSchemaColumn &column : table.Columns)
            lines << "    " + ColumnText(column);
        if (!table.PrimaryKey.isEmpty())
            lines << "    PRIMARY KEY (" + QuotedList(table.PrimaryKey) + ")";
        fOut += "CREATE TABLE IF NOT EXISTS " + Quoted(table.Name) + " (\n" + lines.join(",\n") + "\n)" +
                (table.WithoutRowId && !Server() ? " WITHOUT ROWID" : "") + ";\n";
        // IF NOT EXISTS goes by the index name alone, so the name must be unique across all
        // tables: a second index of the same name would be skipped without an error.
        for (const TSchemaIndex &index : table.Indexes)
            fOut += QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4);\n")
                        .arg(index.Unique ? "UNIQUE " : "", Quoted(index.Name), Quoted(table.Name),
                             QuotedList(index.Columns));
        fOut += '\n';
    }

    // The figures of a sums row, after what the backend groups by.
    static QString SumList(const QString &keys)
    {
        // Keys K with sums A (StartsLine), B and C (StartsLine) give the lines "SELECT K", "A, B"
        // and "C", joined by commas. The INSERT statements name no columns, so keys and sums must
        // come out in the sums table's column order.
        QStringList lines{"    SELECT " + keys};
        for (const TStatisticsSumColumn &column : StatisticsSumColumns()) {
            if (column.StartsLine)
                lines << "        " + column.Sum;
            else
                lines.last() += ", " + column.Sum;
        }
        return lines.join(",\n");
    }

    // The use that an item row belongs to, which the question statistics table records.
    static QString UseRecorded()
    {
        // EXISTS rather than a join, so that a use cannot multiply the item rows being summed.
        // Both callers must call their row source i and keep "testno" in it.
        return QStringLiteral(
            R"(    WHERE EXISTS (SELECT 1 FROM "{uses}" s WHERE s."bank" = i."bank" AND s."qnnumber" = i."qnnumber"
                  AND s."version" = i."version" AND s."testno" = i."testno")
)");
    }

    static std::vector<std::pair<QString, QString>> Places(const TStatisticsSums &sums)
    {
        return {{"sums", sums.Table},
                {"items", sums.Items},
                {"uses", sums.Uses},
                {"inputs", QuotedList(StatisticsSumInputs())},
                {"biserial", StatisticsSumBiserial()}};
    }

    // The embedded database makes a question's sums anew through a view: a row inserted into it names the question
    // (and the item, when "itemnumber" is not NULL), and its INSTEAD OF trigger does the work, so the triggers on
    // the statistics tables only name what they touched.
    static QString EmbeddedSums(const TStatisticsSums &sums)
    {
        // The view is always empty and only lends its columns to the trigger. The old sums go
        // first and are then counted afresh; GROUP BY yields no row when no item is left, so such
        // a question simply has no sums. A NULL item makes both the delete and the select cover
        // all items of the question.
        static const QString refresh = QStringLiteral(
            R"(CREATE VIEW IF NOT EXISTS "{sums}_refresh" AS SELECT "bank", "qnnumber", "version", "itemnumber" FROM "{sums}" WHERE 0;
CREATE TRIGGER IF NOT EXISTS "{sums}_refresh" INSTEAD OF INSERT ON "{sums}_refresh"
BEGIN
    DELETE FROM "{sums}" WHERE "bank" = NEW."bank" AND "qnnumber" = NEW."qnnumber" AND "version" = NEW."version"
        AND (NEW."itemnumber" IS NULL OR "itemnumber" = NEW."itemnumber");
    INSERT INTO "{sums}"
{sumlist}
    FROM (SELECT t.*, {biserial} FROM "{items}" t
          WHERE t."bank" = NEW."bank" AND t."qnnumber" = NEW."qnnumber" AND t."version" = NEW."version"
          AND (NEW."itemnumber" IS NULL OR t."itemnumber" = NEW."itemnumber")) i
{userecorded}    GROUP BY i."bank", i."qnnumber", i."version", i."itemnumber";
END;
)");
        // An item row and its use may come in either order: the one added second finds its partner
        // and rebuilds, and of a pair being deleted the first to go does. Any row in "stsumhold"
        // silences these triggers, whereas the server looks for the current transaction's own row.
        static const QString itemRow = QStringLiteral(
            R"(CREATE TRIGGER IF NOT EXISTS "{items}_sum_{event}" AFTER {EVENT} ON "{items}"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "{uses}" s WHERE s."bank" = {ROW}."bank" AND s."qnnumber" = {ROW}."qnnumber"
             AND s."version" = {ROW}."version" AND s."testno" = {ROW}."testno")
BEGIN
    INSERT INTO "{sums}_refresh" VALUES ({ROW}."bank", {ROW}."qnnumber", {ROW}."version", {ROW}."itemnumber");
END;
)");
        // An update may move a row to another question, so both the old and the new one are
        // rebuilt. An update that sets none of the listed columns does not fire the trigger.
        static const QString itemUpdate = QStringLiteral(
            R"(CREATE TRIGGER IF NOT EXISTS "{items}_sum_update"
AFTER UPDATE OF "bank", "qnnumber", "version", "testno", {inputs}
ON "{items}"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
BEGIN
    INSERT INTO "{sums}_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
    INSERT INTO "{sums}_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
)");
        // A use covers all the items its test has for the question, hence NULL as the item.
        static const QString useRow = QStringLiteral(
            R"(CREATE TRIGGER IF NOT EXISTS "{uses}_sum_{event}" AFTER {EVENT} ON "{uses}"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "{items}" i WHERE i."bank" = {ROW}."bank" AND i."qnnumber" = {ROW}."qnnumber"
             AND i."version" = {ROW}."version" AND i."testno" = {ROW}."testno")
BEGIN
    INSERT INTO "{sums}_refresh" VALUES ({ROW}."bank", {ROW}."qnnumber", {ROW}."version", NULL);
END;
)");
        static const QString useUpdate = QStringLiteral(
            R"(CREATE TRIGGER IF NOT EXISTS "{uses}_sum_update" AFTER UPDATE OF "bank", "qnnumber", "version", "testno" ON "{uses}"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
BEGIN
    INSERT INTO "{sums}_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
    INSERT INTO "{sums}_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;
)");
        const QString inserted = Filled(useRow, {{"event", "insert"}, {"EVENT", "INSERT"}, {"ROW", "NEW"}});
        const QString deleted = Filled(useRow, {{"event", "delete"}, {"EVENT", "DELETE"}, {"ROW", "OLD"}});
        // UseRecorded brings a {uses} place of its own, so it must go in before the last Filled,
        // which completes that place.
        QString text = Filled(refresh, {{"sumlist", SumList(R"(i."bank", i."qnnumber", i."version", i."itemnumber")")},
                                        {"userecorded", UseRecorded()}});
        text += Filled(itemRow, {{"event", "insert"}, {"EVENT", "INSERT"}, {"ROW", "NEW"}});
        text += Filled(itemRow, {{"event", "delete"}, {"EVENT", "DELETE"}, {"ROW", "OLD"}});
        text += itemUpdate + inserted + deleted + useUpdate;
        return Filled(text, Places(sums));
    }

    // On the server one trigger per statement hands the questions the statement touched to the sums table's
    // rebuild function. Item rows count only while their use is recorded (a row of the same test in the
    // question's table): added rows whose partner rows are not there, and deleted item rows whose use is gone,
    // change no sum and rebuild nothing. The trigger's second argument names the partner table, the third says
    // the table holds item rows. A deleted use always rebuilds, since its item rows may have gone in the same
    // statement (a deleted bank).
    static QString ServerSumsChanged()
    {
        return QStringLiteral(
            R"sql(CREATE OR REPLACE FUNCTION "stsum_changed"() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
    b citext[];
    n integer[];
    v integer[];
    paired constant text := 'SELECT array_agg(k."bank"), array_agg(k."qnnumber"), array_agg(k."version") '
        'FROM (SELECT DISTINCT r."bank", r."qnnumber", r."version" FROM %I r WHERE EXISTS (SELECT 1 FROM %I p '
        'WHERE p."bank" = r."bank" AND p."qnnumber" = r."qnnumber" AND p."version" = r."version" '
        'AND p."testno" = r."testno")) k';
BEGIN
    IF EXISTS (SELECT 1 FROM "stsumhold" WHERE "holder" = txid_current()) THEN
        RETURN NULL;
    END IF;
    IF TG_OP = 'INSERT' AND TG_NARGS > 1 THEN
        EXECUTE format(paired, 'newrows', TG_ARGV[1]) INTO b, n, v;
    ELSIF TG_OP = 'DELETE' AND TG_NARGS > 2 AND TG_ARGV[2] = 'items' THEN
        EXECUTE format(paired, 'oldrows', TG_ARGV[1]) INTO b, n, v;
    ELSIF TG_OP = 'INSERT' THEN
        SELECT array_agg(k."bank"), array_agg(k."qnnumber"), array_agg(k."version") INTO b, n, v
        FROM (SELECT DISTINCT "bank", "qnnumber", "version" FROM "newrows") k;
    ELSIF TG_OP = 'DELETE' THEN
        SELECT array_agg(k."bank"), array_agg(k."qnnumber"), array_agg(k."version") INTO b, n, v
        FROM (SELECT DISTINCT "bank", "qnnumber", "version" FROM "oldrows") k;
    ELSE
        SELECT array_agg(k."bank"), array_agg(k."qnnumber"), array_agg(k."version") INTO b, n, v
        FROM (SELECT "bank", "qnnumber", "version" FROM "oldrows"
              UNION SELECT "bank", "qnnumber", "version" FROM "newrows") k;
    END IF;
    IF b IS NOT NULL THEN
        EXECUTE format('SELECT %I($1, $2, $3)', TG_ARGV[0]) USING b, n, v;
    END IF;
    RETURN NULL;
END
$body$;

)sql");
    }

    // Makes the sums of the questions named (bank, number and version at the same places) anew.
    static QString ServerSums(const TStatisticsSums &sums)
    {
        // DISTINCT matters: a question named twice would get two places and so two sets of sums
        // under one key. Two questions with three items each make six groups, by place and item.
        static const QString rebuild = QStringLiteral(
            R"sql(CREATE OR REPLACE FUNCTION "{sums}_rebuild"("banks" citext[], "numbers" integer[], "versions" integer[])
RETURNS void LANGUAGE sql AS $body$
    DELETE FROM "{sums}" m USING unnest("banks", "numbers", "versions") AS k("bank", "qnnumber", "version")
    WHERE m."bank" = k."bank" AND m."qnnumber" = k."qnnumber" AND m."version" = k."version";
    -- Grouped by each question's place in the list rather than by its bank name, which compares without case
    -- at a far higher cost.
    INSERT INTO "{sums}"
{sumlist}
    FROM (SELECT k."place", k."bank" AS "qbank", k."qnnumber" AS "qnumber", k."version" AS "qversion", t.*,
              {biserial}
          FROM (SELECT row_number() OVER () AS "place", d.*
                FROM (SELECT DISTINCT * FROM unnest("banks", "numbers", "versions") AS u("bank", "qnnumber", "version")) d) k
          JOIN "{items}" t ON t."bank" = k."bank" AND t."qnnumber" = k."qnnumber" AND t."version" = k."version") i
{userecorded}    GROUP BY i."place", i."itemnumber";
$body$;
)sql");
        static const QString trigger = QStringLiteral(
            R"(CREATE OR REPLACE TRIGGER "{table}_sum_{event}" AFTER {EVENT} ON "{table}" REFERENCING {ROWS}
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"({arguments});
)");
        // The transition tables must be called newrows and oldrows, the names stsum_changed reads.
        // PostgreSQL allows an insert trigger only the new one and a delete trigger only the old
        // one, and does not allow them with a column list, so here an update of any column fires,
        // unlike in the embedded database.
        const auto statement = [&](const QString &table, const QString &event, const QString &arguments) {
            const QString rows = event == "insert"   ? R"(NEW TABLE AS "newrows")"
                                 : event == "delete" ? R"(OLD TABLE AS "oldrows")"
                                                     : R"(OLD TABLE AS "oldrows" NEW TABLE AS "newrows")";
            return Filled(trigger, {{"table", table},
                                    {"event", event},
                                    {"EVENT", event.toUpper()},
                                    {"ROWS", rows},
                                    {"arguments", arguments}});
        };
        // The groups are places, so the question's own columns need an aggregate; all rows of a
        // place hold the same values and MIN returns them.
        QString text = Filled(
            rebuild, {{"sumlist", SumList(R"(MIN(i."qbank"), MIN(i."qnumber"), MIN(i."qversion"), i."itemnumber")")},
                      {"userecorded", UseRecorded()}});
        // The arguments are bare names because stsum_changed adds identifier quotes itself. Their
        // number steers it: two on an insert or three on an item delete ask for the partner check,
        // one takes all the touched questions.
        text += statement(sums.Items, "insert", "'{sums}_rebuild', '{uses}'");
        text += statement(sums.Items, "delete", "'{sums}_rebuild', '{uses}', 'items'");
        text += statement(sums.Items, "update", "'{sums}_rebuild'");
        text += statement(sums.Uses, "insert", "'{sums}_rebuild', '{items}'");
        text += statement(sums.Uses, "delete", "'{sums}_rebuild'");
        text += statement(sums.Uses, "update", "'{sums}_rebuild'");
        return Filled(text, Places(sums));
    }

    TSqlBackend fBackend;
    const TSqlDialect &fDialect;
    QString fOut;
};

} // namespace

QString CreateTablesScript(TSqlBackend backend)
{
    return TScriptWriter(backend).Write();
}
