#pragma once
// The question selector: finds bank questions for an examination by a quick search (numbers, one category,
// one keyword, or those never used), by a full search of up to nine conditions, or (once they exist) through
// the template and overview searches, remembers the search per bank and as named presets, and hands what it
// found to the preview list, where the questions are ticked.
#include "exam/SelectLogic.h"
#include "model/DisplayQuestion.h"
#include "shell/BaseDialogForm.h"

#include <QList>

#include <array>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TBank;
class TCustomBank;
class TExam;
class TovDataset;
class TUser;
template <typename T> class TStringListOf;

// --- the entry the examination windows call ---
// What one run of the selector gave back.
struct TSelectedQuestions {
    // The chosen bank questions, each loaded in full with its chosen items marked selected on its text (all of
    // its items that are not omitted when none was chosen), in the order of the selector: the typed order after
    // a search by numbers, else bank and number. Empty after Cancel.
    std::unique_ptr<TDisplayQuestionList> Questions;
    // The places the preview list ticked (items of multiple true/false and extended matching questions count).
    int SelectedCount = 0;
    // The bank the questions came from (the one chosen in the selector).
    QString BankName;
    bool Accepted() const { return Questions && Questions->Count() > 0; }
};
// Opens the selector modally over the bank (the caller's bank is chosen when it is active, else the first
// active bank) for the examination (nullptr when there is none, as from the questions view's selection
// wizard) and returns the questions the preview list ended with; nothing on Cancel. The examination-questions
// view's Add writes the result with TExamQuestionsLogic::Add in the order given.
TSelectedQuestions SelectBankQuestions(TBank &bank, TExam *exam, TUser *user, QWidget *owner = nullptr);

class TfrmSelect : public TfrmBaseDialog
{
    Q_OBJECT
public:
    static constexpr int Rows = 9;

    explicit TfrmSelect(QWidget *owner = nullptr);
    ~TfrmSelect() override;

    // Set before showing. A table of nullptr is the program's own table of that name.
    TovDataset *BankTable = nullptr;
    TBank *CurrentBank = nullptr; // the caller's; the bank chosen here is copied into it
    TUser *CurrentUser = nullptr;
    TExam *CurrentExam = nullptr;
    // Read after closing.
    TDisplayQuestionList &Questions() { return *fQuestions; }
    int SelectedCount() const { return fSelectedCount; }
    TBank *SelectedBank() const { return fSelectedBank.get(); }

    void ApplySearch();
    // Records the inputs into the settings and, unless recordOnly, reads the questions; false when the inputs
    // were refused or nothing was found.
    bool RunSearch(bool recordOnly);
    void Find();
    // The template or overview search: the template window in selecting mode fills the list, then (overview) the
    // bank overview picks from it, then the preview list as for Find.
    void TemplateSearch(bool overview);
    void SavePreset();
    void DeletePreset();
    void FillPresets();
    void BankChanged();
    // The rows of the full search as shown.
    std::vector<TFullSearchRow> FullSearchRows() const;

    QComboBox *cbxBanks = nullptr, *cmbPresets = nullptr;
    QPushButton *btnSave = nullptr, *btnDelete = nullptr;
    QTabWidget *pgcSearch = nullptr;
    QWidget *tbsQuick = nullptr, *tbsFull = nullptr;
    QGroupBox *grpSelect = nullptr;
    QRadioButton *rbNumber = nullptr, *rbCategory = nullptr, *rbKeyword = nullptr, *rbNew = nullptr;
    QPlainTextEdit *edtNumber = nullptr;
    QLineEdit *edtCategory = nullptr;
    QPushButton *btnBrowse = nullptr;
    QComboBox *cbxKeyword = nullptr;
    QLabel *lblSelect = nullptr, *lblWhere = nullptr;
    std::array<QComboBox *, Rows> cbxField{}, cbxCompare{}, cbxOperator{};
    std::array<QLineEdit *, Rows> edtStart{}, edtEnd{};
    std::array<QLabel *, Rows> lblAnd{};
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnHelp = nullptr, *btnOverview = nullptr,
                *btnTemplate = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyLabels();
    void LoadBanks();
    void FillFieldLists();
    void UpdatePresetButtons();
    void UpdateQuickInputs();
    void CleanNumbers();
    void FieldChanged(int row);
    void ComparisonChanged(int row);
    void OperatorChanged(int row);
    void BrowseCategory();
    bool SearchByNumber(bool recordOnly);
    bool SearchByCategory(bool recordOnly);
    bool SearchByKeyword(bool recordOnly);
    bool SearchNew(bool recordOnly);
    bool DoFullSearch(bool recordOnly);
    // Empties the list and names the bank chosen in the bank box.
    TDisplayQuestionOptions PrepareList(TDisplayQuestionOptions options);
    // Takes out the entries the predicate names, from the last to the first.
    void DropEntries(const std::function<bool(TDisplayQuestion &)> &drop);
    TCustomBank *ChosenBank() const;
    void Warn(const QString &text);

    std::unique_ptr<TDisplayQuestionList> fQuestions;
    std::unique_ptr<TStringListOf<TCustomBank>> fBanks;
    std::unique_ptr<TovDataset> fOwnBankTable;
    std::unique_ptr<TBank> fSelectedBank;
    std::vector<std::unique_ptr<TSelection>> fConditions;
    int fCategory = 0;
    int fSelectedCount = 0;
    bool fCancelled = false;
    bool fSearching = false;
    bool fFillingPresets = false;
    bool fCleaning = false;
    bool fLoaded = false;
};
