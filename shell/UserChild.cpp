/*
 * Shows the accounts of a recordset in a grid and runs the add, edit and delete commands on them.
 * The grid holds text alone; fRowIds keeps the rid of each grid row in the same order, and
 * LocateSelected uses it to move the recordset to the selected account before its fields are read.
 * A command that runs to its end calls RefreshData, which reads the table again, refills the grid
 * and sets the actions anew. The table and the current user are borrowed pointers, and RefreshData
 * does nothing until both are set. Hiding the view closes the table; the next RefreshData opens
 * it.
 */
#include "shell/UserChild.h"
#include "data/Recordset.h"
#include "data/RowVersion.h"
#include "data/User.h"
#include "shell/ChangedByOther.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "shell/UIHelpers.h"
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

TfrmUserChild::TfrmUserChild(QWidget *owner) : TfrmBaseChild(owner)
{
    const TFormBuilder build(this);
    setObjectName("frmUserChild");
    auto *layout = new QVBoxLayout(this);
    tbUser = build.Make<QToolBar>("tbUser");
    layout->addWidget(tbUser);
    dbgUsers = build.Make<QTableView>("dbgUsers");
    dsUsers = new QStandardItemModel(this);
    dsUsers->setObjectName("dsUsers");
    // setModel gives the view a new selection model, so the connection to selectionModel() below
    // has to come after it.
    dbgUsers->setModel(dsUsers);
    dbgUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    // The commands follow the selected row however it moves: click, keys or the program.
    connect(dbgUsers->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmUserChild::SetActions);
    layout->addWidget(dbgUsers);
    pupUsers = new QMenu(this);
    pupUsers->setObjectName("pupUsers");

    // These actions are children of the view and stay alive when SetUserActions later puts others
    // in their place.
    auto own = [this](const char *name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        return a;
    };
    SetUserActions(own("actUserNew", "New"), own("actUserDelete", "Delete"), own("actUserEdit", "Edit"),
                   own("actRefresh", "Refresh"));
    connect(dbgUsers, &QTableView::doubleClicked, this, &TfrmUserChild::EditUser);
    connect(dbgUsers, &QTableView::clicked, this, &TfrmUserChild::SetActions);
    // The actions are brought up to date before the menu opens. Its items copy the enabled state
    // of their actions through the changed signal, so they are right by the time the menu appears.
    connect(dbgUsers, &QTableView::customContextMenuRequested, this, [this](const QPoint &pos) {
        SetActions();
        pupUsers->popup(dbgUsers->viewport()->mapToGlobal(pos));
    });
}

TfrmUserChild::~TfrmUserChild() = default;

// Kept for the next editor to be opened; one that is already open keeps its captions.
void TfrmUserChild::SetLabels(const QString &bank, const QString &exam, const QString &question)
{
    fBankLabel = bank;
    fExamLabel = exam;
    fQuestionLabel = question;
}

// Swaps the four commands and builds the toolbar and the context menu from them again. None of the
// four may be null, as their text and state are read here.
void TfrmUserChild::SetUserActions(QAction *newUser, QAction *deleteUser, QAction *editUser, QAction *refresh)
{
    // The old actions let go of this view first; without that, an action passed in twice would run
    // its command twice per click. On the first call the four fields are still null.
    for (QAction *a : {fNewUserAction, fDeleteUserAction, fEditUserAction, fRefreshAction})
        if (a)
            disconnect(a, nullptr, this, nullptr);
    fNewUserAction = newUser;
    fDeleteUserAction = deleteUser;
    fEditUserAction = editUser;
    fRefreshAction = refresh;
    // Clearing the toolbar leaves the actions alive, since it does not own them. Clearing the menu
    // deletes the items it made itself in an earlier call.
    tbUser->clear();
    pupUsers->clear();
    const char *buttons[] = {"tbbUserNew", "tbbUserDelete", "tbbUserEdit", "tbbRefresh"};
    const char *items[] = {"mnuUserNew", "mnuUserDelete", "mnuUserEdit"};
    QAction *actions[] = {newUser, deleteUser, editUser, refresh};
    for (int i = 0; i < 4; ++i) {
        tbUser->addAction(actions[i]);
        if (QWidget *w = tbUser->widgetForAction(actions[i]))
            w->setObjectName(buttons[i]);
        // Refresh, at index 3, gets a toolbar button but no menu item.
        if (i < 3) {
            // The menu's own items, following the shared action.
            QAction *source = actions[i];
            QAction *item = pupUsers->addAction(source->text());
            item->setObjectName(items[i]);
            item->setEnabled(source->isEnabled());
            connect(item, &QAction::triggered, source, &QAction::trigger);
            // The item is the context object of this connection, so the connection ends when
            // pupUsers->clear() deletes the item and the lambda never meets a dead pointer.
            connect(source, &QAction::changed, item, [item, source] { item->setEnabled(source->isEnabled()); });
        }
    }
    connect(newUser, &QAction::triggered, this, &TfrmUserChild::NewUser);
    connect(deleteUser, &QAction::triggered, this, &TfrmUserChild::DeleteUser);
    connect(editUser, &QAction::triggered, this, &TfrmUserChild::EditUser);
    connect(refresh, &QAction::triggered, this, [this] { RefreshData(this); });
}

// Walks the recordset from first to last row, which leaves it past the end, so LocateSelected has
// to run before a field is read again. With no open table the grid stays empty under its headers,
// which clear() removed too.
void TfrmUserChild::FillGrid()
{
    dsUsers->clear();
    fRowIds.clear();
    dsUsers->setHorizontalHeaderLabels({"Login Name", "User Name"});
    if (!fUserTable || !fUserTable->Active())
        return;
    for (fUserTable->First(); !fUserTable->Eof(); fUserTable->Next()) {
        dsUsers->appendRow({new QStandardItem(fUserTable->FieldByName("username")->AsString()),
                            new QStandardItem(fUserTable->FieldByName("description")->AsString())});
        fRowIds << fUserTable->FieldByName("rid")->AsInteger();
    }
}

// A failure to open or requery is reported here and not passed on; the grid is then filled from
// whatever the table still offers, or left empty if it is closed.
void TfrmUserChild::RefreshData(QObject *)
{
    if (!fUserTable || !fCurrentUser)
        return;
    try {
        if (fUserTable->Active())
            fUserTable->Requery();
        else
            fUserTable->Open();
    } catch (const std::exception &) {
        MessageDlg("Cannot open user table 'admin.db'.", mtError, 0, mbOK);
    }
    FillGrid();
    // Starts on the row of the current user, found by login name without regard to case.
    for (int row = 0; row < dsUsers->rowCount(); ++row)
        if (dsUsers->item(row, 0)->text().compare(fCurrentUser->UserName(), Qt::CaseInsensitive) == 0)
            dbgUsers->selectRow(row);
    // New and Refresh get their final state here. Edit and Delete get a first value, which
    // SetActions below replaces according to the selected row.
    const bool canEdit = CanEditUsers();
    fEditUserAction->setEnabled(fCurrentUser->LoggedOn());
    fNewUserAction->setEnabled(canEdit);
    fDeleteUserAction->setEnabled(canEdit && !fCurrentUser->MasterRec());
    fRefreshAction->setEnabled(true);
    if (fUserMenu)
        fUserMenu->menuAction()->setVisible(true);
    SetActions();
    if (MainFormIntf)
        MainFormIntf->EnableSideBarInteraction(true);
}

// Translates the grid row into a rid: with fRowIds {4, 7, 9}, a selection on row 2 locates rid 9.
// Going by rid keeps the match right even if the order of the recordset differs from the grid.
bool TfrmUserChild::LocateSelected()
{
    const QModelIndexList rows =
        dbgUsers->selectionModel() ? dbgUsers->selectionModel()->selectedRows() : QModelIndexList();
    if (!fUserTable || !fUserTable->Active() || rows.isEmpty() || rows.first().row() >= fRowIds.size())
        return false;
    return fUserTable->Locate("rid", {fRowIds[rows.first().row()]});
}

// Moves the recordset as a side effect. The fields are read only after LocateSelected has
// succeeded, so a closed table or an empty selection simply disables both commands. A user without
// the edit right who selects their own row gets Edit but not Delete.
void TfrmUserChild::SetActions()
{
    if (!fUserTable || !fCurrentUser)
        return;
    const bool canEdit = CanEditUsers();
    const bool selected = LocateSelected();
    const bool master = selected && fUserTable->FieldByName("master")->AsBoolean();
    const bool own = selected && SelectedIsOwnRow();
    fDeleteUserAction->setEnabled(canEdit && selected && !master);
    fEditUserAction->setEnabled(selected && (canEdit || own));
}

bool TfrmUserChild::CanEditUsers() const
{
    return fCurrentUser && fCurrentUser->LoggedOn() && fCurrentUser->Privileges().CanEditUser;
}

// Reads the current row without checking it, so call it only after LocateSelected has returned
// true.
bool TfrmUserChild::SelectedIsOwnRow() const
{
    return fCurrentUser && fCurrentUser->LoggedOn() &&
           fUserTable->FieldByName("username")
                   ->AsString()
                   .trimmed()
                   .compare(fCurrentUser->UserName(), Qt::CaseInsensitive) == 0;
}

void TfrmUserChild::EditUser()
{
    if (!fCurrentUser || !LocateSelected())
        return;
    // A double click comes straight here, past the enabled state of the action, so the right is
    // tested again.
    if (!CanEditUsers() && !SelectedIsOwnRow())
        return;
    const int rid = fUserTable->FieldByName("rid")->AsInteger();
    TUser user;
    user.LoadFromFile(fUserTable);
    // The account as loaded, against which the loop below tells whether anything was changed.
    TUser copy;
    copy.Assign(&user);
    // Builds a new dialog each time, because TfrmUserEdit fills its controls only when first
    // shown; an account loaded again would not appear in the old one. The dialog works directly on
    // user, which must outlive it.
    const auto open = [&] {
        auto editor = std::make_unique<TfrmUserEdit>(this);
        editor->setFont(font());
        editor->SetCurrentUser(fCurrentUser);
        editor->SetNewUser(false);
        editor->SetUserEditOptions(fUserEditOptions);
        editor->SetLabels(fBankLabel, fExamLabel, fQuestionLabel);
        editor->SetUser(&user);
        // A new log-on name that another account already has would overwrite that account.
        editor->OnAccept = [this, rid, shown = editor.get()](const TUser &edited) {
            if (!UserNameTaken(fUserTable->Connection(), edited.UserName(), rid))
                return true;
            shown->MessageDlg(QStringLiteral("User %1 already on file.").arg(edited.UserName()), mtError, 0, mbOK);
            return false;
        };
        return editor;
    };
    std::unique_ptr<TfrmUserEdit> editor = open();
    // A save that someone else's change refused gives the editor back, with the user's work or with the stored
    // account, as the user chooses; Cancel in the editor ends it.
    while (DialogService().ExecDialog(*editor) == mrOK && !user.Compare(&copy)) {
        try {
            // The same row, by its row id, in one transaction: a failure leaves the account as it was.
            if (!fUserTable->Locate("rid", {rid}))
                throw EDatabaseError(QStringLiteral("User %1 is no longer on file.").arg(copy.UserName()));
            fUserTable->Edit();
            user.SaveToFile(fUserTable, fCurrentUser);
            break;
        } catch (const EChangedByOther &conflict) {
            // The exception may have come before Edit took hold, so there is not always an edit to
            // cancel.
            if (fUserTable->State() == dsEdit)
                fUserTable->Cancel();
            const QString what = QStringLiteral("User ") + copy.UserName();
            if (AskChangedByOther(conflict, what, QString(), this) == TChangedByOtherChoice::Reload) {
                fUserTable->Requery();
                if (!fUserTable->Locate("rid", {rid})) {
                    MessageDlg(QStringLiteral("User %1 is no longer on file.").arg(copy.UserName()), mtError, 0, mbOK);
                    break;
                }
                // Both objects are loaded again, so the next OK is compared with the account as it
                // is stored now.
                user.LoadFromFile(fUserTable);
                copy.Assign(&user);
                // The editor opens again on what is stored now.
                editor = open();
            }
        } catch (const std::exception &e) {
            // Any other failure ends the editing after the message instead of opening the editor
            // again.
            if (fUserTable->State() == dsEdit)
                fUserTable->Cancel();
            ShowErrorDialog(QString::fromUtf8(e.what()), nullptr, 0);
            break;
        }
    }
    RefreshData(this);
}

void TfrmUserChild::NewUser()
{
    if (!fUserTable || !CanEditUsers())
        return;
    TUser user;
    TfrmUserEdit editor(this);
    editor.setFont(font());
    editor.SetCurrentUser(fCurrentUser);
    editor.SetNewUser(true);
    editor.SetUserEditOptions(fUserEditOptions);
    editor.SetLabels(fBankLabel, fExamLabel, fQuestionLabel);
    editor.SetUser(&user);
    editor.OnAccept = [&](const TUser &edited) {
        // A new account has no rid yet, so -1 is passed in its place.
        if (!UserNameTaken(fUserTable->Connection(), edited.UserName(), -1))
            return true;
        editor.MessageDlg(QStringLiteral("User %1 already on file.").arg(edited.UserName()), mtError, 0, mbOK);
        return false;
    };
    if (DialogService().ExecDialog(editor) == mrOK) {
        // Unlike EditUser, this command needs no selected row, so the table may still be closed
        // here.
        if (!fUserTable->Active())
            fUserTable->Open();
        fUserTable->Append();
        try {
            user.SaveToFile(fUserTable, fCurrentUser);
        } catch (...) {
            // Drops the appended row before the exception goes on to the caller, so the recordset
            // is not left in the middle of an insert.
            fUserTable->Cancel();
            throw;
        }
    }
    RefreshData(this);
}

void TfrmUserChild::DeleteUser()
{
    if (!CanEditUsers() || !LocateSelected())
        return;
    // The master account is refused here too, not just through the disabled action.
    if (fUserTable->FieldByName("master")->AsBoolean())
        return;
    const QString name = fUserTable->FieldByName("description")->AsString().trimmed();
    if (MessageDlg(QStringLiteral("Do you want to delete user %1?").arg(name), mtConfirmation, 0, mbYes | mbNo) !=
        mrYes)
        return;
    // Acts on the current row, which LocateSelected placed on the selection.
    fUserTable->Delete();
    RefreshData(this);
}

// With the table closed, LocateSelected returns false until RefreshData opens it again.
void TfrmUserChild::hideEvent(QHideEvent *event)
{
    if (fUserTable)
        fUserTable->Close();
    if (fUserMenu)
        fUserMenu->menuAction()->setVisible(false);
    TfrmBaseChild::hideEvent(event);
}
