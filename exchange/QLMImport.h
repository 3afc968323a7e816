#pragma once
// The question import window of the questions view: questions into the open bank and category from Word
// documents filled in from the program's template, from an Excel workbook through a column mapping, or from a
// QTI file or package. The questions view shows it, runs the import the user chose and reloads afterwards.
#include "shell/BaseDialogForm.h"

#include <QString>

class QGroupBox;
class QPushButton;
class QRadioButton;
class TBank;
class TfraButtons;
class TfrmPleaseWait;
class TfrmQuestionChild;
class TUser;

class TfrmQLMImport : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmQLMImport(QWidget *owner = nullptr);
    ~TfrmQLMImport() override;

    TBank *CurrentBank() const { return fCurrentBank; }
    void SetCurrentBank(TBank *bank) { fCurrentBank = bank; }
    int CurrentCategory() const { return fCurrentCategory; }
    void SetCurrentCategory(int category) { fCurrentCategory = category; }
    TUser *CurrentUser() const { return fCurrentUser; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    bool FromQuestion() const { return fFromQuestion; }
    void SetFromQuestion(bool value) { fFromQuestion = value; }
    // The file chosen last in the open dialog.
    const QString &FileName() const { return fFileName; }
    // The last question imported and its first category, for the view to show; 0 when none was.
    int LastQuestion() const { return fLastQuestion; }
    int LastCategory() const { return fLastCategory; }

    // Each asks for the files and imports them; true when any question was imported.
    bool ImportFromWord();
    bool ImportFromExcel();
    bool ImportFromQTI();

    void OptionChanged();
    void btnQTIOptionsClick();
    void fraButtonsbtnOKClick();

    QGroupBox *gbImport = nullptr;
    QRadioButton *rbWord = nullptr;
    QRadioButton *rbExcel = nullptr;
    QRadioButton *rbQTI = nullptr;
    QPushButton *btnQTIOptions = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The chosen files, or none when the dialog was cancelled.
    QStringList AskForFiles(const QString &filter, const QString &defaultExt, bool several);
    // The end of a run: the count on the status line, a stopped run's reason and the problem list; with sayClean a run
    // with neither says its count in a message.
    void Report(int imported, const QStringList &problems, const QString &stopped, bool sayClean = false);

    TBank *fCurrentBank = nullptr;
    int fCurrentCategory = 0;
    TUser *fCurrentUser = nullptr;
    bool fFromQuestion = false;
    QString fFileName;
    int fLastQuestion = 0;
    int fLastCategory = 0;
};

// The view's import: the window preselected with the settings' import method, the method chosen saved, the
// import run into the view's bank and category. True when questions were imported; the view's current question
// and category are then the last imported one's.
bool ImportQuestionsInto(TfrmQuestionChild &view);
