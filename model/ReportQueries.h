#pragma once
// What the two fixed reports about a bank's questions read: the questions used in N or more live examinations
// (with those examinations), and the questions one writer created in a date range.
#include "util/DateTime.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class TQuestion;

namespace Reports
{

// One use of a question (not the examination model's item).
struct TExamItem {
    int ExamNo = 0;
    QString ExamName;
    TDateTime ExamDate = 0;
    int ExamQnNo = 0; // the question's printed number in that examination
};

// One question of the first report, with its examinations keyed by the number as ten digits, so they come in
// numeric order and each examination counts once however many rows the question has in it.
struct TQuestionItem {
    QString BankName;
    int BankQnNo = 0;
    QString Title;
    std::map<QString, TExamItem> Exams;
};

// The current versions of the bank's questions used in at least minExams current, not deleted examinations.
std::vector<TQuestionItem> QuestionsInExams(const QString &bankName, int minExams);

struct TWriterReportOptions {
    QString WriterCode;
    TDateTime FromDate = 0; // dates only; the to-date counts as a whole day
    TDateTime ToDate = 0;
    bool QuestionTitle = false, Stage2Ref = false, CrossReference = false, ProofReadingQA = false, SyllabusQA = false,
         StructuralQA = false, Comment = false;
};

// The bank's current questions created by exactly that writer code within the dates, in order of creation day.
std::vector<std::unique_ptr<TQuestion>> WriterQuestions(const QString &bankName, const TWriterReportOptions &options);

} // namespace Reports
