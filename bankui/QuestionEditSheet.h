#pragma once
// The text panel of the Question page and every item page: the language (or person-sheet) tabs, the text or the
// hotspot picture, an item's keywords and categories, and the feedback or model answer. The editor moves it to the
// page being shown.
#include "bankui/QuestionEditPage.h"

class QSplitter;
class QTabBar;

class TQuestionEditSheetPanel : public TQuestionEditPage
{
public:
    explicit TQuestionEditSheetPanel(TfrmQuestionEdit &editor);

    QTabBar *tabLanguage = nullptr;
    QSplitter *splQuestion = nullptr;
    QWidget *pnlFeedback = nullptr;
    TOvCustomRichEdit *redQuestion = nullptr;
    TOvCustomRichEdit *redPosFeedback = nullptr;
    TOvCustomRichEdit *redNegFeedback = nullptr;
};
