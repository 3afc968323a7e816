/*
 * Binds table facades to recordsets owned by the same object and points both at one connection.
 * SetDatabase creates the facades on its first call and may run again later. CloseDatabase only
 * closes the recordsets, so the facades and their bindings survive until the next connect.
 */
#include "data/dmObjective.h"
#include "data/dmTHADOData.h"

TdmObjective *dmObjective = nullptr;

TdmObjective::TdmObjective()
{
    dmObjective = this;
}

TdmObjective::~TdmObjective()
{
    if (dmObjective == this)
        dmObjective = nullptr;
}

void TdmObjective::SetDatabase(const QString &databaseName, TDatasetType type)
{
    // Both arrays keep the same order, because the last loop pairs facade i with recordset i.
    std::unique_ptr<TovTable> *facades[] = {&dsObjective, &dsDomain, &dsSubject, &dsExam, &dsCourse, &dsQnCourse};
    TRecordset *datasets[] = {&dsADOObjective, &dsADODomain, &dsADOSubject, &dsADOExam, &dsADOCourse, &dsADOQnCourse};
    for (auto *facade : facades)
        if (!*facade)
            *facade = std::make_unique<TovTable>(type);
    const QString name = databaseName == TdmTHADOData::MainConnectionName() ? QString() : databaseName;
    for (TRecordset *ds : datasets) {
        // An open recordset keeps its connection, so CloseDatabase has to run before a change of
        // connection can take effect.
        if (!ds->Active())
            ds->SetConnectionName(name);
    }
    if (type != dtADO)
        return;
    for (size_t i = 0; i < std::size(facades); ++i) {
        (*facades[i])->SetADODataset(datasets[i]);
        (*facades[i])->SetDatabaseName(databaseName);
    }
}

void TdmObjective::CloseDatabase()
{
    for (TRecordset *ds : {&dsADODomain, &dsADOSubject, &dsADOExam, &dsADOObjective, &dsADOCourse, &dsADOQnCourse})
        ds->Close();
}
