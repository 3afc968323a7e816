#include "app/Main.h"

#include "app/AppData.h"
#include "app/CrashReport.h"
#include "app/MainActions.h"
#include "app/SideBar.h"
#include "app/Startup.h"
#include "app/StatusPanels.h"
#include "app/TollhavenUserChild.h"
#include "app/ToolbarImages.h"
#include "bankui/BankChild.h"
#include "bankui/BankOverview.h"
#include "bankui/BankOverviewOptions.h"
#include "bankui/CategoryChild.h"
#include "bankui/Columns.h"
#include "bankui/HigherWindows.h"
#include "bankui/Objectives.h"
#include "bankui/QuestionChild.h"
#include "data/Audit.h"
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/Passwords.h"
#include "data/UdlFile.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "data/ovDataset.h"
#include "document/Formatting.h"
#include "document/Reports.h"
#include "exam/ExamChild.h"
#include "exam/ExamChildLogic.h"
#include "exam/ExamQnChild.h"
#include "exam/ExamTemplate.h"
#include "exam/ManifestChild.h"
#include "exam/SubTestChild.h"
#include "exchange/Import.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamStore.h"
#include "richtext/BlobStorage.h"
#include "shell/AuditMaintenance.h"
#include "shell/ConnectionDialog.h"
#include "shell/DatabaseMaintenance.h"
#include "shell/LoggedInUsers.h"
#include "shell/Login.h"
#include "shell/Options.h"
#include "shell/Password.h"
#include "shell/PleaseWait.h"
#include "shell/ShellLauncher.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/OvPaths.h"
#include "util/ScopeGuard.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

TfrmMain *frmMain = nullptr;
std::function<bool()> TfrmMain::ShiftKeyDown = [] {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
};

namespace
{
// Delphi's Round: halves go to the even neighbour.
int RoundEven(double value)
{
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
    BuildLayout();
    BuildActions();
    BuildMenus();
    BindMainHandlers();
    sbMain->SetColour(QColor(0, 0, 0));
    FShowing = true;
    FChanging = false;
    FSelectedView = mvNone;
    frmMain = this;
    MainFormIntf = this;
    fUpdateTimer = new QTimer(this);
    fUpdateTimer->setInterval(150);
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
    fCategoryChild->SetQuestionView(fQuestionChild.get());
    fQuestionChild->SetCategoryPane(fCategoryChild.get());
    RegisterView(QStringLiteral("Categories"), fCategoryChild.get());
    RegisterView(QStringLiteral("Questions"), fQuestionChild.get());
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
    if (frmMain == this)
        frmMain = nullptr;
    FCurrentBank = nullptr;
    fViews.clear();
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
    splMain->setStretchFactor(1, 1);
    pnlDockLeft->hide();
    bodyLayout->addWidget(splMain, 1);
    outer->addWidget(body, 1);

    statStatus = new TStatusPanels(this);
    statStatus->AddPanel({QString(), 50, Qt::AlignLeft | Qt::AlignVCenter});
    statStatus->AddPanel({QString(), 50, Qt::AlignLeft | Qt::AlignVCenter});
    connect(statStatus, &TStatusPanels::Resized, this, [this] { statStatusResize(); });
    connect(statStatus, &TStatusPanels::Clicked, this,
            [this](Qt::MouseButton button, int x) { statStatusClick(button, x); });
    outer->addWidget(statStatus);
    connect(sbMain, &TSideBar::ContextMenuAt, this, [this](const QPoint &at) { pupSidebar->popup(at); });
}

void TfrmMain::BuildActions()
{
    for (const TActionSpec &spec : MainActionSpecs()) {
        QAction *action = CreateAction(spec, this);
        action->setIcon(ToolbarImage(ActionImageName(action->objectName())));
        MainActionList.append(action);
    }
    for (QAction *a : {Action("actViewSidebar"), Action("actViewToolbar"), Action("actViewLabels"),
                       Action("actViewBanks"), Action("actViewQuestions"), Action("actViewExams"),
                       Action("actViewUsers"), Action("actExamQnShowBankNo"), Action("actExamQnShowTestQns")})
        a->setCheckable(true);
    fDispatcher = new TShortcutDispatcher(this);
    fDispatcher->SetActions(MainActionList);
}

QAction *TfrmMain::Action(const QString &name) const
{
    for (QAction *a : MainActionList)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QMenu *TfrmMain::Menu(const QString &name) const
{
    for (QMenu *m : fMenus)
        if (m->objectName() == name)
            return m;
    return nullptr;
}

void TfrmMain::BuildMenus()
{
    auto menu = [this](QWidget *parent, const QString &name, const QString &caption, bool visible) {
        auto *m = new QMenu(caption, parent);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name + QStringLiteral("Item"));
        m->menuAction()->setVisible(visible);
        fMenus.append(m);
        return m;
    };
    auto add = [this](QMenu *m, std::initializer_list<const char *> names) {
        for (const char *n : names)
            m->addAction(Action(QString::fromLatin1(n)));
    };
    QMenu *file = menu(mnuMain, "mnuFile", "&File", true);
    add(file, {"actLogOff"});
    file->addSeparator();
    add(file, {"actFileExit"});
    QMenu *view = menu(mnuMain, "mnuView", "&View", true);
    add(view, {"actViewBanks", "actViewQuestions", "actViewExams", "actViewUsers"});
    QMenu *bank = menu(mnuMain, "mnuBank", "&Bank", false);
    add(bank, {"actBankNew", "actBankDelete", "actBankEdit", "actBankOpen", "actBankObjectives", "actBankSaveAs"});
    QMenu *cat = menu(mnuMain, "mnuCategory", "&Category", false);
    add(cat, {"actAddCategory", "actDeleteCategory", "actEditCategory"});
    QMenu *qn = menu(mnuMain, "mnuQuestion", "&Question", false);
    add(qn, {"actAddQuestion", "actDeleteQuestion", "actDuplicateQuestion", "actEditQuestion", "actFindQuestion",
             "actImportQuestion", "actExportQuestion", "actPrintQuestion", "actPreviewQuestion", "actSelectAllQuestion",
             "actCutQuestion", "actCopyQuestion", "actPasteQuestion", "actFindText", "actReplaceText",
             "actSelectionWizard"});
    QMenu *qnShow = menu(qn, "mnuQuestionShow", "Show", false);
    add(qnShow, {"actShowStatus", "actShowCrossRef", "actShowStyle", "actShowBiserial", "actShowLastUsed"});
    qn->addMenu(qnShow);
    add(qn, {"actShowColumns"});
    QMenu *examQn = menu(mnuMain, "mnuExamQn", "&Question", false);
    add(examQn, {"actExamQnSelect", "actExamQnRemove", "actExamQnView", "actExamQnItems", "actExamQnPrint",
                 "actExamQnPreview", "actExamQnMoveUp", "actExamQnMoveDown", "actExamQnMove"});
    QAction *randomise = examQn->addAction(QStringLiteral("Rando&mise"));
    randomise->setObjectName(QStringLiteral("mnuExamQnRandomise"));
    connect(randomise, &QAction::triggered, Action("actExamQnRandomise"), &QAction::trigger);
    // The item has its own caption, so it follows the shared action's state by hand.
    QAction *random = Action("actExamQnRandomise");
    const auto follow = [randomise, random] { randomise->setEnabled(random->isEnabled()); };
    connect(random, &QAction::changed, randomise, follow);
    follow();
    QMenu *examQnShow = menu(examQn, "mnuExamQnShow", "Show", false);
    add(examQnShow, {"actExamQnShowBankNo", "actExamQnShowTestQns"});
    examQn->addMenu(examQnShow);
    add(examQn, {"actExamQnShowColumns"});
    examQn->addSeparator()->setObjectName(QStringLiteral("mnuExamQnBreakTest"));
    add(examQn, {"actExamQnTest"});
    QMenu *manifest = menu(mnuMain, "mnuManifest", "&Manifest", false);
    add(manifest, {"actManifestNew", "actManifestDelete", "actManifestEdit", "actManifestOpen", "actManifestAddExam",
                   "actManifestRemoveExam", "actManifestExamUp", "actManifestExamDown", "actManifestExport",
                   "actManifestImport"});
    QMenu *exam = menu(mnuMain, "mnuExam", "&Examination", false);
    add(exam, {"actExamNew", "actExamDelete"});
    exam->addMenu(menu(exam, "mnuExamDeleteVersion", "Delete Version", false));
    add(exam, {"actExamEdit", "actExamSaveAs", "actExamOpen"});
    exam->setDefaultAction(Action("actExamOpen"));
    QMenu *open = menu(exam, "mnuExamOpenVersion", "Open", true);
    open->addAction(QStringLiteral("Version 1"));
    exam->addMenu(open);
    add(exam, {"actExamNewVersion", "actExamPrint"});
    QMenu *print = menu(exam, "mnuExamPrintVersion", "Print", true);
    print->menuAction()->setProperty("Tag", -1);
    print->addAction(QStringLiteral("Version 1"));
    exam->addMenu(print);
    add(exam,
        {"actExamVersionReport", "actExamLock", "actExamUnlock", "actExamExport", "actExamImport", "actExamOverview"});
    QMenu *user = menu(mnuMain, "mnuUser", "&User", false);
    add(user, {"actNewUser", "actDeleteUser", "actEditUser"});
    QMenu *tools = menu(mnuMain, "mnuTools", "&Tools", true);
    add(tools, {"actOptions", "actFormatting"});
    QMenu *appearance = menu(tools, "mnuAppearance", "&Appearance", true);
    appearance->menuAction()->setStatusTip(QStringLiteral("Configure Screen Appearance"));
    add(appearance, {"actViewSidebar", "actViewToolbar", "actViewLabels"});
    tools->addMenu(appearance);
    add(tools, {"actChangePassword", "actImportStats", "actReports", "actBankOverview"});
    tools->addSeparator();
    add(tools, {"actDatabaseMaintenance", "actViewAuditLog", "actToolsAuditMaintenance"});
    QMenu *help = menu(mnuMain, "mnuHelp", "&Help", true);
    help->menuAction()->setStatusTip(QStringLiteral("Help topics"));
    add(help, {"actHelpIntroduction", "actHelpContents", "actHelpSupport"});
    for (QMenu *m : {file, view, bank, cat, qn, examQn, manifest, exam, user, tools, help})
        mnuMain->addMenu(m);

    pupToolbar = new QMenu(this);
    pupToolbar->setObjectName(QStringLiteral("pupToolbar"));
    pupToolbar->addAction(Action("actViewToolbar"));
    pupToolbar->addAction(Action("actViewLabels"));
    pupSidebar = new QMenu(this);
    pupSidebar->setObjectName(QStringLiteral("pupSidebar"));
    pupSidebar->addAction(Action("actViewSidebar"));
}

void TfrmMain::BindMainHandlers()
{
    auto bind = [this](const char *name, void (TfrmMain::*handler)(QObject *)) {
        QAction *a = Action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, a, handler] {
            // An error of a command is reported and the program goes on; only what escapes this is a crash.
            try {
                (this->*handler)(a);
            } catch (const Exception &e) {
                ShowErrorDialog(e.Message(), &e, 0);
            } catch (const std::exception &e) {
                const Exception error(QString::fromUtf8(e.what()));
                ShowErrorDialog(error.Message(), &error, 0);
            }
        });
    };
    bind("actViewBanks", &TfrmMain::actViewBanksExecute);
    bind("actViewQuestions", &TfrmMain::actViewQuestionsExecute);
    bind("actViewExams", &TfrmMain::actViewExamsExecute);
    bind("actViewUsers", &TfrmMain::actViewUsersExecute);
    bind("actRefresh", &TfrmMain::actRefreshExecute);
    bind("actViewSidebar", &TfrmMain::actViewSidebarExecute);
    bind("actViewToolbar", &TfrmMain::actViewToolbarExecute);
    bind("actViewLabels", &TfrmMain::actViewLabelsExecute);
    bind("actLogOff", &TfrmMain::actLogOffExecute);
    bind("actFileExit", &TfrmMain::actFileExitExecute);
    bind("actOptions", &TfrmMain::actOptionsExecute);
    bind("actFormatting", &TfrmMain::actFormattingExecute);
    bind("actChangePassword", &TfrmMain::actChangePasswordExecute);
    bind("actViewAuditLog", &TfrmMain::actViewAuditLogExecute);
    bind("actToolsAuditMaintenance", &TfrmMain::actToolsAuditMaintenanceExecute);
    bind("actDatabaseMaintenance", &TfrmMain::actDatabaseMaintenanceExecute);
    bind("actReports", &TfrmMain::actReportsExecute);
    bind("actBankObjectives", &TfrmMain::actBankObjectivesExecute);
    bind("actBankOverview", &TfrmMain::actBankOverviewExecute);
    bind("actImportStats", &TfrmMain::actImportStatsExecute);
    bind("actHelpContents", &TfrmMain::actHelpContentsExecute);
    bind("actHelpIntroduction", &TfrmMain::actHelpIntroductionExecute);
    bind("actHelpSupport", &TfrmMain::actHelpSupportExecute);
    bind("actForceBug", &TfrmMain::actForceBugExecute);
    // The standard clipboard actions work on the edit control that has the focus.
    auto clip = [this](const char *name, const char *slot) {
        QAction *a = Action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [slot] {
            if (QWidget *w = QApplication::focusWidget())
                QMetaObject::invokeMethod(w, slot);
        });
    };
    clip("actEditCut", "cut");
    clip("actEditCopy", "copy");
    clip("actEditPaste", "paste");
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
    const int w = statStatus->width() - (statStatus->PanelCount() == 3 ? 80 : 0);
    statStatus->SetPanelWidth(0, RoundEven(w * 0.65));
    statStatus->SetPanelWidth(1, RoundEven(w * 0.35));
}

void TfrmMain::statStatusClick(Qt::MouseButton button, int x)
{
    if (button != Qt::LeftButton || !FCanCancel || statStatus->PanelCount() < 3)
        return;
    if (x > statStatus->width() - statStatus->Panel(2).Width) {
        FIsCancelled = true;
        if (OnCancel)
            OnCancel(this);
    }
}

int TfrmMain::WorkAreaWidth() const
{
    return statStatus->width() - (sbMain->isVisibleTo(this) ? sbMain->width() : 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Views

bool TfrmMain::ViewShowing(const QWidget *view) const
{
    return view && view->isVisibleTo(this) && view->isVisible();
}

void TfrmMain::RegisterView(const QString &category, TfrmBaseChild *view)
{
    fViews.append({category, view});
}

TfrmBaseChild *TfrmMain::View(const QString &category) const
{
    for (const auto &entry : fViews)
        if (entry.first == category)
            return entry.second;
    return nullptr;
}

TfrmBaseChild *TfrmMain::ActiveChild() const
{
    for (const char *category : {"Banks", "Users", "Exams", "Questions", "ExamQns"})
        if (TfrmBaseChild *view = View(QString::fromLatin1(category)); view && !view->isHidden())
            return view;
    return nullptr;
}

void TfrmMain::DockView(TfrmBaseChild *view, QWidget *panel)
{
    view->Embed(panel);
    view->show();
    panel->show();
}

void TfrmMain::SetSelectedView(TMainFormView view)
{
    FSelectedView = view;
    if (view != mvNone)
        sbMain->SelectItem(int(view) - 1);
}

void TfrmMain::EnableSideBarInteraction(bool enable)
{
    sbMain->move(0, sbMain->y());
    sbMain->setEnabled(enable);
}

void TfrmMain::EnableAll(bool enable)
{
    if (!enable)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // The panels only: their controls follow them while they are off and keep their own state, so a command that
    // was unavailable before a long operation is still unavailable after it.
    pnlDockLeft->setEnabled(enable);
    pnlDock->setEnabled(enable);
    clbMain->setEnabled(enable);
    sbMain->setEnabled(enable);
    for (QAction *top : mnuMain->actions())
        top->setEnabled(enable);
    EnableSideBarInteraction(enable);
    if (enable) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        if (ViewShowing(fBankChild.get()))
            fBankChild->setFocus();
    }
}

int TfrmMain::GetHelpContext(QWidget *control)
{
    for (QWidget *panel : {pnlDock, pnlDockLeft}) {
        for (QObject *child : panel->children()) {
            auto *form = qobject_cast<TfrmBase *>(child);
            if (form && !form->isHidden()) {
                const int context = form->GetHelpContext(control);
                if (context != 0)
                    return context;
                break;
            }
        }
    }
    return 0;
}

void TfrmMain::RefreshActiveView(QObject *sender, bool reopen)
{
    if (TfrmBaseChild *child = ActiveChild())
        child->RefreshData(sender);
    if (reopen)
        UpdateManifestsView();
}

void TfrmMain::UpdateManifestsView()
{
    auto *pane = static_cast<TfrmManifestChild *>(View(QStringLiteral("Manifest")));
    auto *exams = static_cast<TfrmExamChild *>(View(QStringLiteral("Exams")));
    if (!pane || !exams || exams->isHidden())
        return;
    if (!Defaults->ShowManifests) {
        pane->hide();
        pnlDockLeft->hide();
        return;
    }
    pane->SetManifestTable(dmTHData ? dmTHData->dsManifests.get() : nullptr);
    pane->SetCurrentUser(fUser.get());
    pane->SetExamView(exams);
    pane->SetShowToolbar(Defaults->ShowToolbar);
    pane->SetShowToolbarCaptions(Defaults->ShowButtonText);
    const bool hadWidth = pnlDockLeft->isVisible() && pnlDockLeft->width() > 0;
    DockView(pane, pnlDockLeft);
    if (!hadWidth) {
        const int third = WorkAreaWidth() / 3;
        splMain->setSizes({third, std::max(1, splMain->width() - third)});
    }
}

void TfrmMain::actRefreshExecute(QObject *sender)
{
    // The users view is handed the action itself and refreshes on it; refreshing it here too would read twice.
    TfrmBaseChild *child = ActiveChild();
    if (child && child != fUserChild.get())
        child->RefreshData(sender);
}

void TfrmMain::sbMainItemClick(int tag)
{
    switch (tag) {
    case 10:
        actViewBanksExecute(sbMain);
        break;
    case 20:
        actViewQuestionsExecute(sbMain);
        break;
    case 30:
        actViewExamsExecute(sbMain);
        break;
    case 40:
        actViewUsersExecute(sbMain);
        break;
    default:
        break;
    }
}

bool TfrmMain::BeginViewChange()
{
    if (FChanging)
        return false;
    FChanging = true;
    setUpdatesEnabled(false);
    EnableSideBarInteraction(false);
    CloseChildren();
    return true;
}

void TfrmMain::EndViewChange()
{
    setUpdatesEnabled(true);
    EnableSideBarInteraction(true);
    FChanging = false;
}

void TfrmMain::actViewBanksExecute(QObject *)
{
    if (ViewShowing(fBankChild.get()))
        return;
    SetSelectedView(mvBanks);
    if (!BeginViewChange())
        return;
    {
        const TScopeExit endChange([this] { EndViewChange(); });
        if (UserMay(fUser->Privileges().CanViewBank)) {
            pnlDockLeft->hide();
            pnlDock->hide();
            if (DuringViewChange)
                DuringViewChange();
            TfrmBankChild &banks = *fBankChild;
            banks.SetCurrentUser(fUser.get());
            banks.SetBankTable(AppBankTable());
            banks.SetShowToolbar(Defaults->ShowToolbar);
            banks.SetShowToolbarCaptions(Defaults->ShowButtonText);
            DockView(&banks, pnlDock);
        }
    }
}

void TfrmMain::actBankOpenExecute(QObject *sender)
{
    if (!FCurrentBank)
        FCurrentBank = fBankChild->CurrentBank();
    SetQuestionLabel();
    actViewQuestionsExecute(sender);
}

void TfrmMain::actViewQuestionsExecute(QObject *)
{
    SetSelectedView(mvQuestions);
    if (!BeginViewChange())
        return;
    {
        const TScopeExit endChange([this] { EndViewChange(); });
        if (UserMay(fUser->Privileges().CanViewQn)) {
            if (FCurrentBank && !FCurrentBank->OpenQuestionTables()) {
                const QString bank = Defaults->BankLabel;
                MessageDlg(QStringLiteral("%1 Files not found in %2.").arg(bank, FCurrentBank->Directory()) +
                               QStringLiteral("\n") + QStringLiteral("Please edit %1 details.").arg(bank),
                           mtError, 0, mbOK);
                EnableAll(true);
                EndViewChange();
                actViewBanksExecute(nullptr);
                return;
            }
            pnlDockLeft->hide();
            pnlDock->hide();
            if (DuringViewChange)
                DuringViewChange();
            if (FCurrentBank) {
                TovDataset *categories = dmTHData ? dmTHData->dsQuestionCat.get() : nullptr;
                TfrmCategoryChild &pane = *fCategoryChild;
                pane.SetCurrentBank(FCurrentBank);
                pane.SetCurrentUser(fUser.get());
                pane.SetCategoryTable(categories);
                pane.SetEditing(true);
                pane.SetCurrentCategory(0);
                pane.SetShowToolbar(Defaults->ShowToolbar);
                pane.SetShowToolbarCaptions(Defaults->ShowButtonText);
                TfrmQuestionChild &questions = *fQuestionChild;
                questions.SetCurrentBank(FCurrentBank);
                questions.SetCurrentUser(fUser.get());
                questions.SetQuestionTable(dmTHData ? dmTHData->dsQuestion.get() : nullptr);
                questions.SetCategoryTable(categories);
                questions.SetEditing(true);
                questions.SetShowToolbar(Defaults->ShowToolbar);
                questions.SetShowToolbarCaptions(Defaults->ShowButtonText);
                // The pane first: the questions view lists the category the pane has selected.
                DockView(&pane, pnlDockLeft);
                DockView(&questions, pnlDock);
            }
            SetActions();
        }
    }
}

void TfrmMain::actViewExamsExecute(QObject *)
{
    SetSelectedView(mvExaminations);
    if (!BeginViewChange())
        return;
    {
        const TScopeExit endChange([this] { EndViewChange(); });
        if (UserMay(fUser->Privileges().CanViewExam)) {
            pnlDockLeft->hide();
            pnlDock->hide();
            if (DuringViewChange)
                DuringViewChange();
            auto *exams = static_cast<TfrmExamChild *>(View(QStringLiteral("Exams")));
            exams->SetCurrentUser(fUser.get());
            exams->SetExamTable(dmTHData ? dmTHData->dsExam.get() : nullptr);
            exams->SetCurrentBank(FCurrentBank);
            exams->SetShowToolbar(Defaults->ShowToolbar);
            exams->SetShowToolbarCaptions(Defaults->ShowButtonText);
            DockView(exams, pnlDock);
            UpdateManifestsView();
        }
    }
}

void TfrmMain::actExamOpenExecute(QObject *sender)
{
    auto *exams = static_cast<TfrmExamChild *>(View(QStringLiteral("Exams")));
    const TExamRow *row = exams ? exams->SelectedRow() : nullptr;
    if (!row || !dmTHData)
        return;
    auto *action = qobject_cast<QAction *>(sender);
    const int version = action ? ActionTag(action) : -1;
    const int examNo = row->ExamNo;
    const int versions = row->Versions;
    std::unique_ptr<TExam> exam = TExamStore().LoadVersion(examNo, version);
    if (!exam || exam->Status() == esDeleted) {
        MessageDlg(QStringLiteral("%1 '%2' not found.").arg(Defaults->ExamLabel).arg(examNo), mtWarning, 0, mbOK);
        exams->RefreshData(nullptr);
        return;
    }
    SetSelectedView(mvExaminations);
    if (!BeginViewChange())
        return;
    {
        const TScopeExit endChange([this] { EndViewChange(); });
        pnlDockLeft->hide();
        pnlDock->hide();
        fOpenExam = std::move(exam);
        TfrmExamQnChild &view = *fExamQnChild;
        view.SetCurrentUser(fUser.get());
        view.SetCurrentExam(fOpenExam.get());
        view.SetCurrentBank(FCurrentBank);
        view.SetCurrentVersion(version);
        view.SetCurrentSubTest(QString());
        view.SetVersions(versions);
        view.SetExamQnTable(dmTHData->dsExamQn.get());
        view.SetExamItemTable(dmTHData->dsExamItem.get());
        view.SetShowToolbar(Defaults->ShowToolbar);
        view.SetShowToolbarCaptions(Defaults->ShowButtonText);
        fSubTestChild->SetExam(fOpenExam.get());
        DockView(&view, pnlDock);
        fSubTestChild->SetShowToolbar(Defaults->ShowToolbar);
        fSubTestChild->ConfigureToolbar();
        view.lvExamQns->setFocus();
    }
    SetActions();
}

void TfrmMain::UpdateSubtestsView()
{
    if (!fSubTestChild || !fExamQnChild || fExamQnChild->isHidden())
        return;
    if (!Defaults->ShowSubTests) {
        fSubTestChild->hide();
        pnlDockLeft->hide();
        return;
    }
    if (fSubTestChild->parentWidget() != pnlDockLeft)
        fSubTestChild->Embed(pnlDockLeft);
    fSubTestChild->show();
    pnlDockLeft->show();
    if (!fSubTestWidthSet) {
        fSubTestWidthSet = true;
        const int third = std::max(1, WorkAreaWidth() / 3);
        splMain->setSizes({third, std::max(1, splMain->width() - third)});
    }
}

void TfrmMain::actViewUsersExecute(QObject *)
{
    if (ViewShowing(fUserChild.get()))
        return;
    SetSelectedView(mvUsers);
    if (!BeginViewChange())
        return;
    {
        const TScopeExit endChange([this] { EndViewChange(); });
        if (Defaults->ForceLogon || fUser->Privileges().CanEditUser) {
            pnlDock->hide();
            if (DuringViewChange)
                DuringViewChange();
            ShowUsersList();
            pnlDock->show();
        }
    }
}

void TfrmMain::ShowUsersList()
{
    if (!fUserChild) {
        fUserChild = std::make_unique<TTollhavenUserChildForm>(this);
        RegisterView(QStringLiteral("Users"), fUserChild.get());
    }
    TTollhavenUserChildForm &users = *fUserChild;
    users.SetCurrentUser(fUser.get());
    users.SetUserTable(AppUserTable());
    users.SetUserActions(Action("actNewUser"), Action("actDeleteUser"), Action("actEditUser"), Action("actRefresh"));
    users.SetUserMenu(Menu("mnuUser"));
    users.SetShowToolbar(Defaults->ShowToolbar);
    users.SetShowToolbarCaptions(Defaults->ShowButtonText);
    users.SetLabels(Defaults->BankLabel, Defaults->ExamLabel, Defaults->QuestionLabel);
    users.SetUserEditOptions(ueBank | ueExam | ueQuestion);
    DockView(&users, pnlDock);
    users.RefreshData(this);
}

// ---------------------------------------------------------------------------------------------------------------
// Actions

QString TfrmMain::Label(const QString &label) const
{
    return label;
}

bool TfrmMain::UserMay(bool right) const
{
    return right;
}

void TfrmMain::SetActions()
{
    TDefaults &d = *Defaults;
    const QString bank = d.BankLabel, qn = d.QuestionLabel, exam = d.ExamLabel, cat = d.CategoryLabel;
    const QString man = d.ManifestLabel, item = d.ItemLabel, testQn = d.TestQnLabel, cross = d.CrossRefLabel;
    auto cap = [this](const char *name, const QString &caption) { SetActionCaption(Action(name), caption); };
    auto hint = [this](const char *name, const QString &text) { SetActionHint(Action(name), text); };
    cap("actViewBanks", "&" + bank + "s");
    hint("actViewBanks", bank + "s|View list of " + bank + "s");
    Menu("mnuBank")->setTitle("&" + bank);
    hint("actBankNew", "New " + bank + "|Create a new " + bank);
    hint("actBankOpen", "Open " + bank + "|Open the selected " + bank);
    hint("actBankSaveAs", "Copy " + bank + "|Copy the selected " + bank);
    hint("actBankEdit", "Edit " + bank + "|Edit the selected " + bank);
    hint("actBankDelete", "Delete " + bank + "|Delete the selected " + bank);
    cap("actBankOverview", bank + " Overview");
    hint("actBankOverview", bank + " Overview|" + bank + " Overview Report");
    cap("actSelectionWizard", qn + " Selector");
    cap("actViewQuestions", "&" + qn + "s");
    hint("actViewQuestions", qn + "s|View list of " + qn + "s");
    Menu("mnuCategory")->setTitle("&" + cat);
    hint("actAddCategory", "Add " + cat + "|Add child " + cat);
    hint("actDeleteCategory", "Delete " + cat + "|Delete selected " + cat);
    hint("actEditCategory", "Edit " + cat + "|Edit " + cat + " text");
    Menu("mnuQuestion")->setTitle("&" + qn);
    hint("actAddQuestion", "Add " + qn + "|Add a new " + qn);
    hint("actDeleteQuestion", "Remove " + qn + "|Remove the selected " + qn);
    hint("actEditQuestion", "Edit " + qn + "|Edit the selected " + qn);
    hint("actDuplicateQuestion", "Duplicate " + qn + "|Duplicate the selected " + qn);
    hint("actFindQuestion", "Find " + qn + "|Find " + qn);
    hint("actImportQuestion", "Import " + qn + "|Import " + qn + " from Microsoft Word");
    hint("actCutQuestion", "Cut " + qn + "|Cut " + qn);
    hint("actCopyQuestion", "Copy " + qn + "|Copy " + qn);
    hint("actPasteQuestion", "Paste " + qn + "|Paste " + qn);
    hint("actSelectAllQuestion", "Select All " + qn + "s|Select All " + qn + "s");
    cap("actShowStyle", qn + " Style");
    cap("actShowCrossRef", cross);
    cap("actViewExams", "&" + exam + "s");
    hint("actViewExams", exam + "s|View list of " + exam + "s");
    Menu("mnuExam")->setTitle("&" + exam);
    hint("actExamNew", "New " + exam + "|Create a new " + exam);
    hint("actExamOpen", "Open " + exam + "|Open the selected " + exam);
    hint("actExamSaveAs", "Copy " + exam + "|Copy the selected " + exam);
    hint("actExamEdit", "Edit " + exam + "|Edit the selected " + exam);
    hint("actExamDelete", "Delete " + exam + "|Delete the selected " + exam);
    hint("actExamPrint", "Print " + exam + "|Print the selected " + exam);
    hint("actExamLock", "Lock " + exam + "|Lock the selected " + exam);
    hint("actExamUnlock", "Unlock " + exam + "|Unlock the selected " + exam);
    Menu("mnuManifest")->setTitle("&" + man);
    hint("actManifestNew", "New " + man + "|Create a new " + man);
    hint("actManifestDelete", "Delete " + man + "|Delete the selected " + man);
    hint("actManifestEdit", "Edit " + man + "|Edit the selected " + man);
    hint("actManifestOpen", "Open " + man + "|Open the selected " + man);
    hint("actManifestAddExam", "Add " + exam + "|Add " + exam + " to " + man);
    hint("actManifestRemoveExam", "Remove " + exam + "|Remove " + exam + " from " + man);
    hint("actManifestExamUp", "Up|Move the " + exam + " up");
    hint("actManifestExamDown", "Down|Move the " + exam + " down");
    hint("actManifestExport", "Export " + man + "|Export " + man + " to Ferncast");
    hint("actManifestImport", "Import " + man + "|Import " + man + " Statistics from Ferncast");
    Menu("mnuExamQn")->setTitle("&" + qn);
    hint("actExamQnSelect", "Add " + qn + "s|Add " + qn + "(s) to the " + exam);
    hint("actExamQnRemove", "Remove " + qn + "|Remove " + qn + " from the " + exam);
    hint("actExamQnView", "View " + qn + "|View " + qn + " details");
    cap("actExamQnItems", item + "s");
    hint("actExamQnItems", "Show Chosen " + item + "s");
    hint("actExamQnMoveUp", "Move " + qn + " Up");
    hint("actExamQnMoveDown", "Move " + qn + " Down");
    hint("actExamQnMove", "Move " + qn + "(s)");
    hint("actExamQnRandomise", "Randomise " + qn + " Order");
    cap("actExamQnTest", testQn + " " + qn);
    hint("actExamQnTest", testQn + " " + qn + "|Set " + qn + " as " + testQn + " " + qn);
    cap("actExamQnShowBankNo", bank + " " + qn + " Numbers");
    hint("actExamQnShowBankNo", "Show " + bank + " " + qn + " Numbers");
    cap("actExamQnShowTestQns", testQn + " " + qn + "s");
    hint("actExamQnShowTestQns", "Show " + testQn + " " + qn + "s");
    const QAction *sideSource[] = {Action("actViewBanks"), Action("actViewQuestions"), Action("actViewExams")};
    const QString sideCaptions[] = {bank + "s", qn + "s", exam + "s"};
    for (int i = 0; i < 3; ++i) {
        sbMain->SetItemCaption(i, sideCaptions[i]);
        sbMain->Item(i)->setToolTip(sideSource[i]->toolTip());
        sbMain->Item(i)->setStatusTip(sideSource[i]->statusTip());
    }

    // State
    sbMain->move(0, sbMain->y());
    Action("actExamQnShowBankNo")->setChecked(d.ShowBankNo);
    Action("actExamQnShowTestQns")->setChecked(d.ShowTestQns());
    Action("actHelpContents")->setEnabled(!UserGuideFile().isEmpty());
    Action("actHelpIntroduction")->setEnabled(!HtmlHelpFile().isEmpty());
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
    if (!exams) {
        const QString examsUnavailable = THigherWindows::UnavailableHint(hwExamination);
        Action("actViewExams")->setToolTip(examsUnavailable);
        Action("actViewExams")->setStatusTip(examsUnavailable);
        sbMain->Item(2)->setToolTip(examsUnavailable);
        sbMain->Item(2)->setStatusTip(examsUnavailable);
    }
    sbMain->SetItemEnabled(3, d.ForceLogon);
    sbMain->SetItemIcon(3, d.ForceLogon ? SideBarIcon(3) : QIcon());
    sbMain->SetItemCaption(3, d.ForceLogon ? QStringLiteral("Users") : QString());
    setEnabled(true);
    MainActionListUpdate();
}

void TfrmMain::MainActionListUpdate()
{
    const TDefaults &d = *Defaults;
    const TUserPrivs &rights = fUser->Privileges();
    const int level = int(fUser->UserLevel());
    const bool examOpen = ViewShowing(fExamQnChild.get());
    const bool haveBank = FCurrentBank != nullptr;
    const TMainFormView view = FSelectedView;
    Action("actBankOverview")
        ->setEnabled(haveBank && rights.CanViewQn &&
                     (view == mvBanks || view == mvQuestions || (view == mvExaminations && !examOpen)));
    Action("actImportStats")
        ->setEnabled(rights.CanModifyQn && (view == mvQuestions || (view == mvExaminations && !examOpen)));
    Action("actReports")
        ->setEnabled(rights.CanViewBank && (view == mvQuestions || (view == mvExaminations && !examOpen)));
    Action("actOptions")->setVisible(!(d.ForceLogon && level != ulAdministrator));
    Action("actFormatting")->setVisible(TfrmFormatting::MayEditStyles(d.ForceLogon, level));
    Action("actDatabaseMaintenance")->setVisible(!(d.ForceLogon && level != ulAdministrator && !rights.CanBackup));
    const bool auditHidden = !d.AuditEnabled || (d.ForceLogon && level != ulAdministrator);
    Action("actViewAuditLog")->setVisible(!auditHidden);
    Action("actToolsAuditMaintenance")->setVisible(!auditHidden);
    QWidget *focus = QApplication::focusWidget();
    const bool editFocus = focus && (focus->inherits("QLineEdit") || focus->inherits("QTextEdit") ||
                                     focus->inherits("QPlainTextEdit") || focus->inherits("QAbstractSpinBox"));
    for (const char *name : {"actEditCut", "actEditCopy", "actEditPaste"})
        Action(name)->setEnabled(editFocus);
    Action("actViewBanks")->setChecked(view == mvBanks);
    Action("actViewQuestions")->setChecked(view == mvQuestions);
    Action("actViewExams")->setChecked(view == mvExaminations);
    Action("actViewUsers")->setChecked(view == mvUsers);
    Action("actViewLabels")->setChecked(d.ShowButtonText);

    // An action of a view that is not showing is off; the views enable their own.
    static const QStringList viewCategories = {"Banks",    "Categories", "ExamQns", "Exams",
                                               "Manifest", "Questions",  "Users"};
    for (QAction *a : MainActionList) {
        const QString category = ActionCategory(a);
        if (!viewCategories.contains(category))
            continue;
        const TfrmBaseChild *child = View(category);
        if (!child || child->isHidden() || !child->isVisibleTo(this))
            a->setEnabled(false);
    }
    const bool usersShowing = fUserChild && !fUserChild->isHidden() && fUserChild->isVisibleTo(this);
    // Change Password has no view of its own to turn it back on: it is usable while the users view shows.
    Action("actChangePassword")->setEnabled(usersShowing);
}

namespace
{

// Keeps a toolbar's buttons 44 pixels wide, also for buttons added and captions changed after the bar took its
// look. A text label too long for the button is drawn smaller, down to a size still read with ease, and cut with
// an ellipsis only when even that is too wide; the button's tip names the command whole.
class TToolbarButtonWidths : public QObject
{
public:
    explicit TToolbarButtonWidths(QToolBar *bar) : QObject(bar), fBar(bar)
    {
        setObjectName(QStringLiteral("ToolbarButtonWidths"));
        bar->installEventFilter(this);
    }

    static TToolbarButtonWidths &Of(QToolBar *bar)
    {
        auto *widths = dynamic_cast<TToolbarButtonWidths *>(
            bar->findChild<QObject *>(QStringLiteral("ToolbarButtonWidths"), Qt::FindDirectChildrenOnly));
        return widths ? *widths : *new TToolbarButtonWidths(bar);
    }

    void Apply()
    {
        const bool labels = fBar->toolButtonStyle() != Qt::ToolButtonIconOnly;
        for (QAction *action : fBar->actions()) {
            auto *button = qobject_cast<QToolButton *>(fBar->widgetForAction(action));
            if (!button)
                continue;
            button->setFixedWidth(kWidth);
            int size = kLabelPixels;
            if (labels) {
                button->ensurePolished();
                QFont font = button->font();
                const QString text = action->iconText(); // the button's own may be cut already
                const auto wide = [&font, &text](int pixels) {
                    font.setPixelSize(pixels);
                    return QFontMetrics(font).horizontalAdvance(text);
                };
                while (size > kSmallestLabelPixels && wide(size) > kLabelRoom)
                    --size;
                const QString shown =
                    wide(size) > kLabelRoom ? QFontMetrics(font).elidedText(text, Qt::ElideRight, kLabelRoom) : text;
                if (button->text() != shown)
                    button->setText(shown);
            }
            const QString look = size == kLabelPixels ? QString() : QStringLiteral("font-size: %1px;").arg(size);
            if (button->styleSheet() != look)
                button->setStyleSheet(look);
        }
    }

    static constexpr int kWidth = 44;
    static constexpr int kLabelPixels = 14;
    static constexpr int kSmallestLabelPixels = 9;
    // Inside the button's border of one pixel a side.
    static constexpr int kLabelRoom = kWidth - 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The bar makes a new action's button after the event, so the widths follow once it is there.
        if (watched == fBar && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged))
            QMetaObject::invokeMethod(this, &TToolbarButtonWidths::Apply, Qt::QueuedConnection);
        return false;
    }

private:
    QToolBar *fBar;
};

} // namespace

void TfrmMain::ConfigureToolbar(QWidget *bar)
{
    auto *toolbar = qobject_cast<QToolBar *>(bar);
    if (!toolbar)
        throw std::runtime_error("TToolbar or TCoolbar instance must be passed");
    const bool captions = Defaults->ShowButtonText;
    const int height = 44 + (captions ? 14 : 0);
    // The owning form is not re-laid out button by button while the look changes, also when a step fails.
    QWidget *form = toolbar->window();
    const bool formUpdates = form->updatesEnabled();
    form->setUpdatesEnabled(false);
    struct TResume {
        QWidget *Form;
        bool Updates;
        ~TResume() { Form->setUpdatesEnabled(Updates); }
    } resume{form, formUpdates};
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setOrientation(Qt::Horizontal);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->setIconSize(QSize(32, 32));
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setFixedHeight(height);
    toolbar->setToolTip(QString());
    toolbar->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // Flat buttons on the button face; with text labels the bar is transparent and the hot button takes the
    // highlight colour in a gradient, without labels the hot colour is a light blue.
    const QString hot = captions ? QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 palette(light), "
                                                  "stop:1 palette(button))")
                                 : QStringLiteral("rgb(198, 211, 239)");
    toolbar->setStyleSheet(
        QStringLiteral("QToolBar { border: none; padding: 0px; margin: 0px; spacing: 0px; background: %1; }"
                       "QToolBar QToolButton { font-size: 14px; min-width: 42px; min-height: %2px; max-height: %2px;"
                       " padding: 0px; margin: 0px; border: 1px solid transparent; border-radius: 3px; }"
                       "QToolBar QToolButton:hover { background: %3; border-color: rgb(120, 150, 200); }"
                       "QToolBar QToolButton:pressed, QToolBar QToolButton:checked {"
                       " background: rgb(170, 190, 230); border-color: rgb(90, 120, 180); }"
                       "QToolBar QToolButton:disabled { color: palette(mid); }")
            .arg(captions ? QStringLiteral("transparent") : QStringLiteral("palette(button)"))
            .arg(height - 2) // the sizes count inside the border of one pixel
            .arg(hot));
    TToolbarButtonWidths::Of(toolbar).Apply();
    toolbar->update();
}

void TfrmMain::ApplyToolbarSettings()
{
    for (const auto &entry : fViews) {
        entry.second->SetShowToolbar(Defaults->ShowToolbar);
        entry.second->SetShowToolbarCaptions(Defaults->ShowButtonText);
    }
    for (QWidget *w : QApplication::allWidgets())
        if (auto *toolbar = qobject_cast<QToolBar *>(w))
            ConfigureToolbar(toolbar);
    SetActions();
}

void TfrmMain::actViewSidebarExecute(QObject *)
{
    Defaults->ShowSidebar = !Defaults->ShowSidebar;
    Defaults->SaveSettings();
    ApplyToolbarSettings();
}

void TfrmMain::actViewToolbarExecute(QObject *)
{
    Defaults->ShowToolbar = !Defaults->ShowToolbar;
    Defaults->SaveSettings();
    ApplyToolbarSettings();
}

void TfrmMain::actViewLabelsExecute(QObject *)
{
    Defaults->ShowButtonText = !Defaults->ShowButtonText;
    Defaults->SaveSettings();
    ApplyToolbarSettings();
}

// ---------------------------------------------------------------------------------------------------------------
// First show, log-on and shut-down

void TfrmMain::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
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
    struct TStartOver {
        bool &Starting;
        ~TStartOver() { Starting = false; }
    } startOver{fStarting};
    sbMain->SetColour(QColor(94, 176, 230));
    Defaults->Connected = false;
    Defaults->DatabaseType();
    SetAppDatasets();
    Defaults->LoadSettings(false);
    if (!ConnectToDatabase()) {
        Terminate(fExitCode ? fExitCode : 1);
        return;
    }
    Defaults->LoadSettings(false);
    ApplyLargeContentPolicy();
    if (Defaults->AuditEnabled)
        Defaults->Audit(ApplicationTitle() + QStringLiteral(" started."), QString(), 0);
    if (!LogOn(true)) {
        fStartCancelled = true;
        Terminate(0);
        return;
    }
    RestoreGeometry();
    const QString lastUser = Defaults->LastUser;
    fBankChild->SetCurrentBank(OpenLastBank());
    SetQuestionLabel();
    Defaults->LastUser = lastUser;
    FShowing = false;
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
    InstallTemplates();
    fStarting = false;
    if (fCloseAfterStart)
        close();
}

void TfrmMain::RestoreGeometry()
{
    fResizeAttached = false;
    const TDefaults &d = *Defaults;
    const QRect desktop = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The frame a window manager adds around the client area; nothing without one.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QRect area = desktop.marginsRemoved(margins);
    if (d.MainWidth > 0 && d.MainHeight > 0) {
        // The saved place, but never larger than the work area and always with its title bar on the screen, so a
        // window saved on a larger or another screen can still be moved and its status bar seen.
        QRect r(d.MainLeft, d.MainTop, std::min(d.MainWidth, area.width()), std::min(d.MainHeight, area.height()));
        if (r.right() > area.right() + 10 || r.left() < area.left() - r.width() / 2)
            r.moveLeft(area.left() + (area.width() - r.width()) / 2);
        if (r.top() < area.top() || r.top() > area.bottom() - 40)
            r.moveTop(area.top());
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
        if (ShiftKeyDown && ShiftKeyDown())
            EditConnection(udl);
        try {
            OpenDatabase();
            if (AppDatabaseIsNew())
                Defaults->LastUser = QStringLiteral("Administrator");
        } catch (const ESchemaNotReady &) {
            // The installation or upgrade step was declined or has shown its own error: nothing more to say.
            DisconnectAppDatabase();
            fExitCode = 1;
            return false;
        } catch (const Exception &e) {
            DisconnectAppDatabase();
            // The reason comes first, so the user knows what to put right before choosing.
            const int answer = MessageDlg(QStringLiteral("Cannot connect to Tollhaven database.\n\n%1\n\nDo you want "
                                                         "to configure the connection now?")
                                              .arg(e.Message()),
                                          mtError, 0, mbYes | mbNo);
            if (answer == mrYes) {
                EditConnection(udl);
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
        TfrmConnection::EditUdlFile(udlFile, this);
    } catch (const Exception &e) {
        ShowErrorDialog(e.Message(), &e, 0);
    }
}

void TfrmMain::OpenDatabase()
{
    Defaults->DatabaseType();
    Defaults->Connection = QStringLiteral("File Name=") + LocateUdlFile();
    OpenAppDatabase(Defaults->Connection, QString::fromLatin1(kMajorUpgradeText));
    Defaults->Connected = true;
}

bool TfrmMain::LogOn(bool canAutoLogin)
{
    TDefaults &d = *Defaults;
    int level = ulNone;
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
            d.SetCurrentUser(fUser->UserName(), fUser->IsAdmin());
            d.Audit(QStringLiteral("User logged on."), QString(), 0);
        }
    } else {
        fUser->SetLoggedOn(true);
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
        // A program of this user that was killed on this machine could not give its locks back: they would
        // keep the user out of their own questions and examinations.
        try {
            TLock::ReleaseStale(MainConnection(), fUser->UserName());
        } catch (const std::exception &) {
            // Left for an administrator's maintenance; the log-on stands.
        }
    }
    d.LoadSettings(false);
    ApplyLargeContentPolicy();
    if (result)
        SetActions();
    return result;
}

std::unique_ptr<TBank> TfrmMain::OpenLastBank()
{
    TovDataset *banks = AppBankTable();
    if (!banks)
        return nullptr;
    if (!banks->Active())
        banks->Open();
    banks->First();
    if (banks->Eof())
        return nullptr;
    auto bank = std::make_unique<TBank>(banks);
    TDefaults &d = *Defaults;
    if (!d.LastBank.isEmpty() && !bank->FindBank(banks, d.LastBank))
        banks->First();
    try {
        if (!bank->LoadFromFile(banks) || !bank->OpenQuestionTables())
            return bank;
    } catch (const Exception &) {
        return bank;
    }
    d.SetBank(bank->FileName(), bank->DefaultQnStyle());
    d.LastBank = bank->FileName();
    d.LoadSettings(false);
    ApplyLargeContentPolicy();
    SetQuestionLabel();
    return bank;
}

void TfrmMain::SetQuestionLabel()
{
    TDefaults &d = *Defaults;
    d.QuestionLabel = FCurrentBank && FCurrentBank->DefaultQnStyle() == qsOSCE ? d.StationLabel : d.QuestLabel;
}

void TfrmMain::ApplyLargeContentPolicy()
{
    TCompressSettings policy;
    policy.Action = TCompressAction(std::clamp(Defaults->CompressAction, 0, 3));
    policy.Size = Defaults->CompressSize;
    TLargeContentPolicy::Set(policy);
}

void TfrmMain::InstallTemplates()
{
    // Each file only when it is missing at the target or older there. Word has no templates folder here, so
    // the shared Word templates go to the user's documents folder only.
    const TCopyFolderTreeCallback missingOrOlder = [](const QFileInfo &source, const QFileInfo *target, bool &copy) {
        copy = !target || !target->exists() || target->lastModified() < source.lastModified();
    };
    // The shared folder's templates, or failing those the ones the program brings in its own folder.
    const QString shared = GetCommonAppDataFolder(true);
    const QString own = GetAppFolder() + QStringLiteral("templates/");
    for (const QString &folder : {QStringLiteral("Word Templates"), QStringLiteral("QTI")}) {
        const QString source = QFileInfo(shared + folder).isDir() ? shared : own;
        if (QFileInfo(source + folder).isDir())
            CopyFolderTree(source + folder + QLatin1Char('/'), GetMyDocumentsFolder(true, folder), missingOrOlder);
    }
}

void TfrmMain::CloseChildren()
{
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
    FShowing = true;
    {
        const TScopeExit shown([this] { FShowing = false; });
        CloseChildren();
        fUser->LogoutUser(AppUserTable());
        fUser->SetLoggedOn(false);
        if (Defaults->AuditEnabled)
            Defaults->Audit(QStringLiteral("User logged off."), QString(), 0);
        Defaults->LastUser = fUser->UserName();
        Defaults->UserLevel = ulNone;
        Defaults->SaveSettings();
        SetActions();
        if (!LogOn(false)) {
            FShowing = false;
            Terminate(0);
            return;
        }
    }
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
        fCloseAfterStart = true;
        return false;
    }
    if (!fClosed) {
        fClosed = true;
        FormClose();
    }
    return true;
}

void TfrmMain::FormClose()
{
    auto wait = std::make_unique<TfrmPleaseWait>(this);
    frmPleaseWait = wait.get();
    {
        const TScopeExit forget([] { frmPleaseWait = nullptr; });
        wait->SetMaxValue(0);
        wait->SetValue(0);
        wait->SetText(QStringLiteral("Closing Down."));
        wait->SetShowCancel(false);
        wait->Show();
        CloseChildren();
        if (Defaults->Connected) {
            // Nobody to log off after a log-on that was cancelled; a start that never got past it did not
            // open the program either, so it is not closed in the trail.
            const bool loggedOn = fUser->LoggedOn();
            if (Defaults->ForceLogon && loggedOn) {
                Defaults->LastUser = fUser->UserName();
                fUser->LogoutUser(AppUserTable());
            }
            if (Defaults->AuditEnabled) {
                if (Defaults->ForceLogon && loggedOn)
                    Defaults->Audit(QStringLiteral("User logged off."), QString(), 0);
                if (!fStartCancelled)
                    Defaults->Audit(ApplicationTitle() + QStringLiteral(" closed."), QString(), 0);
            }
            FlushTables();
            FormResize();
            Defaults->SaveSettings();
        }
    }
}

void TfrmMain::FormResize()
{
    TDefaults &d = *Defaults;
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
    if (fResizeAttached && fFirstShowDone)
        FormResize();
}

void TfrmMain::moveEvent(QMoveEvent *event)
{
    TfrmBase::moveEvent(event);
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

// ---------------------------------------------------------------------------------------------------------------
// Commands

void TfrmMain::actFormattingExecute(QObject *)
{
    // The styles are every user's: the rule that hides the command also holds when it is reached another way.
    if (!TfrmFormatting::MayEditStyles(Defaults->ForceLogon, int(fUser->UserLevel())))
        return;
    TfrmFormatting formatting(this);
    DialogService().ExecDialog(formatting);
}

void TfrmMain::actOptionsExecute(QObject *)
{
    TDefaults &d = *Defaults;
    const bool showToolbar = d.ShowToolbar, showButtonText = d.ShowButtonText;
    if (!CheckLoggedInUsers(MainConnection()))
        return;
    TfrmOptions options(this);
    options.SetCurrentUser(fUser.get());
    TOptionsBank bank;
    if (FCurrentBank) {
        bank.FileName = FCurrentBank->FileName();
        bank.Name = FCurrentBank->Name();
        bank.DefaultStyle = FCurrentBank->DefaultQnStyle();
        bank.ContainsMultipleStyles = FCurrentBank->ContainsMultipleStyles();
        bank.LoadConfiguration = [this] { FCurrentBank->LoadConfiguration(AppBankTable()); };
        bank.BuildObjectiveList = [this] { FCurrentBank->BuildObjectiveList(true); };
        options.SetCurrentBank(&bank);
    }
    options.SetLogon(d.ForceLogon);
    options.SetAudit(d.AuditEnabled);
    if (DialogService().ExecDialog(options) == mrOK) {
        d.SaveSettings();
        ApplyLargeContentPolicy();
        // The sub-test setting may have changed while an examination is open.
        UpdateSubtestsView();
        if (fSubTestChild && fSubTestChild->isVisible())
            fSubTestChild->BuildSubTestList();
        EnableAll(false);
        {
            const TScopeExit enable([this] { EnableAll(true); });
            if (options.Audit() != d.AuditEnabled) {
                if (d.AuditEnabled) {
                    d.Audit(QStringLiteral("Audit disabled."), QString(), 0);
                } else {
                    d.AuditEnabled = true;
                    d.Audit(QStringLiteral("Audit enabled."), QString(), 0);
                }
                d.AuditEnabled = options.Audit();
            }
            if (options.Logon() && !d.ForceLogon) {
                if (d.AuditEnabled)
                    d.Audit(QStringLiteral("Logon enforced."), QString(), 0);
                d.ForceLogon = true;
                LogOn(false);
            } else if (!options.Logon() && d.ForceLogon) {
                fUser->LogoutUser(AppUserTable());
                if (d.AuditEnabled) {
                    d.Audit(QStringLiteral("Logon no longer enforced."), QString(), 0);
                    d.Audit(QStringLiteral("User logged off."), QString(), 0);
                }
            }
            d.ForceLogon = options.Logon();
            if (FCurrentBank)
                FCurrentBank->SaveConfiguration(AppBankTable());
            if (options.BrowsePressed()) {
                if (d.ForceLogon)
                    fUser->LogoutUser(AppUserTable());
                if (d.AuditEnabled)
                    d.Audit(QStringLiteral("User logged off."), QString(), 0);
                CloseChildren();
                fBankChild->SetCurrentBank(nullptr);
                SetAppUsersActive(false);
                if (!options.ApplyUDLChange()) {
                    MessageDlg(QStringLiteral("File error when changing database"), mtWarning, 0, mbOK);
                    EnableAll(true);
                    SetQuestionLabel();
                    SetActions();
                    return;
                }
                if (!ConnectToDatabase()) {
                    Terminate(fExitCode ? fExitCode : 1);
                    return;
                }
                if (!LogOn(false)) {
                    Terminate(0);
                    return;
                }
                actViewBanksExecute(nullptr);
                fBankChild->LoadSelectedBank();
            }
            if (!d.DeletedVisible() && FCurrentBank && FCurrentBank->Status() == bsDeleted) {
                actViewBanksExecute(nullptr);
                SetActions();
            }
            if (d.ShowToolbar != showToolbar || d.ShowButtonText != showButtonText)
                ApplyToolbarSettings();
        }
        RefreshActiveView(nullptr, options.ManifestsChanged());
    }
    SetQuestionLabel();
    SetActions();
}

void TfrmMain::actChangePasswordExecute(QObject *)
{
    TfrmPassword dialog(this);
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.SetPassword(fUser->StoredPassword());
    if (DialogService().ExecDialog(dialog) != mrOK)
        return;
    fUser->SetPassword(dialog.NewPassword());
    if (fUser->ExpiryCycle() != 0) {
        fUser->SetExpiryDate(PasswordExpiryDate(Date(), fUser->ExpiryCycle()));
        MessageDlg(QStringLiteral("Your new password expires on %1.")
                       .arg(FormatDateTime(QStringLiteral("d mmmm yyyy"), fUser->ExpiryDate())),
                   mtInformation, 0, mbOK);
    }
    SetAppUsersActive(true);
    {
        const TScopeExit close([] { SetAppUsersActive(false); });
        TRecordset *users = AppUserTable();
        if (!users->Active())
            users->Open();
        if (fUser->FindUser(users, fUser->UserName())) {
            users->Edit();
            fUser->SaveToFile(users, fUser.get());
        }
    }
    if (Defaults->AuditEnabled) {
        Defaults->Audit(QStringLiteral("Password changed."), QString(), 0);
        if (fUser->ExpiryCycle() != 0)
            Defaults->Audit(QStringLiteral("New password expires on ") +
                                FormatDateTime(Defaults->DateFormat, fUser->ExpiryDate()) + QStringLiteral("."),
                            QString(), 0);
    }
}

void TfrmMain::actViewAuditLogExecute(QObject *)
{
    ViewAuditLog(QString(), 0);
}

void TfrmMain::actToolsAuditMaintenanceExecute(QObject *)
{
    TAudit audit(MainConnection());
    audit.SetUser(fUser->UserName());
    TfrmAuditMaintain dialog(this);
    dialog.SetAudit(&audit);
    DialogService().ExecDialog(dialog);
}

void TfrmMain::actReportsExecute(QObject *)
{
    TfrmReports form(this);
    form.SetCurrentBank(CurrentBank());
    DialogService().ExecDialog(form);
}

void TfrmMain::actBankObjectivesExecute(QObject *)
{
    if (!CurrentBank())
        return;
    TfrmObjectives form(this);
    form.SetBank(CurrentBank());
    form.SetUser(fUser.get());
    form.SetLoadBank(false);
    form.SetShowMenus(true);
    form.HideCloseButton();
    DialogService().ExecDialog(form);
}

void TfrmMain::actBankOverviewExecute(QObject *)
{
    if (!FCurrentBank)
        return;
    if (fCategoryChild->isVisible())
        fCategoryChild->SaveCategories();
    // The examination selected in the examinations view, when that view is shown.
    std::unique_ptr<TExam> exam;
    auto *exams = static_cast<TfrmExamChild *>(View(QStringLiteral("Exams")));
    if (exams && exams->isVisible() && exams->CurrentExam() > 0)
        exam = TExamStore().Load(exams->CurrentExam());
    TfrmExamTemplate form(this);
    TDisplayQuestionList questions;
    form.SetCurrentBank(FCurrentBank);
    form.SetCurrentExam(exam.get());
    form.SetQuestionList(&questions);
    form.SetReadOnly(fUser->UserLevel() < ulSupervisor);
    form.SetSelecting(false);
    form.SetOverview(true);
    form.OverviewOptions()->SetEnableObjectives(Defaults->ObjectivesTable);
    if (DialogService().ExecDialog(form) != mrOK || questions.Count() == 0)
        return;
    TfrmBankOverview overview(this);
    FCurrentBank->BuildSkillList();
    overview.SetBank(FCurrentBank);
    overview.SetSelecting(false);
    overview.SetQuestionList(&questions);
    EnableAll(false);
    {
        const TScopeExit enable([this] { EnableAll(true); });
        overview.BuildGrid();
    }
    DialogService().ExecDialog(overview);
}

void TfrmMain::actImportStatsExecute(QObject *)
{
    if (!FCurrentBank)
        return;
    static_cast<TfrmExamChild *>(View(QStringLiteral("Exams")))->SetCurrentUser(fUser.get());
    if (!CheckLoggedInUsers(MainConnection()))
        return;
    TfrmImportStats form(this);
    form.fCurrentBank = FCurrentBank;
    form.fUserName = fUser->UserName();
    form.Import(impsTLHV);
}

void TfrmMain::actDatabaseMaintenanceExecute(QObject *)
{
    if (!CheckLoggedInUsers(MainConnection()))
        return;
    TfrmMaintain dialog(this);
    dialog.SetCurrentUser(fUser.get());
    dialog.SetBackupCompression(Defaults->BackupCompression);
    dialog.SetBackupInit(Defaults->BackupInit);
    TMaintainBank bank;
    if (FCurrentBank) {
        bank.FileName = FCurrentBank->FileName();
        bank.CloseQuestionTables = [this] { FCurrentBank->CloseQuestionTables(); };
        bank.OpenQuestionTables = [this] { FCurrentBank->OpenQuestionTables(); };
        dialog.SetCurrentBank(&bank);
    }
    // A restore reconnects along the start's path, so the schema check runs on the restored database.
    dialog.ReopenDatabaseHook = [this] { OpenDatabase(); };
    DialogService().ExecDialog(dialog);
    if (dialog.DatabaseRestored()) {
        Defaults->LoadSettings(true);
        actLogOffExecute(nullptr);
    } else if (!dialog.Jobs().Empty()) {
        RefreshActiveView(nullptr, false);
    }
}

QString TfrmMain::HtmlHelpFile()
{
    for (const QString &name : {GetProductName() + QStringLiteral(".html"), QStringLiteral("help/index.html")}) {
        const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        if (QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

QString TfrmMain::UserGuideFile()
{
    const QString file =
        QDir(QCoreApplication::applicationDirPath()).filePath(GetProductName() + QStringLiteral(" User Guide.pdf"));
    return QFileInfo(file).isFile() ? file : QString();
}

void TfrmMain::actHelpContentsExecute(QObject *)
{
    const QString file = UserGuideFile();
    if (!file.isEmpty())
        ShellLauncher().OpenDocument(file);
}

void TfrmMain::actHelpIntroductionExecute(QObject *)
{
    const QString file = HtmlHelpFile();
    if (!file.isEmpty())
        ShellLauncher().OpenDocument(file);
}

void TfrmMain::actHelpSupportExecute(QObject *)
{
    const QString url = GetUrl();
    if (url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("http://")))
        QDesktopServices::openUrl(QUrl(url));
}

void TfrmMain::actForceBugExecute(QObject *)
{
    // A report written and shown without ending the program, so that nothing unsaved is lost trying it out.
    if (WriteCrashReport(QStringLiteral("Report requested with Ctrl+Shift+Alt+F11")))
        MessageDlg(QStringLiteral("A bug report was written to %1").arg(CrashReportFile()), mtInformation, 0, mbOK);
}
