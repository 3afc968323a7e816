/*
 * Lists the rows of the bank table in a sortable grid and runs the commands on them. The
 * highlighted row and the current bank are two things: most commands act on the row, while
 * fCurrentBank is owned here and lent to the main window as a plain pointer, so ShareCurrentBank
 * has to follow when the object is replaced. Showing the view opens the table and fills the grid,
 * and hiding it closes the table. Commands that read or write the row first move the table there
 * with LocateCurrentRow; after a change AfterChange reads the list again and picks the current
 * bank anew.
 */
#include "bankui/BankChild.h"

#include "bankui/BankEdit.h"
#include "bankui/BankSave.h"

#include "data/Audit.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "model/BankRows.h"
#include "model/QuestionNumbers.h"
#include "model/QuestionStyleFactory.h"
#include "shell/ChangedByOther.h"
#include "shell/ListViewFrame.h"
#include "shell/MainFormIntf.h"
#include "shell/OvDBGrid.h"
#include "shell/SharedActions.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/TLHVDefs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// What the grid sorts a column by, so that numbers and dates do not sort as text.
constexpr int SortKeyRole = Qt::UserRole + 1;
// The row's bank status, on the first cell.
constexpr int StatusRole = Qt::UserRole + 2;

// Field is the table field a column stands for, passed on with the header. FillGrid multiplies
// Width by the average character width: 40 characters of 7 pixels make 280.
struct TColumnSpec {
    const char *Field;
    int Width; // in characters
    Qt::Alignment Alignment;
};
// The order has to match the bc constants, because the titles, the cells of a row and this table
// are read with the same column number.
const TColumnSpec kColumns[TfrmBankChild::bcCount] = {
    {"name", 40, Qt::AlignLeft | Qt::AlignVCenter},      {"filename", 15, Qt::AlignLeft | Qt::AlignVCenter},
    {"questions", 14, Qt::AlignLeft | Qt::AlignVCenter}, {"qnstyle", 25, Qt::AlignLeft | Qt::AlignVCenter},
    {"created", 18, Qt::AlignLeft | Qt::AlignVCenter},   {"changed", 18, Qt::AlignLeft | Qt::AlignVCenter},
};

// A null date gives an empty cell, and an empty format setting falls back to day, month and year.
QString ShownDate(TDateTime value)
{
    if (IsNullDate(value))
        return QString();
    const QString format = Defaults->DateFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : Defaults->DateFormat;
    return FormatDateTime(format, value);
}
} // namespace

TfrmBankChild::TfrmBankChild(QWidget *owner) : TfrmBaseChild(owner)
{
    setObjectName(QStringLiteral("frmBankChild"));
    dsBanks = new QStandardItemModel(this);
    dsBanks->setObjectName(QStringLiteral("dsBanks"));
    SetTitles();
    const TListViewFrame frame =
        BuildListViewFrame(*this, dsBanks, QStringLiteral("cbBanks"), QStringLiteral("tbBank"),
                           QStringLiteral("dbgBanks"), SortKeyRole, QStringLiteral("name ASC"));
    cbBanks = frame.CoolBar;
    tbBank = frame.ToolBar;
    dbgBanks = frame.Grid;
    pupBanks = new QMenu(this);
    pupBanks->setObjectName(QStringLiteral("pupBanks"));

    // A click selects the bank; a double click on a data row (not on the titles) opens it.
    connect(dbgBanks, &QAbstractItemView::clicked, this, [this] { LoadSelectedBank(); });
    dbgBanks->installEventFilter(this);
    dbgBanks->OnDoubleClick = [this](TOvDBGrid &, int, int row) {
        if (row > 0)
            mnuBankOpenClick();
    };
    // The commands that act on the row follow it however it moves; the current bank follows clicks only.
    connect(dbgBanks->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // A hidden view leaves the main window's shared actions alone, also when filling the grid
        // moves the row.
        if (isVisible())
            SetActions();
    });
    connect(dbgBanks, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right click on another row first makes that row's bank the current one, so the menu
        // and the main window agree. While there is no current bank, the menu opens without
        // loading one.
        if (fCurrentBank && fCurrentBank->FileName().compare(CurrentRowFileName(), Qt::CaseInsensitive) != 0)
            LoadSelectedBank();
        pupBanks->popup(dbgBanks->viewport()->mapToGlobal(pos));
    });
}

TfrmBankChild::~TfrmBankChild()
{
    // The main window holds only a plain pointer to the bank destroyed with this view. It is
    // cleared only if it still points to this one; a bank set from elsewhere stays.
    if (MainFormIntf && MainFormIntf->CurrentBank() == fCurrentBank.get())
        MainFormIntf->SetCurrentBank(nullptr);
}

// The result is null while there is no main window, so callers that may run then have to test it.
QAction *TfrmBankChild::Shared(const char *name) const
{
    return MainFormIntf ? MainFormIntf->Action(QString::fromLatin1(name)) : nullptr;
}

void TfrmBankChild::BuildToolbarAndMenu()
{
    // The buttons are added once, and only when the main window can supply the actions. Both
    // showEvent and SetActions call this, so a call that comes too early is made good by a later
    // one.
    if (fToolbarBuilt || !MainFormIntf)
        return;
    fToolbarBuilt = true;
    AddSharedToolButtons(tbBank, {{"tbbBankNew", "actBankNew"},
                                  {"tbbBankDelete", "actBankDelete"},
                                  {"tbbBankEdit", "actBankEdit"},
                                  {nullptr, nullptr},
                                  {"tbbBankSaveAs", "actBankSaveAs"},
                                  {"tbbBankOpen", "actBankOpen"},
                                  {"tbbRefresh", "actRefresh"}});
    const char *items[] = {"actBankNew",    "actBankDelete", "actBankEdit",       "actBankUndelete",
                           nullptr,         "actBankOpen",   "actBankObjectives", nullptr,
                           "actBankSaveAs", nullptr,         "actBankOverview",   "actBankViewAuditLog"};
    for (const char *name : items) {
        if (!name) {
            pupBanks->addSeparator();
        } else if (QAction *a = Shared(name)) {
            pupBanks->addAction(a);
        }
    }
    pupBanks->setDefaultAction(Shared("actBankOpen"));
}

// Takes ownership of the bank. The assignment destroys the old object, so the new pointer is
// shared at once; until then the main window still refers to the old one.
void TfrmBankChild::SetCurrentBank(std::unique_ptr<TBank> bank)
{
    fCurrentBank = std::move(bank);
    ShareCurrentBank();
}

void TfrmBankChild::ShareCurrentBank()
{
    if (MainFormIntf)
        MainFormIntf->SetCurrentBank(fCurrentBank.get());
}

// ---------------------------------------------------------------------------------------------------------------
// The list

void TfrmBankChild::SetTitles()
{
    dsBanks->setColumnCount(bcCount);
    const TDefaults &d = *Defaults;
    // LoadSelectedBank changes QuestionLabel with the style of the bank, which is why FillGrid
    // sets the titles again each time. While it is empty, QuestLabel stands in.
    const QString qn = d.QuestionLabel.isEmpty() ? d.QuestLabel : d.QuestionLabel;
    const QString titles[bcCount] = {
        d.BankLabel + QStringLiteral(" Name"), QStringLiteral("File Name"), qn + QStringLiteral("s"),
        qn + QStringLiteral(" Style"),         QStringLiteral("Created"),   QStringLiteral("Modified")};
    for (int c = 0; c < bcCount; ++c) {
        dsBanks->setHeaderData(c, Qt::Horizontal, titles[c]);
        dsBanks->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kColumns[c].Field), TOvDBGrid::FieldNameRole);
    }
}

void TfrmBankChild::FillGrid()
{
    // Read before the rows are removed, since afterwards there is no current row to ask.
    const QString keep = CurrentRowFileName();
    dsBanks->setRowCount(0);
    SetTitles();
    if (!fBankTable || !fBankTable->Active())
        return;
    // One query per fill, on the connection the list's rows come from.
    const QHash<QString, int> counts =
        BankRows::QuestionCounts(fBankTable->Dataset() ? fBankTable->Dataset()->Connection() : MainConnection());
    for (fBankTable->First(); !fBankTable->Eof(); fBankTable->Next()) {
        auto text = [this](const char *field) {
            return fBankTable->FieldByName(QString::fromLatin1(field))->AsString().trimmed();
        };
        const int status = fBankTable->FieldByName(QStringLiteral("status"))->AsInteger();
        // The counts are looked up by upper-case file name; a bank without an entry gets 0.
        const int questions = counts.value(text("filename").toUpper());
        const int style = fBankTable->FieldByName(QStringLiteral("qnstyle"))->AsInteger();
        const TDateTime created = fBankTable->FieldByName(QStringLiteral("created"))->AsDateTime();
        const TDateTime changed = fBankTable->FieldByName(QStringLiteral("changed"))->AsDateTime();
        QList<QStandardItem *> row;
        // Each cell carries its text and a separate sort key. The keys of the name and file name
        // are in lower case, so "alpha" and "Alpha" sort together. The model owns the items once
        // the row is appended.
        auto cell = [&row](const QString &shown, const QVariant &key) {
            auto *item = new QStandardItem(shown);
            item->setData(key, SortKeyRole);
            item->setEditable(false);
            row << item;
        };
        cell(text("name"), text("name").toLower());
        cell(text("filename"), text("filename").toLower());
        cell(QString::number(questions), questions);
        cell(QuestionStyleNames[style], QuestionStyleNames[style]); // no style: an empty name
        cell(ShownDate(created), created);
        cell(ShownDate(changed), changed);
        for (int c = 0; c < bcCount; ++c) {
            row[c]->setTextAlignment(kColumns[c].Alignment);
            // Deleted banks are listed only when deleted banks are visible, in red.
            if (status == bsDeleted)
                row[c]->setForeground(QColor(Qt::red));
        }
        row[bcName]->setData(status, StatusRole);
        dsBanks->appendRow(row);
    }
    const int charWidth = dbgBanks->fontMetrics().averageCharWidth();
    for (int c = 0; c < bcCount; ++c)
        dbgBanks->setColumnWidth(c, kColumns[c].Width * charWidth);
    // The kept bank may be gone or hidden by the filter; then the first row as sorted is taken,
    // which is why the index comes from the grid's model and not from dsBanks.
    if (!SelectRow(keep) && dsBanks->rowCount() > 0)
        dbgBanks->setCurrentIndex(dbgBanks->model()->index(0, 0));
}

QString TfrmBankChild::CurrentRowFileName() const
{
    const QModelIndex current = dbgBanks->currentIndex();
    if (!current.isValid())
        return QString();
    // The grid counts rows in sorted order and dsBanks in the order they were filled, so the index
    // has to be mapped back before the cell is read; otherwise a sorted grid would name the wrong
    // bank.
    const QModelIndex source = dbgBanks->SourceIndex(current);
    return dsBanks->item(source.row(), bcFileName)->text();
}

bool TfrmBankChild::CurrentRowDeleted() const
{
    const QModelIndex current = dbgBanks->currentIndex();
    if (!current.isValid())
        return false;
    const QModelIndex source = dbgBanks->SourceIndex(current);
    return dsBanks->item(source.row(), bcName)->data(StatusRole).toInt() == bsDeleted;
}

// Finds the bank among the filled rows, ignoring case, then maps its row to the sorted position to
// highlight it. False means an empty name or a bank that is not listed, and callers use it to fall
// back to another row.
bool TfrmBankChild::SelectRow(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    for (int r = 0; r < dsBanks->rowCount(); ++r) {
        if (dsBanks->item(r, bcFileName)->text().compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        const QModelIndex shown = dbgBanks->SortModel()->mapFromSource(dsBanks->index(r, 0));
        dbgBanks->setCurrentIndex(shown);
        dbgBanks->selectRow(shown.row());
        return true;
    }
    return false;
}

// The grid holds copies of the rows, so moving in it does not move the table. This places the
// table on the highlighted bank, and false tells a command that there is no row to work on.
bool TfrmBankChild::LocateCurrentRow()
{
    const QString file = CurrentRowFileName();
    if (file.isEmpty() || !fBankTable || !fBankTable->Active())
        return false;
    return fBankTable->Locate(QStringLiteral("filename"), file.toUpper(), loCaseInsensitive);
}

void TfrmBankChild::RefreshData(QObject *)
{
    if (fBankTable && fCurrentUser) {
        try {
            // Closing first makes the open read the rows again, with the filter that hides deleted
            // banks set to the present choice.
            fBankTable->Close();
            fBankTable->SetFiltered(!Defaults->DeletedVisible());
            fBankTable->Open();
        } catch (const std::exception &) {
            MessageDlg(QStringLiteral("Cannot open %1 table 'banks.db'.").arg(Defaults->BankLabel), mtError, 0, mbOK);
        }
        // After a failed open the table is not active, and FillGrid then only empties the grid.
        FillGrid();
        dbgBanks->InitSort();
        // The current bank takes the freshly read values of its row and gets the highlight back.
        if (fCurrentBank && fCurrentBank->FindBank(fBankTable, fCurrentBank->FileName())) {
            fCurrentBank->LoadFromFile(fBankTable);
            SelectRow(fCurrentBank->FileName());
        }
    }
    if (MainFormIntf)
        MainFormIntf->SetStatus(QString());
}

// ---------------------------------------------------------------------------------------------------------------
// The current bank

bool TfrmBankChild::LoadCurrentBank()
{
    // Without a table nothing can be loaded, so the answer is only whether a bank is there
    // already.
    if (!fBankTable)
        return fCurrentBank != nullptr;
    if (!fBankTable->Active())
        fBankTable->Open();
    // The highlighted row decides. If rows exist but none is highlighted, the row the table stands
    // on is used.
    const bool onRow = LocateCurrentRow() || (fBankTable->RecordCount() > 0 && CurrentRowFileName().isEmpty());
    if (!onRow) {
        // Nothing is listed (the last bank was deleted): there is no current bank any more.
        if (fBankTable->RecordCount() == 0)
            fCurrentBank.reset();
        return fCurrentBank != nullptr;
    }
    // An existing object is filled again instead of replaced, which keeps the pointer held by the
    // main window valid.
    if (!fCurrentBank)
        fCurrentBank = std::make_unique<TBank>(fBankTable);
    fCurrentBank->LoadFromFile(fBankTable);
    return true;
}

void TfrmBankChild::LoadSelectedBank()
{
    if (fOpening)
        return;
    // The flag turns away a second call while this one is still running, and the guard clears it
    // on every way out, also when loading throws.
    fOpening = true;
    struct TGuard {
        bool &Flag;
        ~TGuard() { Flag = false; }
    } guard{fOpening};
    if (LoadCurrentBank()) {
        TDefaults &d = *Defaults;
        // The defaults are switched to the bank before its settings are loaded. The question label
        // then follows the bank's style: StationLabel for a style with Station set, otherwise
        // QuestLabel.
        d.SetBank(fCurrentBank->FileName());
        d.LoadSettings(false);
        d.QuestionLabel = QuestionStyleTraits(fCurrentBank->DefaultQnStyle()).Station ? d.StationLabel : d.QuestLabel;
    }
    ShareCurrentBank();
    // This can run while the view is hidden; then the bank is shared, but neither the actions nor
    // the focus are touched.
    if (isVisible()) {
        SetActions();
        if (MainFormIntf)
            MainFormIntf->SetActions();
        if (isEnabled())
            dbgBanks->setFocus();
    }
}

void TfrmBankChild::EnableAll(bool enable)
{
    dbgBanks->setEnabled(enable);
    if (MainFormIntf)
        MainFormIntf->EnableAll(enable);
}

// ---------------------------------------------------------------------------------------------------------------
// Actions

void TfrmBankChild::SetActions()
{
    if (!fBankTable || !fCurrentUser || !MainFormIntf)
        return;
    BuildToolbarAndMenu();
    const TUserPrivs &rights = fCurrentUser->Privileges();
    const TDefaults &d = *Defaults;
    const QString bank = d.BankLabel;
    // Two conditions steer the commands: hasRow means a bank is highlighted, and usable also means
    // it is not deleted. Edit, delete and open need a usable row; restoring needs a row that is
    // deleted.
    const bool hasRow = dsBanks->rowCount() > 0 && !CurrentRowFileName().isEmpty();
    const bool usable = hasRow && !CurrentRowDeleted();
    // Binds a shared action to one of this view's methods and sets its state. It returns null for
    // an action the main window does not have, so callers test the result before changing the
    // caption or visibility.
    auto bind = [this](const char *name, void (TfrmBankChild::*handler)(), bool enabled) {
        QAction *a = Shared(name);
        if (!a)
            return a;
        BindActionHandler(a, this, [this, handler] { (this->*handler)(); });
        SetActionEnabled(a, enabled);
        return a;
    };
    bind("actBankNew", &TfrmBankChild::mnuBankNewClick, rights.CanCreateBank);
    bind("actBankDelete", &TfrmBankChild::mnuBankDeleteClick, usable && rights.CanDeleteBank);
    if (QAction *edit = bind("actBankEdit", &TfrmBankChild::mnuBankEditClick,
                             usable && (rights.CanViewBank || rights.CanModifyBank))) {
        // One action serves both rights: a user who may look but not change sees it as View.
        const bool modify = rights.CanModifyBank;
        SetActionCaption(edit, modify ? QStringLiteral("&Edit") : QStringLiteral("&View"));
        SetActionHint(edit, modify ? QStringLiteral("Edit ") + bank + QStringLiteral("|Edit the selected ") + bank
                                   : QStringLiteral("View ") + bank + QStringLiteral("|View the selected ") + bank);
    }
    // Restoring undoes a delete, so it takes the right to delete.
    bind("actBankUndelete", &TfrmBankChild::UndeleteBank, hasRow && CurrentRowDeleted() && rights.CanDeleteBank);
    // Only the older file-based back end offered copies of banks; this database type never shows the command.
    if (QAction *saveAs = bind("actBankSaveAs", &TfrmBankChild::mnuBankSaveAsClick, usable && rights.CanCreateBank))
        saveAs->setVisible(false);
    bind("actBankOpen", &TfrmBankChild::mnuBankOpenClick, usable && rights.CanViewBank);
    // The audit log needs auditing switched on. Where logging on is forced, only an administrator
    // gets it; without forced log-on every user does.
    const bool auditVisible = d.AuditEnabled && (!d.ForceLogon || fCurrentUser->UserLevel() == ulAdministrator);
    if (QAction *a = bind("actBankViewAuditLog", &TfrmBankChild::ViewAuditLog, auditVisible))
        a->setVisible(auditVisible);
    if (QAction *a = Shared("actBankObjectives")) {
        a->setEnabled(rights.CanCreateBank);
        a->setVisible(fCurrentBank && d.ObjectivesTable);
    }
    if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuBank")))
        menu->menuAction()->setVisible(true);
}

void TfrmBankChild::Audit(const QString &text, const QString &fileName)
{
    Defaults->Audit(text, fileName, 0);
}

// Starts a new row and saves the bank into it. Callers check first that the file name is free.
void TfrmBankChild::AppendBank(TBank &bank)
{
    if (!fBankTable->Active())
        fBankTable->Open();
    fBankTable->Append();
    PostBank(bank);
}

void TfrmBankChild::PostBank(TBank &bank)
{
    try {
        bank.SaveToFile(fBankTable);
    } catch (...) {
        // A failed save can leave the table in the middle of an edit or insert. Cancelling brings
        // it back to browsing, so the next command does not carry on with the half-written row;
        // the error then goes on to the caller.
        if (fBankTable->State() != dsBrowse)
            fBankTable->Cancel();
        throw;
    }
}

void TfrmBankChild::AfterChange(const QString &selectFileName)
{
    // The current bank is dropped first, since RefreshData would otherwise move the highlight back
    // to it.
    fCurrentBank.reset();
    RefreshData(this);
    // An empty name, or a bank the filter hides, leaves the highlight where FillGrid put it;
    // LoadCurrentBank then makes the bank of that row the current one.
    if (!SelectRow(selectFileName) && dsBanks->rowCount() > 0 && CurrentRowFileName().isEmpty())
        dbgBanks->setCurrentIndex(dbgBanks->model()->index(0, 0));
    LoadCurrentBank();
    ShareCurrentBank();
    if (MainFormIntf)
        MainFormIntf->SetActions();
    SetActions();
}

void TfrmBankChild::mnuBankNewClick()
{
    if (!Ready() || !fCurrentUser->Privileges().CanCreateBank)
        return;
    const TDefaults &d = *Defaults;
    // The dialog works on this object only; the table gets a new row no earlier than AppendBank.
    auto bank = std::make_unique<TBank>(fBankTable);
    TfrmBankEdit dialog(this);
    dialog.SetBank(bank.get());
    dialog.SetBankTable(fBankTable);
    dialog.SetCurrentUser(fCurrentUser);
    dialog.SetNewBank(true);
    // Stays empty unless a bank was added or restored.
    QString written;
    if (DialogService().ExecDialog(dialog) == mrOK) {
        bank->SetCreator(fCurrentUser->Description());
        bank->SetCreateDate(Date());
        const QString file = bank->FileName();
        try {
            // The stored status decides: bsNone means the name is free, bsDeleted leads to the
            // offer to restore, and any other status means the name is taken.
            const TBankStatus stored = BankRows::StoredStatus(file);
            if (stored == bsDeleted) {
                // Writing over a deleted bank would hand the new one its questions, categories and settings.
                if (fCurrentUser->Privileges().CanDeleteBank) {
                    const QString text =
                        QStringLiteral("%1 \"%2\" was deleted. Do you want to restore it?").arg(d.BankLabel, file);
                    if (MessageDlg(text, mtConfirmation, 0, mbYes | mbNo) == mrYes) {
                        // Only the status is written, so the details typed in the dialog are
                        // dropped and the old bank comes back.
                        BankRows::WriteStatus(file, bsActive);
                        Audit(d.BankLabel + QStringLiteral(" '") + file + QStringLiteral("' undeleted."), file);
                        written = file;
                    }
                } else {
                    MessageDlg(QStringLiteral("%1 \"%2\" was deleted and can only be restored.").arg(d.BankLabel, file),
                               mtError, 0, mbOK);
                }
            } else if (stored != bsNone) {
                MessageDlg(QStringLiteral("%1 \"%2\" already exists.").arg(d.BankLabel, file), mtError, 0, mbOK);
            } else {
                AppendBank(*bank);
                written = file;
                Audit(QStringLiteral("New ") + d.BankLabel + QStringLiteral(" '") + file + QStringLiteral("' added."),
                      file);
            }
        } catch (const std::exception &e) {
            ShowErrorDialog(QString::fromUtf8(e.what()), &e, 0);
        }
    }
    // Runs after a cancel too: with an empty name the list is read again and the highlight stays
    // on its bank if that is still listed.
    AfterChange(written);
}

void TfrmBankChild::mnuBankEditClick()
{
    if (!Ready() || !LocateCurrentRow())
        return;
    const TUserPrivs &rights = fCurrentUser->Privileges();
    if (!rights.CanViewBank && !rights.CanModifyBank)
        return;
    // Keeps the command from being started again while the dialog is open; SetActions at the end
    // sets its state again.
    if (QAction *edit = Shared("actBankEdit"))
        edit->setEnabled(false);
    TBank bank(fBankTable);
    // The qualified call runs the base class's loading instead of the one a plain call on TBank
    // would choose.
    bank.TCustomBank::LoadFromFile(fBankTable);
    // The copy keeps the details as they were loaded, to tell after the save whether any of them
    // changed.
    TBank copy(fBankTable);
    copy.Assign(&bank);
    TfrmBankEdit dialog(this);
    dialog.SetBank(&bank);
    dialog.SetBankTable(fBankTable);
    dialog.SetCurrentUser(fCurrentUser);
    dialog.SetNewBank(false);
    const QString file = bank.FileName();
    // The change count of the row the dialog shows: the save goes over that row only, never over a later save of
    // someone else's that the user has not seen.
    const auto countOf = [](TovDataset *table) {
        const TField *counter = table->FindField(kRowVersionColumn);
        return counter ? qint64(counter->AsInteger()) : qint64(-1);
    };
    // A table without the counter column gives -1, and the save then sets no expected version.
    qint64 loaded = countOf(fBankTable);
    bool accepted = false, written = false;
    // The loop ends with a successful save, a cancel, or a reload that finds no bank. After
    // another error the dialog opens again on the same object, so the user's entries are still
    // there.
    while (!written) {
        if (DialogService().ExecDialog(dialog) != mrOK)
            break;
        // Set before the save is tried, so the list is read again at the end even if the save
        // failed and the user then cancelled.
        accepted = true;
        try {
            // The search puts the table back on the bank's row, whatever moved it while the dialog
            // was open, and notices a row that has gone since.
            TBank row(fBankTable);
            if (!row.FindBank(fBankTable, file))
                throw Exception(QStringLiteral("%1 \"%2\" is no longer on file.").arg(Defaults->BankLabel, file));
            QSqlDatabase &db = MainConnection();
            // Reading the stored status and posting the row belong to one transaction; an
            // exception on the way skips the Commit.
            TTransaction writing(db);
            // The dialog cannot change the status; a delete or restore made elsewhere since the list was read is
            // kept.
            if (const TBankStatus status = BankRows::StoredStatus(file); status != bsNone)
                bank.SetStatus(status);
            fBankTable->Edit();
            // The expected count has to be set before the row is posted: if 5 was loaded and
            // another save has raised it to 6, the difference shows there.
            if (loaded >= 0)
                if (TRecordset *rows = fBankTable->Dataset())
                    rows->SetExpectedVersion(loaded);
            PostBank(bank);
            writing.Commit();
            written = true;
            // The dialog stamps the changer and the date; only a change of the details themselves is audited.
            copy.SetChanger(bank.Changer());
            copy.SetChangedDate(bank.ChangedDate());
            if (!bank.Compare(&copy))
                Audit(Defaults->BankLabel + QStringLiteral(" '") + file + QStringLiteral("' details changed."), file);
        } catch (const EChangedByOther &conflict) {
            const QString what = Defaults->BankLabel + QStringLiteral(" '") + file + QStringLiteral("'");
            if (AskChangedByOther(conflict, what, QString(), this) != TChangedByOtherChoice::Reload)
                continue; // the dialog comes back with the user's work
            TCustomBank stored;
            if (!stored.LoadFromDatabase(MainConnection(), file)) {
                MessageDlg(QStringLiteral("%1 \"%2\" is no longer on file.").arg(Defaults->BankLabel, file), mtError, 0,
                           mbOK);
                break;
            }
            // After a reload the stored bank replaces both the dialog's object and the comparison
            // copy, and its count becomes the expected one. The next OK is then judged against
            // what the user now sees.
            loaded = countOf(stored.Dataset());
            bank.Assign(&stored);
            copy.Assign(&stored);
        } catch (const std::exception &e) {
            ShowErrorDialog(QString::fromUtf8(e.what()), &e, 0);
        }
    }
    if (accepted)
        AfterChange(file);
    SetActions();
}

// Serves both delete and restore. A row already in the wanted state ends the call, as does a
// missing right or a missing row.
void TfrmBankChild::ChangeRowStatus(bool deleting)
{
    if (!Ready() || !fCurrentUser->Privileges().CanDeleteBank || !LocateCurrentRow() || CurrentRowDeleted() == deleting)
        return;
    const QString file = fBankTable->FieldByName(QStringLiteral("filename"))->AsString().trimmed();
    const QString name = fBankTable->FieldByName(QStringLiteral("name"))->AsString().trimmed();
    const QString label = Defaults->BankLabel;
    const QString question =
        deleting ? QStringLiteral("Do you want to delete %1 '%2'.") : QStringLiteral("Do you want to restore %1 '%2'.");
    // Giving both strings to one arg call fills the places in a single pass, so a bank name that
    // itself contains %1 is shown as it is.
    if (MessageDlg(question.arg(label, name), mtConfirmation, 0, mbYes | mbNo) == mrYes) {
        try {
            // Questions open in someone's editor would have nowhere to be saved.
            if (const QStringList held = deleting ? BankRows::HeldQuestions(file) : QStringList(); !held.isEmpty()) {
                MessageDlg(QStringLiteral("%1 '%2' cannot be deleted while these %3s of it are being edited:\n%4")
                               .arg(label, name, QuestionNumbers::Label(), held.join(QStringLiteral("\n"))),
                           mtWarning, 0, mbOK);
                SetActions();
                return;
            }
            // The status is written to the row whatever the list's filter hides.
            BankRows::WriteStatus(file, deleting ? bsDeleted : bsActive);
            Audit(label + QStringLiteral(" '") + file +
                      (deleting ? QStringLiteral("' deleted.") : QStringLiteral("' undeleted.")),
                  file);
        } catch (const std::exception &e) {
            ShowErrorDialog(QString::fromUtf8(e.what()), &e, 0);
        }
        // A deleted bank is listed only while deleted banks are visible; otherwise the current bank becomes the
        // one of the row the list lands on.
        AfterChange(!deleting || Defaults->DeletedVisible() ? file : QString());
    }
    SetActions();
}

void TfrmBankChild::mnuBankDeleteClick()
{
    ChangeRowStatus(true);
}

void TfrmBankChild::UndeleteBank()
{
    ChangeRowStatus(false);
}

void TfrmBankChild::mnuBankSaveAsClick()
{
    if (!Ready() || !fCurrentUser->Privileges().CanCreateBank || !LocateCurrentRow())
        return;
    TBank bank(fBankTable);
    // The selected bank is the pattern: only this object is changed below, and AppendBank stores
    // it as a new row beside the old one.
    bank.TCustomBank::LoadFromFile(fBankTable);
    TfrmBankSave dialog(this);
    dialog.SetBank(&bank);
    dialog.SetBankTable(fBankTable);
    dialog.SetCurrentUser(fCurrentUser);
    QString written;
    if (DialogService().ExecDialog(dialog) == mrOK) {
        bank.SetCreator(fCurrentUser->Description());
        bank.SetCreateDate(Date());
        const QString file = bank.FileName();
        try {
            // A deleted bank's row keeps its name too: the copy never takes it over.
            if (BankRows::StoredStatus(file) != bsNone) {
                MessageDlg(QStringLiteral("%1 \"%2\" already exists.").arg(Defaults->BankLabel, file), mtError, 0,
                           mbOK);
            } else {
                AppendBank(bank);
                written = file;
            }
        } catch (const std::exception &e) {
            ShowErrorDialog(QString::fromUtf8(e.what()), &e, 0);
        }
    }
    // The list is read again only when a copy was really added; a cancel or an error leaves it as
    // it is.
    if (!written.isEmpty())
        AfterChange(written);
    SetActions();
}

void TfrmBankChild::mnuBankOpenClick()
{
    if (fOpening)
        return;
    // Opening takes the highlighted bank, also when the keyboard moved there.
    if (!CurrentRowFileName().isEmpty() &&
        (!fCurrentBank || fCurrentBank->FileName().compare(CurrentRowFileName(), Qt::CaseInsensitive) != 0))
        LoadSelectedBank();
    // Set only after LoadSelectedBank, which uses the same flag: set any earlier, that call would
    // return at once and the old bank would be opened.
    fOpening = true;
    struct TGuard {
        bool &Flag;
        ~TGuard() { Flag = false; }
    } guard{fOpening};
    if (fCurrentBank && MainFormIntf)
        MainFormIntf->OpenCurrentBank();
}

void TfrmBankChild::ViewAuditLog()
{
    const QString file = CurrentRowFileName();
    // The leading :: picks the global function; without it the name would mean this method, which
    // takes no arguments.
    if (!file.isEmpty())
        ::ViewAuditLog(file, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Showing and closing

void TfrmBankChild::showEvent(QShowEvent *event)
{
    TfrmBaseChild::showEvent(event);
    // Events sent by the window system, as when a minimised window comes back, do not load the
    // list again.
    if (event->spontaneous())
        return;
    setWindowTitle(QStringLiteral("Close ") + Defaults->BankLabel + QStringLiteral("s"));
    BuildToolbarAndMenu();
    const QString sort = Defaults->SortBanks.isEmpty() ? QStringLiteral("name ASC") : Defaults->SortBanks;
    // The order is set before RefreshData, which fills the grid and calls InitSort. A stored order
    // the grid cannot take is replaced by sorting on the name.
    try {
        dbgBanks->SetSortState(sort);
    } catch (const std::exception &) {
        dbgBanks->SetSortState(QStringLiteral("name ASC"));
    }
    RefreshData(this);
    SetActions();
    if (dbgBanks->isEnabled())
        dbgBanks->setFocus();
}

bool TfrmBankChild::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbgBanks && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, so that one is masked out; with
        // Ctrl, Shift or Alt the key is not taken here.
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool openable = !CurrentRowFileName().isEmpty() && !CurrentRowDeleted() && fCurrentUser &&
                              fCurrentUser->Privileges().CanViewBank;
        if (enter && openable) {
            // The grid opens its row itself, as a double click does, instead of leaving Enter to whichever of the
            // window's commands holds that key at the moment.
            event->accept();
            // Qt asks with ShortcutOverride before it tries the shortcuts, and accepting that
            // makes the key arrive as a normal key press. Only this second event opens the bank,
            // so one stroke opens it once.
            if (event->type() == QEvent::KeyPress)
                mnuBankOpenClick();
            return true;
        }
    }
    return TfrmBaseChild::eventFilter(watched, event);
}

void TfrmBankChild::hideEvent(QHideEvent *event)
{
    TfrmBaseChild::hideEvent(event);
    if (event->spontaneous())
        return;
    // showEvent reads this setting, so the grid comes back in the same order.
    Defaults->SortBanks = dbgBanks->SortState();
    if (fBankTable) {
        // The highlight may have moved by keyboard without changing the current bank, so the bank
        // is loaded from that row now. The table is closed last, because LoadCurrentBank would
        // open it again.
        LoadCurrentBank();
        ShareCurrentBank();
        fBankTable->Close();
    }
    if (MainFormIntf)
        if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuBank")))
            menu->menuAction()->setVisible(false);
}
