/*
 * Works out an examination's Angoff score from the pass marks of its bank questions. Each
 * calculation reloads the examination's rows and their bank questions, looks up one pass mark per
 * row and adds up the usable ones. Rows without a usable pass mark leave a message instead, and a
 * single message is enough to make the calculation report failure.
 */
#include "exam/ExamSummary.h"

#include "data/Defaults.h"
#include "data/ExamKey.h"
#include "data/dmTHADOData.h"
#include "model/DisplayQuestion.h"
#include "model/QuestionStyleFactory.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQnList.h"
#include "shell/ViewFile.h"
#include "util/SysUtils.h"

#include <cmath>

TExamSummary::TExamSummary(TExam *exam) : fExam(exam), fList(std::make_unique<TExamQnList>()) {}

TExamSummary::~TExamSummary() = default;

bool TExamSummary::Calculate(bool quiet)
{
    fAngoff = 0;
    fCounted = 0;
    fMessages.Clear();
    if (!fExam)
        return false;
    const TDefaults &d = *Defaults;
    fList->SetConnection(MainConnection());
    fList->SetExam(fExam);
    fList->Fill();
    fList->FillBankQuestions(fExam->ExamNo(), fExam->Version(), TDisplayQuestionOptions{dqoDetails, dqoItems});
    double sum = 0;
    for (int i = 0; i < fList->Count(); ++i) {
        const TExamQn *qn = fList->Items(i);
        const int position = ExamKey::Position(qn->ExamQnNo());
        const TDisplayQuestion *bankQn = fList->FindBankQuestion(qn);
        // A question whose bank question or statistics are gone cannot be counted; say so rather than pass over it.
        if (!bankQn) {
            fMessages.Add(Format(QStringLiteral("For %s %s %d the bank question was not found."),
                                 {d.ExamLabel, d.QuestionLabel, position}));
            continue;
        }
        // Where items count as examination questions, the one-based item number becomes a
        // zero-based index: item 3 looks up 2. Other rows look up -1, no single item.
        const int item = QuestionStyleTraits(bankQn->Style()).ItemsAreExamQuestions && qn->BankItemNo() > 0
                             ? qn->BankItemNo() - 1
                             : -1;
        const TDisplayStatsItem *stats = bankQn->DisplayStats().Find(item);
        // Missing statistics become NaN so that they share the branch of an unset pass mark.
        const float value = stats ? stats->PassMark() : NAN;
        if (std::isnan(value)) {
            // An unset pass mark has no value to show.
            fMessages.Add(Format(QStringLiteral("For %s %s %d Pass Mark is not defined."),
                                 {d.ExamLabel, d.QuestionLabel, position}));
            continue;
        }
        if (value == 0) {
            fMessages.Add(Format(QStringLiteral("For %s %s %d Pass Mark is not defined: %f"),
                                 {d.ExamLabel, d.QuestionLabel, position, double(value)}));
            continue;
        }
        // This comes after the checks above, so an ignored test question without a pass mark still
        // adds a message.
        if (fIgnoreTestQn && qn->TestQn())
            continue;
        sum += value;
        ++fCounted;
    }
    // Marks 0.5 and 0.7 give 0.6 with AngoffMean set and 1.2 without it. With nothing counted the
    // sum, 0, is taken, which avoids a division by zero.
    fAngoff = float(fCounted > 0 && d.AngoffMean ? sum / fCounted : sum);
    if (fCounted == 0)
        fMessages.Add(QStringLiteral("None of the ") + d.QuestionLabel + QStringLiteral("s in the ") + d.ExamLabel +
                      QStringLiteral(" have Pass Mark filled in."));
    // Quiet suppresses only the viewer; the messages are kept and the result is the same.
    if (!quiet && fMessages.Count() > 0) {
        // The pass mark box keeps what it held: the user is told first that no score was put there.
        TStringList shown;
        shown.Add(QStringLiteral("The Angoff Score was not calculated."));
        shown.Add(QString());
        shown.AddStrings(fMessages);
        ShowStringsInViewer(shown, QStringLiteral("Calculate Angoff Score"), QString());
    }
    return fMessages.Count() == 0;
}
