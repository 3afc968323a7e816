#pragma once
// The find-and-replace dialog of the questions view: the text to find, in replace mode the text to put in its
// place, how to match, and which parts of a question to search. It reopens with the last search (the settings'
// FindText, ReplaceText and FindReplaceOptions, one option number per check box Tag) and writes it back on OK.
#include "shell/BaseDialogForm.h"

#include <QList>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TfrmReplaceText : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmReplaceText(QWidget *owner = nullptr);

    // Option 1 of the stored options.
    bool ReplaceMode() const { return fReplaceMode; }
    // The search-field boxes and the OK button follow the texts and the ticks.
    void UpdateEnabled();

    QGroupBox *grpFind = nullptr, *grpReplace = nullptr, *grpOptions = nullptr, *grpFields = nullptr;
    QLineEdit *edFind = nullptr, *edReplace = nullptr;
    QCheckBox *cbCurrentSelection = nullptr, *cbWholeWords = nullptr, *cbMatchCase = nullptr,
              *cbAppendSelection = nullptr;
    QCheckBox *cbQuestionText = nullptr, *cbItemText = nullptr, *cbOptionsText = nullptr, *cbResponseText = nullptr,
              *cbFeedback = nullptr, *cbKeywords = nullptr, *cbTitle = nullptr, *cbCourse = nullptr, *cbSkill = nullptr,
              *cbSubject = nullptr, *cbObjective = nullptr, *cbComments = nullptr, *cbSynopsis = nullptr,
              *cbCrossRef = nullptr, *cbDomain = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void btnOKClick();

    bool fReplaceMode = false;
    QList<QCheckBox *> fBoxes;
};
