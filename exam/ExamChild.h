#pragma once
// The examinations view: every examination of the database in a sortable grid, and every command on a whole
// examination (new, edit or view the details, delete and restore, delete a stored version, save as a copy, make
// a stored version, lock and unlock with its bank questions, audit log) on the main window's shared actions.
#include "exam/ExamChildLogic.h"
#include "shell/BaseChildForm.h"

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QStandardItemModel;
class QToolBar;
class TBank;
class TExam;
class TOvDBGrid;
class TovDataset;
class TRecordset;
class TUser;

class TfrmExamChild : public TfrmBaseChild
{
    Q_OBJECT
public:
    explicit TfrmExamChild(QWidget *owner = nullptr);
    ~TfrmExamChild() override;

    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    TUser *CurrentUser() const { return fCurrentUser; }
    void SetExamTable(TovDataset *table) { fExamTable = table; }
    void SetCurrentBank(TBank *bank) { fCurrentBank = bank; }
    TBank *CurrentBank() const { return fCurrentBank; }
    // The selected examination's number; 0 when nothing is selected.
    int CurrentExam() const;
    bool CurrentExamLocked() const;
    // The selected row; nullptr for an empty list.
    const TExamRow *SelectedRow() const;
    // Makes the row of that number current; false when it is not listed.
    bool SelectExam(int examNo);

    QToolBar *ViewToolbar() const override { return tbExam; }
    void RefreshData(QObject *sender) override;
    void SetActions() override;

    // The command handlers bound to the shared actions.
    void NewExam();
    void DeleteExam();
    void DeleteVersion(int version);
    void EditExam();
    void UndeleteExam();
    void SaveExamAs();
    void NewVersion();
    void LockExam();
    void UnlockExam();
    void ShowOverview();
    // Prints or exports a version (-1 the working copy) of the selected examination.
    void PrintVersion(int version);
    void VersionReport();
    // Import Statistics, through the exchange library's import.
    void ImportStatistics();
    void ViewAuditLog();
    // Opens a version of the selected examination (-1 the working copy) through the main window's open action.
    void OpenExam(int version);
    // The main window's open action, handed the version in its tag; until it is set nothing opens.
    std::function<void()> OnOpenExam;
    // The export dialog and the output chosen in it, through the exchange windows.
    void ExportExam();

    enum TExamColumn { ecNumber, ecDate, ecQuestions, ecVersions, ecStyle, ecLocked, ecBank, ecName, ecCount };

    QWidget *cbExam = nullptr;
    QToolBar *tbExam = nullptr;
    TOvDBGrid *dbgExams = nullptr;
    QStandardItemModel *qryExams = nullptr;
    QMenu *pupExams = nullptr;
    QMenu *pupDeleteVersion = nullptr, *pupOpenVersion = nullptr, *pupPrintVersion = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Enter on a row the list knows to be in use says why it does not open, as a double click does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Ready() const { return fExamTable && fCurrentUser; }
    // A double click or Enter on the selected row: it opens as Open does, or the user is told why not.
    void OpenFromList();
    bool SelectedInUse() const;
    TRecordset *Table() const;
    QAction *Shared(const char *name) const;
    void BuildToolbarAndMenu();
    void SetTitles();
    void FillGrid();
    void RebuildVersionMenus(const TExamActionRules &rules);
    // The tool bar's Delete, Open and Print keep their place and caption whatever the row: each is a button of
    // the view that runs its shared action, or drops down the version menu while the examination has stored
    // versions.
    struct TToolProxy {
        QAction *Proxy = nullptr;
        QAction *Shared = nullptr;
        QMenu *Versions = nullptr;
    };
    std::vector<TToolProxy> fToolProxies;
    void AddToolProxy(const char *button, const char *shared, QMenu *versions);
    void UpdateToolProxies(bool stored);
    // Refuses (with the warning) when the selected examination is in use; verb as in "Cannot edit Exam.".
    bool RefusedInUse(const QString &verb);
    bool RefusedInUseText(const QString &text);
    // The selected examination loaded from its row; nullptr (with the reason shown) when it cannot be.
    std::unique_ptr<TExam> LoadSelected();
    // Writes the examination into its own row; the table is read again first, since a statement may have
    // changed rows under it.
    void SaveExisting(TExam &exam);
    void Audit(const QString &text, int examNo) const;
    void ShowError(const std::exception &error);
    // After a change: the list again, with that examination selected, and the actions.
    void AfterChange(int examNo);
    // Lock or Unlock, asked for with the lock dialog.
    void ChangeLock(bool locking);

    TovDataset *fExamTable = nullptr;
    TUser *fCurrentUser = nullptr;
    TBank *fCurrentBank = nullptr;
    std::vector<TExamRow> fRows;
    bool fToolbarBuilt = false;
    bool fRefreshing = false;
};
