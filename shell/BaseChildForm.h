#pragma once
// The base of the views docked in the main window. Each view reloads its data in RefreshData and binds the main
// window's shared actions in SetActions; the lock counter keeps a view from reacting while it rebuilds itself.
#include "shell/BaseForm.h"

class TfrmBaseChild : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseChild(QWidget *owner = nullptr);

    virtual void RefreshData(QObject *sender);
    virtual void SetActions();

    void BeginLock() { ++fLocked; }
    // Never below 0.
    void EndLock();
    bool IsLocked() const { return fLocked > 0; }

    using TfrmBase::Embed;
    // Docks the form into dockSite, filling it without a border; side is not used.
    void Embed(QWidget *dockSite, int side);

private:
    int fLocked = 0;
};
