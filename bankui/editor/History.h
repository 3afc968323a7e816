#pragma once
// The editor's History page: the examination history of the question's statistics and the change history.
#include "bankui/editor/Page.h"

class TQuestionEditHistoryPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditHistoryPage(TfrmQuestionEdit &editor);

    // The columns of the examination history by the settings, its rows in date order.
    void LoadHistory();
    // The rows sorted by a column: date (latest first), examination number or name.
    void SortHistory(int column);
    // Details (tag 1), Edit (2), Add (3) and a double click (0) on the examination history.
    void btnDetailsClick(int tag);
    void FillChangeHistory(const QStringList &lines);
    // The buttons in step with the selected row.
    void lvHistoryClick();

private:
    void btnDeleteClick();

    int fHistoryColumn = 0;
};
