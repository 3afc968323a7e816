#pragma once
// The scores of an answer marked against a key: correct, incorrect and void. A single correct answer, single and
// multiple true/false question, a true/false statement and an extended-matching stem each keep the three; an
// unset score (NaN) follows the bank's default.
#include "model/BaseQuestion.h"
#include "model/QnStats.h"

class TThreeScores
{
public:
    float Correct() const { return fCorrect; }
    void SetCorrect(float v) { fCorrect = v; }
    float Incorrect() const { return fIncorrect; }
    void SetIncorrect(float v) { fIncorrect = v; }
    float Void() const { return fVoid; }
    void SetVoid(float v) { fVoid = v; }

protected:
    // Unset: a new question or item follows the bank.
    void ClearScores() { fCorrect = fIncorrect = fVoid = NAN; }
    void InheritScores(const TQuestionBankDefaults &bank) { InheritBankScores(fCorrect, fIncorrect, fVoid, bank); }
    void UnsetScores(const TQuestionBankDefaults &bank) { UnsetBankScores(fCorrect, fIncorrect, fVoid, bank); }
    TAnswerScores Scores(int answers = 1) const { return TAnswerScores{fCorrect, fIncorrect, fVoid, answers}; }
    void SetScores(const TAnswerScores &scores)
    {
        fCorrect = scores.Correct;
        fIncorrect = scores.Incorrect;
        fVoid = scores.Void;
    }
    bool SameScores(const TThreeScores &other) const
    {
        return SameFloat(fCorrect, other.fCorrect) && SameFloat(fIncorrect, other.fIncorrect) &&
               SameFloat(fVoid, other.fVoid);
    }
    // The "correct", "incorrect" and "void" columns of the row.
    void ReadScores(const TRecordset &table)
    {
        fCorrect = ReadStatFloat(table, QStringLiteral("correct"));
        fIncorrect = ReadStatFloat(table, QStringLiteral("incorrect"));
        fVoid = ReadStatFloat(table, QStringLiteral("void"));
    }
    void WriteScores(TRecordset &table) const
    {
        WriteStatFloat(table, QStringLiteral("correct"), fCorrect);
        WriteStatFloat(table, QStringLiteral("incorrect"), fIncorrect);
        WriteStatFloat(table, QStringLiteral("void"), fVoid);
    }

    float fCorrect = 0;
    float fIncorrect = 0;
    float fVoid = 0;
};
