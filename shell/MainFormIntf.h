#pragma once
// What code below the program itself may ask of the main window, without depending on its class. The main
// window registers itself while it exists; nullptr at any other time.
#include <QString>

class IMainForm
{
public:
    virtual ~IMainForm() = default;
    virtual void EnableSideBarInteraction(bool enable) = 0;
    virtual void SetStatus(const QString &text) = 0;
};

inline IMainForm *MainFormIntf = nullptr;
