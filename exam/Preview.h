#pragma once
// The question preview list: the questions a search of the selector found, one checkable row each, with the
// places they take, the bank's relation rules, a random choice, a typed sort per column, the CSV export and the
// column chooser. The rules are TPreviewLogic's; the window shows its rows and forwards.
#include "exam/PreviewLogic.h"
#include "model/ListColumnValues.h"
#include "model/QuestionStore.h"
#include "shell/BaseDialogForm.h"

#include <QAbstractTableModel>

#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class IQuestionColumns;
class TBank;
class TfrmYesNoToAll;
class TovDataset;
class TSettingsColumns;
class TShowType;

// The rows of the logic as a checkable table; texts are made when the view paints them.
class TPreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TPreviewModel(TPreviewLogic &logic, QObject *parent = nullptr);
    void SetColumns(const std::vector<TShowType *> &columns, const QStringList &captions);
    const std::vector<TShowType *> &Columns() const { return fColumns; }
    QString CellText(TDisplayQuestion &question, int column) const;
    void ResetRows();
    void RowChanged(int row);
    void SetSortMark(int column, int direction);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    TPreviewLogic &fLogic;
    std::vector<TShowType *> fColumns;
    // The getter of each column, found when the columns are set.
    std::vector<TColumnGetter> fGetters;
    QStringList fCaptions;
    int fSortColumn = -1, fSortDirection = 1;
};

class TfrmPreview : public TfrmBaseSizeableDialog, public IPreviewPrompts
{
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget *owner = nullptr);
    ~TfrmPreview() override;

    TDisplayQuestionList *Questions = nullptr; // the caller's
    TBank *CurrentBank = nullptr;
    TBank *SelectedBank = nullptr;
    TovDataset *QuestionTable = nullptr;
    TovDataset *ExamQnTable = nullptr;
    TQuestionStyle ExamStyle = qsNone;
    bool SortQuestions = true;
    int MaxCategories = 0;
    int SelectedCount() const { return fSelectedCount; }
    // The column source; the program's column chooser, else the settings.
    void SetColumnSource(IQuestionColumns *columns) { fColumnSource = columns; }

    TPreviewLogic &Logic() { return *fLogic; }
    void SortByColumn(int column);
    void ExportQuestions();
    void ShowItems();
    void ViewQuestion();
    void SelectRandom();
    void ShowColumns();

    QTableView *lvQuestions = nullptr;
    QLabel *lblFound = nullptr, *lblSelected = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnAll = nullptr, *btnNone = nullptr, *btnRandom = nullptr,
                *btnView = nullptr, *btnItems = nullptr, *btnHelp = nullptr;
    QProgressBar *pbProgress = nullptr;
    QAction *mnuSelect = nullptr, *mnuDeselect = nullptr, *mnuSelectAll = nullptr, *mnuDeselectAll = nullptr,
            *mnuSelectRandom = nullptr, *mnuViewQuestion = nullptr, *mnuViewItems = nullptr,
            *mnuExportQuestions = nullptr, *mnuShowColumns = nullptr, *popView = nullptr, *popItems = nullptr;
    TfrmYesNoToAll *dlgRelated = nullptr, *dlgLinked = nullptr, *dlgOutside = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool ConfirmNoItems(const QString &text) override;
    void WarnNoItems(const QString &text) override;
    TYesNoToAll AskRelation(TRelationPrompt prompt, const QString &text) override;
    std::unique_ptr<TDisplayQuestion> LoadLinked(const QString &bankName, int number) override;
    void ExpectLinked(const std::vector<std::pair<QString, int>> &questions) override;

    IQuestionColumns &Columns() const;
    void BuildList();
    void UpdateButtons(bool recount);
    void StoreColumns();
    int FocusedRow() const;
    void InvertFocused();
    void RunWithProgress(const std::function<void()> &work);
    void SetBusy(bool busy);

    std::unique_ptr<TPreviewLogic> fLogic;
    // The linked questions a check of every row may load, read together when the first is wanted.
    std::unique_ptr<TQuestionSets> fExpectedLinked;
    std::unique_ptr<TPreviewModel> fModel;
    std::unique_ptr<TSettingsColumns> fOwnColumns;
    IQuestionColumns *fColumnSource = nullptr;
    int fSortColumn = -1, fSortDirection = 1;
    int fSelectedCount = 0;
    bool fBusy = false;
};
