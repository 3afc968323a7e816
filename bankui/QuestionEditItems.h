#pragma once
// The item panel under the text of the Question page and every item page: what each style keeps per item (the
// answer, omit, an extended-matching item's answers and scores, an essay part's marks, a station item's responses
// and borders), one page per style.
#include "bankui/QuestionEditPage.h"

class QHBoxLayout;
class QStackedWidget;

class TQuestionEditItemPanel : public TQuestionEditPage
{
public:
    explicit TQuestionEditItemPanel(TfrmQuestionEdit &editor);

    QStackedWidget *pgcItems = nullptr;

private:
    QHBoxLayout *AddItemPage(const QString &name);
    void BuildStationItem();
};
