/*
 * Fills an examination's working copy with questions loaded from a generated bank, saving the
 * examination first and then a row per question inside one transaction.
 */
#include "bench/exam/GeneratedExam.h"

#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "model/BaseQuestion.h"
#include "model/Item.h"
#include "model/LoadLevels.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "util/Exceptions.h"

void PlaceGeneratedExam(QSqlDatabase &db, TExam &exam, TRecordset &examRows, const QString &bank, int bankSize,
                        int questions)
{
    examRows.Append();
    exam.SaveToFile();
    auto rows = ExamTableRows(QStringLiteral("examqn"), exam.ExamNo());
    TTransaction transaction(db);
    int position = 1;
    for (int i = 0; i < questions; ++i) {
        TQuestion question;
        // Steps of seven spread the picks: i = 0, 1, 299 gives 1, 8, 2094 in a bank of 3,000.
        // Smaller banks wrap round, and a size divisible by 7 repeats questions after bankSize /
        // 7.
        const int number = 1 + (i * 7) % bankSize;
        if (!question.PartialLoadFromDatabase(bank, number, llAll, -1))
            throw EDatabaseError(QStringLiteral("bank question %1 does not load").arg(number));
        // At most the first three items are selected, before the question is handed to
        // AssignBankQn.
        if (TBaseQuestion *text = question.Text(Defaults->Language))
            for (int k = 0; k < int(text->Items().size()) && k < 3; ++k)
                if (auto *item = dynamic_cast<TItem *>(text->GetItem(k)))
                    item->SetExamStatus(estSelected);
        TExamQn qn(rows.get());
        qn.SetCurrentExam(&exam);
        qn.AssignBankQn(position, bank, &question);
        // Version -1 is the working copy, which the benchmark's row count filters on.
        qn.SetVersion(-1);
        rows->Append();
        qn.SaveToFile();
        // Where items count as questions, three placed items move position from 1 to 4; otherwise
        // it advances by one, also when no item was placed.
        position += QuestionStyleTraits(question.Style()).ItemsAreExamQuestions && qn.ExamItemCount() > 0
                        ? qn.ExamItemCount()
                        : 1;
    }
    transaction.Commit();
}
