// Two teachers at two workstations edit the same question through its editor, each the whole program in a
// process of its own with its own home and log-on, while the server restarts or ends one's session, or one of
// the workstations stops for longer than its lock's lease. A live editor keeps its lock and its save goes in;
// an editor whose lock was taken meanwhile is told so at once and never saves over the newer text. Whatever
// happens, what each typed is either stored or still in front of them with a message that says why.
#include "app/AppData.h"
#include "app/Main.h"
#include "app/Program.h"
#include "bankui/BankChild.h"
#include "bankui/QuestionChild.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "data/UdlFile.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "document/OvCustomRichEdit.h"
#include "model/Bank.h"
#include "model/CategoryStore.h"
#include "model/QuestionStore.h"
#include "shell/DialogService.h"
#include "shell/Login.h"
#include "shell/OvDBGrid.h"
#include "tests/app/AppTestEnv.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/LockSessions.h"
#include "tests/dbsupport/OwnServer.h"
#include "tests/dbsupport/ServerProxy.h"
#include "tests/model/StyleTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <deque>
#include <unistd.h>

namespace
{

const QString kBank = QStringLiteral("ANATOMY");
const QString kPassword = QStringLiteral("Two-Desks1");

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The dialogs of a workstation, answered as its user answers them: the log-on with the user's name and password,
// a change description with a line of the user's own, each message said on standard output and answered with the
// answer the test queued for it (OK, or the box's cancelling button, when none is queued). The question editor
// is left open for the test's commands.
class TWorkstationDialogs : public IDialogService
{
public:
    TWorkstationDialogs(QString user, QString password) : fUser(std::move(user)), fPassword(std::move(password))
    {
        fPrevious = SetDialogService(this);
    }
    ~TWorkstationDialogs() override { SetDialogService(fPrevious); }

    std::deque<int> Answers;
    QPointer<TfrmQuestionEdit> Editor;

    int MessageDlg(const TMessageRequest &request) override
    {
        Say(QStringLiteral("message\t") + request.Text.simplified());
        if (!Answers.empty()) {
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        }
        return request.Buttons & mbOK ? int(mrOK) : ModalResultOfButton(CancelButtonFor(request.Buttons));
    }
    bool InputQuery(const TInputRequest &, QString &text) override
    {
        text = fUser + QStringLiteral("'s change");
        return true;
    }
    TFileAnswer ChooseFile(const TFileRequest &request) override
    {
        Say(QStringLiteral("file\t") + request.Title);
        return {};
    }
    int ExecDialog(QDialog &dialog) override
    {
        QPointer<QDialog> guard(&dialog);
        if (dialog.objectName() == QLatin1String("frmLogin")) {
            QTimer::singleShot(0, &dialog, [this, guard] {
                if (guard)
                    LogOnAs(fUser, fPassword)(*guard);
            });
            return dialog.exec();
        }
        if (auto *editor = qobject_cast<TfrmQuestionEdit *>(&dialog)) {
            Editor = editor;
            QTimer::singleShot(0, editor, [editor] {
                Say(QStringLiteral("editor\t%1\t%2")
                        .arg(editor->btnOK->isVisible() && editor->btnOK->isEnabled() ? "editable" : "read-only",
                             editor->redQuestion->toPlainText().simplified()));
            });
            const int result = dialog.exec();
            Say(QStringLiteral("editor closed %1").arg(result));
            return result;
        }
        Say(QStringLiteral("dialog\t") + dialog.objectName());
        return mrCancel;
    }
    void ShowModeless(QWidget &window) override { window.show(); }
    void ProcessEvents() override { QCoreApplication::processEvents(); }

private:
    QString fUser, fPassword;
    IDialogService *fPrevious = nullptr;
};

} // namespace

// One workstation: the whole program, offscreen, in a home of its own. Arguments: "SQLite" and the database file,
// or "PostgreSQL", the libpq settings of its server role and the database; then the user and the lease of its
// locks in seconds. It logs on, opens bank ANATOMY and says "ready"; then it takes one command a line:
//   edit N       opens question N in its editor ("editor\t<editable|read-only>\t<the stem>"), and once the
//                command has ended says "edit ended"
//   type TEXT    types at the end of the open editor's stem ("typed")
//   ok, cancel   presses the open editor's button
//   answer R     the modal result the next message is answered with
//   quit         closes the program
// Every message the program shows is said as "message\t<text>".
TH_TEST_CHILD(EditorWorkstation)
{
    const bool server = arguments.value(0) == QLatin1String("PostgreSQL");
    const int next = server ? 3 : 2;
    const QString user = arguments.value(next);
    const int lease = arguments.value(next + 1).toInt();
    TestHome();
    try {
        if (server) {
            WriteServerLinkFile(arguments.value(1), arguments.value(2),
                                testsupport::ConnectionSetting(arguments.value(1), QStringLiteral("user")));
        } else {
            TUdlFile link;
            link.SetDataSource(arguments.value(1));
            link.SaveToFile(LocateUdlFile());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "workstation %s: %s\n", qPrintable(user), e.what());
        return 1;
    }
    LoginThrottle().Succeeded();
    LoginThrottle().SetSleep([](std::chrono::milliseconds) {});
    TDefaults defaults;
    TDefaults *previous = Defaults.Replace(&defaults);
    InstallProgramHooks(*Defaults);
    int exitCode = 0;
    {
        TWorkstationDialogs dialogs(user, kPassword);
        auto main = std::make_unique<TfrmMain>();
        auto modules = std::make_unique<TAppDataModules>();
        main->resize(1000, 700);
        main->show();
        main->FormShow();
        if (Defaults->Connected)
            main->Action("actViewBanks")->trigger();
        TfrmBankChild *banks = main->BankChild();
        if (!Defaults->Connected || !banks || banks->dbgBanks->model()->rowCount() != 1) {
            Say(QStringLiteral("not ready: connected %1, banks listed %2")
                    .arg(Defaults->Connected)
                    .arg(banks ? banks->dbgBanks->model()->rowCount() : -1));
            exitCode = 1;
        } else {
            Defaults->LockLeaseSeconds = lease;
            Defaults->QuestionValidate = false;
            QTest::mouseClick(banks->dbgBanks->viewport(), Qt::LeftButton, {},
                              banks->dbgBanks->visualRect(banks->dbgBanks->model()->index(0, 0)).center());
            main->Action("actBankOpen")->trigger();
            TfrmQuestionChild *questions = main->QuestionChild();
            if (main->SelectedView() != mvQuestions || !questions) {
                Say(QStringLiteral("not ready: the bank did not open"));
                exitCode = 1;
            } else {
                Say(QStringLiteral("ready"));
                QEventLoop done;
                bool editing = false;
                const auto run = [&](const QString &line) {
                    const QString command = line.section(' ', 0, 0);
                    const QString rest = line.section(' ', 1);
                    TfrmQuestionEdit *editor = dialogs.Editor;
                    if (command == QLatin1String("edit") && !editing) {
                        editing = true;
                        questions->RefreshData(nullptr);
                        questions->SetCurrentQuestion(rest.toInt());
                        main->Action("actEditQuestion")->trigger();
                        editing = false;
                        Say(QStringLiteral("edit ended"));
                    } else if (command == QLatin1String("type") && editor) {
                        editor->redQuestion->setFocus();
                        QTest::keyClick(editor->redQuestion, Qt::Key_End, Qt::ControlModifier);
                        QTest::keyClicks(editor->redQuestion, rest);
                        Say(QStringLiteral("typed"));
                    } else if (command == QLatin1String("ok") && editor) {
                        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
                    } else if (command == QLatin1String("cancel") && editor) {
                        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
                    } else if (command == QLatin1String("answer")) {
                        dialogs.Answers.push_back(rest.toInt());
                    } else if (command == QLatin1String("quit")) {
                        done.quit();
                    } else {
                        Say(QStringLiteral("refused command ") + line);
                    }
                };
                // Each command runs from the event loop, so that one that opens a window (which waits in a loop
                // of its own) leaves the next commands coming.
                QByteArray pending;
                QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
                QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
                    char buffer[4096];
                    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
                    if (got <= 0) {
                        input.setEnabled(false);
                        done.quit();
                        return;
                    }
                    pending.append(buffer, got);
                    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                        const QString line = QString::fromUtf8(pending.left(end)).trimmed();
                        pending.remove(0, end + 1);
                        QTimer::singleShot(0, main.get(), [&run, line] { run(line); });
                    }
                });
                done.exec();
            }
        }
        main->close();
        main.reset();
        modules.reset();
    }
    RemoveProgramHooks(*Defaults);
    Defaults.Replace(previous);
    return exitCode;
}

namespace
{

// A workstation process as the test drives it: what it said, line by line.
class TWorkstation
{
public:
    TWorkstation(const QString &user, const QStringList &arguments, const QStringList &wrapper)
        : fUser(user), fProcess(testsupport::StartTestChild("EditorWorkstation", arguments, wrapper))
    {
    }
    ~TWorkstation()
    {
        if (!fProcess || fProcess->state() == QProcess::NotRunning)
            return;
        Continue();
        Send("quit");
        if (!fProcess->waitForFinished(10000)) {
            fProcess->kill();
            fProcess->waitForFinished(5000);
        }
    }
    bool Started() const { return bool(fProcess); }
    void Send(const QString &command)
    {
        fProcess->write((command + QLatin1Char('\n')).toUtf8());
        fProcess->waitForBytesWritten(5000);
    }
    // The lines said until one that starts with one of the words given (that one included), within the
    // deadline; a failure names what was said meanwhile.
    QStringList Until(const QStringList &starts, const QDeadlineTimer &deadline)
    {
        QStringList said;
        while (!deadline.hasExpired()) {
            while (fProcess->canReadLine()) {
                const QString line = QString::fromUtf8(fProcess->readLine()).trimmed();
                said << line;
                if (std::any_of(starts.begin(), starts.end(), [&](const QString &s) { return line.startsWith(s); }))
                    return said;
            }
            if (fProcess->state() == QProcess::NotRunning)
                break;
            fProcess->waitForReadyRead(100);
        }
        ADD_FAILURE() << fUser.toStdString() << " did not say \"" << starts.join("\" or \"").toStdString()
                      << "\" in time; it said: " << said.join(" | ").toStdString();
        return said;
    }
    // Stopped as a suspended or sleeping machine stops, and let go on; only while it runs (a process id of 0
    // would signal the test's own process group).
    bool Stop() { return Signal(SIGSTOP); }
    bool Continue() { return Signal(SIGCONT); }

private:
    bool Signal(int signal)
    {
        return fProcess && fProcess->state() == QProcess::Running && fProcess->processId() > 0 &&
               ::kill(pid_t(fProcess->processId()), signal) == 0;
    }
    QString fUser;
    std::unique_ptr<QProcess> fProcess;
};

QStringList Messages(const QStringList &said)
{
    QStringList messages;
    for (const QString &line : said)
        if (line.startsWith(QLatin1String("message\t")))
            messages << line.mid(8);
    return messages;
}

class TwoWorkstations : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestBackend::PostgreSQL && !qEnvironmentVariableIsEmpty("TOLLHAVEN_TEST_PG")) {
            // Restarted and its sessions ended by the test: a server of its own, never the suite's.
            fServer = std::make_unique<TOwnPgServer>();
            ASSERT_TRUE(fServer->Why().isEmpty()) << fServer->Why().toStdString();
            for (const QString &user : {QStringLiteral("anna"), QStringLiteral("ben")})
                ASSERT_TRUE(fServer->AddUser(user)) << fServer->Why().toStdString();
            fSuiteServer = qgetenv("TOLLHAVEN_TEST_PG");
            qputenv("TOLLHAVEN_TEST_PG", fServer->Settings().toUtf8());
        }
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const QString &name : {QStringLiteral("anna"), QStringLiteral("ben")}) {
            TUser user;
            user.SetUserName(name);
            user.SetDescription(name);
            user.SetUserLevel(ulAuthor);
            user.SetPrivileges(DefaultUserPrivs(ulAuthor));
            user.SetPassword(kPassword);
            user.SaveToDatabase(MainConnection(), &user);
        }
        TovTable banks(dtADO);
        banks.SetTableName(QStringLiteral("banks"));
        TBank bank;
        bank.SetFileName(kBank);
        bank.SetName(QStringLiteral("Anatomy"));
        bank.SetStatus(bsActive);
        bank.SaveBank(&banks);
        TCategoryStore(MainConnection()).InsertRoot(kBank, QStringLiteral("Anatomy"));
        for (int n = 1; n <= 4; ++n) {
            auto q = NewStyleQuestion(qsSingleCA, 1, 4, n, kBank);
            q->SetTitle(QStringLiteral("Question %1").arg(n));
            q->SetStatus(qstActive);
            q->Text(0)->SetText(Rtf(QStringLiteral("Stem %1.").arg(n)));
            q->Categories().Add(QStringLiteral("1"));
            InsertQuestion(*q);
        }
    }
    void TearDown() override
    {
        fUsers.clear();
        if (fServer)
            ReopenAfterServerRestart();
        SchemaDbTest::TearDown();
        if (fServer) {
            qputenv("TOLLHAVEN_TEST_PG", fSuiteServer);
            fServer.reset();
        }
    }

    // A workstation of the user, logged on and in the bank, or none.
    TWorkstation *LogOn(const QString &user, int leaseSeconds, const QDeadlineTimer &deadline,
                        const QStringList &wrapper = {}, const QString &settings = {})
    {
        QStringList arguments;
        if (fServer)
            arguments << QStringLiteral("PostgreSQL") << (settings.isEmpty() ? fServer->Settings(user) : settings)
                      << DatabaseLocation();
        else
            arguments << QStringLiteral("SQLite") << DatabaseLocation();
        arguments << user << QString::number(leaseSeconds);
        fUsers.push_back(std::make_unique<TWorkstation>(user, arguments, wrapper));
        TWorkstation &w = *fUsers.back();
        EXPECT_TRUE(w.Started()) << user.toStdString();
        const QStringList said = w.Until({QStringLiteral("ready"), QStringLiteral("not ready")}, deadline);
        EXPECT_TRUE(Messages(said).isEmpty()) << user.toStdString() << ": " << said.join(" | ").toStdString();
        if (said.isEmpty() || said.last() != QLatin1String("ready")) {
            ADD_FAILURE() << user.toStdString() << " did not log on: " << said.join(" | ").toStdString();
            return nullptr;
        }
        return &w;
    }

    QString StoredStem(int number)
    {
        TQuestion stored;
        if (!TQuestionStore::Load(stored, kBank, number, llAll) || stored.Texts().empty())
            return QStringLiteral("<not stored>");
        return PlainText(stored.Text(0)->Text()).simplified();
    }

    // How many lines of the question's change history hold the text.
    int HistoryLines(int number, const QString &text)
    {
        TQuestion stored;
        if (!TQuestionStore::Load(stored, kBank, number, llAll))
            return -1;
        int lines = 0;
        for (int i = 0; i < stored.GetChanges().Count(); ++i)
            lines += stored.GetChanges()[i].contains(text) ? 1 : 0;
        return lines;
    }

    std::unique_ptr<TOwnPgServer> fServer;
    QByteArray fSuiteServer;
    std::vector<std::unique_ptr<TWorkstation>> fUsers;
};

// The line of "editor\t<state>\t<stem>" among what was said.
std::pair<QString, QString> EditorShown(const QStringList &said)
{
    for (const QString &line : said)
        if (line.startsWith(QLatin1String("editor\t")))
            return {line.section('\t', 1, 1), line.section('\t', 2)};
    return {};
}

// Ben's editor is open on a question when the server restarts, or when his server session is ended, or while his
// program runs where this machine cannot see its process: in a process-number namespace of its own, or on a
// cloned machine with the same host name and machine ID but another boot. His program still runs, so anna, who
// logs on after the first of these, is told he edits it and sees it read-only; his OK then saves what he typed,
// and the question opens for anna with his words in it.
TEST_P(TwoWorkstations, ALiveEditorKeepsItsLockWhateverTheServerOrItsPlaceAndItsSaveGoesIn)
{
    const QDeadlineTimer deadline(58000);
    enum class TFault { Restart, EndSession, None };
    struct TCase {
        const char *Name;
        TFault Fault;
        QStringList Wrapper;
    };
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString otherBoot = scratch.filePath("boot_id");
    ASSERT_TRUE(testsupport::WriteFileBytes(otherBoot, QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1()));
    // Its own mount namespace too, where another boot's ID is read.
    QStringList clonedMachine = OwnPidNamespace();
    clonedMachine.insert(1, QStringLiteral("--mount"));
    clonedMachine << "sh"
                  << "-c"
                  << "mount --bind \"$0\" /proc/sys/kernel/random/boot_id && exec \"$@\"" << otherBoot;
    std::vector<TCase> cases;
    if (fServer)
        cases = {{"restart", TFault::Restart, {}}, {"session ended", TFault::EndSession, {}}};
    const TFault elsewhere = fServer ? TFault::EndSession : TFault::None;
    if (QString why; !PidNamespacesRefused(&why))
        cases.insert(cases.end(), {{"another process-number namespace", elsewhere, OwnPidNamespace()},
                                   {"a cloned machine", elsewhere, clonedMachine}});
    else
        std::printf("not tried in other namespaces: %s\n", qPrintable(why));
    if (cases.empty())
        GTEST_SKIP() << "nothing to try on this database here";
    TWorkstation *anna = nullptr;
    int number = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString n = QString::number(++number);
        TWorkstation *ben = LogOn(QStringLiteral("ben"), 300, deadline, c.Wrapper);
        ASSERT_TRUE(ben);
        ben->Send("edit " + n);
        EXPECT_EQ(EditorShown(ben->Until({"editor\t"}, deadline)).first, "editable");
        ben->Send("type  ben's words " + n);
        ben->Until({"typed"}, deadline);
        if (c.Fault == TFault::Restart) {
            ASSERT_TRUE(fServer->Restart(0)) << fServer->Why().toStdString();
        } else if (c.Fault == TFault::EndSession) {
            ASSERT_GE(fServer->EndSessionsOf(QStringLiteral("ben")), 1) << fServer->Why().toStdString();
        }
        if (!anna) {
            anna = LogOn(QStringLiteral("anna"), 300, deadline);
            ASSERT_TRUE(anna);
        }
        anna->Send("edit " + n);
        QStringList said = anna->Until({"editor\t"}, deadline);
        EXPECT_EQ(EditorShown(said).first, "read-only");
        const QStringList told = Messages(said);
        ASSERT_EQ(told.size(), 1) << said.join(" | ").toStdString();
        EXPECT_TRUE(told[0].startsWith("This Question is being edited by ben.")) << told[0].toStdString();
        std::printf("%s: anna was told \"%s\"\n", c.Name, qPrintable(told[0]));
        anna->Send("cancel");
        anna->Until({"edit ended"}, deadline);

        // Ben's save, tried again as a message asks when his connection was found lost under it: the editor
        // comes back with his text, or the command ends with the question saved.
        const QStringList savedOrBack = {QStringLiteral("edit ended"), QStringLiteral("editor\t")};
        ben->Send("ok");
        QStringList benSaid = ben->Until(savedOrBack, deadline);
        for (int tries = 1; tries < 3 && benSaid.last().startsWith("editor\t"); ++tries) {
            EXPECT_EQ(EditorShown(benSaid.mid(benSaid.size() - 1)).second, "Stem " + n + ". ben's words " + n);
            ben->Send("ok");
            benSaid << ben->Until(savedOrBack, deadline);
        }
        ASSERT_EQ(benSaid.last(), "edit ended") << benSaid.join(" | ").toStdString();
        for (const QString &message : Messages(benSaid))
            EXPECT_TRUE(message.contains("could not be saved") || message.contains("were not saved"))
                << message.toStdString();
        std::printf("%s: ben was told \"%s\"\n", c.Name, qPrintable(Messages(benSaid).join("\" and \"")));
        EXPECT_EQ(StoredStem(number), "Stem " + n + ". ben's words " + n);

        anna->Send("edit " + n);
        const auto [state, stem] = EditorShown(anna->Until({"editor\t"}, deadline));
        EXPECT_EQ(state, "editable");
        EXPECT_EQ(stem, "Stem " + n + ". ben's words " + n);
        anna->Send("type  anna's words " + n);
        anna->Until({"typed"}, deadline);
        anna->Send("ok");
        said = anna->Until({"edit ended"}, deadline);
        EXPECT_TRUE(Messages(said).isEmpty()) << said.join(" | ").toStdString();
        EXPECT_EQ(StoredStem(number), "Stem " + n + ". ben's words " + n + " anna's words " + n);
        ben->Send("quit");
    }
}

// Ben's workstation stops with his editor open (suspended, the machine asleep) for longer than his lock's lease,
// and anna takes the question, as his lock has run out. When his program runs again while she still edits it, he
// is told at once that she took it, and his OK is refused with the same words; when she has saved it already, his
// OK is refused as a change she made after he opened it, and he keeps his text as a new question. What anna
// saved is what is stored either way, and ben's text is never lost without a word.
TEST_P(TwoWorkstations, AnEditorStoppedPastItsLeaseNeverSavesOverTheUserWhoTookItsQuestion)
{
    const QDeadlineTimer deadline(55000);
    constexpr int kLease = 2;
    TWorkstation *logged[] = {LogOn(QStringLiteral("ben"), kLease, deadline),
                              LogOn(QStringLiteral("anna"), 300, deadline)};
    ASSERT_TRUE(logged[0] && logged[1]);
    TWorkstation &ben = *logged[0];
    TWorkstation &anna = *logged[1];
    struct TCase {
        const char *Name;
        int Question;
        bool AnnaSavedFirst;
    };
    for (const TCase &c : {TCase{"anna still edits", 3, false}, TCase{"anna saved already", 4, true}}) {
        SCOPED_TRACE(c.Name);
        const QString n = QString::number(c.Question);
        ben.Send("edit " + n);
        EXPECT_EQ(EditorShown(ben.Until({"editor\t"}, deadline)).first, "editable");
        ben.Send("type  ben's words");
        ben.Until({"typed"}, deadline);

        ASSERT_TRUE(ben.Stop());
        QThread::msleep(kLease * 1000 + 1500);
        anna.Send("edit " + n);
        QStringList said = anna.Until({"editor\t"}, deadline);
        EXPECT_EQ(EditorShown(said).first, "editable") << said.join(" | ").toStdString();
        anna.Send("type  anna's words");
        anna.Until({"typed"}, deadline);
        const auto annaSaves = [&] {
            anna.Send("ok");
            const QStringList annaSaid = anna.Until({"edit ended"}, deadline);
            EXPECT_TRUE(Messages(annaSaid).isEmpty()) << annaSaid.join(" | ").toStdString();
            EXPECT_EQ(StoredStem(c.Question), "Stem " + n + ". anna's words");
        };
        if (c.AnnaSavedFirst)
            annaSaves();
        ASSERT_TRUE(ben.Continue());

        if (!c.AnnaSavedFirst) {
            said = ben.Until({"message\t"}, deadline);
            const QString taken = Messages(said).value(0);
            EXPECT_TRUE(taken.startsWith("Question " + n + " was taken by anna, who has been editing it since "))
                << taken.toStdString();
            EXPECT_TRUE(taken.contains("your changes cannot be saved over theirs")) << taken.toStdString();
            ben.Send("ok");
            said = ben.Until({"editor\t", "edit ended"}, deadline);
            EXPECT_EQ(Messages(said), QStringList{taken}) << said.join(" | ").toStdString();
            EXPECT_EQ(EditorShown(said),
                      std::make_pair(QStringLiteral("editable"), "Stem " + n + QStringLiteral(". ben's words")))
                << "his text stays in front of him";
            ben.Send("answer " + QString::number(mrNo)); // his typed words discarded
            ben.Send("cancel");
            ben.Until({"edit ended"}, deadline);
            annaSaves();
        } else {
            // Kept as a new question beside hers.
            ben.Send("answer " + QString::number(mrNo));
            ben.Send("ok");
            said = ben.Until({"edit ended"}, deadline);
            const QStringList told = Messages(said);
            ASSERT_EQ(told.size(), 1) << said.join(" | ").toStdString();
            EXPECT_TRUE(told[0].startsWith("Question " + n + " was changed by anna on ")) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("so your changes have not been saved")) << told[0].toStdString();
            EXPECT_EQ(StoredStem(5), "Stem " + n + ". ben's words");
        }
        EXPECT_EQ(StoredStem(c.Question), "Stem " + n + ". anna's words");
    }
}

// Ben's save reaches the server, which commits it, but the answer is lost on the way back (a network that drops
// the flow just then). His program learns from the server that the save went in and says nothing more than a
// save says; the question and its history line are stored once, and his next save goes in over it.
TEST_P(TwoWorkstations, ASaveWhoseCommitAnswerIsLostIsSaidAsTheServerKeptItAndStoredOnce)
{
    if (!fServer)
        GTEST_SKIP() << "only a server's answer can be lost on the way";
    const QDeadlineTimer deadline(55000);
    const QString settings = fServer->Settings(QStringLiteral("ben"));
    TServerProxy proxy(testsupport::ConnectionSetting(settings, "host"),
                       testsupport::ConnectionSetting(settings, "port").toInt());
    ASSERT_GT(proxy.Port(), 0);
    TWorkstation *ben = LogOn(QStringLiteral("ben"), 300, deadline, {},
                              QStringLiteral("host=127.0.0.1 port=%1 user=ben").arg(proxy.Port()));
    ASSERT_TRUE(ben);
    const QStringList savedOrBack = {QStringLiteral("edit ended"), QStringLiteral("editor\t")};
    for (const char *words : {" ben's words", " again"}) {
        SCOPED_TRACE(words);
        ben->Send("edit 1");
        EXPECT_EQ(EditorShown(ben->Until({"editor\t"}, deadline)).first, "editable");
        ben->Send(QStringLiteral("type ") + words);
        ben->Until({"typed"}, deadline);
        if (QLatin1String(words) == QLatin1String(" ben's words"))
            proxy.LoseAnswersAfter("COMMIT");
        ben->Send("ok");
        const QStringList said = ben->Until(savedOrBack, deadline);
        std::printf("%s: ben was told \"%s\"\n", words, qPrintable(Messages(said).join("\" and \"")));
        EXPECT_EQ(said.last(), "edit ended") << said.join(" | ").toStdString();
        EXPECT_TRUE(Messages(said).isEmpty()) << said.join(" | ").toStdString();
    }
    EXPECT_TRUE(proxy.AnswersLost());
    EXPECT_EQ(StoredStem(1), "Stem 1. ben's words again");
    EXPECT_EQ(HistoryLines(1, QStringLiteral("ben's change")), 2) << "each save's history line once";
}

TH_INSTANTIATE_DB_TEST(TwoWorkstations);

} // namespace
