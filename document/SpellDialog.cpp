/*
 * Steps through a rich text one unknown word at a time and applies the user's choice to it.
 * FindNextWord splits each block into words, asks the checker about them, and on a miss stores the
 * word and its document position, selects it and fills the controls. The button handlers act on
 * that stored pair and then call Advance with the position to resume from. When no word is left
 * Advance closes the dialog with mrOK, which Run tells apart from the user closing it early.
 */
#include "document/SpellDialog.h"

#include "document/OvCustomRichEdit.h"
#include "document/RichEditFindDialog.h"
#include "document/SpellChecker.h"
#include "shell/FormBuilder.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace
{

// A word to check: it has a letter and no digit (numbers, codes and scores are not words).
bool IsCheckable(const QString &word)
{
    // One digit rejects the whole word, so "B12" is passed over; a run of punctuation fails for
    // want of a letter.
    bool letter = false;
    for (QChar c : word) {
        if (c.isDigit())
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

// Words of a block as (start, length) inside the block, apostrophes kept inside words.
QList<std::pair<int, int>> WordsOf(const QString &text)
{
    QList<std::pair<int, int>> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int start = -1;
    // Here prev trails one boundary behind pos, so when pos ends a word the two enclose it. In
    // "don't go" the words come out as (0, 5) and (6, 2); the space between them ends no word and
    // is skipped.
    for (int pos = finder.toNextBoundary(), prev = 0; pos >= 0; prev = pos, pos = finder.toNextBoundary()) {
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
            start = prev;
            QString word = text.mid(start, pos - start);
            while (word.endsWith(QLatin1Char('\'')) || word.endsWith(QChar(0x2019)))
                word.chop(1);
            // Dropping a leading apostrophe must also move the start, or the selection would be
            // off by one: "'tis" at 10 becomes start 11, length 3. Trimming the end only shortens
            // the word, and one left empty is refused by IsCheckable.
            while (word.startsWith(QLatin1Char('\'')) || word.startsWith(QChar(0x2019))) {
                word.remove(0, 1);
                ++start;
            }
            if (IsCheckable(word))
                words.append({start, int(word.size())});
        }
    }
    return words;
}

} // namespace

TSpellDialog::TSpellDialog(TOvCustomRichEdit &edit, TSpellChecker &checker, QWidget *owner)
    : TfrmBaseDialog(owner), fEdit(edit), fChecker(checker)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("SpellDialog"));
    setWindowTitle(QStringLiteral("Spelling: ") + checker.Language());
    auto *grid = new QGridLayout(this);
    grid->addWidget(build.Label(QString(), QStringLiteral("Not in dictionary:")), 0, 0);
    fNotInDictionary = build.Edit(QStringLiteral("edtNotInDictionary"));
    fNotInDictionary->setReadOnly(true);
    grid->addWidget(fNotInDictionary, 1, 0);
    auto *changeLabel = build.Label(QString(), QStringLiteral("Change &to:"));
    fChangeTo = build.Edit(QStringLiteral("edtChangeTo"));
    changeLabel->setBuddy(fChangeTo);
    grid->addWidget(changeLabel, 2, 0);
    grid->addWidget(fChangeTo, 3, 0);
    auto *suggestLabel = build.Label(QString(), QStringLiteral("Su&ggestions:"));
    fSuggestions = build.Make<QListWidget>(QStringLiteral("lstSuggestions"));
    suggestLabel->setBuddy(fSuggestions);
    grid->addWidget(suggestLabel, 4, 0);
    grid->addWidget(fSuggestions, 5, 0);
    // Picking a suggestion copies it into the change box. FindNextWord relies on this connection
    // to fill the box when it selects the first row.
    connect(fSuggestions, &QListWidget::currentTextChanged, fChangeTo, &QLineEdit::setText);
    connect(fSuggestions, &QListWidget::itemDoubleClicked, this, [this] { ChangeClick(); });

    auto *buttons = new QVBoxLayout;
    const TFormBuilder form(this);
    auto button = [&](const char *name, const QString &caption, void (TSpellDialog::*slot)()) {
        QPushButton *b = form.AddButton(buttons, QLatin1String(name), caption);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button("btnIgnore", QStringLiteral("&Ignore"), &TSpellDialog::IgnoreClick);
    button("btnIgnoreAll", QStringLiteral("I&gnore All"), &TSpellDialog::IgnoreAllClick);
    button("btnAdd", QStringLiteral("&Add"), &TSpellDialog::AddClick);
    // As the default button, Change is what Enter triggers.
    button("btnChange", QStringLiteral("&Change"), &TSpellDialog::ChangeClick)->setDefault(true);
    button("btnChangeAll", QStringLiteral("C&hange All"), &TSpellDialog::ChangeAllClick);
    QPushButton *close = form.Button(QStringLiteral("btnCancel"), QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, [this] { done(mrCancel); });
    buttons->addSpacing(12);
    buttons->addWidget(close);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1, 5, 1);
    setMinimumWidth(440);
}

void TSpellDialog::Run(TOvCustomRichEdit &edit, TSpellChecker &checker, QWidget *owner)
{
    TSpellDialog dialog(edit, checker, owner);
    // The first search runs before the dialog is shown, so it opens with a word already in place.
    // If nothing is found, the && skips the dialog and goes straight to the closing message.
    if (dialog.FindNextWord(0) && DialogService().ExecDialog(dialog) != mrOK)
        return; // closed by the user before the end
    TfrmBase::MessageDlg(QStringLiteral("The spelling check is complete."), mtInformation, QString(), nullptr, mbOK);
}

bool TSpellDialog::FindNextWord(int from)
{
    QTextDocument *doc = fEdit.document();
    for (QTextBlock block = doc->findBlock(from); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (const auto &[start, length] : WordsOf(text)) {
            // Word starts are relative to the block, while cursors and the stored start count from
            // the beginning of the document: start 5 in a block at 100 is 105.
            const int position = block.position() + start;
            // The search begins with the whole block that holds the position, so words already
            // dealt with in it are skipped here.
            if (position < from)
                continue;
            const QString word = text.mid(start, length);
            if (fChecker.Check(word))
                continue;
            // The handlers later replace or skip exactly this word at this position, so both are
            // set together, before control returns to the user.
            fWord = word;
            fStart = position;
            QTextCursor c(doc);
            c.setPosition(position);
            // Moving with KeepAnchor leaves the anchor at the word's start, which selects the
            // word.
            c.setPosition(position + length, QTextCursor::KeepAnchor);
            fEdit.setTextCursor(c);
            fEdit.ensureCursorVisible();
            fNotInDictionary->setText(word);
            const QStringList suggestions = fChecker.Suggest(word);
            fSuggestions->clear();
            fSuggestions->addItems(suggestions);
            // Selecting row 0 fills the change box through the list's signal. With no suggestions
            // the box gets the word itself, so there is something to edit and the previous word's
            // correction does not linger.
            if (!suggestions.isEmpty())
                fSuggestions->setCurrentRow(0);
            else
                fChangeTo->setText(word);
            return true;
        }
    }
    fWord.clear();
    return false;
}

void TSpellDialog::Advance(int from)
{
    if (!FindNextWord(from))
        done(mrOK);
}

void TSpellDialog::IgnoreClick()
{
    // Resumes just behind the word: one of 3 letters at 10 continues from 13.
    Advance(fStart + int(fWord.size()));
}

void TSpellDialog::IgnoreAllClick()
{
    fChecker.IgnoreAll(fWord);
    Advance(fStart + int(fWord.size()));
}

void TSpellDialog::AddClick()
{
    // A failed write is only reported; the walk goes on to the next word either way.
    if (!fChecker.AddToPersonal(fWord))
        MessageDlg(QStringLiteral("The word could not be added to the personal word list %1.")
                       .arg(TSpellChecker::PersonalWordListPath()),
                   mtInformation, 0, mbOK);
    Advance(fStart + int(fWord.size()));
}

void TSpellDialog::ChangeClick()
{
    const QString with = fChangeTo->text();
    QTextCursor c(fEdit.document());
    // A cursor reports the format of the character before it, so it must stand one past the start
    // to give the format of the word's first letter. At the start itself it would pick up whatever
    // precedes the word.
    c.setPosition(fStart + 1);
    const QTextCharFormat format = c.charFormat();
    c.setPosition(fStart);
    c.setPosition(fStart + int(fWord.size()), QTextCursor::KeepAnchor);
    // Inserting over a selection replaces it. An empty change box therefore deletes the word.
    c.insertText(with, format);
    // The next search starts behind the new text, using its length and not the old one: "teh" at
    // 10 changed to "them" resumes at 14. The replacement itself is not checked.
    Advance(fStart + int(with.size()));
}

void TSpellDialog::ChangeAllClick()
{
    const QString with = fChangeTo->text();
    const int start = fStart;
    ReplaceWord(fEdit, fWord, with);
    Advance(start + int(with.size()));
}

int TSpellDialog::ReplaceWord(TOvCustomRichEdit &edit, const QString &word, const QString &with)
{
    // An empty word, or a replacement equal to the word, changes nothing and counts as 0
    // replacements.
    if (word.isEmpty() || word == with)
        return 0;
    // Whole-word matching keeps "cat" from altering "category", and case sensitivity leaves "Teh"
    // alone when "teh" is replaced.
    return TRichEditFindDialog::ReplaceAllIn(edit, word, with,
                                             QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
}
