// The statistics file of a sitting of a 300-question examination by 2,000 candidates (single correct answer and
// multiple true/false questions of a generated bank of 3,000, --bank_sizes for another size): reading the file
// alone, record by record with every check (ReadFile), against the whole import into the examination (Import:
// the check of the file, the matching with the examination's questions, and the statistics of every question
// written in one transaction, replacing those of the round before). Both give the time per question; the import
// also gives the process's peak resident memory, which stays near the bank's own since the file is read record
// by record. The import prints its ratio to the read of the same file (ratio_to_read; the goal is 5 at most).
// Elapsed time is counted, so a server's share shows. The Floor rows time the steps an import cannot do without,
// each alone; Floor/BareWrite is the cheapest write of the sitting's rows this schema allows, the limit the write
// of any import is bounded by; StatsImport/ToBareWrite times an import and that bare write round by round and prints
// the median of their ratios (x_bare_write). The embedded database always runs; PostgreSQL runs when TOLLHAVEN_TEST_PG
// names a server.
#include "bench/common/BenchDatabases.h"
#include "bench/common/ExamRows.h"
#include "bench/common/ExamSitting.h"
#include "bench/common/GeneratedBank.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "exchange/statistics/StatsImport.h"
#include "model/BaseQuestion.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/SCAQuestion.h"
#include "model/SittingStats.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "model/exam/ExamQnList.h"
#include "model/exam/ExamStore.h"
#include "tests/exchange/statistics/StatsFileFixture.h"
#include "util/DateTime.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

constexpr int ExamNo = 1;
constexpr int ExamQuestions = 300;
constexpr int Candidates = 2000;
const QString Bank = QStringLiteral("BSTATS");
std::vector<int> BankSizes = {3000};
// The file of each backend's examination.
std::map<QString, QByteArray> Files;

// The examination of the first 300 single answer and true/false questions of the bank, and the file of its
// sitting, one block per question as the delivery product writes it.
QByteArray Prepare(QSqlDatabase &db, int bankSize)
{
    GenerateBank(db, Bank, bankSize);
    const QByteArray file =
        PlaceSitting(db, Bank, ExamNo, QStringLiteral("Finals"), 1, bankSize, ExamQuestions, Candidates);
    ExecSql(db, "ANALYZE");
    return file;
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void PerQuestion(benchmark::State &state, int questions)
{
    state.counters["questions"] = questions;
    state.counters["us_per_question"] = benchmark::Counter(
        double(questions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor: the file read alone, record by record with every check. Returns the questions read.
int ReadFile(QByteArray &data)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TStatsFileReader reader(buffer);
    reader.CheckWholeFile();
    reader.ReadHeader();
    const TTLHVExportExam exam = reader.ReadExam();
    for (int i = 0; i < exam.NoOfQuestions; ++i)
        benchmark::DoNotOptimize(reader.ReadBlock());
    return exam.NoOfQuestions;
}

void BM_ReadFile(benchmark::State &state, const QString &backend)
{
    QByteArray data = Files[backend];
    int questions = 0;
    for (auto _ : state)
        questions = ReadFile(data);
    PerQuestion(state, questions);
}

// One import, each step timed and its statements counted. With TOLLHAVEN_BENCH_PROFILE set, the steps of one
// import before the timed ones, and each statement text with its runs, go to standard error.
int RunImport(QByteArray &data, TExam &exam, IPrompts &prompts, bool profile)
{
    std::map<QString, long long> statements;
    if (profile)
        SetStatementProfile(&statements);
    QElapsedTimer clock;
    clock.start();
    long long before = ExecutedStatementCount();
    const auto step = [&](const char *name) {
        if (!profile)
            return;
        std::cerr << name << ": " << double(clock.nsecsElapsed()) / 1e6 << " ms, " << ExecutedStatementCount() - before
                  << " statements\n";
        before = ExecutedStatementCount();
        clock.restart();
    };
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TExamStatsImport import(buffer, ExamStatsTarget(exam));
    step("target");
    import.CheckFile();
    import.ReadImportExam();
    import.ReadImportQuestions();
    step("file");
    import.CheckImportQuestions();
    step("matching");
    const int saved = import.Import(prompts, QStringLiteral("bench")).Saved;
    step("import");
    if (profile) {
        SetStatementProfile(nullptr);
        std::vector<std::pair<long long, QString>> byRuns;
        for (const auto &[sql, runs] : statements)
            byRuns.emplace_back(runs, sql);
        std::sort(byRuns.rbegin(), byRuns.rend());
        for (const auto &[runs, sql] : byRuns)
            std::cerr << runs << " x " << sql.left(200).toStdString() << '\n';
    }
    return saved;
}

// With TOLLHAVEN_BENCH_DUMP naming a folder, the rows the imports left in every table an import writes go to
// <folder>/<backend>.txt, one sorted line per row without its row number, and with the times of day and the
// dates of the change notes left out: two builds that store the same rows write the same file.
void DumpImportedRows(const QString &backend)
{
    const QString folder = qEnvironmentVariable("TOLLHAVEN_BENCH_DUMP");
    if (folder.isEmpty())
        return;
    const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QStringList lines;
    for (const char *table : {"scast", "scaitst", "mtfst", "mtfitst", "mtfitstsum", "emitstsum", "qn", "locks",
                              "stsumhold", "mtfitstsum_refresh", "emitstsum_refresh"}) {
        QSqlQuery q(MainConnection());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(QLatin1String(table)))) {
            lines << QStringLiteral("%1: %2").arg(QLatin1String(table), q.lastError().text());
            continue;
        }
        const QSqlRecord record = q.record();
        while (q.next()) {
            QStringList values{QLatin1String(table)};
            for (int c = 0; c < record.count(); ++c) {
                const QString name = record.fieldName(c);
                if (name == QLatin1String("id") || name == QLatin1String("lockedon") ||
                    name == QLatin1String("changed"))
                    continue;
                const QVariant v = q.value(c);
                QString text = v.isNull()                            ? QStringLiteral("NULL")
                               : v.typeId() == QMetaType::Double     ? QString::number(v.toDouble(), 'g', 17)
                               : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                     : v.toString();
                if (name == QLatin1String("changes"))
                    text.replace(digits, QStringLiteral("#"));
                text.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                    .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
                values << name + QLatin1Char('=') + text;
            }
            lines << values.join(QLatin1Char('|'));
        }
    }
    lines.sort();
    QFile file(QDir(folder).filePath(backend + QStringLiteral(".txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + "\n");
}

void BM_Import(benchmark::State &state, const QString &backend)
{
    QByteArray data = Files[backend];
    TRecordset examRows;
    examRows.SetCommandType(cmdText);
    examRows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[exams] WHERE [examno] = :e"));
    examRows.SetParams({{QStringLiteral(":e"), ExamNo}});
    examRows.Open();
    TExam exam(&examRows);
    exam.FindExam(ExamNo);
    exam.LoadFromFile();
    TOverwriteAll prompts;
    if (qEnvironmentVariableIsSet("TOLLHAVEN_BENCH_PROFILE"))
        RunImport(data, exam, prompts, true);
    int saved = 0;
    double importSeconds = 0, readSeconds = 0;
    const long long statementsBefore = ExecutedStatementCount();
    const long long preparedBefore = CompiledStatementCount();
    for (auto _ : state) {
        // The floor is timed beside each import (the best of a few reads, as the file is small), so that the
        // ratio holds when the machine's speed drifts.
        state.PauseTiming();
        double read = 1e9;
        for (int r = 0; r < 5; ++r) {
            const auto start = std::chrono::steady_clock::now();
            ReadFile(data);
            read = std::min(read, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        readSeconds += read;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        saved = RunImport(data, exam, prompts, false);
        importSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    PerQuestion(state, saved);
    state.counters["statements"] = double(ExecutedStatementCount() - statementsBefore) /
                                   double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["prepared"] = double(CompiledStatementCount() - preparedBefore) /
                                 double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["ratio_to_read"] = readSeconds > 0 ? importSeconds / readSeconds : 0;
    state.counters["peak_rss_MiB"] = double(PeakResidentKiB()) / 1024.0;
    state.counters["file_KiB"] = double(data.size()) / 1024.0;
    DumpImportedRows(backend);
}

// The steps an import cannot do without, each timed alone on the same examination, for the floor the import's
// ratio is bounded by: the examination's load (its question rows and its bank questions at the level of their
// answers), the read of the records stored of the sitting, and the write of every question's record with its
// row, in one transaction with its commit.
void BM_FloorExamLoad(benchmark::State &state, const QString &)
{
    int questions = 0;
    for (auto _ : state) {
        const std::unique_ptr<TExam> exam = TExamStore().Load(ExamNo);
        exam->SetVersion(-1);
        TExamQnList list;
        list.SetConnection(MainConnection());
        list.SetExam(exam.get());
        list.Fill();
        QList<int> numbers;
        for (int n = 0; n < list.Count(); ++n)
            numbers << list.Items(n)->BankQnNo();
        questions = int(TQuestionStore::LoadCurrent(Bank, numbers, llAnswerKeys).size());
    }
    PerQuestion(state, questions);
}

// The bank numbers of the examination's questions.
QList<int> ExamBankNumbers()
{
    QList<int> numbers;
    QSqlQuery q = ExecSql(MainConnection(), QStringLiteral("SELECT [bankqnno] FROM [dbo].[examqn] WHERE [examno] = :e"),
                          {{QStringLiteral(":e"), ExamNo}});
    while (q.next())
        numbers << q.value(0).toInt();
    q.finish();
    return numbers;
}

void BM_FloorStoredRead(benchmark::State &state, const QString &)
{
    // The generated bank's questions were all sat in tests 1 to 5 before: the examination's test number alone
    // names the records of every one of them.
    const QList<int> numbers = ExamBankNumbers();
    for (auto _ : state) {
        TSittingStats stored;
        stored.ReadStored(ExamNo, Bank, numbers);
    }
}

// The backend's file imported once, so that the records of the sitting are stored as the import stores them.
void ImportOnce(const QString &backend)
{
    QByteArray data = Files[backend];
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const std::unique_ptr<TExam> exam = TExamStore().Load(ExamNo);
    TExamStatsImport import(buffer, ExamStatsTarget(*exam));
    import.CheckFile();
    import.ReadImportExam();
    import.ReadImportQuestions();
    import.CheckImportQuestions();
    TOverwriteAll prompts;
    import.Import(prompts, QStringLiteral("bench"));
}

void BM_FloorWrite(benchmark::State &state, const QString &backend)
{
    // The records of the sitting as the imports before stored them, written again in their place.
    ImportOnce(backend);
    const QList<int> numbers = ExamBankNumbers();
    std::vector<std::shared_ptr<TQuestion>> questions;
    std::vector<std::pair<TQuestion *, TQnStats *>> records;
    for (auto &[number, question] : TQuestionStore::LoadCurrent(Bank, numbers, llAll)) {
        TBaseQuestion *text = question->Text(0);
        if (!text || text->Stats().empty())
            continue;
        records.emplace_back(question.get(), text->Stats().front().get());
        questions.push_back(question);
    }
    for (auto _ : state) {
        TTransaction transaction(MainConnection());
        TSittingStats::Write(records);
        transaction.Commit();
    }
    PerQuestion(state, int(records.size()));
}

// The sitting's rows as the import stores them, table by table, each with its columns (all but the row number).
struct TSittingRows {
    QString Table;
    QStringList Columns;
    std::vector<QVariantList> Rows;
};

std::vector<TSittingRows> ReadSittingRows(const QSqlDatabase &db)
{
    std::vector<TSittingRows> tables;
    for (const char *table : {"scast", "scaitst", "mtfst", "mtfitst"}) {
        TSittingRows rows;
        rows.Table = QLatin1String(table);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM \"%1\" WHERE \"testno\" = %2 AND \"subject\" = 'Bench'")
                   .arg(rows.Table)
                   .arg(ExamNo));
        const QSqlRecord record = q.record();
        for (int c = 0; c < record.count(); ++c)
            if (record.fieldName(c) != QLatin1String("id"))
                rows.Columns << record.fieldName(c);
        while (q.next()) {
            QVariantList values;
            for (const QString &column : rows.Columns)
                values << q.value(column);
            rows.Rows.push_back(values);
        }
        tables.push_back(std::move(rows));
    }
    return tables;
}

// The floor of the write: the same rows of the sitting deleted and written again in one transaction with its
// commit, in the cheapest form each backend offers a client of this driver (on the embedded database one prepared
// single-row insert run for every row; on the server one statement per table, its rows in one JSON value), and the
// item-statistics sums held and made anew once, as the schema's rule for such a writer is. Left out: the questions'
// rows and their locks, which the import writes too.
class TBareWrite
{
public:
    explicit TBareWrite(const QString &backend) : fDb(MainConnection()), fPg(backend == QLatin1String("PostgreSQL"))
    {
        ImportOnce(backend);
        fTables = ReadSittingRows(fDb);
        for (const TSittingRows &t : fTables) {
            QJsonArray rows;
            for (const QVariantList &values : t.Rows) {
                QJsonObject row;
                for (qsizetype c = 0; c < t.Columns.size(); ++c)
                    row.insert(t.Columns.at(c), QJsonValue::fromVariant(values.at(c)));
                rows.append(row);
            }
            fJson.push_back(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
        }
        for (const TSittingRows &t : fTables) {
            fRows += int(t.Rows.size());
            QStringList quoted, marks;
            for (const QString &c : t.Columns) {
                quoted << QStringLiteral("\"%1\"").arg(c);
                marks << QStringLiteral("?");
            }
            auto q = std::make_unique<QSqlQuery>(fDb);
            q->prepare(
                fPg ? QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM json_populate_recordset(NULL::\"%1\", "
                                     "CAST(? AS json))")
                          .arg(t.Table, quoted.join(QStringLiteral(", ")))
                    : QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                          .arg(t.Table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            fInserts.push_back(std::move(q));
        }
    }

    int Rows() const { return fRows; }
    int Questions() const { return int(fTables[0].Rows.size() + fTables[2].Rows.size()); }

    void Run()
    {
        TTransaction transaction(fDb);
        Exec(fPg ? QStringLiteral("INSERT INTO \"stsumhold\" (\"holder\") VALUES (txid_current())")
                 : QStringLiteral("INSERT INTO \"stsumhold\" (\"holder\") VALUES (1)"));
        for (size_t i = 0; i < fTables.size(); ++i) {
            Exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"testno\" = ? AND \"subject\" = 'Bench'")
                     .arg(fTables[i].Table),
                 {ExamNo});
            QSqlQuery &insert = *fInserts[i];
            const auto exec = [&insert] {
                if (!insert.exec())
                    throw std::runtime_error(insert.lastError().text().toStdString());
            };
            if (fPg) {
                insert.bindValue(0, fJson[i]);
                exec();
                continue;
            }
            for (const QVariantList &values : fTables[i].Rows) {
                for (qsizetype c = 0; c < values.size(); ++c)
                    insert.bindValue(int(c), values.at(c));
                exec();
            }
        }
        Exec(QStringLiteral("DELETE FROM \"stsumhold\""));
        Exec(fPg ? QStringLiteral(
                       "SELECT \"mtfitstsum_rebuild\"(array_agg(\"bank\"), array_agg(\"qnnumber\"), "
                       "array_agg(\"version\")) FROM \"mtfst\" WHERE \"testno\" = ? AND \"subject\" = 'Bench'")
                 : QStringLiteral("INSERT INTO \"mtfitstsum_refresh\" SELECT \"bank\", \"qnnumber\", \"version\", NULL "
                                  "FROM \"mtfst\" WHERE \"testno\" = ? AND \"subject\" = 'Bench'"),
             {ExamNo});
        transaction.Commit();
    }

private:
    void Exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(fDb);
        if (!q.prepare(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
    }

    QSqlDatabase fDb;
    bool fPg;
    std::vector<TSittingRows> fTables;
    std::vector<QString> fJson;
    std::vector<std::unique_ptr<QSqlQuery>> fInserts;
    int fRows = 0;
};

void BM_FloorBareWrite(benchmark::State &state, const QString &backend)
{
    TBareWrite bare(backend);
    for (auto _ : state)
        bare.Run();
    state.counters["rows"] = bare.Rows();
    PerQuestion(state, bare.Questions());
}

// The import against the bare write of its rows, round by round on the same machine: the median of the rounds'
// ratios (x_bare_write, goal 2 at most) shows what the import costs above the floor of its write.
void BM_ImportToBareWrite(benchmark::State &state, const QString &backend)
{
    QByteArray data = Files[backend];
    TBareWrite bare(backend);
    const std::unique_ptr<TExam> exam = TExamStore().Load(ExamNo);
    TOverwriteAll prompts;
    std::vector<double> ratios;
    int saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto bareStart = std::chrono::steady_clock::now();
        bare.Run();
        const double bareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        saved = RunImport(data, *exam, prompts, false);
        ratios.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / bareSeconds);
    }
    PerQuestion(state, saved);
    std::sort(ratios.begin(), ratios.end());
    state.counters["x_bare_write"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["x_bare_write_max"] = ratios.empty() ? 0.0 : ratios.back();
}

void Register(const TBenchBackend &backend)
{
    const QString suffix = QStringLiteral("/%1").arg(backend.Name);
    const QString connection = backend.ConnectionName;
    const QString name = backend.Name;
    const auto add = [&](const QString &title, void (*run)(benchmark::State &, const QString &)) {
        benchmark::RegisterBenchmark((title + suffix).toStdString().c_str(),
                                     [connection, run, name](benchmark::State &s) {
                                         dmTHADOData->AttachConnection(QSqlDatabase::database(connection));
                                         run(s, name);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
    };
    add("StatsFileRead", BM_ReadFile);
    add("StatsImport", BM_Import);
    add("Floor/ExamLoad", BM_FloorExamLoad);
    add("Floor/StoredRead", BM_FloorStoredRead);
    add("Floor/WriteAndCommit", BM_FloorWrite);
    add("Floor/BareWrite", BM_FloorBareWrite);
    add("StatsImport/ToBareWrite", BM_ImportToBareWrite);
}

} // namespace

int main(int argc, char **argv)
{
    const auto configure = [] {
        Defaults->Languages = 2;
        Defaults->Language = 0;
        Defaults->QuestionLabel = QStringLiteral("Question");
        Defaults->ExamLabel = QStringLiteral("Exam");
    };
    return RunOnBackends(
        argc, argv, QStringLiteral("bench_statsimport"), BankSizes, configure,
        [](QSqlDatabase &db) {
            const QString backend =
                db.driverName() == QLatin1String("QPSQL") ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
            Files[backend] = Prepare(db, BankSizes.front());
        },
        Register);
}
