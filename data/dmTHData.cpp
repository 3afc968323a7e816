/*
 * Builds the shared table facades and binds each one to its recordset in dmTHADOData. That module
 * has to exist before SetDatasets runs; without it, ADO facades stay on the recordsets they
 * created for themselves.
 */
#include "data/dmTHData.h"
#include "data/dmTHADOData.h"

TdmTHData *dmTHData = nullptr;

TdmTHData::TdmTHData()
{
    dmTHData = this;
}

TdmTHData::~TdmTHData()
{
    if (dmTHData == this)
        dmTHData = nullptr;
}

void TdmTHData::SetDatasets(TDatasetType type)
{
    // Set up once: naming a table again would turn a bound recordset with its own query (the banks with their
    // question counts) into the bare table.
    if (type == dtADO && dmTHADOData && dsBank && dsBank->DatasetType() == dtADO &&
        dsBank->Dataset() == &dmTHADOData->dsADOBank)
        return;
    // Same order as the datasets array below, which is matched by index.
    std::unique_ptr<TovTable> *facades[] = {&dsBank,      &dsCategory, &dsQuestion,  &dsQuestionCat,
                                            &dsQnCatLink, &dsQnQnLink, &dsQnKeyword, &dsExam,
                                            &dsExamQn,    &dsExamItem, &dsManifests, &dsManifestExam};
    for (auto *facade : facades) {
        if (!*facade)
            *facade = std::make_unique<TovTable>(type);
        else
            (*facade)->SetDatasetType(type);
    }
    // On the first ADO call the names go to the facades' own recordsets, because the shared ones
    // are bound only afterwards. The shared recordsets thus keep their commands, and binding
    // discards the temporary ones.
    dsBank->SetTableName("banks");
    dsExam->SetTableName("exams");
    dsManifests->SetTableName("manifests");
    if (type != dtADO || !dmTHADOData)
        return;
    TdmTHADOData &m = *dmTHADOData;
    TRecordset *datasets[] = {&m.dsADOBank,      &m.dsADOCategory, &m.dsADOQuestion,  &m.dsADOQuestionCat,
                              &m.dsADOQnCatLink, &m.dsADOQnQnLink, &m.dsADOQnKeyword, &m.dsADOExam,
                              &m.dsADOExamQn,    &m.dsADOExamItem, &m.dsADOManifests, &m.dsADOManifestExam};
    for (size_t i = 0; i < std::size(facades); ++i)
        (*facades[i])->SetADODataset(datasets[i]);
}
