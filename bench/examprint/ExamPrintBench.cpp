// One version of an examination of 300 questions (every seventh of a generated bank of 1,000, so the styles take
// turns; extended-matching questions placed item by item, multiple true/false ones with three chosen items),
// printed the way a user does it: the print options answered for the preview, the preview saving its pages as a
// PDF. Beside it the same questions loaded and reported on their own (TQuestion::PrintToFile into one document,
// saved through the same preview), so that the cost of walking the version shows per question; and the version
// written as the web delivery product's QTI zip. Counters: us_per_question and peak_rss_mb (the process's high
// water mark: run one benchmark per process, --benchmark_filter=..., to read it for that benchmark alone; the
// argument is the number of questions, so 100 against 300 shows whether memory grows with the pages).
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchFolder.h"
#include "bench/common/BenchMeasures.h"
#include "bench/common/GeneratedBank.h"
#include "bench/exam/GeneratedExam.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "document/OvRichEdit.h"
#include "document/PrintOptions.h"
#include "document/QuestionExport.h"
#include "document/QuestionReport.h"
#include "document/RichEditPreview.h"
#include "exam/ExamPrintCommand.h"
#include "model/BaseQuestion.h"
#include "model/Item.h"
#include "model/LoadLevels.h"
#include "model/Question.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "richtext/RichDocument.h"
#include "shell/ScriptedDialogService.h"
#include "util/DateTime.h"
#include "util/TLHVDefs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

const QString Bank = QStringLiteral("BPRINT");
constexpr int BankSize = 1000;
QTemporaryDir *Folder = nullptr;

// The generated bank carries no question texts: every question and item gets a paragraph of its own size, so
// that the pages fill as a real examination's do.
void WriteTexts(QSqlDatabase &db)
{
    TRichDocument stem;
    stem.SetText(QStringLiteral("A 64-year-old man presents with breathlessness on exertion and a systolic murmur "
                                "heard best at the right upper sternal edge, radiating to the carotids. Which of "
                                "the following is the most likely diagnosis?"));
    TRichDocument item;
    item.SetText(QStringLiteral("Aortic stenosis with a calcified valve"));
    QStringList done;
    for (int s = qsSingleCA; s < QuestionStyleCount; ++s)
        for (const auto &[table, text] :
             {std::pair{StyleTableNames[s], &stem}, std::pair{StyleItemTableNames[s], &item}}) {
            if (table.isEmpty() || done.contains(table))
                continue;
            done << table;
            ExecSqlValues(db, QStringLiteral("UPDATE [dbo].[%1] SET [text] = ? WHERE [bank] = ?").arg(table),
                          {text->SaveRtf(), Bank});
        }
}

// Examination n holds the first n questions of the walk through the bank.
void PlaceExam(int questions)
{
    auto exams = ExamTableRows(QStringLiteral("exams"), questions);
    TExam exam(exams.get());
    exam.SetExamNo(questions);
    exam.SetName(QStringLiteral("Finals %1").arg(questions));
    exam.SetStartQn(1);
    PlaceGeneratedExam(MainConnection(), exam, *exams, Bank, BankSize, questions);
}

// The process's peak resident memory in megabytes.
double PeakRssMb()
{
    return double(std::max(ProcStatusKb("VmHWM:"), 0L)) / 1024.0;
}

void Click(QDialog &d, const char *name)
{
    if (auto *b = d.findChild<QAbstractButton *>(QString::fromLatin1(name)))
        b->click();
}

// The preview's pages saved as a PDF, the way the user's Save as PDF does it.
void SavePreviewAsPdf(TScriptedDialogService &dialogs, const QString &pdf)
{
    dialogs.DriveDialog([](QDialog &window) { static_cast<TOvRichEditPreview &>(window).SavePdfClick(); })
        .AnswerFile({pdf});
}

// With TH_BENCH_KEEP naming a folder the last output goes there, to be read from outside.
void Keep(const QString &file)
{
    const QString folder = qEnvironmentVariable("TH_BENCH_KEEP");
    if (folder.isEmpty())
        return;
    const QString target = folder + QLatin1Char('/') + QFileInfo(file).fileName();
    QFile::remove(target);
    QFile::copy(file, target);
}

void Finish(benchmark::State &state, int questions, double peakBefore)
{
    // What this benchmark added to the high water mark of the prepared process.
    state.counters["peak_growth_mb"] = PeakRssMb() - peakBefore;
    state.counters["questions"] = questions;
    state.counters["us_per_question"] = benchmark::Counter(
        double(questions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_VersionToPdf(benchmark::State &state)
{
    const int questions = int(state.range(0));
    const double peakBefore = PeakRssMb();
    const QString pdf = Folder->filePath(QStringLiteral("version.pdf"));
    for (auto _ : state) {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &options) {
            Click(options, "rbPreview");
            Click(options, "btnOK");
        });
        SavePreviewAsPdf(dialogs, pdf);
        TExamPrintRequest request;
        request.ExamNo = questions;
        if (!PrintExamVersion(nullptr, QStringLiteral("bench"), request))
            state.SkipWithError("the version was not printed");
    }
    state.counters["pdf_kb"] = double(QFile(pdf).size()) / 1024.0;
    Keep(pdf);
    Finish(state, questions, peakBefore);
}

// The same bank questions, each loaded and reported into one document, saved through the same preview.
void BM_QuestionsAloneToPdf(benchmark::State &state)
{
    const int questions = int(state.range(0));
    const double peakBefore = PeakRssMb();
    const QString pdf = Folder->filePath(QStringLiteral("alone.pdf"));
    // The options a user's preview starts from, as the version print takes them.
    TReportOptions options;
    {
        TfrmPrintOptions dialog;
        dialog.LoadOptions(sodPreview);
        options = dialog.ReportOptions();
    }
    options.OutputDevice = sodPreview;
    for (auto _ : state) {
        TScriptedDialogService dialogs;
        SavePreviewAsPdf(dialogs, pdf);
        TOvRichEdit report;
        options.PrinterRect = report.PageRect();
        for (int i = 0; i < questions; ++i) {
            TQuestion question;
            if (!question.PartialLoadFromDatabase(Bank, 1 + (i * 7) % BankSize, llAll, -1))
                continue;
            question.PrintToFile(report, options);
        }
        report.SetShowPage(PaperWidths[opsA4], PaperHeights[opsA4], ReportPageMargins(options));
        report.ShowPrintPreview();
    }
    state.counters["pdf_kb"] = double(QFile(pdf).size()) / 1024.0;
    Keep(pdf);
    Finish(state, questions, peakBefore);
}

void BM_VersionToQti(benchmark::State &state)
{
    const int questions = int(state.range(0));
    const double peakBefore = PeakRssMb();
    const QString zip = Folder->filePath(QStringLiteral("finals.zip"));
    for (auto _ : state) {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&zip](QDialog &options) {
            Click(options, "rbFile");
            Click(options, "rbFileHTML");
            if (auto *edit = options.findChild<QLineEdit *>(QStringLiteral("edtFileName")))
                edit->setText(zip);
            Click(options, "btnOK");
        });
        TExamPrintRequest request;
        request.ExamNo = questions;
        if (!PrintExamVersion(nullptr, QStringLiteral("bench"), request))
            state.SkipWithError("the QTI zip was not written");
    }
    state.counters["zip_kb"] = double(QFile(zip).size()) / 1024.0;
    Keep(zip);
    Finish(state, questions, peakBefore);
}

void Register(const TBenchBackend &backend)
{
    const QString suffix = QStringLiteral("/%1").arg(backend.Name);
    const QString connection = backend.ConnectionName;
    const auto add = [&](const QString &name, void (*run)(benchmark::State &)) {
        benchmark::RegisterBenchmark((name + suffix).toStdString().c_str(),
                                     [connection, run](benchmark::State &s) {
                                         dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
                                         run(s);
                                     })
            ->Arg(100)
            ->Arg(300)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    };
    add("VersionToPdf", BM_VersionToPdf);
    add("QuestionsAloneToPdf", BM_QuestionsAloneToPdf);
    add("VersionToQti", BM_VersionToQti);
}

} // namespace

int main(int argc, char **argv)
{
    // The print options and the preview are windows, so the program is a widget application.
    NameSystemTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TdmTHADOData data;
    QTemporaryDir folder(BenchFolderTemplate());
    Folder = &folder;
    Defaults->SubTestField = QStringLiteral("none");
    Defaults->ObjectivesTable = true;
    Defaults->Languages = 2;
    Defaults->Language = 0;
    InstallQuestionReport();
    InstallQuestionExport();
    InstallRichEditPrinting();
    TOvRichEditPreview::SetTempFolder(folder.path());
    return RunOnBenchDatabases(argc, argv, QStringLiteral("bench_examprint"), [](const TBenchBackend &b) {
        QSqlDatabase db = QSqlDatabase::database(b.ConnectionName);
        dmTHADOData->AttachConnection(db);
        GenerateBank(db, Bank, BankSize);
        WriteTexts(db);
        PlaceExam(100);
        PlaceExam(300);
        Register(b);
    });
}
