#pragma once
// The print command of an examination version as the windows run it: the print-options dialog (skipped for
// the forced delivery modes), the walk (ExamPrint.h) with the window disabled, then what the walk has to say,
// the preview or the printer, the offer to open the document written and the closing message.
#include "exam/ExamPrint.h"

class IPrompts;
class QWidget;

// False when nothing was written or shown; the reason has been told.
bool PrintExamVersion(QWidget *parent, const QString &userName, TExamPrintRequest &request);

// What a print walk left to say and show, told through the prompts: its notes, then the preview or the
// printer, the offer to open the one document written, and the closing message.
void ReportPrintOutcome(TPrintOutcome &outcome, IPrompts &prompts);
