#pragma once
// What the options dialog edits, kept apart from its widgets: the band, status and flag lists as the pages hold
// them, their checks, and the writing back into the settings object. Every check runs before anything is
// written, so a refused OK leaves the settings exactly as they were.
#include "data/Defaults.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The bank overview spreadsheet's 56-colour palette; a band's colour is an index into its first 16 entries.
QColor OverviewPaletteColour(int index);
constexpr int OverviewPaletteSize = 56;
// The lowest index of the colour in the whole palette, 0 when the palette lacks it.
int OverviewPaletteIndex(const QColor &colour);

// One row of a band grid: the texts as typed, and the row's colour (facility grid only).
struct TBandRow {
    QString Description;
    QString Upper;
    QColor Colour = Qt::white;
};

// A bound as the grid shows it: rounded to three decimals, in the general float format.
QString FormatBandBound(float value);
// The grid rows of a band list; an empty list gives one empty row whose bound is "1.0".
std::vector<TBandRow> BandRowsOf(const TStatsList &bands);

struct TBandCheck {
    bool Ok = true;
    int FailingRow = -1; // index into the rows given
    std::vector<TFacilityRange> Bands;
};
// The bands of the rows in order, rows without a description skipped: each band's lower bound is the upper bound
// of the band before it (firstLower for the first); an unreadable upper bound counts as 0. A band whose upper
// bound is below its lower bound fails the check. Colours are taken only with takeColours.
TBandCheck CheckBands(const std::vector<TBandRow> &rows, float firstLower, bool takeColours);
void ReplaceBands(TStatsList &list, const std::vector<TFacilityRange> &bands);
// The message of a failed band check.
QString BandOrderMessage();

// One row of the status grid: the name as typed and the status it edits (none for the placeholder row).
struct TStatusRow {
    QString Text;
    std::shared_ptr<TStatusType> Status;
};

// The status grid's rows over copies of the settings' statuses, so that nothing reaches the settings before
// the statuses are saved and a cancelled dialog leaves no trace.
class TStatusListEditor
{
public:
    void Load(const TDefaults &defaults);
    std::vector<TStatusRow> &Rows() { return fRows; }
    const std::vector<TStatusRow> &Rows() const { return fRows; }
    int NextStatus() const { return fNextStatus; }

    // A new status at the row (the rows from it move down) or at the end; returns its row.
    int Insert(int row);
    int Append();
    // Empties the row and, while more than one row is left, removes it.
    void Delete(int row);
    // Delete is possible with more than one row or one that holds text; Insert needs two rows and a current one.
    bool CanDelete() const;
    bool CanInsert(int currentRow) const;

    // Writes the rows into the settings: the statuses named in the rows in order, or the 26 statuses "A" to "Z"
    // when no row names one.
    void Save(TDefaults &defaults) const;
    // The status names the rows would save, for the status lists of the Status and Import pages.
    QStringList Names() const;

private:
    std::vector<TStatusRow> fRows;
    int fNextStatus = 1;
};

struct TFlagRow {
    QString Description;
    bool Visible = true;
};
std::vector<TFlagRow> FlagRowsOf(const TDefaults &defaults);
// Flag names are kept in a list that a comma would split.
bool IsValidFlagName(const QString &name);
QString FlagCommaMessage();
void StoreFlags(TDefaults &defaults, const std::vector<TFlagRow> &rows);

// The category level box: a whole number, 1 for anything below 1; nothing for text that is no whole number.
std::optional<int> ParseCategoryLevel(const QString &text);

// The picture policy: mode 0 when not checked, else the action's index + 1; the threshold in kilobytes.
struct TPicturePolicy {
    int Mode = 0;
    int SizeKB = 0;
};
TPicturePolicy PicturePolicyOf(bool validate, int actionIndex, double sizeMB);

// The sub-test and feedback field maps of the Export page.
const QStringList &SubTestFieldValues();
const QStringList &FeedbackFieldValues();

// Bit sets of the QTI option boxes: a box's Tag is its member value.
int OptionSetFromTags(const std::vector<std::pair<int, bool>> &tagsChecked, int highestTag);
