/*
 * Keeps the cut or copied questions and the keys of the last matches in one static object, and
 * answers how a grid should mark a given key. Cutting and copying both go through PutQuestions,
 * which finds or makes an entry per question inside one update bracket and sets or clears its cut
 * bit. A change of the clipboard list fires OnChange, which drops the look-up table and writes the
 * keys to the system clipboard. The table is built again only when ClipboardMarkOf next needs it,
 * so code that alters an entry's state directly has to call QuestionClipboardStateChanged.
 */
#include "bankui/QuestionClipboard.h"
#include "util/ScopeGuard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>

#include <memory>

namespace
{

// The keys as text, one a line, for other programs to paste.
void MirrorToSystemClipboard(const TDisplayQuestionList &list)
{
    try {
        // QClipboard belongs to the GUI application object, so a process without one, such as a
        // console program, skips the mirroring.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        QString text;
        for (int i = 0; i < list.Count(); ++i)
            text += list.Strings(i) + QStringLiteral("\r\n");
        clipboard->setText(text);
    } catch (...) {
        // The clipboard is a convenience; the list must not fail because another program holds it.
    }
}

struct TClipboardLists {
    TDisplayQuestionList Clipboard;
    TStringList Found;
    // Lower-case key to cut state; rebuilt on the first look-up after a change.
    QHash<QString, bool> Marks;
    bool MarksValid = false;

    TClipboardLists()
    {
        Clipboard.SetSorted(false);
        // The handler captures this, which holds because the only instance is the static one in
        // Lists() and is never copied or moved.
        Clipboard.OnChange = [this] {
            MarksValid = false;
            MirrorToSystemClipboard(Clipboard);
        };
        Found.SetSorted(true);
        Found.SetDuplicates(dupIgnore);
    }
    void RebuildMarks()
    {
        Marks.clear();
        // Keys are lowered here and again in ClipboardMarkOf; both sides must fold case the same
        // way or marks are missed.
        for (int i = 0; i < Clipboard.Count(); ++i)
            if (const TDisplayQuestion *q = Clipboard.Items(i))
                Marks.insert(Clipboard.Strings(i).toLower(), (q->State() & (1u << qsCut)) != 0);
        MarksValid = true;
    }
};

TClipboardLists &Lists()
{
    static TClipboardLists lists;
    return lists;
}

constexpr unsigned CutBit = 1u << qsCut;

// The entry of the list under the question's key, made as a copy of the question when missing.
TDisplayQuestion *EntryFor(TDisplayQuestionList &target, TDisplayQuestion &question)
{
    const QString key = TDisplayQuestionList::Index(question.BankName(), question.Number());
    const int index = target.IndexOf(key);
    if (index >= 0)
        return target.Items(index);
    auto copy = std::make_unique<TDisplayQuestion>();
    copy->Assign(&question);
    copy->SetBankLabel(question.BankLabel());
    copy->SetDisplayLanguageCount(question.DisplayLanguageCount());
    // The copy starts without categories, so that the list later holds just those the question was
    // cut from.
    copy->DisplayCategories().Clear();
    TDisplayQuestion *entry = copy.get();
    target.Add(std::move(copy));
    return entry;
}

void PutQuestions(TDisplayQuestionList &target, const QList<TDisplayQuestion *> &questions, bool add, bool cut,
                  int fromCategory)
{
    target.BeginUpdate();
    {
        // Closes the bracket when an exception leaves the block; the plain EndUpdate below does it
        // on the normal path, so it is closed once either way.
        const TScopeFail endUpdate([&target] { target.EndUpdate(); });
        // When add is false, the questions passed in must not be entries of the target itself: the
        // owning list is emptied before they are read.
        if (!add)
            target.Clear();
        for (TDisplayQuestion *q : questions) {
            if (!q)
                continue;
            TDisplayQuestion *entry = EntryFor(target, *q);
            if (cut) {
                entry->SetState(entry->State() | CutBit);
                const QString from = QString::number(fromCategory);
                // A question cut from category 7 and then, with add, from 9 carries "7" and "9";
                // cutting it from 7 again adds nothing.
                if (entry->DisplayCategories().IndexOf(from) < 0)
                    entry->DisplayCategories().Add(from);
            } else {
                entry->SetState(entry->State() & ~CutBit);
            }
        }
    }
    target.EndUpdate();
    // Flipping the cut bit on a reused entry changes no key, so the marks are dropped here by
    // hand. Other target lists have no marks to drop.
    if (&target == &Lists().Clipboard)
        QuestionClipboardStateChanged();
}

} // namespace

TDisplayQuestionList &QuestionClipboard()
{
    return Lists().Clipboard;
}

TStringList &FoundQuestions()
{
    return Lists().Found;
}

TClipboardMark ClipboardMarkOf(const QString &key)
{
    TClipboardLists &lists = Lists();
    if (lists.Clipboard.IsEmpty())
        return TClipboardMark::None;
    if (!lists.MarksValid)
        lists.RebuildMarks();
    const auto it = lists.Marks.constFind(key.toLower());
    if (it == lists.Marks.constEnd())
        return TClipboardMark::None;
    // The stored value is the cut bit as it was when the table was built.
    return it.value() ? TClipboardMark::Cut : TClipboardMark::Copied;
}

bool IsFoundQuestion(const QString &key)
{
    const TStringList &found = Lists().Found;
    int index = 0;
    return !found.IsEmpty() && found.Find(key, index);
}

void QuestionClipboardStateChanged()
{
    Lists().MarksValid = false;
}

void CopyQuestionsTo(TDisplayQuestionList &target, const QList<TDisplayQuestion *> &questions, bool add)
{
    PutQuestions(target, questions, add, false, 0);
}

void CutQuestionsTo(TDisplayQuestionList &target, const QList<TDisplayQuestion *> &questions, bool add,
                    int fromCategory)
{
    PutQuestions(target, questions, add, true, fromCategory);
}
