/*
 * Carries out the commands of a question grid: add, edit, duplicate, delete, undelete, find,
 * replace, paste and the choice of columns. Register ties each action name of the view to a method
 * here, and the methods read the current bank, user and selection back from the view. Work on a
 * stored question follows one order: take its lock, read it under that lock, change it, save it,
 * write an audit line, refresh the view. Adding and editing share RunEditor, which keeps the
 * editor and the user's changes alive through failed saves and conflicts with other users.
 * TLockGuard gives the lock back on every way out of a method.
 */
#include "bankui/QuestionCommands.h"

#include "bankui/CategoryChild.h"
#include "bankui/Columns.h"
#include "bankui/FindQuestion.h"
#include "bankui/QuestionChild.h"
#include "bankui/QuestionClipboard.h"
#include "bankui/QuestionNew.h"
#include "bankui/QuestionPaste.h"
#include "bankui/ReplaceText.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/RowVersion.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "model/QuestionNumbers.h"
#include "shell/ChangedByOther.h"
#include "shell/MainFormIntf.h"
#include "shell/PleaseWait.h"
#include "shell/ViewFile.h"
#include "util/Exceptions.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QSet>
#include <QTimer>
#include <QTreeView>

namespace
{

constexpr int MaxChangeComment = 255;

// Reads one bit of an option number. With options 36 (binary 100100), numbers 2 and 5 give true
// and number 1 gives false.
bool HasOption(int options, int number)
{
    return (options >> number) & 1;
}

// Asks for a change-history comment; the comment (at most 255 characters) on OK, nothing after Cancel.
bool AskChangeComment(const QString &prompt, QString &comment)
{
    // The comment passed in is the suggested text and is replaced by the answer. Callers take
    // Cancel as "no history line", not as "do not save".
    TInputRequest request;
    request.Caption = QStringLiteral("Change History");
    request.Prompt = prompt;
    request.Text = comment;
    if (!DialogService().InputQuery(request, comment))
        return false;
    comment = LeftWhole(comment, MaxChangeComment);
    return true;
}

// Releases the lock when the scope ends, whatever happened in it. A lock that cannot be given back (the server
// is away) must not end the program from a destructor; the lock's own end tries once more.
struct TLockGuard {
    // Not owned. The lock's unique_ptr has to be declared before the guard, so that the guard is
    // destroyed first and still finds a living lock.
    TLock *Lock;
    // False turns the destructor into a no-op, for a lock that was refused or not yet asked for.
    bool Held;
    ~TLockGuard()
    {
        if (!Held)
            return;
        try {
            Lock->Release();
        } catch (const std::exception &) {
        }
    }
};

} // namespace

TQuestionCommands::TQuestionCommands(TfrmQuestionChild &view) : fView(view) {}

TQuestionCommands::~TQuestionCommands() = default;

void TQuestionCommands::Register()
{
    // The handlers capture this, so this object must live for as long as the view can still
    // trigger its commands.
    fView.SetCommand(QStringLiteral("actAddQuestion"), [this] { AddQuestion(); });
    fView.SetCommand(QStringLiteral("actEditQuestion"), [this] { EditQuestion(); });
    fView.SetCommand(QStringLiteral("actDuplicateQuestion"), [this] { DuplicateQuestion(); });
    fView.SetCommand(QStringLiteral("actDeleteQuestion"), [this] { DeleteQuestions(); });
    fView.SetCommand(QStringLiteral("actUndeleteQuestion"), [this] { UndeleteQuestion(); });
    fView.SetCommand(QStringLiteral("actFindQuestion"), [this] { FindQuestion(); });
    fView.SetCommand(QStringLiteral("actShowColumns"), [this] { ShowColumns(); });
    fView.SetCommand(QStringLiteral("actPasteQuestion"), [this] { PasteClipboard(); });
    // The number is the tag of FindReplaceText: 0 searches, 1 or more also replaces.
    fView.SetCommand(QStringLiteral("actFindText"), [this] { FindReplaceText(0); });
    fView.SetCommand(QStringLiteral("actReplaceText"), [this] { FindReplaceText(1); });
    fView.OnPasteQuestions = [this](int toCategory, TDisplayQuestionList &questions) {
        PasteQuestions(toCategory, questions);
    };
}

// --- helpers ----------------------------------------------------------------------------------------------------

QString TQuestionCommands::Label() const
{
    return Defaults->QuestionLabel.isEmpty() ? QStringLiteral("Question") : Defaults->QuestionLabel;
}

QString TQuestionCommands::BankName() const
{
    // Empty without a current bank; callers that need a bank check for it themselves.
    return fView.CurrentBank() ? fView.CurrentBank()->FileName() : QString();
}

QString TQuestionCommands::UserDescription() const
{
    TUser *user = fView.CurrentUser();
    if (!user)
        return QString();
    // The name written into history lines and the creator and changer fields: the user's
    // description, or the login name when that is empty.
    return user->Description().isEmpty() ? user->UserName() : user->Description();
}

void TQuestionCommands::SetStatus(const QString &text) const
{
    if (MainFormIntf)
        MainFormIntf->SetStatus(text);
}

void TQuestionCommands::Audit(const QString &text) const
{
    Defaults->Audit(text, BankName(), 0);
}

// Creates the lock without taking it; the caller calls Obtain. The throw-away question is there
// only to form the lock's object text from bank and number, so that every command locks a given
// question under the same text.
std::unique_ptr<TLock> TQuestionCommands::NewLock(const QString &bank, int number) const
{
    TQuestion key;
    key.SetBankName(bank);
    key.SetNumber(number);
    const QString object = key.LockObject();
    TUser *user = fView.CurrentUser();
    return std::make_unique<TLock>(MainConnection(), Label(), 0, user ? user->UserName() : QString(), object,
                                   QStringLiteral("qn"));
}

void TQuestionCommands::SaveWhole(TQuestion &question) const
{
    // Writes all parts of the question into the current bank, whatever bank name it carried
    // before. The store may give it another number, so callers that need the number read it back
    // afterwards.
    question.SetBankName(BankName());
    TQuestionStore::Save(question, llAll);
}

void TQuestionCommands::SaveCategoryPane() const
{
    if (TfrmCategoryChild *pane = fView.CategoryPane(); pane && pane->isVisible())
        pane->SaveCategories();
}

// Shows the editor until the question is saved or the user cancels. True means it was stored, and
// question then holds what was stored, possibly under a new number. With a null lock the lock
// checks are skipped; with readOnly the result is always false. beforeSave runs on a fresh copy at
// every OK, and reloaded runs after the stored version has replaced the user's.
bool TQuestionCommands::RunEditor(TQuestion &question, bool newQuestion, bool readOnly, TLock *lock,
                                  const std::function<void(TQuestion &)> &beforeSave,
                                  const std::function<void(const TQuestion &)> &reloaded)
{
    // Another user may take the question while it is open here (this program's lease ran out, or the server was
    // away): what they save must not be replaced by this older copy.
    const auto lostText = [&] {
        return Format(QStringLiteral("%s %d was taken by %s, who has been editing it since %s: your changes "
                                     "cannot be saved over theirs.\n\nCopy what you want to keep, then close with "
                                     "Cancel."),
                      {Label(), question.Number(), lock->UserName(),
                       FormatDateTime("ddddd tt", lock->Date(), LocalFormatSettings())});
    };
    // Builds an editor on the present content of question. It is a function because a reload needs
    // a second, fresh editor.
    const auto open = [&] {
        auto editor = std::make_unique<TfrmQuestionEdit>(&fView);
        TfrmQuestionEdit *shown = editor.get();
        // The editor is the context object of the connection, so destroying the editor ends it. A
        // viewer without the lock has nothing to lose and is not connected.
        if (lock && !readOnly)
            QObject::connect(&TLockEvents::Instance(), &TLockEvents::Lost, shown,
                             [&, lock, shown](const QString &type, const QString &object) {
                                 // The signal is shared by all locks, so a loss is ignored unless
                                 // it concerns this lock's type and object and the lock is no
                                 // longer valid.
                                 if (lock->Valid() || type != lock->Type() ||
                                     object.compare(lock->Object(), Qt::CaseInsensitive) != 0)
                                     return;
                                 // Told once the statement that found it out has ended.
                                 QTimer::singleShot(0, shown,
                                                    [&] { fView.MessageDlg(lostText(), mtWarning, 0, mbOK); });
                             });
        editor->SetQuestionTable(fView.QuestionTable());
        editor->SetCategoryTable(fView.CategoryTable());
        editor->SetCurrentUser(fView.CurrentUser());
        editor->SetCurrentBank(fView.CurrentBank());
        editor->SetNewQuestion(newQuestion);
        editor->SetQuestion(&question);
        editor->SetReadOnly(readOnly);
        return editor;
    };
    std::unique_ptr<TfrmQuestionEdit> editor = open();
    for (;;) {
        // In read-only mode OK closes the editor just as Cancel does, and nothing is saved.
        if (DialogService().ExecDialog(*editor) != mrOK || readOnly)
            return false;
        // Going round the loop shows the same editor again with the user's text still in it, so
        // that it can be copied out.
        if (lock && !lock->Valid()) {
            fView.MessageDlg(lostText(), mtError, 0, mbOK);
            continue;
        }
        // History and dates go into a copy, so that a save that fails leaves the edited question as the user
        // left it, ready for another try.
        TQuestion saving;
        saving.Assign(&question);
        try {
            // Runs before the transaction opens, because it may wait for the user to type a
            // comment. History lines it adds vanish with the copy when the save fails, so a second
            // try does not add them twice.
            beforeSave(saving);
            {
                // The categories in the editor were each in the tree when the user filed the question there.
                TTransaction writing(MainConnection());
                // The lock's loss is told as it is found out.
                if (lock && !lock->Confirm())
                    continue;
                // Throws ECategoryGone when a category the question is filed in no longer exists;
                // the handler below then leads the user to the Links page.
                saving.RefuseDeletedCategories();
                SaveWhole(saving);
                writing.Commit();
            }
            // Done only after the commit, so question never holds a state that was not stored.
            question.Assign(&saving);
            return true;
        } catch (const EChangedByOther &conflict) {
            // beforeSave left a "Saving" text in the status bar, so each failure path clears it
            // before telling the user anything.
            SetStatus(QString());
            const QString what = Label() + QStringLiteral(" ") + QString::number(question.Number());
            switch (AskChangedByOther(conflict, what, Label(), editor.get())) {
            case TChangedByOtherChoice::Reload: {
                TQuestion stored;
                if (!TQuestionStore::Load(stored, question.BankName(), question.Number(), llAll)) {
                    fView.MessageDlg(what + QStringLiteral(" could not be reloaded: it is no longer there. Your "
                                                           "changes are kept."),
                                     mtError, 0, mbOK);
                    // Leaves the switch only; the loop then shows the old editor again with the
                    // changes in it.
                    break;
                }
                question.Assign(&stored);
                // Lets the caller move its own baseline to the stored version, as EditQuestion
                // does with the copy it compares against.
                if (reloaded)
                    reloaded(question);
                // The editor opens again on what is stored now.
                editor = open();
                break;
            }
            case TChangedByOtherChoice::KeepAsNew:
                // An exception thrown inside a handler does not reach the handlers beside it, so
                // this save needs a try of its own.
                try {
                    const QString user = UserDescription();
                    // The work becomes a question of this user's own, so creator and created date
                    // are replaced too, not just the changer. The history line from beforeSave is
                    // already in the copy.
                    saving.SetCreator(user);
                    saving.SetChanger(user);
                    saving.SetCreatedDate(Date());
                    saving.SetChangedDate(Date());
                    // A new question turned aside by a conflict must not be stored as still
                    // unfinished.
                    if (saving.Status() == qstNew)
                        saving.SetStatus(qstActive);
                    TTransaction writing(MainConnection());
                    saving.RefuseDeletedCategories();
                    // The question gets a new number here; EditQuestion recognises this outcome by
                    // comparing numbers.
                    TQuestionStore::SaveAsNew(saving);
                    writing.Commit();
                    question.Assign(&saving);
                    return true;
                } catch (const std::exception &e) {
                    fView.MessageDlg(what + QStringLiteral(" could not be kept as a new ") + Label() +
                                         QStringLiteral(":\n") + QString::fromUtf8(e.what()) +
                                         QStringLiteral("\n\nYour changes are kept."),
                                     mtError, 0, mbOK);
                }
                break;
            case TChangedByOtherChoice::Stay:
                break;
            }
        } catch (const ECategoryGone &gone) {
            SetStatus(QString());
            // The row is gone, so its name comes from the list the user filed it in.
            QString name;
            // The list items carry the category number as user data, so the first one whose number
            // matches gives the name.
            if (auto *list = editor->findChild<QListWidget *>(QStringLiteral("lbxCategories")))
                for (int i = 0; i < list->count() && name.isEmpty(); ++i)
                    if (list->item(i)->data(Qt::UserRole).toInt() == gone.Category())
                        name = list->item(i)->text();
            const QString category =
                Defaults->CategoryLabel.isEmpty() ? QStringLiteral("Category") : Defaults->CategoryLabel;
            // Without a name the advice about which entry to delete would make no sense, so the
            // exception's own text is shown.
            if (name.isEmpty()) {
                fView.MessageDlg(gone.Message(), mtError, 0, mbOK);
            } else {
                fView.MessageDlg(Format(QStringLiteral("%s '%s' has been deleted by another user, so %s %d cannot be "
                                                       "filed in it and was not saved.\n\nAdd another %s on the "
                                                       "Links page and delete '%s' there; your other changes are "
                                                       "kept."),
                                        {category, name, Label(), question.Number(), category, name}),
                                 mtError, 0, mbOK);
            }
            // The loop shows the same editor again, now on the page where the category can be
            // replaced.
            editor->ActivatePage(QStringLiteral("tbsLinks"));
        } catch (const EOutcomeUnknown &e) {
            // The server may have stored it: saving again blindly could make a second copy of the change, so the
            // user looks first (a save over what did get stored is refused as another's change).
            SetStatus(QString());
            fView.MessageDlg(Label() + QStringLiteral(" ") + QString::number(question.Number()) +
                                 QStringLiteral(" may or may not have been saved:\n") + QString::fromUtf8(e.what()) +
                                 QStringLiteral("\n\nYour changes are kept in the editor."),
                             mtError, 0, mbOK);
        } catch (const std::exception &e) {
            SetStatus(QString());
            fView.MessageDlg(Label() + QStringLiteral(" ") + QString::number(question.Number()) +
                                 QStringLiteral(" could not be saved:\n") + QString::fromUtf8(e.what()) +
                                 QStringLiteral("\n\nYour changes are kept; press OK again to save them."),
                             mtError, 0, mbOK);
        }
    }
}

// --- add, edit, duplicate ---------------------------------------------------------------------------------------

void TQuestionCommands::AddQuestion()
{
    TBank *bank = fView.CurrentBank();
    // Category 0 is accepted: the question is then added without being filed in a category. A
    // negative value means the command does nothing.
    if (!fView.QuestionTable() || !bank || fView.CurrentCategory() < 0)
        return;
    const QString q = Label();
    // A new question whose program ended while its editor was open left its header row, which no list shows and
    // whose number no one would be offered again.
    try {
        // Runs before the dialog opens, so that numbers held by abandoned rows are free again when
        // the user picks one. If it fails, nothing is added.
        TQuestionStore::RemoveAbandoned(bank->FileName());
    } catch (const std::exception &e) {
        fView.MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
        return;
    }
    TfrmQuestionNew dialog(&fView);
    dialog.SetFormPurpose(TNewQuestionFormPurpose::fpAddNewQuestion);
    dialog.setWindowTitle(QStringLiteral("Add ") + q);
    dialog.SetQuestionTable(fView.QuestionTable());
    dialog.SetStyle(bank->DefaultQnStyle());
    dialog.SetBankName(bank->FileName());
    if (DialogService().ExecDialog(dialog) != mrOK) {
        fView.RefreshData(nullptr);
        return;
    }
    SaveCategoryPane();

    TQuestion question;
    question.SetNumber(dialog.Number());
    // Its number in the bank from the start: the reports head a question with it, also one printed before it is
    // saved.
    question.SetBankNumber(question.Number());
    question.SetStyle(dialog.Style());
    question.SetTitle(dialog.Title());
    // Stays qstNew while the editor is open; the first accepted save turns it into qstActive.
    question.SetStatus(qstNew);
    question.SetBankName(bank->FileName());
    if (!Defaults->NewQuestionStatus.isEmpty())
        question.SetUserStatusString(Defaults->NewQuestionStatus);
    // With category 7 selected the question starts filed under "7"; with 0 the list stays empty.
    if (fView.CurrentCategory() >= 1)
        question.Categories().Add(QString::number(fView.CurrentCategory()));

    // The lock comes before the header row, so a refused lock leaves no row behind to hold the number.
    auto lock = NewLock(question.BankName(), question.Number());
    if (!lock->Obtain()) {
        fView.MessageDlg(lock->Message(), mtWarning, 0, mbOK);
        fView.RefreshData(nullptr);
        return;
    }
    // From here every return and every exception gives the lock back.
    TLockGuard guard{lock.get(), true};
    try {
        const int asked = question.Number();
        // Writes just the header row, to hold the number while the editor is open. AddOnly keeps
        // it from overwriting an existing row; a refusal is thrown so that it ends in the same
        // message and refresh as other failures.
        if (!TQuestionStore::Save(question, 1, TRowWrite::AddOnly))
            throw Exception(Format(QStringLiteral("%s \"%s\" already exists."), {q, QString::number(asked)}));
        // Example: 12 was asked for and the row went in as 13. The lock on 12 is given back and
        // one on 13 is taken.
        if (question.Number() != asked) {
            // Another user took the number since the dialog checked it: the row went in under the next one.
            lock->Release();
            lock = NewLock(question.BankName(), question.Number());
            // The assignment above destroyed the old lock, so the guard has to be pointed at the
            // new one at once.
            guard.Lock = lock.get();
            guard.Held = lock->Obtain();
        }
    } catch (const std::exception &e) {
        fView.MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
        fView.RefreshData(nullptr);
        return;
    }

    const QString user = UserDescription();
    // The callback runs at each OK. Cancelling the comment prompt still saves the question, only
    // without a history line.
    const bool saved = RunEditor(question, true, false, lock.get(), [&](TQuestion &x) {
        x.SetStatus(qstActive);
        x.SetCreator(user);
        x.SetChanger(user);
        x.SetCreatedDate(Date());
        x.SetChangedDate(Date());
        QString comment = q + QStringLiteral(" created.");
        if (AskChangeComment(QStringLiteral("New ") + q, comment))
            x.AddChange(user, comment);
        SetStatus(QStringLiteral("Saving ") + q + QStringLiteral(", Please Wait..."));
    });
    if (saved) {
        fView.SetCurrentQuestion(question.Number());
        Audit(
            Format(QStringLiteral("%s %d added in %s '%s'"), {q, question.Number(), Defaults->BankLabel, BankName()}));
    } else {
        // The user cancelled, so the header row written above is taken out again. The guard still
        // exists here, so the lock is given back only afterwards.
        try {
            TQuestionStore::RemoveUnsaved(bank->FileName(), question.Number());
        } catch (const std::exception &e) {
            fView.MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
        }
    }
    SetStatus(QString());
    fView.RefreshData(nullptr);
}

// Opens the current question, or the first selected one when none is current, for editing or,
// without the right or the lock, for viewing. The lock is asked for before the question is read,
// and a stored copy is kept aside to tell whether the user changed anything.
void TQuestionCommands::EditQuestion()
{
    if (!fView.QuestionTable() || !fView.CurrentBank())
        return;
    SaveCategoryPane();
    // Number 0 stands for "no current question".
    if (fView.CurrentQuestion() == 0) {
        const QList<TDisplayQuestion *> selected = fView.SelectedQuestions();
        if (!selected.isEmpty())
            fView.SetCurrentQuestion(selected.first()->Number());
    }
    const int number = fView.CurrentQuestion();
    if (number == 0)
        return;
    const QString q = Label();
    const QString bank = BankName();
    SetStatus(QStringLiteral("Opening ") + q + QStringLiteral(" ") + QString::number(number) +
              QStringLiteral(", Please Wait..."));
    TUser *user = fView.CurrentUser();
    const TUserPrivs rights = user ? user->Privileges() : TUserPrivs();

    // Taken also for viewing, so that nobody edits the question while it is open anywhere; and before the
    // question is read, so that what is shown is what the holder saved last.
    TQuestion question;
    auto lock = NewLock(bank, number);
    // Starts as not held, so that an exception from Obtain leaves the guard nothing to release; a
    // failed read after a successful Obtain does release the lock.
    TLockGuard guard{lock.get(), false};
    try {
        guard.Held = lock->Obtain();
        if (!TQuestionStore::Load(question, bank, number, llAll))
            return; // the "Opening" text stays until the next refresh replaces it
    } catch (...) {
        // A failed read is told with the bar no longer asking the user to wait.
        SetStatus(QString());
        throw;
    }
    // The question as stored. It decides later whether it was deleted when opened and whether
    // anything was changed.
    TQuestion copy;
    copy.Assign(&question);
    SetStatus(QString());

    bool readOnly = !rights.CanModifyQn || question.ReadOnly();
    if (!guard.Held) {
        // A refused lock does not stop the command: the question is shown read-only, and the
        // lock's own message says why.
        readOnly = true;
        fView.MessageDlg(lock->Message(), mtWarning, 0, mbOK);
    }
    const QString userName = UserDescription();
    const bool saved = RunEditor(
        question, false, readOnly, guard.Held ? lock.get() : nullptr,
        [&](TQuestion &x) {
            // Accepting a deleted question makes it active again, but only for a user who may undelete.
            if (copy.Status() == qstDeleted)
                x.SetStatus(!rights.CanDeleteQn ? qstDeleted : x.Status() == qstDeleted ? qstActive : x.Status());
            // OK without a change still saves, but leaves changer, date and history as they were.
            if (!copy.Compare(&x)) {
                x.SetChanger(userName);
                x.SetChangedDate(Date());
                QString comment = q + QStringLiteral(" changed.");
                if (AskChangeComment(QStringLiteral("Description of Changes"), comment))
                    x.AddChange(userName, comment);
            }
            SetStatus(QStringLiteral("Saving ") + q + QStringLiteral(", Please Wait..."));
        },
        [&](const TQuestion &stored) {
            // What the user now edits is what was stored when it was read again.
            copy.Assign(&stored);
        });
    SetStatus(QString());
    if (!saved)
        return;
    // Example: question 40 was opened and kept as new number 57. The audit line then says 57 was
    // added, and nothing is recorded as a change of 40.
    if (question.Number() != number) {
        // The user kept their work as a new question beside the one another user saved first.
        fView.SetCurrentQuestion(question.Number());
        Audit(Format(QStringLiteral("%s %d added in %s '%s'"), {q, question.Number(), Defaults->BankLabel, bank}));
    } else {
        Audit(Format(QStringLiteral("%s %d changed in %s '%s'"), {q, number, Defaults->BankLabel, bank}));
    }
    fView.RefreshData(nullptr);
}

// Copies the current question under a number chosen in a dialog and notes the copy in both
// histories. The source stays locked from before it is read until the method ends, the dialog
// included, because its header is written back at the end.
void TQuestionCommands::DuplicateQuestion()
{
    TDisplayQuestion *entry = fView.CurrentEntry();
    TBank *bank = fView.CurrentBank();
    if (!fView.QuestionTable() || !bank || !entry)
        return;
    const QString q = Label();
    const QString bankName = bank->FileName();
    const int sourceNumber = entry->Number();

    TQuestion source;
    // The source's history gets a line about the copy; nobody else may be editing it meanwhile.
    auto lock = NewLock(bankName, sourceNumber);
    TLockGuard guard{lock.get(), lock->Obtain()};
    if (!guard.Held) {
        fView.MessageDlg(lock->Message(), mtWarning, 0, mbOK);
        fView.RefreshData(nullptr);
        return;
    }
    if (!TQuestionStore::Load(source, bankName, sourceNumber, llAll)) {
        fView.RefreshData(nullptr);
        return;
    }

    TfrmQuestionNew dialog(&fView);
    dialog.SetFormPurpose(TNewQuestionFormPurpose::fpDuplicateQuestion);
    dialog.SetBankName(bankName);
    dialog.setWindowTitle(QStringLiteral("Duplicate ") + q);
    dialog.SetQuestionTable(fView.QuestionTable());
    dialog.SetStyle(source.Style());
    dialog.SetTitle(QStringLiteral("Copy of ") + source.Title());
    if (DialogService().ExecDialog(dialog) == mrOK) {
        // Not const: the store may save the copy under another number, which is read back below.
        int number = dialog.Number();
        // The number is checked before anything is written, so a refused copy leaves no line in the source's
        // history about a copy that does not exist.
        if (QuestionNumbers::Exists(MainConnection(), bankName, number)) {
            fView.MessageDlg(Format(QStringLiteral("%s \"%s\" already exists."), {q, QString::number(number)}), mtError,
                             0, mbOK);
        } else {
            const QString user = UserDescription();
            try {
                TQuestion copy;
                copy.Assign(&source);
                // The copy takes over everything from the source first; what belongs to the
                // source's own life, such as exam, export and user status, is then reset.
                copy.SetExamStatus(estNone);
                copy.SetExportStatus(xstNone);
                copy.SetUserStatusString(Defaults->NewQuestionStatus);
                copy.SetNumber(number);
                copy.SetBankNumber(number);
                copy.SetStyle(dialog.Style());
                // A source without texts gives the copy nothing to show, so the texts are set up
                // from the bank instead.
                if (copy.Texts().empty())
                    copy.CreateQuestion(bank);
                copy.SetTitle(dialog.Title());
                copy.SetCreator(user);
                copy.SetChanger(user);
                copy.SetCreatedDate(Date());
                copy.SetChangedDate(Date());
                copy.AddChange(user, q + QStringLiteral(" copied from number ") + QString::number(sourceNumber) +
                                         QStringLiteral("."));
                SaveWhole(copy);
                // The copy is saved before the source so that the source's history names the real
                // number. If 57 was asked for and 58 was given, the line says 58; if saving the
                // copy throws, the source is not touched.
                number = copy.Number();
                source.AddChange(user, q + QStringLiteral(" copied to number ") + QString::number(number) +
                                           QStringLiteral("."));
                // Only the header level is written; the source's other parts did not change.
                TQuestionStore::Save(source, 1, TRowWrite::EditOnly);
                fView.SetCurrentQuestion(number);
                Audit(Format(QStringLiteral("%s %d duplicated from %d in %s '%s'"),
                             {q, number, sourceNumber, Defaults->BankLabel, bankName}));
            } catch (const std::exception &e) {
                fView.MessageDlg(q + QStringLiteral(" ") + QString::number(sourceNumber) +
                                     QStringLiteral(" could not be duplicated:\n") + QString::fromUtf8(e.what()),
                                 mtError, 0, mbOK);
            }
        }
    }
    fView.RefreshData(nullptr);
}

// --- delete, undelete -------------------------------------------------------------------------------------------

void TQuestionCommands::DeleteQuestions()
{
    const QString q = Label();
    const QString bank = BankName();
    // The numbers are taken out first, so the loop does not depend on the view's entries while
    // questions are being changed.
    QList<int> numbers;
    for (TDisplayQuestion *entry : fView.SelectedQuestions())
        numbers << entry->Number();
    TUser *user = fView.CurrentUser();
    // Built before the checks below. With an empty selection it would read "Remove these 0", but
    // the condition then fails before the text is shown.
    const QString text =
        numbers.size() == 1 ? Format(QStringLiteral("Do you want to remove %s '%s'."), {q, QString::number(numbers[0])})
                            : QStringLiteral("Remove these ") + QString::number(numbers.size()) + QStringLiteral(" ") +
                                  q + QStringLiteral("s?");
    // The question to the user comes last in the chain, so nobody is asked who may not delete or
    // has selected nothing.
    if (fView.QuestionTable() && user && user->Privileges().CanDeleteQn && !numbers.isEmpty() &&
        fView.MessageDlg(text, mtConfirmation, 0, mbYes | mbNo) == mrYes) {
        fView.setEnabled(false);
        // Collects the questions that could not be removed, with the reason. They are shown once
        // at the end, so one refusal does not stop the others.
        TStringList left;
        const QString userName = UserDescription();
        for (int number : numbers) {
            TQuestion question;
            // Someone editing the question would save it active again over the deletion: it is left alone.
            auto lock = NewLock(bank, number);
            TLockGuard guard{lock.get(), lock->Obtain()};
            if (!guard.Held) {
                left.Add(q + QStringLiteral(" ") + QString::number(number) + QStringLiteral(": ") + lock->Message());
                continue;
            }
            try {
                // A question that is already gone needs no deletion and is not reported; the guard
                // still releases its lock.
                if (!TQuestionStore::Load(question, bank, number, 1))
                    continue;
                // Deleting is a change of status: the row stays in the bank with a history line,
                // which is what UndeleteQuestion relies on.
                question.SetStatus(qstDeleted);
                question.AddChange(userName, q + QStringLiteral(" removed."));
                TQuestionStore::Save(question, 1, TRowWrite::EditOnly);
                Audit(Format(QStringLiteral("%s %d deleted from %s '%s'"), {q, number, Defaults->BankLabel, bank}));
            } catch (const std::exception &e) {
                left.Add(q + QStringLiteral(" ") + QString::number(number) + QStringLiteral(": ") +
                         QString::fromUtf8(e.what()));
            }
        }
        fView.setEnabled(true);
        fView.SetCurrentQuestion(0);
        if (!left.IsEmpty())
            ShowStringsInViewer(left, q + QStringLiteral("s Not Removed"), QStringLiteral("QuestionChild"));
    }
    // Reached after No as well, so the command empties the clipboard list whatever the answer was.
    QuestionClipboard().Clear();
    fView.RefreshData(nullptr);
}

void TQuestionCommands::UndeleteQuestion()
{
    TDisplayQuestion *entry = fView.CurrentEntry();
    TUser *user = fView.CurrentUser();
    // Undeleting needs the same right as deleting.
    if (!entry || !user || !user->Privileges().CanDeleteQn)
        return;
    const QString q = Label();
    const QString bank = BankName();
    const int number = entry->Number();
    if (fView.MessageDlg(Format(QStringLiteral("Do you want to restore %s '%s'."), {q, QString::number(number)}),
                         mtWarning, 0, mbYes | mbNo) != mrYes)
        return;
    TQuestion question;
    auto lock = NewLock(bank, number);
    TLockGuard guard{lock.get(), lock->Obtain()};
    if (!guard.Held) {
        fView.MessageDlg(lock->Message(), mtWarning, 0, mbOK);
    } else if (TQuestionStore::Load(question, bank, number, 1) && TQuestionStore::Undelete(question)) {
        // Written only when the question was found and Undelete reported success; otherwise the
        // view is just refreshed.
        Audit(Format(QStringLiteral("%s %d undeleted in %s '%s'"), {q, number, Defaults->BankLabel, bank}));
    }
    fView.RefreshData(nullptr);
}

// --- find by number, columns ------------------------------------------------------------------------------------

void TQuestionCommands::FindQuestion()
{
    if (!fView.QuestionTable() || !fView.CurrentBank())
        return;
    TfrmFindQuestion dialog(&fView);
    dialog.SetQuestionTable(fView.QuestionTable());
    if (DialogService().ExecDialog(dialog) != mrOK || dialog.QuestionNumber() == 0)
        return;
    // The found number becomes the current question and is opened by EditQuestion, so the usual
    // lock and rights rules apply to it.
    fView.SetCurrentQuestion(dialog.QuestionNumber());
    EditQuestion();
}

void TQuestionCommands::ShowColumns()
{
    // Done before the chooser opens, so widths the user has dragged are in the settings before the
    // columns can change.
    fView.SaveColumnWidths();
    std::unique_ptr<TfrmColumns> own;
    TfrmColumns *chooser = frmColumns;
    // Uses the program's shared chooser when it exists; otherwise a private one that lives until
    // the end of this method.
    if (!chooser) {
        own = std::make_unique<TfrmColumns>(&fView);
        chooser = own.get();
    }
    chooser->SetCalledFrom(cfQnChild);
    if (DialogService().ExecDialog(*chooser) != mrOK)
        return;
    // After Cancel the grid keeps its columns; they are emptied and built up again only after OK.
    fView.QuestionModel->SetColumns({});
    fView.RefreshData(nullptr);
    fView.SetActions();
}

// --- paste ------------------------------------------------------------------------------------------------------

void TQuestionCommands::PasteClipboard()
{
    fView.setEnabled(false);
    // Errors are caught here so that the lines after the block always enable the view again.
    try {
        PasteQuestions(fView.CurrentCategory(), QuestionClipboard());
    } catch (const std::exception &e) {
        fView.MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
    }
    fView.setEnabled(true);
    // Emptied after a failed paste too, so a second paste starts from nothing; the user has to cut
    // or copy again.
    QuestionClipboard().Clear();
    fView.RefreshData(nullptr);
}

// Also called through OnPasteQuestions with a list and category of the view's choosing. It does
// not clear the list, and exceptions go to the caller.
void TQuestionCommands::PasteQuestions(int toCategory, TDisplayQuestionList &questions)
{
    if (!fView.CurrentBank() || !fView.CurrentUser())
        return;
    TQuestionPaste paste(fView);
    paste.Run(toCategory, questions);
}

// --- find and replace -------------------------------------------------------------------------------------------

bool TQuestionCommands::ReplaceStep(TQuestion &question, double percent)
{
    // One question of a replace run: lock, read, replace, save. True means that its text was
    // changed and stored. The question passed in needs only bank, number and version, since its
    // content is read here.
    const QString q = Label();
    const int number = question.Number();
    const QString bank = question.BankName();
    auto lock = NewLock(bank, number);
    TLockGuard guard{lock.get(), lock->Obtain()};
    if (!guard.Held) {
        fView.MessageDlg(QStringLiteral("Cannot change ") + q + QStringLiteral(" number ") + QString::number(number) +
                             QStringLiteral(", it is being edited by another user (") + lock->Message() +
                             QStringLiteral(")"),
                         mtWarning, 0, mbOK);
        return false;
    }
    // Read under the lock: what another user saved a moment ago is what gets replaced in.
    if (!TQuestionStore::Load(question, bank, number, llAll, question.Version()))
        return false;
    bool changed = false;
    const TDefaults &d = *Defaults;
    // The flag comes back true when the text was altered. Without a match nothing is written, so
    // the question gets no new date or history line.
    question.FindReplace(d.FindText, d.ReplaceText, changed, TFindReplaceOptions(d.FindReplaceOptions));
    if (!changed) {
        SetStatus(Format(QStringLiteral("Processing %s %d (%.2f%%)"), {q, number, percent}));
        return false;
    }
    SetStatus(Format(QStringLiteral("Changing %s %d (%.2f%%)"), {q, number, percent}));
    const QString user = UserDescription();
    question.SetChanger(user);
    question.SetChangedDate(Date());
    // A fixed text instead of the comment prompt, which would otherwise appear for every question
    // of the run.
    question.AddChange(user, QStringLiteral("Automatic Text Replacement."));
    try {
        // Caught here, so a question that cannot be saved is reported and the run goes on with the
        // next one.
        SaveWhole(question);
    } catch (const std::exception &e) {
        fView.MessageDlg(q + QStringLiteral(" ") + QString::number(number) + QStringLiteral(" could not be saved:\n") +
                             QString::fromUtf8(e.what()),
                         mtError, 0, mbOK);
        return false;
    }
    Audit(Format(QStringLiteral("%s %d modified using automatic text replacement in %s '%s'"),
                 {q, number, Defaults->BankLabel, BankName()}));
    return true;
}

// Searches the questions of the grid, and with tag 1 or more also replaces in them, collecting the
// keys of the matches in FoundQuestions. Both modes share the dialog, the progress window and the
// loop; they differ in the replace bit and in whether ReplaceStep or a plain read handles a
// question.
void TQuestionCommands::FindReplaceText(int tag)
{
    TDefaults &d = *Defaults;
    const int replaceBit = 1 << 1;
    // The replace bit has the value 2. Options 36 become 38 for a replace, and 38 become 36 again
    // for a search; the other bits keep their state.
    d.FindReplaceOptions = tag >= 1 ? (d.FindReplaceOptions | replaceBit) : (d.FindReplaceOptions & ~replaceBit);
    const bool replace = tag >= 1;
    TUser *user = fView.CurrentUser();
    // Replace rewrites and saves every question it matches.
    if (replace && (!user || !user->Privileges().CanModifyQn))
        return;
    TfrmReplaceText dialog(&fView);
    if (DialogService().ExecDialog(dialog) != mrOK)
        return;
    // Read after the dialog has closed, so that options changed while it was open count for this
    // run.
    const int options = d.FindReplaceOptions;
    // Bit 5 keeps the earlier matches, and this run's are added to them; without it the list
    // starts empty.
    if (!HasOption(options, 5))
        FoundQuestions().Clear();
    const QString q = Label();

    // Holds row numbers, not question numbers. The loop compares them with positions in the
    // question list, so rows and list must be in the same order.
    QSet<int> selected;
    for (const QModelIndex &index : fView.lvQuestions->selectionModel()->selectedRows())
        selected.insert(index.row());
    struct TKey {
        QString Bank;
        int Number, Version;
    };
    // Copied before the run because the loop lets events through, and the view's entries may
    // change while it does.
    std::vector<TKey> keys;
    const int n = fView.QuestionList().Count();
    for (int p = 0; p < n; ++p) {
        const TDisplayQuestion *entry = fView.QuestionList().Items(p);
        keys.push_back({entry->BankName(), entry->Number(), entry->Version()});
    }

    fView.setEnabled(false);
    TfrmPleaseWait wait(&fView);
    wait.SetShowCancel(true);
    wait.SetText(replace ? QStringLiteral("Replacing Text, Please Wait...")
                         : QStringLiteral("Finding Text, Please Wait..."));
    wait.SetMaxValue(n);
    wait.Show();
    // A CancelCheck that has been set replaces the Cancel button of the progress window. The
    // fallback refers to the window, which lives until the method returns.
    const std::function<bool()> cancelled = CancelCheck ? CancelCheck : [&wait] { return wait.Cancelled(); };
    try {
        for (int p = 0; p < n; ++p) {
            // With bit 2 set only the selected rows are handled; the others still move the
            // progress bar on.
            if (!HasOption(options, 2) || selected.contains(p)) {
                const TKey &key = keys[std::size_t(p)];
                // The fifth of eight questions gives 5 * 100 / 8, shown as 62.50%.
                const double percent = double(p + 1) * 100.0 / double(n);
                // Mind the order: the constructor takes the version before the number, Load takes
                // the number first.
                TQuestion question(key.Bank, key.Version, key.Number);
                bool hit = false;
                if (replace) {
                    // ReplaceStep reads the question itself, under the lock, so it is not loaded
                    // here.
                    hit = ReplaceStep(question, percent);
                } else if (TQuestionStore::Load(question, key.Bank, key.Number, llAll, key.Version)) {
                    SetStatus(Format(QStringLiteral("Processing %s %d (%.2f%%)"), {q, key.Number, percent}));
                    // A search uses the replace code with an empty text and the replace bit off,
                    // only to learn whether there is a match. The question is a local copy that is
                    // never saved.
                    question.FindReplace(d.FindText, QString(), hit, TFindReplaceOptions(options & ~replaceBit));
                }
                // The list ignores duplicates, so a key kept from an earlier run is not entered
                // twice.
                if (hit)
                    FoundQuestions().Add(TDisplayQuestionList::Index(key.Bank, key.Number));
            }
            wait.SetValue(p + 1);
            // Events are handled at the 1st, 11th, 21st question and so on, so a click on Cancel
            // can take up to ten questions to work.
            if (p % 10 == 0) {
                DialogService().ProcessEvents();
                // The view may have been closed while events were handled; that ends the run just
                // as Cancel does.
                if (!fView.isVisible() || cancelled())
                    break;
            }
        }
    } catch (const std::exception &e) {
        // An exception that reaches this point ends the whole run; matches collected so far stay
        // in the list.
        fView.MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
    }
    wait.hide();
    SetStatus(QString());
    fView.setEnabled(true);

    // A view closed during the run gets neither a refresh nor a message.
    if (!fView.isVisible())
        return;
    // Refreshed before the message box appears, so the grid already shows the result behind it.
    fView.RefreshData(fView.SharedAction(replace ? QStringLiteral("actReplaceText") : QStringLiteral("actFindText")));
    if (FoundQuestions().IsEmpty())
        fView.MessageDlg(replace ? QStringLiteral("No replacements made.")
                                 : QStringLiteral("No ") + Pluralise(q) + QStringLiteral(" found."),
                         mtInformation, 0, mbOK);
}
