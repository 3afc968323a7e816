#pragma once
// The editor's pages of notes about the question: Comments (with its associated documents), Review, Flags and the
// station's Materials.
#include "bankui/editor/Page.h"

class TQuestionEditCommentsPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditCommentsPage(TfrmQuestionEdit &editor);

private:
    // The documents' commands: opening and printing go to the desktop, adding and removing change only the list.
    void OpenDocument();
    void PrintDocument();
    void NewDocument();
    void RemoveDocument();
};

class TQuestionEditReviewPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditReviewPage(TfrmQuestionEdit &editor);
};

class TQuestionEditFlagsPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditFlagsPage(TfrmQuestionEdit &editor);
    // One check box per flag of the settings; the height they need, 0 when there are none.
    int BuildFlagBoxes();

    QWidget *pnlFlags = nullptr;
};

class TQuestionEditMaterialsPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditMaterialsPage(TfrmQuestionEdit &editor);
};
