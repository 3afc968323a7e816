/*
 * Compares keyed questions only within the same exact class, and resets a new one to unset scores,
 * one column and layout 0.
 */
#include "model/KeyedQuestion.h"

#include <typeinfo>

bool TKeyedQuestion::Compare(const TCustomBaseQuestion *other) const
{
    return other && typeid(*other) == typeid(*this) && TBaseQuestion::Compare(other);
}

void TKeyedQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TBaseQuestion::CreateQuestion(bank, language);
    ClearScores();
    fPassMark = NAN;
    fEbelScore = NAN;
    fCCTScore = NAN;
    fColumns = 1;
    fLayout = 0;
}
