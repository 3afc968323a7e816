/*
 * Holds the whole result of a statement in memory, lets callers move through, search and edit it,
 * and sends changes back to one table. LoadRows fills fRows, the cursor methods move fCurrent, and
 * Edit, Append or Insert set up fBuffer, which Post writes or queues before it changes the rows in
 * memory. ResolveWriteInfo must run before a write, because the statement builders read the
 * writable columns, key and version fields it works out. Appends kept back in fPending go out in
 * runs through ApplyAppends. Moving the cursor during an edit posts that edit first.
 */
#include "data/Recordset.h"
#include "data/RowVersion.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "util/Exceptions.h"
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

const char *const kNotEditing = "Dataset not in edit or insert mode";
const char *const kRowMissing =
    "Row cannot be located for updating. Some values may have been changed since it was last read.";

// "[dbo].[qn]", "dbo.qn", "[qn]" and "qn" all name table qn.
QString NormalTableName(QString name)
{
    name = name.trimmed();
    if (name.startsWith("[dbo].", Qt::CaseInsensitive))
        name.remove(0, 6);
    else if (name.startsWith("dbo.", Qt::CaseInsensitive))
        name.remove(0, 4);
    // The schema prefix is already gone, so the quotes seen here belong to the table name alone:
    // [dbo].[Qn] became [Qn] and now becomes Qn.
    if (name.startsWith('[') && name.endsWith(']'))
        name = name.mid(1, name.size() - 2);
    else if (name.startsWith('"') && name.endsWith('"'))
        name = name.mid(1, name.size() - 2);
    // Lower case lets two spellings of one table compare equal, which ResolveWriteInfo relies on
    // when it reuses its earlier result.
    return name.toLower();
}

bool IsNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool IsNumeric(const QVariant &v)
{
    // Booleans count as numbers, so a stored 1 matches a wanted true. Text does not, even when it
    // holds digits.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool ValuesMatch(const QVariant &stored, const QVariant &wanted, TLocateOptions options)
{
    if (IsNullValue(stored) || IsNullValue(wanted))
        return IsNullValue(stored) && IsNullValue(wanted);
    // Two numbers are compared before the options are looked at, so loPartialKey does not make 12
    // find a stored number 123.
    if (IsNumeric(stored) && IsNumeric(wanted))
        return stored.toDouble() == wanted.toDouble();
    // Stored text is read as a number here, so " 12 " and "12.0" both match a wanted 12. With
    // loPartialKey the wanted number is used as text instead, and 12 finds the text "123".
    if (IsNumeric(wanted) && !(options & loPartialKey)) {
        bool ok = false;
        const double d = stored.toString().trimmed().toDouble(&ok);
        return ok && d == wanted.toDouble();
    }
    // Both sides get the same formatting, so a date-time can be compared with a date held as text.
    const QString s =
        stored.typeId() == QMetaType::QDateTime ? FormatStoredDateTime(stored.toDateTime()) : stored.toString();
    const QString w =
        wanted.typeId() == QMetaType::QDateTime ? FormatStoredDateTime(wanted.toDateTime()) : wanted.toString();
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (options & loPartialKey)
        return s.startsWith(w, cs);
    return s.compare(w, cs) == 0;
}

// Nulls sort before all values and equal to each other. Two numbers compare by value, so 9 comes
// before 10, where text order would put 10 first.
int CompareForSort(const QVariant &a, const QVariant &b)
{
    const bool an = IsNullValue(a), bn = IsNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (IsNumeric(a) && IsNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

} // namespace

TRecordset::TRecordset() = default;
TRecordset::~TRecordset() = default;

QSqlDatabase TRecordset::Connection() const
{
    if (fConnectionName.isEmpty() || fConnectionName == TdmTHADOData::MainConnectionName())
        return MainConnection();
    // The false keeps Qt from opening a closed connection merely because it is looked up.
    return QSqlDatabase::database(fConnectionName, false);
}

// Only stores the condition. It takes effect at the next load, and only if fFiltered is set by
// then.
void TRecordset::SetFilter(const QString &condition, const TSqlParams &params)
{
    fFilter = condition;
    fFilterParams = params;
}

// A table named outright wins over the one of a cmdTableDirect command. Any other statement gives
// an empty name, which the writing methods report as a read-only dataset.
QString TRecordset::UpdateTable() const
{
    if (!fUpdateTable.isEmpty())
        return NormalTableName(fUpdateTable);
    if (fCommandType == cmdTableDirect)
        return NormalTableName(fCommandText);
    return {};
}

void TRecordset::SetIndexFieldNames(const QString &names)
{
    fIndexFieldNames = names;
    // Sorting is part of loading, so an open set is read again at once. During an edit nothing is
    // read, since Requery would post the unfinished row; the new order then waits for the next
    // load.
    if (Active() && fState == dsBrowse)
        Requery();
}

QString TRecordset::SelectText() const
{
    QString base;
    if (fCommandType == cmdTableDirect)
        base = "SELECT * FROM " + TSqlDialect::QuoteIdentifier(NormalTableName(fCommandText));
    else
        base = fCommandText;
    // A statement is wrapped as a subquery, so the filter need not fit in with clauses it already
    // has: SELECT a FROM t with the filter a > 1 becomes SELECT * FROM (SELECT a FROM t) th_f
    // WHERE a > 1.
    if (fFiltered && !fFilter.trimmed().isEmpty()) {
        if (fCommandType == cmdTableDirect)
            base += " WHERE " + fFilter;
        else
            base = "SELECT * FROM (" + base + ") th_f WHERE " + fFilter;
    }
    return base;
}

void TRecordset::CheckActive() const
{
    if (!Active())
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

// Although const, this posts an open edit, so that moving, searching or requerying saves the row
// first. If Post raises an error, the caller stops before it has moved.
void TRecordset::CheckBrowse() const
{
    CheckActive();
    if (fState == dsEdit || fState == dsInsert)
        const_cast<TRecordset *>(this)->Post();
}

// Copies the full result into fRows and sorts it. Fields and rows are replaced only after the
// statement has run, so an error from it leaves the earlier ones in place. State and cursor are
// left to the caller.
void TRecordset::LoadRows()
{
    if (fCommandText.trimmed().isEmpty())
        throw EDatabaseError("No table or command text given");
    QSqlDatabase db = Connection();
    // The filter's values are added under the same test that SelectText uses, and after the
    // statement's own, just as the filter stands last in the text.
    TSqlParams params = fParams;
    if (fFiltered && !fFilter.trimmed().isEmpty())
        params << fFilterParams;
    QSqlQuery q = ExecKeptSql(db, SelectText(), params);
    const QSqlRecord record = ColumnNames(q);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    SetFieldNames(names);
    fRows.clear();
    while (q.next()) {
        QVector<QVariant> row(names.size());
        for (int i = 0; i < names.size(); ++i)
            row[i] = q.value(i);
        fRows.push_back(std::move(row));
    }
    // Releasing the statement at once keeps the embedded database from holding a read lock.
    q.finish();
    if (!fIndexFieldNames.trimmed().isEmpty()) {
        QVector<int> order;
        // Names that are not among the fields are skipped. If none is left, all rows compare as
        // equal and keep the order they were read in.
        for (const QString &n : fIndexFieldNames.split(';', Qt::SkipEmptyParts))
            if (TField *f = FindField(n.trimmed()))
                order << f->Index();
        // The first field that differs decides: with "name;id" the id counts only between rows of
        // the same name. The sort is stable, so full ties keep the order of the statement.
        std::stable_sort(fRows.begin(), fRows.end(), [&](const QVector<QVariant> &a, const QVector<QVariant> &b) {
            for (int i : order) {
                const int c = CompareForSort(a[i], b[i]);
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
    }
}

void TRecordset::SetFieldNames(const QStringList &names)
{
    if (names == fFieldNames)
        return;
    // Field objects stay the same across a requery of the same columns, so callers may keep them.
    fFields.clear();
    // These maps hold plain pointers to the field objects just destroyed, so they must be emptied
    // together with them.
    fFieldByName.clear();
    fFieldByExactName.clear();
    fFieldByLiteral.clear();
    for (int i = 0; i < names.size(); ++i)
        fFields.push_back(std::make_unique<TField>(this, i, names.at(i)));
    // Filled backwards so that, as with a scan, the first of two same-named columns is the one found.
    for (int i = names.size() - 1; i >= 0; --i)
        fFieldByName.insert(names.at(i).toCaseFolded(), fFields[size_t(i)].get());
    // An exact name leads to the same field as its case-folded form: with the columns ID and id,
    // both spellings give the first one.
    for (const QString &n : names)
        fFieldByExactName.insert(n, fFieldByName.value(n.toCaseFolded()));
    fFieldNames = names;
    // The write information is indexed by the old columns. Clearing the table name makes
    // ResolveWriteInfo build it again.
    fWriteTable.clear();
}

// Opens with the table's columns but without reading its rows, so only rows posted from now on
// appear in the set. BeforeOpen is not called.
void TRecordset::OpenForAppend()
{
    if (Active())
        return;
    const QString table = UpdateTable();
    if (table.isEmpty())
        throw EDatabaseError("Dataset is read-only: no table to write to");
    const QStringList columns = TableColumns(Connection(), table);
    if (columns.isEmpty())
        throw EDatabaseError("Table '" + table + "' does not exist");
    SetFieldNames(columns);
    fRows.clear();
    fState = dsBrowse;
    SetPosition(0);
}

// Works out which fields can be written, where the version fields are and which fields form the
// primary key. The result is kept until the field names change or UpdateTable names another table.
void TRecordset::ResolveWriteInfo()
{
    const QString table = UpdateTable();
    if (table.isEmpty())
        throw EDatabaseError("Dataset is read-only: no table to write to");
    if (fWriteTable == table)
        return;
    QSqlDatabase db = Connection();
    QStringList columns = TableColumns(db, table);
    // A column the kept layout does not name may have been added since it was read (or come from elsewhere in
    // the statement: then reading the layout again changes nothing).
    const auto unknown = [&] {
        return std::any_of(fFieldNames.cbegin(), fFieldNames.cend(),
                           [&](const QString &name) { return !columns.contains(name.toLower()); });
    };
    // One fresh reading is tried. A computed field is still unknown after it and simply becomes a
    // field that is not written.
    if (columns.isEmpty() || unknown()) {
        ForgetTableColumns(db, table);
        columns = TableColumns(db, table);
    }
    if (columns.isEmpty())
        throw EDatabaseError("Table '" + table + "' does not exist");
    fWritable.fill(false, FieldCount());
    for (int i = 0; i < FieldCount(); ++i)
        fWritable[i] = columns.contains(fFieldNames.at(i).toLower());
    // The three columns must be in the table, but need not be among the fields read; the index of
    // one that was not read is -1.
    fVersioned = columns.contains(kRowVersionColumn) && columns.contains(kRowChangedByColumn) &&
                 columns.contains(kRowChangedColumn);
    // Escaping keeps a dot or bracket in a name from acting as a pattern sign, and the anchors
    // demand the whole name.
    const auto fieldIndex = [&](const QString &name) {
        return int(fFieldNames.indexOf(QRegularExpression("^" + QRegularExpression::escape(name) + "$",
                                                          QRegularExpression::CaseInsensitiveOption)));
    };
    fVersionField = fVersioned ? fieldIndex(kRowVersionColumn) : -1;
    fChangedByField = fVersioned ? fieldIndex(kRowChangedByColumn) : -1;
    fChangedField = fVersioned ? fieldIndex(kRowChangedColumn) : -1;
    fKeyFields.clear();
    const QStringList key = TablePrimaryKey(db, table);
    for (const QString &k : key) {
        const int index = int(fFieldNames.indexOf(
            QRegularExpression("^" + QRegularExpression::escape(k) + "$", QRegularExpression::CaseInsensitiveOption)));
        // Part of a key could match several rows. One missing key column therefore drops the whole
        // key, and RowCondition compares all writable columns instead.
        if (index < 0) {
            fKeyFields.clear();
            break;
        }
        fKeyFields << index;
    }
    // Set last, so that an error on the way makes the next write start this work again.
    fWriteTable = table;
}

// Clamps the row to those there are: with 5 rows, 9 gives row 4 and -1 gives row 0. An empty set
// has no current row and both end flags set. Otherwise both flags are cleared, so a caller that
// wants one must set it afterwards.
void TRecordset::SetPosition(int row)
{
    if (fRows.isEmpty()) {
        fCurrent = -1;
        fBof = fEof = true;
        return;
    }
    fCurrent = std::clamp(row, 0, int(fRows.size()) - 1);
    fBof = fEof = false;
}

void TRecordset::Open()
{
    if (Active())
        return;
    // Runs before the statement text is built, so a handler can still change the command, filter
    // or parameters.
    if (BeforeOpen)
        BeforeOpen(*this);
    LoadRows();
    fState = dsBrowse;
    SetPosition(0);
    fBof = true;
    fEof = fRows.isEmpty();
}

// Shows rows made by the caller without running a statement. Each row must have one value for each
// name, in the same order, because fields are read by index.
void TRecordset::OpenRows(const QStringList &fieldNames, QVector<QVector<QVariant>> rows)
{
    Close();
    SetFieldNames(fieldNames);
    fRows = std::move(rows);
    fState = dsBrowse;
    SetPosition(0);
    fBof = true;
    fEof = fRows.isEmpty();
}

// Also drops appends still kept back, so ApplyAppends must come first if they are to reach the
// database. The field objects survive, and opening the same columns again reuses them.
void TRecordset::Close()
{
    fState = dsInactive;
    fPending.clear();
    fServerAppends.clear();
    fRows.clear();
    fBuffer.clear();
    fCurrent = -1;
    fBof = fEof = true;
}

// Gives the key values, or all values of the row while no key is known, which is so until
// ResolveWriteInfo has found one. A row outside the set gives an empty list.
QVariantList TRecordset::KeyOf(int row) const
{
    QVariantList key;
    if (row < 0 || row >= fRows.size())
        return key;
    if (!fKeyFields.isEmpty()) {
        for (int i : fKeyFields)
            key << fRows[row][i];
    } else {
        for (const QVariant &v : fRows[row])
            key << v;
    }
    return key;
}

// Reads the rows again and looks for the former record by the values KeyOf gives. Without a key a
// record with any changed value is not found again.
void TRecordset::Requery()
{
    CheckBrowse();
    const int oldRow = fCurrent;
    const QVariantList key = KeyOf(fCurrent);
    const QVector<int> keyFields = fKeyFields;
    LoadRows();
    int found = -1;
    if (!key.isEmpty() && fKeyFields == keyFields) {
        for (int r = 0; r < fRows.size() && found < 0; ++r) {
            if (KeyOf(r) == key)
                found = r;
        }
    }
    // If the record is gone, the old row number is used, clamped: from row 4 of 5, with 4 rows
    // left, the cursor goes to row 3.
    SetPosition(found >= 0 ? found : oldRow);
}

int TRecordset::ExecSQL()
{
    QSqlDatabase db = Connection();
    QSqlQuery q = ExecSql(db, fCommandText, fParams);
    // Qt gives -1 here when the driver cannot tell the number of rows.
    return q.numRowsAffected();
}

void TRecordset::First()
{
    CheckBrowse();
    SetPosition(0);
    fBof = true;
    fEof = fRows.isEmpty();
}

void TRecordset::Last()
{
    CheckBrowse();
    SetPosition(int(fRows.size()) - 1);
    fEof = true;
    fBof = fRows.isEmpty();
}

void TRecordset::Next()
{
    CheckBrowse();
    // At the end the cursor stays on the last row and only fEof is raised. A loop that tests fEof
    // after Next thus sees each row once.
    if (fCurrent + 1 >= fRows.size()) {
        fEof = true;
        return;
    }
    ++fCurrent;
    fBof = fEof = false;
}

void TRecordset::Prior()
{
    CheckBrowse();
    // On the first row, or with no rows at all, only fBof is raised.
    if (fCurrent <= 0) {
        fBof = true;
        return;
    }
    --fCurrent;
    fBof = fEof = false;
}

void TRecordset::SetRecNo(int row)
{
    CheckBrowse();
    // Rows count from 0, and a number outside the set is clamped instead of refused.
    SetPosition(row);
}

int TRecordset::RecordCount() const
{
    return Active() ? int(fRows.size()) : 0;
}

// Searches from the first row, wherever the cursor is, and stops at the first row where all fields
// match. Without a match the cursor stays where it was, but an open edit has been posted by then.
bool TRecordset::Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options)
{
    CheckBrowse();
    const QStringList names = keyFields.split(';', Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw EDatabaseError("Locate: " + QString::number(names.size()) + " fields but " +
                             QString::number(values.size()) + " values");
    QVector<int> indexes;
    // An unknown field name raises an error here, before any row is compared.
    for (const QString &n : names)
        indexes << FieldByName(n.trimmed())->Index();
    for (int r = 0; r < fRows.size(); ++r) {
        bool all = true;
        for (int k = 0; k < indexes.size() && all; ++k)
            all = ValuesMatch(fRows[r][indexes[k]], values[k], options);
        if (all) {
            SetPosition(r);
            return true;
        }
    }
    return false;
}

void TRecordset::Edit()
{
    CheckActive();
    if (fState == dsEdit || fState == dsInsert)
        return;
    // With no row to edit, the call starts a new one, so callers must not expect dsEdit
    // afterwards.
    if (fRows.isEmpty()) {
        Append();
        return;
    }
    // The edit works on a copy. fRows keeps the values as read, which WriteUpdate needs to find
    // the row and Cancel needs to restore nothing.
    fBuffer = fRows[fCurrent];
    fModified.fill(false, FieldCount());
    fState = dsEdit;
}

void TRecordset::Append()
{
    CheckBrowse();
    // All values start as null and unmarked. Columns the caller leaves alone stay out of the
    // INSERT, so the table's defaults apply to them.
    fBuffer = QVector<QVariant>(FieldCount());
    fModified.fill(false, FieldCount());
    fInsertAt = int(fRows.size());
    fState = dsInsert;
}

void TRecordset::Insert()
{
    CheckBrowse();
    fBuffer = QVector<QVariant>(FieldCount());
    fModified.fill(false, FieldCount());
    // The place matters only to the rows in memory: the new row will appear before the current
    // one.
    fInsertAt = fCurrent < 0 ? 0 : fCurrent;
    fState = dsInsert;
}

void TRecordset::Cancel()
{
    // A version expected by the write now called off must not be applied to a later one.
    fExpectedVersion.reset();
    if (fState == dsEdit || fState == dsInsert) {
        fState = dsBrowse;
        fBuffer.clear();
    }
}

// Builds the condition from the values as read, so a changed key column still finds the old row.
// The values are added to params under :th_k names, which keeps them apart from the :th_v names of
// WriteUpdate.
QString TRecordset::RowCondition(const QVector<QVariant> &original, TSqlParams &params) const
{
    QStringList parts;
    QSqlDatabase db = Connection();
    const TSqlDialect &dialect = TSqlDialect::ForDatabase(db);
    if (!fKeyFields.isEmpty()) {
        for (int k = 0; k < fKeyFields.size(); ++k) {
            const int i = fKeyFields[k];
            const QString ph = ":th_k" + QString::number(k);
            parts << TSqlDialect::QuoteIdentifier(fFieldNames.at(i)) + " = " + ph;
            params << qMakePair(ph, original[i]);
        }
    } else {
        // No key: the row is the one whose every column still holds what was read.
        for (int i = 0; i < FieldCount(); ++i) {
            if (!fWritable[i])
                continue;
            const QString ph = ":th_k" + QString::number(i);
            // In SQL, NULL = NULL is not true, so a plain comparison would miss a row with a null
            // in any compared column.
            parts << dialect.NullSafeEquals(TSqlDialect::QuoteIdentifier(fFieldNames.at(i)), ph);
            params << qMakePair(ph, original[i]);
        }
    }
    return parts.join(" AND ");
}

QVector<int> TRecordset::InsertColumns(const QVector<bool> &modified) const
{
    QVector<int> columns;
    for (int i = 0; i < FieldCount(); ++i)
        if (fWritable[i] && modified[i])
            columns << i;
    return columns;
}

void TRecordset::WriteInsert()
{
    QSqlDatabase db = Connection();
    QStringList columns, values;
    TSqlParams params;
    for (int i : InsertColumns(fModified)) {
        const QString ph = ":th_v" + QString::number(i);
        columns << TSqlDialect::QuoteIdentifier(fFieldNames.at(i));
        values << ph;
        params << qMakePair(ph, fBuffer[i]);
    }
    const QString table = TSqlDialect::QuoteIdentifier(fWriteTable);
    // An empty column list is not valid SQL, so a row with nothing set needs the DEFAULT VALUES
    // form.
    const QString sql = columns.isEmpty() ? "INSERT INTO " + table + " DEFAULT VALUES RETURNING *"
                                          : "INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" +
                                                values.join(", ") + ") RETURNING *";
    QSqlQuery q = ExecKeptSql(db, sql, params);
    // The row as stored: identity values and column defaults come back with it.
    if (q.next()) {
        const QSqlRecord record = ColumnNames(q);
        for (int c = 0; c < record.count(); ++c) {
            // Returned columns that are not among the fields are passed over.
            const int i = int(fFieldNames.indexOf(record.fieldName(c)));
            if (i >= 0)
                fBuffer[i] = q.value(c);
        }
    }
    q.finish();
}

namespace
{

// A value as the server's JSON reading gives it back to a column in the value's bound form.
void AppendJsonValue(QString &json, const QVariant &bound)
{
    if (!bound.isValid() || bound.isNull()) {
        json += QLatin1String("null");
        return;
    }
    switch (bound.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Whole numbers are written from their own digits, since a double would lose precision
        // above 2 to the power of 53.
        json += bound.toString();
        return;
    case QMetaType::Double: {
        const double d = bound.toDouble();
        if (std::isfinite(d)) {
            // The shortest digits that read back as the same double: 0.1 stays 0.1.
            json += QString::number(d, 'g', QLocale::FloatingPointShortest);
            return;
        }
        // Infinities go as the server's own words for them.
        json += d > 0 ? QLatin1String("\"Infinity\"") : QLatin1String("\"-Infinity\"");
        return;
    }
    default:
        break;
    }
    // Bytes take PostgreSQL's hex form: 01 FF becomes \x01ff, whose backslash the escaping below
    // then doubles.
    const QString text = bound.typeId() == QMetaType::QByteArray
                             ? QStringLiteral("\\x") + QString::fromLatin1(bound.toByteArray().toHex())
                             : bound.toString();
    json += QLatin1Char('"');
    // The characters between two that need escaping go in one piece: a sitting's rows hold thousands of values.
    const QChar *chars = text.constData();
    // Start of the stretch not copied yet. For a"b the loop copies a, adds the escaped quote and
    // moves this to 2; the append after the loop adds b.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = chars[i];
        if (c != QLatin1Char('"') && c != QLatin1Char('\\') && c.unicode() >= 0x20)
            continue;
        json.append(chars + plain, i - plain);
        plain = i + 1;
        if (c.unicode() < 0x20) {
            json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            json += QLatin1Char('\\');
            json += c;
        }
    }
    json.append(chars + plain, text.size() - plain);
    json += QLatin1Char('"');
}

} // namespace

// Gives the index just past the rows that set the same fields as the first. If rows set A, A and
// B, the run from 0 ends at 2 and the run from 2 ends at 3.
std::size_t TRecordset::RunEnd(const std::vector<TPendingRow> &pending, std::size_t at) const
{
    std::size_t end = at + 1;
    while (end < pending.size() && pending[end].Modified == pending[at].Modified)
        ++end;
    return end;
}

// Makes one INSERT for a whole run, with the rows as a JSON array in a single bound value. The
// statement text does not depend on the number of rows, so one prepared statement serves any
// count.
TRecordset::TServerAppend TRecordset::ServerAppend(const std::vector<TPendingRow> &pending, std::size_t at,
                                                   std::size_t end, const QVector<int> &columns) const
{
    const QString table = TSqlDialect::QuoteIdentifier(fWriteTable);
    QStringList names;
    // Each row names its columns: their escaped names are made once for the run, not once a row.
    QStringList keys;
    for (int i : columns) {
        names << TSqlDialect::QuoteIdentifier(fFieldNames.at(i));
        QString key;
        AppendJsonValue(key, fFieldNames.at(i));
        keys << key + QLatin1Char(':');
    }
    QString json = QStringLiteral("[");
    // Two rows that set a and b give [{"a":1,"b":"x"},{"a":2,"b":"y"}].
    for (std::size_t r = at; r < end; ++r) {
        json += r == at ? QLatin1String("{") : QLatin1String(",{");
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c > 0)
                json += QLatin1Char(',');
            json += keys.at(c);
            AppendJsonValue(json, SqlBindValue(pending[r].Values[columns.at(c)]));
        }
        json += QLatin1Char('}');
        // The first row's length tells how much the run will take, so the text grows once.
        if (r == at)
            json.reserve(json.size() * qsizetype(end - at + 1));
    }
    json += QLatin1Char(']');
    const QString list = names.join(", ");
    // The columns are named in both the INSERT and the SELECT. Those left out get their table
    // defaults, where selecting the full row type would write nulls into them.
    return {end,
            "INSERT INTO " + table + " (" + list + ") SELECT " + list + " FROM json_populate_recordset(CAST(NULL AS " +
                table + "), CAST(? AS json))",
            json};
}

// Builds the statements ahead of ApplyAppends and runs none of them. They are filed under the
// index of the first row of each run; a run that sets no column gets no entry.
void TRecordset::PrepareServerAppends()
{
    fServerAppends.clear();
    if (!fAppendsAsOneValue)
        return;
    for (std::size_t at = 0; at < fPending.size();) {
        const std::size_t end = RunEnd(fPending, at);
        const QVector<int> columns = InsertColumns(fPending[at].Modified);
        if (!columns.isEmpty())
            fServerAppends.emplace(at, ServerAppend(fPending, at, end, columns));
        at = end;
    }
}

// Writes the kept-back rows in the order they were posted. Unlike WriteInsert, it does not bring
// identity values or defaults back into fRows. It opens no transaction itself, so a caller who
// wants all rows or none must hold one around the call.
void TRecordset::ApplyAppends()
{
    std::vector<TPendingRow> pending;
    // Both lists are emptied before the first write, so after an error a second call does not
    // write the same rows again.
    pending.swap(fPending);
    std::map<std::size_t, TServerAppend> prepared;
    prepared.swap(fServerAppends);
    if (pending.empty())
        return;
    QSqlDatabase db = Connection();
    const QString table = TSqlDialect::QuoteIdentifier(fWriteTable);
    std::size_t at = 0;
    while (at < pending.size()) {
        const QVector<int> columns = InsertColumns(pending[at].Modified);
        // A run of rows that set the same columns goes in statements of 64, 32, ... rows, so that a few
        // statement texts serve every count and stay prepared.
        std::size_t end = RunEnd(pending, at);
        if (fAppendsAsOneValue && !columns.isEmpty() &&
            TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL) {
            // Made beforehand where no row was kept back since for the same run.
            const auto made = prepared.find(at);
            // The prepared text must cover exactly this run. If it was made for rows 0 to 4 and
            // two like rows were posted since, the run ends at 7 instead of 5 and the text is
            // built anew.
            const TServerAppend append = made != prepared.end() && made->second.End == end
                                             ? std::move(made->second)
                                             : ServerAppend(pending, at, end, columns);
            ExecKeptSqlValues(db, append.Sql, {append.Json});
            at = end;
            continue;
        }
        if (!columns.isEmpty() && TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::SQLite) {
            // The embedded database writes a row for each run of one kept single-row statement as fast as in
            // rows of a longer one, and takes its values straight: no statement text to build for each count.
            QStringList names;
            for (int i : columns)
                names << TSqlDialect::QuoteIdentifier(fFieldNames.at(i));
            const std::size_t first = at;
            ExecKeptSqlEachRow(db,
                               "INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" +
                                   QStringList(columns.size(), QStringLiteral("?")).join(", ") + ")",
                               end - at, int(columns.size()), [&](std::size_t r, int c) -> const QVariant & {
                                   // The row number counts from the start of the run, hence the
                                   // added offset. The value is handed over by reference, and
                                   // pending outlives the call.
                                   return pending[first + r].Values[columns.at(c)];
                               });
            at = end;
            continue;
        }
        while (at < end) {
            if (columns.isEmpty()) {
                // This form inserts one row per statement, so such rows go singly.
                ExecSql(db, "INSERT INTO " + table + " DEFAULT VALUES");
                ++at;
                continue;
            }
            // Takes the largest power of two, up to 64, that still fits: 100 rows go as 64, 32 and
            // 4.
            std::size_t count = 64;
            while (count > end - at)
                count /= 2;
            QStringList names;
            for (int i : columns)
                names << TSqlDialect::QuoteIdentifier(fFieldNames.at(i));
            // Values by position: a name for each of a thousand values costs more to bind than the rows to write.
            const QString row = "(" + QStringList(columns.size(), QStringLiteral("?")).join(", ") + ")";
            // Filled row by row and in column order, to match the order of the question marks.
            QVariantList values;
            values.reserve(qsizetype(count) * columns.size());
            for (std::size_t r = 0; r < count; ++r)
                for (int i : columns)
                    values << pending[at + r].Values[i];
            ExecKeptSqlValues(db,
                              "INSERT INTO " + table + " (" + names.join(", ") + ") VALUES " +
                                  QStringList(qsizetype(count), row).join(", "),
                              values);
            at += count;
        }
    }
}

// Writes only the changed columns of the current row. In a table with version columns it also
// raises the counter and, where that was read, refuses to overwrite a row saved by someone else
// since. The new version values end up in fBuffer, which Post then copies to fRows.
void TRecordset::WriteUpdate()
{
    // Taken and cleared at once, so the expected version counts for this write alone, even if it
    // fails.
    const std::optional<qint64> expectedGiven = std::exchange(fExpectedVersion, std::nullopt);
    QStringList sets;
    TSqlParams params;
    // The version columns are set further down by this method; taking them here too would name a
    // column twice in the SET list.
    const auto versionColumn = [&](int i) {
        return fVersioned && (i == fVersionField || i == fChangedByField || i == fChangedField);
    };
    for (int i = 0; i < FieldCount(); ++i) {
        if (!fWritable[i] || !fModified[i] || versionColumn(i))
            continue;
        const QString ph = ":th_v" + QString::number(i);
        sets << TSqlDialect::QuoteIdentifier(fFieldNames.at(i)) + " = " + ph;
        params << qMakePair(ph, fBuffer[i]);
    }
    const bool checked = fVersioned && fVersionField >= 0;
    const QVector<QVariant> &original = fRows[fCurrent];
    if (sets.isEmpty()) {
        // Nothing is written, so nothing is replaced; the row keeps the count its writer expected, so that a row
        // read since someone else saved is not taken as the version it holds.
        if (checked && expectedGiven)
            fBuffer[fVersionField] = *expectedGiven;
        return;
    }
    QSqlDatabase db = Connection();
    QString where = RowCondition(original, params);
    // The counter is checked only where it was read; a writer that did not read it still bumps it, so an editor
    // holding the row sees that change as well.
    const qint64 expected = checked ? expectedGiven.value_or(original[fVersionField].toLongLong()) : 0;
    // Time and user are taken once, so the row in memory gets the same values that are sent to the
    // table.
    const QDateTime now = QDateTime::currentDateTime();
    const QString user = RowVersionUser();
    if (fVersioned) {
        const QString counter = TSqlDialect::QuoteIdentifier(kRowVersionColumn);
        // With 7 expected, the statement sets 8 and asks for a row that still holds 7. If another
        // save has made it 8, no row matches.
        sets << counter + " = " + (checked ? QStringLiteral(":th_rvnext") : counter + " + 1")
             << TSqlDialect::QuoteIdentifier(kRowChangedByColumn) + " = :th_rvby"
             << TSqlDialect::QuoteIdentifier(kRowChangedColumn) + " = :th_rvat";
        params << qMakePair(QStringLiteral(":th_rvby"), QVariant(user))
               << qMakePair(QStringLiteral(":th_rvat"), QVariant(now));
        if (checked) {
            where += " AND " + counter + " = :th_rvwas";
            params << qMakePair(QStringLiteral(":th_rvnext"), QVariant(expected + 1))
                   << qMakePair(QStringLiteral(":th_rvwas"), QVariant(expected));
        }
    }
    QSqlQuery q = ExecSql(
        db, "UPDATE " + TSqlDialect::QuoteIdentifier(fWriteTable) + " SET " + sets.join(", ") + " WHERE " + where,
        params);
    if (q.numRowsAffected() == 0) {
        // A second look by key alone tells two cases apart: a row still there was changed by
        // another writer, who is named in the error, and a row not found is gone. Without a key
        // the condition consists of the old values, so it could not tell them apart.
        if (checked && !fKeyFields.isEmpty()) {
            TSqlParams keyParams;
            const QString key = RowCondition(original, keyParams);
            QSqlQuery stored = ExecSql(db,
                                       "SELECT " + TSqlDialect::QuoteIdentifier(kRowChangedByColumn) + ", " +
                                           TSqlDialect::QuoteIdentifier(kRowChangedColumn) + " FROM " +
                                           TSqlDialect::QuoteIdentifier(fWriteTable) + " WHERE " + key,
                                       keyParams);
            if (stored.next())
                throw EChangedByOther(stored.value(0).toString(), ParseStoredDateTime(stored.value(1)));
        }
        throw EDatabaseError(kRowMissing);
    }
    if (checked)
        fBuffer[fVersionField] = expected + 1;
    if (fChangedByField >= 0)
        fBuffer[fChangedByField] = user;
    if (fChangedField >= 0)
        fBuffer[fChangedField] = now;
}

// The database comes first and memory after it. If the write raises an error, the state and buffer
// are unchanged, so the caller can correct the values and post again, or cancel.
void TRecordset::Post()
{
    CheckActive();
    if (fState != dsEdit && fState != dsInsert)
        throw EDatabaseError(kNotEditing);
    ResolveWriteInfo();
    if (fState == dsInsert) {
        // A row kept back appears in fRows at once, but only with the values the caller set.
        if (fDeferAppends)
            fPending.push_back({fModified, fBuffer});
        else
            WriteInsert();
        const int at = std::clamp(fInsertAt, 0, int(fRows.size()));
        fRows.insert(at, fBuffer);
        SetPosition(at);
    } else {
        WriteUpdate();
        fRows[fCurrent] = fBuffer;
        fBof = fEof = false;
    }
    fState = dsBrowse;
    fBuffer.clear();
    // The state is already back to browse, so the handler may move the cursor or begin another
    // edit.
    if (AfterPost)
        AfterPost(*this);
}

void TRecordset::Delete()
{
    CheckActive();
    // A row not yet posted exists only in fBuffer, so there is nothing to delete in the table.
    if (fState == dsInsert) {
        Cancel();
        return;
    }
    if (fState == dsEdit)
        Cancel();
    if (fRows.isEmpty() || fCurrent < 0)
        throw EDatabaseError("Cannot perform this operation on an empty dataset");
    ResolveWriteInfo();
    TSqlParams params;
    const QString where = RowCondition(fRows[fCurrent], params);
    QSqlDatabase db = Connection();
    QSqlQuery q = ExecSql(db, "DELETE FROM " + TSqlDialect::QuoteIdentifier(fWriteTable) + " WHERE " + where, params);
    if (q.numRowsAffected() == 0)
        throw EDatabaseError(kRowMissing);
    // The following row moves up and becomes current. After the last row is deleted, the cursor
    // stands on the new last row with fEof set, so a loop that deletes up to the end stops.
    const int was = fCurrent;
    fRows.removeAt(was);
    if (fRows.isEmpty()) {
        SetPosition(0);
    } else if (was >= fRows.size()) {
        SetPosition(int(fRows.size()) - 1);
        fEof = true;
    } else {
        SetPosition(was);
    }
}

TField *TRecordset::Field(int index) const
{
    return index >= 0 && index < FieldCount() ? fFields[size_t(index)].get() : nullptr;
}

// Tries the address of a literal first, then the exact spelling, then the spelling without regard
// to case. It fills a cache although it is const, so calls from two threads at once need a lock
// outside.
TField *TRecordset::FindField(const QString &name) const
{
    // Text without a heap block of its own is a literal (or raw data the caller keeps).
    const bool literal = !name.isEmpty() && !const_cast<QString &>(name).data_ptr().d_ptr();
    if (literal) {
        auto it = fFieldByLiteral.constFind(name.constData());
        // The same address may hold other text by now, so length and characters are compared with
        // the kept copy as well.
        if (it != fFieldByLiteral.constEnd() && it->Name.size() == name.size() &&
            std::equal(name.cbegin(), name.cend(), it->Name.cbegin()))
            return it->Field;
    }
    TField *f = fFieldByExactName.value(name, nullptr);
    if (!f)
        f = fFieldByName.value(name.toCaseFolded(), nullptr);
    // The text is copied, so the entry does not depend on the caller's memory. A name that was not
    // found is kept too, with a null field, until SetFieldNames clears the map.
    if (literal)
        fFieldByLiteral.insert(name.constData(), {QString(name.constData(), name.size()), f});
    return f;
}

TField *TRecordset::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError("Field '" + name + "' not found");
    return f;
}

QStringList TRecordset::FieldNames() const
{
    return fFieldNames;
}

QVariant TRecordset::FieldValue(int index) const
{
    if (index < 0 || index >= FieldCount())
        return {};
    // During an edit the caller sees its own unsaved values. Otherwise the current row is read,
    // and with no such row the result is an invalid value, not an error.
    if (fState == dsEdit || fState == dsInsert)
        return fBuffer[index];
    if (fCurrent < 0 || fCurrent >= fRows.size())
        return {};
    return fRows[fCurrent][index];
}

void TRecordset::SetFieldValue(int index, const QVariant &value)
{
    if (fState != dsEdit && fState != dsInsert)
        throw EDatabaseError(kNotEditing);
    if (index < 0 || index >= FieldCount())
        return;
    fBuffer[index] = value;
    // The field is marked even if the value equals the old one, so it will be written.
    fModified[index] = true;
}
