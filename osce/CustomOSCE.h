#pragma once
// The print settings of one clinical examination: its style and number, read from and written to the current
// row of the examinations table.
#include "util/TLHVDefs.h"

#include <QString>

class QSqlRecord;

class TCustomOSCE
{
public:
    // The record is the current row of the examinations table; not owned.
    explicit TCustomOSCE(QSqlRecord *examTable = nullptr, int databaseType = 1);

    // False on any error (no table, a column missing or not a number); true otherwise.
    bool LoadFromFile();
    void SaveToFile();
    void Assign(const TCustomOSCE &other);
    bool Compare(const TCustomOSCE &other) const;

    QSqlRecord *ExamTable() const { return fExamTable; }
    int DatabaseType() const { return fDatabaseType; }
    const QString &Directory() const { return fDirectory; }
    // Only the older back end keeps a folder per examination.
    void SetDirectory(const QString &value);
    const QString &FileName() const { return fFileName; }
    TOSCEStyle Style() const { return fStyle; }
    void SetStyle(TOSCEStyle value) { fStyle = value; }
    int ExamNo() const { return fExamNo; }
    void SetExamNo(int value) { fExamNo = value; }

private:
    QSqlRecord *fExamTable;
    int fDatabaseType;
    QString fDirectory;
    QString fFileName;
    TOSCEStyle fStyle = osNone;
    int fExamNo = 0;
};
