#pragma once
// The Export command of the examinations view and of the questions view. For an examination it loads the
// working copy's bank questions, decides which delivery-product export the examination allows, shows the export
// dialog and calls the chosen output's writer (ExportFormats.h) with the examination print for the outputs that
// print. Each output replaces its target only when it was written whole; completion is reported and audited only
// then.
#include "bankui/HigherWindows.h"
#include "exchange/QTIExportLogic.h"
#include "exchange/delivery/FerncastExport.h"

#include <QString>

class QWidget;
class TUser;

// What the working copy of an examination allows, from the styles of its questions in order, by the styles'
// traits: the first question's style is the reference; single correct answer and extended matching count as one
// style; a stem of several answers makes the file KTR's.
struct TExamExportStyles {
    TQuestionStyle Reference = qsNone;
    bool SameStyle = true;
    bool AllowQTI = true;
    bool EMI = false;
    int Count = 0;
    // Why QTI, or the exchange file, cannot take the examination, naming the first question that stops it;
    // empty while it can.
    QString NoQTIReason, NoExchangeReason;
    // which: the question as the user knows it ("Question 3").
    void Add(TQuestionStyle style, bool severalAnswers, const QString &which = QString());
    TExamType Type() const;

private:
    QString fReferenceQuestion;
};

class TExamExportDispatcher
{
public:
    TExamExportDispatcher(QWidget *parent, TUser *user) : fParent(parent), fUser(user) {}

    // The whole command for the examination; the view refreshes itself afterwards.
    void Run(int examNo);

    // Writes the exchange file with the dialog's questions, shows its messages (and the viewer with Shift held)
    // and audits it; false when nothing was written.
    bool ExportToFerncast(int examNo, const TStringListOf<TQuestion> *questions, const QString &fileName, bool emi,
                          TQuestionStyle style, bool hideCompleted, bool showViewer);

private:
    // The working copy printed into the output at file, without its completion message.
    TWorkOutcome PrintVersion(int examNo, TForcedOutput output, const QString &file, QStringList *exported);

    QWidget *fParent;
    TUser *fUser;
};

// The questions view's export window over the view's locked questions; its modal result.
int ExportQuestionsWindow(TQuestionExportRequest &request);
// The same window modal over owner (the selected-questions dialog), with whether a QTI package was written with
// its lock box on.
TQuestionExportOutcome ExportQuestionsWindow(QWidget *owner, TQuestionExportRequest &request);
