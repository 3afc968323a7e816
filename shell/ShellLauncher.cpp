/*
 * Sends a document to the installed launcher, or without one to a static desktop launcher that
 * passes the path to QDesktopServices as a file URL.
 */
#include "shell/ShellLauncher.h"

#include <QDesktopServices>
#include <QUrl>

namespace
{
IShellLauncher *gLauncher = nullptr;
}

bool TDesktopLauncher::OpenDocument(const QString &fileName)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

IShellLauncher &ShellLauncher()
{
    static TDesktopLauncher desktop;
    return gLauncher ? *gLauncher : desktop;
}

IShellLauncher *SetShellLauncher(IShellLauncher *launcher)
{
    IShellLauncher *previous = gLauncher;
    gLauncher = launcher;
    return previous;
}
