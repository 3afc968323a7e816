#pragma once
// The editor's Links page: the question's categories, keywords, linked and related questions.
#include "bankui/editor/Page.h"

class QListWidget;

class TQuestionEditLinksPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditLinksPage(TfrmQuestionEdit &editor);

    // The buttons in step with the lists' selections and the read-only mode.
    void UpdateLinkButtons();
    // A category the picker chooses, added to a list of categories (the question's or an item's) once.
    void AddCategoryTo(QListWidget *list);
    // The selected entries go; keepOne leaves a list its last entry.
    void DeleteSelected(QListWidget *list, bool keepOne);

private:
    void btnAddKeywordClick();
    // Adds the questions the user chooses, with the questions linked to them, to the linked or related list.
    void AddLinks(bool linked);
};
