#include "shell/BaseChildForm.h"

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
