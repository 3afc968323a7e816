/*
 * Fits the shared users view into the main window. The toolbar is styled by frmMain at each show
 * and whenever the captions setting changes, while its visibility follows fShowToolbar.
 */
#include "shell/app/TollhavenUserChild.h"

#include "shell/app/Main.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolBar>

TTollhavenUserChildForm::TTollhavenUserChildForm(QWidget *owner) : TfrmUserChild(owner)
{
    // The grid fills the view: no row numbers, the user name takes the rest of the width.
    dbgUsers->verticalHeader()->hide();
    dbgUsers->horizontalHeader()->setStretchLastSection(true);
    dbgUsers->horizontalHeader()->setDefaultSectionSize(200);
    dbgUsers->setAlternatingRowColors(true);
}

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
    // Without a main window the toolbar keeps its present look.
    if (frmMain)
        frmMain->ConfigureToolbar(tbUser);
    // Comes after the styling, so that fShowToolbar has the last word on visibility.
    tbUser->setVisible(fShowToolbar);
}

void TTollhavenUserChildForm::showEvent(QShowEvent *event)
{
    TfrmUserChild::showEvent(event);
    ConfigureToolbar();
}
