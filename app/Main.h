#pragma once
// The one top-level window of the program: side bar, two dock panels for the views, main menu, the shared
// action list and the status bar; its first show connects and logs on, its close logs off and saves.
#include "app/MainActionRules.h"
#include "shell/BaseChildForm.h"
#include "shell/BaseForm.h"
#include "shell/MainFormIntf.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QSplitter;
class QTimer;
class QToolBar;
class TBank;
class TfrmBankChild;
class TfrmCategoryChild;
class TfrmQuestionChild;
class TfrmColumns;
class TExam;
class TfrmExamQnChild;
class TfrmSubTestChild;
class TShortcutDispatcher;
class TSideBar;
class TStatusPanels;
class TTollhavenUserChildForm;
class TUser;

class TfrmMain : public TfrmBase, public IMainForm
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *owner = nullptr);
    ~TfrmMain() override;

    // --- layout ---
    QMenuBar *mnuMain = nullptr;
    QWidget *clbMain = nullptr;
    QMenu *pupToolbar = nullptr;
    QMenu *pupSidebar = nullptr;
    TSideBar *sbMain = nullptr;
    QSplitter *splMain = nullptr;
    QWidget *pnlDockLeft = nullptr;
    QWidget *pnlDock = nullptr;
    TStatusPanels *statStatus = nullptr;
    QList<QAction *> MainActionList;
    QAction *Action(const QString &name) const override;
    QMenu *Menu(const QString &name) const override;
    TShortcutDispatcher &Dispatcher() const { return *fDispatcher; }

    // --- IMainForm ---
    void EnableSideBarInteraction(bool enable) override;
    void SetStatus(const QString &text) override;

    // --- status bar ---
    QString Status() const;
    QString UserStatus() const;
    void SetUserStatus(const QString &text);
    bool CanCancel() const { return FCanCancel; }
    void SetCanCancel(bool value);
    bool IsCancelled() const { return FIsCancelled; }
    void SetIsCancelled(bool value) { FIsCancelled = value; }
    std::function<void(QObject *sender)> OnCancel;
    void statStatusResize();
    void statStatusClick(Qt::MouseButton button, int x);
    int WorkAreaWidth() const;

    // --- views ---
    // How a view joins the window: it is created once (in the constructor), registered under the category of
    // the shared actions it binds, and docked into pnlDock or pnlDockLeft by its view command (DockView).
    // While a view is not showing, MainActionListUpdate keeps the actions of its category disabled; while it
    // shows, it binds and enables them itself (TfrmBaseChild::SetActions through IMainForm::Action).
    void RegisterView(const QString &category, TfrmBaseChild *view);
    // The view registered under that category; nullptr when none is.
    TfrmBaseChild *View(const QString &category) const;
    // The first showing view of: banks, users, examinations, questions, examination questions.
    TfrmBaseChild *ActiveChild() const;
    TTollhavenUserChildForm *UserChild() const { return fUserChild.get(); }
    TfrmBankChild *BankChild() const { return fBankChild.get(); }
    TfrmQuestionChild *QuestionChild() const { return fQuestionChild.get(); }
    TfrmCategoryChild *CategoryChild() const { return fCategoryChild.get(); }
    // The bank open at the moment; nullptr when none is. The banks view owns it.
    TBank *CurrentBank() const override { return FCurrentBank; }
    void SetCurrentBank(TBank *bank) override { FCurrentBank = bank; }
    void OpenCurrentBank() override { actBankOpenExecute(nullptr); }
    TMainFormView SelectedView() const { return FSelectedView; }
    void SetSelectedView(TMainFormView view);
    bool Changing() const { return FChanging; }
    bool Showing() const { return FShowing; }
    void EnableAll(bool enable) override;
    int GetHelpContext(QWidget *control) override;
    void RefreshActiveView(QObject *sender, bool reopen);
    // The manifests pane beside the examinations view follows the setting: docked at the left when it is on,
    // closed when it is off.
    void UpdateManifestsView();
    void sbMainItemClick(int tag);
    bool BeginViewChange();
    void EndViewChange();
    // Runs between BeginViewChange and EndViewChange of a switch; tests look in on a switch while it runs.
    std::function<void()> DuringViewChange;
    void actViewBanksExecute(QObject *sender);
    void actViewQuestionsExecute(QObject *sender);
    void actViewExamsExecute(QObject *sender);
    void actViewUsersExecute(QObject *sender);
    void actRefreshExecute(QObject *sender);
    // Open: the current bank (the banks view's when the window has none) in the questions view.
    void actBankOpenExecute(QObject *sender);
    // Opens the examination selected in the examinations view, on the version in the open action's tag, in the
    // examination-questions view with the sub-test pane beside it.
    void actExamOpenExecute(QObject *sender);
    // The sub-test pane in the left dock while the setting asks for it (a third of the work area the first
    // time); hidden otherwise.
    void UpdateSubtestsView();
    TfrmExamQnChild *ExamQnChild() const { return fExamQnChild.get(); }
    TfrmSubTestChild *SubTestChild() const { return fSubTestChild.get(); }
    // The examination open in the examination-questions view; nullptr before the first is opened.
    TExam *OpenExam() const { return fOpenExam.get(); }

    // --- actions, menus, toolbars ---
    void SetActions() override;
    void MainActionListUpdate();
    // The program's toolbar look; raises for anything but a toolbar.
    void ConfigureToolbar(QWidget *bar) override;
    void ApplyToolbarSettings();
    void actViewSidebarExecute(QObject *sender);
    void actViewToolbarExecute(QObject *sender);
    void actViewLabelsExecute(QObject *sender);

    // --- life cycle ---
    TUser &CurrentUser() const { return *fUser; }
    bool ConnectToDatabase();
    void OpenDatabase();
    bool LogOn(bool canAutoLogin);
    // The bank to open at start, made the settings' current bank; nullptr when the database holds none.
    std::unique_ptr<TBank> OpenLastBank();
    void InstallTemplates();
    void CloseChildren();
    void FlushTables();
    void FormShow();
    void FormClose();
    void FormResize();
    // The program ends (the message loop is told to stop) with this code.
    void Terminate(int exitCode);
    bool Terminated() const { return fTerminated; }
    int ExitCode() const { return fExitCode; }
    // Whether Shift is held at the connection attempt; the keyboard unless a test says otherwise.
    static std::function<bool()> ShiftKeyDown;

    // --- commands ---
    void actOptionsExecute(QObject *sender);
    void actFormattingExecute(QObject *sender);
    void actLogOffExecute(QObject *sender);
    void actFileExitExecute(QObject *sender);
    void actChangePasswordExecute(QObject *sender);
    void actViewAuditLogExecute(QObject *sender);
    void actToolsAuditMaintenanceExecute(QObject *sender);
    void actDatabaseMaintenanceExecute(QObject *sender);
    void actReportsExecute(QObject *sender);
    void actBankObjectivesExecute(QObject *sender);
    void actBankOverviewExecute(QObject *sender);
    void actImportStatsExecute(QObject *sender);
    void actHelpContentsExecute(QObject *sender);
    void actHelpIntroductionExecute(QObject *sender);
    void actHelpSupportExecute(QObject *sender);
    void actForceBugExecute(QObject *sender);
    // The help files of the program that exist: the HTML help, and the user guide PDF.
    static QString HtmlHelpFile();
    static QString UserGuideFile();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool CloseQuery() override;

private:
    // An audit line of the start, the log-on or the end: one that cannot be written is reported (shown while
    // the program runs, logged at its end) and what it records goes on.
    void AuditStep(const QString &text);
    void BuildLayout();
    void BuildActions();
    void BuildMenus();
    void BindMainHandlers();
    void ShowUsersList();
    void RestoreGeometry();
    bool UserMay(bool right) const;
    bool ViewShowing(const QWidget *view) const;
    // Embeds the view into the panel, shows it and the panel.
    void DockView(TfrmBaseChild *view, QWidget *panel);
    // The settings' picture and large-text policy handed to the rich-text storage after the settings load.
    void ApplyLargeContentPolicy();
    // The connection dialog that edits the data link file.
    void EditConnection(const QString &udlFile);
    void SetQuestionLabel();

    TMainFormView FSelectedView = mvNone;
    bool FShowing = true;
    bool FChanging = false;
    bool FCanCancel = false;
    bool FIsCancelled = false;
    bool fFirstShowDone = false;
    bool fFirstShowQueued = false;
    // From the first show until the start (connection, log-on, last bank) is over; a close asked for meanwhile
    // is carried out when it is.
    bool fStarting = false;
    bool fCloseAfterStart = false;
    bool fClosed = false;
    bool fResizeAttached = true;
    bool fTerminated = false;
    bool fStartCancelled = false;
    int fExitCode = 0;
    std::unique_ptr<TUser> fUser;
    std::unique_ptr<TTollhavenUserChildForm> fUserChild;
    std::unique_ptr<TfrmBankChild> fBankChild;
    std::unique_ptr<TfrmCategoryChild> fCategoryChild;
    std::unique_ptr<TfrmQuestionChild> fQuestionChild;
    std::unique_ptr<TfrmColumns> fColumns;
    std::unique_ptr<TfrmExamQnChild> fExamQnChild;
    std::unique_ptr<TfrmSubTestChild> fSubTestChild;
    std::unique_ptr<TExam> fOpenExam;
    // The width each pane of the left dock panel (categories, manifests, sub-tests) was last given, so that a view
    // comes back with its own pane's width and not the one another view's pane left.
    QHash<const QWidget *, int> fLeftWidths;
    // Gives the pane just shown in the left dock panel the width it had, else a third of the work area.
    void SizeLeftPane(const QWidget *pane);
    QList<QPair<QString, TfrmBaseChild *>> fViews;
    TBank *FCurrentBank = nullptr;
    TShortcutDispatcher *fDispatcher = nullptr;
    QTimer *fUpdateTimer = nullptr;
    QList<QMenu *> fMenus;
};

extern TfrmMain *frmMain;
