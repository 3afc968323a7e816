#pragma once
// The users view as the main window docks it: the shared users view, whose toolbar takes the main window's look
// and follows the toolbar settings.
#include "shell/UserChild.h"

class TTollhavenUserChildForm : public TfrmUserChild
{
    Q_OBJECT
public:
    explicit TTollhavenUserChildForm(QWidget *owner = nullptr);

    QToolBar *ViewToolbar() const override { return tbUser; }
};
