#pragma once
// What code below the program itself may ask of the main window, without depending on its class. The main
// window registers itself while it exists; nullptr at any other time.
//
// A docked view (a TfrmBaseChild) joins the main window through this: while it is the active view it binds the
// shared actions by name (Action) to its own handlers and enables them from the user's rights, shows its menu
// (Menu), has its toolbar styled (ConfigureToolbar), and tells the main window when its selection changed the
// current bank (SetCurrentBank, then SetActions).
#include <QString>

class QAction;
class QMenu;
class QWidget;
class TBank;

class IMainForm
{
public:
    virtual ~IMainForm() = default;
    virtual void EnableSideBarInteraction(bool enable) = 0;
    virtual void SetStatus(const QString &text) = 0;

    // One of the shared actions or menus by object name; nullptr when there is none of that name.
    virtual QAction *Action(const QString &name) const = 0;
    virtual QMenu *Menu(const QString &name) const = 0;
    // The program's toolbar look, for a view's toolbar.
    virtual void ConfigureToolbar(QWidget *bar) = 0;
    // The main window's own rules for its actions and menus, again for the current view, bank and user.
    virtual void SetActions() = 0;
    // Disables (hourglass) or enables the whole window around long work.
    virtual void EnableAll(bool enable) = 0;
    // The program's current bank. It belongs to the banks view; the main window only points at it.
    virtual TBank *CurrentBank() const = 0;
    virtual void SetCurrentBank(TBank *bank) = 0;
    // Opens the current bank in the questions view.
    virtual void OpenCurrentBank() = 0;
};

inline IMainForm *MainFormIntf = nullptr;

// The main window's status line, where there is a main window (not in the tests or the tools).
inline void SetMainStatus(const QString &text)
{
    if (MainFormIntf)
        MainFormIntf->SetStatus(text);
}
