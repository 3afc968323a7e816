#include "shell/BaseChildForm.h"

#include "shell/MainFormIntf.h"

#include <QToolBar>

TfrmBaseChild::TfrmBaseChild(QWidget *owner) : TfrmBase(owner) {}

void TfrmBaseChild::RefreshData(QObject *) {}

void TfrmBaseChild::SetActions() {}

void TfrmBaseChild::EndLock()
{
    if (fLocked > 0)
        --fLocked;
}

void TfrmBaseChild::Embed(QWidget *dockSite, int)
{
    if (dockSite)
        TfrmBase::Embed(dockSite);
}

void TfrmBaseChild::SetShowToolbar(bool value)
{
    fShowToolbar = value;
    if (QToolBar *bar = ViewToolbar())
        bar->setVisible(value);
}

void TfrmBaseChild::SetShowToolbarCaptions(bool value)
{
    if (fShowToolbarCaptions == value)
        return;
    fShowToolbarCaptions = value;
    ConfigureToolbar();
}

void TfrmBaseChild::ConfigureToolbar()
{
    QToolBar *bar = ViewToolbar();
    if (!bar)
        return;
    if (MainFormIntf)
        MainFormIntf->ConfigureToolbar(bar);
    bar->setVisible(fShowToolbar);
}

void TfrmBaseChild::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    ConfigureToolbar();
}
