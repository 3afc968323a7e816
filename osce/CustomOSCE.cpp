/*
 * Carries the style and number of an examination between a table record and this object. A load
 * checks both columns before taking their values and makes the file name from the number; a save
 * puts the two back into the record.
 */
#include "osce/CustomOSCE.h"

#include <QSqlRecord>
#include <QVariant>

TCustomOSCE::TCustomOSCE(QSqlRecord *examTable, int databaseType) : fExamTable(examTable), fDatabaseType(databaseType)
{
}

bool TCustomOSCE::LoadFromFile()
{
    if (!fExamTable)
        return false;
    const int styleAt = fExamTable->indexOf(QStringLiteral("style"));
    const int numberAt = fExamTable->indexOf(QStringLiteral("examno"));
    if (styleAt < 0 || numberAt < 0)
        return false;
    bool styleOk = false, numberOk = false;
    const int style = fExamTable->value(styleAt).toInt(&styleOk);
    const int number = fExamTable->value(numberAt).toInt(&numberOk);
    // Checked before the cast, so a number outside osNone to osWritten never becomes a TOSCEStyle.
    if (!styleOk || !numberOk || style < osNone || style > osWritten)
        return false;
    fStyle = TOSCEStyle(style);
    fExamNo = number;
    fFileName = QString::number(number);
    if (fDatabaseType == 0) {
        const int dirAt = fExamTable->indexOf(QStringLiteral("directory"));
        if (dirAt < 0)
            return false;
        fDirectory = fExamTable->value(dirAt).toString();
        // An empty directory stays empty, since a lone slash would mean the root; "exams/12"
        // becomes "exams/12/".
        if (!fDirectory.isEmpty() && !fDirectory.endsWith('/'))
            fDirectory += '/';
    }
    return true;
}

// Changes only the record in memory; the owner of the record still has to submit it to the
// database.
void TCustomOSCE::SaveToFile()
{
    if (!fExamTable)
        return;
    fExamTable->setValue(QStringLiteral("examno"), fExamNo);
    fExamTable->setValue(QStringLiteral("style"), int(fStyle));
}

void TCustomOSCE::SetDirectory(const QString &value)
{
    if (fDatabaseType == 0)
        fDirectory = value;
}

void TCustomOSCE::Assign(const TCustomOSCE &o)
{
    fExamTable = o.fExamTable;
    fDatabaseType = o.fDatabaseType;
    fDirectory = o.fDirectory;
    fFileName = o.fFileName;
    fStyle = o.fStyle;
    fExamNo = o.fExamNo;
}

// The record pointer is left out, so equal settings read from different records compare equal.
bool TCustomOSCE::Compare(const TCustomOSCE &o) const
{
    return fDirectory == o.fDirectory && fExamNo == o.fExamNo && fFileName == o.fFileName &&
           fDatabaseType == o.fDatabaseType && fStyle == o.fStyle;
}
