#pragma once
// The questions view's commands that change questions: add, edit or view in the question editor, duplicate,
// delete and undelete, find by number, the column chooser, paste, and find and replace across the listed
// questions. Every command that writes a question takes its "qn" lock first and reads the question after, so
// that another user's save in between is never overwritten; history and audit lines follow a successful save,
// and a failed save is shown with the editor's data kept for another try.
#include "model/QuestionStore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSqlDatabase;
class TDisplayQuestionList;
class TfrmQuestionChild;
class TLock;
class TQuestion;

class TQuestionCommands
{
public:
    explicit TQuestionCommands(TfrmQuestionChild &view);
    ~TQuestionCommands();
    TQuestionCommands(const TQuestionCommands &) = delete;
    TQuestionCommands &operator=(const TQuestionCommands &) = delete;

    // Offers the commands to the view's shared actions and its drop on the category pane.
    void Register();

    void AddQuestion();
    void EditQuestion();
    void DuplicateQuestion();
    void DeleteQuestions();
    void UndeleteQuestion();
    void FindQuestion();
    void ShowColumns();
    // Pastes the clipboard into the listed category, then empties the clipboard.
    void PasteClipboard();
    void PasteQuestions(int toCategory, TDisplayQuestionList &questions);
    // Tag 0 finds, 1 or more replaces.
    void FindReplaceText(int tag);

    // Asked between the questions of a find or replace run; true stops the run. The run's please-wait window
    // with its Cancel button answers unless a test puts its own check here.
    std::function<bool()> CancelCheck;

    // The current version of a question's row, read fresh: positioned on it when it exists, empty otherwise.
    static std::unique_ptr<TRecordset> QuestionRow(const QString &bank, int number)
    {
        return TQuestionStore::Row(bank, number);
    }

private:
    QString Label() const;
    QString BankName() const;
    QString UserDescription() const;
    void SetStatus(const QString &text) const;
    void Audit(const QString &text) const;
    // The "qn" edit lock of a question for the view's user, not yet taken.
    std::unique_ptr<TLock> NewLock(const QString &bank, int number) const;
    // Saves the whole question into the view's bank, replacing its current row or adding one.
    void SaveWhole(TQuestion &question) const;
    // Runs the editor until it is cancelled or what it returned has been saved; false after Cancel. When the
    // question's lock is lost while the editor is open, the user is told at once and OK no longer saves. A save
    // that someone else's overtook offers a reload (the question is read again, reloaded is told, and the editor
    // opens on it), keeping the work as a new question (then saved under a new number), or going back to the work.
    bool RunEditor(TQuestion &question, bool newQuestion, bool readOnly, TLock *lock,
                   const std::function<void(TQuestion &)> &beforeSave,
                   const std::function<void(const TQuestion &)> &reloaded = {});
    void SaveCategoryPane() const;
    bool ReplaceStep(TQuestion &question, double percent);

    TfrmQuestionChild &fView;
};
