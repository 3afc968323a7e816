#pragma once
// Find and replace in the editor window's text: the next match from the caret (wrapping round once), replacing
// the match that is selected, and replacing every match; replaced text keeps the formatting of what it replaces.
#include "shell/BaseDialogForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TOvCustomRichEdit;

class TRichEditFindDialog : public TfrmBaseDialog
{
    Q_OBJECT
public:
    TRichEditFindDialog(TOvCustomRichEdit &edit, bool replace, QWidget *owner = nullptr);

    QString FindText() const;
    void SetFindText(const QString &text);
    QString ReplaceText() const;
    void SetReplaceText(const QString &text);
    // QTextDocument::FindFlags: whole words, match case.
    int FindFlags() const;
    void SetFindFlags(int flags);

    void FindNextClick();
    void ReplaceClick();
    void ReplaceAllClick();

    // Selects the next match after the caret, wrapping round to the start once; says so when there is none.
    static bool FindNextIn(TOvCustomRichEdit &edit, const QString &text, int flags);
    // Every match replaced in one undo step; returns how many.
    static int ReplaceAllIn(TOvCustomRichEdit &edit, const QString &text, const QString &with, int flags);

private:
    TOvCustomRichEdit &fEdit;
    QLineEdit *fFind = nullptr;
    QLineEdit *fReplace = nullptr;
    QCheckBox *fWholeWord = nullptr;
    QCheckBox *fMatchCase = nullptr;
    QPushButton *fFindNext = nullptr;
};
