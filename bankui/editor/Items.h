#pragma once
// The item panel under the text of the Question page and every item page: what each style keeps per item (the
// answer, omit, an extended-matching item's answers and scores, an essay part's marks, a station item's responses
// and borders), one page per style.
#include "bankui/editor/Page.h"

class QHBoxLayout;
class QStackedWidget;

class TQuestionEditItemPanel : public TQuestionEditPage
{
public:
    explicit TQuestionEditItemPanel(TfrmQuestionEdit &editor);

    QStackedWidget *pgcItems = nullptr;

    // Single or multiple answers of an extended-matching item: the answer edit or the responses button.
    void rbEMMultipleCorrectClick();
    // The responses dialog of extended-matching item n.
    void EditResponses(int n);
    // The rectangle of the single-correct item shown (the first on the Question page) on the question's picture.
    void btnHotspotClick();

private:
    void btnEMItemScoresClick();
    // The layout dialog: columns, placement and whether the items are hotspots.
    void btnSCALayoutClick();
    QHBoxLayout *AddItemPage(const QString &name);
    void BuildStationItem();
};
