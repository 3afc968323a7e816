#pragma once
// The data module that holds the program's one connection, dbADOMain, and the recordsets over the main tables.
#include "data/Recordset.h"
#include "util/Exceptions.h"
#include <QSqlDatabase>
#include <QString>
#include <functional>

// The schema check did not leave a usable schema: the user declined the installation or upgrade, or it failed and
// said so itself. Nothing further needs to be told.
TH_DECLARE_EXCEPTION(ESchemaNotReady, EDatabaseError)

class TdmTHADOData
{
public:
    TdmTHADOData();
    ~TdmTHADOData();
    TdmTHADOData(const TdmTHADOData &) = delete;
    TdmTHADOData &operator=(const TdmTHADOData &) = delete;

    // The one connection every statement of the program runs on (Qt connection name "dbADOMain").
    QSqlDatabase dbADOMain;

    TRecordset dsADOUser;
    TRecordset dsADOBank;
    TRecordset dsADOQuestion;
    TRecordset dsADOQuestionCat;
    TRecordset dsADOQnCatLink;
    TRecordset dsADOQnQnLink;
    TRecordset dsADOQnKeyword;
    TRecordset dsADOCategory;
    TRecordset dsADOExam;
    TRecordset dsADOExamQn;
    TRecordset dsADOExamItem;
    TRecordset dsADOManifests;
    TRecordset dsADOManifestExam;
    TRecordset dsADOConfig;

    bool NewDatabase() const { return fNewDatabase; }
    const QString &DatabaseName() const { return fDatabaseName; }

    void SetConnection(const QString &connectionName);
    // Connects through the connection string ("File Name=<udl>"), runs the schema check, re-binds the recordsets
    // and opens the users. A refused schema check raises "Error connecting to database.".
    void SetDatabase(const QString &connectionString, const QString &productCode, const QString &majorUpgradeText);
    void CloseDatabase();
    // Makes an already open connection the main one (tests, tools); no schema check runs.
    void AttachConnection(const QSqlDatabase &db);

    void dsADOBankBeforeOpen(TRecordset &dataset);

    static QString MainConnectionName() { return QStringLiteral("dbADOMain"); }

private:
    TRecordset *Datasets(int index);
    bool fNewDatabase = false;
    QString fDatabaseName;
};

extern TdmTHADOData *dmTHADOData;

// The main connection; an invalid one when there is no data module.
QSqlDatabase &MainConnection();

// The schema check and upgrade run on every connect. Returns false to refuse the database; sets newDatabase
// when it found no schema. The default installs the full schema on a database that has no tables.
using TSchemaCheckHook = std::function<bool(QSqlDatabase &db, const QString &productCode,
                                            const QString &majorUpgradeText, bool &newDatabase)>;
extern TSchemaCheckHook SchemaCheckHook;
bool DefaultSchemaCheck(QSqlDatabase &db, const QString &productCode, const QString &majorUpgradeText,
                        bool &newDatabase);
