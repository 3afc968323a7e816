#pragma once
// The "Spelling" dialog: walks the words of a rich text from the start, stops at each one the checker does not
// know, selects it in the text and offers suggestions, Ignore, Ignore All, Add (to the personal word list),
// Change and Change All. Replacements keep the formatting of the word they replace.
#include "shell/BaseDialogForm.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextDocument;
class TOvCustomRichEdit;
class TSpellChecker;

class TSpellDialog : public TfrmBaseDialog
{
    Q_OBJECT
public:
    TSpellDialog(TOvCustomRichEdit &edit, TSpellChecker &checker, QWidget *owner = nullptr);

    // Checks the whole text: the dialog is shown only when a word is not known, and "The spelling check is
    // complete." is said at the end either way.
    static void Run(TOvCustomRichEdit &edit, TSpellChecker &checker, QWidget *owner);

    // Moves to the next unknown word at or after the position; false at the end of the text.
    bool FindNextWord(int from);

    void IgnoreClick();
    void IgnoreAllClick();
    void AddClick();
    void ChangeClick();
    void ChangeAllClick();

    // Every occurrence of a whole word (case sensitive) replaced; returns how many.
    static int ReplaceWord(TOvCustomRichEdit &edit, const QString &word, const QString &with);

private:
    TOvCustomRichEdit &fEdit;
    TSpellChecker &fChecker;
    QLineEdit *fNotInDictionary = nullptr;
    QLineEdit *fChangeTo = nullptr;
    QListWidget *fSuggestions = nullptr;
    QString fWord;
    int fStart = 0;

    void Advance(int from);
};
