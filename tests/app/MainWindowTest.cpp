// Starts the real main window offscreen on a temporary home: data link file, database, schema, log-on, views,
// actions, status bar and shut-down.
#include "app/AppData.h"
#include "app/CrashReport.h"
#include "app/Main.h"
#include "app/MainActions.h"
#include "app/Program.h"
#include "app/SideBar.h"
#include "app/Startup.h"
#include "app/StatusPanels.h"
#include "app/TollhavenUserChild.h"
#include "bankui/BankChild.h"
#include "bankui/BankOverview.h"
#include "bankui/BankOverviewOptions.h"
#include "bankui/CategoryChild.h"
#include "bankui/HigherWindows.h"
#include "bankui/Objectives.h"
#include "bankui/QuestionChild.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Audit.h"
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/Recordset.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "data/UdlFile.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "document/Reports.h"
#include "exam/ExamChild.h"
#include "exam/ExamQnChild.h"
#include "exam/ExamQnListModel.h"
#include "exam/ExamTemplate.h"
#include "exam/ManifestChild.h"
#include "exam/SubTestChild.h"
#include "exchange/delivery/ExchangeFileReader.h"
#include "exchange/office/DocxReader.h"
#include "exchange/office/DocxWriter.h"
#include "model/Bank.h"
#include "model/Category.h"
#include "model/CategoryStore.h"
#include "model/DisplayQuestion.h"
#include "model/Item.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "model/exam/Manifest.h"
#include "richtext/RichDocument.h"
#include "shell/Login.h"
#include "shell/OvDBGrid.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "shell/SharedActions.h"
#include "tests/app/AppTestEnv.h"
#include "tests/common/FixedClock.h"
#include "tests/dbsupport/LockSessions.h"
#include "tests/exam/ExamTestSupport.h"
#include "tests/exchange/statistics/StatsFileFixture.h"
#include "tests/model/QuestionTestSupport.h"
#include "tests/model/StyleTestSupport.h"
#include "util/DateTime.h"
#include "util/OvPaths.h"
#include "util/SysUtils.h"

#include "app/ToolbarImages.h"
#include "data/DbConnection.h"
#include "tests/common/TestSupport.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

namespace
{

// Returns the comment column of the audit rows in the order the query yields them, or an empty
// list if the select fails. The column is found by name because the select takes whole rows. The
// tests read the result by position, for instance the last two lines, or the part after a count
// taken earlier, so a change to the row order here would break them.
QStringList AuditLines()
{
    QStringList lines;
    QSqlQuery q(MainConnection());
    q.exec("SELECT comment FROM audit ORDER BY 1");
    if (!q.exec("SELECT * FROM audit"))
        return lines;
    const int col = q.record().indexOf("comment");
    while (q.next())
        lines << q.value(col).toString();
    return lines;
}

// Typed at the forced change in SetUp and again by every Restart. A test that changes the
// administrator's password can therefore not call Restart afterwards, since the log-on scripted
// there would be refused.
const QString kChosenPassword = "Fresh-Start1";

// Types the name into the bank details dialog and presses OK.
std::function<void(QDialog &)> NameNewBank(const QString &bankName)
{
    // The name is captured by value because the handler runs later, when the dialog opens, and the
    // caller's string may be gone by then. The edit's text is selected first so that the typed
    // letters replace whatever the dialog put there instead of being added to it.
    return [=](QDialog &d) {
        auto *name = d.findChild<QLineEdit *>("edtBankName");
        name->selectAll();
        QTest::keyClicks(name, bankName);
        d.findChild<QPushButton *>("btnOK")->click();
    };
}

// Runs the whole program inside one test: a settings object put behind the global Defaults, the
// main window, the data modules, and a script of dialog handlers and message answers. Handlers are
// queued before the step that opens the dialogs and are used up in the order given, so a test must
// queue them in the order the windows appear. SetUp performs a complete first start and leaves an
// administrator logged on in the banks view with no bank. Many tests end by checking that
// fDialogs.Problems() is empty.
class MainWindowTest : public ::testing::Test
{
protected:
    // From before the database is made, so "today" is one day for the whole test.
    TFixedClock fClock;
    // The order matters. The temporary home comes first because the link file and database are
    // created under it. The settings object must be in place before the hooks are installed on it.
    // The dialog script must be complete before Start, because the upgrade, the log-on and the
    // password change run during Start.
    void SetUp() override
    {
        TestHome();
        // The throttle is reached through a function and is not part of the fixture, so its state
        // can carry over from one test to the next. It is told of a success here and given a sleep
        // that returns at once, which keeps log-on delays out of the tests. TearDown takes that
        // sleep away again.
        LoginThrottle().Succeeded();
        LoginThrottle().SetSleep([](std::chrono::milliseconds) {});
        fDefaults = std::make_unique<TDefaults>();
        // Replace hands back the settings object that was in force. It is kept so that TearDown
        // can put it back before fDefaults is destroyed. Otherwise the global Defaults would be
        // left pointing at a dead object.
        fPrevious = Defaults.Replace(fDefaults.get());
        InstallProgramHooks(*Defaults);
        // A fresh database: the schema is installed through the upgrade dialog; it enforces log-on with the seeded
        // administrator, whose password has expired: the log-on dialog, then the new password, then the message
        // that tells when that one expires.
        fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnStart")->click(); })
            .DriveDialog(LogOnAs("Administrator", InitialAdministratorPassword()))
            .DriveDialog(ChoosePassword(QString(), kChosenPassword))
            .AnswerMessage(mrOK);
        Start();
    }
    // Undoes SetUp from the inside out. The window closes while Defaults still refers to this
    // test's settings, because closing saves the window geometry and writes audit lines. The hooks
    // then come off that same object, and only after that does the previous settings object
    // return.
    void TearDown() override
    {
        Stop();
        RemoveProgramHooks(*Defaults);
        LoginThrottle().SetSleep(nullptr);
        Defaults.Replace(fPrevious);
    }
    // Builds the window before the data modules and calls FormShow by hand after show(), since
    // that is the call that connects and logs on. The dialogs it needs must already be queued. The
    // assertion at the end leaves only this method, not the test that called it, so a caller runs
    // on after a failed start unless the framework stops it, as it does after SetUp.
    void Start()
    {
        fMain = std::make_unique<TfrmMain>();
        fModules = std::make_unique<TAppDataModules>();
        fMain->resize(1000, 700);
        fMain->show();
        fMain->FormShow();
        ASSERT_TRUE(Defaults->Connected);
    }
    // Closes the window only if it is still showing. A test that has closed it already gets no
    // second close, and a test that hides it first skips the saving that a close does. The modules
    // go after the window, and calling this again when both pointers are empty does no harm.
    void Stop()
    {
        if (fMain && !fMain->isHidden())
            fMain->close();
        fMain.reset();
        fModules.reset();
    }
    // A second start on the same database; the administrator logs on with the password chosen at the first.
    void Restart()
    {
        // The old window must be gone before its settings object is replaced, and the hooks are
        // taken off the old object before it is destroyed. The new TDefaults starts empty and
        // reads what was saved in the database, so changes made to Defaults in memory are lost
        // here unless SaveSettings was called first.
        Stop();
        RemoveProgramHooks(*Defaults);
        fDefaults = std::make_unique<TDefaults>();
        Defaults.Replace(fDefaults.get());
        InstallProgramHooks(*Defaults);
        // One dialog is enough on a later start: the database exists, so no upgrade window opens,
        // and the password chosen in SetUp has not expired, so no change is asked for.
        fDialogs.DriveDialog(LogOnAs("Administrator", kChosenPassword));
        Start();
    }
    // A bank that the next start opens as the last bank.
    void RestartWithBank(const QString &fileName, const QString &name)
    {
        // Stores the bank through the model, without the banks view, then names it as the last
        // bank in the saved settings. The restart reads that setting and opens the bank in the
        // questions view, so callers start with mvQuestions selected and a current bank. Unlike
        // OpenNewBank, this leaves no trace of a details dialog in the script.
        TBank bank(AppBankTable());
        bank.SetFileName(fileName);
        bank.SetName(name);
        bank.SaveBank(AppBankTable());
        Defaults->LastBank = fileName;
        Defaults->SaveSettings();
        Restart();
    }
    // A new bank made through the banks view, the only one, clicked and opened; the questions view, or null.
    TfrmQuestionChild *OpenNewBank(const QString &name)
    {
        TfrmBankChild *banks = fMain->BankChild();
        fDialogs.DriveDialog(NameNewBank(name));
        fMain->Action("actBankNew")->trigger();
        // Returns null unless the new bank is the single row, so this helper suits a test that has
        // no bank yet. The click below can then take row 0 without searching. The null result also
        // covers a details dialog that failed to store the bank.
        if (banks->dbgBanks->model()->rowCount() != 1)
            return nullptr;
        // A click on the middle of the first cell chooses the bank as a user would, which makes it
        // the current bank. The open action works on that bank.
        QTest::mouseClick(banks->dbgBanks->viewport(), Qt::LeftButton, {},
                          banks->dbgBanks->visualRect(banks->dbgBanks->model()->index(0, 0)).center());
        fMain->Action("actBankOpen")->trigger();
        return fMain->SelectedView() == mvQuestions ? fMain->QuestionChild() : nullptr;
    }
    // Categories of the bank ANATOMY, each numbered in order of the tree.
    struct TTreeCategory {
        // Level is the depth below the root, 0 for the root itself, and Parent is the number of
        // the category above, -1 for the root. For the tree Anatomy bank, Limbs, Hand the rows are
        // (1, 0, -1), (2, 1, 1) and (3, 2, 2).
        int Number, Level, Parent;
        // A bare pointer, so the characters must live until WriteAnatomyTree has run. String
        // literals do, and names built at run time need a container that outlives the call.
        const char *Name;
    };
    static void WriteAnatomyTree(const std::vector<TTreeCategory> &tree)
    {
        TCategoryStore store(MainConnection());
        for (const TTreeCategory &c : tree) {
            TCategory category;
            category.SetBank("ANATOMY");
            category.SetNumber(c.Number);
            category.SetLevel(c.Level);
            // The order is derived from the number, counted from 0: category 1 gets order 0 and
            // category 86 gets order 85. A tree must therefore be numbered from top to bottom as
            // it is to be shown, with children directly after their parent.
            category.SetOrder(c.Number - 1);
            category.SetParent(c.Parent);
            category.SetDescription(c.Name);
            category.SetStatus(csActive);
            store.Write(category);
        }
    }
    // The bank ANATOMY with the categories Anatomy bank (1), Limbs (2) under it and Hand (3) under Limbs, the
    // questions given as (number, category), and a new examination opened in the examination-questions view;
    // its number, or 0.
    int OpenExamOverTree(const std::vector<std::pair<int, int>> &questions)
    {
        // The bank and the restart come first, then the tree and the questions are written
        // straight to the database behind the running window. Item 30 of the side bar is the
        // examinations view. Two dialogs are accepted unchanged for the new examination, which
        // then has no questions. A result of 0 means that the examination-questions view did not
        // come up, so callers assert a number above 0.
        RestartWithBank("ANATOMY", "Anatomy bank");
        WriteAnatomyTree({{1, 0, -1, "Anatomy bank"}, {2, 1, 1, "Limbs"}, {3, 2, 2, "Hand"}});
        for (auto [number, category] : questions) {
            auto q = NewStyleQuestion(qsSingleCA, 1, 4, number, QStringLiteral("ANATOMY"));
            q->SetTitle(QStringLiteral("Anatomy %1").arg(number));
            q->SetStatus(qstActive);
            // The category is filed by its number written as text. A pair such as (3, 3) means
            // question 3 under Hand, and (5, 1) means question 5 under the root.
            q->Categories().Add(QString::number(category));
            InsertQuestion(*q);
        }
        fMain->sbMainItemClick(30);
        fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); })
            .DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); });
        fMain->Action("actExamNew")->trigger();
        auto *exams = dynamic_cast<TfrmExamChild *>(fMain->View("Exams"));
        const int examNo = exams ? exams->CurrentExam() : 0;
        // Stands for the update the program makes when idle. The enabled states of the actions are
        // brought up to date before the trigger, so that Open is judged by the examination just
        // created and not by the state before it. The second call below does the same for the view
        // that has just opened.
        fMain->MainActionListUpdate();
        fMain->Action("actExamOpen")->trigger();
        TfrmBaseChild *view = fMain->View("ExamQns");
        if (!view || !view->isVisible())
            return 0;
        fMain->MainActionListUpdate();
        return examNo;
    }
    // Lists the bank question numbers of an examination's working copy, which is stored as version
    // -1, in the order of their position. The result is empty when nothing is placed, and also
    // when the query fails.
    QList<int> ExamBankNumbers(int examNo)
    {
        QSqlQuery rows(MainConnection());
        rows.exec(QStringLiteral("SELECT bankqnno FROM examqn WHERE examno = %1 AND version = -1 ORDER BY examqnno")
                      .arg(examNo));
        QList<int> placed;
        while (rows.next())
            placed << rows.value(0).toInt();
        return placed;
    }
    // Returns a snapshot of the dialogs shown so far, without the message boxes and file choosers.
    // Tests compare sizes of two snapshots taken before and after a step, so a snapshot must be
    // taken again to see new dialogs.
    std::vector<TScriptedDialogService::TRecord> Dialogs() const
    {
        return fDialogs.RequestsOf(TScriptedDialogService::TKind::Dialog);
    }

    // Declared before the window so that it is destroyed after it. Dialogs that the window opens
    // while it is being taken down still find the script alive.
    TScriptedDialogService fDialogs;
    std::unique_ptr<TDefaults> fDefaults;
    // The settings object that was behind Defaults before this test. It belongs to someone else
    // and is only put back, not deleted.
    TDefaults *fPrevious = nullptr;
    std::unique_ptr<TfrmMain> fMain;
    std::unique_ptr<TAppDataModules> fModules;
};

// SetUp has already done the first start, so the body only inspects what it left behind: the link
// file, the database file, the seeded account, the state of the window and the record of dialogs.
// An extra dialog or message anywhere in the start shows up here as a wrong count.
TEST_F(MainWindowTest, FirstStartMakesTheLinkFileAndDatabaseAndLogsTheAdministratorOn)
{
    const QString udl = LocateUdlFile(QString(), false);
    ASSERT_TRUE(QFileInfo::exists(udl)) << udl.toStdString();
    TUdlFile file;
    file.LoadFromFile(udl);
    EXPECT_EQ(file.ProviderName(), "SQLite");
    EXPECT_TRUE(QFileInfo::exists(DefaultSqliteFile(UdlProductName())))
        << DefaultSqliteFile(UdlProductName()).toStdString();
    QSqlQuery q(MainConnection());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM admin WHERE username = 'Administrator'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(fMain->CurrentUser().UserName(), "Administrator");
    EXPECT_EQ(fMain->CurrentUser().UserLevel(), ulAdministrator);
    EXPECT_EQ(fMain->SelectedView(), mvBanks);
    EXPECT_EQ(fMain->sbMain->SelectedIndex(), 0);
    EXPECT_TRUE(Defaults->ForceLogon);
    EXPECT_EQ(Defaults->CurrentUserName(), "Administrator");
    EXPECT_TRUE(Defaults->IsAdministrator());
    EXPECT_EQ(fMain->UserStatus(), "Administrator (" + AppDatabaseName() + ")");
    // The real log-on dialog, then the forced change of the seeded password.
    const auto dialogs = Dialogs();
    // The exact count proves that no further window came up in between. The three are the schema
    // installation, the log-on and the forced change of password, in the order in which SetUp
    // queued them.
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].DialogName, "frmUpgrade");
    EXPECT_EQ(dialogs[1].DialogName, "frmLogin");
    EXPECT_EQ(dialogs[2].DialogName, "frmPassword");
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    // The expiry is today plus 30 days. Date() can be computed again here without a risk at
    // midnight because the fixture's clock was set up before the start and holds the day.
    EXPECT_EQ(messages[0].Text, "Your new password expires on " + FormatDateTime("d mmmm yyyy", Date() + 30) + ".");
    TUser stored;
    ASSERT_TRUE(stored.LoadFromDatabase(MainConnection(), "Administrator"));
    EXPECT_TRUE(stored.CheckPassword(kChosenPassword));
    // The seeded password must stop working at once. Loading the account afresh from the database
    // checks the stored row rather than the user object in memory.
    EXPECT_FALSE(stored.CheckPassword(InitialAdministratorPassword()));
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, TheFirstStartCopiesTheProgramsWordAndQtiTemplatesIntoTheDocumentsFolder)
{
    const QDir word(GetMyDocumentsFolder(true, QStringLiteral("Word Templates")));
    // One template per question style is looked up by the name the program itself gives it. Each
    // is then read with the same reader and splitter as an import, so a file that exists but
    // cannot be imported fails as well. The marker of the first part must match the style, for
    // example MTF for qsMultipleTF.
    for (TQuestionStyle style : {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended}) {
        const QString file = word.filePath(WordTemplateFileName(style));
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        // A template is a document the Word import reads: its style marker comes first.
        const TDocxDocument document(file);
        const std::vector<TWordPart> parts = SplitIntoParts(document.Paragraphs());
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(parts.front().Name, style == qsSingleCA     ? QStringLiteral("SCA")
                                      : style == qsMultipleTF ? QStringLiteral("MTF")
                                      : style == qsSingleTF   ? QStringLiteral("STF")
                                                              : QStringLiteral("EMQ"));
    }
    EXPECT_TRUE(
        QFileInfo::exists(QDir(GetMyDocumentsFolder(true, QStringLiteral("QTI"))).filePath("Question Example.xml")));
}

TEST_F(MainWindowTest, AuditTrailHoldsStartAndCloseLinesAndGeometryIsKept)
{
    // Auditing is saved as well as set, because Restart reads the settings from the database into
    // a new object.
    Defaults->AuditEnabled = true;
    Defaults->SaveSettings();
    Restart();
    const QStringList afterFirstClose = AuditLines();
    ASSERT_GE(afterFirstClose.size(), 2);
    // Only the tail is compared, since the first start and the close in Restart have written lines
    // of their own before. The two lines of the latest start must be the last ones so far.
    EXPECT_EQ(afterFirstClose.mid(afterFirstClose.size() - 2), QStringList({"Tollhaven started.", "User logged on."}));
    fMain->setGeometry(60, 70, 620, 450);
    // The resize is delivered through the event loop. The geometry is read after that, so that the
    // expected values are those the window really took, which may differ from the ones asked for.
    QCoreApplication::processEvents();
    const QRect kept = fMain->geometry();
    // Closed directly and not through Stop, because the window object and the connection are still
    // needed for the checks below. TearDown sees the window hidden and does not close it again.
    fMain->close();
    const QStringList lines = AuditLines();
    EXPECT_EQ(lines.mid(lines.size() - 4),
              QStringList({"Tollhaven started.", "User logged on.", "User logged off.", "Tollhaven closed."}));
    // A fresh settings object reads what the close saved.
    TDefaults reread;
    // This object went through no start of the program, so it is marked as connected by hand
    // before it loads the settings.
    reread.Connected = true;
    reread.LoadSettings(true);
    EXPECT_EQ(reread.MainWidth, kept.width());
    EXPECT_EQ(reread.MainHeight, kept.height());
    EXPECT_EQ(reread.MainLeft, kept.left());
}

TEST_F(MainWindowTest, ALogOnCancelledAtStartEndsTheProgramWithoutLoggingAnyoneOff)
{
    Defaults->AuditEnabled = true;
    Defaults->SaveSettings();
    Stop();
    // Reads the log-on table as one text per row: user, time of log-on, time of log-off. Comparing
    // two such lists shows whether a close has stamped anyone as logged off, whichever column
    // changed.
    auto stamps = [] {
        QStringList rows;
        QSqlQuery q(MainConnection());
        q.exec("SELECT [username], [login], [logout] FROM [login] ORDER BY [rid]");
        while (q.next())
            rows << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
        return rows;
    };
    // The start is written out here because Restart would queue a successful log-on. The steps are
    // otherwise the same: hooks off the old settings, a new settings object, hooks on, script,
    // window, modules, FormShow.
    RemoveProgramHooks(*Defaults);
    fDefaults = std::make_unique<TDefaults>();
    Defaults.Replace(fDefaults.get());
    InstallProgramHooks(*Defaults);
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnCancel")->click(); });
    fMain = std::make_unique<TfrmMain>();
    fModules = std::make_unique<TAppDataModules>();
    fMain->show();
    fMain->FormShow();
    ASSERT_TRUE(fMain->Terminated());
    // The list is taken after the cancelled log-on and before the close, so any difference comes
    // from the close alone. In the audit trail the start must remain the last line, with no
    // log-off and no closing line after it.
    const QStringList stampsBefore = stamps();
    fMain->close();
    EXPECT_EQ(stamps(), stampsBefore) << "nobody logged on, so nobody is stamped as logged off";
    const QStringList lines = AuditLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "Tollhaven started.");
}

TEST_F(MainWindowTest, TheSavedWindowComesBackOnTheScreenAndMaximisedOnlyWhenItWasSo)
{
    ASSERT_NE(fMain->screen(), nullptr);
    const QRect desktop = fMain->screen()->availableGeometry();
    // What the settings say before a start, and whether the window should come up maximised. The
    // cases are built from the size of the screen in use, so that off-screen and oversized windows
    // are so on any machine.
    struct Case {
        int left, top, width, height;
        TWindowState state;
        bool maximised;
    };
    const Case cases[] = {
        {40, 30, 700, 500, wsNormal, false},                                    // as it was saved
        {40, -300, 700, 500, wsNormal, false},                                  // title bar above the screen
        {desktop.right() + 200, 30, 700, 500, wsNormal, false},                 // right of the screen
        {0, 0, desktop.width() + 400, desktop.height() + 400, wsNormal, false}, // larger than the screen
        {40, 30, 700, 500, wsMaximized, true},
        {40, 30, 700, 500, wsMinimized, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height << " state "
                                        << int(c.state));
        Defaults->MainLeft = c.left;
        Defaults->MainTop = c.top;
        Defaults->MainWidth = c.width;
        Defaults->MainHeight = c.height;
        Defaults->MainWindowState = c.state;
        // Each case goes through the database: saved here, read by the new settings object in
        // Restart.
        Defaults->SaveSettings();
        // Closing would save the window as it is; hidden, it leaves what this case saved for the next start.
        fMain->hide();
        Restart();
        EXPECT_EQ(fMain->isMaximized(), c.maximised);
        // The geometry of a maximised window is decided by the window system, so the position and
        // size checks below apply to the normal windows alone.
        if (c.maximised)
            continue;
        const QRect g = fMain->geometry();
        // These checks hold for every normal case, whatever was saved: the top left corner lies on
        // the screen and the window is no larger than it. For a saved top of -300 the title bar
        // must have been brought back into reach.
        EXPECT_TRUE(desktop.contains(g.topLeft())) << g.x() << "," << g.y();
        EXPECT_LE(g.width(), desktop.width());
        EXPECT_LE(g.height(), desktop.height());
        EXPECT_GE(g.bottom(), desktop.top());
        // The exact size is expected only when the saved size is smaller than the screen in both
        // directions. A window of 700 x 500 keeps its size even if its position was off the
        // screen, while one 400 pixels larger than the screen is only held to the limits above.
        const bool fits = c.width < desktop.width() && c.height < desktop.height();
        if (fits) {
            EXPECT_EQ(g.size(), QSize(c.width, c.height));
        }
        // The saved position is expected back unchanged only if it was usable. The cases with a
        // top of -300 and with a left edge 200 pixels beyond the screen are left out, as they must
        // be moved. The minimised case is included: it comes back as a normal window at 40, 30.
        if (fits && c.top >= 0 && c.left < desktop.right()) {
            EXPECT_EQ(g.topLeft(), QPoint(c.left, c.top));
        }
    }
}

TEST_F(MainWindowTest, AFailedConnectionSaysWhyFirstAndADeclinedInstallationEndsQuietly)
{
    // The path is asked for while the program is running, before Stop, so that the link file can
    // be rewritten for the next start and removed for the one after.
    const QString udlFile = LocateUdlFile();
    Stop();
    TUdlFile udl;
    // A link file that names a server database instead of the local file. The start has to fail at
    // the connection, before any log-on, and so no dialog is queued for it.
    udl.SetProviderName("SQLOLEDB.1");
    udl.SetDataSource("EXAMSRV");
    udl.SetInitialCatalog("Tollhaven");
    udl.SaveToFile(udlFile);
    RemoveProgramHooks(*Defaults);
    fDefaults = std::make_unique<TDefaults>();
    Defaults.Replace(fDefaults.get());
    InstallProgramHooks(*Defaults);
    // The number of requests so far is the index of the next one. The request at that index is
    // therefore the first thing the user sees after the failed connection, and it must already
    // carry the reason.
    const size_t before = fDialogs.Requests().size();
    fDialogs.AnswerMessage(mrNo).AnswerMessage(mrNo); // not now; and no details of the closing message
    fMain = std::make_unique<TfrmMain>();
    fModules = std::make_unique<TAppDataModules>();
    fMain->show();
    fMain->FormShow();
    EXPECT_TRUE(fMain->Terminated());
    ASSERT_GT(fDialogs.Requests().size(), before);
    const auto &first = fDialogs.Requests()[before];
    EXPECT_TRUE(first.Text.startsWith("Cannot connect to Tollhaven database.")) << first.Text.toStdString();
    EXPECT_TRUE(first.Text.contains("SQL Server")) << "the reason comes in the first message";
    EXPECT_TRUE(first.Text.endsWith("Do you want to configure the connection now?"));

    // A new database whose installation the user quits: that is the end, with no messages piled on top.
    Stop();
    // Both files have to go. With the link file or the database left in place the next start would
    // not be a first one, and the installation dialog would not be offered.
    QFile::remove(udlFile);
    QFile::remove(DefaultSqliteFile("Tollhaven"));
    RemoveProgramHooks(*Defaults);
    fDefaults = std::make_unique<TDefaults>();
    Defaults.Replace(fDefaults.get());
    InstallProgramHooks(*Defaults);
    // Rejecting the dialog is what closing its window does. No message answer is queued, and the
    // number of messages must be the same afterwards.
    fDialogs.DriveDialog([](QDialog &d) { d.reject(); });
    const size_t messagesBefore = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
    fMain = std::make_unique<TfrmMain>();
    fModules = std::make_unique<TAppDataModules>();
    fMain->show();
    fMain->FormShow();
    EXPECT_TRUE(fMain->Terminated());
    EXPECT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), messagesBefore)
        << "no message after the installation was quit";
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, TheMasterRowStaysUndeletableAndSelectedWhenTheToolbarLabelsChange)
{
    Defaults->ForceLogon = true;
    // A second account is needed so that a deletable row stands next to the master account's row.
    TUser jdoe;
    jdoe.SetUserName("jdoe");
    jdoe.SetDescription("Jane Doe");
    jdoe.SetPassword("Secret-Pass1");
    jdoe.SaveToDatabase(MainConnection(), &fMain->CurrentUser());
    fMain->actViewUsersExecute(nullptr);
    TTollhavenUserChildForm *view = fMain->UserChild();
    ASSERT_NE(view, nullptr);
    QTableView *grid = view->dbgUsers;
    int master = -1, other = -1;
    // The conditional yields one of the two variables, and the row number is assigned to it. With
    // two accounts in the grid, both end up with a row, and the assertions below catch a missing
    // one.
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        (grid->model()->index(row, 0).data().toString() == "Administrator" ? master : other) = row;
    ASSERT_GE(master, 0);
    ASSERT_GE(other, 0);
    // Each row goes through three changes of the toolbar: labels switched, switched back, and the
    // Options dialog accepted. After each of them the selection or the state of Delete could be
    // lost, because the buttons are laid out anew. The second trigger also returns the labels to
    // where they were for the next pass.
    for (int row : {master, other}) {
        SCOPED_TRACE(row == master ? "master row" : "another row");
        grid->selectRow(row);
        fMain->MainActionListUpdate();
        const bool deletable = fMain->Action("actDeleteUser")->isEnabled();
        EXPECT_EQ(deletable, row != master);
        fMain->Action("actViewLabels")->trigger();
        fMain->MainActionListUpdate();
        EXPECT_EQ(grid->selectionModel()->selectedRows().value(0).row(), row) << "the selection is kept";
        EXPECT_EQ(fMain->Action("actDeleteUser")->isEnabled(), deletable);
        fMain->Action("actViewLabels")->trigger();
        fMain->MainActionListUpdate();
        EXPECT_EQ(fMain->Action("actDeleteUser")->isEnabled(), deletable);
        fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); });
        fMain->Action("actOptions")->trigger();
        fMain->MainActionListUpdate();
        // After Options the selected row is read again instead of being taken for granted. The
        // rule checked is that the master row, if it is the one selected, cannot be deleted.
        if (grid->selectionModel()->selectedRows().value(0).row() == master) {
            EXPECT_FALSE(fMain->Action("actDeleteUser")->isEnabled()) << "after Options";
        }
    }
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, UsersViewSwitchFollowsTheProtocol)
{
    Defaults->ForceLogon = true; // the users view is offered only with enforced log-on or the right to edit users
    bool sawChanging = false;
    // The callback runs in the middle of the switch, the one moment when Changing() is true and
    // the side bar is disabled. It clicks another item from inside, which must move the selection
    // to index 2 without starting a second switch within the first.
    fMain->DuringViewChange = [&] {
        sawChanging = fMain->Changing();
        EXPECT_FALSE(fMain->sbMain->isEnabled());
        // A click on the side bar during the switch moves only the selection.
        fMain->sbMainItemClick(30);
        EXPECT_EQ(fMain->sbMain->SelectedIndex(), 2);
        EXPECT_TRUE(fMain->Changing());
    };
    fMain->actViewUsersExecute(nullptr);
    // Guards against a callback that was not called: without it the expectations inside the
    // callback could be skipped and the test would still pass.
    EXPECT_TRUE(sawChanging);
    EXPECT_FALSE(fMain->Changing());
    EXPECT_TRUE(fMain->sbMain->isEnabled());
    ASSERT_NE(fMain->UserChild(), nullptr);
    EXPECT_EQ(fMain->ActiveChild(), static_cast<TfrmBaseChild *>(fMain->UserChild()));
    EXPECT_EQ(fMain->UserChild()->parentWidget(), fMain->pnlDock);
    // The shared users view, listing the accounts, with the main window's user commands on its toolbar.
    const QAbstractItemModel *rows = fMain->UserChild()->dbgUsers->model();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data().toString(), "Administrator");
    EXPECT_TRUE(fMain->UserChild()->tbUser->actions().contains(fMain->Action("actNewUser")));
    // The selection moved by the click stays; the view shown is the users view.
    EXPECT_EQ(fMain->SelectedView(), mvExaminations);
    // The callback refers to a local variable and expects the selection made by its own click. It
    // is removed before the next switch, where neither would fit.
    fMain->DuringViewChange = nullptr;
    // Another view closes the users view.
    fMain->actViewBanksExecute(nullptr);
    EXPECT_TRUE(fMain->UserChild()->isHidden());
    EXPECT_EQ(fMain->ActiveChild(), static_cast<TfrmBaseChild *>(fMain->BankChild()));
    EXPECT_EQ(fMain->SelectedView(), mvBanks);
}

TEST_F(MainWindowTest, BanksViewIsDockedBindsTheBankActionsAndOpensIntoTheQuestionsView)
{
    // A fresh database has no bank: the user starts in the banks view, docked into the main panel.
    TfrmBankChild *banks = fMain->BankChild();
    ASSERT_NE(banks, nullptr);
    EXPECT_EQ(fMain->SelectedView(), mvBanks);
    EXPECT_EQ(banks->parentWidget(), fMain->pnlDock);
    EXPECT_TRUE(banks->isVisible());
    EXPECT_EQ(fMain->ActiveChild(), static_cast<TfrmBaseChild *>(banks));
    EXPECT_EQ(fMain->CurrentBank(), nullptr);
    EXPECT_EQ(banks->dbgBanks->model()->rowCount(), 0);
    fMain->MainActionListUpdate();
    EXPECT_FALSE(fMain->Action("actBankOpen")->isEnabled());
    EXPECT_FALSE(fMain->Action("actViewQuestions")->isEnabled());
    EXPECT_TRUE(fMain->Menu("mnuBank")->menuAction()->isVisible());
    // The questions view's menu belongs to that view alone, however often its commands were brought up to date
    // while it was hidden.
    fMain->QuestionChild()->RefreshData(nullptr);
    EXPECT_FALSE(fMain->Menu("mnuQuestion")->menuAction()->isVisible());
    EXPECT_TRUE(banks->tbBank->actions().contains(fMain->Action("actBankOpen")));

    // The user creates the first bank through the details dialog; it becomes the current bank.
    ASSERT_TRUE(fMain->Action("actBankNew")->isEnabled());
    fDialogs.DriveDialog(NameNewBank("Anatomy"));
    fMain->Action("actBankNew")->trigger();
    ASSERT_EQ(banks->dbgBanks->model()->rowCount(), 1) << fDialogs.Problems().join("; ").toStdString();
    // A refresh reads the list from the database again. The row must still be there, which shows
    // that the bank was stored and not merely added to the grid.
    fMain->Action("actRefresh")->trigger();
    ASSERT_EQ(banks->dbgBanks->model()->rowCount(), 1);
    QTest::mouseClick(banks->dbgBanks->viewport(), Qt::LeftButton, {},
                      banks->dbgBanks->visualRect(banks->dbgBanks->model()->index(0, 0)).center());
    ASSERT_NE(fMain->CurrentBank(), nullptr);
    EXPECT_EQ(fMain->CurrentBank(), banks->CurrentBank());
    // The file name is taken from the name typed in the dialog, in capitals: Anatomy becomes
    // ANATOMY. It is this name that the settings keep as the last bank.
    EXPECT_EQ(fMain->CurrentBank()->FileName(), "ANATOMY");
    EXPECT_EQ(Defaults->LastBank, "ANATOMY");
    fMain->MainActionListUpdate();
    EXPECT_TRUE(fMain->Action("actViewQuestions")->isEnabled());
    ASSERT_TRUE(fMain->Action("actBankOpen")->isEnabled());

    // Open (Enter in the grid) hands the bank to the questions view; the banks view and its commands are gone
    // meanwhile.
    fMain->activateWindow();
    // Key presses go through the shortcut handling of the active window, so the test waits for the
    // window to become active before it sends Enter. The next line makes sure that the key is the
    // open command's at this moment.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fMain.get()));
    ASSERT_EQ(fMain->Dispatcher().Target(QKeySequence(Qt::Key_Return)), fMain->Action("actBankOpen"));
    QTest::keyClick(banks->dbgBanks, Qt::Key_Return);
    EXPECT_EQ(fMain->SelectedView(), mvQuestions);
    EXPECT_TRUE(banks->isHidden());
    EXPECT_EQ(fMain->CurrentBank()->FileName(), "ANATOMY");
    EXPECT_FALSE(fMain->Menu("mnuBank")->menuAction()->isVisible());
    EXPECT_TRUE(fMain->Menu("mnuQuestion")->menuAction()->isVisible());
    fMain->MainActionListUpdate();
    EXPECT_FALSE(fMain->Action("actBankOpen")->isEnabled());
    // The side bar brings the banks view back with the bank still selected.
    fMain->sbMainItemClick(10);
    EXPECT_TRUE(banks->isVisible());
    EXPECT_FALSE(fMain->Menu("mnuQuestion")->menuAction()->isVisible());
    EXPECT_EQ(banks->CurrentRowFileName(), "ANATOMY");
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, StatusPanelsShareTheBarAndCancelPanelTakesOnlyLeftClicks)
{
    // The bar is held at 1000 pixels so that the panel widths can be given as numbers. With the
    // Cancel panel, 598 and 322 add up to 920 and are 65 and 35 per cent of it, which leaves the
    // last 80 pixels for Cancel. Without it the same shares of 1000 are 650 and 350.
    fMain->statStatus->setFixedWidth(1000);
    fMain->SetCanCancel(true);
    ASSERT_EQ(fMain->statStatus->PanelCount(), 3);
    EXPECT_EQ(fMain->statStatus->Panel(0).Width, 598);
    EXPECT_EQ(fMain->statStatus->Panel(1).Width, 322);
    EXPECT_EQ(fMain->statStatus->Panel(2).Text, "Cancel");
    int cancels = 0;
    fMain->OnCancel = [&](QObject *sender) {
        ++cancels;
        EXPECT_EQ(sender, fMain.get());
    };
    // The second argument is the horizontal position of the click. At 990 it falls in the Cancel
    // panel, which begins at 920, and at 500 in the first panel. Only the left click at 990 may
    // cancel, so the counter ends at 1 although three clicks were made.
    fMain->statStatusClick(Qt::RightButton, 990);
    EXPECT_FALSE(fMain->IsCancelled());
    fMain->statStatusClick(Qt::LeftButton, 500);
    EXPECT_FALSE(fMain->IsCancelled());
    fMain->statStatusClick(Qt::LeftButton, 990);
    EXPECT_TRUE(fMain->IsCancelled());
    EXPECT_EQ(cancels, 1);
    fMain->SetCanCancel(false);
    EXPECT_EQ(fMain->statStatus->PanelCount(), 2);
    EXPECT_EQ(fMain->statStatus->Panel(0).Width, 650);
    EXPECT_EQ(fMain->statStatus->Panel(1).Width, 350);
}

TEST_F(MainWindowTest, ActionsFollowLogOnEnforcementRightsAndVisibleViews)
{
    // The inputs are the enforcement of log-on, the level of the user and the backup right, and
    // the outputs are the three commands. Without enforcement a viewer gets options and
    // maintenance, as nobody is told apart. With it an author gets neither, but the backup right
    // alone brings maintenance back.
    struct Case {
        bool forceLogon;
        TUserLevel level;
        bool canBackup;
        bool options, maintenance, logOff;
    };
    const Case cases[] = {
        {false, ulViewer, false, true, true, false},
        {true, ulAdministrator, false, true, true, true},
        {true, ulAuthor, false, false, false, true},
        {true, ulAuthor, true, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "force " << c.forceLogon << " level " << c.level);
        Defaults->ForceLogon = c.forceLogon;
        fMain->CurrentUser().SetUserLevel(c.level);
        // The level gives the default rights, and the backup right is then overridden for the
        // case. Level and rights are set separately on the user, so both have to be given before
        // SetActions reads them.
        TUserPrivs rights = DefaultUserPrivs(c.level);
        rights.CanBackup = c.canBackup;
        fMain->CurrentUser().SetPrivileges(rights);
        fMain->SetActions();
        EXPECT_EQ(fMain->Action("actOptions")->isVisible(), c.options);
        EXPECT_EQ(fMain->Action("actDatabaseMaintenance")->isVisible(), c.maintenance);
        EXPECT_EQ(fMain->Action("actLogOff")->isVisible(), c.logOff);
        EXPECT_EQ(fMain->Action("actViewUsers")->isVisible(), c.logOff);
        // Item 3 of the side bar is Users. It is not removed without enforcement, but emptied: no
        // caption, no icon and disabled, so that the other items keep their index.
        EXPECT_EQ(fMain->sbMain->ItemEnabled(3), c.forceLogon);
        EXPECT_EQ(fMain->sbMain->ItemHasIcon(3), c.forceLogon);
        EXPECT_EQ(fMain->sbMain->ItemCaption(3), c.forceLogon ? "Users" : "");
    }
    // A view's action that its view enabled goes off again while the view is not showing.
    fMain->Action("actNewUser")->setEnabled(true);
    fMain->MainActionListUpdate();
    EXPECT_FALSE(fMain->Action("actNewUser")->isEnabled());
    Defaults->ForceLogon = true;
    fMain->actViewUsersExecute(nullptr);
    fMain->Action("actNewUser")->setEnabled(true);
    fMain->MainActionListUpdate();
    EXPECT_TRUE(fMain->Action("actNewUser")->isEnabled());
}

TEST_F(MainWindowTest, CaptionsFollowTheVocabulary)
{
    // Changing the label in the settings does not alter the window by itself. SetActions rebuilds
    // the captions from it, with the plural made by adding an s: Module gives Modules in the
    // action, the side bar and the status tip.
    Defaults->BankLabel = "Module";
    fMain->SetActions();
    EXPECT_EQ(ActionCaption(fMain->Action("actViewBanks")), "&Modules");
    EXPECT_EQ(fMain->sbMain->ItemCaption(0), "Modules");
    EXPECT_EQ(fMain->Action("actViewBanks")->statusTip(), "View list of Modules");
    EXPECT_EQ(fMain->Menu("mnuBank")->title(), "&Module");
    // The examinations view is always offered; the right is checked when it is asked for.
    Defaults->ExamLabel = "Assessment";
    fMain->SetActions();
    EXPECT_TRUE(fMain->Action("actViewExams")->isEnabled());
    EXPECT_TRUE(fMain->sbMain->ItemEnabled(2));
    EXPECT_EQ(ActionCaption(fMain->Action("actViewExams")), "&Assessments");
    // The statistics import works on the questions or examinations of a bank: it is off in the banks view.
    fMain->MainActionListUpdate();
    EXPECT_NE(fMain->SelectedView(), mvQuestions);
    EXPECT_FALSE(fMain->Action("actImportStats")->isEnabled());
}

// The category pane keeps its tree as the user left it when the questions view is left and come back to, and after a
// restart it opens on the category used last with the categories that were opened out open again (one removed
// meanwhile passed over without a word), the category in view below a long opened-out part.
TEST_F(MainWindowTest, TheCategoryPaneComesBackAsLeftAndAfterARestartOnTheCategoryUsedLast)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    // Four named categories come first: Limbs under the root, Hand under Limbs and Finger under
    // Hand. Each number is also the place in the tree, which WriteAnatomyTree turns into the
    // order.
    std::vector<TTreeCategory> tree{
        {1, 0, -1, "Anatomy bank"}, {2, 1, 1, "Limbs"}, {3, 2, 2, "Hand"}, {4, 3, 3, "Finger"}};
    std::vector<QByteArray> bones;
    // The tree entries keep bare pointers to these strings, so the strings have to live until the
    // tree is written. The loop adds the numbers 5 to 84, which are exactly the 80 places
    // reserved, so the vector does not move while it is being filled.
    bones.reserve(80);
    for (int n = 5; n <= 84; ++n) {
        bones.push_back("Bone " + QByteArray::number(n));
        // Eighty children of Limbs at level 2. Once Limbs is open they push Head and Eye far below
        // the top of the pane, which is what makes the later check of the scroll position mean
        // something.
        tree.push_back({n, 2, 2, bones.back().constData()});
    }
    tree.push_back({85, 1, 1, "Head"});
    tree.push_back({86, 2, 85, "Eye"});
    WriteAnatomyTree(tree);
    // The first restart opened the bank before the tree existed. The second makes the pane read
    // the tree that has just been written.
    Restart();
    ASSERT_EQ(fMain->SelectedView(), mvQuestions);
    TfrmCategoryChild *pane = fMain->CategoryChild();
    QTreeWidget *view = pane->tvwCategories;
    // Finds a category by its exact text at any depth, or gives null. The lambda refers to the
    // variable view and not to the widget it holds now, so after each restart it searches the new
    // tree as soon as view has been assigned again.
    const auto node = [&](const char *name) {
        const auto found = view->findItems(QString::fromLatin1(name), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    };
    const auto inView = [&](const char *name) {
        return view->viewport()->rect().contains(view->visualItemRect(node(name)));
    };
    // Names the opened categories in a fixed order, joined by spaces, so that one comparison
    // covers them all. The null check lets it run after Hand has been removed from the tree.
    const auto opened = [&] {
        QStringList names;
        for (const char *name : {"Anatomy bank", "Limbs", "Hand", "Head"})
            if (node(name) && node(name)->isExpanded())
                names << QString::fromLatin1(name);
        return names.join(QLatin1Char(' ')).toStdString();
    };
    // The user opens Limbs, Hand and Head out and clicks Eye.
    ASSERT_TRUE(node("Limbs") && node("Hand") && node("Head"));
    node("Limbs")->setExpanded(true);
    node("Hand")->setExpanded(true);
    node("Head")->setExpanded(true);
    // The layout of the newly opened branches has to be done before Eye is scrolled to and its
    // rectangle is used for the click. Otherwise the click could land on another row.
    QApplication::processEvents();
    view->scrollToItem(node("Eye"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(node("Eye")).center());
    ASSERT_EQ(pane->CurrentCategory(), 86);

    // Leaving the questions view for the examinations view and coming back keeps the same widgets,
    // so pane and view stay valid here. This is different after a restart further down.
    fMain->Action("actViewExams")->trigger();
    fMain->Action("actViewQuestions")->trigger();
    ASSERT_EQ(fMain->SelectedView(), mvQuestions);
    EXPECT_EQ(pane->CurrentCategory(), 86);
    EXPECT_EQ(view->currentItem(), node("Eye"));
    EXPECT_EQ(opened(), "Anatomy bank Limbs Hand Head") << "the opened parts are open again";
    EXPECT_EQ(fMain->QuestionChild()->CurrentCategory(), 86) << "the list shows that category";

    // The count of messages before the restarts. It must not change, since a remembered category
    // that no longer exists is to be passed over silently.
    const size_t messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
    for (bool handRemoved : {false, true}) {
        SCOPED_TRACE(handRemoved ? "after Hand was removed" : "after a restart");
        if (handRemoved) {
            // Finger is deleted before Hand, the child before its parent, so that no category is
            // left pointing at a missing one. This happens while the program is running. The next
            // restart then finds Hand among the remembered categories but not in the table.
            TCategoryStore(MainConnection()).DeleteRow(QStringLiteral("ANATOMY"), 4);
            TCategoryStore(MainConnection()).DeleteRow(QStringLiteral("ANATOMY"), 3);
        }
        Restart();
        ASSERT_EQ(fMain->SelectedView(), mvQuestions);
        // The restart has destroyed the old window with its pane. Both pointers must be fetched
        // anew before node, inView and opened are used again.
        pane = fMain->CategoryChild();
        view = pane->tvwCategories;
        QApplication::processEvents();
        EXPECT_EQ(pane->CurrentCategory(), 86);
        EXPECT_EQ(view->currentItem(), node("Eye"));
        EXPECT_EQ(opened(), handRemoved ? "Anatomy bank Limbs Head" : "Anatomy bank Limbs Hand Head");
        EXPECT_TRUE(inView("Eye")) << "the category shown is scrolled into view below the opened Limbs";
        EXPECT_EQ(fMain->QuestionChild()->CurrentCategory(), 86);
        EXPECT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), messages) << "without a word";
        // When the environment variable names a folder, a picture of the window is saved there for
        // looking at. The pictures are not compared with anything, and without the variable the
        // step is skipped.
        if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
            fMain->grab().save(QDir(dir).filePath(handRemoved ? "category-pane-after-removal.png"
                                                              : "category-pane-after-restart.png"));
    }
}

TEST_F(MainWindowTest, ImportStatisticsOfTheToolsMenuOpensDefineExaminationOnTheChosenFile)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    ASSERT_EQ(fMain->SelectedView(), mvQuestions);
    fMain->MainActionListUpdate();
    ASSERT_TRUE(fMain->Action("actImportStats")->isEnabled());
    QTemporaryDir dir;
    TExpWriter w;
    w.Header();
    // The file describes examination 31 with two questions. Each question is written as a question
    // record, then its style's record, then its items, and the calls have to keep that order
    // because the writer appends to one buffer.
    w.Exam(31, "14/06/2026", "Mock Finals", 2);
    for (int q = 1; q <= 2; ++q) {
        // The number in the bank is 10 + q, so the questions are 11 and 12. The 12 is the value
        // looked for later in the second row of the dialog's grid.
        w.Question(q, "", 10 + q, 1, 0, 1, 5, 1, 20);
        w.SCAQuestion(q, 0, 0.5f, 0.2f, 0.1f);
        w.SCAItem(q, 1, 20, 1, 2, 3, 11, 0.2f, 55);
    }
    const QString path = dir.filePath("mock.exp");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(w.Data);
    file.close();
    QStringList seen;
    // The handler collects what the dialog shows and leaves the comparison to the test, where a
    // difference prints the whole list. A missing grid gives -1 and an empty text instead of a
    // crash. Cancel ends the dialog, so nothing is imported.
    fDialogs.AnswerFile({path}).DriveDialog([&seen](QDialog &d) {
        auto *grid = d.findChild<QTableWidget *>("sgdQuestions");
        seen << d.windowTitle() << d.findChild<QLineEdit *>("edtNumber")->text()
             << d.findChild<QLineEdit *>("edtDescription")->text()
             << d.findChild<QComboBox *>("cbxBanks")->currentText() << QString::number(grid ? grid->rowCount() : -1)
             << (grid ? grid->item(1, 1)->text() : QString());
        if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
            d.grab().save(QDir(dir).filePath("define-examination.png"));
        d.findChild<QPushButton *>("btnCancel")->click();
    });
    fMain->Action("actImportStats")->trigger();
    const auto files = fDialogs.RequestsOf(TScriptedDialogService::TKind::File);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.back().Text, "Ferncast/Ridgecast/KTR Export Files");
    EXPECT_EQ(seen, (QStringList{"Define " + Defaults->ExamLabel, "31", "Mock Finals", "Anatomy bank", "2", "12"}));
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, ExaminationsViewIsReachedFromTheSideBarAndTheViewMenuAndCreatesAnExamination)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    // The examinations view is reached with a bank open, since the new examination is made for the
    // current setting of the program. An empty grid first makes sure that the row found later is
    // the new one.
    ASSERT_NE(fMain->CurrentBank(), nullptr);
    fMain->sbMainItemClick(30);
    EXPECT_EQ(fMain->SelectedView(), mvExaminations);
    TfrmBaseChild *view = fMain->View("Exams");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(fMain->ActiveChild(), view);
    EXPECT_EQ(view->parentWidget(), fMain->pnlDock);
    EXPECT_TRUE(fMain->Menu("mnuExam")->menuAction()->isVisible());
    auto *grid = view->findChild<TOvDBGrid *>("dbgExams");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ASSERT_TRUE(fMain->Action("actExamNew")->isEnabled());
    // Creating an examination takes two windows: one that asks for the name and one to edit the
    // new examination. The second is accepted unchanged.
    fDialogs
        .DriveDialog([](QDialog &d) {
            if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
                d.grab().save(dir + "/exam-new.png");
            auto *name = d.findChild<QLineEdit *>("edtName");
            name->selectAll();
            QTest::keyClicks(name, "Anatomy finals");
            d.findChild<QPushButton *>("btnOK")->click();
        })
        .DriveDialog([](QDialog &d) {
            if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
                d.grab().save(dir + "/exam-edit.png");
            d.findChild<QPushButton *>("btnOK")->click();
        });
    fMain->Action("actExamNew")->trigger();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    // Column 7 of the grid holds the examination's name. A change to the order of the columns has
    // to be followed here.
    EXPECT_EQ(grid->model()->index(0, 7).data().toString(), "Anatomy finals");
    EXPECT_TRUE(fMain->Action("actExamLock")->isEnabled());
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        fMain->grab().save(dir + "/exams-view.png");
    // Another view hides it and its menu; the View menu brings it back with the examination listed.
    fMain->Action("actViewBanks")->trigger();
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(fMain->Menu("mnuExam")->menuAction()->isVisible());
    // The view's commands go off at the idle update and not at the moment the view is hidden, so
    // the update is run before the check.
    fMain->MainActionListUpdate();
    EXPECT_FALSE(fMain->Action("actExamLock")->isEnabled());
    fMain->Action("actViewExams")->trigger();
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(fMain->ActiveChild(), view);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_TRUE(fMain->Action("actExamLock")->isEnabled());
}

// Ctrl+Shift+S is the key of three commands (bank Save As, question Duplicate, examination Save as); only the
// command of the view on show may take it, so the key reaches the shown view's command and no other. The bank's
// Save As is never shown, yet keeps its key.
TEST_F(MainWindowTest, CtrlShiftSReachesTheCommandOfTheViewOnShow)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    ASSERT_NE(fMain->CurrentBank(), nullptr);
    QApplication::setActiveWindow(fMain.get());
    fMain->sbMainItemClick(10);
    fMain->MainActionListUpdate();
    // The action is invisible yet must answer its key, so the following press shows that being
    // hidden does not take a command out of the shortcut handling here.
    ASSERT_FALSE(fMain->Action("actBankSaveAs")->isVisible());
    {
        const size_t before = Dialogs().size();
        // The dialog is ended with Cancel because only its name matters. The count of dialogs has
        // to grow by exactly one, so that two commands answering the same key would be noticed.
        fDialogs.DriveDialog([](QDialog &d) { d.done(mrCancel); });
        QTest::keyClick(fMain.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        const auto after = Dialogs();
        ASSERT_EQ(after.size(), before + 1);
        EXPECT_EQ(after.back().DialogName, "frmBankSave");
    }
    fMain->sbMainItemClick(30);
    fDialogs
        .DriveDialog([](QDialog &d) {
            auto *name = d.findChild<QLineEdit *>("edtName");
            name->selectAll();
            QTest::keyClicks(name, "Anatomy finals");
            d.findChild<QPushButton *>("btnOK")->click();
        })
        .DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); });
    fMain->Action("actExamNew")->trigger();
    fMain->MainActionListUpdate();
    QApplication::setActiveWindow(fMain.get());
    // Presses the shared key and returns the name of the one dialog it opened, or an empty string
    // if none or more than one came up. A handler is queued only when a dialog is expected. Queued
    // without need, it would stay in the script and be given to a later dialog.
    const auto pressed = [&](bool expectDialog) {
        const size_t before = Dialogs().size();
        if (expectDialog)
            fDialogs.DriveDialog([](QDialog &d) { d.done(mrCancel); });
        QTest::keyClick(fMain.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        const auto after = Dialogs();
        return after.size() == before + 1 ? after.back().DialogName : QString();
    };
    EXPECT_EQ(pressed(true), "frmExamSave");
    for (const char *name : {"actBankSaveAs", "actDuplicateQuestion"})
        EXPECT_FALSE(fMain->Action(name)->isEnabled()) << name;

    // On the questions view the same key is Duplicate's, whose dialog asks for the copy; with no question
    // selected it is off, and the key opens nothing at all.
    fMain->sbMainItemClick(20);
    fMain->MainActionListUpdate();
    EXPECT_FALSE(fMain->Action("actExamSaveAs")->isEnabled());
    EXPECT_FALSE(fMain->Action("actDuplicateQuestion")->isEnabled());
    EXPECT_EQ(pressed(false), QString());
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, ManifestsPaneFollowsTheSettingBesideTheExaminationsViewAndMakesAManifest)
{
    // The setting is read when the examinations view is opened, so it has to be changed before the
    // side bar is clicked.
    Defaults->ShowManifests = true;
    fMain->sbMainItemClick(30);
    TfrmBaseChild *pane = fMain->View("Manifest");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->parentWidget(), fMain->pnlDockLeft);
    // The left dock should take a third of the work area. The 12 pixels of tolerance leave room
    // for the splitter handle and for rounding.
    EXPECT_NEAR(fMain->pnlDockLeft->width(), fMain->WorkAreaWidth() / 3, 12);
    EXPECT_TRUE(fMain->Menu("mnuManifest")->menuAction()->isVisible());
    auto *tree = pane->findChild<QTreeWidget *>("tvManifests");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "All " + Defaults->ExamLabel + "s");
    fMain->MainActionListUpdate();
    ASSERT_TRUE(fMain->Action("actManifestNew")->isEnabled());
    EXPECT_FALSE(fMain->Action("actManifestEdit")->isEnabled()) << "the root is selected";
    // The window offers New Manifest as a name, which is checked and then replaced. The new
    // manifest must become the current item of the tree, and that is what enables Edit, which was
    // off on the root.
    fDialogs.DriveDialog([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "New Manifest");
        auto *name = d.findChild<QLineEdit *>("edtName");
        EXPECT_EQ(name->text(), "New Manifest");
        name->setText("June delivery");
        d.findChild<QPushButton *>("btnOK")->click();
    });
    fMain->Action("actManifestNew")->trigger();
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->currentItem()->text(0), "June delivery");
    EXPECT_TRUE(fMain->Action("actManifestEdit")->isEnabled());
    // The bundle needs the exchange file writer; until it is in the program Export says so.
    if (!HigherWindows().Available(hwManifestExport)) {
        EXPECT_FALSE(fMain->Action("actManifestExport")->isEnabled());
        EXPECT_EQ(fMain->Action("actManifestExport")->statusTip(), THigherWindows::UnavailableHint(hwManifestExport));
    }
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        fMain->grab().save(dir + "/manifests-pane.png");
    // Off: the pane and its menu go; on again: back with the manifest listed.
    Defaults->ShowManifests = false;
    // Changing the setting has no effect until the view is refreshed. The pane is hidden and not
    // destroyed, so the pointers to it and to its tree remain valid for the second half.
    fMain->RefreshActiveView(nullptr, true);
    EXPECT_TRUE(pane->isHidden());
    EXPECT_TRUE(fMain->pnlDockLeft->isHidden());
    EXPECT_FALSE(fMain->Menu("mnuManifest")->menuAction()->isVisible());
    fMain->MainActionListUpdate();
    EXPECT_FALSE(fMain->Action("actManifestNew")->isEnabled());
    Defaults->ShowManifests = true;
    fMain->RefreshActiveView(nullptr, true);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, ImportStatisticsOfTheExaminationsViewStoresTheFilesStatisticsWithTheBankQuestion)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    // Set before the question is made and stored, so that it is written with one language text.
    // The check at the end looks at Text(0).
    Defaults->Languages = 1;
    auto question = MakeSCAQuestion("ANATOMY", 1, 4, 0);
    question->SetNumber(7);
    InsertQuestion(*question);
    // The examination, made and locked through the model.
    TRecordset examRows;
    examRows.SetCommandType(cmdText);
    examRows.SetCommandText("SELECT * FROM [dbo].[exams]");
    examRows.SetUpdateTable("exams");
    examRows.Open();
    TExam exam(&examRows);
    exam.SetExamNo(21);
    exam.SetName("Hand finals");
    exam.SetExamDate(EncodeDate(2026, 6, 12));
    exam.SetStartQn(1);
    exam.SetStatus(esActive);
    examRows.Append();
    exam.SaveToFile();
    TRecordset qnRows;
    qnRows.SetCommandType(cmdText);
    qnRows.SetCommandText("SELECT * FROM [dbo].[examqn] WHERE [examno] = 21");
    qnRows.SetUpdateTable("examqn");
    qnRows.Open();
    TExamQn placed(&qnRows);
    placed.SetCurrentExam(&exam);
    // Places the stored question 7 at position 1. The question must have its number and be in the
    // bank before this, because the examination row refers to it by bank and number.
    placed.AssignBankQn(1, "ANATOMY", question.get());
    qnRows.Append();
    placed.SaveToFile();

    fMain->sbMainItemClick(30);
    auto *view = static_cast<TfrmExamChild *>(fMain->View("Exams"));
    ASSERT_NE(view, nullptr);
    // The rows were written without the view's knowledge, so it has to read them before the
    // examination can be selected. SetActions then works out the commands for that selection.
    view->RefreshData(nullptr);
    ASSERT_TRUE(view->SelectExam(21));
    view->SetActions();
    ASSERT_TRUE(fMain->Action("actExamImport")->isVisible());
    ASSERT_TRUE(fMain->Action("actExamImport")->isEnabled());

    TExpWriter w;
    w.Header();
    // The number 21 and the pair ANATOMY and 7 tie the file to the stored examination and its
    // question. The values 120, the candidates, and Year 1 come back in the checks below as proof
    // that they reached the stored question.
    w.Exam(21, "12/06/2026", "Hand finals", 1, false, "Year 1");
    w.Question(1, "ANATOMY", 7, 1, 0, 4, 14, 3, 120);
    w.SCAQuestion(1, 1, 0.62f, 0.31f, 0.28f);
    // Four items, as many as the question was made with.
    for (int i = 1; i <= 4; ++i)
        w.SCAItem(1, i, 30, 10, 10, 10, 12, 0.1f, 50);
    QTemporaryDir dir;
    const QString path = dir.filePath("Hand finals.exp");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(w.Data);
    file.close();
    fDialogs.AnswerFile({path});
    fMain->Action("actExamImport")->trigger();
    const auto files = fDialogs.RequestsOf(TScriptedDialogService::TKind::File);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.back().Text, Defaults->ExamLabel + " Statistics File from Ferncast/Ridgecast/KTR");
    // The suggested file name is the examination's name with the extension, which is also what the
    // temporary file has been called.
    EXPECT_EQ(files.back().InputText, "Hand finals.exp");
    EXPECT_EQ(fMain->Status(), "Import Complete");
    // The question is loaded afresh from the bank. The object made above was not touched by the
    // import and would still be without statistics.
    auto stored = LoadQuestion("ANATOMY", 7);
    ASSERT_EQ(stored->Text(0)->Stats().size(), 1u);
    EXPECT_EQ(stored->Text(0)->Stats()[0]->TestNo(), 21);
    EXPECT_EQ(stored->Text(0)->Stats()[0]->NoOfCands(), 120);
    EXPECT_EQ(stored->Text(0)->Stats()[0]->Subject(), "Year 1");
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();

    // The same file again: the overwrite question comes up in the yes/no-to-all window under its title, and No
    // keeps the statistics stored.
    QString title, text;
    fDialogs.AnswerFile({path});
    // The window is answered with No by a real mouse click. Title and text are copied out because
    // the dialog no longer exists when they are compared.
    fDialogs.DriveDialog([&title, &text](QDialog &d) {
        title = d.windowTitle();
        text = d.findChild<QLabel *>("lblMessage")->text();
        QTest::mouseClick(d.findChild<QPushButton *>("btnNo"), Qt::LeftButton);
    });
    fMain->Action("actExamImport")->trigger();
    EXPECT_EQ(fDialogs.Last().DialogName, "frmYesNoToAll");
    EXPECT_EQ(title, Defaults->ExamLabel + " Statistics Already Imported");
    EXPECT_EQ(text, Defaults->ExamLabel + " statistics for " + Defaults->QuestionLabel +
                        " 7 have already been imported.\nOverwrite with these statistics?");
    EXPECT_EQ(fMain->Status(), "Import Complete");
    // Still one record of statistics: No has neither added a second for the same examination nor
    // removed the first.
    EXPECT_EQ(LoadQuestion("ANATOMY", 7)->Text(0)->Stats().size(), 1u);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// The main road through the real windows: questions of a bank, an examination made in the examinations view,
// opened, filled through the question selector, locked, and exported as the delivery product's exchange file,
// which our own reader reads back whole.
TEST_F(MainWindowTest, AnExaminationIsBuiltThroughTheSelectorLockedAndExportedForDelivery)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    // The numbers 3, 5 and 8 leave gaps on purpose for the check of the order later, where the
    // position in the examination must not be mistaken for the number in the bank.
    for (int n : {3, 5, 8}) {
        auto q = NewStyleQuestion(qsSingleCA, 1, 4, n, QStringLiteral("ANATOMY"));
        q->SetTitle(QStringLiteral("Anatomy %1").arg(n));
        q->SetStatus(qstActive);
        InsertQuestion(*q);
    }
    fMain->sbMainItemClick(30);
    fDialogs
        .DriveDialog([](QDialog &d) {
            auto *name = d.findChild<QLineEdit *>("edtName");
            name->selectAll();
            QTest::keyClicks(name, "Anatomy finals");
            d.findChild<QPushButton *>("btnOK")->click();
        })
        .DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); });
    fMain->Action("actExamNew")->trigger();
    auto *exams = dynamic_cast<TfrmExamChild *>(fMain->View("Exams"));
    ASSERT_NE(exams, nullptr);
    const int examNo = exams->CurrentExam();
    ASSERT_GT(examNo, 0);

    // Open the working copy and add through the selector: three typed numbers, every one ticked.
    fMain->MainActionListUpdate();
    ASSERT_TRUE(fMain->Action("actExamOpen")->isEnabled());
    fMain->Action("actExamOpen")->trigger();
    TfrmBaseChild *questions = fMain->View("ExamQns");
    ASSERT_NE(questions, nullptr);
    ASSERT_TRUE(questions->isVisible());
    fMain->MainActionListUpdate();
    ASSERT_TRUE(fMain->Action("actExamQnSelect")->isEnabled());
    // The selector opens two windows one after the other: the first takes the numbers, one to a
    // line, and the second previews the questions found. They are typed as 8, 3, 5, which differs
    // from the order in the bank, so a sorted result would show.
    fDialogs
        .DriveDialog([](QDialog &select) {
            auto *numbers = select.findChild<QPlainTextEdit *>("edtNumber");
            ASSERT_NE(numbers, nullptr);
            numbers->setPlainText("8\n3\n5");
            select.findChild<QPushButton *>("btnOK")->click();
        })
        .DriveDialog([](QDialog &preview) {
            preview.findChild<QPushButton *>("btnAll")->click();
            preview.findChild<QPushButton *>("btnOK")->click();
        });
    fMain->Action("actExamQnSelect")->trigger();
    auto *list = questions->findChild<QTableView *>("lvExamQns");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 3);
    // The view's grid is not enough to tell what was stored, so the working copy is read from the
    // table by position. Version -1 marks its rows.
    QSqlQuery rows(MainConnection());
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT bankqnno FROM examqn WHERE examno = %1 AND version = -1 ORDER BY "
                                         "examqnno")
                              .arg(examNo)));
    QList<int> placed;
    while (rows.next())
        placed << rows.value(0).toInt();
    EXPECT_EQ(placed, QList<int>({8, 3, 5})) << "the typed order";
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        fMain->grab().save(dir + "/main-road-exam-questions.png");

    // Back in the examinations view: lock, then export for the delivery product.
    fMain->Action("actViewExams")->trigger();
    ASSERT_TRUE(exams->SelectExam(examNo));
    exams->SetActions();
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); });
    fMain->Action("actExamLock")->trigger();
    // Locking changes the stored examination, so the list is read again and the examination chosen
    // again before its state is asked for. SetActions then decides whether Export is offered.
    exams->RefreshData(nullptr);
    ASSERT_TRUE(exams->SelectExam(examNo));
    exams->SetActions();
    ASSERT_TRUE(exams->CurrentExamLocked());
    QTemporaryDir dir;
    const QString file = dir.filePath("anatomy.exm");
    // The choice of the delivery product comes first, then the file name and OK. The message
    // queued after it is the one that reports the end of the export.
    fDialogs
        .DriveDialog([&](QDialog &d) {
            d.findChild<QRadioButton *>("rbFerncast")->click();
            d.findChild<QLineEdit *>("edtFileName")->setText(file);
            d.findChild<QPushButton *>("btnOK")->click();
        })
        .AnswerMessage(mrOK);
    ASSERT_TRUE(fMain->Action("actExamExport")->isEnabled());
    fMain->Action("actExamExport")->trigger();
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly)) << file.toStdString();
    // Reading the file back checks the writer against the reader: the file is valid, reading did
    // not stop early, and the one examination has its three questions.
    const TExchangeFileView view = ReadExchangeFile(exported.readAll());
    EXPECT_TRUE(view.Valid);
    EXPECT_TRUE(view.Stopped.isEmpty()) << view.Stopped.toStdString();
    ASSERT_EQ(view.Exams.size(), 1u);
    EXPECT_EQ(view.Exams[0].Questions.size(), 3u);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// The administrator's program and another user's were killed while they held questions: at the next start the
// administrator's log-on gives both locks back, and the lock of the administrator's program still running
// elsewhere on the machine stays.
TEST_F(MainWindowTest, ALogOnGivesBackTheLocksOfKilledProgramsOnThisMachine)
{
    // Provides the identity of a program that is still running and of one that was killed. The
    // distinction has to come from real processes, because the log-on decides by whether the
    // session behind a lock has ended.
    const TLockSessions sessions;
    const QString &alive = sessions.Running().Id;
    const QString &ended = sessions.Killed().Id;
    ASSERT_FALSE(alive.isEmpty() || ended.isEmpty());
    // Both sessions have to be known in the database before locks can refer to them by their
    // identity.
    sessions.Record(MainConnection());
    struct TRow {
        const char *Object, *User;
        QString Session;
    };
    // Three combinations: the administrator's lock from the ended program, the administrator's
    // lock from the living one, and another user's lock from the ended one. Only BANK_2 may
    // remain, which shows that the state of the session decides and not the name of the user.
    for (const TRow &row : {TRow{"BANK_1", "Administrator", ended}, TRow{"BANK_2", "Administrator", alive},
                            TRow{"BANK_3", "alice", ended}})
        ExecSql(MainConnection(),
                "INSERT INTO [locks] ([type], [object], [lockedby], [lockedon], [lockedsession]) "
                "VALUES ('qn', :object, :user, :on, :session)",
                {{":object", QString(row.Object)},
                 {":user", QString(row.User)},
                 {":on", QDateTime::currentDateTime()},
                 {":session", row.Session}});
    Restart();
    QStringList left;
    QSqlQuery q = ExecSql(MainConnection(), "SELECT [object] FROM [locks] ORDER BY [object]");
    while (q.next())
        left << q.value(0).toString();
    EXPECT_EQ(left, QStringList{"BANK_2"});
    // Each removal is in the audit trail, under the user whose log-on made it.
    QStringList audit;
    QSqlQuery lines = ExecSql(MainConnection(), "SELECT [username], [comment] FROM [audit] WHERE [comment] LIKE "
                                                "'Removing stale lock%' ORDER BY [id]");
    while (lines.next())
        audit << lines.value(0).toString() + "|" + lines.value(1).toString();
    // The order is that of the audit ids, so BANK_1 comes before BANK_3. Both lines carry the
    // administrator's name, even though the second lock was held by alice.
    EXPECT_EQ(audit, QStringList({"Administrator|Removing stale lock qn BANK_1 of Administrator: the session that took "
                                  "it has ended.",
                                  "Administrator|Removing stale lock qn BANK_3 of alice: the session that took it has "
                                  "ended."}));
}

TEST_F(MainWindowTest, EnforcedLogOnCancelledLeavesNoRights)
{
    ASSERT_EQ(fMain->CurrentUser().UserLevel(), ulAdministrator);
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnCancel")->click(); });
    // Called directly on the running program, so the user object still holds the administrator
    // from SetUp. A refusal must take the rights away from that object and from the settings, not
    // merely return false.
    EXPECT_FALSE(fMain->LogOn(false));
    EXPECT_EQ(fMain->CurrentUser().UserLevel(), ulNone);
    EXPECT_EQ(fMain->CurrentUser().Privileges(), DefaultUserPrivs(ulNone));
    EXPECT_EQ(Defaults->UserLevel, int(ulNone));

    // The name of the last user is still in the user object, but it is nobody's own row any more.
    Defaults->ForceLogon = true;
    fMain->actViewUsersExecute(nullptr);
    TTollhavenUserChildForm *view = fMain->UserChild();
    ASSERT_NE(view, nullptr);
    view->dbgUsers->selectRow(0);
    fMain->MainActionListUpdate();
    for (const char *name : {"actNewUser", "actEditUser", "actDeleteUser"})
        EXPECT_FALSE(fMain->Action(name)->isEnabled()) << name;
    const size_t before = fDialogs.Requests().size();
    // The edit is called past its disabled action. The view has to refuse by itself, and the
    // unchanged number of requests shows that no window came up.
    view->EditUser();
    EXPECT_EQ(fDialogs.Requests().size(), before) << "no editor opens for a person who is not logged on";
}

TEST_F(MainWindowTest, SecondInstanceIsRefused)
{
    // Another lock on the same file plays the part of a running program. The waiting time of 0
    // makes tryLock give its answer at once.
    QLockFile other(InstanceLockFileName("TLHV3"));
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_TRUE(IsAlreadyRunning("TLHV3"));
    other.unlock();
    EXPECT_FALSE(IsAlreadyRunning("TLHV3"));
    // The second question was answered with false, which means that this process may now hold the
    // lock. It is released so that later tests start without it.
    ReleaseInstanceLock();
    EXPECT_EQ(AlreadyRunningMessage(), QString("The program is already running.") + QString(30, ' '));
    // The text itself has 31 characters and is followed by 30 spaces, together 61.
    EXPECT_EQ(AlreadyRunningMessage().size(), 61);
}

TEST_F(MainWindowTest, ChangingThePasswordStoresItAndTellsTheExpiryOnlyWithACycle)
{
    struct Case {
        int cycle;
        QString newPassword;
    };
    // A cycle of 30 days makes the password expire, and a cycle of 0 means that it does not. With
    // 30 the change is followed by a message and two audit lines, with 0 by one audit line and no
    // message.
    const Case cases[] = {{30, "Second-Pass2"}, {0, "Third-Pass3"}};
    Defaults->AuditEnabled = true;
    QString current = kChosenPassword;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "cycle " << c.cycle);
        fMain->CurrentUser().SetExpiryCycle(c.cycle);
        const size_t messagesBefore = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
        // The audit lines so far are counted, and the part after that count is what this pass has
        // added. The fixture's own lines and those of the previous pass stay out of the
        // comparison.
        const int auditBefore = int(AuditLines().size());
        fDialogs.DriveDialog(ChoosePassword(current, c.newPassword));
        // The answer is queued only when a message is due. An unused answer would remain in the
        // script.
        if (c.cycle != 0)
            fDialogs.AnswerMessage(mrOK);
        fMain->actChangePasswordExecute(nullptr);
        EXPECT_EQ(Dialogs().back().DialogName, "frmPassword");
        const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        const QStringList audit = AuditLines().mid(auditBefore);
        const TDateTime expiry = Date() + c.cycle;
        if (c.cycle != 0) {
            ASSERT_EQ(messages.size(), messagesBefore + 1);
            EXPECT_EQ(messages.back().Text,
                      "Your new password expires on " + FormatDateTime("d mmmm yyyy", expiry) + ".");
            // The message writes the month in words, while the audit line uses the date format of
            // the settings. Both name the same day.
            EXPECT_EQ(audit,
                      QStringList({"Password changed.",
                                   "New password expires on " + FormatDateTime(Defaults->DateFormat, expiry) + "."}));
        } else {
            EXPECT_EQ(messages.size(), messagesBefore);
            EXPECT_EQ(audit, QStringList({"Password changed."}));
        }
        TUser stored;
        ASSERT_TRUE(stored.LoadFromDatabase(MainConnection(), "Administrator"));
        EXPECT_TRUE(stored.CheckPassword(c.newPassword));
        EXPECT_FALSE(stored.CheckPassword(current));
        // The second pass has to give the password set by the first as the old one, so the value
        // is carried along.
        current = c.newPassword;
    }
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, APasswordChangeKeepsWhatAnAdministratorChangedInTheAccountMeanwhile)
{
    // Another administrator's change of this account after the log-on read it.
    ExecSql(MainConnection(), "UPDATE [admin] SET [description] = 'Renamed Elsewhere', [rowversion] = [rowversion] + 1 "
                              "WHERE [username] = 'Administrator'");
    // Without a cycle the change brings no message about the expiry, so the script needs the
    // password dialog alone.
    fMain->CurrentUser().SetExpiryCycle(0);
    fDialogs.DriveDialog(ChoosePassword(kChosenPassword, "Other-Pass4"));
    fMain->actChangePasswordExecute(nullptr);
    TUser stored;
    ASSERT_TRUE(stored.LoadFromDatabase(MainConnection(), "Administrator"));
    EXPECT_TRUE(stored.CheckPassword("Other-Pass4"));
    EXPECT_EQ(stored.Description(), "Renamed Elsewhere");
    EXPECT_EQ(fMain->CurrentUser().Description(), "Renamed Elsewhere") << "the program's user is the stored one";
}

TEST_F(MainWindowTest, OptionsSwitchingAuditingWritesItsLineInsideTheTrail)
{
    ASSERT_TRUE(Defaults->AuditEnabled) << "a new database keeps an audit log";
    // Reverses the box whatever its state is, so the same handler serves for switching off and on.
    // A missing box is reported with the name of the dialog instead of being followed as a null
    // pointer.
    auto toggleAudit = [](QDialog &d) {
        auto *audit = d.findChild<QCheckBox *>("chkAudit");
        if (!audit) {
            ADD_FAILURE() << "no audit box in " << d.objectName().toStdString();
            return;
        }
        audit->setChecked(!audit->isChecked());
        d.findChild<QPushButton *>("btnOK")->click();
    };
    fDialogs.DriveDialog(toggleAudit);
    fMain->actOptionsExecute(nullptr);
    EXPECT_FALSE(Defaults->AuditEnabled);
    // Switching off writes its line as the last one in the trail, and the next line takes the
    // count while auditing is off.
    EXPECT_EQ(AuditLines().last(), "Audit disabled.");
    const int whileOff = int(AuditLines().size());
    fDialogs.DriveDialog(toggleAudit);
    fMain->actOptionsExecute(nullptr);
    EXPECT_TRUE(Defaults->AuditEnabled);
    const QStringList lines = AuditLines();
    ASSERT_GT(lines.size(), whileOff);
    // The count taken while auditing was off is the index of the first new line. That line must be
    // the one about the enabling, so nothing was written in between and nothing comes before it.
    EXPECT_EQ(lines[whileOff], "Audit enabled.");
    EXPECT_TRUE(fMain->isEnabled());
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, TheLastBankIsOpenedAtStartAndBecomesTheSettingsBank)
{
    // Two banks are stored and the second is named in the settings, so that opening simply the
    // first of the list would be noticed.
    for (const char *file : {"ANATOMY", "PHYSIOL"}) {
        TBank bank(AppBankTable());
        bank.SetFileName(file);
        bank.SetName(QString(file) + " bank");
        bank.SaveBank(AppBankTable());
    }
    Defaults->LastBank = "PHYSIOL";
    Defaults->SaveSettings();
    Restart();
    ASSERT_NE(fMain->CurrentBank(), nullptr);
    EXPECT_EQ(fMain->CurrentBank()->FileName(), "PHYSIOL");
    EXPECT_EQ(Defaults->LastBank, "PHYSIOL");
    EXPECT_EQ(Defaults->QuestionLabel, Defaults->QuestLabel);
    // It is opened in the questions view; the banks view owns it.
    EXPECT_EQ(fMain->SelectedView(), mvQuestions);
    EXPECT_EQ(fMain->sbMain->SelectedIndex(), 1);
    // Both views hand out the same object, compared by address. The bank is shared, not loaded
    // twice.
    EXPECT_EQ(fMain->BankChild()->CurrentBank(), fMain->CurrentBank());
}

TEST_F(MainWindowTest, ForcedBugReportIsWrittenWithAStackTraceAndTheProgramGoesOn)
{
    const QString report = TestHome() + "/Documents/Tollhaven/bugreport.txt";
    SetCrashReportFile(report);
    // A report left by an earlier run would satisfy the check for the file, so it is removed
    // before the key is sent.
    QFile::remove(report);
    fDialogs.AnswerMessage(mrOK);
    // Through the key, as a user would try it out: the dispatcher runs the action.
    ASSERT_EQ(fMain->Dispatcher().Target(QKeySequence("Ctrl+Shift+Alt+F11")), fMain->Action("actForceBug"));
    EXPECT_TRUE(fMain->Dispatcher().Dispatch(QKeySequence("Ctrl+Shift+Alt+F11")));
    ASSERT_TRUE(QFileInfo::exists(report));
    const QString text = QString::fromUtf8(testsupport::ReadFileBytes(report));
    EXPECT_TRUE(text.contains("Ctrl+Shift+Alt+F11")) << text.toStdString();
    // backtrace_symbols_fd writes one "[0x...]" frame per line; a report without frames has no trace.
    EXPECT_GE(text.count("[0x"), 3) << text.toStdString();
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    // The first of the two messages is the one about the password's expiry from SetUp, the second
    // is the one about the report.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.back().Text, "A bug report was written to " + report);
    EXPECT_FALSE(fMain->isHidden());
    EXPECT_FALSE(fMain->Terminated());
    EXPECT_TRUE(Defaults->Connected);
}

// The users view as the main window shows it: its commands follow the selected row and the logged-on user's
// rights from the moment it opens, on the toolbar, in its pop-up menu and in the main menu.
TEST_F(MainWindowTest, UsersViewCommandsFollowTheSelectedRowAndTheRights)
{
    Defaults->ForceLogon = true;
    TUser jdoe;
    jdoe.SetUserName("jdoe");
    jdoe.SetDescription("Jane Doe");
    jdoe.SetUserLevel(ulAuthor);
    jdoe.SetPrivileges(DefaultUserPrivs(ulAuthor));
    jdoe.SetPassword("Secret-Pass1");
    jdoe.SaveToDatabase(MainConnection(), &fMain->CurrentUser());
    ASSERT_FALSE(DefaultUserPrivs(ulAuthor).CanEditUser);

    QAction *newUser = fMain->Action("actNewUser");
    QAction *edit = fMain->Action("actEditUser");
    QAction *del = fMain->Action("actDeleteUser");
    // The cases cover the two users and both rows. The rules they show: a new account needs the
    // right to edit users, editing is allowed with that right or on one's own row, and deleting
    // needs the right and a row other than the master account's.
    struct Case {
        const char *current; // the logged-on user; the view opens on his row
        const char *select;  // then this row is chosen; nullptr: the row the view opened on
        bool useKeys;        // chosen with the arrow keys rather than by the program
        bool canNew, canEdit, canDelete;
    };
    const Case cases[] = {
        {"Administrator", nullptr, false, true, true, false}, // his own row is the master account's
        {"Administrator", "jdoe", true, true, true, true},    {"Administrator", "jdoe", false, true, true, true},
        {"jdoe", nullptr, false, false, true, false},         // his own row, without the right to edit users
        {"jdoe", "Administrator", true, false, false, false}, // another's row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " selects " << (c.select ? c.select : "(own row)")
                                        << (c.useKeys ? " with keys" : ""));
        // The banks view is opened first so that the users view is entered anew in each pass. The
        // view chooses the row of the logged-on user when it opens, and this would not happen if
        // it were already showing.
        fMain->actViewBanksExecute(nullptr);
        // The user is exchanged by loading another account into the object of the window. This
        // takes the place of a log-on and brings the level and rights stored for that account.
        ASSERT_TRUE(fMain->CurrentUser().LoadFromDatabase(MainConnection(), c.current));
        fMain->actViewUsersExecute(nullptr);
        TTollhavenUserChildForm *view = fMain->UserChild();
        ASSERT_NE(view, nullptr);
        QTableView *grid = view->dbgUsers;
        // Looks up a row by the user name in column 0, or gives -1. The order of the rows is left
        // to the view.
        auto rowOf = [grid](const QString &login) {
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                if (grid->model()->index(row, 0).data().toString() == login)
                    return row;
            return -1;
        };
        ASSERT_EQ(grid->model()->rowCount(), 2);
        const QModelIndexList opened = grid->selectionModel()->selectedRows();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().row(), rowOf(c.current)) << "the view opens on the logged-on user's row";
        if (c.select) {
            const int target = rowOf(c.select);
            if (c.useKeys) {
                // Arrow keys move from the current cell, which is not the same as the selected
                // row, so the current cell is put on the row that the view selected. One press is
                // enough, since there are two rows.
                grid->setCurrentIndex(grid->model()->index(opened.first().row(), 0));
                grid->setFocus();
                QTest::keyClick(grid, target > opened.first().row() ? Qt::Key_Down : Qt::Key_Up);
            } else {
                grid->selectRow(target);
            }
            ASSERT_EQ(grid->selectionModel()->selectedRows().value(0).row(), target);
        }
        fMain->MainActionListUpdate(); // the idle update must not undo what the view set
        EXPECT_EQ(newUser->isEnabled(), c.canNew);
        EXPECT_EQ(edit->isEnabled(), c.canEdit);
        EXPECT_EQ(del->isEnabled(), c.canDelete);
        // The buttons and the pop-up items are the commands their names say.
        const std::pair<const char *, QAction *> buttons[] = {{"tbbUserNew", newUser},
                                                              {"tbbUserDelete", del},
                                                              {"tbbUserEdit", edit},
                                                              {"tbbRefresh", fMain->Action("actRefresh")}};
        // The name of each button is compared with the action behind it, so a button wired to
        // another command is found even if it looks right.
        for (const auto &[name, action] : buttons) {
            QWidget *button = view->tbUser->widgetForAction(action);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->objectName(), name);
        }
        const std::pair<const char *, QAction *> items[] = {
            {"mnuUserNew", newUser}, {"mnuUserDelete", del}, {"mnuUserEdit", edit}};
        for (const auto &[name, action] : items) {
            auto *item = view->pupUsers->findChild<QAction *>(name);
            ASSERT_NE(item, nullptr) << name;
            // The pop-up items are actions of their own, and so their state has to follow that of
            // the commands. The comparison is with the command's state, which was checked against
            // the case above.
            EXPECT_EQ(item->isEnabled(), action->isEnabled()) << name;
        }
    }
}

TEST_F(MainWindowTest, UserMenuIsShownWithTheUsersViewOnly)
{
    Defaults->ForceLogon = true;
    QMenu *menu = fMain->Menu("mnuUser");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(fMain->mnuMain->actions().contains(menu->menuAction()));
    EXPECT_EQ(menu->title(), "&User");
    // The order of the entries is part of the check: New, Delete, Edit.
    EXPECT_EQ(menu->actions(), (QList<QAction *>{fMain->Action("actNewUser"), fMain->Action("actDeleteUser"),
                                                 fMain->Action("actEditUser")}));
    // The menus name the main Enter key as the key tables do, not as Qt's "Return".
    EXPECT_EQ(fMain->Action("actEditUser")->text(), "Edit\tEnter");
    EXPECT_EQ(fMain->Action("actBankEdit")->text(), "&Edit\tCtrl+Enter") << "as the banks view captions it";
    QAction *changePassword = fMain->Action("actChangePassword");
    EXPECT_FALSE(menu->menuAction()->isVisible());
    // The change of password has to be off in the banks view after the idle update, and it comes
    // and goes with the users view in the same way as the menu.
    fMain->MainActionListUpdate();
    EXPECT_FALSE(changePassword->isEnabled());
    fMain->actViewUsersExecute(nullptr);
    fMain->MainActionListUpdate();
    EXPECT_TRUE(menu->menuAction()->isVisible());
    EXPECT_TRUE(changePassword->isEnabled()) << "usable while the users view shows";
    fMain->actViewBanksExecute(nullptr);
    fMain->MainActionListUpdate();
    EXPECT_FALSE(menu->menuAction()->isVisible());
    EXPECT_FALSE(changePassword->isEnabled());
    fMain->actViewUsersExecute(nullptr);
    EXPECT_TRUE(menu->menuAction()->isVisible()) << "shown again when the view comes back";
}

// The program's toolbar look on the users view's toolbar, with and without text labels.
TEST_F(MainWindowTest, ToolbarsTakeTheProgramsLookWithPicturesOnEveryButton)
{
    Defaults->ForceLogon = true;
    struct Case {
        bool labels;
        int height;
        Qt::ToolButtonStyle style;
    };
    // The bar is 44 pixels high with pictures alone and 58 with the text under them. The third
    // case repeats the first, to show that switching the labels off brings the small size back.
    const Case cases[] = {{false, 44, Qt::ToolButtonIconOnly},
                          {true, 58, Qt::ToolButtonTextUnderIcon},
                          {false, 44, Qt::ToolButtonIconOnly}};
    fMain->actViewUsersExecute(nullptr);
    QToolBar *bar = fMain->UserChild()->tbUser;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "labels " << c.labels);
        Defaults->ShowButtonText = c.labels;
        fMain->ApplyToolbarSettings();
        // The new style and height are taken up when pending events are handled, so the sizes are
        // measured after that.
        QApplication::processEvents();
        EXPECT_EQ(bar->height(), c.height);
        EXPECT_EQ(bar->iconSize(), QSize(32, 32));
        EXPECT_EQ(bar->toolButtonStyle(), c.style);
        const QList<QToolButton *> buttons = bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
        int shown = 0;
        for (QToolButton *button : buttons) {
            if (!button->defaultAction())
                continue; // the bar's own extension button
            ++shown;
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_EQ(button->height(), c.height);
            EXPECT_EQ(button->width(), 44) << button->text().toStdString();
            EXPECT_LE(button->y() + button->height(), bar->height()) << "the button fits inside the bar";
            EXPECT_FALSE(button->icon().isNull());
            EXPECT_EQ(button->toolButtonStyle(), c.style);
        }
        // Four commands have a button: new, delete, edit and refresh. The extension button of the
        // bar has no default action and is not counted.
        EXPECT_EQ(shown, 4);
        const QString dir = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT");
        if (!dir.isEmpty())
            bar->grab().save(dir + QStringLiteral("/users-toolbar-%1.png").arg(c.labels ? "labels" : "icons"));
    }
    // Anything but a toolbar is refused with the message callers expect.
    QWidget notABar;
    try {
        fMain->ConfigureToolbar(&notABar);
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "TToolbar or TCoolbar instance must be passed");
    }
}

// With text labels every button of every view's toolbar keeps the 44 x 58 of the program's look, and its label
// fits inside it: drawn smaller while that is enough, cut with an ellipsis only where even the smallest size is
// too wide.
TEST_F(MainWindowTest, EveryViewsToolbarButtonIsOfTheLooksSizeWithItsLabelInside)
{
    Defaults->ShowButtonText = true;
    Defaults->ShowManifests = true;
    // An open examination with one question is needed so that the view of its questions has been
    // set up with its toolbar. Showing the users view afterwards does the same for that one.
    ASSERT_TRUE(OpenExamOverTree({{1, 1}}) > 0);
    fMain->actViewUsersExecute(nullptr);
    fMain->ApplyToolbarSettings();
    QApplication::processEvents();
    int checked = 0, smaller = 0;
    QStringList bars;
    for (const char *view : {"Banks", "Questions", "Exams", "Manifest", "ExamQns", "SubTests", "Users"}) {
        TfrmBaseChild *child = fMain->View(view);
        ASSERT_NE(child, nullptr) << view;
        for (QToolBar *bar : child->findChildren<QToolBar *>()) {
            bars << bar->objectName();
            for (QAction *action : bar->actions()) {
                auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
                if (!button || action->isSeparator())
                    continue;
                ++checked;
                const QString whole = action->iconText();
                SCOPED_TRACE(testing::Message() << view << " " << whole.toStdString());
                EXPECT_EQ(button->size(), QSize(44, 58));
                const QFontMetrics metrics(button->font());
                // A button is 44 pixels wide, and 42 of them are left inside a border of one pixel
                // on each side. The width is measured with the font the button has, since the font
                // may have been made smaller for the label.
                EXPECT_LE(metrics.horizontalAdvance(button->text()), 42) << "inside the border";
                // Adds 1 when the font is below 14 pixels, so the variable counts the labels that
                // were drawn smaller.
                smaller += button->font().pixelSize() < 14;
                // The button's text differs from the action's when it has been cut. That is
                // allowed only at 9 pixels, and only if the whole text is wider than 42 pixels
                // even then, so a cut at a larger size or without need fails.
                if (button->text() != whole) {
                    QFont smallest = button->font();
                    smallest.setPixelSize(9);
                    EXPECT_EQ(button->font().pixelSize(), 9) << "cut only at the smallest size";
                    EXPECT_GT(QFontMetrics(smallest).horizontalAdvance(whole), 42) << "cut only when too wide";
                    EXPECT_TRUE(button->text().endsWith(QChar(0x2026))) << button->text().toStdString();
                }
            }
        }
    }
    // Guards against a loop that found no buttons and therefore checked nothing. The names of the
    // bars seen are printed to show which view is missing.
    EXPECT_GT(checked, 30) << bars.join(", ").toStdString();
    EXPECT_GT(smaller, 0) << "long labels such as Duplicate are drawn smaller";
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        for (const char *view : {"Banks", "Questions", "Exams", "ExamQns"})
            for (QToolBar *bar : fMain->View(view)->findChildren<QToolBar *>())
                bar->grab().save(dir + QStringLiteral("/toolbar-%1-%2.png").arg(view, bar->objectName()));
}

// A dialog's bar of words only (the template grid's) takes the program's look too, with or without text labels:
// there every label is drawn whole and at one size, its button as wide as it needs.
TEST_F(MainWindowTest, ADialogsWordsOnlyToolbarDrawsEveryLabelWholeAtOneSize)
{
    for (const bool labels : {true, false}) {
        SCOPED_TRACE(labels ? "labels" : "icons");
        Defaults->ShowButtonText = labels;
        // The bank and the list are handed to the window as pointers. They are declared before it
        // and so are destroyed after it.
        TBank bank;
        bank.SetFileName(QStringLiteral("ANATOMY"));
        TDisplayQuestionList questions;
        TfrmExamTemplate form(fMain.get());
        form.SetCurrentBank(&bank);
        form.SetQuestionList(&questions);
        form.show();
        form.pcTemplate->setCurrentWidget(form.tsTemplateGrid);
        // The page of the grid is brought to the front and laid out first, because the buttons of
        // a hidden page have no final size.
        QApplication::processEvents();
        ASSERT_EQ(form.tbTemplate->toolButtonStyle(), Qt::ToolButtonTextOnly);
        QSet<int> sizes;
        int checked = 0;
        for (QAction *action : form.tbTemplate->actions()) {
            auto *button = qobject_cast<QToolButton *>(form.tbTemplate->widgetForAction(action));
            if (!button || action->isSeparator())
                continue;
            ++checked;
            SCOPED_TRACE(action->iconText().toStdString());
            EXPECT_EQ(button->text(), action->iconText());
            // The size is taken from the font really used, and a set keeps each size once. One
            // entry at the end means that all the buttons share it.
            sizes << QFontInfo(button->font()).pixelSize();
            EXPECT_GE(button->width(), QFontMetrics(button->font()).horizontalAdvance(button->text()));
        }
        EXPECT_EQ(checked, 6);
        EXPECT_EQ(sizes.size(), 1) << "Refresh and Remove at the size of Up";
        if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
            form.grab().save(dir + QStringLiteral("/template-grid-%1.png").arg(labels ? "labels" : "icons"));
    }
}

// Renders the icon at the toolbar's 32 x 32 in the given mode and brings it to one pixel format,
// so that images can be compared with each other and the alpha value can be read in the same way.
QImage ImageOf(const QIcon &icon, QIcon::Mode mode)
{
    return icon.pixmap(QSize(32, 32), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts the pixels that are more than half opaque, with an alpha above 128 of 255. Faint edges
// left by smoothing do not count as drawing.
int OpaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

// Every picture of the list is drawn (a name without a drawing would give an empty button), each one its own,
// with a disabled form that is told apart; and every action's picture is one of the list.
TEST(ActionsImages, EveryPictureIsDrawnAndEveryActionNamesOneOfThem)
{
    const QStringList names = ToolbarImageNames();
    // The number and the two ends of the list are held, so that a picture that is added, dropped
    // or moved to an end has to be noted here too.
    ASSERT_EQ(names.size(), 38);
    EXPECT_EQ(names.first(), "New");
    EXPECT_EQ(names.last(), "Refresh");
    QList<QImage> seen;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QIcon icon = ToolbarImage(name);
        ASSERT_FALSE(icon.isNull());
        const QImage normal = ImageOf(icon, QIcon::Normal);
        EXPECT_GT(OpaquePixels(normal), 40) << "a picture, not an empty square";
        // The pictures are compared pixel by pixel with all those before. Two names that share a
        // drawing by mistake are found at the second one.
        EXPECT_FALSE(seen.contains(normal)) << "the same picture as another name";
        seen << normal;
        EXPECT_NE(ImageOf(icon, QIcon::Disabled), normal);
        EXPECT_NE(ImageOf(icon, QIcon::Active), normal);
    }
    EXPECT_TRUE(ToolbarImage("Nonesuch").isNull());
    int pictured = 0;
    for (const TActionSpec &spec : MainActionSpecs()) {
        const QString image = ActionImageName(spec.Name);
        // An action without a picture is allowed and passed over. The count afterwards makes sure
        // that not every action was passed over.
        if (image.isEmpty())
            continue;
        ++pictured;
        EXPECT_TRUE(names.contains(image)) << spec.Name << " -> " << image.toStdString();
    }
    EXPECT_GT(pictured, 0);
    for (const char *name : {"actNewUser", "actDeleteUser", "actEditUser", "actRefresh"})
        EXPECT_FALSE(ActionImageName(name).isEmpty()) << name;
}

// The shared keys of the action list: the first action in list order that is enabled and visible runs.
TEST(DispatchShortcut, FirstEnabledActionInListOrderWinsASharedKey)
{
    QWidget window;
    struct Row {
        const char *name;
        const char *keys;
    };
    // Three actions share one key, and a fourth with another key makes sure that the keys are kept
    // apart. The order of the rows is the order in which the dispatcher tries them.
    const Row rows[] = {{"first", "Ins"}, {"second", "Ins"}, {"third", "Ins"}, {"other", "Del"}};
    QList<QAction *> actions;
    std::map<QString, int> runs;
    for (const Row &r : rows) {
        auto *a = CreateAction({r.name, "", r.name, r.keys, ""}, &window);
        // The counter map is taken by reference and the row by value, because the loop variable is
        // gone when the signal comes.
        QObject::connect(a, &QAction::triggered, [&runs, r] { ++runs[r.name]; });
        actions << a;
    }
    TShortcutDispatcher dispatcher(&window);
    dispatcher.SetActions(actions);
    struct Case {
        bool enabled[3];
        bool visible[3];
        const char *expected; // nullptr: nothing runs
    };
    // The first case is the plain order. In the second the first action is disabled, and in the
    // third two are hidden. In the fourth each action lacks one of the two conditions: the first
    // and third are disabled and the second is hidden, so nothing runs.
    const Case cases[] = {
        {{true, true, true}, {true, true, true}, "first"},    {{false, true, true}, {true, true, true}, "second"},
        {{true, true, true}, {false, false, true}, "third"},  {{false, true, false}, {true, false, true}, nullptr},
        {{false, false, false}, {true, true, true}, nullptr},
    };
    const QKeySequence ins(Qt::Key_Insert);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "expected " << (c.expected ? c.expected : "none"));
        for (int i = 0; i < 3; ++i) {
            actions[i]->setEnabled(c.enabled[i]);
            actions[i]->setVisible(c.visible[i]);
        }
        runs.clear();
        // Dispatch tells whether an action ran, and the counters tell which and how often. Target
        // must name the same action without running it.
        EXPECT_EQ(dispatcher.Dispatch(ins), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(dispatcher.Target(ins)->objectName(), c.expected);
            EXPECT_EQ(runs, (std::map<QString, int>{{c.expected, 1}}));
        } else {
            EXPECT_EQ(dispatcher.Target(ins), nullptr);
            EXPECT_TRUE(runs.empty());
        }
    }
    // A key shared by several actions is listed once, at the place where it first occurs.
    EXPECT_EQ(dispatcher.Keys(), QList<QKeySequence>({ins, QKeySequence(Qt::Key_Delete)}));
}

// Qt alone fires nothing for a key that several actions share; through the dispatcher a real key press runs
// exactly the first enabled action.
TEST(DispatchShortcut, AKeyPressOnTheWindowRunsOneActionDespiteTheSharedKey)
{
    QWidget window;
    window.resize(200, 100);
    QList<QAction *> actions;
    int first = 0, second = 0;
    actions << CreateAction({"first", "", "First", "Ctrl+Enter", ""}, &window)
            << CreateAction({"second", "", "Second", "Ctrl+Enter", ""}, &window);
    QObject::connect(actions[0], &QAction::triggered, [&] { ++first; });
    QObject::connect(actions[1], &QAction::triggered, [&] { ++second; });
    TShortcutDispatcher dispatcher(&window);
    dispatcher.SetActions(actions);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // With the first action off, both Enter keys go to the second, which gives a count of 2. With
    // the first on again, the next press goes there, and the second keeps its count.
    actions[0]->setEnabled(false);
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2) << "Enter stands for the main and the keypad key";
    actions[0]->setEnabled(true);
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(MainWindowTest, ReportsCommandShowsTheReportSelectionForTheCurrentBank)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    ASSERT_NE(fMain->CurrentBank(), nullptr);
    TBank *given = nullptr;
    QString caption;
    // The dialog is recognised by its type before the bank is read from it. If another window
    // opened, the pointer would stay null and the comparison below would fail instead of the cast.
    fDialogs.DriveDialog([&](QDialog &d) {
        caption = d.windowTitle();
        if (auto *reports = dynamic_cast<TfrmReports *>(&d))
            given = reports->CurrentBank();
        d.done(mrCancel);
    });
    fMain->actReportsExecute(nullptr);
    EXPECT_EQ(caption, "Report Selection");
    EXPECT_EQ(given, fMain->CurrentBank());
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, CourseObjectivesCommandOpensTheObjectivesWindowForTheCurrentBankInEditMode)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    ASSERT_NE(fMain->CurrentBank(), nullptr);
    // The command is offered only with this setting, which is read at the idle update below.
    Defaults->ObjectivesTable = true;
    fMain->sbMainItemClick(10); // the banks view offers the command
    fMain->MainActionListUpdate();
    QAction *objectives = fMain->Action("actBankObjectives");
    ASSERT_TRUE(objectives->isVisible());
    ASSERT_TRUE(objectives->isEnabled());
    TBank *given = nullptr;
    QString caption;
    // Both flags start with the opposite of what is expected, so a handler that did not reach the
    // window leaves values that fail.
    bool menus = false, closeShown = true;
    fDialogs.DriveDialog([&](QDialog &d) {
        caption = d.windowTitle();
        if (auto *form = dynamic_cast<TfrmObjectives *>(&d)) {
            given = form->Bank();
            menus = form->ShowMenus();
            // Visibility is asked relative to the window, so the answer does not depend on whether
            // the window itself is on the screen at that moment.
            closeShown = form->fraButtons->btnCancel->isVisibleTo(form);
            EXPECT_EQ(form->TreeView->topLevelItem(0)->text(0), "Anatomy bank");
        }
        d.done(mrCancel);
    });
    objectives->trigger();
    EXPECT_EQ(caption, "Course Objectives");
    EXPECT_EQ(given, fMain->CurrentBank());
    EXPECT_TRUE(menus);
    EXPECT_FALSE(closeShown);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, ANewBankGetsAQuestionOfEveryStyleThatIsEditedDuplicatedAndDeleted)
{
    // A bank made through the banks view and opened in the questions view.
    TfrmQuestionChild *questions = OpenNewBank("Anatomy");
    ASSERT_TRUE(questions);
    TfrmCategoryChild *pane = fMain->CategoryChild();
    ASSERT_TRUE(questions->isVisible() && pane->isVisible());
    // The questions are saved with a title and nothing else, which validation would object to.
    Defaults->QuestionValidate = false;

    // A category under the bank's root, then one question of every style filed under it.
    fMain->Action("actAddCategory")->trigger();
    pane->SaveCategories();
    const int category = questions->CurrentCategory();
    ASSERT_GT(category, 1);
    const TQuestionStyle styles[] = {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended,
                                     qsEssay,    qsShortEssay, qsOSCE,     qsPMP};
    for (TQuestionStyle style : styles) {
        // Each new question runs through three requests: the choice of the style, the editor, and
        // the input of a reason for the change. The style is searched by its value in the box, so
        // the order of the box does not matter.
        fDialogs
            .DriveDialog([style](QDialog &d) {
                auto *box = d.findChild<QComboBox *>("cbxStyle");
                box->setCurrentIndex(box->findData(int(style)));
                d.findChild<QPushButton *>("btnOK")->click();
            })
            .DriveDialog([](QDialog &d) {
                auto &editor = static_cast<TfrmQuestionEdit &>(d);
                editor.findChild<QLineEdit *>("edtQnTitle")->setText("Style " + editor.windowTitle());
                editor.btnOK->click();
            })
            .AnswerInput(true, "Written for the test");
        ASSERT_TRUE(fMain->Action("actAddQuestion")->isEnabled());
        fMain->Action("actAddQuestion")->trigger();
        ASSERT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
    }
    // Returns the first value of the first row as a number, or -1 when there is no row. A failed
    // query thus differs from a count of 0.
    const auto count = [](const QString &sql) {
        QSqlQuery q(MainConnection());
        q.exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Status 2 is the active one. Together with the distinct styles counted below, this shows
    // eight questions of eight different styles.
    EXPECT_EQ(count("SELECT COUNT(*) FROM qn WHERE bank = 'ANATOMY' AND status = 2"), 8);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM qncat WHERE bank = 'ANATOMY' AND catnumber = %1").arg(category)), 8);
    EXPECT_EQ(questions->QuestionList().Count(), 8);
    EXPECT_EQ(fMain->Status(), "8 Questions in this Category");
    EXPECT_EQ(count("SELECT COUNT(DISTINCT style) FROM qn WHERE bank = 'ANATOMY'"), 8);
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        fMain->grab().save(dir + "/questions-view.png");

    // The third is edited, then duplicated, then the first is deleted.
    questions->SelectOnly(2);
    fDialogs
        .DriveDialog([](QDialog &d) {
            d.findChild<QLineEdit *>("edtQnTitle")->setText("Edited title");
            if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
                d.grab().save(dir + "/editor-from-view.png");
            static_cast<TfrmQuestionEdit &>(d).btnOK->click();
        })
        .AnswerInput(true, "Retitled");
    fMain->Action("actEditQuestion")->trigger();
    EXPECT_EQ(count("SELECT COUNT(*) FROM qn WHERE bank = 'ANATOMY' AND number = 3 AND title = 'Edited title'"), 1);
    questions->SelectOnly(2);
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); });
    // The copy takes the next free number, 9 after the eight questions, and its title is that of
    // the edited question with a prefix.
    fMain->Action("actDuplicateQuestion")->trigger();
    EXPECT_EQ(count("SELECT COUNT(*) FROM qn WHERE bank = 'ANATOMY' AND number = 9 AND title = 'Copy of Edited title'"),
              1);
    questions->SelectOnly(0);
    fDialogs.AnswerMessage(mrYes);
    fMain->Action("actDeleteQuestion")->trigger();
    // Deleting keeps the row and gives it status 3. The list then shows the eight questions and
    // the copy without the deleted one, which is eight again.
    EXPECT_EQ(count("SELECT status FROM qn WHERE bank = 'ANATOMY' AND number = 1"), 3);
    EXPECT_EQ(questions->QuestionList().Count(), 8) << "eight active, one of them the copy";
    // Editing, duplicating and deleting take locks on the question. None may be left behind when
    // the commands are done.
    EXPECT_EQ(count("SELECT COUNT(*) FROM locks"), 0);
    const QStringList audit = AuditLines();
    EXPECT_TRUE(audit.contains("Question 8 added in Bank 'ANATOMY'")) << audit.join("; ").toStdString();
    EXPECT_TRUE(audit.contains("Question 3 changed in Bank 'ANATOMY'"));
    EXPECT_TRUE(audit.contains("Question 9 duplicated from 3 in Bank 'ANATOMY'"));
    EXPECT_TRUE(audit.contains("Question 1 deleted from Bank 'ANATOMY'"));
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, OverviewCommandOpensTheTemplateWindowThenTheOverviewOfItsQuestions)
{
    TBank bank(AppBankTable());
    bank.SetFileName("ANATOMY");
    bank.SetName("Anatomy bank");
    bank.SaveBank(AppBankTable());
    // Two questions are written directly into the table as active working copies of the first
    // style. The overview needs no more than their numbers and titles.
    for (int n : {1, 2})
        ExecSqlValues(MainConnection(),
                      "INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [flags], "
                      "[userst]) VALUES ('ANATOMY', ?, -1, 1, 2, 'Bones', 0, 0)",
                      {n});
    Defaults->LastBank = "ANATOMY";
    Defaults->SaveSettings();
    Restart();
    ASSERT_NE(fMain->CurrentBank(), nullptr);
    fMain->SetActions();
    EXPECT_TRUE(fMain->Action("actBankOverview")->isEnabled());

    // The views' buttons: what was off before the overview stays off after it, the rest comes back.
    const auto buttons = [&] {
        QMap<QString, bool> enabled;
        for (QToolButton *b : fMain->findChildren<QToolButton *>())
            if (b->defaultAction())
                enabled[b->defaultAction()->objectName()] = b->isEnabled();
        return enabled;
    };
    const QMap<QString, bool> before = buttons();
    ASSERT_TRUE(before.contains("actImportQuestion"));
    EXPECT_TRUE(before.value("actImportQuestion")) << "the program brings its import window";
    EXPECT_FALSE(before.value("actDeleteCategory")) << "the top category cannot be deleted";
    EXPECT_TRUE(before.value("actAddQuestion"));

    QStringList shown;
    // The template window in overview mode comes first: its filter page follows the overview options while the
    // template filters are in use, and its last page runs the filtering.
    QStringList captions;
    // The first window has two pages and one button that serves both. It reads Next on the options
    // page and Finish on the template page, so it is clicked twice, and the captions are noted
    // before each click.
    fDialogs
        .DriveDialog([&](QDialog &d) {
            auto *form = dynamic_cast<TfrmExamTemplate *>(&d);
            ASSERT_NE(form, nullptr) << d.objectName().toStdString();
            EXPECT_TRUE(form->Overview());
            EXPECT_FALSE(form->Selecting());
            EXPECT_FALSE(form->ReadOnly());
            EXPECT_EQ(form->CurrentBank(), fMain->CurrentBank());
            ASSERT_NE(form->OverviewOptions(), nullptr);
            EXPECT_EQ(form->TemplateOptions(), nullptr);
            // The page with the template is offered while template filters are in use, so the
            // option is set on the options object and the controls are then brought up to date.
            form->OverviewOptions()->SetUseTemplate(true);
            form->UpdateControls();
            captions << d.windowTitle() << form->btnOK->text();
            form->btnOK->click();
            captions << form->pcTemplate->currentWidget()->objectName() << form->btnOK->text();
            form->btnOK->click();
        })
        .DriveDialog([&](QDialog &d) {
            auto *overview = dynamic_cast<TfrmBankOverview *>(&d);
            ASSERT_NE(overview, nullptr) << d.objectName().toStdString();
            EXPECT_EQ(overview->Bank(), fMain->CurrentBank());
            EXPECT_FALSE(overview->Selecting());
            // The column at index 1 holds the question numbers. Rows above the first data row are
            // headings, and a cell that was not filled is passed over.
            for (int r = overview->Logic().FirstDataRow(); r < overview->Sheet().RowCount(); ++r)
                if (const TOverviewCell *cell = overview->Sheet().FindCell(1, r))
                    shown << cell->Text;
            d.done(mrCancel);
        });
    fMain->Action("actBankOverview")->trigger();
    EXPECT_EQ(shown, (QStringList{"1", "2"}));
    EXPECT_EQ(captions, (QStringList{"Overview Options (Anatomy bank)", "&Next  ->", "tsTemplate", "&Finish"}));
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(buttons(), before);

    // A cancelled template window shows no overview.
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnCancel")->click(); });
    fMain->Action("actBankOverview")->trigger();
    // The cancelled window used up the one handler in the script. With no further handler queued
    // and no problem recorded, no overview was opened.
    EXPECT_EQ(fDialogs.Remaining(), 0);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

} // namespace

namespace
{
// An examination of three single-answer questions of the bank (numbers 71 to 73, the courses naming their
// sub-tests), placed in the working copy and in stored version 0.
void SeedExamination(const QString &bank, int examNo)
{
    auto exams = std::make_unique<TRecordset>();
    exams->SetCommandType(cmdText);
    exams->SetCommandText("SELECT * FROM [dbo].[exams]");
    exams->SetUpdateTable("exams");
    exams->Open();
    TExam exam(exams.get());
    exam.SetExamNo(examNo);
    exam.SetName("Anatomy finals");
    exam.SetStartQn(1);
    // The fields are set first, then the new row is opened and written. The same recordset pattern
    // is used for the questions below, where one recordset takes all six rows.
    exams->Append();
    exam.SaveToFile();
    auto rows = std::make_unique<TRecordset>();
    rows->SetCommandType(cmdText);
    rows->SetCommandText("SELECT * FROM [dbo].[examqn]");
    rows->SetUpdateTable("examqn");
    rows->Open();
    // Two different courses over three questions: Limbs for 71 and 73, Thorax for 72. Grouped by
    // course this gives two sub-tests, the first with two questions.
    const char *courses[] = {"Limbs", "Thorax", "Limbs"};
    for (int i = 0; i < 3; ++i) {
        auto q = NewStyleQuestion(qsSingleCA, 1, 4, 71 + i, bank);
        q->SetTitle(QStringLiteral("Bone %1").arg(71 + i));
        q->SetCourse(QLatin1String(courses[i]));
        q->SetStatus(qstActive);
        InsertQuestion(*q);
        // Each question is placed twice at the same position, once in the working copy, version
        // -1, and once in the stored version 0. Both have the same order to begin with.
        for (int version : {-1, 0}) {
            TExamQn qn(rows.get());
            qn.SetCurrentExam(&exam);
            qn.AssignBankQn(i + 1, bank, q.get());
            qn.SetVersion(version);
            rows->Append();
            qn.SaveToFile();
        }
    }
}
} // namespace

TEST_F(MainWindowTest, AVersionOpensFromTheExaminationsViewWithTheSubTestPaneAsTheSettingAsks)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    // Sub-tests are formed by the course of the questions. Both settings are needed before the
    // examination is opened, as the pane is filled at that moment.
    Defaults->SubTestField = "course";
    Defaults->ShowSubTests = true;
    SeedExamination("ANATOMY", 7);
    fMain->sbMainItemClick(30);
    TfrmBaseChild *exams = fMain->View("Exams");
    auto *grid = exams->findChild<TOvDBGrid *>("dbgExams");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    fMain->MainActionListUpdate();
    EXPECT_TRUE(fMain->Action("actBankOverview")->isEnabled());
    EXPECT_TRUE(fMain->Action("actReports")->isEnabled());
    // Stored versions: the version menu opens them; the working copy is Version 1.
    QMenu *versions = fMain->Menu("mnuExamOpenVersion");
    ASSERT_TRUE(versions->menuAction()->isVisible());
    ASSERT_TRUE(versions->isEnabled());
    // The menu counts from 1 and starts with the working copy: Version 1 is stored as -1 and
    // Version 2 as 0. This is why the view below reports the current version 0 out of 2 versions.
    QAction *second = versions->findChild<QAction *>("mnuExamOpenVersionVersion2");
    ASSERT_NE(second, nullptr);
    // The tool bar's Open offers the same versions on its own button.
    QApplication::processEvents();
    auto *openButton = exams->findChild<QToolButton *>("tbbExamOpen");
    ASSERT_NE(openButton, nullptr);
    EXPECT_TRUE(openButton->isVisible());
    ASSERT_NE(openButton->menu(), nullptr);
    EXPECT_EQ(openButton->menu()->actions().size(), 2);
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        fMain->grab().save(dir + "/exams-versions.png");
    second->trigger();

    TfrmExamQnChild *view = fMain->ExamQnChild();
    ASSERT_EQ(fMain->View("ExamQns"), view);
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(exams->isHidden());
    EXPECT_EQ(view->parentWidget(), fMain->pnlDock);
    EXPECT_EQ(fMain->ActiveChild(), view);
    EXPECT_EQ(view->CurrentVersion(), 0);
    EXPECT_EQ(view->Versions(), 2);
    // The open action carries the wanted version in its tag. After use it is back at -1, the
    // working copy, so that a plain Open does not take the version chosen last from the menu.
    EXPECT_EQ(ActionTag(fMain->Action("actExamOpen")), -1);
    EXPECT_EQ(view->ExamQnModel->rowCount(), 3);
    EXPECT_TRUE(fMain->Menu("mnuExamQn")->menuAction()->isVisible());
    EXPECT_EQ(fMain->Status(), "3 Questions in Version 2 of this Examination") << "the version shown is named";
    // A stored version is reordered, never emptied.
    EXPECT_FALSE(fMain->Action("actExamQnRemove")->isEnabled());
    EXPECT_TRUE(fMain->Action("actExamQnMoveDown")->isEnabled());
    fMain->MainActionListUpdate();
    EXPECT_FALSE(fMain->Action("actBankOverview")->isEnabled());
    EXPECT_FALSE(fMain->Action("actReports")->isEnabled());
    EXPECT_TRUE(fMain->Action("actExamQnMoveDown")->isEnabled()) << "the view keeps its own commands on";

    // The pane sits in the left dock, a third of the work area wide, and lists the sub-tests.
    TfrmSubTestChild *pane = fMain->SubTestChild();
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(pane->parentWidget(), fMain->pnlDockLeft);
    EXPECT_TRUE(fMain->pnlDockLeft->isVisible());
    EXPECT_NEAR(fMain->pnlDockLeft->width(), fMain->WorkAreaWidth() / 3, 12);
    QTreeWidget *tree = pane->tvwSubTests;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Anatomy finals");
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    // The first sub-test is Limbs with the questions 71 and 73, so two rows remain and the status
    // line counts them. Choosing the root brings all three back.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(view->ExamQnModel->rowCount(), 2);
    EXPECT_EQ(fMain->Status(), "2 Questions in this sub-test");
    // The tool bar lays its buttons out when the event loop comes round.
    QApplication::processEvents();
    EXPECT_TRUE(view->tbExamQns->widgetForAction(fMain->Action("actExamQnMoveDown"))->isVisible());
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        fMain->grab().save(dir + "/examqn-main.png");
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(view->ExamQnModel->rowCount(), 3);

    // Without the setting the pane goes at the next reading; Refresh reads again.
    Defaults->ShowSubTests = false;
    fMain->Action("actRefresh")->trigger();
    EXPECT_TRUE(pane->isHidden());
    EXPECT_FALSE(fMain->pnlDockLeft->isVisible());

    // Back in the examinations view, a double-click opens the working copy.
    fMain->Action("actViewExams")->trigger();
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(fMain->Menu("mnuExamQn")->menuAction()->isVisible());
    ASSERT_EQ(grid->model()->rowCount(), 1);
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    // The second column is double-clicked. The pane's and the menu's earlier choice of Version 2
    // must not matter, since a double-click asks for the working copy.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->CurrentVersion(), -1);
    // With stored versions the working copy neither loses questions nor changes its order.
    EXPECT_TRUE(fMain->Action("actExamQnView")->isEnabled());
    EXPECT_FALSE(fMain->Action("actExamQnRemove")->isEnabled());
    EXPECT_FALSE(fMain->Action("actExamQnMoveDown")->isEnabled());

    // A new stored version of the locked examination opens at once.
    fMain->Action("actViewExams")->trigger();
    // The status is set in the table to that of a locked examination, which a new version
    // requires, and the refresh lets the view see it.
    QSqlQuery(MainConnection()).exec("UPDATE exams SET status = 2 WHERE examno = 7");
    fMain->Action("actRefresh")->trigger();
    ASSERT_TRUE(fMain->Action("actExamNewVersion")->isEnabled());
    fMain->Action("actExamNewVersion")->trigger();
    EXPECT_FALSE(view->isHidden());
    // The new version is stored as 1 after the existing 0, and with the working copy there are now
    // three. It takes over the three questions.
    EXPECT_EQ(view->CurrentVersion(), 1);
    EXPECT_EQ(view->Versions(), 3);
    EXPECT_EQ(view->ExamQnModel->rowCount(), 3);
    EXPECT_EQ(ActionTag(fMain->Action("actExamOpen")), -1);

    // An examination deleted by someone else meanwhile does not open.
    fMain->Action("actViewExams")->trigger();
    // The view is not refreshed after this change, so its menu still offers the versions. The
    // command has to find out from the database that the examination is gone and answer with a
    // message.
    QSqlQuery(MainConnection()).exec("UPDATE exams SET status = 4 WHERE examno = 7");
    fDialogs.AnswerMessage(mrOK);
    fMain->Menu("mnuExamOpenVersion")->findChild<QAction *>("mnuExamOpenVersionVersion1")->trigger();
    EXPECT_TRUE(view->isHidden());
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().Text, "Examination '7' not found.");
}

TEST_F(MainWindowTest, AQuestionPrintsAsTheExaminationHasItUnlessSomeoneElseIsEditingIt)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    SeedExamination("ANATOMY", 8);
    // A multiple true/false question at position 4 of the working copy with its second and fourth items chosen.
    auto mtf = NewStyleQuestion(qsMultipleTF, 1, 4, 74, "ANATOMY");
    mtf->SetStatus(qstActive);
    for (int i = 0; i < 4; ++i)
        ItemOf<TItem>(mtf->Text(0), i)->SetText(Rtf(QStringLiteral("Statement %1").arg(i + 1)));
    InsertQuestion(*mtf);
    // The items are counted from 0, so 1 and 3 are Statement 2 and Statement 4. They are marked
    // after the question was stored in the bank, so the choice belongs to the examination's row
    // alone, which is written next.
    for (int i : {1, 3})
        ItemOf<TItem>(mtf->Text(0), i)->SetExamStatus(estSelected);
    {
        auto rows = std::make_unique<TRecordset>();
        rows->SetCommandType(cmdText);
        rows->SetCommandText("SELECT * FROM [dbo].[examqn]");
        rows->SetUpdateTable("examqn");
        rows->Open();
        // The number is enough to tie the new row to examination 8, which SeedExamination has
        // already stored.
        TExam exam;
        exam.SetExamNo(8);
        TExamQn qn(rows.get());
        qn.SetCurrentExam(&exam);
        qn.AssignBankQn(4, "ANATOMY", mtf.get());
        rows->Append();
        qn.SaveToFile();
    }
    QSqlQuery(MainConnection()).exec("UPDATE exams SET startqn = 11 WHERE examno = 8");
    fMain->sbMainItemClick(30);
    fMain->Menu("mnuExamOpenVersion")->findChild<QAction *>("mnuExamOpenVersionVersion1")->trigger();
    TfrmExamQnChild *view = fMain->ExamQnChild();
    ASSERT_FALSE(view->isHidden());
    ASSERT_EQ(view->ExamQnModel->rowCount(), 4);
    // Row 3 is the fourth question, the multiple true/false one added above.
    view->SelectRows({3});
    ASSERT_TRUE(fMain->Action("actExamQnPrint")->isEnabled());

    const QString file = TestHome() + "/examqn-print.rtf";
    // Chooses the output to an RTF file in the print dialog. Each button is looked up by name and
    // clicked if it is there, and the file name is set after the choice that makes it apply.
    auto printToFile = [&](QDialog &d) {
        for (const char *name : {"btnAll", "rbFile", "rbFileRTF"})
            if (auto *b = d.findChild<QAbstractButton *>(QLatin1String(name)))
                b->click();
        d.findChild<QLineEdit *>("edtFileName")->setText(file);
        d.findChild<QPushButton *>("btnOK")->click();
    };
    fDialogs.DriveDialog(printToFile).AnswerMessage(mrNo);
    fMain->Action("actExamQnPrint")->trigger();
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
    QFile rtf(file);
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    TRichDocument doc;
    doc.LoadFromStream(rtf.readAll());
    const QString text = doc.Text();
    EXPECT_TRUE(text.contains("Statement 2")) << text.toStdString();
    EXPECT_TRUE(text.contains("Statement 4"));
    EXPECT_FALSE(text.contains("Statement 1")) << "not chosen for the examination";
    EXPECT_FALSE(text.contains("Statement 3"));
    // The questions view lent its print and is itself again.
    EXPECT_FALSE(fMain->QuestionChild()->FromExam());
    EXPECT_EQ(fMain->QuestionChild()->CurrentBank(), fMain->CurrentBank());

    // Another workstation edits the question: nothing prints, and the status bar says who has it.
    QFile::remove(file);
    // The lock is taken in another user's name on the same object that the print asks for. The
    // earlier file is removed first, so a file found afterwards could come only from this second
    // attempt.
    TLock lock(MainConnection(), "Question", 0, "Editor", mtf->LockObject(), "qn");
    ASSERT_TRUE(lock.Obtain());
    // No dialog is queued for this trigger. The refusal has to come before the print dialog opens,
    // and it is told in the status bar.
    fMain->Action("actExamQnPrint")->trigger();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(fMain->Status().contains("Editor")) << fMain->Status().toStdString();
}

// A manifest's bundle with the program's own exchange-file writer: each examination's .exm as the export writes
// it, then the list and the ini, read from outside with unzip.
TEST_F(MainWindowTest, AManifestBundleHoldsTheRealExchangeFilesOfItsExaminations)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    auto question = NewStyleQuestion(qsSingleCA, 1, 3, 1, QStringLiteral("ANATOMY"));
    InsertQuestion(*question);
    auto exams = TableRows(QStringLiteral("exams"));
    TExam exam(exams.get());
    exam.SetExamNo(1);
    exam.SetName(QStringLiteral("Anatomy finals"));
    exam.SetStyle(qsSingleCA);
    exam.SetStatus(esActive);
    exam.SetStartQn(1);
    exams->Append();
    exam.SaveToFile();
    auto rows = TableRows(QStringLiteral("examqn"));
    TExamQn qn(rows.get());
    qn.SetCurrentExam(&exam);
    qn.AssignBankQn(1, QStringLiteral("ANATOMY"), question.get());
    rows->Append();
    qn.SaveToFile();
    // The manifest is saved before examinations are added to it, because the addition refers to
    // the stored manifest. A refusal comes back as text and is printed if the addition fails.
    TManifest manifest(MainConnection());
    manifest.ManifestName = QStringLiteral("June");
    manifest.ExamDate = EncodeDate(2027, 6, 1);
    manifest.ExamsRead = true;
    manifest.SaveToFile(true, true);
    const TManifestAddResult added = AddExamsToManifest(manifest, {1});
    ASSERT_EQ(added.Added, QList<int>({1})) << added.Refused.join("; ").toStdString();
    ASSERT_TRUE(HigherWindows().Available(hwManifestExport));
    QTemporaryDir dir;
    const QString bundle = dir.filePath("June.mft");
    QString error;
    ASSERT_TRUE(ExportManifestBundle(fMain.get(), manifest, bundle, error)) << error.toStdString();
    QProcess list;
    // Unzip has to be installed on the machine. With -Z1 it lists the bare names one to a line in
    // the order of the archive, and that order is part of the check: the examination first, then
    // the list, then the ini.
    list.start("unzip", {"-Z1", bundle});
    ASSERT_TRUE(list.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              QStringList({"Anatomy finals.exm", "manifest.txt", "manifest.ini"}));
    QProcess exm;
    // With -p the file is written to the standard output without being unpacked to disk, so its
    // bytes can be passed straight to the reader.
    exm.start("unzip", {"-p", bundle, "Anatomy finals.exm"});
    ASSERT_TRUE(exm.waitForFinished(30000));
    const QByteArray bytes = exm.readAllStandardOutput();
    EXPECT_EQ(bytes.left(9), QByteArray("TLHVtoFC\x01"));
    const TExchangeFileView view = ReadExchangeFile(bytes);
    EXPECT_TRUE(view.Stopped.isEmpty()) << view.Stopped.toStdString();
    ASSERT_EQ(view.Exams.size(), 1u);
    EXPECT_EQ(view.Exams[0].Questions.size(), 1u);
    // The folder may contain the bundle and nothing else, hidden files included. Working files of
    // the export must be gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"June.mft"}));
}

TEST_F(MainWindowTest, ALockedExaminationIsExportedFromTheExaminationsViewAsTheExchangeFile)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    auto question = NewStyleQuestion(qsSingleCA, 1, 3, 1, QStringLiteral("ANATOMY"));
    InsertQuestion(*question);
    auto exams = TableRows(QStringLiteral("exams"));
    TExam exam(exams.get());
    exam.SetExamNo(1);
    exam.SetName(QStringLiteral("Anatomy finals"));
    exam.SetStatus(esActive);
    exam.SetStartQn(1);
    exams->Append();
    exam.SaveToFile();
    auto rows = TableRows(QStringLiteral("examqn"));
    TExamQn qn(rows.get());
    qn.SetCurrentExam(&exam);
    qn.AssignBankQn(1, QStringLiteral("ANATOMY"), question.get());
    rows->Append();
    qn.SaveToFile();

    fMain->Action("actViewExams")->trigger();
    auto *view = dynamic_cast<TfrmExamChild *>(fMain->View("Exams"));
    ASSERT_NE(view, nullptr);
    // The examination was written past the view, so the list is read again before it can be
    // selected.
    view->RefreshData(nullptr);
    ASSERT_TRUE(view->SelectExam(1));
    view->SetActions();
    ASSERT_TRUE(fMain->Action("actExamExport")->isEnabled());
    QTemporaryDir dir;
    const QString file = dir.filePath("finals.exm");
    fDialogs
        .DriveDialog([&](QDialog &d) {
            d.findChild<QRadioButton *>("rbFerncast")->click();
            d.findChild<QLineEdit *>("edtFileName")->setText(file);
            d.findChild<QPushButton *>("btnOK")->click();
        })
        .AnswerMessage(mrOK);
    fMain->Action("actExamExport")->trigger();
    EXPECT_EQ(fDialogs.Last().Text, QStringLiteral("Export Complete.\r\n") + file);
    const QByteArray bytes = testsupport::ReadFileBytes(file);
    // The file consists of records of fixed sizes, 800 + 536 + 262 + 1064 = 2662 bytes in all. The
    // examination record starts at 265, after the first record, and the question record at 265 +
    // 535 = 800. The offsets below rely on this.
    ASSERT_EQ(bytes.size(), 265 + 535 + 536 + 262 + 4 * 266);
    EXPECT_EQ(bytes.left(9), QByteArray("TLHVtoFC\x01"));
    // The examination record: its number, then the name as a short string.
    EXPECT_EQ(bytes.mid(265, 4), QByteArray("\x01\0\0\0", 4));
    // A short string begins with its length: 14, written as 0E, for the 14 letters of the name, so
    // 15 bytes are compared. The literal is split in two because the A of Anatomy is a hexadecimal
    // digit and would be read as part of the escape.
    EXPECT_EQ(bytes.mid(265 + 15, 15), QByteArray("\x0E"
                                                  "Anatomy finals"));
    // The question record names the bank and its question.
    EXPECT_EQ(bytes.mid(800 + 2, 8), QByteArray("ANATOMY\0", 8));
}

TEST_F(MainWindowTest, TheFirstQuestionOfANewBankIsFiledInTheCategoryItWasMadeIn)
{
    TfrmQuestionChild *questions = OpenNewBank("Botany");
    ASSERT_TRUE(questions);
    // The questions are accepted as the editor offers them, without any text, which validation
    // would object to.
    Defaults->QuestionValidate = false;
    const auto count = [](const QString &sql) {
        QSqlQuery q(MainConnection());
        q.exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Straight after opening, then a second one: each goes into the bank's root, where it was made.
    for (int n = 1; n <= 2; ++n) {
        fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); })
            .DriveDialog([](QDialog &d) { static_cast<TfrmQuestionEdit &>(d).btnOK->click(); })
            .AnswerInput(true, "First");
        ASSERT_TRUE(fMain->Action("actAddQuestion")->isEnabled());
        fMain->Action("actAddQuestion")->trigger();
        ASSERT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
        SCOPED_TRACE(n);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM qncat WHERE bank = 'BOTANY' AND qnnumber = %1").arg(n)),
                  1);
        EXPECT_EQ(questions->QuestionList().Count(), n);
        // The word takes an s except for one question: 1 Question, then 2 Questions.
        EXPECT_EQ(fMain->Status(), QString("%1 Question%2 in this Category").arg(n).arg(n == 1 ? "" : "s"));
    }
}

TEST_F(MainWindowTest, TheSelectorsCategoryPickerOffersTheWholeTreeAndTheChosenCategoryIsSearched)
{
    // Question 3 is filed under Hand, 5 under the root.
    const int examNo = OpenExamOverTree({{3, 3}, {5, 1}});
    ASSERT_GT(examNo, 0);

    QStringList shown;
    QString chosen;
    int previewed = -1;
    // The handlers are nested in time. The click on Browse in the first window opens the picker,
    // which the second handler serves while the first is still running. The text is therefore read
    // after the click, when the picker has closed.
    fDialogs
        .DriveDialog([&](QDialog &select) {
            QTest::mouseClick(select.findChild<QRadioButton *>("rbCategory"), Qt::LeftButton);
            QTest::mouseClick(select.findChild<QPushButton *>("btnBrowse"), Qt::LeftButton);
            chosen = select.findChild<QLineEdit *>("edtCategory")->text();
            if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
                select.grab().save(dir + "/selector-category.png");
            select.findChild<QPushButton *>("btnOK")->click();
        })
        .DriveDialog([&](QDialog &picker) {
            auto *tree = picker.findChild<QTreeWidget *>("tvwCategories");
            ASSERT_NE(tree, nullptr);
            // Walks the tree in display order and writes one hyphen for each level, so Hand under
            // Limbs under the root becomes two hyphens and the name. One list comparison then
            // covers both the order and the nesting.
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                int depth = 0;
                for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
                    ++depth;
                shown << QString(depth, '-') + (*it)->text(0);
            }
            QTreeWidgetItem *hand = tree->findItems("Hand", Qt::MatchExactly | Qt::MatchRecursive).value(0);
            ASSERT_NE(hand, nullptr);
            tree->scrollToItem(hand);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(hand).center());
            if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
                picker.grab().save(dir + "/selector-category-picker.png");
            QTest::mouseClick(picker.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .DriveDialog([&](QDialog &preview) {
            if (auto *list = preview.findChild<QTableView *>("lvQuestions"))
                previewed = list->model()->rowCount();
            preview.findChild<QPushButton *>("btnAll")->click();
            preview.findChild<QPushButton *>("btnOK")->click();
        });
    fMain->Action("actExamQnSelect")->trigger();
    EXPECT_EQ(shown, QStringList({"Anatomy bank", "-Limbs", "--Hand"}));
    EXPECT_EQ(chosen, "Hand");
    // Question 5 lies under the root and must not appear when Hand is searched, so the preview
    // holds question 3 alone.
    EXPECT_EQ(previewed, 1);
    EXPECT_EQ(ExamBankNumbers(examNo), QList<int>({3}));
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_F(MainWindowTest, TheTemplatesGridIsTypedIntoWithTheKeysAndEnterEndsTheEditWithoutSelecting)
{
    // Four questions under Hand, two under Limbs.
    const int examNo = OpenExamOverTree({{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 2}, {6, 2}});
    ASSERT_GT(examNo, 0);
    QStringList rowsShown;
    QString afterEnter, selectedHand, selectedLimbs;
    int previewed = -1;
    // Three windows: the selector, where the template is asked for, then the template window, then
    // the preview of the questions that were found.
    fDialogs
        .DriveDialog(
            [&](QDialog &select) { QTest::mouseClick(select.findChild<QPushButton *>("btnTemplate"), Qt::LeftButton); })
        .DriveDialog([&](QDialog &d) {
            // A box is clicked on its tick, the part of a wide box that takes a click.
            const auto tick = [](QCheckBox *box) {
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            };
            if (auto *grouping = d.findChild<QCheckBox *>("cbUseGrouping"); !grouping->isChecked())
                tick(grouping);
            if (auto *filter = d.findChild<QCheckBox *>("cbUseTemplate"); filter->isChecked())
                tick(filter);
            QTest::mouseClick(d.findChild<QRadioButton *>("rbCategories"), Qt::LeftButton);
            QTest::mouseClick(d.findChild<QRadioButton *>("rbMinMax"), Qt::LeftButton);
            auto *next = d.findChild<QPushButton *>("btnOK");
            if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
                d.grab().save(dir + "/template-options.png");
            QTest::mouseClick(next, Qt::LeftButton);
            auto *grid = d.findChild<QTableWidget *>("sgTemplate");
            ASSERT_TRUE(grid && grid->isVisible());
            int hand = -1, limbs = -1;
            for (int r = 0; r < grid->rowCount(); ++r) {
                rowsShown << grid->item(r, 0)->text();
                if (grid->item(r, 0)->text().endsWith("Hand"))
                    hand = r;
                else if (grid->item(r, 0)->text().endsWith("Limbs"))
                    limbs = r;
            }
            ASSERT_GE(hand, 0);
            ASSERT_GE(limbs, 0);
            // Hand: at least 2, at most 2, typed after a double-click and after F2; each edit ended by Enter.
            const auto type = [&](int row, int column, const QString &text, bool byF2) {
                const QModelIndex index = grid->model()->index(row, column);
                grid->scrollTo(index);
                const QPoint at = grid->visualRect(index).center();
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                if (byF2)
                    QTest::keyClick(grid, Qt::Key_F2);
                else
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
                auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(index));
                ASSERT_NE(editor, nullptr);
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(editor, text);
                QTest::keyClick(editor, Qt::Key_Return);
                QApplication::processEvents();
                EXPECT_EQ(grid->indexWidget(index), nullptr);
            };
            type(hand, 1, "2", false);
            type(hand, 2, "2", true);
            // Typing straight onto a cell opens it as well.
            grid->setCurrentCell(limbs, 2);
            // The cell is made the current one first, as a key goes to the current cell. The digit
            // both opens the editor and becomes its content.
            QTest::keyClicks(grid, "1");
            if (QWidget *editor = grid->indexWidget(grid->model()->index(limbs, 2)))
                QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
            // Notes the caption of the button together with the three typed numbers. The caption
            // must still be Select: if Enter had reached the window's default button, the
            // selection would have run and the caption would have changed.
            afterEnter = next->text() + "|" + grid->item(hand, 1)->text() + "," + grid->item(hand, 2)->text() + "," +
                         grid->item(limbs, 2)->text();
            if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
                d.grab().save(dir + "/template-grid-typed.png");
            // The same button selects at the first click and finishes at the second. Column 4,
            // which is read between the two, holds how many questions were taken for a row.
            QTest::mouseClick(next, Qt::LeftButton); // Select
            selectedHand = grid->item(hand, 4)->text();
            selectedLimbs = grid->item(limbs, 4)->text();
            if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
                d.grab().save(dir + "/template-grid-selected.png");
            QTest::mouseClick(next, Qt::LeftButton); // Finish
        })
        .DriveDialog([&](QDialog &preview) {
            if (auto *list = preview.findChild<QTableView *>("lvQuestions"))
                previewed = list->model()->rowCount();
            preview.findChild<QPushButton *>("btnOK")->click();
        });
    fMain->Action("actExamQnSelect")->trigger();
    ASSERT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(afterEnter, "&Select|2,2,1") << rowsShown.join("; ").toStdString();
    EXPECT_EQ(selectedHand, "2");
    EXPECT_EQ(selectedLimbs, "1");
    EXPECT_GE(previewed, 3);
    // Two from Hand, where the least and the most are both 2, and one from Limbs, where the most
    // is 1. Hand has four questions and Limbs two, so the limits of the grid decide and not the
    // supply.
    EXPECT_EQ(ExamBankNumbers(examNo).size(), 3) << "two of Hand and one of Limbs, as the grid asked";
}

TEST_F(MainWindowTest, RandomiseOfTheQuestionMenuIsOfferedWhenTheViewsRandomIs)
{
    const int examNo = OpenExamOverTree({{3, 3}, {5, 1}});
    ASSERT_GT(examNo, 0);
    // The menu entry is an action of its own beside the command of the view, so its state has to
    // be checked separately at each step.
    QAction *item = fMain->findChild<QAction *>("mnuExamQnRandomise");
    ASSERT_NE(item, nullptr);
    QAction *random = fMain->Action("actExamQnRandomise");
    // An examination without questions has nothing to put in order.
    EXPECT_FALSE(random->isEnabled());
    EXPECT_FALSE(item->isEnabled());
    fDialogs
        .DriveDialog([](QDialog &select) {
            select.findChild<QPlainTextEdit *>("edtNumber")->setPlainText("3\n5");
            select.findChild<QPushButton *>("btnOK")->click();
        })
        .DriveDialog([](QDialog &preview) {
            preview.findChild<QPushButton *>("btnAll")->click();
            preview.findChild<QPushButton *>("btnOK")->click();
        });
    fMain->Action("actExamQnSelect")->trigger();
    ASSERT_EQ(ExamBankNumbers(examNo).size(), 2);
    EXPECT_TRUE(random->isEnabled());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

namespace
{
// Kept outside the test because a Qt message handler is a plain function and cannot carry a
// reference to a local list.
QStringList gDebugNotes;
void CollectDebugNote(QtMsgType, const QMessageLogContext &, const QString &message)
{
    gDebugNotes << message;
}
} // namespace

TEST_F(MainWindowTest, ChangingTheBankKeepsTheColumnWidthsOfTheBankLeftWithoutANote)
{
    TfrmBankChild *banks = fMain->BankChild();
    for (const char *name : {"Anatomy", "Heart"}) {
        fDialogs.DriveDialog(NameNewBank(QString::fromLatin1(name)));
        fMain->Action("actBankNew")->trigger();
    }
    ASSERT_EQ(banks->dbgBanks->model()->rowCount(), 2) << fDialogs.Problems().join("; ").toStdString();
    // Clicks the bank's row in the banks view and opens it into the questions view.
    auto open = [&](const QString &fileName) {
        fMain->sbMainItemClick(10);
        QAbstractItemModel *rows = banks->dbgBanks->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->index(r, 1).data().toString().compare(fileName, Qt::CaseInsensitive) == 0)
                QTest::mouseClick(banks->dbgBanks->viewport(), Qt::LeftButton, {},
                                  banks->dbgBanks->visualRect(rows->index(r, 0)).center());
        fMain->Action("actBankOpen")->trigger();
        return fMain->SelectedView() == mvQuestions && fMain->CurrentBank()->FileName() == fileName
                   ? fMain->QuestionChild()
                   : nullptr;
    };
    TfrmQuestionChild *questions = open("ANATOMY");
    ASSERT_NE(questions, nullptr);
    QHeaderView *header = questions->lvQuestions->header();
    ASSERT_GT(header->count(), 1);
    // Thirty-seven pixels more than the width the column came with, so that a restored width
    // cannot be confused with the default.
    const int anatomyWidth = header->sectionSize(0) + 37;
    header->resizeSection(0, anatomyWidth);

    gDebugNotes.clear();
    // Collects the notes written while the banks are changed, when the widths of the bank being
    // left are saved. The previous handler goes back in as soon as those changes are done.
    const QtMessageHandler previous = qInstallMessageHandler(CollectDebugNote);
    ASSERT_NE(open("HEART"), nullptr);
    const int cardiologyWidth = header->sectionSize(0);
    EXPECT_NE(cardiologyWidth, anatomyWidth);
    // The second bank gets a width of its own, too. Going back and forth then shows that each bank
    // has its own set and that neither overwrites the other.
    header->resizeSection(0, cardiologyWidth + 11);
    questions = open("ANATOMY");
    qInstallMessageHandler(previous);
    ASSERT_NE(questions, nullptr);
    EXPECT_EQ(header->sectionSize(0), anatomyWidth);
    ASSERT_NE(open("HEART"), nullptr);
    EXPECT_EQ(header->sectionSize(0), cardiologyWidth + 11);
    EXPECT_TRUE(gDebugNotes.filter("Unable to save columns").isEmpty()) << gDebugNotes.join("\n").toStdString();
}

// Enter in the examinations list opens the examination; on one the list shows in use it says why not, as Open would.
TEST_F(MainWindowTest, EnterInTheExaminationsListOpensOrSaysWhyNot)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    fMain->sbMainItemClick(30);
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); }).DriveDialog([](QDialog &d) {
        d.findChild<QPushButton *>("btnOK")->click();
    });
    fMain->Action("actExamNew")->trigger();
    auto *exams = dynamic_cast<TfrmExamChild *>(fMain->View("Exams"));
    ASSERT_NE(exams, nullptr);
    const int examNo = exams->CurrentExam();
    ASSERT_GT(examNo, 0);
    QSqlQuery mark(MainConnection());
    // Marks the examination as in use directly in the table, as another workstation would. The
    // refresh brings the mark into the list, and the refusal is based on what the list shows.
    ASSERT_TRUE(mark.exec(QStringLiteral("UPDATE exams SET inuse = 1 WHERE examno = %1").arg(examNo)));
    fMain->Action("actRefresh")->trigger();
    ASSERT_TRUE(exams->SelectExam(examNo));
    exams->SetActions();
    fMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fMain.get()));
    // The key is sent to the list, and the list needs the focus for Enter to mean opening a row.
    exams->dbgExams->setFocus();
    const size_t before = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
    fDialogs.AnswerMessage(mrOK);
    QTest::keyClick(exams->dbgExams, Qt::Key_Return);
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back().Text,
              "Cannot open " + Defaults->ExamLabel + ".\nIt is currently in use by someone else.");
    EXPECT_EQ(fMain->SelectedView(), mvExaminations);

    // The same key on the same examination must open it once the mark is gone, so the refusal was
    // due to the mark and not to the key.
    ASSERT_TRUE(mark.exec(QStringLiteral("UPDATE exams SET inuse = 0 WHERE examno = %1").arg(examNo)));
    fMain->Action("actRefresh")->trigger();
    ASSERT_TRUE(exams->SelectExam(examNo));
    exams->SetActions();
    fMain->MainActionListUpdate();
    exams->dbgExams->setFocus();
    QTest::keyClick(exams->dbgExams, Qt::Key_Return);
    TfrmBaseChild *opened = fMain->View("ExamQns");
    EXPECT_TRUE(opened && opened->isVisible());
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// Each view keeps the width its left pane was given: the questions view's categories do not take the width the
// examinations view's manifests were dragged to.
TEST_F(MainWindowTest, EachViewsLeftPaneKeepsItsOwnWidth)
{
    RestartWithBank("ANATOMY", "Anatomy bank");
    ASSERT_EQ(fMain->SelectedView(), mvQuestions);
    QSplitter *splitter = fMain->findChild<QSplitter *>("splMain");
    ASSERT_NE(splitter, nullptr);
    QWidget *left = fMain->pnlDockLeft;
    // The handle dragged: the splitter takes the new sizes and tells its listeners, as a mouse drag ends.
    const auto drag = [&](int to) {
        // The second size is what remains of the width after the left pane and the handle. Setting
        // the sizes by program does not send the signal of a moved handle, so the signal is sent
        // by hand, because the window learns the new width from it.
        splitter->setSizes({to, splitter->width() - to - splitter->handleWidth()});
        emit splitter->splitterMoved(to, 1);
        QApplication::processEvents();
    };
    ASSERT_TRUE(left->isVisible());
    EXPECT_GT(left->width(), 0) << "the categories show";
    drag(300);
    // The width actually reached is kept and compared later, since the layout may deviate from the
    // one asked for by a few pixels.
    const int categories = left->width();
    ASSERT_NEAR(categories, 300, 8);

    Defaults->ShowManifests = true;
    fMain->sbMainItemClick(30);
    ASSERT_EQ(fMain->SelectedView(), mvExaminations);
    ASSERT_TRUE(left->isVisible()) << "the manifests show";
    drag(420);
    const int manifests = left->width();
    ASSERT_NEAR(manifests, 420, 8);

    // Back to the questions view: the categories must have their own width of about 300 again and
    // not the 420 of the manifests, and then the other way round.
    fMain->sbMainItemClick(20);
    ASSERT_EQ(fMain->SelectedView(), mvQuestions);
    QApplication::processEvents();
    EXPECT_EQ(left->width(), categories);
    fMain->sbMainItemClick(30);
    QApplication::processEvents();
    EXPECT_EQ(left->width(), manifests);
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        fMain->grab().save(QDir(dir).filePath("examinations-view-with-manifests.png"));
}

// Enter on the banks list opens the bank the cursor is on, also when the cursor came there by the arrow keys, as a
// double click does.
TEST_F(MainWindowTest, EnterInTheBanksListOpensTheBankTheCursorIsOn)
{
    TfrmBankChild *banks = fMain->BankChild();
    for (const char *name : {"Anatomy", "Heart"}) {
        fDialogs.DriveDialog(NameNewBank(QString::fromLatin1(name)));
        fMain->Action("actBankNew")->trigger();
    }
    ASSERT_EQ(banks->dbgBanks->model()->rowCount(), 2) << fDialogs.Problems().join("; ").toStdString();
    fMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fMain.get()));
    QAbstractItemModel *rows = banks->dbgBanks->model();
    // Finds the row of a file name in column 1 without regard to case, or gives -1. The rows are
    // looked up for each case because nothing is assumed about their order.
    const auto rowOf = [&](const QString &fileName) {
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->index(r, 1).data().toString().compare(fileName, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    };
    // Every case clicks one bank, may move the cursor to another, and presses one of the two Enter
    // keys. The third case has no move, written as an unknown key, and opens the bank that was
    // clicked.
    const struct {
        const char *From, *To;
        Qt::Key Move, Enter;
    } cases[] = {{"ANATOMY", "HEART", Qt::Key_Down, Qt::Key_Return},
                 {"HEART", "ANATOMY", Qt::Key_Up, Qt::Key_Enter},
                 {"ANATOMY", "ANATOMY", Qt::Key_unknown, Qt::Key_Return}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.To);
        fMain->sbMainItemClick(10);
        ASSERT_EQ(fMain->SelectedView(), mvBanks);
        const int from = rowOf(c.From), to = rowOf(c.To);
        // One arrow press moves one row, so the two banks have to be neighbours, or the same.
        ASSERT_TRUE(from >= 0 && to >= 0 && std::abs(from - to) <= 1);
        QTest::mouseClick(banks->dbgBanks->viewport(), Qt::LeftButton, {},
                          banks->dbgBanks->visualRect(rows->index(from, 0)).center());
        // Move tells only whether the cursor is moved. The direction comes from the rows found, so
        // the case holds whichever bank is listed first.
        if (c.Move != Qt::Key_unknown)
            QTest::keyClick(banks->dbgBanks, from < to ? Qt::Key_Down : Qt::Key_Up);
        // The Enter of the number pad differs from the main one by its key code and by the keypad
        // modifier. Both are sent as a keyboard would send them.
        QTest::keyClick(banks->dbgBanks, c.Enter, c.Enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(fMain->SelectedView(), mvQuestions);
        ASSERT_NE(fMain->CurrentBank(), nullptr);
        EXPECT_EQ(fMain->CurrentBank()->FileName(), c.To);
    }
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        fMain->grab().save(QDir(dir).filePath("bank-opened-by-enter.png"));
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}
