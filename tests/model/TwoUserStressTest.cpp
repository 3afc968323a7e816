// Two workstations open, edit and save the same ten questions over and over while the server restarts under
// them, their server sessions are ended and one of them freezes for longer than its lock's lease: every save
// told as saved is in the stored question, and every save that was not is refused with a message that says why.
#include "data/DbTransaction.h"
#include "data/Lock.h"
#include "data/dmTHADOData.h"
#include "model/QuestionStore.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/OwnServer.h"
#include "tests/model/QuestionTestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <vector>

namespace
{

constexpr int kQuestions = 10;
constexpr int kRounds = 200;
// Short, so that a restart that keeps the server away a little longer, or a workstation frozen for a few
// seconds, outlasts it within the test's minute, as a longer outage outlasts the program's own lease.
constexpr int kLeaseSeconds = 2;
// The workstations stop starting rounds after this; the test's whole run stays within about a minute.
constexpr int kWorkMilliseconds = 40000;
const QString kBank = QStringLiteral("BANKA");

// Waits with the program's timers running, as a user thinks with the editor open (the lease is renewed then).
void Think(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The text a save adds to its question's stem and change history, unique over the run and never part of another.
QString Token(int question, const QString &user, int round)
{
    return QStringLiteral("#q%1.%2.r%3#").arg(question).arg(user).arg(round);
}

int QuestionOf(const QString &token)
{
    return token.mid(2, token.indexOf('.') - 2).toInt();
}

} // namespace

// One workstation: arguments are the database, the user, a seed and the rounds. Each round opens a question as
// the editor does (its lock first, then the question), adds a token to its stem and history, and saves it as the
// editor does (the lock confirmed and the question written in one transaction). It says on standard output
// "saved <token>", "refused <token>\t<message>" or "unopened <reason>" for each round, and "done <rounds>".
TH_TEST_CHILD(StressWorkstation)
{
    try {
        AttachChildDatabase(arguments);
        Defaults->Languages = 1;
        Defaults->Language = 0;
        Defaults->ObjectivesTable = false;
        Defaults->LockLeaseSeconds = kLeaseSeconds;
        const QString user = arguments.value(2);
        Defaults->SetCurrentUser(user, false);
        QRandomGenerator random(arguments.value(3).toUInt());
        const int rounds = arguments.value(4).toInt();
        Say(QStringLiteral("ready"));
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return 2;
        QElapsedTimer clock;
        clock.start();
        int round = 0;
        for (; round < rounds && clock.elapsed() < kWorkMilliseconds; ++round) {
            const int number = 1 + int(random.bounded(kQuestions));
            const QString token = Token(number, user, round);
            TQuestion key;
            key.SetBankName(kBank);
            key.SetNumber(number);
            TLock lock(MainConnection(), QStringLiteral("Question"), 0, user, key.LockObject(), QStringLiteral("qn"));
            TQuestion question;
            try {
                if (!lock.Obtain()) {
                    Say(QStringLiteral("unopened locked"));
                    Think(int(random.bounded(20, 80)));
                    continue;
                }
                if (!TQuestionStore::Load(question, kBank, number, llAll)) {
                    Say(QStringLiteral("unopened unread"));
                    continue;
                }
            } catch (const std::exception &e) {
                Say(QStringLiteral("unopened ") + QString::fromUtf8(e.what()).simplified());
                Think(100);
                continue;
            }
            auto *text = question.Text(0);
            text->SetText(Rtf(PlainText(text->Text()) + QStringLiteral(" ") + token));
            question.AddChange(user, token);
            Think(int(random.bounded(30, 300)));
            try {
                TTransaction writing(MainConnection());
                if (!lock.Confirm()) {
                    // The editor's own words when its lock was taken while it was open.
                    Say(QStringLiteral("refused %1\tQuestion %2 was taken by %3, who has been editing it since %4: "
                                       "your changes cannot be saved over theirs.")
                            .arg(token)
                            .arg(number)
                            .arg(lock.UserName(), FormatDateTime(QStringLiteral("ddddd tt"), lock.Date())));
                    continue;
                }
                TQuestionStore::Save(question, llAll);
                writing.Commit();
                Say(QStringLiteral("saved ") + token);
            } catch (const std::exception &e) {
                Say(QStringLiteral("refused %1\t%2").arg(token, QString::fromUtf8(e.what()).simplified()));
            }
            try {
                lock.Release();
            } catch (const std::exception &) {
                // Left for the lease to give back, as the program leaves it.
            }
        }
        Say(QStringLiteral("done %1").arg(round));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "workstation: %s\n", e.what());
        return 2;
    }
}

namespace
{

// What the workstations said, taken together.
struct TOutcomes {
    QSet<QString> Saved;
    std::map<QString, QString> Refused; // token -> message
    QStringList Unopened;
    int Rounds = 0;
    int Done = 0;

    // Only whole lines: what a process has written so far may end inside one.
    void Take(QProcess &process)
    {
        while (process.canReadLine()) {
            const QByteArray raw = process.readLine().chopped(1);
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(QLatin1String("saved ")))
                Saved.insert(line.mid(6));
            else if (line.startsWith(QLatin1String("refused "))) {
                const qsizetype tab = line.indexOf('\t');
                Refused[line.mid(8, tab - 8)] = line.mid(tab + 1);
            } else if (line.startsWith(QLatin1String("unopened ")))
                Unopened << line.mid(9);
            else if (line.startsWith(QLatin1String("done "))) {
                Rounds += line.mid(5).toInt();
                ++Done;
            }
        }
    }
};

// What a refusal may say, and whether it says that nothing of the save was stored.
struct TRefusalKind {
    const char *Words;
    bool NothingStored;
};
const TRefusalKind kRefusals[] = {
    {"so nothing was saved", true},                     // another user saved it since it was opened
    {"cannot be saved over theirs", true},              // the lock was taken while it was open
    {"were not saved", true},                           // the connection went with the transaction
    {"outcome is not known", false},                    // the commit's answer was lost for good
    {"The connection to the database was lost", false}, // any other loss of the server under the save
};

const TRefusalKind *KindOf(const QString &message)
{
    for (const TRefusalKind &kind : kRefusals)
        if (message.contains(QLatin1String(kind.Words)))
            return &kind;
    return nullptr;
}

class TwoUserStress : public QuestionDbTest
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestBackend::PostgreSQL && !qEnvironmentVariableIsEmpty("TOLLHAVEN_TEST_PG")) {
            // Restarted and its sessions ended by this test: a server of its own, never the suite's.
            fServer = std::make_unique<TOwnPgServer>();
            ASSERT_TRUE(fServer->Why().isEmpty()) << fServer->Why().toStdString();
            for (const QString &user : fUsers)
                ASSERT_TRUE(fServer->AddUser(user)) << fServer->Why().toStdString();
            fSuiteServer = qgetenv("TOLLHAVEN_TEST_PG");
            qputenv("TOLLHAVEN_TEST_PG", fServer->Settings().toUtf8());
        }
        QuestionDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int n = 1; n <= kQuestions; ++n) {
            auto q = MakeSCAQuestion(kBank, 1, 3, 0);
            q->SetNumber(n);
            InsertQuestion(*q);
        }
    }
    void TearDown() override
    {
        for (auto &user : fWorkstations)
            if (user && user->state() != QProcess::NotRunning) {
                ::kill(pid_t(user->processId()), SIGCONT);
                user->kill();
                user->waitForFinished(10000);
            }
        if (fServer)
            ReopenAfterServerRestart();
        QuestionDbTest::TearDown();
        if (fServer) {
            qputenv("TOLLHAVEN_TEST_PG", fSuiteServer);
            fServer.reset();
        }
    }

    const QStringList fUsers = {QStringLiteral("ws1"), QStringLiteral("ws2")};
    std::unique_ptr<TOwnPgServer> fServer;
    QByteArray fSuiteServer;
    std::vector<std::unique_ptr<QProcess>> fWorkstations;
};

TEST_P(TwoUserStress, EverySaveIsStoredOrRefusedWithAMessageWhateverTheServerDoes)
{
    for (int w = 0; w < fUsers.size(); ++w) {
        // Each workstation logs on to the server as its own user, so that its sessions can be ended alone.
        if (fServer)
            qputenv("TOLLHAVEN_TEST_PG", fServer->Settings(fUsers[w]).toUtf8());
        fWorkstations.push_back(testsupport::StartTestChild(
            "StressWorkstation", ChildDatabaseArguments()
                                     << fUsers[w] << QString::number(17 + w) << QString::number(kRounds)));
        if (fServer)
            qputenv("TOLLHAVEN_TEST_PG", fServer->Settings().toUtf8());
        ASSERT_TRUE(fWorkstations.back());
    }
    for (auto &user : fWorkstations)
        ASSERT_EQ(testsupport::WaitForLine(*user, {QStringLiteral("ready")}), QStringLiteral("ready"));
    for (auto &user : fWorkstations) {
        user->write("go\n");
        user->waitForBytesWritten(10000);
    }

    // Faults in turn while they work; the server's only on PostgreSQL.
    enum class TFault { Restart, EndSessions, LongRestart, Freeze };
    std::vector<TFault> faults = {TFault::Freeze};
    if (fServer)
        faults = {TFault::Restart, TFault::EndSessions, TFault::LongRestart, TFault::EndSessions, TFault::Freeze};
    std::map<TFault, int> done;
    TOutcomes outcomes;
    QElapsedTimer clock;
    clock.start();
    const auto running = [&] {
        return std::any_of(fWorkstations.begin(), fWorkstations.end(),
                           [](const auto &user) { return user->state() != QProcess::NotRunning; });
    };
    const auto collect = [&](int milliseconds) {
        QElapsedTimer waited;
        waited.start();
        do {
            for (auto &user : fWorkstations) {
                user->waitForReadyRead(20);
                outcomes.Take(*user);
            }
        } while (waited.elapsed() < milliseconds);
    };
    constexpr int kBoundMilliseconds = kWorkMilliseconds + 15000;
    for (size_t turn = 0; running() && clock.elapsed() < kWorkMilliseconds; ++turn) {
        collect(1500);
        const TFault fault = faults[turn % faults.size()];
        const int which = int(turn / faults.size()) % int(fUsers.size());
        bool carried = false;
        switch (fault) {
        case TFault::Restart:
            carried = fServer->Restart(0);
            break;
        case TFault::LongRestart:
            carried = fServer->Restart(kLeaseSeconds * 1000 + 800);
            break;
        case TFault::EndSessions:
            carried = fServer->EndSessionsOf(fUsers[which]) >= 0;
            break;
        case TFault::Freeze: {
            // A workstation that stops (suspended, swapped out) for longer than its lease, editor open or not: one
            // still at work, since the other may have done its rounds already on a fast machine.
            pid_t pid = 0;
            for (size_t k = 0; k < fWorkstations.size() && pid <= 0; ++k) {
                const auto &user = fWorkstations[(size_t(which) + k) % fWorkstations.size()];
                if (user->state() == QProcess::Running)
                    pid = pid_t(user->processId());
            }
            if (pid <= 0)
                break;
            carried = ::kill(pid, SIGSTOP) == 0;
            collect(kLeaseSeconds * 1000 + 1000);
            ::kill(pid, SIGCONT);
            break;
        }
        }
        if (!running())
            break;
        ASSERT_TRUE(carried) << "fault " << int(fault) << ": " << (fServer ? fServer->Why().toStdString() : "");
        ++done[fault];
    }
    while (running() && clock.elapsed() < kBoundMilliseconds)
        collect(200);
    for (size_t w = 0; w < fWorkstations.size(); ++w) {
        auto &user = *fWorkstations[w];
        ASSERT_EQ(user.state(), QProcess::NotRunning) << fUsers[int(w)].toStdString() << " is still at work after "
                                                      << kBoundMilliseconds / 1000 << " s: its rounds are still open";
        outcomes.Take(user);
        EXPECT_EQ(user.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(user.exitCode(), 0);
    }
    ASSERT_EQ(outcomes.Done, 2);
    if (fServer)
        ReopenAfterServerRestart();

    // What is stored now: each question's stem and history.
    QHash<int, QString> stems;
    QHash<int, QStringList> histories;
    for (int n = 1; n <= kQuestions; ++n) {
        TQuestion stored;
        ASSERT_TRUE(TQuestionStore::Load(stored, kBank, n, llAll)) << "question " << n;
        stems[n] = PlainText(stored.Text(0)->Text());
        for (int i = 0; i < stored.GetChanges().Count(); ++i)
            histories[n] << stored.GetChanges()[i];
    }
    const auto stored = [&](const QString &token) {
        const int n = QuestionOf(token);
        const bool inHistory = std::any_of(histories[n].begin(), histories[n].end(),
                                           [&](const QString &line) { return line.contains(token); });
        const bool inStem = stems[n].contains(token);
        return std::make_pair(inHistory, inStem);
    };
    QStringList lost;
    for (const QString &token : outcomes.Saved) {
        const auto [inHistory, inStem] = stored(token);
        if (!inHistory || !inStem)
            lost << token;
    }
    QStringList unexplained, untrue;
    std::map<QString, int> refusals;
    for (const auto &[token, message] : outcomes.Refused) {
        const TRefusalKind *kind = KindOf(message);
        if (!kind) {
            unexplained << token + QStringLiteral(": ") + message;
            continue;
        }
        ++refusals[QString::fromLatin1(kind->Words)];
        if (kind->NothingStored && stored(token).first)
            untrue << token + QStringLiteral(": ") + message;
    }
    std::string tally;
    for (const auto &[words, count] : refusals)
        tally += "\n  refused, \"" + words.toStdString() + "\": " + std::to_string(count);
    const std::string summary =
        "rounds " + std::to_string(outcomes.Rounds) + " of " + std::to_string(2 * kRounds) + ", saved " +
        std::to_string(outcomes.Saved.size()) + ", refused " + std::to_string(outcomes.Refused.size()) +
        ", not opened " + std::to_string(outcomes.Unopened.size()) + ", lost updates " + std::to_string(lost.size()) +
        "; faults: restarts " + std::to_string(done[TFault::Restart]) + ", restarts longer than the lease " +
        std::to_string(done[TFault::LongRestart]) + ", sessions ended " + std::to_string(done[TFault::EndSessions]) +
        ", freezes " + std::to_string(done[TFault::Freeze]) + tally;
    std::printf("%s\n", summary.c_str());
    RecordProperty("outcome", summary);

    EXPECT_TRUE(lost.isEmpty()) << "saves told as saved whose change is no longer stored:\n"
                                << lost.join('\n').toStdString() << "\n"
                                << summary;
    EXPECT_TRUE(unexplained.isEmpty()) << "refusals that do not say why:\n" << unexplained.join('\n').toStdString();
    EXPECT_TRUE(untrue.isEmpty()) << "refusals that said nothing was saved, of saves that are stored:\n"
                                  << untrue.join('\n').toStdString();
    // The run proves something only if both users got work through and every fault struck while they worked.
    EXPECT_GE(outcomes.Saved.size(), 20) << summary;
    for (const TFault fault : faults)
        EXPECT_GE(done[fault], 1) << "fault " << int(fault) << " never struck: " << summary;
}

TH_INSTANTIATE_DB_TEST(TwoUserStress);

} // namespace
