#pragma once
// The Angoff score of an examination: the sum (or, as the settings ask, the mean) of the pass marks recorded for
// its questions' bank questions. What could not be counted is reported, so a score over fewer questions than the
// examination holds is never taken as complete.
#include "util/StringList.h"

#include <memory>

class TExam;
class TExamQnList;

class TExamSummary
{
public:
    explicit TExamSummary(TExam *exam);
    ~TExamSummary();
    TExamSummary(const TExamSummary &) = delete;
    TExamSummary &operator=(const TExamSummary &) = delete;

    // True when every question had a pass mark; not quiet shows the messages in the text viewer.
    bool Calculate(bool quiet);

    TExam *Exam() const { return fExam; }
    bool IgnoreTestQn() const { return fIgnoreTestQn; }
    void SetIgnoreTestQn(bool value) { fIgnoreTestQn = value; }
    float Angoff() const { return fAngoff; }
    int Counted() const { return fCounted; }
    const TStringList &Messages() const { return fMessages; }

private:
    TExam *fExam;
    bool fIgnoreTestQn = false;
    float fAngoff = 0;
    int fCounted = 0;
    TStringList fMessages;
    std::unique_ptr<TExamQnList> fList;
};
