#pragma once
// The questions of one examination version in order, with the bank questions they name for display and the
// sorted names of the sub-tests they use.
#include "model/DisplayQuestion.h"
#include "model/exam/ExamQn.h"
#include "util/StringList.h"
#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TExam;
class TRecordset;

class TExamQnList
{
public:
    TExamQnList();
    ~TExamQnList();
    TExamQnList(const TExamQnList &) = delete;
    TExamQnList &operator=(const TExamQnList &) = delete;

    // The rows of the examination's version (Exam's Version) in number order, each question with its items.
    void Fill();
    // The questions of the table's rows from its first, with the item rows of the version attached by position.
    // Raises EExamError for a row that does not hold a position of its version.
    void Fill(TRecordset *table, int examNo, const std::function<void(TExamQn *)> &beforeLoad, int version);
    // The bank questions the version names, each once, with the options plus categories, items, objectives and
    // bank; every question then takes its bank question's sub-tests.
    void FillBankQuestions(int examNo, int version, TDisplayQuestionOptions options);
    TDisplayQuestion *FindBankQuestion(const TExamQn *question) const;
    // The place of the question's bank question in BankQuestions, -1 when the bank no longer holds it; the entry
    // is not made into a question.
    int BankQuestionIndex(const TExamQn *question) const;

    void Clear();
    int Count() const { return int(fItems.size()); }
    TExamQn *Items(int index) const { return fItems.at(size_t(index)).get(); }
    void Add(std::unique_ptr<TExamQn> question)
    {
        fItems.push_back(std::move(question));
        fWhole.reset();
    }

    TExam *Exam() const { return fExam; }
    void SetExam(TExam *exam) { fExam = exam; }
    const QSqlDatabase &Connection() const { return fConnection; }
    void SetConnection(const QSqlDatabase &db);
    TDisplayQuestionList &BankQuestions() { return *fBankQuestions; }
    const TStringList &SubTests() const { return fSubTests; }

private:
    TExam *fExam = nullptr;
    QSqlDatabase fConnection;
    std::vector<std::unique_ptr<TExamQn>> fItems;
    // The rows the questions were read from; the questions stay bound to them.
    std::unique_ptr<TRecordset> fRows;
    // The examination and version whose every row the list holds, as Fill read them.
    std::optional<std::pair<int, int>> fWhole;
    std::unique_ptr<TDisplayQuestionList> fBankQuestions;
    // The first entry of each bank question in fBankQuestions as FillBankQuestions left it, by the bank's case-folded
    // name and the number: the sorted list's own search compares every key by the locale's collation.
    QHash<QPair<QString, int>, int> fBankQuestionIndex;
    TStringList fSubTests;
};
