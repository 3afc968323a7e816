#pragma once
// The users view as the main window docks it: the shared users view, whose toolbar takes the main window's look
// and follows the toolbar settings.
#include "shell/UserChild.h"

class TTollhavenUserChildForm : public TfrmUserChild
{
    Q_OBJECT
public:
    explicit TTollhavenUserChildForm(QWidget *owner = nullptr);

    bool ShowToolbar() const { return fShowToolbar; }
    void SetShowToolbar(bool value);
    bool ShowToolbarCaptions() const { return fShowToolbarCaptions; }
    void SetShowToolbarCaptions(bool value);
    // Styles the toolbar through the main window.
    void ConfigureToolbar();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fShowToolbar = true;
    bool fShowToolbarCaptions = false;
};
