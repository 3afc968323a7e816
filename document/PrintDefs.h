#pragma once
// What every question print, preview and export shares: where the output goes, the kinds of report file, the
// papers with their sizes, the units of format styles, and the record of report options that the print-options
// dialog fills and the reports and exports read.
#include "data/Format.h"
#include "util/TLHVDefs.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <set>

class TCustomBank;
class TQuestion;

enum TOvOutputDevice : std::uint8_t { sodNone, sodPreview, sodPrinter, sodFile, sodExport, sodExcel };
// A set of devices; the members are numbered from 0, so they are no bit masks.
using TOvOutputDevices = std::set<TOvOutputDevice>;

enum TOvOutputFileType : std::uint8_t { ftNone, ftPDF, ftHTML, ftRTF, ftText, ftExcel, ftCSV };

// The output an export makes a print write to its file without the device being chosen: rich text, CSV rows, and
// the two halves of the vendor's package (the rich text of numbered questions and the item rows).
enum TForcedOutput : std::uint8_t { foNone, foRichText, foCSV, foVarel, foVUE };

enum TOvPaperSize : std::uint8_t { opsA4, opsA5, opsLetter, opsLegal };
inline constexpr int PaperSizeCount = opsLegal + 1;

// TOvUnits (suInch, suCm, suPoint, suTwip) lives with the format styles in data/Format.h.

// Indexed by TOvPaperSize. The names are what the settings keep; widths and heights in twips (1/1440 inch) go to
// the printing rich edit, the inch sizes size page previews.
inline const std::array<QString, PaperSizeCount> PaperSizeNames = {QStringLiteral("A4"), QStringLiteral("A5"),
                                                                   QStringLiteral("Letter"), QStringLiteral("Legal")};
inline constexpr std::array<int, PaperSizeCount> PaperWidths = {11907, 8420, 12240, 12240};
inline constexpr std::array<int, PaperSizeCount> PaperHeights = {16840, 11907, 15840, 20160};
inline constexpr std::array<double, PaperSizeCount> PaperWidthsInch = {8.27, 5.85, 8.5, 8.5};
inline constexpr std::array<double, PaperSizeCount> PaperHeightsInch = {11.69, 8.27, 11.0, 14.0};

// The options of one question print, preview or export. A plain value: copies share the chosen format style,
// which stays alive as long as any copy holds it.
struct TReportOptions {
    TOvOutputDevice OutputDevice = sodNone;
    TOvOutputFileType OutputFileType = ftNone; // question reports leave it at ftNone
    TOvPaperSize PaperSize = opsA4;
    TRect PrinterRect; // page rectangle of the receiving rich edit, set by the caller per question
    int FirstPage = 0; // page range; nothing sets it yet
    int LastPage = 0;
    bool ExamPrint = false;                // the report belongs to an examination print
    bool ItemsSelected = false;            // only the items selected for the examination
    QString FileName;                      // output file of sodFile, sodExport and sodExcel
    int EMQnNumber = 0;                    // last examination question or stem number already printed
    bool PVUE = false;                     // CSV in the Pearson VUE item layout
    std::shared_ptr<const TFormat> Format; // copy of the chosen style, or none
    QString FormatStyle;                   // name of the chosen style; empty when none is used
    // The bank's row as a print of many of its questions read it once for all of them, or none: each question's
    // report and export then takes its default scores from it instead of reading the row again.
    std::shared_ptr<TCustomBank> BankRow;
    bool ShowMoreQuestion = false;
    bool ShowMoreStats = false;
    bool HeaderLine = false;   // CSV: first row holds column headings
    bool ShortNames = false;   // CSV: short headings
    bool OneLine = false;      // CSV: one row per question
    int BlankLines = 0;        // the style's BlankQuestions
    int BlankLinesQnItems = 0; // BlankQnItems
    int BlankLinesItems = 0;   // BlankItems
    int BlankLinesOptions = 0; // BlankOptions
    int BlankLinesDetails = 0; // BlankDetails
    bool SequentialItems = false;
    bool AllLanguages = false; // every text (language or sheet type)
    int Language = 0;          // the one text printed otherwise
    TNumberStyle QnNumbering = nsNone;
    QString QnSeparator;
    QString BankName;
    int BankNo = 0;
    bool LinkedQns = false;
    bool ExamNo = false;
    bool ExamName = false;
    bool ExamDate = false;
    bool ExamInstructions = false;
    bool ExamDescription = false;
    bool ExamQnNewPage = false;
    bool ExamVariableItems = false;
    bool ExamQnNo = false;
    bool QuestionText = false;
    bool Title = false;
    bool Synopsis = false;
    bool Course = false;
    bool Skill = false;
    bool Subject = false;
    bool Objective = false;
    bool Personnel = false;
    bool Equipment = false;
    bool Status = false;
    bool Style = false;
    bool Time = false;
    bool Comment = false;
    bool Documents = false;
    bool CrossRef = false;
    bool Category = false;
    bool Keywords = false;
    bool Linked = false;
    bool Related = false;
    bool History = false;
    bool BankQnNo = false;
    bool Review = false;
    bool Flags = false;
    bool ShowCorrect = false;
    bool ShowCorrectStar = false;
    bool ShowScores = false;
    bool ShowFeedback = false;
    bool EssayModel = false;
    bool EssayMarks = false;
    int MostRecentStats = 0; // above 0: the latest statistics entry
    bool AllStats = false;
    bool StatsName = false;
    bool StatsDate = false;
    bool StatsCands = false;
    bool StatsMean = false;
    bool StatsStdDev = false;
    bool StatsFacility = false;
    bool StatsDiscrim = false;
    bool StatsSubject = false;
    bool StatsFilter = false;
    bool StatsTimesUsed = false;
    bool StatsLastUsed = false;
    bool StatsTotalCands = false;
    bool StatsMeanFacility = false;
    bool StatsCorrect = false;
    bool StatsPointBiser = false;
    bool StatsThirds = false;
    bool StatsRespFreq = false;
    bool StatsPercent = false;
    bool StatsMeanResp = false;
    bool StatsPentiles = false;
    bool StatsFreqPie = false;
    bool StatsItemDisc = false;
    bool StatsNoPassed = false;
    bool StatsItems = false;
    bool StatsResponses = false;
};

// The settings keys of the option flags, in record order after "Format Style". All but "Show Most Recent" are
// Booleans; Default says what a missing key reads as.
struct TReportOptionKey {
    enum TDefault : std::uint8_t { DefaultFalse, DefaultTrue, DefaultCurrent };
    const char *Key;
    bool TReportOptions::*Flag; // nullptr for the one integer key
    TDefault Default;
};

// "Show Most Recent" is the integer MostRecentStats (default 0).
inline constexpr const char *MostRecentStatsKey = "Show Most Recent";

inline constexpr TReportOptionKey ReportOptionKeys[] = {
    {"Header", &TReportOptions::HeaderLine, TReportOptionKey::DefaultTrue},
    {"Short Names", &TReportOptions::ShortNames, TReportOptionKey::DefaultFalse},
    {"One Line", &TReportOptions::OneLine, TReportOptionKey::DefaultFalse},
    {"All Languages", &TReportOptions::AllLanguages, TReportOptionKey::DefaultCurrent},
    {"Linked Questions", &TReportOptions::LinkedQns, TReportOptionKey::DefaultFalse},
    {"Exam No", &TReportOptions::ExamNo, TReportOptionKey::DefaultFalse},
    {"Exam Name", &TReportOptions::ExamName, TReportOptionKey::DefaultFalse},
    {"Exam Date", &TReportOptions::ExamDate, TReportOptionKey::DefaultFalse},
    {"Exam Instructions", &TReportOptions::ExamInstructions, TReportOptionKey::DefaultFalse},
    {"Exam Description", &TReportOptions::ExamDescription, TReportOptionKey::DefaultFalse},
    {"New Page", &TReportOptions::ExamQnNewPage, TReportOptionKey::DefaultFalse},
    {"Exam Variable Items", &TReportOptions::ExamVariableItems, TReportOptionKey::DefaultFalse},
    {"Use Exam No", &TReportOptions::ExamQnNo, TReportOptionKey::DefaultTrue},
    {"Show Question Text", &TReportOptions::QuestionText, TReportOptionKey::DefaultTrue},
    {"Show Title", &TReportOptions::Title, TReportOptionKey::DefaultFalse},
    {"Show Synopsis", &TReportOptions::Synopsis, TReportOptionKey::DefaultFalse},
    {"Show Course", &TReportOptions::Course, TReportOptionKey::DefaultFalse},
    {"Show Skill", &TReportOptions::Skill, TReportOptionKey::DefaultFalse},
    {"Show Subject", &TReportOptions::Subject, TReportOptionKey::DefaultFalse},
    {"Show Objective", &TReportOptions::Objective, TReportOptionKey::DefaultFalse},
    {"Show Personnel", &TReportOptions::Personnel, TReportOptionKey::DefaultFalse},
    {"Show Equipment", &TReportOptions::Equipment, TReportOptionKey::DefaultFalse},
    {"Show Status", &TReportOptions::Status, TReportOptionKey::DefaultFalse},
    {"Show Style", &TReportOptions::Style, TReportOptionKey::DefaultFalse},
    {"Show Time", &TReportOptions::Time, TReportOptionKey::DefaultFalse},
    {"Show Comment", &TReportOptions::Comment, TReportOptionKey::DefaultFalse},
    {"Show Documents", &TReportOptions::Documents, TReportOptionKey::DefaultFalse},
    {"Show Cross Reference", &TReportOptions::CrossRef, TReportOptionKey::DefaultFalse},
    {"Show Category", &TReportOptions::Category, TReportOptionKey::DefaultFalse},
    {"Show Keywords", &TReportOptions::Keywords, TReportOptionKey::DefaultFalse},
    {"Show Linked", &TReportOptions::Linked, TReportOptionKey::DefaultFalse},
    {"Show Related", &TReportOptions::Related, TReportOptionKey::DefaultFalse},
    {"Show History", &TReportOptions::History, TReportOptionKey::DefaultFalse},
    {"Bank Name", &TReportOptions::BankQnNo, TReportOptionKey::DefaultFalse},
    {"Review", &TReportOptions::Review, TReportOptionKey::DefaultFalse},
    {"Show Flags", &TReportOptions::Flags, TReportOptionKey::DefaultFalse},
    {"Show Correct", &TReportOptions::ShowCorrect, TReportOptionKey::DefaultFalse},
    {"Show Correct Star", &TReportOptions::ShowCorrectStar, TReportOptionKey::DefaultFalse},
    {"Show Scores", &TReportOptions::ShowScores, TReportOptionKey::DefaultFalse},
    {"Show Feedback", &TReportOptions::ShowFeedback, TReportOptionKey::DefaultFalse},
    {"Show Model Answer", &TReportOptions::EssayModel, TReportOptionKey::DefaultFalse},
    {"Show Available Marks", &TReportOptions::EssayMarks, TReportOptionKey::DefaultFalse},
    {MostRecentStatsKey, nullptr, TReportOptionKey::DefaultFalse},
    {"Show All Stats", &TReportOptions::AllStats, TReportOptionKey::DefaultFalse},
    {"Stats Name", &TReportOptions::StatsName, TReportOptionKey::DefaultFalse},
    {"Stats Date", &TReportOptions::StatsDate, TReportOptionKey::DefaultFalse},
    {"Stats Cands", &TReportOptions::StatsCands, TReportOptionKey::DefaultFalse},
    {"Stats Mean", &TReportOptions::StatsMean, TReportOptionKey::DefaultFalse},
    {"Stats Std Dev", &TReportOptions::StatsStdDev, TReportOptionKey::DefaultFalse},
    {"Stats Facility", &TReportOptions::StatsFacility, TReportOptionKey::DefaultFalse},
    {"Stats Discrim", &TReportOptions::StatsDiscrim, TReportOptionKey::DefaultFalse},
    {"Stats Subject", &TReportOptions::StatsSubject, TReportOptionKey::DefaultFalse},
    {"Stats Filter", &TReportOptions::StatsFilter, TReportOptionKey::DefaultFalse},
    {"Stats Times Used", &TReportOptions::StatsTimesUsed, TReportOptionKey::DefaultFalse},
    {"Stats Last Used", &TReportOptions::StatsLastUsed, TReportOptionKey::DefaultFalse},
    {"Stats Total Cands", &TReportOptions::StatsTotalCands, TReportOptionKey::DefaultFalse},
    {"Stats Mean Facility", &TReportOptions::StatsMeanFacility, TReportOptionKey::DefaultFalse},
    {"Stats Correct", &TReportOptions::StatsCorrect, TReportOptionKey::DefaultFalse},
    {"Stats Point Biser", &TReportOptions::StatsPointBiser, TReportOptionKey::DefaultFalse},
    {"Stats Thirds", &TReportOptions::StatsThirds, TReportOptionKey::DefaultFalse},
    {"Stats Resp Freq", &TReportOptions::StatsRespFreq, TReportOptionKey::DefaultFalse},
    {"Stats Percent", &TReportOptions::StatsPercent, TReportOptionKey::DefaultFalse},
    {"Stats Mean Resp", &TReportOptions::StatsMeanResp, TReportOptionKey::DefaultFalse},
    {"Stats Pentiles", &TReportOptions::StatsPentiles, TReportOptionKey::DefaultFalse},
    {"Stats Freq Pie", &TReportOptions::StatsFreqPie, TReportOptionKey::DefaultFalse},
    {"Stats Item Disc", &TReportOptions::StatsItemDisc, TReportOptionKey::DefaultFalse},
    {"Stats Passed", &TReportOptions::StatsNoPassed, TReportOptionKey::DefaultFalse},
    {"Stats Items", &TReportOptions::StatsItems, TReportOptionKey::DefaultFalse},
    {"Stats Responses", &TReportOptions::StatsResponses, TReportOptionKey::DefaultFalse},
};

// The paper of a stored name; anything but the four exact names is A4.
TOvPaperSize PaperSizeFromName(const QString &name);

// Lengths of format styles are kept in hundredths of an inch and shown in the style's units: with two decimals in
// the user's locale, as inches or as centimetres.
QString LengthToText(int hundredths, TOvUnits units);
// A typed length back into hundredths of an inch (rounded half to even); text that is no number counts as 0, and
// a value beyond the range of a stored length is held at its end.
int LengthFromText(const QString &text, TOvUnits units);

// The page margins of a question report in hundredths of an inch: the format style's, or 1.25 inches at the sides
// and one at top and bottom.
TRect ReportPageMargins(const TReportOptions &options);
// The width between those margins on the options' paper, in inches.
double ReportTextWidthInches(const TReportOptions &options);

// The bank's row read once for a print of many of its questions (TReportOptions::BankRow); none when the bank is
// not there or there is no database, and each question's report then reads it as it does alone.
std::shared_ptr<TCustomBank> ReadSharedBankRow(const QString &bank);
// The options' shared bank row when it is the question's bank's; nullptr otherwise.
TCustomBank *SharedBankRow(const TReportOptions &options, const TQuestion &question);
