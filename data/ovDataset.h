#pragma once
// The dataset facade every table is reached through. A facade forwards to one recordset on the main
// connection; a facade of no usable type (the Paradox back end does not exist here) has none and answers
// every call with the empty result.
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// "None" is dtNoDataset here because the settings' TDatabaseType already owns the name dtNone.
enum TDatasetType : std::uint8_t { dtBDE = 0, dtADO = 1, dtNoDataset = 2 };

class TovDataset
{
public:
    explicit TovDataset(TDatasetType type = dtADO);
    virtual ~TovDataset();
    TovDataset(const TovDataset &) = delete;
    TovDataset &operator=(const TovDataset &) = delete;

    TDatasetType DatasetType() const { return fDatasetType; }
    virtual void SetDatasetType(TDatasetType type);

    TRecordset *ADODataset() const { return fADODataset; }
    // A recordset handed in belongs to whoever declared it (a data module) and outlives the facade.
    void SetADODataset(TRecordset *dataset);
    TRecordset *Dataset() const { return fDatasetType == dtADO ? fADODataset : nullptr; }
    TRecordset *GetDataset() const { return Dataset(); }

    // The connection name of the recordset (empty = the main connection).
    QString DatabaseName() const;
    void SetDatabaseName(const QString &name);

    virtual QString Filter() const;
    virtual void SetFilter(const QString &condition, const TSqlParams &params = {});
    bool Filtered() const { return GetFiltered(); }
    void SetFiltered(bool on);

    int FieldCount() const;
    TField *FieldByName(const QString &name) const;
    TField *FindField(const QString &name) const;

    bool Active() const;
    virtual void Open();
    void Close();
    void First();
    void Last();
    void Next();
    void Prior();
    bool Bof() const;
    bool Eof() const;
    void Append();
    void Insert();
    void Edit();
    void Delete();
    void Cancel();
    virtual void Post();
    void Refresh();
    int RecordCount() const;
    bool Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options = 0);
    bool Locate(const QString &keyField, const QVariant &value, TLocateOptions options = 0)
    {
        return Locate(keyField, QVariantList{value}, options);
    }
    TDataSetState State() const;
    // Kept for callers written against data-aware controls; nothing here is bound to controls.
    void DisableControls() {}
    void EnableControls() {}

    void SetBeforeOpen(std::function<void(TRecordset &)> handler);
    void SetAfterPost(std::function<void(TRecordset &)> handler);

protected:
    virtual bool GetFiltered() const;
    // Creates an owned recordset when there is none yet.
    void EnsureOwnDataset();
    void DropDataset();

    TRecordset *fADODataset = nullptr;
    std::unique_ptr<TRecordset> fOwnDataset;
    TDatasetType fDatasetType = dtNoDataset;
};

// The named column of the dataset's current row; EDatabaseError "Field '<name>' not found" when it has none (or
// is not open), so a reader that names a wrong column fails where it asks.
TField &Column(TovDataset *dataset, const QString &name);

class TovTable : public TovDataset
{
public:
    explicit TovTable(TDatasetType type = dtADO);

    void SetDatasetType(TDatasetType type) override;
    QString TableName() const;
    virtual void SetTableName(const QString &name);
    QString Filter() const override { return GetFilter(); }
    void SetFilter(const QString &condition, const TSqlParams &params = {}) override;
    QString IndexFieldNames() const;
    void SetIndexFieldNames(const QString &names);
    // Deletes every row of the table.
    void EmptyTable();

protected:
    bool GetFiltered() const override;
    virtual QString GetFilter() const { return fFilter; }
    // Applies a condition to the recordset as the table's WHERE.
    void ApplyCondition(const QString &condition, const TSqlParams &params);

    QString fFilter;
    TSqlParams fFilterParams;
    QString fTableName;
};

class TovFilteredTable : public TovTable
{
public:
    explicit TovFilteredTable(TDatasetType type = dtADO);

    void Open() override;
    void SetTableName(const QString &name) override;
    void SetFilter(const QString &condition, const TSqlParams &params = {}) override;

    const QString &BaseFilter() const { return fBaseFilter; }
    void SetBaseFilter(const QString &condition, const TSqlParams &params = {});
    const QString &CustomFilter() const { return fCustomFilter; }
    void SetCustomFilter(const QString &condition, const TSqlParams &params = {});
    const QString &CompositeFilter() const { return fCompositeFilter; }

protected:
    bool GetFiltered() const override;
    QString GetFilter() const override { return fCustomFilter; }
    void Rebuild();
    void ApplyFilter();

    QString fBaseFilter;
    TSqlParams fBaseParams;
    QString fCustomFilter;
    TSqlParams fCustomParams;
    QString fCompositeFilter;
    TSqlParams fCompositeParams;
    bool fFilterChanged = false;
};

class TovBankTable : public TovFilteredTable
{
public:
    explicit TovBankTable(const QString &bank);
    TovBankTable(TDatasetType type, const QString &bank);

    const QString &Bank() const { return fBank; }
    void SetBank(const QString &bank);

private:
    QString fBank;
};

class TovExamTable : public TovFilteredTable
{
public:
    explicit TovExamTable(int examNo);
    TovExamTable(TDatasetType type, int examNo);

    int ExamNo() const { return fExamNo; }
    void SetExamNo(int examNo);
    void SetTableName(const QString &name) override;

private:
    std::int32_t fExamNo = 0;
};

class TovQuery : public TovDataset
{
public:
    explicit TovQuery(TDatasetType type = dtADO);

    void SetDatasetType(TDatasetType type) override;
    QStringList &SQL() { return fSQL; }
    const QStringList &SQL() const { return fSQL; }
    TSqlParams &Params() { return fParams; }
    void ParamByName(const QString &name, const QVariant &value);
    const QString &NameOfTable() const { return fNameOfTable; }
    void SetNameOfTable(const QString &name) { fNameOfTable = name; }

    void Open() override;
    int ExecSQL();

private:
    void CopyToDataset();

    QStringList fSQL;
    TSqlParams fParams;
    QString fNameOfTable;
};

// The recordset that really holds the rows of a facade (or the recordset itself).
TRecordset *GetUnderlyingDataset(TovDataset *dataset);
void GetUnderlyingDatasetInfo(TovDataset *dataset, TRecordset *&underlying, TDatasetType &type, QString &databaseName);
void GetUnderlyingTableInfo(TovDataset *dataset, TRecordset *&underlying, TDatasetType &type, QString &sessionName,
                            QString &tableName, QString &databaseName);
void CopyDatasetConnection(TovDataset *source, TovDataset *destination);
