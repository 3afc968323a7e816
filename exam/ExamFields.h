#pragma once
// What the examination dialogs share: reading a number box (a refusal is shown and the box focused), the check
// of an examination number that is taken, and the test-question count check with its Retry/Cancel answer.
#include "shell/DialogService.h"

#include <QString>

class QLineEdit;
class QWidget;
class TfrmBase;

// False, with the error shown and the box focused, unless the box holds a whole number from low to high.
bool ReadNumberBox(TfrmBase &form, QLineEdit *edit, int &value, int low, int high);
// `%s "%s" already exists.` asked with Retry and Cancel: true for Retry (the box is focused).
bool AskRetryTakenNumber(TfrmBase &form, QLineEdit *edit, TMsgDlgType type);
// The "Incorrect number of ..." error with Retry and Cancel when the test questions do not fit; the answer's
// modal result, mrNone when they fit.
int CheckTestQuestions(TfrmBase &form, int questions, int first, int count, QWidget *retryFocus);
// "Number of " + the question label + "s" and the other test-question captions.
QString TestQuestionsCaption();
QString FirstTestQuestionCaption();
