#pragma once
// Opening a document "with the shell": the desktop's opener, for regular files only. Nothing is ever run through
// a command shell. Tests install their own launcher to see what would be opened.
#include <QString>

class IShellLauncher
{
public:
    virtual ~IShellLauncher() = default;
    // Hands an existing regular file to the desktop's opener; false when it was refused.
    virtual bool OpenDocument(const QString &fileName) = 0;
};

class TDesktopLauncher : public IShellLauncher
{
public:
    bool OpenDocument(const QString &fileName) override;
};

IShellLauncher &ShellLauncher();
// Installs a launcher (nullptr: the desktop's again) and returns the one replaced; not owned.
IShellLauncher *SetShellLauncher(IShellLauncher *launcher);
