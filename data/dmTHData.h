#pragma once
// The data module of the twelve table facades the windows share.
#include "data/ovDataset.h"
#include <memory>

class TdmTHData
{
public:
    TdmTHData();
    ~TdmTHData();
    TdmTHData(const TdmTHData &) = delete;
    TdmTHData &operator=(const TdmTHData &) = delete;

    std::unique_ptr<TovTable> dsBank;
    std::unique_ptr<TovTable> dsCategory;
    std::unique_ptr<TovTable> dsQuestion;
    std::unique_ptr<TovTable> dsQuestionCat;
    std::unique_ptr<TovTable> dsQnCatLink;
    std::unique_ptr<TovTable> dsQnQnLink;
    std::unique_ptr<TovTable> dsQnKeyword;
    std::unique_ptr<TovTable> dsExam;
    std::unique_ptr<TovTable> dsExamQn;
    std::unique_ptr<TovTable> dsExamItem;
    std::unique_ptr<TovTable> dsManifests;
    std::unique_ptr<TovTable> dsManifestExam;

    // Creates or re-types the facades and binds them to the recordsets of dmTHADOData.
    void SetDatasets(TDatasetType type);
};

extern TdmTHData *dmTHData;
