/*
 * Holds the table that describes the export dialog's outputs, and the writers behind it. A caller
 * picks an entry with ExportFormat and calls its Write with a request and prompts; Done in the
 * outcome means a complete file. Rich text and CSV are printed through the request's callback, the
 * QTI package is built by WritePackage, and the vendor's zip combines both ways. Defaults is
 * shared state: WriteVUE changes two of its settings for a while and puts them back. Entries must
 * stand in the order of TExportChoice, as the lookup is by index.
 */
#include "exchange/ExportFormats.h"

#include "bankui/ExportStaging.h"
#include "data/Defaults.h"
#include "exchange/delivery/FCtoTHPreview.h"
#include "exchange/delivery/FerncastExport.h"
#include "exchange/qti/PackageWriter.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "model/exam/Exam.h"
#include "shell/DialogService.h"
#include "shell/MainFormIntf.h"
#include "util/OvPaths.h"
#include "util/ScopeGuard.h"
#include "util/SysUtils.h"
#include "util/ZipAdapter.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <array>

namespace
{

// The package of the request's questions at zipFileName; vue: only their JPEG pictures, for the vendor's package.
TQTIExportResult WritePackage(const TExportRequest &r, const QString &zipFileName, bool vue)
{
    TQTIExportOptions o = TQTIExportOptions::FromDefaults(zipFileName);
    o.VUE = vue;
    o.LockForExport = r.Lock;
    o.LocksHeld = r.LocksHeld;
    o.FromExam = r.FromExam;
    // An examination gives its own name, otherwise the bank gives its file name; with neither the
    // name stays empty.
    o.PackageName = r.FromExam && r.Exam ? r.Exam->Name() : r.Bank ? r.Bank->FileName() : QString();
    if (!r.FromExam && r.Bank)
        o.BankScores = QuestionBankDefaults(*r.Bank);
    TQTIPackageWriter writer(o);
    writer.Status = SetMainStatus;
    std::vector<TQTIExportEntry> entries;
    if (r.Questions)
        for (int i = 0; i < r.Questions->Count(); ++i) {
            TQuestion *q = r.Questions->Items(i);
            // An examination can draw on several banks, so each question brings its own bank name;
            // questions exported from an open bank all take that bank's file name.
            entries.push_back({q, r.FromExam || !r.Bank ? q->BankName() : r.Bank->FileName()});
        }
    return writer.SaveToXML(entries);
}

// Without a print callback the default outcome goes back, which is not Done, so no completion is
// reported.
TWorkOutcome Printed(const TExportRequest &r, TForcedOutput output)
{
    return r.Print ? r.Print(output, r.FileName, nullptr) : TWorkOutcome();
}

TWorkOutcome WriteQTI(const TExportRequest &r, IPrompts &prompts)
{
    const TQTIExportResult result = WritePackage(r, r.FileName, false);
    SetMainStatus(QString());
    TWorkOutcome outcome;
    if (!result.Ok) {
        prompts.Tell(ExportErrorText(result.Error), TPromptKind::Error);
        return outcome;
    }
    // Messages that come with a good result are warnings: they are shown and the package still
    // counts as written.
    if (!result.Messages.isEmpty())
        prompts.Tell(result.Messages.join(QLatin1Char('\n')), TPromptKind::Warning);
    outcome.Done = true;
    return outcome;
}

// The vendor's package: rich text, CSV rows and the JPEG pictures in one zip.
TWorkOutcome WriteVUE(const TExportRequest &r, IPrompts &prompts)
{
    // Stays not Done until the last step, so each early return, through fail or after a cancelled
    // print, reports that nothing was written. The steps build on one another: rich text printed,
    // pictures put in the zip, CSV rows printed, printed files added, finished zip moved to the
    // target.
    TWorkOutcome outcome;
    const QString &zipFileName = r.FileName;
    const QFileInfo target(zipFileName);
    TExportStaging staging(target.absolutePath());
    QTemporaryDir work(RunWorkFolderTemplate());
    const auto fail = [&](const QString &message) {
        prompts.Tell(ExportErrorText(message), TPromptKind::Error);
        return outcome;
    };
    if (!staging.IsValid() || !work.isValid() || !r.Print)
        return fail(QStringLiteral("%1 cannot be written.").arg(zipFileName));
    // The zip is made whole in the work folder and only then staged beside the target.
    const QString workZip = work.filePath(QStringLiteral("package.zip"));
    // The printed files take the target's name without its last extension: for exam.v2.zip the
    // rich text is exam.v2.rtf.
    const QString base = work.filePath(target.completeBaseName());
    QStringList exported;
    const QString rtf = base + QStringLiteral(".rtf");
    if (const TWorkOutcome printed = r.Print(foVarel, rtf, nullptr); !printed.Done || printed.Cancelled)
        return outcome;
    exported << rtf;
    {
        // The package takes HTML texts and JPEG pictures for this run only.
        TDefaults &d = *Defaults;
        const TTextStyle textStyle = d.ExportTextStyle;
        const int imageStyle = d.ExportImageStyle;
        // The guard is in place before the first change, so both settings come back even when fail
        // returns from inside this block. It runs at the block's end, so the CSV print below
        // already works with the user's own settings.
        TScopeExit restore([&] {
            d.ExportTextStyle = textStyle;
            d.ExportImageStyle = imageStyle;
        });
        d.ExportTextStyle = tsHTML;
        d.ExportImageStyle = 0;
        const TQTIExportResult pictures = WritePackage(r, workZip, true);
        if (!pictures.Ok)
            return fail(pictures.Error);
    }
    // One print can write several CSV files. Their names join the rich text's in exported, and
    // that list decides what is added to the zip.
    if (const TWorkOutcome rows = r.Print(foVUE, base + QStringLiteral(".csv"), &exported);
        !rows.Done || rows.Cancelled)
        return outcome;
    TFakeXceedZip zip;
    // WritePackage has already put the pictures in this zip, so the printed files are added to it.
    // With paths off, the entries do not carry the work folder's path.
    zip.SetZipFileName(workZip);
    zip.SetUsePaths(false);
    zip.SetCompression(6);
    for (const QString &file : exported)
        zip.FilesToProcess().Add(file);
    if (zip.Add() != 0)
        return fail(QStringLiteral("The files could not be added to %1. %2").arg(zipFileName, zip.Message()));
    QStringList moved;
    QString error;
    if (!QFile::copy(workZip, staging.Path(target.fileName())))
        return fail(QStringLiteral("%1 cannot be written.").arg(zipFileName));
    if (!staging.Commit(moved, error))
        return fail(error);
    // The dispatcher reports the completion itself, so the package's own message stays hidden.
    const TDefaults &d = *Defaults;
    Defaults->Audit(Format(QStringLiteral("%s %d exported to QTI file %s"), {d.ExamLabel, r.ExamNo, zipFileName}),
                    QString(), r.ExamNo);
    outcome.Done = true;
    return outcome;
}

// For exsOSCE the first test fails and the exchange file is not attempted. Completion is hidden in
// the call because the dispatcher announces it, and Shift is read at the moment of writing.
TWorkOutcome WriteFerncast(const TExportRequest &r, IPrompts &prompts)
{
    TWorkOutcome outcome;
    // The clinical choice is never enabled and writes nothing; only the exchange-file types write.
    outcome.Done =
        r.ExamType != exsOSCE &&
        WriteExchangeFile(r.Owner, r.ExamNo, r.Questions, r.FileName, r.ExamType == exsEMI, r.Reference, true,
                          QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier), prompts);
    return outcome;
}

// The ranks make the dialog look first at rich text, then QTI, the exchange file and CSV; the
// vendor's package has no rank and is never checked first.
constexpr std::array<TExportFormat, ecChoiceCount> Formats = {{
    {.Choice = ecRichText,
     .Button = "rbRichText",
     .File = {"Rich Text File (*.rtf)", ".rtf", "Rich Text Files (*.rtf)|*.rtf"},
     .PreselectRank = 1,
     .Offered =
         [](const TQTIExportSetup &s) {
             // An examination or a single bank question can be printed as rich text; with three
             // bank questions the button shows greyed.
             return TExportChoiceState{true, s.FromExam || s.QuestionCount == 1};
         },
     .WhyNot = [](const TExportReasons &s) { return s.NoRichTextReason; },
     .Write = [](const TExportRequest &r, IPrompts &) { return Printed(r, foRichText); }},
    {.Choice = ecQTI,
     .Button = "rbQTI",
     .File = {"Question and Test Interoperability File (QTI) (*.zip)", ".zip", "QTI Files (*.xml)|*.xml"},
     .PreselectRank = 2,
     .Offered =
         [](const TQTIExportSetup &s) {
             return TExportChoiceState{true, s.AllowQTI};
         },
     .WhyNot = [](const TExportReasons &s) { return s.NoQTIReason; },
     .Options = {.Panel = true, .Lock = true, .ExchangeSettings = false},
     .ExamWrittenInDialog = true,
     .Write = WriteQTI},
    {.Choice = ecCSV,
     .Button = "rbCSV",
     .File = {"Comma Separated Variable File (*.csv)", ".csv", "Comma Separated Variable Files (*.csv)|*.csv"},
     .PreselectRank = 4,
     .Offered =
         [](const TQTIExportSetup &s) {
             // Several questions need an opener that set CsvOfSeveral, and the clinical type rules
             // CSV out in either case.
             return TExportChoiceState{true, s.ExamType != exsOSCE && (!s.MultipleQuestions || s.CsvOfSeveral)};
         },
     .WhyNot = [](const TExportReasons &s) { return s.NoCSVReason; },
     .Write = [](const TExportRequest &r, IPrompts &) { return Printed(r, foCSV); }},
    {.Choice = ecVarel,
     .Button = "rbVarel",
     .File = {"Pearson VUE Files (*.zip)", ".zip", "Pearson VUE Files (*.zip)|*.zip"},
     .Offered =
         [](const TQTIExportSetup &s) {
             // Both states move together, so this button is hidden rather than greyed and needs no
             // WhyNot.
             const bool offered = s.FromExam && s.AllowQTI;
             return TExportChoiceState{offered, offered};
         },
     .Write = WriteVUE},
    {.Choice = ecFerncast,
     .Button = "rbFerncast",
     .File = {"Ferncast File (*.exm)", ".exm", "Ferncast Files (*.exm)|*.exm"},
     .FileFor =
         [](TExamType type) {
             // exsNone falls to the default, so a greyed button still has a caption. exsEMI
             // changes the names shown but keeps the .exm extension.
             switch (type) {
             case exsOSCE:
                 return TExportFileKind{"Ridgecast Export File (*.zip)", ".zip", "Ridgecast Files (*.zip)|*.zip"};
             case exsEMI:
                 return TExportFileKind{"KTR Export File (*.exm)", ".exm", "KTR Files (*.exm)|*.exm"};
             default:
                 return TExportFileKind{"Ferncast Export File (*.exm)", ".exm", "Ferncast Files (*.exm)|*.exm"};
             }
         },
     .PreselectRank = 3,
     // The clinical export writes nothing, so its button is never enabled.
     .Offered =
         [](const TQTIExportSetup &s) {
             // Shown for every examination but never for bank questions; exsNone and exsOSCE leave
             // it greyed.
             return TExportChoiceState{s.FromExam, s.FromExam && (s.ExamType == exsFerncast || s.ExamType == exsEMI)};
         },
     .WhyNot = [](const TExportReasons &s) { return s.NoExchangeReason; },
     .Hint =
         [](TExamType type) { return type == exsOSCE ? "The clinical export is not available in this version." : ""; },
     .Options = {.Panel = true, .QTISettings = false},
     .Write = WriteFerncast},
}};

// Checked while compiling. If the QTI and CSV entries were swapped, Formats[1] would hold ecCSV,
// which is 2, and the build would stop. A forgotten last entry is caught too, as its Choice would
// be 0.
constexpr bool InChoiceOrder()
{
    for (size_t i = 0; i < Formats.size(); ++i)
        if (Formats[i].Choice != TExportChoice(i))
            return false;
    return true;
}
static_assert(InChoiceOrder(), "the descriptions stand in the order of TExportChoice");

} // namespace

const TExportFormat &ExportFormat(TExportChoice choice)
{
    // at throws std::out_of_range for ecChoiceCount instead of reading past the table.
    return Formats.at(size_t(choice));
}

QString ExportErrorText(const QString &message)
{
    return QStringLiteral("Error during exporting: ") + message +
           QStringLiteral("\nPlease check if you have write permissions to the selected file location.");
}

bool WriteExchangeFile(QWidget *owner, int examNo, const TStringListOf<TQuestion> *questions, const QString &fileName,
                       bool emi, TQuestionStyle style, bool hideCompleted, bool showViewer, IPrompts &prompts)
{
    const TDefaults &d = *Defaults;
    TFerncastExport writer;
    writer.Status = SetMainStatus;
    TFerncastExportRequest request;
    request.ExamNo = examNo;
    request.QuestionList = questions;
    request.FileName = fileName;
    request.EMI = emi;
    request.Style = style;
    const TFerncastExportResult result = writer.Export(request);
    // A failure leaves before the audit calls, so this function records only files that were
    // written.
    if (!result.Ok) {
        SetMainStatus(QString());
        prompts.Tell(result.Error, TPromptKind::Error);
        return false;
    }
    if (!result.Warnings.isEmpty())
        prompts.Tell(result.Warnings.join(QStringLiteral("\n")), TPromptKind::Warning);
    // The viewer is fed the bytes the writer returned, not the file read again, and it replaces
    // the completion message whatever hideCompleted says. The audit follows once it has closed.
    if (showViewer) {
        TfrmFCtoTHPreview viewer(owner);
        viewer.LoadFromBytes(result.Bytes);
        DialogService().ExecDialog(viewer);
    } else if (!hideCompleted) {
        prompts.Tell(QStringLiteral("Export Complete.\r\n\r\n") + fileName, TPromptKind::Information);
    }
    for (const QString &line : result.AuditLines)
        Defaults->Audit(line, QString(), examNo);
    Defaults->Audit(Format(QStringLiteral("%s %d exported to Ferncast file %s"), {d.ExamLabel, examNo, fileName}),
                    QString(), examNo);
    // This text is left standing; a caller that wants the status line empty clears it, as the
    // dispatcher's Run does on leaving.
    SetMainStatus(d.ExamLabel + QStringLiteral(" Export Complete"));
    return true;
}
