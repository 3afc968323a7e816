#pragma once
// One column of the question grids: which field, whether and where it shows, how wide, and in which lists.
#include <QString>

class TDatabaseIniFile;
class TDefaults;

enum TShowDataType : int { ctNone, ctString, ctInteger, ctReal, ctDate, ctBoolean };
enum TCalledFrom : int { cfNone, cfQnChild, cfExamQnChild, cfPreview };

// A set of TCalledFrom, one bit per member.
using TCalledFromSet = unsigned;
constexpr TCalledFromSet CalledFromBit(TCalledFrom value)
{
    return 1u << static_cast<unsigned>(value);
}
constexpr TCalledFromSet cfAllLists =
    CalledFromBit(cfQnChild) | CalledFromBit(cfExamQnChild) | CalledFromBit(cfPreview);

class TShowType
{
public:
    TShowType(const QString &fieldName, TShowDataType columnType);

    QString sFieldName;
    bool sVisible = false;
    int sPosition = -1; // -1 = not placed
    // The questions view's width; the examination-questions view and the selector's preview keep widths of
    // their own from the first time they show the column, starting from this one (0: not shown there yet).
    int sWidth = 100;
    int sExamWidth = 0;
    int sPreviewWidth = 0;
    TShowDataType sColumnType = ctNone;
    TCalledFromSet sCalledFrom = cfAllLists;

    const QString &FieldName() const { return sFieldName; }
    bool Visible() const { return sVisible; }
    int Position() const { return sPosition; }
    int Width() const { return sWidth; }
    int Width(TCalledFrom list) const;
    void SetWidth(TCalledFrom list, int width);
    TShowDataType ColumnType() const { return sColumnType; }
    TCalledFromSet CalledFrom() const { return sCalledFrom; }
    bool InList(TCalledFrom list) const { return (sCalledFrom & CalledFromBit(list)) != 0; }

    // Section "Column " + field name, keys Visible, Position and Width, and Exam Width and Preview Width once
    // those lists have widths of their own. The defaults come from the field name and the older "Selection"
    // settings held by the settings object.
    void LoadFromIni(TDatabaseIniFile *iniFile, const TDefaults &defaults);
    void SaveToIni(TDatabaseIniFile *iniFile) const;
    QString SectionName() const { return QStringLiteral("Column ") + sFieldName; }
};
