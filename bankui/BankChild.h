#pragma once
// The banks view: the banks of the database in a sortable grid, and every bank-level command (new, edit or view
// the details, delete, restore, save as a copy, open, audit log) on the main window's shared bank actions. The
// view owns the program's current bank; the main window points at it.
#include "shell/BaseChildForm.h"
#include "util/TLHVDefs.h"

#include <QHash>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QStandardItemModel;
class QToolBar;
class TBank;
class TOvDBGrid;
class TovDataset;
class TUser;

class TfrmBankChild : public TfrmBaseChild
{
    Q_OBJECT
public:
    explicit TfrmBankChild(QWidget *owner = nullptr);
    ~TfrmBankChild() override;

    TovDataset *BankTable() const { return fBankTable; }
    void SetBankTable(TovDataset *table) { fBankTable = table; }
    TUser *CurrentUser() const { return fCurrentUser; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    TBank *CurrentBank() const { return fCurrentBank.get(); }
    // The view takes the bank over (nullptr drops the one it has) and the main window points at it.
    void SetCurrentBank(std::unique_ptr<TBank> bank);

    QToolBar *ViewToolbar() const override { return tbBank; }
    void RefreshData(QObject *sender) override;
    void SetActions() override;
    // Makes the bank of the grid's current row the program's current bank.
    void LoadSelectedBank();
    void EnableAll(bool enable);

    // The command handlers bound to the shared actions.
    void mnuBankNewClick();
    void mnuBankEditClick();
    void mnuBankDeleteClick();
    void UndeleteBank();
    void mnuBankSaveAsClick();
    void mnuBankOpenClick();
    void ViewAuditLog();

    QWidget *cbBanks = nullptr;
    QToolBar *tbBank = nullptr;
    TOvDBGrid *dbgBanks = nullptr;
    QStandardItemModel *dsBanks = nullptr;
    QMenu *pupBanks = nullptr;

    // Grid columns, in their order.
    enum TBankColumn { bcName, bcFileName, bcQuestions, bcStyle, bcCreated, bcChanged, bcCount };
    // The file name of the grid's current row; empty when there is none.
    QString CurrentRowFileName() const;
    // Whether the current row's bank is deleted.
    bool CurrentRowDeleted() const;
    // Makes the row of that file name current; false when it is not listed.
    bool SelectRow(const QString &fileName);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetTitles();
    void FillGrid();
    // Puts the bank table on the grid's current row; false when there is none.
    bool LocateCurrentRow();
    // Makes sure a current bank exists and reloads it from the current row; whether there is one now.
    bool LoadCurrentBank();
    void ShareCurrentBank();
    // Delete or Restore of the current row, asked first and audited.
    void ChangeRowStatus(bool deleting);
    // The row's bank written as a new row of the table, then listed and made the current bank.
    void AppendBank(TBank &bank);
    // Writes the bank into the table's row in Edit or Append, which a failure cancels.
    void PostBank(TBank &bank);
    // After a change: the list again, the current bank from the current row, the main window and the actions.
    void AfterChange(const QString &selectFileName);
    bool Ready() const { return fBankTable && fCurrentUser; }
    void Audit(const QString &text, const QString &fileName);
    QAction *Shared(const char *name) const;
    void BuildToolbarAndMenu();

    TovDataset *fBankTable = nullptr;
    TUser *fCurrentUser = nullptr;
    std::unique_ptr<TBank> fCurrentBank;
    bool fOpening = false;
    bool fToolbarBuilt = false;
};
