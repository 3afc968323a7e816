#pragma once
// The editor's History page: the examination history of the question's statistics and the change history.
#include "bankui/QuestionEditPage.h"

class TQuestionEditHistoryPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditHistoryPage(TfrmQuestionEdit &editor);
};
