/*
 * Holds the checks and captions that the examination dialogs have in common. The functions keep no
 * state: they take the form for its message box and read the labels from Defaults at each call.
 * They show errors and move the focus but do not close the form; that is left to the caller, who
 * acts on the result.
 */
#include "exam/ExamFields.h"

#include "data/Defaults.h"
#include "exam/ExamChildLogic.h"
#include "shell/BaseForm.h"

#include <QLineEdit>

bool ReadNumberBox(TfrmBase &form, QLineEdit *edit, int &value, int low, int high)
{
    if (ParseWholeNumber(edit->text(), value, low, high))
        return true;
    // The second parse just picks the message. With limits 0 to 32767, "40000" is reported as out
    // of range and "12a" as no valid integer; so is 3000000000, which does not fit an int.
    bool isNumber = false;
    edit->text().trimmed().toInt(&isNumber);
    const QString text =
        isNumber ? QStringLiteral("%1 is not within %2 to %3.").arg(edit->text().trimmed()).arg(low).arg(high)
                 : QStringLiteral("'%1' is not a valid integer value").arg(edit->text());
    form.MessageDlg(text, mtError, 0, mbOK);
    edit->setFocus();
    edit->selectAll();
    return false;
}

bool AskRetryTakenNumber(TfrmBase &form, QLineEdit *edit, TMsgDlgType type)
{
    const QString text = QStringLiteral("%1 \"%2\" already exists.").arg(Defaults->ExamLabel, edit->text().trimmed());
    // Any answer but Retry counts as Cancel.
    if (form.MessageDlg(text, type, 0, mbRetry | mbCancel) != mrRetry)
        return false;
    edit->setFocus();
    edit->selectAll();
    return true;
}

int CheckTestQuestions(TfrmBase &form, int questions, int first, int count, QWidget *retryFocus)
{
    if (TestQuestionsFit(questions, first, count))
        return mrNone;
    const TDefaults &d = *Defaults;
    const int answer = form.MessageDlg(QStringLiteral("Incorrect number of ") + d.TestQnLabel + QStringLiteral(" ") +
                                           d.QuestionLabel + QStringLiteral("s."),
                                       mtError, 0, mbRetry | mbCancel);
    if (answer == mrRetry && retryFocus)
        retryFocus->setFocus();
    // Other answers are folded into mrCancel, so callers have three results to handle.
    return answer == mrRetry ? mrRetry : mrCancel;
}

QString TestQuestionsCaption()
{
    const TDefaults &d = *Defaults;
    return QStringLiteral("Number of ") + d.TestQnLabel + QStringLiteral(" ") + d.QuestionLabel + QStringLiteral("s");
}

QString FirstTestQuestionCaption()
{
    const TDefaults &d = *Defaults;
    return QStringLiteral("First ") + d.TestQnLabel + QStringLiteral(" ") + d.QuestionLabel;
}
