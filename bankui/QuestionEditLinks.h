#pragma once
// The editor's Links page: the question's categories, keywords, linked and related questions.
#include "bankui/QuestionEditPage.h"

class TQuestionEditLinksPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditLinksPage(TfrmQuestionEdit &editor);

    // The buttons in step with the lists' selections and the read-only mode.
    void UpdateLinkButtons();

private:
    void btnAddKeywordClick();
    // Adds the questions the user chooses, with the questions linked to them, to the linked or related list.
    void AddLinks(bool linked);
};
