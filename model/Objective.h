#pragma once
// Course objectives: the common base of the objective classes, and the four-level hierarchy of the older back
// end (domain, subject, exam type, objective). Those older tables are not part of the SQL schema; the classes
// stay so that a bank's domain list and the callers that walk it keep working on what is in memory.
#include "util/StringList.h"
#include "util/TypedStringList.h"

#include <QString>

#include <memory>

class TovDataset;

class TObjectiveElement
{
public:
    TObjectiveElement() = default;
    TObjectiveElement(const TObjectiveElement &) = delete;
    TObjectiveElement &operator=(const TObjectiveElement &) = delete;
    virtual ~TObjectiveElement() = default;

    virtual bool LoadFromFile(TovDataset *dataset) = 0;
    virtual bool SaveToFile(TovDataset *dataset) = 0;
    virtual void Assign(const TObjectiveElement *other);
    // Locates the row whose "number" equals this number; False for no dataset.
    bool Find(TovDataset *dataset, int number);

    bool Deleted() const { return fDeleted; }
    void SetDeleted(bool v) { fDeleted = v; }
    const QString &Name() const { return fName; }
    void SetName(const QString &v) { fName = v; }
    int Number() const { return fNumber; }
    void SetNumber(int v) { fNumber = v; }
    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &v) { fBankName = v; }

protected:
    // The common columns bank, number and the deleted flag ("T"/"F"; T, t, Y or y read as True).
    void ReadCommon(TovDataset *dataset);
    void WriteCommon(TovDataset *dataset) const;

    bool fDeleted = false;
    QString fName;
    int fNumber = 0;
    QString fBankName;
};

// A Boolean held in a one-character column: True for a first character T, t, Y or y.
bool CharColumnIsTrue(const QString &text);

class TObjective : public TObjectiveElement
{
public:
    TObjective();
    ~TObjective() override;
    bool LoadFromFile(TovDataset *dataset) override;
    bool SaveToFile(TovDataset *dataset) override;
    // Only Exam and Percent besides the base fields.
    void Assign(const TObjectiveElement *other) override;

    int Exam() const { return fExam; }
    void SetExam(int v) { fExam = v; }
    const QString &ExamName() const { return fExamName; }
    void SetExamName(const QString &v) { fExamName = v; }
    float Percent() const { return fPercent; }
    void SetPercent(float v) { fPercent = v; }
    TStringList &Questions() { return fQuestions; }

private:
    int fExam = 0;
    QString fExamName;
    float fPercent = 0;
    TStringList fQuestions;
};

namespace Objective
{

class TExamType : public TObjectiveElement
{
public:
    TExamType();
    ~TExamType() override;
    bool LoadFromFile(TovDataset *dataset) override;
    bool SaveToFile(TovDataset *dataset) override;
    void Assign(const TObjectiveElement *other) override;

    int Subject() const { return fSubject; }
    void SetSubject(int v) { fSubject = v; }
    TStringListOf<TObjective> &Objectives() { return fObjectives; }
    const TStringListOf<TObjective> &Objectives() const { return fObjectives; }

private:
    int fSubject = 0;
    TStringListOf<TObjective> fObjectives{true};
};

} // namespace Objective

class TSubject : public TObjectiveElement
{
public:
    TSubject();
    ~TSubject() override;
    bool LoadFromFile(TovDataset *dataset) override;
    bool SaveToFile(TovDataset *dataset) override;
    void Assign(const TObjectiveElement *other) override;

    float Percent() const { return fPercent; }
    void SetPercent(float v) { fPercent = v; }
    int Domain() const { return fDomain; }
    void SetDomain(int v) { fDomain = v; }
    TStringListOf<Objective::TExamType> &Exams() { return fExams; }
    const TStringListOf<Objective::TExamType> &Exams() const { return fExams; }

private:
    float fPercent = 0;
    int fDomain = 0;
    TStringListOf<Objective::TExamType> fExams{true};
};

class TDomain : public TObjectiveElement
{
public:
    TDomain();
    ~TDomain() override;
    bool LoadFromFile(TovDataset *dataset) override;
    bool SaveToFile(TovDataset *dataset) override;
    void Assign(const TObjectiveElement *other) override;

    TStringListOf<TSubject> &Subjects() { return fSubjects; }
    const TStringListOf<TSubject> &Subjects() const { return fSubjects; }

private:
    TStringListOf<TSubject> fSubjects{true};
};
