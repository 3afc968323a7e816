/*
 * Reads and writes a TReportOptions record as one section of the database-backed settings, under
 * the root "Printing". Load and Save both name the section through Section, open it with
 * OpenSection and pass it to Read or Write, which walk the same ReportOptionKeys table so that the
 * keys agree. Load then turns the saved style name into a copy of the style itself. Save ends with
 * UpdateFile, after the last value is written.
 */
#include "document/PrintOptionsStore.h"

#include "data/DatabaseIniFile.h"
#include "data/Defaults.h"
#include "util/TypedStringList.h"

namespace
{

const QString Root = QStringLiteral("Printing");

std::unique_ptr<TDatabaseIniFile> OpenSection(const QString &section)
{
    auto ini = std::make_unique<TDatabaseIniFile>(Defaults->ConnectionName());
    // The section begins with the user name, whose characters are not under this code's control,
    // so it goes through LikeLiteral instead of being used raw as the filter.
    ini->SetSectionFilter(TDatabaseIniFile::LikeLiteral(section));
    ini->SetRoot(Root);
    return ini;
}

} // namespace

// For user "anna", a printer report gives "anna Reports", a preview "anna PreviewReports" and an
// examination export "anna ExamExport". ExamPrint is tested first, so an examination preview
// shares its section with the other examination output. Changing these words would cut users off
// from their saved options.
QString TPrintOptionsStore::Section(TOvOutputDevice device) const
{
    QString section = UserName + QLatin1Char(' ');
    if (ExamPrint)
        section += QStringLiteral("Exam");
    else if (device == sodPreview)
        section += QStringLiteral("Preview");
    section += ExportSection ? QStringLiteral("Export") : QStringLiteral("Reports");
    return section;
}

void TPrintOptionsStore::Load(TOvOutputDevice device, TReportOptions &options) const
{
    const QString section = Section(device);
    const auto ini = OpenSection(section);
    Read(*ini, section, options);
    // Must follow Read, which supplies the style name looked up here.
    ApplyFormatStyle(options, Defaults->FormatStyles);
}

void TPrintOptionsStore::Save(const TReportOptions &options) const
{
    // The device comes from the record here, while Load is told it by the caller.
    const QString section = Section(options.OutputDevice);
    const auto ini = OpenSection(section);
    Write(*ini, section, options);
    ini->UpdateFile();
}

void TPrintOptionsStore::Read(TCustomIniFile &ini, const QString &section, TReportOptions &options)
{
    options.PaperSize = PaperSizeFromName(ini.ReadString(section, QStringLiteral("Paper Size"), PaperSizeNames[opsA4]));
    // A missing key keeps the device already in the record.
    const int device = ini.ReadInteger(section, QStringLiteral("Output Device"), options.OutputDevice);
    // A number that names no device is taken as no choice yet.
    options.OutputDevice = device >= sodNone && device <= sodExcel ? TOvOutputDevice(device) : sodNone;
    options.ShowMoreQuestion = ini.ReadBool(section, QStringLiteral("Show More Question"), false);
    options.ShowMoreStats = ini.ReadBool(section, QStringLiteral("Show More Stats"), false);
    options.FormatStyle = ini.ReadString(section, QStringLiteral("Format Style"), QString());
    for (const TReportOptionKey &k : ReportOptionKeys) {
        const QString key = QString::fromLatin1(k.Key);
        // An entry without a Flag stands for MostRecentStats, the one number among the table's
        // options.
        if (!k.Flag) {
            options.MostRecentStats = ini.ReadInteger(section, key, 0);
            continue;
        }
        bool &flag = options.*k.Flag;
        // Used when the key is missing: DefaultTrue gives true, DefaultCurrent keeps what the
        // record held before, and anything else gives false. It is worked out before flag is
        // overwritten.
        const bool fallback =
            k.Default == TReportOptionKey::DefaultTrue || (k.Default == TReportOptionKey::DefaultCurrent && flag);
        flag = ini.ReadBool(section, key, fallback);
    }
}

void TPrintOptionsStore::Write(TCustomIniFile &ini, const QString &section, const TReportOptions &options)
{
    // Saved as a number, so reordering TOvOutputDevice would change the meaning of saved options;
    // the paper size is saved by name.
    ini.WriteInteger(section, QStringLiteral("Output Device"), options.OutputDevice);
    ini.WriteString(section, QStringLiteral("Paper Size"), PaperSizeNames[options.PaperSize]);
    ini.WriteBool(section, QStringLiteral("Show More Question"), options.ShowMoreQuestion);
    ini.WriteBool(section, QStringLiteral("Show More Stats"), options.ShowMoreStats);
    ini.WriteString(section, QStringLiteral("Format Style"), options.FormatStyle);
    for (const TReportOptionKey &k : ReportOptionKeys) {
        const QString key = QString::fromLatin1(k.Key);
        if (k.Flag)
            ini.WriteBool(section, key, options.*k.Flag);
        else
            ini.WriteInteger(section, key, options.MostRecentStats);
    }
}

void TPrintOptionsStore::ApplyFormatStyle(TReportOptions &options, const TStringListOf<TFormat> &styles)
{
    // Cleared first, so that an empty or unknown style name leaves no format from an earlier load.
    // The blank-line counts then stay as they were.
    options.Format.reset();
    const int index = options.FormatStyle.isEmpty() ? -1 : styles.IndexOf(options.FormatStyle);
    const TFormat *style = index >= 0 ? styles.Items(index) : nullptr;
    if (!style)
        return;
    options.Format = CopyStyle(*style);
    options.BlankLines = style->BlankQuestions;
    options.BlankLinesQnItems = style->BlankQnItems;
    options.BlankLinesItems = style->BlankItems;
    options.BlankLinesOptions = style->BlankOptions;
    options.BlankLinesDetails = style->BlankDetails;
}

// Gives the record an object of its own, so it does not depend on the style staying in the list.
// It is const once returned, so holders can share it.
std::shared_ptr<const TFormat> TPrintOptionsStore::CopyStyle(const TFormat &style)
{
    auto copy = std::make_shared<TFormat>();
    copy->Assign(style);
    return copy;
}
