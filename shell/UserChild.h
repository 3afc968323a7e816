#pragma once
// The users view: the accounts of table admin with commands to add, edit and delete them.
#include "shell/BaseChildForm.h"
#include "shell/UserEditor.h"
#include <QList>

class QAction;
class QMenu;
class QStandardItemModel;
class QTableView;
class QToolBar;
class TRecordset;
class TUser;

class TfrmUserChild : public TfrmBaseChild
{
    Q_OBJECT
public:
    explicit TfrmUserChild(QWidget *owner = nullptr);
    ~TfrmUserChild() override;

    TUser *CurrentUser() const { return fCurrentUser; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    TRecordset *UserTable() const { return fUserTable; }
    void SetUserTable(TRecordset *table) { fUserTable = table; }
    void SetLabels(const QString &bank, const QString &exam, const QString &question);
    void SetUserEditOptions(TUserEditOptions options) { fUserEditOptions = options; }
    // The main window's actions; without them the view uses its own.
    void SetUserActions(QAction *newUser, QAction *deleteUser, QAction *editUser, QAction *refresh);
    // The main window's menu of these commands: shown while the view shows its data, hidden with the view.
    void SetUserMenu(QMenu *menu) { fUserMenu = menu; }

    void RefreshData(QObject *sender) override;
    void SetActions() override;

    QTableView *dbgUsers;
    QStandardItemModel *dsUsers;
    QToolBar *tbUser;
    QMenu *pupUsers;

public slots:
    void NewUser();
    void EditUser();
    void DeleteUser();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void FillGrid();
    // Puts the table on the selected row; false when none is selected.
    bool LocateSelected();
    // Nobody logged on may do nothing here, whatever name the user object still holds.
    bool CanEditUsers() const;
    bool SelectedIsOwnRow() const;

    QString fBankLabel = "Bank", fExamLabel = "Exam", fQuestionLabel = "Question";
    TUser *fCurrentUser = nullptr;
    TRecordset *fUserTable = nullptr;
    QAction *fNewUserAction = nullptr;
    QAction *fDeleteUserAction = nullptr;
    QAction *fEditUserAction = nullptr;
    QAction *fRefreshAction = nullptr;
    QMenu *fUserMenu = nullptr;
    TUserEditOptions fUserEditOptions = ueBank | ueExam | ueQuestion;
    QList<int> fRowIds;
};
