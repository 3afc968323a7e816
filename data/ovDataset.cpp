/*
 * Gives tables and queries one interface over a TRecordset that the facade either creates or is
 * handed. Calls go through Dataset(), which is null unless the type is dtADO, so other types
 * answer with empty results. TovTable turns a table name and a condition into the recordset's
 * command. TovFilteredTable joins a base filter with a custom one and applies the result when the
 * table is named or opened, or at once if it is open; the bank and exam tables supply the base
 * filter. TovQuery copies its SQL and parameters to the recordset at each Open or ExecSQL.
 */
#include "data/ovDataset.h"
#include "data/SqlDialect.h"
#include "data/dmTHADOData.h"
#include "util/Exceptions.h"

// ---- TovDataset ----

TovDataset::TovDataset(TDatasetType type) : fDatasetType(type) {}
TovDataset::~TovDataset() = default;

void TovDataset::SetDatasetType(TDatasetType type)
{
    fDatasetType = type;
}

void TovDataset::SetADODataset(TRecordset *dataset)
{
    fADODataset = dataset;
    // Binding another recordset destroys the one the facade made; passing the facade's own back
    // keeps it alive.
    if (fOwnDataset && fOwnDataset.get() != dataset)
        fOwnDataset.reset();
}

void TovDataset::EnsureOwnDataset()
{
    if (fADODataset)
        return;
    fOwnDataset = std::make_unique<TRecordset>();
    fADODataset = fOwnDataset.get();
}

void TovDataset::DropDataset()
{
    // A recordset that was handed in is only forgotten here, while an owned one is destroyed.
    fADODataset = nullptr;
    fOwnDataset.reset();
}

QString TovDataset::DatabaseName() const
{
    if (!Dataset())
        return {};
    return Dataset()->ConnectionName().isEmpty() ? TdmTHADOData::MainConnectionName() : Dataset()->ConnectionName();
}

void TovDataset::SetDatabaseName(const QString &name)
{
    // A recordset that is open keeps the connection it was opened on.
    if (Dataset() && !Dataset()->Active())
        Dataset()->SetConnectionName(name == TdmTHADOData::MainConnectionName() ? QString() : name);
}

QString TovDataset::Filter() const
{
    return Dataset() ? Dataset()->Filter() : QString();
}

void TovDataset::SetFilter(const QString &condition, const TSqlParams &params)
{
    if (!Dataset())
        return;
    Dataset()->SetFilter(condition, params);
    // A condition of blanks only counts as none and switches filtering off.
    Dataset()->SetFiltered(!condition.trimmed().isEmpty());
}

bool TovDataset::GetFiltered() const
{
    // Judged by the filter text alone; the switch that SetFiltered sets on the recordset is not
    // consulted.
    return !Filter().isEmpty();
}

void TovDataset::SetFiltered(bool on)
{
    if (Dataset())
        Dataset()->SetFiltered(on);
}

int TovDataset::FieldCount() const
{
    return Dataset() ? Dataset()->FieldCount() : 0;
}
TField *TovDataset::FieldByName(const QString &name) const
{
    return Dataset() ? Dataset()->FieldByName(name) : nullptr;
}
TField *TovDataset::FindField(const QString &name) const
{
    return Dataset() ? Dataset()->FindField(name) : nullptr;
}

TField &Column(TovDataset *dataset, const QString &name)
{
    // FindField answers a missing column with null, which lets the error carry the column's name.
    // The dataset pointer itself must not be null.
    TField *field = dataset->FindField(name);
    if (!field)
        throw EDatabaseError("Field '" + name + "' not found");
    return *field;
}

bool TovDataset::Active() const
{
    return Dataset() && Dataset()->Active();
}

void TovDataset::Open()
{
    if (Dataset())
        Dataset()->Open();
}

void TovDataset::Close()
{
    if (Dataset())
        Dataset()->Close();
}

void TovDataset::First()
{
    if (Dataset())
        Dataset()->First();
}

void TovDataset::Last()
{
    if (Dataset())
        Dataset()->Last();
}

void TovDataset::Next()
{
    if (Dataset())
        Dataset()->Next();
}

void TovDataset::Prior()
{
    if (Dataset())
        Dataset()->Prior();
}

bool TovDataset::Bof() const
{
    return Dataset() && Dataset()->Bof();
}
bool TovDataset::Eof() const
{
    return Dataset() && Dataset()->Eof();
}

void TovDataset::Append()
{
    if (Dataset())
        Dataset()->Append();
}

void TovDataset::Insert()
{
    if (Dataset())
        Dataset()->Insert();
}

void TovDataset::Edit()
{
    if (Dataset())
        Dataset()->Edit();
}

void TovDataset::Delete()
{
    if (Dataset())
        Dataset()->Delete();
}

void TovDataset::Cancel()
{
    if (Dataset())
        Dataset()->Cancel();
}

void TovDataset::Post()
{
    if (Dataset())
        Dataset()->Post();
}

void TovDataset::Refresh()
{
    // A closed recordset stays closed; Refresh does not open it.
    if (Dataset() && Dataset()->Active())
        Dataset()->Requery();
}

int TovDataset::RecordCount() const
{
    return Dataset() ? Dataset()->RecordCount() : 0;
}

bool TovDataset::Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options)
{
    return Dataset() && Dataset()->Active() && Dataset()->Locate(keyFields, values, options);
}

TDataSetState TovDataset::State() const
{
    return Dataset() ? Dataset()->State() : dsInactive;
}

void TovDataset::SetBeforeOpen(std::function<void(TRecordset &)> handler)
{
    // The handler is stored on the recordset, not on the facade. On a shared recordset it replaces
    // the one already there, such as the handler dmTHADOData puts on dsADOBank.
    if (Dataset())
        Dataset()->BeforeOpen = std::move(handler);
}

void TovDataset::SetAfterPost(std::function<void(TRecordset &)> handler)
{
    if (Dataset())
        Dataset()->AfterPost = std::move(handler);
}

// ---- TovTable ----

TovTable::TovTable(TDatasetType type) : TovDataset(dtNoDataset)
{
    // The base starts as dtNoDataset because its constructor cannot reach this override. The
    // qualified call shows that no further derived override runs during construction.
    TovTable::SetDatasetType(type);
}

void TovTable::SetDatasetType(TDatasetType type)
{
    fDatasetType = type;
    if (type == dtADO) {
        // An existing recordset, owned or handed in, is kept along with its command.
        if (!fADODataset) {
            EnsureOwnDataset();
            fADODataset->SetCommandType(cmdTableDirect);
            // The name may have been set while there was no recordset, when it could only be
            // remembered.
            if (!fTableName.isEmpty())
                SetTableName(fTableName);
        }
    } else {
        // fTableName and fFilter survive, so a later switch back to dtADO can restore the command
        // from them.
        DropDataset();
    }
}

QString TovTable::TableName() const
{
    if (!Dataset())
        return fTableName;
    // The name is read from the command, so a recordset that was handed in reports its own table.
    // "[exams]" gives exams, and select * from "qn" where status = 1 loses its first 15 characters
    // and everything from the next quote on, which leaves qn. Other query text comes back whole,
    // apart from a bracket at either end.
    QString text = Dataset()->CommandText();
    if (text.startsWith('['))
        text.remove(0, 1);
    if (text.size() > 14 && text.left(15).compare("select * from \"", Qt::CaseInsensitive) == 0) {
        text.remove(0, 15);
        const qsizetype quote = text.indexOf('"');
        if (quote >= 0)
            text.truncate(quote);
    }
    if (text.endsWith(']'))
        text.chop(1);
    return text;
}

void TovTable::SetTableName(const QString &name)
{
    // A leading digit marks a name that carries an exam number, such as 12items. TovExamTable
    // strips the number before calling this; a plain ADO table refuses the name, and fTableName is
    // still unchanged at that point.
    if (fDatasetType == dtADO && !name.isEmpty() && name.at(0).isDigit())
        throw EDatabaseError("Exam table detected: " + name);
    fTableName = name;
    if (!Dataset())
        return;
    const bool wasOpen = Dataset()->Active();
    Dataset()->Close();
    Dataset()->SetCommandType(cmdTableDirect);
    Dataset()->SetCommandText(name.startsWith('[') ? name : "[" + name + "]");
    Dataset()->SetUpdateTable(name);
    Dataset()->SetParams({});
    // Puts the remembered condition back, now on the new table. ApplyCondition finds the recordset
    // closed and leaves it so, which means the reopening below happens once, with the filter in
    // place.
    if (!fFilter.trimmed().isEmpty())
        ApplyCondition(fFilter, fFilterParams);
    if (wasOpen)
        Dataset()->Open();
}

void TovTable::ApplyCondition(const QString &condition, const TSqlParams &params)
{
    if (!Dataset())
        return;
    const bool wasOpen = Dataset()->Active();
    Dataset()->Close();
    QString table = fTableName;
    // The two steps reduce "[dbo].[banks]" first to "[banks]" and then to banks, so that only the
    // bare name gets quoted.
    if (table.startsWith("[dbo].", Qt::CaseInsensitive))
        table.remove(0, 6);
    if (table.startsWith('[') && table.endsWith(']'))
        table = table.mid(1, table.size() - 2);
    if (!condition.trimmed().isEmpty()) {
        Dataset()->SetCommandType(cmdText);
        // The condition becomes part of the SQL text as given, so values belong in params and not
        // in the condition.
        Dataset()->SetCommandText("select * from " + TSqlDialect::QuoteIdentifier(table) + " where " + condition);
        Dataset()->SetParams(params);
    } else {
        Dataset()->SetCommandType(cmdTableDirect);
        Dataset()->SetCommandText(fTableName.startsWith('[') ? fTableName : "[" + fTableName + "]");
        Dataset()->SetParams({});
    }
    Dataset()->SetUpdateTable(table);
    if (wasOpen)
        Dataset()->Open();
}

void TovTable::SetFilter(const QString &condition, const TSqlParams &params)
{
    ApplyCondition(condition, params);
    // Remembered only after the command was applied; if that throws, the previous filter stays on
    // record.
    fFilter = condition;
    fFilterParams = params;
}

bool TovTable::GetFiltered() const
{
    return !GetFilter().isEmpty();
}

QString TovTable::IndexFieldNames() const
{
    return Dataset() ? Dataset()->IndexFieldNames() : QString();
}

void TovTable::SetIndexFieldNames(const QString &names)
{
    if (Dataset())
        Dataset()->SetIndexFieldNames(names);
}

void TovTable::EmptyTable()
{
    if (!Dataset())
        return;
    QString table = fTableName;
    if (table.startsWith('[') && table.endsWith(']'))
        table = table.mid(1, table.size() - 2);
    // The delete has no condition, so rows hidden by the current filter go too. In a TovBankTable
    // that includes the rows of other banks.
    ExecSql(Dataset()->Connection(), "delete from " + TSqlDialect::QuoteIdentifier(table));
    if (Dataset()->Active())
        Dataset()->Requery();
}

// ---- TovFilteredTable ----

TovFilteredTable::TovFilteredTable(TDatasetType type) : TovTable(type) {}

bool TovFilteredTable::GetFiltered() const
{
    // Only the custom filter counts: a bank table restricted by nothing but its base filter
    // reports that it is not filtered.
    return !fCustomFilter.isEmpty();
}

void TovFilteredTable::SetFilter(const QString &condition, const TSqlParams &params)
{
    // The same text with other values is another filter, so the values take part in the comparison.
    if (condition == fCustomFilter && params == fCustomParams)
        return;
    fCustomFilter = condition;
    fCustomParams = params;
    Rebuild();
}

void TovFilteredTable::SetBaseFilter(const QString &condition, const TSqlParams &params)
{
    fBaseFilter = condition;
    fBaseParams = params;
    Rebuild();
}

void TovFilteredTable::SetCustomFilter(const QString &condition, const TSqlParams &params)
{
    fCustomFilter = condition;
    fCustomParams = params;
    Rebuild();
}

void TovFilteredTable::Rebuild()
{
    QString composite = fBaseFilter;
    TSqlParams params = fBaseParams;
    if (!fCustomFilter.isEmpty()) {
        // Each part in brackets: a custom filter with OR must not reach rows outside the base filter (another
        // bank's questions), which the table could then edit and delete.
        composite = fBaseFilter.isEmpty() ? fCustomFilter : "(" + fBaseFilter + ") AND (" + fCustomFilter + ")";
        // The base values come first, matching the order of the two parts in the text.
        params << fCustomParams;
    }
    // The flag is only ever raised here. Setting the same filter twice on a closed table finds no
    // difference the second time, and that must not cancel the change still waiting for
    // ApplyFilter.
    fFilterChanged =
        fFilterChanged || composite.compare(fCompositeFilter, Qt::CaseInsensitive) != 0 || params != fCompositeParams;
    fCompositeFilter = composite;
    fCompositeParams = params;
    // A closed table waits, so several filter changes in a row cost one rebuild of the command, at
    // Open.
    if (Active())
        ApplyFilter();
}

void TovFilteredTable::ApplyFilter()
{
    if (!fFilterChanged)
        return;
    fFilterChanged = false;
    // The qualified call is needed: the override would store the composite as the custom filter
    // and enter Rebuild again. As a result, TovTable's fFilter holds the composite, while Filter()
    // still returns the custom part.
    if (fDatasetType == dtADO)
        TovTable::SetFilter(fCompositeFilter, fCompositeParams);
}

void TovFilteredTable::Open()
{
    // Has to come first, because the filter is part of the statement that Open runs.
    ApplyFilter();
    TovTable::Open();
}

void TovFilteredTable::SetTableName(const QString &name)
{
    TovTable::SetTableName(name);
    // TovTable has just put back the filter that was applied last, which may be older than the
    // composite. Raising the flag makes ApplyFilter write the current one for the new table.
    fFilterChanged = true;
    ApplyFilter();
}

// ---- TovBankTable ----

TovBankTable::TovBankTable(const QString &bank) : TovBankTable(dtADO, bank) {}

TovBankTable::TovBankTable(TDatasetType type, const QString &bank) : TovFilteredTable(type)
{
    // The table has no name and is not open yet, so this only records the base filter;
    // SetTableName or Open applies it.
    SetBank(bank);
}

void TovBankTable::SetBank(const QString &bank)
{
    fBank = bank;
    // The bank travels as a parameter value, so quotes in its name cannot break the condition.
    SetBaseFilter("[bank] = :ov_bank", {{":ov_bank", bank}});
}

// ---- TovExamTable ----

TovExamTable::TovExamTable(int examNo) : TovExamTable(dtADO, examNo) {}

TovExamTable::TovExamTable(TDatasetType type, int examNo) : TovFilteredTable(type)
{
    SetExamNo(examNo);
}

void TovExamTable::SetExamNo(int examNo)
{
    fExamNo = examNo;
    SetBaseFilter("[examno] = :ov_examno", {{":ov_examno", examNo}});
}

void TovExamTable::SetTableName(const QString &name)
{
    qsizetype digits = 0;
    // QChar::isDigit also accepts digits of other scripts, hence the limit to codes below 128.
    while (digits < name.size() && name.at(digits).isDigit() && name.at(digits).unicode() < 128)
        ++digits;
    QString rest = name;
    if (digits > 0) {
        bool ok = false;
        // For "12items" digits is 2, the exam number becomes 12 and, with ADO, the table is items
        // filtered on [examno] = 12. A number too large for int leaves the exam number as it was,
        // but the digits are still cut off. Other types keep the whole name.
        const int examNo = name.left(digits).toInt(&ok);
        if (ok)
            SetExamNo(examNo);
        if (fDatasetType == dtADO)
            rest = name.mid(digits);
    }
    TovFilteredTable::SetTableName(rest);
}

// ---- TovQuery ----

TovQuery::TovQuery(TDatasetType type) : TovDataset(dtNoDataset)
{
    TovQuery::SetDatasetType(type);
}

void TovQuery::SetDatasetType(TDatasetType type)
{
    fDatasetType = type;
    if (type == dtADO) {
        if (!fADODataset) {
            EnsureOwnDataset();
            fADODataset->SetCommandType(cmdText);
        }
    } else {
        DropDataset();
    }
}

void TovQuery::ParamByName(const QString &name, const QVariant &value)
{
    // With the colon added and case ignored, "id" and ":ID" address the same parameter, so a
    // second call replaces the value instead of adding an entry.
    const QString key = name.startsWith(':') ? name : ':' + name;
    for (auto &p : fParams) {
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    fParams << qMakePair(key, value);
}

void TovQuery::CopyToDataset()
{
    // Always the main connection, whatever DatabaseName says.
    Dataset()->SetConnectionName({});
    Dataset()->SetCommandType(cmdText);
    // The line breaks keep the last word of one SQL line from running into the first word of the
    // next.
    Dataset()->SetCommandText(fSQL.join("\n"));
    Dataset()->SetParams(fParams);
}

void TovQuery::Open()
{
    if (!Dataset())
        return;
    // An open query is closed and run again, so changes to SQL or Params since the last Open take
    // effect.
    Dataset()->Close();
    CopyToDataset();
    Dataset()->Open();
}

int TovQuery::ExecSQL()
{
    if (!Dataset())
        return 0;
    Dataset()->Close();
    CopyToDataset();
    return Dataset()->ExecSQL();
}

// ---- free functions ----

TRecordset *GetUnderlyingDataset(TovDataset *dataset)
{
    return dataset ? dataset->Dataset() : nullptr;
}

void GetUnderlyingDatasetInfo(TovDataset *dataset, TRecordset *&underlying, TDatasetType &type, QString &databaseName)
{
    underlying = GetUnderlyingDataset(dataset);
    // A null dataset is reported as dtADO with a null recordset, so callers have to test the
    // pointer and not the type.
    type = dataset ? dataset->DatasetType() : dtADO;
    databaseName = dataset ? dataset->DatabaseName() : QString();
}

void GetUnderlyingTableInfo(TovDataset *dataset, TRecordset *&underlying, TDatasetType &type, QString &sessionName,
                            QString &tableName, QString &databaseName)
{
    GetUnderlyingDatasetInfo(dataset, underlying, type, databaseName);
    sessionName.clear();
    if (auto *table = dynamic_cast<TovTable *>(dataset))
        tableName = table->TableName();
    else
        tableName = underlying ? underlying->CommandText() : QString();
}

void CopyDatasetConnection(TovDataset *source, TovDataset *destination)
{
    if (!source || !destination || !source->Dataset() || !destination->Dataset())
        return;
    // Only the connection name is copied, and a destination that is open keeps its own.
    destination->SetDatabaseName(source->DatabaseName());
}
