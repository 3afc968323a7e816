#pragma once
// The editor's Options page: the options of an extended-matching question, one numbered rich edit a row, with the
// commands that add, delete and move them and keep their count in step with the count box.
#include "bankui/editor/Page.h"

class TQuestionEditOptionsPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditOptionsPage(TfrmQuestionEdit &editor);

    // Appends the row of option `number`: its number label and rich edit.
    void AddOptionRow(int number, const QString &numberText);
    void AddOption();
    // Asks first; option n goes with its responses.
    void DeleteOption(int n);
    void MoveOption(int n, bool up);
    // The option rows again from the options of the settings text, focusing option `focus`.
    void RebuildOptionRows(int focus);
    // The options (and the responses of multi-answer items) in step with the editor's option count.
    void SyncOptionCount();

    QWidget *pnlOptions = nullptr;

private:
    void seOptionsChange(int value);
    void chkOptionsOnPictureClick();
};
