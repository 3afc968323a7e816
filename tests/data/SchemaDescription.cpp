#include "tests/data/SchemaDescription.h"
#include "data/SqlUtils.h"
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cmath>

namespace schemadescription
{
namespace
{

bool IsSqlite(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

// Raw SQL: these statements read each backend's own catalogue, which the bracket dialect knows nothing of.
QSqlQuery Raw(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw std::runtime_error(("cannot prepare: " + sql).toStdString());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(("cannot run: " + sql).toStdString());
    return q;
}

QStringList Column0(QSqlQuery q)
{
    QStringList out;
    while (q.next())
        out << q.value(0).toString().toLower();
    return out;
}

QString Quoted(const QString &name)
{
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

// A default as the program relies on it: a number or a text by its value, the current time as "now".
QString NormalDefault(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression cast(QStringLiteral("::[a-z0-9 ]+(\\([0-9]+\\))?$"));
    text.remove(cast);
    while (text.startsWith('(') && text.endsWith(')'))
        text = text.mid(1, text.size() - 2).trimmed();
    if (text.contains(QLatin1String("strftime"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("localtimestamp"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("current_timestamp"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("now()"), Qt::CaseInsensitive))
        return QStringLiteral("now");
    // The server quotes a negative number to cast it: '-1'::integer.
    bool number = false;
    if (text.size() >= 2 && text.startsWith('\'') && text.endsWith('\'')) {
        const QString inner = text.mid(1, text.size() - 2);
        const double value = inner.toDouble(&number);
        return number ? QString::number(value, 'g', 15) : "'" + inner + "'";
    }
    const double value = text.toDouble(&number);
    if (number)
        return QString::number(value, 'g', 15);
    return "expr " + text.toLower();
}

QString ActionName(const QString &action)
{
    const QString a = action.trimmed().toUpper();
    if (a == "A" || a.isEmpty())
        return QStringLiteral("NO ACTION");
    if (a == "R")
        return QStringLiteral("RESTRICT");
    if (a == "C")
        return QStringLiteral("CASCADE");
    if (a == "N")
        return QStringLiteral("SET NULL");
    if (a == "D")
        return QStringLiteral("SET DEFAULT");
    return a;
}

// ---- the embedded database

QStringList SqliteTableColumns(const QSqlDatabase &db, const QString &table, QStringList *primaryKey)
{
    QSqlQuery create = Raw(db, "SELECT sql FROM sqlite_master WHERE name = ?", {table});
    const QString ddl = create.next() ? create.value(0).toString() : QString();
    QStringList lines;
    QMap<int, QString> pk;
    QSqlQuery q = Raw(db, "PRAGMA table_info(" + Quoted(table) + ")");
    while (q.next()) {
        const QString name = q.value(1).toString().toLower();
        const QString type = q.value(2).toString().toUpper();
        const bool notNull = q.value(3).toInt() != 0;
        const QString def = q.value(4).isNull() ? QString() : q.value(4).toString();
        const int pkIndex = q.value(5).toInt();
        const QString column = QRegularExpression::escape(Quoted(name));
        const bool nocase =
            QRegularExpression(column + "\\s+TEXT\\s+COLLATE\\s+NOCASE", QRegularExpression::CaseInsensitiveOption)
                .match(ddl)
                .hasMatch();
        const bool identity = QRegularExpression(column + "\\s+INTEGER\\s+PRIMARY\\s+KEY\\s+AUTOINCREMENT",
                                                 QRegularExpression::CaseInsensitiveOption)
                                  .match(ddl)
                                  .hasMatch();
        QString kind;
        if (identity)
            kind = QStringLiteral("identity");
        else if (type.startsWith("INT"))
            kind = QStringLiteral("integer");
        else if (type == "REAL" || type == "FLOAT" || type == "DOUBLE")
            kind = QStringLiteral("float");
        else if (type == "BLOB")
            kind = QStringLiteral("bytes");
        else if (type == "TEXT")
            kind = nocase ? QStringLiteral("text nocase") : QStringLiteral("text or date");
        else
            kind = "declared " + type.toLower();
        // A key column never holds NULL, whatever the declaration says.
        lines << QStringLiteral("%1 %2%3%4")
                     .arg(name, kind, notNull || pkIndex > 0 ? " not null" : "",
                          identity || def.isEmpty() ? QString() : " default " + NormalDefault(def));
        if (pkIndex > 0)
            pk.insert(pkIndex, name);
    }
    *primaryKey = pk.values();
    return lines;
}

QStringList SqliteIndexColumns(const QSqlDatabase &db, const QString &index)
{
    QStringList out;
    QSqlQuery q = Raw(db, "PRAGMA index_info(" + Quoted(index) + ")");
    while (q.next())
        out << (q.value(2).isNull() ? QStringLiteral("(expression)") : q.value(2).toString().toLower());
    return out;
}

QStringList SqliteTableFacts(const QSqlDatabase &db, const QString &table)
{
    QStringList facts;
    QStringList primaryKey;
    for (const QString &column : SqliteTableColumns(db, table, &primaryKey))
        facts << "column " + column;
    if (!primaryKey.isEmpty())
        facts << "primary key (" + primaryKey.join(", ") + ")";
    QSqlQuery indexes = Raw(db, "PRAGMA index_list(" + Quoted(table) + ")");
    while (indexes.next()) {
        const QString name = indexes.value(1).toString();
        const bool unique = indexes.value(2).toInt() != 0;
        const QString origin = indexes.value(3).toString();
        const bool partial = indexes.value(4).toInt() != 0;
        const QString columns = "(" + SqliteIndexColumns(db, name).join(", ") + ")";
        if (origin == "pk")
            continue;
        if (origin == "u")
            facts << "unique " + columns;
        else
            facts << QStringLiteral("index %1%2 %3%4")
                         .arg(name.toLower(), unique ? " unique" : "", columns, partial ? " partial" : "");
    }
    QMap<int, QStringList> from, to;
    QMap<int, QString> target, actions;
    QSqlQuery keys = Raw(db, "PRAGMA foreign_key_list(" + Quoted(table) + ")");
    while (keys.next()) {
        const int id = keys.value(0).toInt();
        target[id] = keys.value(2).toString().toLower();
        from[id] << keys.value(3).toString().toLower();
        to[id] << keys.value(4).toString().toLower();
        actions[id] =
            "update " + ActionName(keys.value(5).toString()) + " delete " + ActionName(keys.value(6).toString());
    }
    for (auto it = target.cbegin(); it != target.cend(); ++it) {
        QStringList targets = to[it.key()];
        if (targets.join("").isEmpty()) {
            // A reference that names no column points at the target's primary key.
            QStringList targetKey;
            SqliteTableColumns(db, it.value(), &targetKey);
            targets = targetKey;
        }
        facts << QStringLiteral("foreign key (%1) references %2 (%3) %4")
                     .arg(from[it.key()].join(", "), it.value(), targets.join(", "), actions[it.key()]);
    }
    for (const QString &trigger :
         Column0(Raw(db, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?", {table})))
        facts << "trigger " + trigger;
    return facts;
}

QStringList SqliteViewFacts(const QSqlDatabase &db, const QString &view)
{
    QStringList facts;
    QSqlQuery q = Raw(db, "PRAGMA table_info(" + Quoted(view) + ")");
    while (q.next())
        facts << "column " + q.value(1).toString().toLower();
    return facts;
}

// ---- the server

QString PgKind(const QString &udt, bool identity)
{
    if (identity)
        return QStringLiteral("identity");
    if (udt == "int2" || udt == "int4" || udt == "int8")
        return QStringLiteral("integer");
    if (udt == "float4" || udt == "float8" || udt == "numeric")
        return QStringLiteral("float");
    if (udt == "bytea")
        return QStringLiteral("bytes");
    if (udt == "citext")
        return QStringLiteral("text nocase");
    if (udt == "text" || udt == "varchar" || udt == "bpchar" || udt == "timestamp" || udt == "timestamptz" ||
        udt == "date")
        return QStringLiteral("text or date");
    return "declared " + udt;
}

QStringList PgColumnNames(const QSqlDatabase &db, const QString &table, const QString &keyArray)
{
    // The key arrays of the catalogue hold column numbers; their order is the key's order.
    return Column0(Raw(db,
                       "SELECT a.attname FROM unnest(" + keyArray +
                           ") WITH ORDINALITY AS k(attnum, n) JOIN pg_attribute a ON a.attrelid = ?::regclass AND "
                           "a.attnum = k.attnum ORDER BY k.n",
                       {table}));
}

QStringList PgTableFacts(const QSqlDatabase &db, const QString &table)
{
    QStringList facts;
    QSqlQuery columns = Raw(db,
                            "SELECT column_name, udt_name, is_nullable, column_default, is_identity FROM "
                            "information_schema.columns WHERE table_schema = current_schema() AND table_name = ? "
                            "ORDER BY ordinal_position",
                            {table});
    while (columns.next()) {
        const bool identity = columns.value(4).toString() == "YES";
        const QString def = columns.value(3).isNull() ? QString() : columns.value(3).toString();
        facts << QStringLiteral("column %1 %2%3%4")
                     .arg(columns.value(0).toString().toLower(), PgKind(columns.value(1).toString(), identity),
                          columns.value(2).toString() == "NO" ? " not null" : "",
                          identity || def.isEmpty() ? QString() : " default " + NormalDefault(def));
    }
    QSqlQuery indexes = Raw(db,
                            "SELECT c.relname, i.indisunique, i.indisprimary, i.indpred IS NOT NULL, "
                            "EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = i.indexrelid AND k.contype IN "
                            "('u', 'p')), i.indkey::int2[]::text, i.indexprs IS NOT NULL FROM pg_index i JOIN pg_class "
                            "c ON c.oid = i.indexrelid WHERE i.indrelid = ?::regclass",
                            {table});
    while (indexes.next()) {
        const QString name = indexes.value(0).toString().toLower();
        const bool unique = indexes.value(1).toBool();
        const bool primary = indexes.value(2).toBool();
        const bool partial = indexes.value(3).toBool();
        const bool constraint = indexes.value(4).toBool();
        QStringList names = PgColumnNames(db, table, "'" + indexes.value(5).toString() + "'::int2[]");
        if (indexes.value(6).toBool())
            names << QStringLiteral("(expression)");
        const QString list = "(" + names.join(", ") + ")";
        if (primary)
            facts << "primary key " + list;
        else if (constraint)
            facts << "unique " + list;
        else
            facts << QStringLiteral("index %1%2 %3%4")
                         .arg(name, unique ? " unique" : "", list, partial ? " partial" : "");
    }
    QSqlQuery keys = Raw(db,
                         "SELECT confrelid::regclass::text, conkey::text, confkey::text, confupdtype, confdeltype FROM "
                         "pg_constraint WHERE contype = 'f' AND conrelid = ?::regclass",
                         {table});
    while (keys.next()) {
        const QString target = keys.value(0).toString().remove('"').toLower();
        facts << QStringLiteral("foreign key (%1) references %2 (%3) update %4 delete %5")
                     .arg(PgColumnNames(db, table, "'" + keys.value(1).toString() + "'::int2[]").join(", "), target,
                          PgColumnNames(db, target, "'" + keys.value(2).toString() + "'::int2[]").join(", "),
                          ActionName(keys.value(3).toString()), ActionName(keys.value(4).toString()));
    }
    for (const QString &trigger :
         Column0(Raw(db,
                     "SELECT DISTINCT trigger_name FROM information_schema.triggers WHERE event_object_schema = "
                     "current_schema() AND event_object_table = ?",
                     {table})))
        facts << "trigger " + trigger;
    return facts;
}

QStringList PgViewFacts(const QSqlDatabase &db, const QString &view)
{
    return Column0(Raw(db,
                       "SELECT 'column ' || column_name FROM information_schema.columns WHERE table_schema = "
                       "current_schema() AND table_name = ? ORDER BY ordinal_position",
                       {view}));
}

QStringList Objects(const QSqlDatabase &db, bool views)
{
    if (IsSqlite(db))
        return Column0(Raw(db,
                           "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY "
                           "name",
                           {views ? "view" : "table"}));
    return Column0(Raw(db,
                       "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() AND "
                       "table_type = ? ORDER BY table_name",
                       {views ? "VIEW" : "BASE TABLE"}));
}

QString ValueText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        return std::isnan(d) ? QStringLiteral("nan") : QString::number(d, 'g', 9);
    }
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QByteArray:
        return "x'" + QString::fromLatin1(value.toByteArray().toHex()) + "'";
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

QString Simplified(const QString &text)
{
    return text.simplified();
}

// The text of what the database runs on its own: triggers, views and (on the server) functions.
QStringList Definitions(const QSqlDatabase &db)
{
    QStringList out;
    if (IsSqlite(db)) {
        QSqlQuery q =
            Raw(db, "SELECT type, name, sql FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY name");
        while (q.next())
            out << q.value(0).toString() + " " + q.value(1).toString() + " = " + Simplified(q.value(2).toString());
        return out;
    }
    QSqlQuery triggers =
        Raw(db, "SELECT t.tgname, pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN pg_class c ON c.oid = "
                "t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE NOT t.tgisinternal AND "
                "n.nspname = current_schema() ORDER BY t.tgname");
    while (triggers.next())
        out << "trigger " + triggers.value(0).toString() + " = " + Simplified(triggers.value(1).toString());
    QSqlQuery views = Raw(db, "SELECT viewname, definition FROM pg_views WHERE schemaname = current_schema() ORDER BY "
                              "viewname");
    while (views.next())
        out << "view " + views.value(0).toString() + " = " + Simplified(views.value(1).toString());
    QSqlQuery functions =
        Raw(db, "SELECT p.proname, pg_get_function_identity_arguments(p.oid), p.prosrc FROM pg_proc p "
                "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = current_schema() AND "
                "NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid AND d.deptype = 'e') ORDER "
                "BY p.proname");
    while (functions.next())
        out << "function " + functions.value(0).toString() + "(" + functions.value(1).toString() +
                   ") = " + Simplified(functions.value(2).toString());
    return out;
}

} // namespace

QStringList Tables(const QSqlDatabase &db)
{
    return Objects(db, false);
}

QString Describe(const QSqlDatabase &db, bool definitions)
{
    QStringList out;
    for (const QString &table : Objects(db, false)) {
        QStringList facts = IsSqlite(db) ? SqliteTableFacts(db, table) : PgTableFacts(db, table);
        // Columns keep their order; the rest are a set.
        QStringList columns, rest;
        for (const QString &fact : facts)
            (fact.startsWith("column ") ? columns : rest) << fact;
        rest.sort();
        out << "table " + table;
        for (const QString &fact : columns + rest)
            out << "  " + fact;
    }
    for (const QString &view : Objects(db, true)) {
        out << "view " + view;
        for (const QString &fact : IsSqlite(db) ? SqliteViewFacts(db, view) : PgViewFacts(db, view))
            out << "  " + fact;
    }
    if (definitions)
        out << Definitions(db);
    return out.join('\n') + '\n';
}

QString Contents(const QSqlDatabase &db, const QStringList &tables, const QStringList &skippedColumns)
{
    QString out;
    for (const QString &table : tables) {
        QSqlQuery q = Raw(db, "SELECT * FROM " + Quoted(table));
        QStringList rows;
        while (q.next()) {
            QStringList fields;
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i) {
                const QString column = record.fieldName(i).toLower();
                if (skippedColumns.contains(table + "." + column, Qt::CaseInsensitive))
                    continue;
                fields << column + "=" + ValueText(q.value(i));
            }
            rows << fields.join('|');
        }
        rows.sort();
        out += table + ":\n";
        for (const QString &row : rows)
            out += "  " + row + "\n";
    }
    return out;
}

std::string Difference(const QString &left, const QString &right, const char *leftName, const char *rightName)
{
    const QStringList a = left.split('\n'), b = right.split('\n');
    std::string out;
    auto walk = [&out](const QStringList &from, const QStringList &other, const char *name) {
        const QSet<QString> others(other.cbegin(), other.cend());
        QString table;
        for (const QString &line : from) {
            if (!line.startsWith(' '))
                table = line;
            if (!others.contains(line))
                out += std::string("only ") + name + ": " + table.toStdString() + " :: " + line.toStdString() + "\n";
        }
    };
    walk(a, b, leftName);
    walk(b, a, rightName);
    return out;
}

} // namespace schemadescription
