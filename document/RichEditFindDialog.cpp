/*
 * Runs find and replace on a rich edit, with one dialog serving as either Find or Replace. The
 * buttons take the text and flags from the controls and pass them to FindNextIn and ReplaceAllIn,
 * which work on the edit and flags they are given and read none of the dialog's controls. The
 * selection in the edit is the state between clicks: a find selects its match, and Replace changes
 * the selection only if it is such a match. The edit is held by reference and must outlive the
 * dialog.
 */
#include "document/RichEditFindDialog.h"

#include "document/OvCustomRichEdit.h"
#include "shell/FormBuilder.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace
{

// Flags are the QTextDocument find flags, of which only case matters here: "Cat" equals "cat"
// unless FindCaseSensitively is set.
bool SameText(const QString &a, const QString &b, int flags)
{
    return a.compare(b, (flags & QTextDocument::FindCaseSensitively) ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void NotFound(const QString &text)
{
    TfrmBase::MessageDlg(QStringLiteral("Cannot find \"%1\".").arg(text), mtInformation, QString(), nullptr, mbOK);
}

} // namespace

TRichEditFindDialog::TRichEditFindDialog(TOvCustomRichEdit &edit, bool replace, QWidget *owner)
    : TfrmBaseDialog(owner), fEdit(edit)
{
    const TFormBuilder build(this);
    setObjectName(replace ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto *grid = new QGridLayout;
    fFind = build.Edit(QStringLiteral("edtFind"));
    auto *findLabel = build.Label(QString(), QStringLiteral("Fi&nd what:"));
    findLabel->setBuddy(fFind);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(fFind, 0, 1);
    fReplace = build.Edit(QStringLiteral("edtReplace"));
    auto *replaceLabel = build.Label(QString(), QStringLiteral("Re&place with:"));
    replaceLabel->setBuddy(fReplace);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(fReplace, 1, 1);
    // The replace controls exist in both forms and are merely hidden in Find, so ReplaceText and
    // SetReplaceText work either way.
    replaceLabel->setVisible(replace);
    fReplace->setVisible(replace);
    fWholeWord = build.Check(QStringLiteral("chkWholeWord"), QStringLiteral("Match &whole word only"));
    fMatchCase = build.Check(QStringLiteral("chkMatchCase"), QStringLiteral("Match &case"));
    grid->addWidget(fWholeWord, 2, 1);
    grid->addWidget(fMatchCase, 3, 1);

    auto *buttons = new QVBoxLayout;
    fFindNext = build.Button(QStringLiteral("btnFindNext"), QStringLiteral("&Find Next"), TFormBuilder::adOnFocus);
    fFindNext->setDefault(true);
    auto *replaceOne = build.Button(QStringLiteral("btnReplace"), QStringLiteral("&Replace"), TFormBuilder::adOnFocus);
    auto *replaceAll =
        build.Button(QStringLiteral("btnReplaceAll"), QStringLiteral("Replace &All"), TFormBuilder::adOnFocus);
    auto *close = build.Button(QStringLiteral("btnCancel"), QStringLiteral("Close"), TFormBuilder::adOnFocus);
    replaceOne->setVisible(replace);
    replaceAll->setVisible(replace);
    buttons->addWidget(fFindNext);
    buttons->addWidget(replaceOne);
    buttons->addWidget(replaceAll);
    buttons->addWidget(close);
    buttons->addStretch();
    connect(fFindNext, &QPushButton::clicked, this, &TRichEditFindDialog::FindNextClick);
    connect(replaceOne, &QPushButton::clicked, this, &TRichEditFindDialog::ReplaceClick);
    connect(replaceAll, &QPushButton::clicked, this, &TRichEditFindDialog::ReplaceAllClick);
    connect(close, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Follows typed text and SetFindText alike. The replace buttons stay enabled, so their
    // handlers test for empty text themselves.
    connect(fFind, &QLineEdit::textChanged, this, [this](const QString &t) { fFindNext->setEnabled(!t.isEmpty()); });
    fFindNext->setEnabled(false);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

QString TRichEditFindDialog::FindText() const
{
    return fFind->text();
}

void TRichEditFindDialog::SetFindText(const QString &text)
{
    fFind->setText(text);
    // Selected so that typing replaces the suggested text.
    fFind->selectAll();
}

QString TRichEditFindDialog::ReplaceText() const
{
    return fReplace->text();
}

void TRichEditFindDialog::SetReplaceText(const QString &text)
{
    fReplace->setText(text);
}

// Yields only the whole-word and case bits, so searches started from the dialog run forward.
int TRichEditFindDialog::FindFlags() const
{
    int flags = 0;
    if (fWholeWord->isChecked())
        flags |= QTextDocument::FindWholeWords;
    if (fMatchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    return flags;
}

void TRichEditFindDialog::SetFindFlags(int flags)
{
    fWholeWord->setChecked(flags & QTextDocument::FindWholeWords);
    fMatchCase->setChecked(flags & QTextDocument::FindCaseSensitively);
}

void TRichEditFindDialog::FindNextClick()
{
    if (!FindText().isEmpty())
        FindNextIn(fEdit, FindText(), FindFlags());
}

// If the selection isn't a match, this only finds the next one; the following click then replaces
// it and moves on.
void TRichEditFindDialog::ReplaceClick()
{
    if (FindText().isEmpty() || fEdit.isReadOnly())
        return;
    QTextCursor c = fEdit.textCursor();
    if (c.hasSelection() && SameText(c.selectedText(), FindText(), FindFlags())) {
        // A cursor's charFormat is that of the character before it, so for a match at 10 the
        // format is read at 11. A match that begins in bold is thus replaced in bold.
        QTextCursor first(fEdit.document());
        first.setPosition(c.selectionStart() + 1);
        c.insertText(ReplaceText(), first.charFormat());
        // Puts the caret behind the new text, so the search below goes on from there and doesn't
        // start inside the replacement.
        fEdit.setTextCursor(c);
    }
    FindNextIn(fEdit, FindText(), FindFlags());
}

void TRichEditFindDialog::ReplaceAllClick()
{
    // A read-only edit stops the user's typing but not changes made through a cursor, and
    // ReplaceAllIn doesn't check, so the test belongs here.
    if (FindText().isEmpty() || fEdit.isReadOnly())
        return;
    const int count = ReplaceAllIn(fEdit, FindText(), ReplaceText(), FindFlags());
    if (count == 0)
        NotFound(FindText());
    else
        MessageDlg(QStringLiteral("%1 occurrence(s) replaced.").arg(count), mtInformation, 0, mbOK);
}

bool TRichEditFindDialog::FindNextIn(TOvCustomRichEdit &edit, const QString &text, int flags)
{
    QTextDocument *doc = edit.document();
    const QTextDocument::FindFlags f(flags);
    // With a selection the forward search starts behind it, so repeated calls step from match to
    // match.
    QTextCursor found = doc->find(text, edit.textCursor(), f);
    // Wraps round to the start of the document. If the selected match is the only one, it is found
    // again.
    if (found.isNull())
        found = doc->find(text, 0, f);
    if (found.isNull()) {
        NotFound(text);
        return false;
    }
    edit.setTextCursor(found);
    return true;
}

int TRichEditFindDialog::ReplaceAllIn(TOvCustomRichEdit &edit, const QString &text, const QString &with, int flags)
{
    QTextDocument *doc = edit.document();
    QTextCursor group(doc);
    // Joins all replacements into a single undo step. It must be closed by endEditBlock on the
    // same cursor.
    group.beginEditBlock();
    int count = 0;
    QTextCursor found = doc->find(text, 0, QTextDocument::FindFlags(flags));
    while (!found.isNull()) {
        QTextCursor first(doc);
        first.setPosition(found.selectionStart() + 1);
        found.insertText(with, first.charFormat());
        ++count;
        // Goes on behind the inserted text. Replacing "a" with "aa" in "banana" makes three
        // replacements and ends; searching from the match's start would find the new text again
        // and never finish.
        found = doc->find(text, found.position(), QTextDocument::FindFlags(flags));
    }
    group.endEditBlock();
    return count;
}
