#pragma once
// The base of the views docked in the main window. Each view reloads its data in RefreshData and binds the main
// window's shared actions in SetActions; the lock counter keeps a view from reacting while it rebuilds itself.
// A view with a toolbar names it in ViewToolbar; the main window hands every view the toolbar settings.
#include "shell/BaseForm.h"

class QToolBar;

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

    // The view's own toolbar; nullptr for a view without one.
    virtual QToolBar *ViewToolbar() const { return nullptr; }
    bool ShowToolbar() const { return fShowToolbar; }
    void SetShowToolbar(bool value);
    bool ShowToolbarCaptions() const { return fShowToolbarCaptions; }
    // A new value restyles the toolbar through the main window; the same value does nothing.
    void SetShowToolbarCaptions(bool value);
    // Styles the toolbar through the main window.
    void ConfigureToolbar();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int fLocked = 0;
    bool fShowToolbar = true;
    bool fShowToolbarCaptions = false;
};
