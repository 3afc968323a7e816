#pragma once
// The editor's Links page: the question's categories, keywords, linked and related questions.
#include "bankui/QuestionEditPage.h"

class TQuestionEditLinksPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditLinksPage(TfrmQuestionEdit &editor);
};
