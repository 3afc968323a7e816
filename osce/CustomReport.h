#pragma once
// A custom report, export or import entry of a mark-sheet definition.
#include <QSqlDatabase>
#include <QString>

class QSqlQuery;
class TIniFile;

// Scoped: the column data types of the question grids already use ctNone.
enum class TCustomType : int { ctNone, ctExport, ctReport, ctImport };

class TCustomReport
{
public:
    int DatabaseType = 0;
    int CustomID = -1;
    int SheetID = -1;
    TCustomType CustomType = TCustomType::ctNone;
    QString Name;
    QString Description;

    void Assign(const TCustomReport &o) { *this = o; }
    bool Compare(const TCustomReport &o) const
    {
        return CustomID == o.CustomID && SheetID == o.SheetID && CustomType == o.CustomType && Name == o.Name &&
               Description == o.Description;
    }
    // Section [Custom<count>] of a header.
    void LoadDef(TIniFile &ini, int count);
    void LoadFromQuery(const QSqlQuery &q);
    void SaveToDatabase(QSqlDatabase &db);
};

// "Export", "Report", "Import"; anything else is ctNone.
TCustomType CustomTypeOfName(const QString &name);
