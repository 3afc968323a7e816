/*
 * Holds recordsets by value and, over them, facades that stay null until SetDatabase has run once.
 */
#pragma once
// The tables of the course-objective hierarchy.
#include "data/ovDataset.h"
#include <memory>

class TdmObjective
{
public:
    TdmObjective();
    ~TdmObjective();
    TdmObjective(const TdmObjective &) = delete;
    TdmObjective &operator=(const TdmObjective &) = delete;

    TRecordset dsADODomain;
    TRecordset dsADOSubject;
    TRecordset dsADOExam;
    TRecordset dsADOObjective;
    TRecordset dsADOCourse;
    TRecordset dsADOQnCourse;

    // Declared after the recordsets, so the facades, which keep plain pointers to them, are
    // destroyed first.
    std::unique_ptr<TovTable> dsObjective;
    std::unique_ptr<TovTable> dsDomain;
    std::unique_ptr<TovTable> dsSubject;
    std::unique_ptr<TovTable> dsExam;
    std::unique_ptr<TovTable> dsCourse;
    std::unique_ptr<TovTable> dsQnCourse;

    void SetDatabase(const QString &databaseName, TDatasetType type);
    void CloseDatabase();
    void FlushTables() {}
};

extern TdmObjective *dmObjective;
