/*
 * Owns the main database connection and the recordsets bound to it, and runs the connect and
 * disconnect sequences. SetDatabase closes what was open, opens the new connection, lets the
 * schema check accept or refuse it, then rebinds the recordsets and passes the connection name on
 * to dmUser and dmObjective if they exist. Closing starts with those dependents and ends with the
 * connection itself.
 */
#include "data/dmTHADOData.h"
#include "data/DbConnection.h"
#include "data/SchemaScripts.h"
#include "data/SchemaUpgrade.h"
#include "data/SqlUtils.h"
#include "data/UdlFile.h"
#include "data/dmObjective.h"
#include "data/dmUser.h"
#include "util/Exceptions.h"

TdmTHADOData *dmTHADOData = nullptr;
TSchemaCheckHook SchemaCheckHook;

QSqlDatabase &MainConnection()
{
    // The function returns a reference, so the invalid fallback has to outlive the call.
    static QSqlDatabase none;
    return dmTHADOData ? dmTHADOData->dbADOMain : none;
}

bool DefaultSchemaCheck(QSqlDatabase &db, const QString &productCode, const QString &majorUpgradeText,
                        bool &newDatabase)
{
    return CheckAndUpgradeDatabase(db, 0, majorUpgradeText, productCode, newDatabase);
}

TdmTHADOData::TdmTHADOData()
{
    dmTHADOData = this;
    dsADOUser.SetCommandText("admin");
    dsADOBank.SetCommandType(cmdText);
    dsADOBank.SetCommandText("SELECT b.*, (SELECT COUNT(*) FROM [dbo].[qn] WHERE bank = b.filename AND status <> :1) "
                             "AS questions FROM [dbo].[banks] b");
    // The 0 only fills the slot; the BeforeOpen handler set below replaces it with 3.
    dsADOBank.SetParams({{":1", 0}});
    dsADOBank.SetUpdateTable("banks");
    dsADOBank.BeforeOpen = [this](TRecordset &ds) { dsADOBankBeforeOpen(ds); };
    dsADOExam.SetCommandText("exams");
    dsADOManifests.SetCommandText("manifests");
    dsADOConfig.SetCommandText("config");
    // Active banks only.
    dsADOBank.SetFilter("status = :bankstatus", {{":bankstatus", 2}});
    dsADOBank.SetFiltered(true);
    fDatabaseName.clear();
}

TdmTHADOData::~TdmTHADOData()
{
    if (dmTHADOData == this)
        dmTHADOData = nullptr;
}

void TdmTHADOData::dsADOBankBeforeOpen(TRecordset &dataset)
{
    // The questions column leaves out deleted questions (status 3).
    if (!dataset.Params().isEmpty())
        dataset.Params().first().second = 3;
}

// Returns null past the last entry, which is what ends the loops in SetConnection and
// CloseDatabase. A recordset missing from the array would be neither rebound nor closed. The index
// must not be negative.
TRecordset *TdmTHADOData::Datasets(int index)
{
    TRecordset *all[] = {&dsADOUser,     &dsADOBank,      &dsADOQuestion,     &dsADOQuestionCat, &dsADOQnCatLink,
                         &dsADOQnQnLink, &dsADOQnKeyword, &dsADOCategory,     &dsADOExam,        &dsADOExamQn,
                         &dsADOExamItem, &dsADOManifests, &dsADOManifestExam, &dsADOConfig};
    return index < int(std::size(all)) ? all[index] : nullptr;
}

void TdmTHADOData::SetConnection(const QString &connectionName)
{
    for (int i = 0; TRecordset *ds = Datasets(i); ++i) {
        ds->Close();
        // The main connection is stored as an empty name, which TovDataset::DatabaseName turns
        // back into "dbADOMain".
        ds->SetConnectionName(connectionName == MainConnectionName() ? QString() : connectionName);
    }
}

void TdmTHADOData::SetDatabase(const QString &connectionString, const QString &productCode,
                               const QString &majorUpgradeText)
{
    CloseDatabase();
    dbADOMain = OpenConnectionString(connectionString, MainConnectionName());
    bool newDatabase = false;
    const TSchemaCheckHook &check = SchemaCheckHook ? SchemaCheckHook : TSchemaCheckHook(DefaultSchemaCheck);
    // A refusal throws before the database name and the bindings are updated.
    if (!check(dbADOMain, productCode.isEmpty() ? UdlProductName() : productCode, majorUpgradeText, newDatabase))
        throw ESchemaNotReady("Error connecting to database.");
    fNewDatabase = newDatabase;
    fDatabaseName = GetSQLDatabaseName(dbADOMain);
    SetConnection(MainConnectionName());
    // Without the schema there is nothing to open yet; the schema check is what creates it.
    const bool haveUsers = TableExists(dbADOMain, "admin");
    if (haveUsers)
        dsADOUser.Open();
    if (dmUser) {
        dmUser->SetConnection(MainConnectionName());
        // SetActive opens both admin and login, so both tables must exist.
        if (haveUsers && TableExists(dbADOMain, "login"))
            dmUser->SetActive(true);
    }
    // This only binds the objective recordsets; none of them is opened here.
    if (dmObjective)
        dmObjective->SetDatabase(MainConnectionName(), dtADO);
}

void TdmTHADOData::CloseDatabase()
{
    if (dmObjective)
        dmObjective->CloseDatabase();
    if (dmUser)
        dmUser->SetActive(false);
    for (int i = 0; TRecordset *ds = Datasets(i); ++i)
        ds->Close();
    if (dbADOMain.isValid()) {
        // The name is copied first because the reset below loses it. The member has to let go of
        // its handle before the removal, since Qt reports a connection as still in use while a
        // QSqlDatabase refers to it. A connection attached under another name is only released,
        // not removed.
        const QString name = dbADOMain.connectionName();
        dbADOMain = QSqlDatabase();
        if (name == MainConnectionName())
            CloseAndRemoveConnection(name);
    }
}

void TdmTHADOData::AttachConnection(const QSqlDatabase &db)
{
    // The recordsets are closed but keep their connection names, as SetConnection is not called
    // here.
    CloseDatabase();
    dbADOMain = db;
    fNewDatabase = false;
    fDatabaseName = GetSQLDatabaseName(dbADOMain);
}
