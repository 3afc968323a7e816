/*
 * Builds an examination from a bank's questions together with the matching statistics file.
 * PlaceSitting stores the examination, then walks the number range, and for each usable question
 * stores its place in the paper and appends a block of made-up answers. The blocks gather in one
 * writer while the questions are placed; the header goes into a second writer at the end, because
 * it states how many questions were placed. Both parts are joined into the returned bytes.
 */
#include "bench/common/ExamSitting.h"

#include "bench/common/ExamRows.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "model/BaseQuestion.h"
#include "model/LoadLevels.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/StyleVisitor.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "tests/exchange/statistics/StatsFileFixture.h"
#include "util/DateTime.h"

#include <functional>

QByteArray PlaceSitting(QSqlDatabase &db, const QString &bank, int examNo, const QString &name, int first, int last,
                        int questions, int candidates)
{
    auto exams = ExamTableRows(QStringLiteral("exams"), examNo);
    TExam exam(exams.get());
    exam.SetExamNo(examNo);
    exam.SetName(name);
    exam.SetExamDate(EncodeDate(2026, 6, 1));
    exams->Append();
    exam.SaveToFile();
    auto rows = ExamTableRows(QStringLiteral("examqn"), examNo);
    TExpWriter blocks;
    TTransaction transaction(db);
    int position = 0;
    for (int number = first; number <= last && position < questions; ++number) {
        TQuestion question;
        // A number that does not load, or has no text in the default language, is passed over
        // without using up a place.
        if (!question.PartialLoadFromDatabase(bank, number, llAll, -1))
            continue;
        const TBaseQuestion *text = question.Text(Defaults->Language);
        if (!text)
            continue;
        const int items = int(text->Items().size());
        // The blocks of the question's answers at its place in the paper (the counts of the thirds and of the
        // answers are shares of the candidates); the sitting sets only single-answer and true/false questions.
        std::function<void(int place)> answers;
        VisitEveryStyle(
            *text,
            [&](const TSCAQuestion &sca) {
                // The answer is copied here, as the visitor's argument need not outlive the visit.
                // The file takes the answer counted from 0, the question gives it counted from 1.
                answers = [&, items, answer = sca.Answer()](int place) {
                    blocks.Question(place, bank.toLatin1(), number, 1, 0, items, 12, 3, candidates);
                    blocks.SCAQuestion(place, answer - 1, 0.6f, 0.3f, 0.25f);
                    for (int i = 1; i <= items; ++i)
                        blocks.SCAItem(place, i, candidates / items, candidates / 10, candidates * 3 / 20,
                                       candidates / 20, 11, 0.1f, 55);
                };
            },
            [&](const TMTFQuestion &mtf) {
                // mtf is held by reference and belongs to question, so answers must be called
                // within the same turn of the loop. Of 200 candidates, 120, 70 and 10 go to the
                // item's three counts and add up to 200 again.
                answers = [&, items](int place) {
                    blocks.Question(place, bank.toLatin1(), number, 0, items, 0, 8, 2, candidates);
                    blocks.TFDQuestion(place, 0.4f);
                    for (int i = 0; i < items; ++i) {
                        const TMTFItem *item = mtf.MTFItem(i);
                        blocks.TFDItem(place, i, candidates, item ? item->Answer() : 1, candidates * 3 / 5,
                                       candidates * 7 / 20, candidates / 20, 0.6f);
                    }
                };
            },
            TNothingFor<TSTFQuestion, TEMQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
        // The styles that TNothingFor covers leave answers empty, and the question is skipped
        // before it takes a place.
        if (!answers)
            continue;
        // Counting here keeps the places consecutive from 1 and equal to the number of blocks,
        // which the file's header repeats.
        ++position;
        TExamQn qn(rows.get());
        qn.SetCurrentExam(&exam);
        qn.AssignBankQn(position, bank, &question);
        // Set after AssignBankQn so that -1 is the version that gets stored, the same one loaded
        // above.
        qn.SetVersion(-1);
        rows->Append();
        qn.SaveToFile();
        answers(position);
    }
    transaction.Commit();
    TExpWriter file;
    file.Header();
    // The date is the examination's own from above, written as text; the two must be changed
    // together.
    file.Exam(examNo, "01/06/2026", name.toLatin1(), position, false, "Bench", "", candidates);
    return file.Data + blocks.Data;
}
