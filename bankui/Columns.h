#pragma once
// The column chooser: which columns the question grids show, in which order. One instance serves the questions
// view, the examination-questions view and the selector's preview, told apart by CalledFrom; its selected list
// is the column list those grids build their columns from, also when it is not shown.
#include "bankui/ColumnsLogic.h"
#include "bankui/QuestionColumns.h"
#include "shell/BaseDialogForm.h"

#include <memory>

class QHeaderView;
class QListWidget;
class QPushButton;
class QToolButton;

class TfrmColumns : public TfrmBaseDialog, public IQuestionColumns
{
    Q_OBJECT
public:
    explicit TfrmColumns(QWidget *owner = nullptr);
    ~TfrmColumns() override;

    TCalledFrom CalledFrom() const override { return fLogic->CalledFrom(); }
    void SetCalledFrom(TCalledFrom value) override { fLogic->SetCalledFrom(value); }
    void SetMaxCategories(int value) { fLogic->SetMaxCategories(value); }
    void PopulateListBoxes() override;
    int SelectedCount() const override { return int(fLogic->Selected().size()); }
    // nullptr and an empty caption beyond the list.
    TShowType *GetSelectedColumn(int index) const override;
    QString GetSelectedColumnName(int index) const override;
    TDisplayQuestionOptions DisplayOptions() const override { return fLogic->DisplayOptions(); }
    void StoreColumnWidths(TCalledFrom list, const QList<int> &widths) override;
    // The widths of a grid of the kind now served into its columns' settings.
    void StoreListViewColumnWidths(const QHeaderView *header);
    const TColumnsLogic &Logic() const { return *fLogic; }

    QListWidget *lbAvailableColumns = nullptr;
    QListWidget *lbSelectedColumns = nullptr;
    QToolButton *btnAddAll = nullptr, *btnAdd = nullptr, *btnRemove = nullptr, *btnRemoveAll = nullptr;
    QToolButton *btnMoveUp = nullptr, *btnMoveDown = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowLists(int availableRow, int selectedRow);
    void EnableButtons();
    void btnOKClick();

    std::unique_ptr<TColumnsLogic> fLogic;
};

// The program's one column chooser while it exists (created with the main window); nullptr otherwise.
extern TfrmColumns *frmColumns;
