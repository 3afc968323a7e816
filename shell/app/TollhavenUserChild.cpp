#include "TollhavenUserChild.h"

#include "Main.h"

#include <QToolBar>

TTollhavenUserChildForm::TTollhavenUserChildForm(QWidget *owner) : TfrmUserChild(owner) {}

void TTollhavenUserChildForm::SetShowToolbar(bool value)
{
    fShowToolbar = value;
    tbUser->setVisible(value);
}

void TTollhavenUserChildForm::SetShowToolbarCaptions(bool value)
{
    if (fShowToolbarCaptions == value)
        return;
    fShowToolbarCaptions = value;
    ConfigureToolbar();
}

void TTollhavenUserChildForm::ConfigureToolbar()
{
    if (frmMain)
        frmMain->ConfigureToolbar(tbUser);
    tbUser->setVisible(fShowToolbar);
}

void TTollhavenUserChildForm::showEvent(QShowEvent *event)
{
    TfrmUserChild::showEvent(event);
    ConfigureToolbar();
}
