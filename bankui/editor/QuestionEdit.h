#pragma once
// The question editor: the modal window in which one question or station of any style is viewed or edited. It
// only fills the TQuestion it is given (the caller locks, saves and records history): the fixed pages when it is
// shown and on OK, the Question page and item pages as the user leaves them. What the fields mean and how they
// are checked lives in TQuestionEditLogic, which commands are offered in TQuestionEditActionRules; this form puts
// the pages together, copies values in and out and applies the rules.
#include "bankui/editor/ActionRules.h"
#include "bankui/editor/Logic.h"
#include "shell/BaseDialogForm.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class TBank;
class TOvCustomRichEdit;
class TQuestion;
class TQuestionEditCommentsPage;
class TQuestionEditFlagsPage;
class TQuestionEditHistoryPage;
class TQuestionEditItemPanel;
class TQuestionEditLinksPage;
class TQuestionEditLists;
class TQuestionEditMaterialsPage;
class TQuestionEditOptionsPage;
class TQuestionEditPage;
class TQuestionEditPropertiesPage;
class TQuestionEditReviewPage;
class TQuestionEditSheetPanel;
class TQuestionEditStylePage;
struct TQuestionPrintSource;
class TfrmQuestionList;
class TUser;
class TovDataset;

class TfrmQuestionEdit : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmQuestionEdit(QWidget *owner = nullptr);
    ~TfrmQuestionEdit() override;

    // --- set by the caller before the form is shown; the editor owns none of them ---
    void SetQuestion(TQuestion *question) { fQuestion = question; }
    TQuestion *Question() const { return fQuestion; }
    void SetQuestionTable(TovDataset *table) { fQuestionTable = table; }
    void SetCategoryTable(TovDataset *table) { fCategoryTable = table; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    void SetCurrentBank(TBank *bank) { fCurrentBank = bank; }
    void SetNewQuestion(bool v) { fNewQuestion = v; }
    bool NewQuestion() const { return fNewQuestion; }
    void SetReadOnly(bool v) { fReadOnly = v; }
    // Why a read-only editor cannot change the question, said in the window and in its responses dialog.
    void SetReadOnlyReason(const QString &reason) { fReadOnlyReason = reason; }
    const QString &ReadOnlyReason() const { return fReadOnlyReason; }
    bool ReadOnly() const { return fReadOnly; }
    int Language() const { return fLanguage; }
    TovDataset *QuestionTable() const { return fQuestionTable; }
    TovDataset *CategoryTable() const { return fCategoryTable; }
    TBank *CurrentBank() const { return fCurrentBank; }
    // --- what printing takes from the caller: an examination's print, and the export dialog's forced output
    bool FromExam() const { return fFromExam; }
    void SetFromExam(bool v) { fFromExam = v; }
    int ExamQnNo() const { return fExamQnNo; }
    void SetExamQnNo(int v) { fExamQnNo = v; }
    void SetForceRTF(bool v) { fForceRTF = v; }
    void SetForceVarel(bool v) { fForceVarel = v; }
    void SetForceExport(bool v) { fForceExport = v; }
    void SetExportFile(const QString &file) { fExportFile = file; }
    int OptionsCount() const { return fOptionsCount; }
    void SetOptionsCount(int count);
    // The first line of the question text as last stored from the Question page.
    QString FirstLine() const;
    TBaseQuestion *BaseQuestion() const;
    bool CanUnlock() const { return fCanUnlock; }
    bool HasItems() const { return fHasItems; }

    // Chooses questions of the bank for the Links page: the caption, the question itself as the current one;
    // true on OK with the numbers chosen. The question-list dialog unless a test installs another.
    using TQuestionChooser = std::function<bool(const QString &caption, int current, QStringList &numbers)>;
    void SetQuestionChooser(TQuestionChooser chooser) { fQuestionChooser = std::move(chooser); }
    // Picks one category of the bank (0 for none); the category picker window unless a test installs another.
    using TCategoryPicker = std::function<int()>;
    void SetCategoryPicker(TCategoryPicker picker) { fCategoryPicker = std::move(picker); }
    // The temporary question picture of the hotspot dialogs; removed when the editor closes.
    const QString &ImageFileName() const { return fImageFileName; }

    // --- operations ---
    TQuestionStyle CurrentStyle() const;
    TNumberStyle ItemNumberStyle() const;
    TNumberStyle OptionNumberStyle() const;
    TNumberStyle AnswerNumberStyle() const;
    QString ItemNumberText(int n) const;
    QString OptionNumberText(int n) const;
    int AnswerFromText(const QString &text) const;
    void SetAnswerKeys();
    void SetCaptions();
    void SetEditable(bool editable);
    TPageKind TabSheetToPageKind(QWidget *sheet) const;
    QString GetHelpSubContext(QWidget *control) const override;
    QString GetFormKey() const override;

    void LoadForm();
    void StoreForm();
    // Stores the Question page or item page being left.
    void MainPageControlChanging();
    // Loads the page that became active and lays it out.
    void MainPageControlChange();
    bool ValidateForm();

    // The question as last stored, through the print-options dialog; the dialog's modal result.
    int Print();
    // The Print action: the page being left is stored first.
    void actPrintExecute();
    // The quick preview with the saved preview options; Shift for a station asks for its mark sheet.
    void actPreviewExecute();

    // The active page's Tag: negative for fixed pages, 0 for the Question page, n for item n.
    int ActiveTag() const;
    QWidget *Page(const QString &name) const;
    // Makes a page active by name (as the user would by clicking its tab).
    void ActivatePage(const QString &name);
    // Switches the language or person-sheet tab; refused (false) unless the Question page is active.
    bool ChangeLanguageTab(int tab);

    // --- items, options and lists (the commands of the tool bar and the pages) ---
    void AddItem();
    void DeleteItem();
    void MoveItem(bool left);
    // The option rows again from the options of the settings text, focusing option `focus`.
    void RebuildOptionRows(int focus);
    // The option list (and the responses of multi-answer items) in step with the option count.
    void SyncOptionCount();
    void FillChangeHistory(const QStringList &lines);
    // Details (tag 1), Edit (2), Add (3) and a double click (0) on the examination history.
    void btnDetailsClick(int tag);
    // The styles whose statistics can be typed in.
    bool StatsEntryStyle() const { return TQuestionEditActionRules::StatsEntryStyle(CurrentStyle()); }

    // The controls the other parts of the form and the tests reach by name.
    QTabWidget *MainPageControl = nullptr;
    QTabBar *tabLanguage = nullptr;
    TOvCustomRichEdit *redQuestion = nullptr;
    TOvCustomRichEdit *redPosFeedback = nullptr;
    TOvCustomRichEdit *redNegFeedback = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QWidget *pnlButtons = nullptr;
    QLabel *lblButtons = nullptr;
    QToolBar *tbQuestion = nullptr;

public slots:
    void btnOKClick();

    // The form holds changes the question did not have when it opened (the page shown is stored first).
    bool HasChanges();

protected:
    // Closing other than by OK with changes asks whether to save them, discard them or go on editing.
    bool CloseQuery() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pages reach the editor's commands they start.
    friend class TQuestionEditPropertiesPage;
    friend class TQuestionEditStylePage;
    friend class TQuestionEditOptionsPage;
    friend class TQuestionEditCommentsPage;
    friend class TQuestionEditLinksPage;
    friend class TQuestionEditHistoryPage;
    friend class TQuestionEditSheetPanel;
    friend class TQuestionEditItemPanel;

    // --- building ---
    void BuildActions();
    void AddOptionRow(int number);
    void ShowItemPages();
    void SetPageVisible(const QString &name, bool visible);
    void ApplyVocabulary();
    void ApplyLayout(const TSheetLayout &layout);
    void FocusSheetEdit();

    // Edit on a control showing a damaged stored value: asks, then lets the user type a value that replaces the damaged
    // one.
    void ReplaceDamaged(TOvCustomRichEdit *edit);

    // --- values in and out of the controls ---
    // Every page and panel that holds values, each loading and storing its own controls.
    QList<TQuestionEditPage *> ValuePages() const;
    void ApplyValues(const TEditorValues &values);
    TEditorValues CollectValues() const;
    void OnPageChanged(int index);
    void OnLanguageTab(int index);
    void OnNumberingChanged();
    void OnAnswerExit(QLineEdit *edit);
    void OnEditAction();
    enum TListAction { laAdd, laDelete, laMoveLeft, laMoveRight };
    void OnListAction(TListAction action);
    // What the command rules look at, from the page shown and the focus.
    TEditorCommandState CommandState() const;
    void ApplyCommand(const QString &name, const TEditorCommand &command);
    // The shown page's tab text without its mnemonic.
    QString PageCaption() const;
    // The single correct answer of the text into the answer edit, after items moved or went.
    void ShowSingleAnswer();
    // The option edit that has the focus (its number), 0 for none.
    int FocusedOption() const;
    // A category the picker chose, by number: its description, false when the bank has none of that number.
    bool LookupCategory(int number, QString &description) const;
    void actEditResponsesExecute();
    void actBordersExecute();
    void EditStationResponses(int itemNo);
    void actScoresExecute();
    void EditColumnHeadings();
    void speResponsesChange(int value);
    void cbxOSCEStationStyleChange(int index);
    // The station settings window over the station as the Style page shows it.
    void btnBordersClick();
    void DeleteImageFile();
    TQuestionPrintSource PrintSource();

    // Retry or Ignore on one failed check; Retry records the failure.
    bool ReportFailure(const TValidationFailure &failure, QString &focus);
    bool CheckPictures(const QString &caption, QString &focus);

    TQuestion *fQuestion = nullptr;
    TovDataset *fQuestionTable = nullptr;
    TovDataset *fCategoryTable = nullptr;
    TUser *fCurrentUser = nullptr;
    TBank *fCurrentBank = nullptr;
    bool fNewQuestion = false;
    bool fReadOnly = false;
    QString fReadOnlyReason;
    bool fFromExam = false;
    int fExamQnNo = 0;
    bool fForceRTF = false;
    bool fForceVarel = false;
    bool fForceExport = false;
    QString fExportFile;
    bool fCanUnlock = false;
    bool fHasItems = false;
    int fLanguage = 0;
    int fLanguages = 1;
    int fOptionsCount = 0;
    int fAnswer = 0;
    int fInAnswer = 0;
    int fActiveIndex = -1;
    int fLanguageTab = 0;
    bool fInPageChange = false;
    bool fLoaded = false;
    TAnswerKeys fValidKeys;
    // The question as the form stored it when it opened, to tell changes by; none while read-only.
    std::unique_ptr<TQuestion> fOpened;
    std::unique_ptr<TQuestionEditLogic> fLogic;
    std::unique_ptr<TQuestionEditLists> fLists;
    TQuestionChooser fQuestionChooser;
    // Made at the first choice and kept, so the bank's list is read once.
    std::unique_ptr<TfrmQuestionList> fQuestionListForm;
    TCategoryPicker fCategoryPicker;
    QString fImageFileName;
    int fLastOption = 0;
    QHash<QString, QAction *> fActions;
    TQuestionEditPropertiesPage *fPropertiesPage = nullptr;
    TQuestionEditStylePage *fStylePage = nullptr;
    TQuestionEditCommentsPage *fCommentsPage = nullptr;
    TQuestionEditLinksPage *fLinksPage = nullptr;
    TQuestionEditReviewPage *fReviewPage = nullptr;
    TQuestionEditFlagsPage *fFlagsPage = nullptr;
    TQuestionEditMaterialsPage *fMaterialsPage = nullptr;
    TQuestionEditHistoryPage *fHistoryPage = nullptr;
    TQuestionEditOptionsPage *fOptionsPage = nullptr;
    TQuestionEditSheetPanel *fSheetPanel = nullptr;
    TQuestionEditItemPanel *fItemPanel = nullptr;
    QWidget *pnlMain = nullptr;
    QWidget *pnlScore = nullptr;
    QStackedWidget *pgcItems = nullptr;
    QStackedWidget *pgcQnStyle = nullptr;
    QWidget *pnlFeedback = nullptr;
    QSplitter *splQuestion = nullptr;
    QWidget *pnlOptions = nullptr;
    QWidget *pnlFlags = nullptr;
    QMenu *pupItems = nullptr;
};

// The editor shown read-only over a question, on the data module's question and category tables, with no user.
void ViewQuestionReadOnly(QWidget *owner, TQuestion &question, TBank *bank);
