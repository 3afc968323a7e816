// The main window's views: registering and docking them, switching between them from the View commands and the
// side bar, opening the bank and the examination they show, and the panes docked beside them.
#include "app/AppData.h"
#include "app/Main.h"
#include "app/SideBar.h"
#include "app/TollhavenUserChild.h"
#include "bankui/BankChild.h"
#include "bankui/CategoryChild.h"
#include "bankui/QuestionChild.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "data/dmTHData.h"
#include "exam/ExamChild.h"
#include "exam/ExamChildLogic.h"
#include "exam/ExamQnChild.h"
#include "exam/ManifestChild.h"
#include "exam/SubTestChild.h"
#include "model/Bank.h"
#include "model/QuestionStyleFactory.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamStore.h"
#include "shell/SharedActions.h"
#include "util/ScopeGuard.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QSplitter>
#include <QTableView>

#include <algorithm>

// A null view counts as not showing. isVisible() also needs the main window itself to be up, so
// before its first show even a docked view reads as not showing.
bool TfrmMain::ViewShowing(const QWidget *view) const
{
    return view && view->isVisibleTo(this) && view->isVisible();
}

// The list holds bare pointers and owns nothing, so a view must outlive its use here. View()
// returns the first match, so a second view under the same category would never be found.
void TfrmMain::RegisterView(const QString &category, TfrmBaseChild *view)
{
    fViews.append({category, view});
}

// The match is exact, case included. The result is null for a category not registered yet, as
// "Users" is until ShowUsersList first makes that view, so callers have to allow for it.
TfrmBaseChild *TfrmMain::View(const QString &category) const
{
    for (const auto &entry : fViews)
        if (entry.first == category)
            return entry.second;
    return nullptr;
}

// The order of the list decides when more than one view is not hidden. isHidden() looks at the
// view's own flag only: a view left shown inside a hidden panel still counts. The panes docked on
// the left, such as "Manifest", are not in the list and so are never the active child.
TfrmBaseChild *TfrmMain::ActiveChild() const
{
    for (const char *category : {"Banks", "Users", "Exams", "Questions", "ExamQns"})
        if (TfrmBaseChild *view = View(QString::fromLatin1(category)); view && !view->isHidden())
            return view;
    return nullptr;
}

// The panel is shown last, so it comes up with its view already in place. Callers set the view's
// user, tables and toolbar before this call for the same reason.
void TfrmMain::DockView(TfrmBaseChild *view, QWidget *panel)
{
    view->Embed(panel);
    view->show();
    panel->show();
}

// The side bar counts its items from 0 and the views start after mvNone, so the item is the view's
// value less one: value 1 selects item 0. With mvNone the bar keeps the item it has. SelectItem
// only checks the button and emits no ItemClicked, so this does not start another view change.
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
        // Each EnableAll(false) pushes one more wait cursor. Here all of them are taken off, so a
        // single EnableAll(true) ends any number of nested disables, along with an override cursor
        // set elsewhere.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // Disabling the panel takes the keyboard focus away from the controls in it, so the banks
        // view is given it back.
        if (ViewShowing(fBankChild.get()))
            fBankChild->setFocus();
    }
}

// The main panel is asked before the left one, and in each only the first form that is not hidden.
// An answer of 0 means no context there and moves on to the next panel; 0 from both is returned as
// it is.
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

// With reopen set, the manifest pane is also set up afresh, or hidden, from the current settings.
// That part does nothing unless the exams view is registered and not hidden.
void TfrmMain::RefreshActiveView(QObject *sender, bool reopen)
{
    if (TfrmBaseChild *child = ActiveChild())
        child->RefreshData(sender);
    if (reopen)
        UpdateManifestsView();
}

void TfrmMain::UpdateManifestsView()
{
    // The casts are unchecked, so these two categories must be registered with exactly these
    // classes. A missing view stays null through the cast and is caught below.
    auto *pane = static_cast<TfrmManifestChild *>(View(QStringLiteral("Manifest")));
    auto *exams = static_cast<TfrmExamChild *>(View(QStringLiteral("Exams")));
    if (!pane || !exams || exams->isHidden())
        return;
    // The panel is hidden along with the pane; otherwise an empty strip would stay beside the
    // exams view.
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
    DockView(pane, pnlDockLeft);
    SizeLeftPane(pane);
}

// The width comes from fLeftWidths if the pane has an entry there, else it is a third of the work
// area. With a work area of 1500 and a splitter 1400 wide, a pane without an entry gets 500 and
// the main panel 900. The minimum of 1 matters because a size of 0 makes a splitter collapse that
// side.
void TfrmMain::SizeLeftPane(const QWidget *pane)
{
    const int width = std::max(1, fLeftWidths.value(pane, WorkAreaWidth() / 3));
    splMain->setSizes({width, std::max(1, splMain->width() - width)});
}

void TfrmMain::actRefreshExecute(QObject *sender)
{
    // The users view is handed the action itself and refreshes on it; refreshing it here too would read twice.
    TfrmBaseChild *child = ActiveChild();
    // Until the users view is first made fUserChild is null, which no child equals, so the
    // comparison holds then too.
    if (child && child != fUserChild.get())
        child->RefreshData(sender);
}

// These are the tags given to the buttons, not their positions, so moving an item in the bar does
// not change what it opens. Other tags are ignored.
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

// True means that the change has begun and the caller must see that EndViewChange runs. False
// means that another change is still under way, for instance when a command arrives from within
// DuringViewChange, and the caller must then leave the state alone.
bool TfrmMain::BeginViewChange()
{
    if (FChanging)
        return false;
    FChanging = true;
    setUpdatesEnabled(false);
    EnableSideBarInteraction(false);
    // A view that cannot be closed (its last write refused, the server away) must not leave the window frozen
    // between views for good.
    try {
        CloseChildren();
    } catch (...) {
        // The caller makes its scope guard only after this method has returned true, so nobody
        // else would undo the state when closing throws.
        EndViewChange();
        throw;
    }
    return true;
}

// It only sets fixed states, so running it twice in a row changes nothing more.
// actViewQuestionsExecute relies on that when it ends the change early and its guard ends it
// again.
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
        // The guard ends the change on every way out of the block, an exception included.
        const TScopeExit endChange([this] { EndViewChange(); });
        if (UserMay(fUser->Privileges().CanViewBank)) {
            pnlDockLeft->hide();
            pnlDock->hide();
            // The optional hook runs while both panels are hidden and the new view is not docked
            // yet.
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
    // A bank that is already current is kept; the selection in the banks view counts only when
    // there is none.
    if (!FCurrentBank)
        FCurrentBank = fBankChild->CurrentBank();
    SetQuestionLabel();
    actViewQuestionsExecute(sender);
}

// Without a current bank both panels stay hidden and only the actions are brought up to date.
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
                // The change has to end before the banks view is asked for: while FChanging is
                // set, BeginViewChange would refuse and the window would stay without a view.
                EndViewChange();
                actViewBanksExecute(nullptr);
                return;
            }
            pnlDockLeft->hide();
            pnlDock->hide();
            if (DuringViewChange)
                DuringViewChange();
            if (FCurrentBank) {
                // The pane and the questions view are handed this same dataset, or null when there
                // is no data module.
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
                SizeLeftPane(&pane);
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
            // The exams view is used without a test for null, so it must be registered before this
            // command can run.
            auto *exams = static_cast<TfrmExamChild *>(View(QStringLiteral("Exams")));
            exams->SetCurrentUser(fUser.get());
            exams->SetExamTable(dmTHData ? dmTHData->dsExam.get() : nullptr);
            exams->SetCurrentBank(FCurrentBank);
            exams->SetShowToolbar(Defaults->ShowToolbar);
            exams->SetShowToolbarCaptions(Defaults->ShowButtonText);
            DockView(exams, pnlDock);
            // This has to follow DockView, because it returns at once while the exams view is
            // hidden.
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
    // Both values are copied now because the row comes from the exams view, which is refreshed or
    // closed further down.
    const int examNo = row->ExamNo;
    const int versions = row->Versions;
    // The examination is loaded before anything is closed, so one that is missing or deleted
    // leaves the user in the list, which is then read again. For number 12 and the label "Exam"
    // the message reads "Exam '12' not found."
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
        // fOpenExam owns the examination, and the move destroys the one opened before. It
        // therefore waits until BeginViewChange has closed the views, and both views below, which
        // get bare pointers, must be given the new one.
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
    // This stands after the block, so the guard has already ended the view change when the actions
    // are worked out.
    SetActions();
}

// The sub-test pane belongs beside the examination's questions, so nothing happens while that view
// is hidden or either view is missing.
void TfrmMain::UpdateSubtestsView()
{
    if (!fSubTestChild || !fExamQnChild || fExamQnChild->isHidden())
        return;
    if (!Defaults->ShowSubTests) {
        fSubTestChild->hide();
        pnlDockLeft->hide();
        return;
    }
    // A pane already in the panel is only shown again, not embedded a second time.
    if (fSubTestChild->parentWidget() != pnlDockLeft)
        fSubTestChild->Embed(pnlDockLeft);
    fSubTestChild->show();
    pnlDockLeft->show();
    SizeLeftPane(fSubTestChild.get());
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
        // With ForceLogon set the list opens for any user; otherwise the privilege to edit users
        // is needed.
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
    // The view is made and registered at its first use and then kept, so the category is
    // registered only once.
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

// Null means that there is no bank table or no record in it. A bank whose files could not be
// opened is still returned, but the settings are then left as they were, so a result that is not
// null does not prove that the bank is open.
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
    // A search that fails may leave the table elsewhere, so the first record is chosen again.
    if (!d.LastBank.isEmpty() && !bank->FindBank(banks, d.LastBank))
        banks->First();
    try {
        if (!bank->LoadFromFile(banks) || !bank->OpenQuestionTables())
            return bank;
    } catch (const Exception &) {
        return bank;
    }
    // The settings change only from here on, after the bank has opened, so a failed bank never
    // replaces the remembered LastBank.
    d.SetBank(bank->FileName(), QuestionNamingOf(bank->DefaultQnStyle()));
    d.LastBank = bank->FileName();
    d.LoadSettings(false);
    ApplyLargeContentPolicy();
    SetQuestionLabel();
    return bank;
}

// The station label applies only when there is a current bank whose default style is a station
// one. No bank, or any other style, gives the ordinary question label.
void TfrmMain::SetQuestionLabel()
{
    TDefaults &d = *Defaults;
    d.QuestionLabel =
        FCurrentBank && QuestionStyleTraits(FCurrentBank->DefaultQnStyle()).Station ? d.StationLabel : d.QuestLabel;
}
