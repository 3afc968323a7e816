#pragma once
// The column mapping of the Excel import: the first sheet's columns listed by their first-row names (or by
// their letters), one drop-down list per question field, score, objective level, review field and, on one tab
// per item, the item's text, feedback and answer. OK imports the rows (see ExcelImport.h) and closes.
#include "exchange/office/ExcelImport.h"
#include "shell/BaseDialogForm.h"

#include <QHash>
#include <QStringList>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QWidget;
class TBank;
class TfraButtons;

class TfrmExcelImport : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmExcelImport(QWidget *owner = nullptr);
    ~TfrmExcelImport() override;

    const QString &FileName() const { return fFileName; }
    void SetFileName(const QString &fileName);
    void SetCurrentBank(TBank *bank) { fCurrentBank = bank; }
    void SetCurrentCategory(int category) { fCurrentCategory = category; }

    // After OK: what was imported, what was not, and why the run stopped early (empty when it ran to its end).
    const QList<int> &Imported() const { return fImported; }
    const QStringList &Problems() const { return fProblems; }
    const QString &Stopped() const { return fStopped; }

    // The column names of the sheet, "(not imported)" first.
    const QStringList &Fields() const { return fFields; }
    // The mapping the controls show now.
    TExcelMapping Mapping();

    void LoadFieldNames();
    // Reads the workbook's first sheet; a workbook that cannot be read is said, naming it, and false returned.
    bool ReadWorkbook();
    void tbcItemChange(int tab);
    void tbcItemChanging();
    void rbQuestionStyleChange();
    void cbxCorrectAnswerChange();
    void cbxMTFCorrectAnswerChange();
    void edtCorrectExit();
    void fraButtonsbtnOKClick();

    QLineEdit *edtFileName = nullptr;
    QCheckBox *chkFirstRow = nullptr;
    QTabBar *tbcItem = nullptr;
    QStackedWidget *pages = nullptr;
    QRadioButton *rbSCA = nullptr;
    QRadioButton *rbMTF = nullptr;
    QLineEdit *edtCorrect = nullptr;
    QComboBox *cbxMTFCorrect = nullptr;
    TfraButtons *fraButtons = nullptr;
    // The field combo boxes by object name ("cbxQuestionText").
    QComboBox *Combo(const QString &name) const { return fCombos.value(name); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QComboBox *AddField(QWidget *page, const char *name, const QString &caption, bool shown = true);
    int ColumnOf(const QString &name) const;
    int ItemTabOffset() const;

    QString fFileName;
    TBank *fCurrentBank = nullptr;
    int fCurrentCategory = 0;
    TSheetCells fCells;
    bool fWorkbookRead = false;
    QStringList fFields;
    std::vector<QStringList> fItemList;
    bool fShowReview = false;
    int fCurrentTab = 0;
    QHash<QString, QComboBox *> fCombos;
    QHash<QComboBox *, QLabel *> fLabels;
    QList<int> fImported;
    QStringList fProblems;
    QString fStopped;
    QWidget *fQuestionPage = nullptr, *fObjectivesPage = nullptr, *fScoresPage = nullptr, *fReviewPage = nullptr,
            *fItemPage = nullptr;
    QLabel *lblCorrect = nullptr, *lblMTFCorrect = nullptr;
    // The key filter of the fixed answer, made for the bank's item numbering.
    QObject *fAnswerKeys = nullptr;
};
