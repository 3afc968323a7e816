// Word and Excel imports of generated sources: 200 Word documents (or the first size --documents names) of single
// correct answer questions, every one with a picture in its stem, and a workbook of 5,000 rows (--rows) as .xlsx and,
// when LibreOffice can convert it, as .xls. Before each import the model's own save of the questions it makes, so
// the import reports its time as a ratio to SaveToFile alone ("ratio_to_save"). The peak resident memory of an import
// is counted from a reset of the peak (Linux clear_refs), so it shows whether the import grows with the source.
#include "bench/common/BenchDatabases.h"
#include "bench/common/BenchFolder.h"
#include "bench/common/BenchMeasures.h"
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "exchange/ImportSupport.h"
#include "exchange/office/DocxWriter.h"
#include "exchange/office/ExcelImport.h"
#include "exchange/office/WordImport.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "model/ScriptedPrompts.h"
#include "util/DateTime.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace
{
std::vector<int> Documents = {200};
std::vector<int> Rows = {5000};

QTemporaryDir &Folder()
{
    // Created at the first call and removed with its contents when the program ends, so the
    // sources in it last for every benchmark.
    static QTemporaryDir dir(BenchFolderTemplate());
    return dir;
}

QStringList WriteDocuments(int count)
{
    QImage picture(160, 120, QImage::Format_RGB32);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // The red value is i % 255, so the first 255 documents hold different pictures; i = 255
        // gives red 0 again.
        picture.fill(QColor(i % 255, 90, 160));
        TDocxWriter writer;
        const auto part = [&](const QString &name, const QString &text) {
            writer.AddPart({name, name, {{TDocxWriterRun(text)}}});
        };
        writer.AddPart({QStringLiteral("SCA"), QStringLiteral("SCA"), {}});
        part(QStringLiteral("Title"), QStringLiteral("Generated question %1").arg(i + 1));
        writer.AddPart({QStringLiteral("Stem"),
                        QStringLiteral("Stem"),
                        {{TDocxWriterRun(QStringLiteral("Which of these is true of case %1?").arg(i + 1)),
                          TDocxWriterRun(QStringLiteral(" (see the picture)"), true)},
                         {TDocxWriterRun(picture)}}});
        for (const QString &letter :
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            part(QStringLiteral("Item") + letter, QStringLiteral("Answer %1 of case %2").arg(letter).arg(i + 1));
        part(QStringLiteral("Correct"), QStringLiteral("C"));
        part(QStringLiteral("Feedback"), QStringLiteral("Feedback for case %1").arg(i + 1));
        const QString file = Folder().filePath(QStringLiteral("q%1.docx").arg(i + 1, 4, 10, QLatin1Char('0')));
        QString why;
        if (!writer.Save(file, why))
            qFatal("%s", qPrintable(why));
        files << file;
    }
    return files;
}

QString WriteWorkbook(int rows)
{
    const QString file = Folder().filePath(QStringLiteral("questions.xlsx"));
    lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // The order of these headings is tied to the mapping in Register, which counts columns from 1
    // while the writer counts from 0: Correct Answer is 6 here and 7 there.
    const char *head[] = {"Number",      "Question Text", "Item A Text",    "Item B Text",
                          "Item C Text", "Item D Text",   "Correct Answer", "Correct Score"};
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), head[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        worksheet_write_string(sheet, lxw_row_t(r), 0, "new", nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 1,
                               QStringLiteral("Which of these is true of row %1?").arg(r).toUtf8().constData(),
                               nullptr);
        // Columns 2 to 5 take the four items: c = 2 writes Answer 1 and c = 5 writes Answer 4.
        for (int c = 2; c < 6; ++c)
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                   QStringLiteral("Answer %1 of row %2").arg(c - 1).arg(r).toUtf8().constData(),
                                   nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 6, "B", nullptr);
        // Scores go round 2, 3, 1: r = 1 gives 2, r = 2 gives 3 and r = 3 gives 1.
        worksheet_write_number(sheet, lxw_row_t(r), 7, 1 + r % 3, nullptr);
    }
    workbook_close(book);
    return file;
}

// The workbook as .xls through LibreOffice; empty when it is not installed.
QString ConvertToXls(const QString &xlsx)
{
    const QString office = TWordImport::OfficeProgram();
    if (office.isEmpty())
        return QString();
    // A profile of its own keeps this run apart from a LibreOffice the user has open, which could
    // otherwise take the job over. Declared before the process, it is removed after the process
    // object is gone.
    QTemporaryDir profile(BenchFolderTemplate());
    QProcess p;
    p.start(office, {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                     QStringLiteral("--convert-to"), QStringLiteral("xls:MS Excel 97"), QStringLiteral("--outdir"),
                     Folder().path(), xlsx});
    p.waitForFinished(300000);
    const QString xls = Folder().filePath(QStringLiteral("questions.xls"));
    // The converter names its output after the source, questions.xlsx becoming questions.xls.
    // Whether that file exists decides the result, not the exit code, so a converter that fails to
    // start also gives an empty string.
    return QFile::exists(xls) ? xls : QString();
}

// Adds the bank's row and its top category, number 1 at level 0 with parent -1, on the attached
// connection. The name serves as file name, bank name and category description.
void AddBank(const QString &name)
{
    ExecSql(dmTHADOData->dbADOMain,
            QStringLiteral("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (:f, :n, 2)"),
            {{QStringLiteral(":f"), name}, {QStringLiteral(":n"), name}});
    ExecSql(dmTHADOData->dbADOMain,
            QStringLiteral("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], "
                           "[description], [status]) VALUES (:b, 1, 0, 1, -1, :b, 1)"),
            {{QStringLiteral(":b"), name}});
}

std::unique_ptr<TBank> NewBank(const QString &prefix)
{
    // One counter serves all prefixes and backends, so no name comes twice in a run: if the two
    // Word benchmarks run first, they make SRC1, SAV2 and IMP3.
    static int round = 0;
    const QString name = QStringLiteral("%1%2").arg(prefix).arg(++round);
    AddBank(name);
    auto bank = std::make_unique<TBank>();
    if (!bank->LoadFromDatabase(dmTHADOData->dbADOMain, name))
        qFatal("bank %s cannot be loaded", qPrintable(name));
    bank->SetDefaultNoItems(4);
    bank->SetItemNumbering(nsUpperCase);
    return bank;
}

void Count(benchmark::State &state, int questions, long peakGrowth)
{
    state.counters["questions"] = questions;
    state.counters["peak_growth_kb"] = double(peakGrowth);
    state.counters["per_question"] = benchmark::Counter(
        double(questions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Seconds the model alone took to save a source's questions, by source and backend ("Word/SQLite").
std::map<std::string, double> &SaveSeconds()
{
    // Filled by BM_SaveAlone and read by BM_Import, so a save that a benchmark filter leaves out
    // has no entry here.
    static std::map<std::string, double> seconds;
    return seconds;
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The import into a fresh bank, with its time as a ratio to the save of the same questions (measured before).
void BM_Import(benchmark::State &state, const std::function<QList<int>(TBank &)> &run, const std::string &save)
{
    QList<int> numbers;
    long peak = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Making the bank is setup and stays out of the time. The peak is reset after it, so what
        // the setup used does not count towards the import.
        state.PauseTiming();
        auto target = NewBank(QStringLiteral("IMP"));
        ResetPeakResident();
        const long before = ProcStatusKb("VmRSS:");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        numbers = run(*target);
        seconds = Since(start);
        // The highest resident memory during the import less the resident memory before it: a peak
        // of 260,000 kB from 200,000 kB counts as 60,000.
        peak = ProcStatusKb("VmHWM:") - before;
    }
    Count(state, int(numbers.size()), peak);
    // The count test comes first because operator[] would add a zero entry for a missing key.
    // Without a save time above zero the counter is left out.
    if (SaveSeconds().count(save) && SaveSeconds()[save] > 0)
        state.counters["ratio_to_save"] = seconds / SaveSeconds()[save];
}

// The questions the import made, saved by the model alone as new questions of another bank (as the import
// saves them).
void BM_SaveAlone(benchmark::State &state, const std::function<QList<int>(TBank &)> &run, const std::string &save)
{
    // Runs the import once, untimed, into a bank of its own to get the questions, then loads them
    // into memory so that the timed part does no loading.
    auto source = NewBank(QStringLiteral("SRC"));
    const QList<int> numbers = run(*source);
    std::vector<std::unique_ptr<TQuestion>> all;
    for (int n : numbers) {
        auto q = std::make_unique<TQuestion>();
        if (q->PartialLoadFromDatabase(source->FileName(), n, llAll, -1))
            all.push_back(std::move(q));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto target = NewBank(QStringLiteral("SAV"));
        for (auto &q : all) {
            // Turns the loaded questions towards the new bank; without this they would still carry
            // the name of the bank they came from.
            q->SetTable(nullptr);
            q->SetBankName(target->FileName());
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (auto &q : all)
            SaveImportedQuestion(*q, target->FileName(), false);
        SaveSeconds()[save] = Since(start);
    }
    Count(state, int(all.size()), 0);
}

void Register(const TBenchBackend &backend, const QStringList &documents, const QString &xlsx, const QString &xls)
{
    // The import as a function of the bank alone, so that BM_SaveAlone and BM_Import can run the
    // same one. It returns the numbers of the questions made.
    const auto word = [documents](TBank &bank) {
        // The generated documents are whole, so the import has nothing to ask; a question asked is a fault.
        TScriptedPrompts prompts;
        TWordImport run(bank, 1, prompts);
        for (const QString &file : documents)
            run.ImportFile(file);
        // Each document has to give one question: 199 from 200 documents, or any problem the
        // prompts noted, stops the program with both lists of problems.
        if (run.Imported().size() != documents.size() || !prompts.Problems().isEmpty())
            qFatal("%s", qPrintable((run.Problems() + prompts.Problems()).join(QLatin1Char('\n'))));
        return run.Imported();
    };
    // Takes the file and returns the import for it, so that .xlsx and .xls go through the same
    // mapping.
    const auto excel = [](const QString &file) {
        return [file](TBank &bank) {
            TExcelMapping mapping;
            mapping.Columns[efQuestionText] = 2;
            mapping.Columns[efCorrectAnswer] = 7;
            mapping.Columns[efCorrectScore] = 8;
            // i = 0 to 3 gives columns 3 to 6, Item A Text to Item D Text.
            for (int i = 0; i < 4; ++i)
                mapping.Items.push_back({3 + i, 0, 0, 0, 0});
            // Reading the sheet is part of the function, so its time and memory count towards the
            // import.
            const TSheetCells cells = TSheetReader::ForFile(file)->ReadFirstSheet(file);
            TExcelImport run(bank, 1);
            run.Import(cells, mapping, Now());
            return run.Imported();
        };
    };
    struct TRun {
        QString Name;
        std::function<void(benchmark::State &)> Body;
    };
    const std::string on = "/" + backend.Name.toStdString();
    const std::string wordSave = "Word" + on, sheetSave = "Sheet" + on;
    // Each save runs before the import it is the measure of.
    std::vector<TRun> runs = {
        {QStringLiteral("SaveWordQuestions"), [=](benchmark::State &s) { BM_SaveAlone(s, word, wordSave); }},
        {QStringLiteral("ImportWord"), [=](benchmark::State &s) { BM_Import(s, word, wordSave); }},
        {QStringLiteral("SaveXlsxQuestions"), [=](benchmark::State &s) { BM_SaveAlone(s, excel(xlsx), sheetSave); }},
        {QStringLiteral("ImportXlsx"), [=](benchmark::State &s) { BM_Import(s, excel(xlsx), sheetSave); }},
    };
    // The .xls is converted from the .xlsx and holds the same questions, so it is measured against
    // the same save and needs none of its own.
    if (!xls.isEmpty())
        runs.push_back(
            {QStringLiteral("ImportXls"), [=](benchmark::State &s) { BM_Import(s, excel(xls), sheetSave); }});
    const QString connection = backend.ConnectionName;
    for (const TRun &run : runs) {
        const std::string name = QStringLiteral("%1/%2").arg(run.Name, backend.Name).toStdString();
        // Copies the body, because runs is gone by the time the benchmark is run.
        auto *b = benchmark::RegisterBenchmark(name.c_str(), [connection, body = run.Body](benchmark::State &s) {
            dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
            body(s);
        });
        // One iteration is asked for outright, so the library does not repeat an import to reach a
        // minimum time.
        b->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    NameSystemTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The benchmark stands apart from the program, so it names the .xls reader the program finds beside itself.
    if (qEnvironmentVariableIsEmpty("TOLLHAVEN_XLS_READER"))
        qputenv("TOLLHAVEN_XLS_READER", TH_XLS_READER);
    TakeSizes(argc, argv, "--documents=", Documents);
    TakeSizes(argc, argv, "--rows=", Rows);
    QApplication app(argc, argv);
    TdmTHADOData data;
    Defaults->Languages = 1;
    Defaults->Language = 0;
    Defaults->QuestionLabel = QStringLiteral("Question");
    const QStringList documents = WriteDocuments(Documents.empty() ? 200 : Documents.front());
    const QString xlsx = WriteWorkbook(Rows.empty() ? 5000 : Rows.front());
    const QString xls = ConvertToXls(xlsx);
    // Nothing is stored in the database at this point: each benchmark makes the banks it needs
    // when it runs, and Register copies the paths it is given.
    return RunOnBenchDatabases(argc, argv, QStringLiteral("bench_import"),
                               [&](const TBenchBackend &b) { Register(b, documents, xlsx, xls); });
}
