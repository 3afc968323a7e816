#pragma once
// The text panel of the Question page and every item page: the language (or person-sheet) tabs, the text or the
// hotspot picture, an item's keywords and categories, and the feedback or model answer. The editor moves it to the
// page being shown.
#include "bankui/editor/Page.h"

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

    // One tab a language or person sheet, the first chosen; the strip shows when asked to.
    void ShowSheetTabs(const QStringList &captions, bool visible);
    // The item's keyword and category buttons follow the selection and the mode.
    void lbxItemCategoriesClick();
    // The item's two lists share the keyword panel's height.
    void splQuestionMoved();

private:
    // A keyword of the bank's, or of another item of the text, for the item.
    void btnAddItemKeywordClick();
};
