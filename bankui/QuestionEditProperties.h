#pragma once
// The editor's Properties page: number, title, synopsis, the course, skill, subject and objective (single values or
// the objectives list), cross reference, status and the locks.
#include "bankui/QuestionEditPage.h"

class TQuestionEditPropertiesPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditPropertiesPage(TfrmQuestionEdit &editor);
};
