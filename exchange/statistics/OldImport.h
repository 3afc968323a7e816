#pragma once
// "Define Examination": the examination of a statistics file that was not assembled in this database, as the
// file describes it (number, description, date, and one row per question with the examination and bank
// question numbers), which the user corrects before the statistics go to the current bank's questions.
#include "exchange/statistics/DefinedExamImport.h"
#include "shell/BaseDialogForm.h"

#include <QFile>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;
class TBank;
class TfraButtons;

class TfrmOldImport : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmOldImport(QWidget *owner = nullptr);
    ~TfrmOldImport() override;

    QString fFileName;
    TBank *fCurrentBank = nullptr;
    QString fUserName;
    // The file was refused; the dialog closes itself.
    bool fImportError = false;

    // Opens and reads the file and fills the controls (the show does it).
    void FormShow();
    // OK: checks the rows against the bank, offers the report on differences, imports.
    void fraButtonsbtnOKClick();
    TDefinedExamImport *Import() const { return fImport.get(); }

    QLabel *lblDescription, *lblNumber, *lblDate, *lblBank, *lblQuestions;
    QLineEdit *edtDescription, *edtNumber;
    QDateEdit *dtpDate;
    QComboBox *cbxBanks;
    QTableWidget *sgdQuestions;
    TfraButtons *fraButtons;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FillGrid();
    bool ReadGrid();

    QFile fImportFile;
    std::unique_ptr<TDefinedExamImport> fImport;
    bool fShown = false;
};
