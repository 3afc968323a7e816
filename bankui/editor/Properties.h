#pragma once
// The editor's Properties page: number, title, synopsis, the course, skill, subject and objective (single values or
// the objectives list), cross reference, status and the locks.
#include "bankui/editor/Page.h"

class TQuestionEditPropertiesPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditPropertiesPage(TfrmQuestionEdit &editor);

    // The objectives as the settings keep them: the list with its level headings, or single values.
    void LoadObjectives();
    // The list of the question's objective chains, one row each.
    void LoadObjectivesList();
    // Delete follows the selected row.
    void lvObjectivesClick();

private:
    void btnAddObjectiveClick();
    void btnDeleteObjectiveClick();
};
