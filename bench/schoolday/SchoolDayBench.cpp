// A school's day on one server: N workstations (processes of this program, each logged on as its own user with
// its own program session) against one PostgreSQL server the benchmark starts for itself (max_connections 100),
// each running the day's mix through the program's own stores and lists: log on, open a bank, fill the lists of
// a 100-question and a large bank, open, edit and save questions (some the same as other workstations'), print an
// examination version to PDF through its preview, export questions as QTI and import a sitting's statistics. The same
// day is first run by one workstation alone; the table gives each step's p50 and p95 for both with the median
// processor time of the step's process, the server's sessions at the peak, log-ons refused, lost updates (a saved
// change that is no longer in the stored question) and errors, and the statements seen waiting for another
// session's lock when the server was looked at.
//   bench_schoolday [--workstations=N] [--rounds=R] [--seconds=S] [--large=Q] [--think=MS] [--stagger=MS] [--check]
// --think gives each workstation a user's pause before each step (drawn from half to one and a half times MS, the
// same for the workstation alone): a teacher reads what a step showed before the next. 0 (the default) runs the
// steps back to back, every workstation at once, which is the worst a server and this machine's cores can meet.
// --stagger starts each workstation's day at a moment drawn from the first MS (0, the default: all at once): the
// teachers of a school do not all log on in the same second, and with their days started together every one of
// them fills the large list within the same second or two of the first round.
// With --check (the short form the test suite runs) it ends with 1 when anything was refused, failed or lost.
#include "bench/common/ExamRows.h"
#include "bench/common/ExamSitting.h"
#include "bench/common/GeneratedBank.h"
#include "bench/exam/GeneratedExam.h"
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "document/OvRichEdit.h"
#include "document/QuestionExport.h"
#include "document/QuestionReport.h"
#include "document/RichEditPreview.h"
#include "exam/ExamPrintCommand.h"
#include "exchange/qti/PackageWriter.h"
#include "exchange/statistics/StatsImport.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"
#include "model/LoadLevels.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/exam/Exam.h"
#include "richtext/RichDocument.h"
#include "shell/ScriptedDialogService.h"
#include "tests/dbsupport/OwnServer.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{

const QString kSmallBank = QStringLiteral("DAY100");
const QString kLargeBank = QStringLiteral("DAYBIG");
constexpr int kSmallSize = 100;
constexpr int kExamNo = 1;
constexpr int kExamQuestions = 30;
// The questions every workstation edits now and then, so that two of them meet on one.
constexpr int kSharedQuestions = 20;
constexpr int kQtiQuestions = 50;
// Each workstation imports the statistics of a sitting of an examination of its own (numbered from here) of
// questions nobody edits, so that the imports meet only on the server.
constexpr int kSittingExams = 100;
constexpr int kSittingQuestions = 20;
constexpr int kCandidates = 200;

QString SittingFile(const QString &folder, int examNo)
{
    return QStringLiteral("%1/sitting%2.exp").arg(folder).arg(examNo);
}

struct TOptions {
    int Workstations = 8;
    int Rounds = 3;
    int Seconds = 60;
    int Large = 10000;
    int Think = 0;
    int Stagger = 0;
    bool Check = false;
};

TOptions ReadOptions(const QStringList &arguments)
{
    TOptions o;
    for (const QString &a : arguments) {
        const auto value = [&](const char *flag) { return a.mid(int(qstrlen(flag))).toInt(); };
        if (a.startsWith(QLatin1String("--workstations=")))
            o.Workstations = std::max(1, value("--workstations="));
        else if (a.startsWith(QLatin1String("--rounds=")))
            o.Rounds = std::max(1, value("--rounds="));
        else if (a.startsWith(QLatin1String("--seconds=")))
            o.Seconds = std::max(5, value("--seconds="));
        else if (a.startsWith(QLatin1String("--large=")))
            o.Large = std::max(kSmallSize, value("--large="));
        else if (a.startsWith(QLatin1String("--think=")))
            o.Think = std::max(0, value("--think="));
        else if (a.startsWith(QLatin1String("--stagger=")))
            o.Stagger = std::max(0, value("--stagger="));
        else if (a == QLatin1String("--check"))
            o.Check = true;
    }
    return o;
}

// The processor time of this workstation's process (all its threads) so far: a step's share of the machine's cores,
// which the workstations and the server share.
double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void Click(QDialog &d, const char *name)
{
    if (auto *b = d.findChild<QAbstractButton *>(QString::fromLatin1(name)))
        b->click();
}

// One workstation's day: `rounds` rounds of the mix, or fewer when its time is up. Says "step <name> <ms>" for
// each step, "saved <token>" or "refused <token>\t<why>" for each save, "logon-refused <why>", "error <step>\t<why>".
int Workstation(const QString &settings, const QString &user, int index, int rounds, int seconds, int think,
                int stagger, const QString &sittings)
{
    QRandomGenerator random(quint32(1000 + index));
    // Drawn before the pauses, so that a day staggered or not pauses alike.
    const int start = stagger > 0 ? int(QRandomGenerator(quint32(5000 + index)).bounded(stagger)) : 0;
    QThread::msleep(ulong(start));
    QElapsedTimer day;
    day.start();
    QTemporaryDir folder;
    TdmTHADOData data;
    Defaults->Languages = 2;
    Defaults->Language = 0;
    Defaults->ObjectivesTable = true;
    Defaults->SubTestField = QStringLiteral("none");
    InstallQuestionReport();
    InstallQuestionExport();
    InstallRichEditPrinting();
    TOvRichEditPreview::SetTempFolder(folder.path());
    const auto pause = [&] {
        if (think > 0)
            QThread::msleep(ulong(think / 2 + int(random.bounded(think + 1))));
    };
    const auto timed = [&](const QString &step, const std::function<void()> &work) {
        pause();
        QElapsedTimer t;
        t.start();
        const double cpu = ProcessCpuMs();
        try {
            work();
        } catch (const std::exception &e) {
            Say(QStringLiteral("error %1\t%2").arg(step, QString::fromUtf8(e.what()).simplified()));
            return false;
        }
        Say(QStringLiteral("step %1 %2 %3")
                .arg(step)
                .arg(double(t.nsecsElapsed()) / 1e6, 0, 'f', 2)
                .arg(ProcessCpuMs() - cpu, 0, 'f', 2));
        return true;
    };
    for (int round = 0; round < rounds && day.elapsed() < seconds * 1000; ++round) {
        // Log on: the program's main connection as this user, and the log-on's removal of stale locks.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("main%1").arg(round));
        ApplyLibpqSettings(db, settings);
        pause();
        QElapsedTimer t;
        t.start();
        const double cpu = ProcessCpuMs();
        try {
            OpenWaitingForRoom(db);
            dmTHADOData->AttachConnection(db);
            Defaults->SetCurrentUser(user, false);
            TLock::ReleaseStale(db, user);
        } catch (const std::exception &e) {
            Say(QStringLiteral("logon-refused ") + QString::fromUtf8(e.what()).simplified());
            dmTHADOData->AttachConnection(QSqlDatabase());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("main%1").arg(round));
            continue;
        }
        Say(QStringLiteral("step logon %1 %2")
                .arg(double(t.nsecsElapsed()) / 1e6, 0, 'f', 2)
                .arg(ProcessCpuMs() - cpu, 0, 'f', 2));

        timed(QStringLiteral("open-bank"), [&] {
            TBank bank;
            if (!bank.LoadFromDatabase(MainConnection(), kLargeBank))
                throw EDatabaseError(QStringLiteral("the bank did not open"));
        });
        for (const auto &[step, bank] :
             {std::pair{QStringLiteral("fill-100"), kSmallBank}, std::pair{QStringLiteral("fill-large"), kLargeBank}})
            timed(step, [&, bank = bank] {
                TDisplayQuestionList list;
                list.SetBankName(bank);
                const int count = list.Fill(TDisplayQuestionOptions::FromBits(~0u));
                if (count <= 0)
                    throw EDatabaseError(QStringLiteral("the list is empty"));
            });
        for (int edit = 0; edit < 3; ++edit) {
            // Mostly the questions everybody works on, now and then one of the rest of the small bank.
            const int number = 1 + int(random.bounded(edit == 2 ? kSmallSize : kSharedQuestions));
            // The process number keeps a token of this day apart from the same user's of the day before.
            const QString token = QStringLiteral("#q%1.%2.p%3.r%4.%5#")
                                      .arg(number)
                                      .arg(user)
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(round)
                                      .arg(edit);
            timed(QStringLiteral("edit-save"), [&] {
                TQuestion key;
                key.SetBankName(kSmallBank);
                key.SetNumber(number);
                TLock lock(MainConnection(), QStringLiteral("Question"), 0, user, key.LockObject(),
                           QStringLiteral("qn"));
                if (!lock.Obtain()) {
                    // Another workstation has it open: the user sees it read-only and saves nothing.
                    Say(QStringLiteral("read-only ") + token);
                    return;
                }
                TQuestion question;
                if (!TQuestionStore::Load(question, kSmallBank, number, llAll))
                    throw EDatabaseError(QStringLiteral("question %1 did not load").arg(number));
                question.AddChange(user, token);
                try {
                    TTransaction writing(MainConnection());
                    if (!lock.Confirm()) {
                        Say(QStringLiteral("refused %1\tthe lock was taken while it was open").arg(token));
                        return;
                    }
                    TQuestionStore::Save(question, llAll);
                    writing.Commit();
                    Say(QStringLiteral("saved ") + token);
                } catch (const std::exception &e) {
                    Say(QStringLiteral("refused %1\t%2").arg(token, QString::fromUtf8(e.what()).simplified()));
                }
            });
        }
        timed(QStringLiteral("print-pdf"), [&] {
            const QString pdf = folder.filePath(QStringLiteral("version.pdf"));
            QFile::remove(pdf);
            TScriptedDialogService dialogs;
            dialogs.DriveDialog([](QDialog &options) {
                Click(options, "rbPreview");
                Click(options, "btnOK");
            });
            dialogs.DriveDialog([](QDialog &window) { static_cast<TOvRichEditPreview &>(window).SavePdfClick(); })
                .AnswerFile({pdf});
            TExamPrintRequest request;
            request.ExamNo = kExamNo;
            request.HideCompletedDialog = true;
            if (!PrintExamVersion(nullptr, user, request) || QFile(pdf).size() == 0)
                throw EDatabaseError(QStringLiteral("the version was not printed"));
        });
        timed(QStringLiteral("export-qti"), [&] {
            // The questions are read together, as every export of the program reads the questions it was given.
            QList<int> numbers;
            for (int n = 1; n <= kQtiQuestions; ++n)
                numbers << n;
            const auto all = TQuestionStore::LoadCurrent(kSmallBank, numbers, llAll);
            std::vector<TQTIExportEntry> entries;
            for (const int n : numbers) {
                const auto found = all.find(n);
                if (found == all.end())
                    throw EDatabaseError(QStringLiteral("question %1 did not load").arg(n));
                entries.push_back({found->second.get(), kSmallBank});
            }
            TQTIExportOptions o;
            o.ZipFileName = folder.filePath(QStringLiteral("export.zip"));
            o.TextStyle = tsHTML;
            o.ImageStyle = 1;
            o.PackageName = kSmallBank;
            const TQTIExportResult r = TQTIPackageWriter(o).SaveToXML(entries);
            if (!r.Ok)
                throw EDatabaseError(r.Error);
        });
        timed(QStringLiteral("import-stats"), [&] {
            QFile file(SittingFile(sittings, kSittingExams + index));
            if (!file.open(QIODevice::ReadOnly))
                throw EDatabaseError(QStringLiteral("the sitting's file cannot be read"));
            QByteArray bytes = file.readAll();
            TRecordset examRows;
            examRows.SetCommandType(cmdText);
            examRows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[exams] WHERE [examno] = :e"));
            examRows.SetParams({{QStringLiteral(":e"), kSittingExams + index}});
            examRows.Open();
            TExam exam(&examRows);
            exam.FindExam(kSittingExams + index);
            exam.LoadFromFile();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            TExamStatsImport import(buffer, ExamStatsTarget(exam));
            import.CheckFile();
            import.ReadImportExam();
            import.ReadImportQuestions();
            import.CheckImportQuestions();
            TOverwriteAll prompts;
            if (import.Import(prompts, user).Saved <= 0)
                throw EDatabaseError(QStringLiteral("the import saved nothing"));
        });
        // Log off: the program's sessions go back to the server.
        TLock::ReleaseAll();
        dmTHADOData->AttachConnection(QSqlDatabase());
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("main%1").arg(round));
    }
    return 0;
}

struct TDay {
    std::map<QString, std::vector<double>> Steps;
    // The processor time of each step's process, as Steps.
    std::map<QString, std::vector<double>> Cpu;
    std::set<QString> Saved;
    std::map<QString, QString> Refused;
    QStringList LogonRefused, Errors;
    int ReadOnly = 0;
    int PeakSessions = 0;
    // How often the server was looked at, and how often each statement (its start) was seen waiting for a lock.
    int Looks = 0;
    std::map<QString, int> LockWaits;
    int Lost = 0;
    double Seconds = 0;

    // Only whole lines: what a process has written so far may end inside one.
    void Take(QProcess &process)
    {
        while (process.canReadLine()) {
            const QByteArray raw = process.readLine().chopped(1);
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(QLatin1String("step "))) {
                const QStringList parts = line.split(' ');
                Steps[parts.value(1)].push_back(parts.value(2).toDouble());
                if (parts.size() > 3)
                    Cpu[parts.value(1)].push_back(parts.value(3).toDouble());
            } else if (line.startsWith(QLatin1String("saved ")))
                Saved.insert(line.mid(6));
            else if (line.startsWith(QLatin1String("refused "))) {
                const qsizetype tab = line.indexOf('\t');
                Refused[line.mid(8, tab - 8)] = line.mid(tab + 1);
            } else if (line.startsWith(QLatin1String("read-only ")))
                ++ReadOnly;
            else if (line.startsWith(QLatin1String("logon-refused ")))
                LogonRefused << line.mid(14);
            else if (line.startsWith(QLatin1String("error ")))
                Errors << line.mid(6);
        }
    }
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Runs the day with n workstations at once and reads back what their saves left.
TDay RunDay(TOwnPgServer &server, const TOptions &o, int n, const QString &sittings)
{
    TDay day;
    std::vector<std::unique_ptr<QProcess>> stations;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < n; ++i) {
        const QString user = QStringLiteral("ws%1").arg(i + 1);
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--workstation=%1").arg(i), QStringLiteral("--settings=") + server.Settings(user),
                  QStringLiteral("--user=") + user, QStringLiteral("--rounds=%1").arg(o.Rounds),
                  QStringLiteral("--seconds=%1").arg(o.Seconds), QStringLiteral("--think=%1").arg(o.Think),
                  QStringLiteral("--stagger=%1").arg(n > 1 ? o.Stagger : 0), QStringLiteral("--sittings=") + sittings});
        stations.push_back(std::move(p));
    }
    const auto running = [&] {
        return std::any_of(stations.begin(), stations.end(),
                           [](const auto &p) { return p->state() != QProcess::NotRunning; });
    };
    // Every workstation stops starting rounds at its time; this waits a little longer for the round it is in.
    const qint64 bound = qint64(o.Seconds + 120) * 1000 + o.Stagger;
    while (running() && clock.elapsed() < bound) {
        // The sessions, and the statements of those that wait for another's lock, in one look at the server.
        bool ok = false;
        const QString look = server.Query(
            QStringLiteral("SELECT count(*) || '|' || COALESCE(string_agg(left(regexp_replace(query, '\\s+', ' ', "
                           "'g'), 60), '^') FILTER (WHERE wait_event_type = 'Lock'), '') FROM pg_stat_activity "
                           "WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()"),
            &ok);
        if (ok) {
            const qsizetype bar = look.indexOf('|');
            day.PeakSessions = std::max(day.PeakSessions, look.left(bar).toInt());
            ++day.Looks;
            for (const QString &waiting : look.mid(bar + 1).split('^', Qt::SkipEmptyParts))
                ++day.LockWaits[waiting.trimmed()];
        }
        for (auto &p : stations) {
            p->waitForReadyRead(50);
            day.Take(*p);
        }
    }
    for (auto &p : stations) {
        if (p->state() != QProcess::NotRunning) {
            day.Errors << QStringLiteral("a workstation was still at work when the day's time ran out");
            p->kill();
            p->waitForFinished(10000);
        }
        day.Take(*p);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            day.Errors << QStringLiteral("a workstation ended with %1").arg(p->exitCode());
    }
    day.Seconds = double(clock.elapsed()) / 1000.0;
    // Every change told as saved is in its question's history now.
    for (const QString &token : day.Saved) {
        const int number = token.mid(2, token.indexOf('.') - 2).toInt();
        TQuestion stored;
        bool found = false;
        if (TQuestionStore::Load(stored, kSmallBank, number, llAll))
            for (int i = 0; i < stored.GetChanges().Count() && !found; ++i)
                found = stored.GetChanges()[i].contains(token);
        if (!found)
            ++day.Lost;
    }
    return day;
}

int Organise(const TOptions &o)
{
    std::fprintf(stderr, "starting a server of the benchmark's own (max_connections 100)\n");
    TOwnPgServer server({QStringLiteral("max_connections=100")});
    if (!server.Why().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.Why()));
        return 1;
    }
    for (int i = 1; i <= std::max(o.Workstations, 1); ++i)
        if (!server.AddUser(QStringLiteral("ws%1").arg(i))) {
            std::fprintf(stderr, "%s\n", qPrintable(server.Why()));
            return 1;
        }
    TdmTHADOData data;
    Defaults->Languages = 2;
    Defaults->Language = 0;
    Defaults->ObjectivesTable = true;
    QTemporaryDir sittings;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("organiser"));
    ApplyLibpqSettings(db, server.Settings());
    try {
        OpenConfigured(db);
        ExecSql(db, "CREATE EXTENSION IF NOT EXISTS citext");
        dmTHADOData->AttachConnection(db);
        InstallFreshSchema(dmTHADOData->dbADOMain);
        GenerateBank(db, kSmallBank, kSmallSize);
        GenerateBank(db, kLargeBank, o.Large);
        auto exams = ExamTableRows(QStringLiteral("exams"), kExamNo);
        TExam exam(exams.get());
        exam.SetExamNo(kExamNo);
        exam.SetName(QStringLiteral("Finals"));
        exam.SetStartQn(1);
        PlaceGeneratedExam(MainConnection(), exam, *exams, kSmallBank, kSmallSize, kExamQuestions);
        for (int i = 0; i < o.Workstations; ++i) {
            QFile file(SittingFile(sittings.path(), kSittingExams + i));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(PlaceSitting(db, kSmallBank, kSittingExams + i, QStringLiteral("Sitting"),
                                        kSharedQuestions + 1, kSmallSize, kSittingQuestions, kCandidates)) <= 0)
                throw EDatabaseError(QStringLiteral("the sitting's file cannot be written"));
        }
        // A school's server has long since gathered its tables' statistics: without them the first days would be
        // planned blind, and the server's own gathering, started partway through, would tilt whichever day it
        // falls in.
        ExecSql(db, "VACUUM (ANALYZE)");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot prepare the day: %s\n", e.what());
        return 1;
    }
    const TDay alone = RunDay(server, o, 1, sittings.path());
    const TDay many = o.Workstations == 1 ? alone : RunDay(server, o, o.Workstations, sittings.path());
    double load[3] = {0, 0, 0};
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(f);
    }
    std::printf("school day: %d workstation(s), %d round(s) each (at most %d s), large bank %d questions, pause before "
                "a step %d ms, days started within %d ms; machine load %.1f %.1f %.1f, %d cores\n",
                o.Workstations, o.Rounds, o.Seconds, o.Large, o.Think, o.Stagger, load[0], load[1], load[2],
                QThread::idealThreadCount());
    std::printf("%-12s %10s %10s %10s %10s %8s %8s %10s %10s\n", "step (ms)", "p50 alone", "p95 alone", "p50 N",
                "p95 N", "p95/1", "count N", "cpu alone", "cpu N");
    const auto median = [](const std::map<QString, std::vector<double>> &of, const QString &step) {
        const auto found = of.find(step);
        return found == of.end() ? 0.0 : Percentile(found->second, 0.5);
    };
    for (const auto &[step, times] : many.Steps) {
        const auto one = alone.Steps.find(step);
        const std::vector<double> single = one == alone.Steps.end() ? std::vector<double>{} : one->second;
        const double base = Percentile(single, 0.95);
        std::printf("%-12s %10.1f %10.1f %10.1f %10.1f %8.2f %8zu %10.1f %10.1f\n", qPrintable(step),
                    Percentile(single, 0.5), base, Percentile(times, 0.5), Percentile(times, 0.95),
                    base > 0 ? Percentile(times, 0.95) / base : 0.0, times.size(), median(alone.Cpu, step),
                    median(many.Cpu, step));
    }
    std::printf("server sessions at peak: %d alone, %d with N; log-ons refused: %lld; saves: %zu saved, %zu refused; "
                "opened read-only (another had it): %d; lost updates: %d; errors: %lld; the day took %.1f s\n",
                alone.PeakSessions, many.PeakSessions, qint64(many.LogonRefused.size()), many.Saved.size(),
                many.Refused.size(), many.ReadOnly, many.Lost + (o.Workstations == 1 ? 0 : alone.Lost),
                qint64(many.Errors.size() + (o.Workstations == 1 ? 0 : alone.Errors.size())), many.Seconds);
    std::vector<std::pair<int, QString>> waits;
    for (const auto &[statement, seen] : many.LockWaits)
        waits.emplace_back(seen, statement);
    std::sort(waits.rbegin(), waits.rend());
    std::printf("sessions waiting for a lock, in %d looks at the server with N:%s\n", many.Looks,
                waits.empty() ? " none seen" : "");
    for (size_t i = 0; i < waits.size() && i < 6; ++i)
        std::printf("  %5d  %s\n", waits[i].first, qPrintable(waits[i].second));
    for (const QString &why : many.LogonRefused)
        std::printf("  log-on refused: %s\n", qPrintable(why));
    for (const QString &why : alone.Errors + (o.Workstations == 1 ? QStringList() : many.Errors))
        std::printf("  error: %s\n", qPrintable(why));
    for (const auto &[token, why] : many.Refused)
        std::printf("  save refused %s: %s\n", qPrintable(token), qPrintable(why));
    std::fflush(stdout);
    dmTHADOData->AttachConnection(QSqlDatabase());
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("organiser"));
    const bool clean = many.LogonRefused.isEmpty() && many.Errors.isEmpty() && alone.Errors.isEmpty() &&
                       many.Lost == 0 && alone.Lost == 0 && !many.Saved.empty();
    return o.Check && !clean ? 1 : 0;
}

} // namespace

// The offscreen platform says of every window the print shows that it keeps no size hints: noise in a table.
static void QuietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    qt_message_output(type, context, message);
}

int main(int argc, char **argv)
{
    qInstallMessageHandler(QuietOffscreen);
    // Each workstation starts as the program does. Without the zone named, every local date and time the lists
    // make (two a question of the large bank) had the C library look at the zone's file again.
    NameSystemTimeZone();
    // The print options and the preview are windows, so the program is a widget application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QString station, settings, user, sittings;
    for (const QString &a : arguments) {
        if (a.startsWith(QLatin1String("--workstation=")))
            station = a.mid(14);
        else if (a.startsWith(QLatin1String("--settings=")))
            settings = a.mid(11);
        else if (a.startsWith(QLatin1String("--user=")))
            user = a.mid(7);
        else if (a.startsWith(QLatin1String("--sittings=")))
            sittings = a.mid(11);
    }
    const TOptions o = ReadOptions(arguments);
    if (!station.isEmpty())
        return Workstation(settings, user, station.toInt(), o.Rounds, o.Seconds, o.Think, o.Stagger, sittings);
    return Organise(o);
}
