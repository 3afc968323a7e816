#pragma once
// An extra data field a mark sheet carries (beside the marks: a candidate's group, a site code ...), with how it
// is imported, exported, reported and checked, and its value for the record in hand.
#include <QSqlDatabase>
#include <QString>
#include <vector>

class QComboBox;
class QLabel;
class QSqlQuery;
class QSqlRecord;
class TIniFile;
class TStringList;

enum TFieldValidation : int { fvNone, fvMissing, fvMulti };

class TExtraField
{
public:
    int DatabaseType = 0;
    int FieldID = -1;
    int SheetID = -1;
    QString Name;
    QString Description;
    int FieldType = 0;
    int Size = 0;
    int ImportLength = 0;
    bool Import = false;
    QString ImportField;
    bool Export = false;
    bool Report = false;
    int ColumnWidth = 0;
    bool Analysis = false;
    QString Value;
    int ImportCol = -1;
    int BufferPos = 0;
    int BufferLength = 0;
    int MinLength = 0;
    TFieldValidation Validation = fvNone;
    // Controls of an editing form; not owned and never copied.
    QLabel *ComboLabel = nullptr;
    QComboBox *ComboBox = nullptr;

    void Clear();
    void Assign(const TExtraField &other);
    bool Compare(const TExtraField &other) const;
    // Section [Field<count>] of a header; true when it names a field.
    bool LoadDef(TIniFile &ini, int count);
    void LoadFromQuery(const QSqlQuery &q);
    void SaveToDatabase(QSqlDatabase &db);
    // The value of the line named after the field, trimmed; empty and false without such a line.
    bool LoadFromStrings(const TStringList &data);
    void SaveToStrings(TStringList &data) const;
};

class TExtraFields : public std::vector<TExtraField>
{
public:
    void Assign(const TExtraFields &other) { *this = other; }
    void ClearFields();
    bool Compare(const TExtraFields &other) const;
    TExtraField *FieldByName(const QString &name);
    // The values as name=value lines.
    void LoadFromField(const QString &text);
    QString SaveToField() const;
};
