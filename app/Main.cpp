/*
 * Builds the main window, runs the program's start and shut-down, and keeps its actions in step
 * with the current state. The constructor creates the views hidden; the first show event queues
 * FormShow, which connects, logs on, restores the geometry and opens the first view. SetActions
 * applies texts and settings, while MainActionListUpdate recomputes what is enabled, on a timer as
 * well. FShowing keeps the side bar hidden during start and log-off, and fStarting holds back a
 * close until the start is over. Defaults carries the settings between these steps, and FormClose
 * saves them if the database was connected.
 */
#include "app/Main.h"

#include "app/AppData.h"
#include "app/MainActions.h"
#include "app/SideBar.h"
#include "app/Startup.h"
#include "app/StatusPanels.h"
#include "app/TollhavenUserChild.h"
#include "app/ToolbarImages.h"
#include "bankui/BankChild.h"
#include "bankui/CategoryChild.h"
#include "bankui/Columns.h"
#include "bankui/HigherWindows.h"
#include "bankui/QuestionChild.h"
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/UdlFile.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "data/ovDataset.h"
#include "document/Formatting.h"
#include "exam/ExamChild.h"
#include "exam/ExamQnChild.h"
#include "exam/ManifestChild.h"
#include "exam/SubTestChild.h"
#include "model/Bank.h"
#include "model/exam/Exam.h"
#include "richtext/BlobStorage.h"
#include "shell/Application.h"
#include "shell/ConnectionDialog.h"
#include "shell/Login.h"
#include "shell/PleaseWait.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/OvPaths.h"
#include "util/ScopeGuard.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TfrmMain *frmMain = nullptr;
// Asks for the keyboard's present state, not the state at the last event handled. It is a
// replaceable function, and ConnectToDatabase treats an empty one as Shift not pressed.
std::function<bool()> TfrmMain::ShiftKeyDown = [] {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
};

namespace
{
// Delphi's Round: halves go to the even neighbour.
int RoundEven(double value)
{
    // nearbyint follows the current rounding mode, by default nearest with ties to even: 2.5 gives
    // 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

const char *const kMajorUpgradeText =
    "This version 3 of Tollhaven works only with version 3 of Ferncast and Ridgecast. Earlier versions of those "
    "products must be upgraded.";
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// FormCreate

TfrmMain::TfrmMain(QWidget *owner) : TfrmBase(owner), fUser(std::make_unique<TUser>())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setMinimumSize(640, 440);
    setWindowTitle(ApplicationTitle());
    // Has to come before the side bar colour is set below, because sbMain is created in it.
    BuildLayout();
    BuildActions();
    BuildMenus();
    BindMainHandlers();
    sbMain->SetColour(QColor(0, 0, 0));
    // While this is true SetActions keeps the side bar hidden, whatever the ShowSidebar setting
    // says. FormShow clears it once the user is logged on.
    FShowing = true;
    FChanging = false;
    FSelectedView = mvNone;
    // Both globals are set before the views are constructed, so code run by their constructors can
    // already reach this window.
    frmMain = this;
    MainFormIntf = this;
    fUpdateTimer = new QTimer(this);
    fUpdateTimer->setInterval(150);
    // Focus and the visibility of views change without telling this window, so the action states
    // are recomputed every 150 ms instead of on each change.
    connect(fUpdateTimer, &QTimer::timeout, this, [this] { MainActionListUpdate(); });
    fUpdateTimer->start();
    // The views live from start-up to shut-down, hidden until their view command docks them.
    fBankChild = std::make_unique<TfrmBankChild>(this);
    fBankChild->hide();
    RegisterView(QStringLiteral("Banks"), fBankChild.get());
    fCategoryChild = std::make_unique<TfrmCategoryChild>(this);
    fCategoryChild->SetFormPurpose(fpCategoryPane);
    fCategoryChild->hide();
    fQuestionChild = std::make_unique<TfrmQuestionChild>(this);
    fQuestionChild->hide();
    // The category and question views hold pointers to each other, so both must exist before
    // either is linked.
    fCategoryChild->SetQuestionView(fQuestionChild.get());
    fQuestionChild->SetCategoryPane(fCategoryChild.get());
    RegisterView(QStringLiteral("Categories"), fCategoryChild.get());
    RegisterView(QStringLiteral("Questions"), fQuestionChild.get());
    // Kept in a local pointer with this window as owner, so the destructor has no reset for it as
    // it has for the views held in smart pointers. The same goes for the manifest view below.
    auto *exams = new TfrmExamChild(this);
    exams->hide();
    RegisterView(QStringLiteral("Exams"), exams);
    auto *manifests = new TfrmManifestChild(this);
    manifests->hide();
    RegisterView(QStringLiteral("Manifest"), manifests);
    exams->OnOpenExam = [this] { actExamOpenExecute(Action("actExamOpen")); };
    fExamQnChild = std::make_unique<TfrmExamQnChild>(this);
    fExamQnChild->hide();
    fSubTestChild = std::make_unique<TfrmSubTestChild>(this);
    fSubTestChild->hide();
    fExamQnChild->SetSubTestPane(fSubTestChild.get());
    // The exam-question view borrows the one question view that the bank side uses too; it does
    // not get its own.
    fExamQnChild->SetQuestionView(fQuestionChild.get());
    fExamQnChild->OnUpdateSubtestsView = [this] { UpdateSubtestsView(); };
    fSubTestChild->SetExamQnView(fExamQnChild.get());
    RegisterView(QStringLiteral("ExamQns"), fExamQnChild.get());
    RegisterView(QStringLiteral("SubTests"), fSubTestChild.get());
    // The column chooser the question grids share (frmColumns).
    fColumns = std::make_unique<TfrmColumns>(this);
}

TfrmMain::~TfrmMain()
{
    // FormDestroy
    if (MainFormIntf == this)
        MainFormIntf = nullptr;
    // Cleared only if it still points here, so that destroying this window does not wipe out the
    // pointer to another one.
    if (frmMain == this)
        frmMain = nullptr;
    FCurrentBank = nullptr;
    // The map holds plain pointers to views that are freed just below, so it is emptied first.
    fViews.clear();
    // The exam panes go before fQuestionChild because fExamQnChild was given a pointer to it.
    fSubTestChild.reset();
    fExamQnChild.reset();
    fOpenExam.reset();
    fUserChild.reset();
    fQuestionChild.reset();
    fCategoryChild.reset();
    fBankChild.reset();
    fColumns.reset();
}

void TfrmMain::BuildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    outer->setMenuBar(mnuMain);
    clbMain = new QWidget(this);
    clbMain->setObjectName(QStringLiteral("clbMain"));
    clbMain->hide();
    outer->addWidget(clbMain);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    sbMain = new TSideBar(body);
    sbMain->hide();
    const char *captions[] = {"Banks", "Questions", "Examinations", "Users"};
    // Items are addressed in two ways: by index 0 to 3 in calls such as SelectItem, and by tag in
    // the click handler. Index 2, Examinations, has tag (2 + 1) * 10 = 30.
    for (int i = 0; i < 4; ++i)
        sbMain->AddItem(QString::fromLatin1(captions[i]), (i + 1) * 10, SideBarIcon(i));
    connect(sbMain, &TSideBar::ItemClicked, this, [this](int tag) { sbMainItemClick(tag); });
    bodyLayout->addWidget(sbMain);
    splMain = new QSplitter(Qt::Horizontal, body);
    splMain->setObjectName(QStringLiteral("splMain"));
    splMain->setChildrenCollapsible(true);
    pnlDockLeft = new QWidget(splMain);
    pnlDockLeft->setObjectName(QStringLiteral("pnlDockLeft"));
    pnlDockLeft->setLayout(new QVBoxLayout);
    pnlDockLeft->layout()->setContentsMargins(0, 0, 0, 0);
    pnlDock = new QWidget(splMain);
    pnlDock->setObjectName(QStringLiteral("pnlDock"));
    pnlDock->setLayout(new QVBoxLayout);
    pnlDock->layout()->setContentsMargins(0, 0, 0, 0);
    pnlDock->setAutoFillBackground(true);
    splMain->addWidget(pnlDockLeft);
    splMain->addWidget(pnlDock);
    // Index 1 is pnlDock, so when the window grows the extra width goes to the main view and the
    // left pane keeps its own.
    splMain->setStretchFactor(1, 1);
    // The width is remembered per pane, so that each left pane can have its own. children() also
    // returns the layout, which the cast filters out, and hidden panes are skipped because the
    // width being dragged is not theirs.
    connect(splMain, &QSplitter::splitterMoved, this, [this] {
        for (QObject *child : pnlDockLeft->children())
            if (auto *pane = qobject_cast<QWidget *>(child); pane && !pane->isHidden())
                fLeftWidths[pane] = pnlDockLeft->width();
    });
    pnlDockLeft->hide();
    bodyLayout->addWidget(splMain, 1);
    outer->addWidget(body, 1);

    statStatus = new TStatusPanels(this);
    // The widths of 50 are placeholders that statStatusResize replaces. Panel 0 holds the status
    // text and panel 1 the user; SetCanCancel adds a panel 2 when needed.
    statStatus->AddPanel({QString(), 50, Qt::AlignLeft | Qt::AlignVCenter});
    statStatus->AddPanel({QString(), 50, Qt::AlignLeft | Qt::AlignVCenter});
    connect(statStatus, &TStatusPanels::Resized, this, [this] { statStatusResize(); });
    connect(statStatus, &TStatusPanels::Clicked, this,
            [this](Qt::MouseButton button, int x) { statStatusClick(button, x); });
    outer->addWidget(statStatus);
    // pupSidebar is read when the signal arrives, not here, so the menu may be created after this
    // layout.
    connect(sbMain, &TSideBar::ContextMenuAt, this, [this](const QPoint &at) { pupSidebar->popup(at); });
}

// ---------------------------------------------------------------------------------------------------------------
// Status bar

void TfrmMain::SetStatus(const QString &text)
{
    statStatus->SetPanelText(0, text);
}
QString TfrmMain::Status() const
{
    return statStatus->PanelText(0);
}
QString TfrmMain::UserStatus() const
{
    return statStatus->PanelText(1);
}
void TfrmMain::SetUserStatus(const QString &text)
{
    statStatus->SetPanelText(1, text);
}

// The panel count guards against repeats: a second call with true adds no further Cancel panel,
// and a second call with false deletes nothing. The two text panels are laid out again because the
// Cancel panel takes 80 pixels from them.
void TfrmMain::SetCanCancel(bool value)
{
    if (value && statStatus->PanelCount() < 3)
        statStatus->AddPanel({QStringLiteral("Cancel"), 80, Qt::AlignCenter});
    else if (!value && statStatus->PanelCount() > 2)
        statStatus->DeletePanel(2);
    statStatusResize();
    FCanCancel = value;
}

void TfrmMain::statStatusResize()
{
    // With a bar 1080 wide and the Cancel panel present, 1000 is left and is split into 650 and
    // 350. Without that panel the whole 1080 is shared out.
    const int w = statStatus->width() - (statStatus->PanelCount() == 3 ? 80 : 0);
    statStatus->SetPanelWidth(0, RoundEven(w * 0.65));
    statStatus->SetPanelWidth(1, RoundEven(w * 0.35));
}

void TfrmMain::statStatusClick(Qt::MouseButton button, int x)
{
    if (button != Qt::LeftButton || !FCanCancel || statStatus->PanelCount() < 3)
        return;
    // The Cancel panel is at the right end: on a bar 1080 wide with a panel of 80, a click counts
    // when x is above 1000. The flag is set before OnCancel runs, so the callback sees it, and it
    // stays set until CloseChildren clears it.
    if (x > statStatus->width() - statStatus->Panel(2).Width) {
        FIsCancelled = true;
        if (OnCancel)
            OnCancel(this);
    }
}

int TfrmMain::WorkAreaWidth() const
{
    // isVisibleTo is used because isVisible is false for every child while the window itself is
    // not shown.
    return statStatus->width() - (sbMain->isVisibleTo(this) ? sbMain->width() : 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Actions

bool TfrmMain::UserMay(bool right) const
{
    return right;
}

void TfrmMain::SetActions()
{
    TDefaults &d = *Defaults;
    const TMainTexts texts = TMainActionRules::Texts(d);
    // A caption or hint that is not set leaves the action's present text alone.
    for (const TMainActionText &text : texts.Actions) {
        if (text.Caption)
            SetActionCaption(Action(text.Name), *text.Caption);
        if (text.Hint)
            SetActionHint(Action(text.Name), *text.Hint);
    }
    for (const auto &[menu, title] : texts.MenuTitles)
        Menu(menu)->setTitle(title);
    // The first three side bar items take their hints from the matching view actions, so this must
    // follow the loop that sets those hints. The fourth item, Users, is handled separately below.
    const QAction *sideSource[] = {Action("actViewBanks"), Action("actViewQuestions"), Action("actViewExams")};
    for (int i = 0; i < 3; ++i) {
        sbMain->SetItemCaption(i, texts.SideBarCaptions[i]);
        sbMain->Item(i)->setToolTip(sideSource[i]->toolTip());
        sbMain->Item(i)->setStatusTip(sideSource[i]->statusTip());
    }

    // State
    sbMain->move(0, sbMain->y());
    Action("actExamQnShowBankNo")->setChecked(d.ShowBankNo);
    Action("actExamQnShowTestQns")->setChecked(d.ShowTestQns());
    Action("actHelpContents")->setEnabled(!UserGuideFile().isEmpty());
    Action("actHelpIntroduction")->setEnabled(!HtmlHelpFile().isEmpty());
    // isHidden tells whether the bar itself was hidden; isVisible would also depend on the window
    // being on screen.
    const bool wasVisible = !sbMain->isHidden();
    if (FShowing)
        sbMain->hide();
    else {
        sbMain->setVisible(d.ShowSidebar);
        clbMain->hide();
    }
    if (wasVisible != !sbMain->isHidden())
        updateGeometry();
    Action("actViewSidebar")->setChecked(d.ShowSidebar);
    Action("actViewToolbar")->setChecked(d.ShowToolbar);
    // These actions make sense only where users have to log on.
    for (const char *name : {"actLogOff", "actChangePassword", "actViewUsers"})
        Action(name)->setVisible(d.ForceLogon);
    // The questions view needs a current bank.
    Action("actViewQuestions")->setEnabled(FCurrentBank != nullptr);
    sbMain->SetItemEnabled(1, FCurrentBank != nullptr);
    // Until the examination windows are installed their view stays off and says so, rather than showing an empty
    // window.
    const bool exams = HigherWindows().Available(hwExamination);
    Action("actViewExams")->setEnabled(exams);
    sbMain->SetItemEnabled(2, exams);
    // Has to come after the loop above, which gave the side bar item its ordinary hint.
    if (!exams) {
        const QString examsUnavailable = THigherWindows::UnavailableHint(hwExamination);
        Action("actViewExams")->setToolTip(examsUnavailable);
        Action("actViewExams")->setStatusTip(examsUnavailable);
        sbMain->Item(2)->setToolTip(examsUnavailable);
        sbMain->Item(2)->setStatusTip(examsUnavailable);
    }
    // Without forced log-on the item is blanked and disabled but not removed, so the indexes of
    // the items stay as they are.
    sbMain->SetItemEnabled(3, d.ForceLogon);
    sbMain->SetItemIcon(3, d.ForceLogon ? SideBarIcon(3) : QIcon());
    sbMain->SetItemCaption(3, d.ForceLogon ? QStringLiteral("Users") : QString());
    setEnabled(true);
    MainActionListUpdate();
}

void TfrmMain::MainActionListUpdate()
{
    const TDefaults &d = *Defaults;
    // A snapshot of everything the rules depend on: Compute gets no widgets, only these values,
    // and the loop below carries out what it returns.
    TMainWindowState state;
    state.Rights = fUser->Privileges();
    state.UserLevel = int(fUser->UserLevel());
    state.ForceLogon = d.ForceLogon;
    state.AuditEnabled = d.AuditEnabled;
    state.MayEditStyles = TfrmFormatting::MayEditStyles(d.ForceLogon, state.UserLevel);
    state.View = FSelectedView;
    state.ExamOpen = ViewShowing(fExamQnChild.get());
    state.HaveBank = FCurrentBank != nullptr;
    const QWidget *focus = QApplication::focusWidget();
    // Matched by class name along the inheritance chain, so subclasses count as well. With no
    // focused widget the value is false.
    state.EditFocus = focus && (focus->inherits("QLineEdit") || focus->inherits("QTextEdit") ||
                                focus->inherits("QPlainTextEdit") || focus->inherits("QAbstractSpinBox"));
    state.ShowButtonText = d.ShowButtonText;
    state.UsersShowing = fUserChild && !fUserChild->isHidden() && fUserChild->isVisibleTo(this);
    for (const auto &[name, action] : TMainActionRules::Compute(state)) {
        QAction *a = Action(name);
        // Each of the three parts is optional, and one that is not set leaves that property of the
        // action untouched.
        if (action.Enabled)
            SetActionEnabled(a, *action.Enabled);
        if (action.Visible)
            a->setVisible(*action.Visible);
        if (action.Checked)
            a->setChecked(*action.Checked);
    }
    // An action of a view that is not showing is off; the views enable their own.
    for (QAction *a : MainActionList) {
        const QString category = ActionCategory(a);
        if (!TMainActionRules::ViewCategories().contains(category))
            continue;
        const TfrmBaseChild *child = View(category);
        // Checks both the view and the panels around it: a view that is not hidden itself but sits
        // in a hidden dock still counts as not showing. This loop just switches actions off.
        if (!child || child->isHidden() || !child->isVisibleTo(this))
            SetActionEnabled(a, false);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// First show, log-on and shut-down

void TfrmMain::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Show events come again, for instance when a hidden window is shown once more, so the start
    // is queued a single time. fStarting is set here already, so that a close arriving before
    // FormShow runs is held back too.
    if (!fFirstShowQueued) {
        fFirstShowQueued = true;
        fStarting = true;
        // After the message loop has started, so that ending the program from here ends the loop.
        QTimer::singleShot(0, this, [this] { FormShow(); });
    }
}

void TfrmMain::Terminate(int exitCode)
{
    fTerminated = true;
    fExitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

void TfrmMain::FormShow()
{
    if (fFirstShowDone)
        return;
    fFirstShowDone = true;
    fStarting = true;
    // Clears fStarting on the early returns as well; otherwise CloseQuery would go on refusing to
    // close the window.
    struct TStartOver {
        bool &Starting;
        ~TStartOver() { Starting = false; }
    } startOver{fStarting};
    // Up to the log-on the program cannot go on without each step: a failure is shown and the program ends.
    bool loggedOn = false;
    const bool started = RunGuarded(ApplicationTitle() + QStringLiteral(" could not start."), [&] {
        sbMain->SetColour(QColor(94, 176, 230));
        Defaults->Connected = false;
        Defaults->DatabaseType();
        SetAppDatasets();
        Defaults->LoadSettings(false);
        if (!ConnectToDatabase()) {
            // An exit code of 0 would look like a normal end, so 1 is used if the failed
            // connection left none.
            Terminate(fExitCode ? fExitCode : 1);
            return;
        }
        Defaults->LoadSettings(false);
        ApplyLargeContentPolicy();
        AuditStep(ApplicationTitle() + QStringLiteral(" started."));
        if (!LogOn(true)) {
            // Declining the log-on is a normal end, hence exit code 0. The flag makes FormClose
            // leave out the audit line about closing.
            fStartCancelled = true;
            Terminate(0);
            return;
        }
        loggedOn = true;
    });
    if (!started)
        Terminate(1);
    // Covers the failed start, the failed connection and the declined log-on; in those cases
    // Terminate has already been called.
    if (!loggedOn)
        return;
    // From here the user is in: a step that fails is shown and the start goes on without it.
    RunGuarded(QString(), [&] {
        RestoreGeometry();
        // Saved here and put back after the bank has been opened, so the remembered user stays the
        // same whatever that step does to it.
        const QString lastUser = Defaults->LastUser;
        fBankChild->SetCurrentBank(OpenLastBank());
        SetQuestionLabel();
        Defaults->LastUser = lastUser;
    });
    // From here on SetActions follows the ShowSidebar setting again, so this comes before the
    // toolbar settings and the first view.
    FShowing = false;
    RunGuarded(QString(), [&] {
        ApplyToolbarSettings();
        // The last bank opens in the questions view; without one the user starts in the banks view.
        if (FCurrentBank) {
            FCurrentBank->SetSaveDefaults(false);
            actBankOpenExecute(nullptr);
            sbMain->SelectItem(1);
        } else {
            actViewBanksExecute(nullptr);
            fBankChild->LoadSelectedBank();
            sbMain->SelectItem(0);
        }
    });
    RunGuarded(QStringLiteral("The templates could not be copied to your documents folder."),
               [&] { InstallTemplates(); });
    // Must be cleared before close is called: CloseQuery refuses while it is true, and the close
    // that the user asked for during the start would be put off again.
    fStarting = false;
    if (fCloseAfterStart)
        close();
}

void TfrmMain::AuditStep(const QString &text)
{
    // Guarded, so that a failure to write the audit trail does not stop the step being recorded.
    RunGuarded(QStringLiteral("The audit line \"%1\" could not be written.").arg(text),
               [&] { Defaults->Audit(text, QString(), 0); });
}

void TfrmMain::RestoreGeometry()
{
    // setGeometry below causes resize and move events, and FormResize would then overwrite the
    // saved values in Defaults while they are still being read here.
    fResizeAttached = false;
    const TDefaults &d = *Defaults;
    const QRect desktop = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The frame a window manager adds around the client area; nothing without one.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // A client area at (8, 30) inside a frame at (0, 0) gives a left margin of 8 and a top margin
    // of 30. Taking these off the desktop leaves the area where the client can lie with its frame
    // still on the screen.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QRect area = desktop.marginsRemoved(margins);
    if (d.MainWidth > 0 && d.MainHeight > 0) {
        // The saved place, but never larger than the work area and always with its title bar on the screen, so a
        // window saved on a larger or another screen can still be moved and its status bar seen.
        QRect r(d.MainLeft, d.MainTop, std::min(d.MainWidth, area.width()), std::min(d.MainHeight, area.height()));
        // Example with an area 1920 wide starting at 0: a saved left of 2500 and width of 800 end
        // beyond the right edge, so the window is centred at (1920 - 800) / 2 = 560. On the left
        // up to half the width may be off the screen: -400 is kept, -401 is centred.
        if (r.right() > area.right() + 10 || r.left() < area.left() - r.width() / 2)
            r.moveLeft(area.left() + (area.width() - r.width()) / 2);
        if (r.top() < area.top() || r.top() > area.bottom() - 40)
            r.moveTop(area.top());
        // Comes after the top has been corrected. The height was already limited to that of the
        // area, so moving the bottom edge up cannot push the title bar above the top.
        if (r.bottom() > area.bottom())
            r.moveBottom(area.bottom());
        setGeometry(r);
    } else {
        // Nothing saved yet: the window starts maximised; without a window manager to do that, it takes the
        // work area itself.
        setGeometry(area);
        setWindowState(Qt::WindowMaximized);
    }
    // A window closed while minimised comes back as a normal one.
    if (d.MainWindowState == wsMaximized)
        setWindowState(Qt::WindowMaximized);
    else if (d.MainWidth > 0 && d.MainHeight > 0)
        setWindowState(Qt::WindowNoState);
    fResizeAttached = true;
}

bool TfrmMain::ConnectToDatabase()
{
    Defaults->Connected = false;
    // Runs again only after the user has chosen to configure the connection; the other failures
    // return false. The connection file is located anew on each round.
    while (!Defaults->Connected) {
        QString udl;
        try {
            udl = LocateUdlFile();
        } catch (const Exception &e) {
            // The blank connection file could not be written (a full disk, a file-size limit): there is nothing
            // to configure until that is put right.
            ShowErrorDialog(QStringLiteral("Cannot connect to Tollhaven database.\n\n%1").arg(e.Message()), nullptr, 0);
            fExitCode = 1;
            return false;
        }
        // Holding Shift opens the connection editor before the attempt, which allows a change of
        // database even when the present one works.
        if (ShiftKeyDown && ShiftKeyDown())
            EditConnection(udl);
        try {
            OpenDatabase();
            // A new database is given Administrator as the last user, whoever was remembered
            // before.
            if (AppDatabaseIsNew())
                Defaults->LastUser = QStringLiteral("Administrator");
        } catch (const ESchemaNotReady &) {
            // The installation or upgrade step was declined or has shown its own error: nothing more to say.
            DisconnectAppDatabase();
            fExitCode = 1;
            return false;
        } catch (const Exception &e) {
            // The failed attempt is cut off before the question is asked, so a retry does not
            // start from a half-open connection.
            DisconnectAppDatabase();
            // The reason comes first, so the user knows what to put right before choosing.
            const int answer = MessageDlg(QStringLiteral("Cannot connect to Tollhaven database.\n\n%1\n\nDo you want "
                                                         "to configure the connection now?")
                                              .arg(e.Message()),
                                          mtError, 0, mbYes | mbNo);
            if (answer == mrYes) {
                EditConnection(udl);
                // Connected is still false, so the loop tries again, whether or not the editor
                // changed anything.
                continue;
            }
            ShowErrorDialog(QStringLiteral("Closing ") + GetProductName(), &e, 0);
            fExitCode = 1;
            return false;
        }
    }
    return Defaults->Connected;
}

void TfrmMain::EditConnection(const QString &udlFile)
{
    try {
        // An error in the editor is shown and swallowed here, because both calls in
        // ConnectToDatabase lie outside its try block and the exception would end the connection
        // loop.
        TfrmConnection::EditUdlFile(udlFile, this);
    } catch (const Exception &e) {
        ShowErrorDialog(e.Message(), &e, 0);
    }
}

void TfrmMain::OpenDatabase()
{
    Defaults->DatabaseType();
    // The connection string does not hold the settings themselves but names the file that has
    // them.
    Defaults->Connection = QStringLiteral("File Name=") + LocateUdlFile();
    OpenAppDatabase(Defaults->Connection, QString::fromLatin1(kMajorUpgradeText));
    // Set last: if opening raises, Connected stays false and ConnectToDatabase handles the
    // exception.
    Defaults->Connected = true;
}

// With forced log-on the dialog decides who the user is and may be declined. Without it the last
// user is taken from the users table with no question asked, and the result is true. Both ways
// then share the lock clean-up, the reload of settings and, on success, SetActions.
bool TfrmMain::LogOn(bool canAutoLogin)
{
    TDefaults &d = *Defaults;
    int level = ulNone;
    // With no forced log-on and no remembered name, the user becomes Administrator with that
    // level's default rights.
    if (!d.ForceLogon && d.LastUser.isEmpty()) {
        d.LastUser = QStringLiteral("Administrator");
        fUser->SetUserLevel(ulAdministrator);
        fUser->SetPrivileges(DefaultUserPrivs(ulAdministrator));
        level = ulAdministrator;
    }
    d.UserLevel = level;
    fUser->SetUserName(d.LastUser);
    bool result = true;
    if (d.ForceLogon) {
        TfrmLogin login(this);
        login.SetUser(fUser.get());
        login.SetUserTable(AppUserTable());
        login.SetCanAutoLogin(canAutoLogin);
        if (DialogService().ExecDialog(login) == mrOK) {
            fUser->SetLoggedOn(true);
            d.LastUser = fUser->UserName();
            d.UserLevel = int(fUser->UserLevel());
            SetUserStatus(fUser->UserName() + QStringLiteral(" (") + login.DatabaseName() + QStringLiteral(")"));
            SetActionCaption(Action("actLogOff"), QStringLiteral("&Log Off ") + fUser->Description());
        } else {
            // Nobody is logged on: whatever rights the user object held before are gone.
            fUser->SetLoggedOn(false);
            fUser->SetUserLevel(ulNone);
            fUser->SetPrivileges(DefaultUserPrivs(ulNone));
            d.UserLevel = ulNone;
            result = false;
        }
        if (result && d.AuditEnabled) {
            // Set here, ahead of the common call below, so that the new user is already in place
            // when the log-on line is written.
            d.SetCurrentUser(fUser->UserName(), fUser->IsAdmin());
            AuditStep(QStringLiteral("User logged on."));
        }
    } else {
        fUser->SetLoggedOn(true);
        // The table is active just for the lookup. If the name is not found the level set above
        // stays: administrator for the case of the empty name, none for another name.
        SetAppUsersActive(true);
        if (fUser->FindUser(AppUserTable(), d.LastUser)) {
            fUser->LoadFromFile(AppUserTable());
            d.LastUser = fUser->UserName();
            d.UserLevel = int(fUser->UserLevel());
        }
        SetAppUsersActive(false);
    }
    d.SetCurrentUser(fUser->UserName(), d.UserLevel == ulAdministrator);
    if (result) {
        // A program killed on this machine, or one whose lease has run out, could not give its locks back: they
        // would keep every user out of those questions and examinations.
        try {
            TLock::ReleaseStale(MainConnection(), fUser->UserName());
        } catch (const std::exception &) {
            // Left for an administrator's maintenance; the log-on stands.
        }
    }
    d.LoadSettings(false);
    ApplyLargeContentPolicy();
    // Left out after a declined log-on, where both callers end the program.
    if (result)
        SetActions();
    return result;
}

void TfrmMain::ApplyLargeContentPolicy()
{
    TCompressSettings policy;
    // Limited before the cast, so that a stored number outside the range still gives a value from
    // 0 to 3: 7 becomes 3 and -1 becomes 0.
    policy.Action = TCompressAction(std::clamp(Defaults->CompressAction, 0, 3));
    policy.Size = Defaults->CompressSize;
    TLargeContentPolicy::Set(policy);
}

void TfrmMain::InstallTemplates()
{
    // Each file only when it is missing at the target or older there. Word has no templates folder here, so
    // the shared Word templates go to the user's documents folder only.
    const TCopyFolderTreeCallback missingOrOlder = [](const QFileInfo &source, const QFileInfo *target, bool &copy) {
        // A target with the same or a later time is kept, so a template the user has edited since
        // is not overwritten.
        copy = !target || !target->exists() || target->lastModified() < source.lastModified();
    };
    // The shared folder's templates, or failing those the ones the program brings in its own folder.
    const QString shared = GetCommonAppDataFolder(true);
    const QString own = GetAppFolder() + QStringLiteral("templates/");
    for (const QString &folder : {QStringLiteral("Word Templates"), QStringLiteral("QTI")}) {
        // Decided for each folder separately, so one may come from the shared place and the other
        // from the program's own. A folder found in neither is skipped.
        const QString source = QFileInfo(shared + folder).isDir() ? shared : own;
        if (QFileInfo(source + folder).isDir())
            CopyFolderTree(source + folder + QLatin1Char('/'), GetMyDocumentsFolder(true, folder), missingOrOlder);
    }
}

void TfrmMain::CloseChildren()
{
    // A cancel request belongs to the work of the views being closed, so it must not carry over to
    // the next one. The views are hidden, not destroyed, and can be shown again.
    FIsCancelled = false;
    for (const auto &entry : fViews)
        if (!entry.second->isHidden())
            entry.second->hide();
    setProperty("HelpContext", 0);
}

void TfrmMain::FlushTables()
{
    FlushAppTables();
}

void TfrmMain::actLogOffExecute(QObject *)
{
    // Makes the SetActions call below hide the side bar while nobody is logged on.
    FShowing = true;
    {
        const TScopeExit shown([this] { FShowing = false; });
        CloseChildren();
        fUser->LogoutUser(AppUserTable());
        fUser->SetLoggedOn(false);
        AuditStep(QStringLiteral("User logged off."));
        // The name is stored and saved before LogOn, which reads LastUser to fill in the user name
        // for the dialog.
        Defaults->LastUser = fUser->UserName();
        Defaults->UserLevel = ulNone;
        Defaults->SaveSettings();
        SetActions();
        // False tells the dialog not to log on by itself, since the user has just asked to leave.
        if (!LogOn(false)) {
            FShowing = false;
            Terminate(0);
            return;
        }
    }
    // LogOn has called this already, but while FShowing was still true, so the side bar was left
    // hidden. The scope above has ended now, and this call brings the bar back if the setting asks
    // for it.
    SetActions();
    actViewBanksExecute(nullptr);
}

void TfrmMain::actFileExitExecute(QObject *)
{
    CloseChildren();
    close();
}

bool TfrmMain::CloseQuery()
{
    // Closing down half-way through the start would log off and save the settings while the start goes on to
    // log on and open the views in a window no longer shown, and the program would be left running unseen.
    if (fStarting) {
        // The request is remembered, and FormShow closes the window at its end.
        fCloseAfterStart = true;
        return false;
    }
    // The shut-down work runs once, even if the window is asked again whether it may close.
    if (!fClosed) {
        fClosed = true;
        FormClose();
    }
    return true;
}

void TfrmMain::FormClose()
{
    // Each step of the end goes on whatever the one before it met: what fails is logged.
    const bool ending = ProgramEnding();
    SetProgramEnding(true);
    // Puts back the value found on entry, not simply false, in case the program was already marked
    // as ending.
    const TScopeExit restore([ending] { SetProgramEnding(ending); });
    auto wait = std::make_unique<TfrmPleaseWait>(this);
    frmPleaseWait = wait.get();
    {
        // Declared in the inner block, while wait belongs to the outer one, so the global is
        // cleared before the window it points to is freed.
        const TScopeExit forget([] { frmPleaseWait = nullptr; });
        wait->SetMaxValue(0);
        wait->SetValue(0);
        wait->SetText(QStringLiteral("Closing Down."));
        wait->SetShowCancel(false);
        wait->Show();
        RunGuarded(QStringLiteral("Closing the views"), [&] { CloseChildren(); });
        // Without a connection there is nothing to log off or flush, and the settings are not
        // saved either.
        if (Defaults->Connected) {
            // Nobody to log off after a log-on that was cancelled; a start that never got past it did not
            // open the program either, so it is not closed in the trail.
            const bool loggedOn = fUser->LoggedOn();
            if (Defaults->ForceLogon && loggedOn) {
                Defaults->LastUser = fUser->UserName();
                RunGuarded(QStringLiteral("Logging off"), [&] { fUser->LogoutUser(AppUserTable()); });
            }
            if (Defaults->ForceLogon && loggedOn)
                AuditStep(QStringLiteral("User logged off."));
            if (!fStartCancelled)
                AuditStep(ApplicationTitle() + QStringLiteral(" closed."));
            RunGuarded(QStringLiteral("Writing the tables"), [&] { FlushTables(); });
            // Takes the window's final place into Defaults, so it must come before SaveSettings.
            FormResize();
            RunGuarded(QStringLiteral("Saving the settings"), [&] { Defaults->SaveSettings(); });
        }
    }
}

void TfrmMain::FormResize()
{
    TDefaults &d = *Defaults;
    // For a maximised or minimised window this takes the normal geometry, the one to return to,
    // and not the full screen or the icon.
    const QRect g = (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) ? normalGeometry() : geometry();
    d.MainTop = g.top();
    d.MainLeft = g.left();
    d.MainHeight = g.height();
    d.MainWidth = g.width();
    d.MainWindowState = isMaximized() ? wsMaximized : isMinimized() ? wsMinimized : wsNormal;
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    TfrmBase::resizeEvent(event);
    // Nothing is recorded before the first show, nor while RestoreGeometry moves the window
    // itself; the size from construction would otherwise replace the saved one.
    if (fResizeAttached && fFirstShowDone)
        FormResize();
}

void TfrmMain::moveEvent(QMoveEvent *event)
{
    TfrmBase::moveEvent(event);
    // A move without a change of size brings no resize event, so the position has to be recorded
    // here too.
    if (fResizeAttached && fFirstShowDone)
        FormResize();
}

void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    // Escape must not close the program as it closes a dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TfrmBase::keyPressEvent(event);
}
