#pragma once
// A question answered against a key with three scores (single correct answer, single and multiple true/false):
// what its styles share, a new one starting from no scores of its own and the same layout, comparing equal only to
// a text of its own class, is written once here.
#include "model/BaseQuestion.h"
#include "model/ThreeScores.h"

#include <cmath>

class TKeyedQuestion : public TBaseQuestion, public TThreeScores
{
public:
    using TBaseQuestion::TBaseQuestion;

    bool Compare(const TCustomBaseQuestion *other) const override;
    void CreateQuestion(const TQuestionBankDefaults *bank, int language) override;
    void GetDefaultScores(const TQuestionBankDefaults &bank) override { InheritScores(bank); }
    void SetDefaultScores(const TQuestionBankDefaults &bank) override { UnsetScores(bank); }

    float PassMark() const { return fPassMark; }
    void SetPassMark(float v) { fPassMark = v; }
    float EbelScore() const { return fEbelScore; }
    void SetEbelScore(float v) { fEbelScore = v; }
    float CCTScore() const { return fCCTScore; }
    void SetCCTScore(float v) { fCCTScore = v; }
    int Columns() const { return fColumns; }
    void SetColumns(int v) { fColumns = v; }
    int Layout() const { return fLayout; }
    void SetLayout(int v) { fLayout = v; }

protected:
    float fPassMark = NAN;
    float fEbelScore = NAN;
    float fCCTScore = NAN;
    std::int32_t fColumns = 0;
    std::int32_t fLayout = 0;
};
