/*
 * Pastes a list of questions one by one, writing each in a transaction of its own, so one that is
 * refused does not undo those before it. Each source is locked and read, then either gets its
 * categories changed in place or is copied and given a note about the copy. Run holds the locks,
 * the disabled view and the status text, and gives them back at the end or on an exception that
 * leaves it. The two remembered answers and the refusals are members, so they carry over from one
 * entry to the next.
 */
#include "bankui/QuestionPaste.h"

#include "bankui/CategoryChild.h"
#include "bankui/QuestionChild.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "model/Bank.h"
#include "model/CategoryStore.h"
#include "model/Question.h"
#include "model/QuestionNumbers.h"
#include "model/QuestionStore.h"
#include "shell/MainFormIntf.h"
#include "shell/ViewFile.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

namespace
{

// True for an answer that also settles the entries still to come, so the dialog is not shown for
// them again.
bool ToAll(TYesNoToAll answer)
{
    return answer == ynYesToAll || answer == ynNoToAll || answer == ynSkipAll;
}

bool Skips(TYesNoToAll answer)
{
    // A question closed without an answer leaves the entry alone as well.
    return answer == ynSkip || answer == ynSkipAll || answer == ynNone;
}

// What a no means depends on the question asked: within the bank, file the question instead of
// copying it; from another bank, copy it under a new number.
bool SaysNo(TYesNoToAll answer)
{
    return answer == ynNo || answer == ynNoToAll;
}

// A cut entry leaves the categories it was cut from; the target is added when missing.
void MoveCategories(TQuestion &question, const TStringList &sources, bool cut, int toCategory)
{
    // A delete shifts the later positions, so the search starts again until the source category is
    // gone, duplicates included. Cut from 3 into 7, the list 3, 5, 3 becomes 5, 7. Adding the
    // target last keeps the question filed there even when the target is one of the sources.
    TStringList &categories = question.Categories();
    if (cut)
        for (int i = 0; i < sources.Count(); ++i)
            for (int at = categories.IndexOf(sources[i]); at >= 0; at = categories.IndexOf(sources[i]))
                categories.Delete(at);
    const QString target = QString::number(toCategory);
    if (categories.IndexOf(target) < 0)
        categories.Add(target);
}

} // namespace

TQuestionPaste::TQuestionPaste(TfrmQuestionChild &view) : fView(view), fDialog(std::make_unique<TfrmYesNoToAll>(&view))
{
    fDialog->SetShowSkip(true);
    fDialog->setWindowTitle(QStringLiteral("Copy ") + Label());
}

TQuestionPaste::~TQuestionPaste() = default;

void TQuestionPaste::CheckTarget(const QString &bank, int category) const
{
    // Inside the write transaction: the category then stays until the question is filed under it.
    if (!TCategoryStore(MainConnection()).Exists(bank, category))
        throw ECategoryGone(
            category,
            Format(QStringLiteral("The %s you are pasting into has been deleted by another user. "
                                  "Nothing more was pasted into it."),
                   {Defaults->CategoryLabel.isEmpty() ? QStringLiteral("Category") : Defaults->CategoryLabel}));
}

QString TQuestionPaste::Label() const
{
    return Defaults->QuestionLabel.isEmpty() ? QStringLiteral("Question") : Defaults->QuestionLabel;
}

// Handles the entries in list order. A missing target category ends the loop, as the entries left
// would go to the same category; another standard exception costs only its own entry and becomes a
// line among the refusals.
void TQuestionPaste::Run(int toCategory, TDisplayQuestionList &questions)
{
    TUser *user = fView.CurrentUser();
    TLocks locks(MainConnection(), Label(), user ? user->UserName() : QString(), QStringLiteral("qn"));
    // The earlier state is kept so that a view that was already disabled stays disabled
    // afterwards.
    const bool wasEnabled = fView.isEnabled();
    fView.setEnabled(false);
    const int n = questions.Count();
    try {
        for (int i = 0; i < n; ++i) {
            TDisplayQuestion *entry = questions.Items(i);
            if (!entry)
                continue;
            // The share counts the entry now being handled: the third of eight shows 37.5%.
            if (MainFormIntf)
                MainFormIntf->SetStatus(Format(QStringLiteral("Pasting %s %d (%.1f%%). Please Wait..."),
                                               {Label(), entry->Number(), double(i + 1) * 100.0 / double(n)}));
            try {
                PasteOne(*entry, toCategory, locks);
            } catch (const ECategoryGone &gone) {
                fView.MessageDlg(gone.Message(), mtWarning, 0, mbOK);
                // The tree shows what is left, so the user can choose another category.
                if (TfrmCategoryChild *pane = fView.CategoryPane())
                    pane->RefreshData(nullptr);
                // Leaves only the loop, so refusals gathered so far are still shown and the locks
                // released below.
                break;
            } catch (const std::exception &e) {
                fRefusals << Label() + QStringLiteral(" ") + QString::number(entry->Number()) + QStringLiteral(": ") +
                                 QString::fromUtf8(e.what());
            }
        }
    } catch (...) {
        // Reached by what the inner handlers do not catch, including an exception raised while
        // they run. The same three things are given back as at the normal end.
        locks.ReleaseAll();
        fView.setEnabled(wasEnabled);
        if (MainFormIntf)
            MainFormIntf->SetStatus(QString());
        throw;
    }
    if (!fRefusals.isEmpty()) {
        TStringList lines;
        for (const QString &line : fRefusals)
            lines.Add(line);
        ShowStringsInViewer(lines, QStringLiteral("Copy ") + Label(), QStringLiteral("QuestionChild"));
    }
    locks.ReleaseAll();
    fView.setEnabled(wasEnabled);
    if (MainFormIntf)
        MainFormIntf->SetStatus(QString());
}

// Ends in one of three ways: nothing written, the source filed under the category, or a copy saved
// and noted in the source. The view must have a current bank and a current user.
void TQuestionPaste::PasteOne(TDisplayQuestion &entry, int toCategory, TLocks &locks)
{
    const QString q = Label();
    TBank &bank = *fView.CurrentBank();
    const TUserPrivs rights = fView.CurrentUser()->Privileges();
    const QString target = bank.FileName();
    const QString sourceBank = entry.BankName();
    const int sourceNumber = entry.Number();
    // The state is a set of bits, one for each member, so the cut mark is tested by its own bit.
    const bool cut = (entry.State() & (1u << qsCut)) != 0;
    const TStringList sourceCategories = entry.DisplayCategories();
    // Bank file names are compared without regard to case, so two spellings of one name do not
    // make a copy into another bank.
    const bool sameBank = sourceBank.compare(target, Qt::CaseInsensitive) == 0;
    const QString named = q + QStringLiteral(" ") + QString::number(sourceNumber) + QStringLiteral(": ");
    const TUser &who = *fView.CurrentUser();
    const QString user = who.Description().isEmpty() ? who.UserName() : who.Description();

    // Locked before it is read, so that nobody saves the source between this read and the write below.
    TQuestion source;
    source.SetBankName(sourceBank);
    source.SetNumber(sourceNumber);
    TLock *lock = locks.AddLock(source.LockObject(), 0);
    if (!lock->Obtain()) {
        fRefusals << lock->Message();
        return;
    }
    if (!TQuestionStore::Load(source, sourceBank, sourceNumber, 3))
        return;
    const bool filed = source.Categories().IndexOf(QString::number(toCategory)) >= 0;

    TYesNoToAll sameAnswer = ynNone;
    // The dialog appears only for a question already filed under the target. An answer remembered
    // for all may also be picked up for one not yet filed, but has no effect there, since both
    // tests below file such a question regardless.
    if (sameBank) {
        if (ToAll(fSameBankAnswer)) {
            sameAnswer = fSameBankAnswer;
        } else if (filed) {
            fDialog->SetButtonEnabled(ynYes, true);
            sameAnswer = fDialog->Execute(Format(QStringLiteral("%s %d already exists in this %s. Create a copy?"),
                                                 {q, sourceNumber, Defaults->CategoryLabel}),
                                          fSameBankAnswer);
        }
        if (filed && Skips(sameAnswer))
            return;
    }

    // Question 12 filed under 4 and pasted into 9 only has its categories changed. Pasted into 4,
    // it comes here on a no, while a yes goes on to the copy below.
    if (sameBank && (!filed || SaysNo(sameAnswer))) {
        // Filing changes the question; moving it out of where it was cut from also takes it away from there.
        if (!rights.CanModifyQn || (cut && !rights.CanDeleteQn)) {
            fRefusals << named + QStringLiteral("you may not ") +
                             (cut ? QStringLiteral("move ") : QStringLiteral("file ")) + Pluralise(q) +
                             QStringLiteral(".");
            return;
        }
        MoveCategories(source, sourceCategories, cut, toCategory);
        // The note is added before the save so that it is stored with the new categories.
        source.AddChange(user,
                         q + QStringLiteral(" ") + Pluralise(Defaults->CategoryLabel) + QStringLiteral(" changed."));
        TTransaction writing(MainConnection());
        CheckTarget(target, toCategory);
        TQuestionStore::Save(source, 2);
        writing.Commit();
        return;
    }

    // A copy: a new question in this bank.
    if (!rights.CanCreateQn || (cut && !rights.CanDeleteQn)) {
        fRefusals << named + QStringLiteral("you may not ") +
                         (cut ? QStringLiteral("move ") : QStringLiteral("copy ")) + Pluralise(q) + QStringLiteral(".");
        return;
    }
    const bool taken = QuestionNumbers::Exists(MainConnection(), target, sourceNumber);
    if (!ToAll(fOtherBankAnswer)) {
        if (sameBank) {
            // A copy within the bank always gets a new number.
            fOtherBankAnswer = ynNo;
        } else {
            // Yes would keep the source number, so it is offered only while that number is free in
            // this bank.
            fDialog->SetButtonEnabled(ynYes, !taken);
            fDialog->Execute(Format((cut ? QStringLiteral("Move") : QStringLiteral("Copy")) +
                                        QStringLiteral(" %s %d using the %s Number from the Source %s?"),
                                    {q, sourceNumber, q, Defaults->BankLabel}),
                             fOtherBankAnswer);
            fDialog->SetButtonEnabled(ynYes, true);
        }
    }
    if (Skips(fOtherBankAnswer))
        return;

    // The first load read only part of the question; a copy needs all of it. The lock taken above
    // still holds, so both reads see the same source.
    TQuestion full;
    if (!TQuestionStore::Load(full, sourceBank, sourceNumber, llAll))
        return;
    TQuestion copy;
    copy.Assign(&full);
    copy.SetBankName(target);
    // The copy does not inherit the exam and export status of its source and starts with the user
    // status the settings give to new questions.
    copy.SetExamStatus(estNone);
    copy.SetExportStatus(xstNone);
    copy.SetUserStatusString(Defaults->NewQuestionStatus);
    if (sameBank) {
        // Categories are looked up by bank and number, so the source's numbers mean nothing in
        // another bank and only the target is kept there. Within the bank the other categories
        // stay.
        MoveCategories(copy, sourceCategories, cut, toCategory);
    } else {
        copy.Categories().Clear();
        copy.Categories().Add(QString::number(toCategory));
    }
    // A number of 0 makes the save take the bank's next free one inside its own write transaction.
    const bool newNumber = taken || sameBank || SaysNo(fOtherBankAnswer);
    // Number 12 from another bank stays 12 when it is free and the user did not say no; otherwise
    // it becomes 0. The bank number is set afterwards because it is read from the copy.
    copy.SetNumber(newNumber ? 0 : sourceNumber);
    copy.SetBankNumber(copy.Number());
    const QString verb = cut ? QStringLiteral("moved") : QStringLiteral("copied");
    if (sameBank)
        copy.AddChange(user, q + QStringLiteral(" copied from ") + q + QStringLiteral(" number ") +
                                 QString::number(sourceNumber));
    else
        copy.AddChange(user, q + QStringLiteral(" ") + verb + QStringLiteral(" from ") + sourceBank +
                                 QStringLiteral(", No. ") + QString::number(sourceNumber));
    // The copy, the note in the source and the deletion of a cut source share one transaction, so
    // a cut question is not marked deleted without its copy being there.
    TTransaction writing(MainConnection());
    CheckTarget(target, toCategory);
    TQuestionStore::Save(copy, llAll, TRowWrite::Add);
    // Read only after the save, which is what turns a 0 into the real number for the texts below.
    const int number = copy.Number();

    if (sameBank)
        source.AddChange(user,
                         q + QStringLiteral(" copied to ") + q + QStringLiteral(" number ") + QString::number(number));
    else
        source.AddChange(user, q + QStringLiteral(" ") + verb + QStringLiteral(" to ") + target +
                                   QStringLiteral(", No. ") + QString::number(number));
    if (cut)
        source.SetStatus(qstDeleted);
    TQuestionStore::Save(source, 1);
    writing.Commit();
    // Written after the commit, so the audit lists only pastes that were completed.
    Defaults->Audit(
        Format(QStringLiteral("%s %d in %s '%s' %s to number %d in %s '%s'"),
               {q, sourceNumber, Defaults->BankLabel, sourceBank, verb, number, Defaults->BankLabel, target}),
        target, 0);
}
