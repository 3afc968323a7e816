/*
 * Moves the options dialog's values between the settings object and editable rows. Load and the
 * RowsOf functions copy settings into rows, CheckBands turns band rows back into bands without
 * touching the settings, and ReplaceBands, StoreFlags and TStatusListEditor::Save clear the target
 * list and refill it. The remaining functions convert single values. The checks are separate
 * calls, so a caller has to run them before the functions that write.
 */
#include "shell/OptionsStore.h"

#include <algorithm>
#include <cmath>

namespace
{

// The spreadsheet's standard palette, by index.
const QRgb kPalette[OverviewPaletteSize] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

} // namespace

QColor OverviewPaletteColour(int index)
{
    if (index < 0 || index >= OverviewPaletteSize)
        return QColor(Qt::black);
    // The palette entries carry no alpha; this QColor constructor ignores that byte and gives an
    // opaque colour.
    return QColor(kPalette[index]);
}

int OverviewPaletteIndex(const QColor &colour)
{
    // rgb() sets the alpha byte, which the table lacks, so without the mask no entry would match.
    const QRgb wanted = colour.rgb() & 0xFFFFFF;
    // The palette repeats some colours, so an index need not survive a round trip: entry 24 is
    // 0x000080 and comes back as 10.
    for (int i = 0; i < OverviewPaletteSize; ++i)
        if (kPalette[i] == wanted)
            return i;
    return 0;
}

QString FormatBandBound(float value)
{
    // Rounding happens in double because the widened float shows its error at 15 digits: 0.7f
    // would print as 0.699999988079071, but 699.99999 rounds to 700 and gives "0.7".
    const double rounded = std::round(double(value) * 1000.0) / 1000.0;
    return QString::number(rounded, 'g', 15);
}

std::vector<TBandRow> BandRowsOf(const TStatsList &bands)
{
    std::vector<TBandRow> rows;
    for (int i = 0; i < bands.Count(); ++i) {
        const TFacilityRange *band = bands.Items(i);
        // The lower bound is not carried into the row, since CheckBands derives it again from the
        // row before.
        rows.push_back({band->Description, FormatBandBound(band->Upper), OverviewPaletteColour(band->Colour)});
    }
    if (rows.empty())
        rows.push_back({QString(), QStringLiteral("1.0"), QColor(Qt::black)});
    return rows;
}

TBandCheck CheckBands(const std::vector<TBandRow> &rows, float firstLower, bool takeColours)
{
    TBandCheck check;
    float lower = firstLower;
    for (int i = 0; i < int(rows.size()); ++i) {
        const TBandRow &row = rows[size_t(i)];
        // A skipped row leaves lower unchanged, so the next described row joins directly onto the
        // last band. A description of blanks is not empty and still makes a band.
        if (row.Description.isEmpty())
            continue;
        bool ok = false;
        float upper = row.Upper.trimmed().toFloat(&ok);
        // toFloat can accept texts such as "nan" and "inf". A NaN would pass the order test below,
        // because comparisons with it are false.
        if (!ok || !std::isfinite(upper))
            upper = 0;
        // Equal bounds pass and give a band of no width. With firstLower 0 and uppers 0.3, 0.7,
        // 0.5, the third row compares 0.5 with 0.7 and fails with FailingRow 2; the two bands
        // already built are dropped.
        if (upper < lower) {
            check.Ok = false;
            check.FailingRow = i;
            check.Bands.clear();
            return check;
        }
        TFacilityRange band;
        band.Description = row.Description;
        band.Lower = lower;
        band.Upper = upper;
        // Without takeColours each band gets index 1, which is white in the palette.
        band.Colour = takeColours ? OverviewPaletteIndex(row.Colour) : 1;
        check.Bands.push_back(band);
        lower = upper;
    }
    return check;
}

// Call it with the bands of a check whose Ok is true: a failed check has no bands, and the list
// would just be emptied. The list receives its own heap copies.
void ReplaceBands(TStatsList &list, const std::vector<TFacilityRange> &bands)
{
    list.Clear();
    for (const TFacilityRange &band : bands)
        list.Add(std::make_unique<TFacilityRange>(band));
}

QString BandOrderMessage()
{
    return QStringLiteral("Ranges must be in ascending order.");
}

// --- statuses -----------------------------------------------------------------------------------------------

void TStatusListEditor::Load(const TDefaults &defaults)
{
    fRows.clear();
    fNextStatus = defaults.NextStatusNo();
    // A StatusCount of 0 goes with the letter statuses that Save writes when no row has a name.
    // They are not loaded as rows; the grid shows one placeholder instead.
    if (defaults.StatusCount < 1) {
        fRows.push_back({});
        return;
    }
    for (int i = 0; i < defaults.QuestionStatus.Count(); ++i) {
        const TStatusType *status = defaults.QuestionStatus.Items(i);
        fRows.push_back({defaults.QuestionStatus[i], status ? std::make_shared<TStatusType>(*status) : nullptr});
    }
}

int TStatusListEditor::Insert(int row)
{
    row = std::clamp(row, 0, int(fRows.size()));
    auto status = std::make_shared<TStatusType>();
    // Numbers count upwards and Delete does not give them back, so a number is not used twice
    // between two loads.
    status->sNumber = fNextStatus++;
    fRows.insert(fRows.begin() + row, TStatusRow{QString(), status});
    return row;
}

int TStatusListEditor::Append()
{
    return Insert(int(fRows.size()));
}

void TStatusListEditor::Delete(int row)
{
    if (row < 0 || row >= int(fRows.size()))
        return;
    fRows[size_t(row)].Text.clear();
    // The grid keeps at least one row. Deleting the last one turns it back into the placeholder
    // that Load creates, with neither text nor status.
    if (fRows.size() > 1)
        fRows.erase(fRows.begin() + row);
    else
        fRows[0].Status.reset();
}

bool TStatusListEditor::CanDelete() const
{
    return fRows.size() > 1 || (fRows.size() == 1 && !fRows[0].Text.isEmpty());
}

bool TStatusListEditor::CanInsert(int currentRow) const
{
    return fRows.size() >= 2 && currentRow >= 0 && currentRow < int(fRows.size());
}

QStringList TStatusListEditor::Names() const
{
    QStringList names;
    // The same condition as in Save decides which rows count; change both together, or the lists
    // will offer statuses that are not saved.
    for (const TStatusRow &row : fRows)
        if (!row.Text.trimmed().isEmpty() && row.Status)
            names << row.Text;
    return names;
}

void TStatusListEditor::Save(TDefaults &defaults) const
{
    defaults.QuestionStatus.Clear();
    int count = 0;
    for (const TStatusRow &row : fRows) {
        if (row.Text.trimmed().isEmpty() || !row.Status)
            continue;
        // Copied again, so the editor keeps its own statuses and can be edited and saved once
        // more. The name is taken from the row's text, which may differ from the sName loaded.
        auto status = std::make_unique<TStatusType>(*row.Status);
        status->sName = row.Text;
        defaults.QuestionStatus.AddObject(row.Text, std::move(status));
        ++count;
    }
    defaults.StatusCount = count;
    // StatusCount stays 0 although the list now holds the letters, and Load relies on that to
    // recognise them.
    if (count == 0)
        for (const QString &letter : TDefaults::LetterStatuses())
            defaults.QuestionStatus.Add(letter);
}

// --- flags --------------------------------------------------------------------------------------------------

std::vector<TFlagRow> FlagRowsOf(const TDefaults &defaults)
{
    std::vector<TFlagRow> rows;
    for (int i = 0; i < defaults.Flags.Count(); ++i) {
        const TFlagType *flag = defaults.Flags.Items(i);
        // An entry without a flag object takes its name from the list text and counts as visible.
        rows.push_back({flag ? flag->fDescription : defaults.Flags[i], flag ? flag->fVisible : true});
    }
    return rows;
}

bool IsValidFlagName(const QString &name)
{
    return !name.contains(QLatin1Char(','));
}

QString FlagCommaMessage()
{
    return QStringLiteral("Flag names cannot contain the comma character.");
}

// Names are stored as given, so IsValidFlagName has to be asked for each row first.
void StoreFlags(TDefaults &defaults, const std::vector<TFlagRow> &rows)
{
    defaults.Flags.Clear();
    for (const TFlagRow &row : rows)
        defaults.Flags.AddObject(row.Description, std::make_unique<TFlagType>(row.Description, row.Visible));
}

// --- single values ------------------------------------------------------------------------------------------

std::optional<int> ParseCategoryLevel(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    // "0" and "-3" give 1, while "2.5" and an empty text have already returned nothing.
    return value < 1 ? 1 : value;
}

TPicturePolicy PicturePolicyOf(bool validate, int actionIndex, double sizeMB)
{
    TPicturePolicy policy;
    // Mode 0 is kept for "off", so the first action becomes 1. An action index of -1, no
    // selection, also ends up as 0.
    policy.Mode = validate ? actionIndex + 1 : 0;
    // The size is converted even when validate is false; 0.5 MB gives 512.
    policy.SizeKB = int(std::lround(sizeMB * 1024.0));
    return policy;
}

const QStringList &SubTestFieldValues()
{
    static const QStringList values = {QStringLiteral("none"),    QStringLiteral("category"),
                                       QStringLiteral("course"),  QStringLiteral("skill"),
                                       QStringLiteral("subject"), QStringLiteral("objective")};
    return values;
}

// Positions differ from SubTestFieldValues: "course" is 3 here and 2 there, so an index into one
// list does not fit the other.
const QStringList &FeedbackFieldValues()
{
    static const QStringList values = {
        QStringLiteral("none"),  QStringLiteral("feedback"), QStringLiteral("negfeedback"), QStringLiteral("course"),
        QStringLiteral("skill"), QStringLiteral("subject"),  QStringLiteral("objective")};
    return values;
}

// Checked tags 1 and 4 with 2 unchecked give 5. A tag above highestTag stops a debug build at the
// assertion and is left out of the set in a release build.
int OptionSetFromTags(const std::vector<std::pair<int, bool>> &tagsChecked, int highestTag)
{
    int set = 0;
    for (const auto &[tag, checked] : tagsChecked) {
        if (tag <= 0 || !checked)
            continue;
        Q_ASSERT(tag <= highestTag);
        if (tag <= highestTag)
            set |= tag;
    }
    return set;
}
