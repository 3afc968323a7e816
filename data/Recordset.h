#pragma once
// A navigational recordset over Qt SQL: opening reads every row of the SELECT into memory (a client-side cursor
// that the callers move over freely); edits are written back one row at a time by primary key, or
// by the whole original row when the table has none.
#include "data/Field.h"
#include "data/SqlUtils.h"
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TCommandType { cmdTableDirect, cmdText };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

class TRecordset
{
public:
    TRecordset();
    ~TRecordset();
    TRecordset(const TRecordset &) = delete;
    TRecordset &operator=(const TRecordset &) = delete;

    // The connection by its Qt connection name; empty means the program's main connection.
    const QString &ConnectionName() const { return fConnectionName; }
    void SetConnectionName(const QString &name) { fConnectionName = name; }
    QSqlDatabase Connection() const;

    void SetCommandType(TCommandType type) { fCommandType = type; }
    // A table name (table-direct) or a SELECT in the bracketed form.
    const QString &CommandText() const { return fCommandText; }
    void SetCommandText(const QString &text) { fCommandText = text; }
    TSqlParams &Params() { return fParams; }
    const TSqlParams &Params() const { return fParams; }
    void SetParams(const TSqlParams &params) { fParams = params; }
    // A condition over the result's columns, applied around the command (with its own parameters).
    const QString &Filter() const { return fFilter; }
    void SetFilter(const QString &condition, const TSqlParams &params = {});
    bool Filtered() const { return fFiltered; }
    void SetFiltered(bool on) { fFiltered = on; }
    // The table rows are written back to; table-direct uses its table, text commands must name it.
    QString UpdateTable() const;
    void SetUpdateTable(const QString &table) { fUpdateTable = table; }
    // Sort order as field names separated by semicolons (case-insensitive for text).
    const QString &IndexFieldNames() const { return fIndexFieldNames; }
    void SetIndexFieldNames(const QString &names);

    std::function<void(TRecordset &)> BeforeOpen;
    std::function<void(TRecordset &)> AfterPost;

    bool Active() const { return fState != dsInactive; }
    TDataSetState State() const { return fState; }
    void Open();
    // Opens with the update table's columns (every one, in the table's order) and no rows, without asking the
    // server: for appending rows where the caller knows there are none in its selection, such as right after it
    // deleted them. The command text is not run.
    void OpenForAppend();
    // Opens on rows read before, with these columns, without asking the server: the values then go through the
    // same field conversions as when they were read. The command text is not run.
    void OpenRows(const QStringList &fieldNames, QVector<QVector<QVariant>> rows);
    void Close();
    // Runs the command again and keeps the position on the same row where it still exists.
    void Requery();
    // Runs a statement that returns no rows (text commands).
    int ExecSQL();

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return fEof; }
    bool Bof() const { return fBof; }
    int RecordCount() const;
    int RecNo() const { return fCurrent; }
    // Moves to the row at a position RecNo gave (clamped to the rows there are).
    void SetRecNo(int row);
    bool IsEmpty() const { return RecordCount() == 0; }
    bool Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options = 0);

    // Writing many new rows: while on, a row posted in insert state is kept back and written with the others by
    // ApplyAppends, many rows to a statement. Such rows do not get their identity values or column defaults back.
    bool DeferAppends() const { return fDeferAppends; }
    void SetDeferAppends(bool on) { fDeferAppends = on; }
    // On the shared server, ApplyAppends then sends each run of rows that set the same columns as one JSON value
    // to one statement: the server reads a thousand values of one text faster than a thousand bound ones.
    void SetAppendsAsOneValue(bool on) { fAppendsAsOneValue = on; }
    // Writes the rows kept back, in the order they were posted; raises EDatabaseError as Post does. They are let
    // go whether or not they could be written.
    void ApplyAppends();
    // On the shared server: makes the statements of the rows kept back, as ApplyAppends sends them, without the
    // connection, so that a caller may have them made on another thread while the connection runs other
    // statements (nothing else of the recordset is used meanwhile). ApplyAppends then sends them as made.
    void PrepareServerAppends();

    // A table with a change counter (data/RowVersion.h) has every update of a row bump it and name the user and
    // moment; when the counter was read with the row, the update writes only while the stored row still has the
    // count read (or the one given here, for the next post only: what an editor loaded earlier), and raises
    // EChangedByOther, writing nothing, when someone else saved it since.
    void SetExpectedVersion(qint64 version) { fExpectedVersion = version; }

    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();

    int FieldCount() const { return int(fFields.size()); }
    TField *Field(int index) const;
    TField *FindField(const QString &name) const;
    // Raises EDatabaseError "Field 'x' not found" for an unknown name.
    TField *FieldByName(const QString &name) const;
    QStringList FieldNames() const;

    // Buffer access for TField.
    QVariant FieldValue(int index) const;
    void SetFieldValue(int index, const QVariant &value);

private:
    QString SelectText() const;
    void LoadRows();
    void SetFieldNames(const QStringList &names);
    void ResolveWriteInfo();
    void CheckActive() const;
    void CheckBrowse() const;
    void SetPosition(int row);
    QVariantList KeyOf(int row) const;
    void WriteInsert();
    void WriteUpdate();
    // The columns a new row sets: writable and given a value.
    QVector<int> InsertColumns(const QVector<bool> &modified) const;
    QString RowCondition(const QVector<QVariant> &original, TSqlParams &params) const;

    QString fConnectionName;
    TCommandType fCommandType = cmdTableDirect;
    QString fCommandText;
    TSqlParams fParams;
    QString fFilter;
    TSqlParams fFilterParams;
    bool fFiltered = false;
    QString fUpdateTable;
    QString fIndexFieldNames;

    TDataSetState fState = dsInactive;
    std::vector<std::unique_ptr<TField>> fFields;
    // Case-folded name -> first field of that name: lists look fields up by name for every row they read.
    QHash<QString, TField *> fFieldByName;
    // The same look-up by each column's name as the server spells it, which is how callers nearly always ask:
    // it spares case-folding a copy of the name on every call.
    QHash<QString, TField *> fFieldByExactName;
    // Names given as literals, by the address of their text: hashing the text of the same few literals for
    // every field of every row read was the larger part of loading a list. A hit is checked against the text.
    struct TLiteralLookup {
        QString Name;
        TField *Field = nullptr;
    };
    mutable QHash<const QChar *, TLiteralLookup> fFieldByLiteral;
    QStringList fFieldNames;
    QVector<QVector<QVariant>> fRows;
    QVector<QVariant> fBuffer;
    QVector<bool> fModified;
    int fCurrent = -1;
    int fInsertAt = -1;
    bool fEof = true;
    bool fBof = true;

    // Which result columns belong to the update table, and its key columns (indexes into the fields).
    QVector<bool> fWritable;
    QVector<int> fKeyFields;
    QString fWriteTable;
    // The table's change counter and its writer's name and moment: whether the table has them, and their
    // indexes among the fields (-1 when not read).
    bool fVersioned = false;
    int fVersionField = -1;
    int fChangedByField = -1;
    int fChangedField = -1;
    std::optional<qint64> fExpectedVersion;

    bool fDeferAppends = false;
    bool fAppendsAsOneValue = false;
    struct TPendingRow {
        QVector<bool> Modified;
        QVector<QVariant> Values;
    };
    std::vector<TPendingRow> fPending;
    // A run of kept-back rows as one statement of the shared server: its text and its one JSON value.
    struct TServerAppend {
        std::size_t End = 0;
        QString Sql;
        QString Json;
    };
    // The runs PrepareServerAppends made, by the place of their first row in fPending.
    std::map<std::size_t, TServerAppend> fServerAppends;
    // The run of the rows from at: its end (the first row that sets other columns) and its columns.
    std::size_t RunEnd(const std::vector<TPendingRow> &pending, std::size_t at) const;
    TServerAppend ServerAppend(const std::vector<TPendingRow> &pending, std::size_t at, std::size_t end,
                               const QVector<int> &columns) const;
};
