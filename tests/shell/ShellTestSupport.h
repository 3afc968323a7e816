#pragma once
// Helpers of the shell tests: screenshots under the build folder and a launcher that records what it opened.
#include "shell/ShellLauncher.h"

#include <QDir>
#include <QStringList>
#include <QWidget>

namespace shelltest
{

// Saves the widget as it looks under the build folder's screenshots/ (not part of the sources).
inline bool SaveScreenshot(QWidget &widget, const QString &name)
{
    const QString folder = QStringLiteral(TH_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    return widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class TRecordingLauncher : public IShellLauncher
{
public:
    explicit TRecordingLauncher(bool accept = true) : fAccept(accept), fPrevious(SetShellLauncher(this)) {}
    ~TRecordingLauncher() override { SetShellLauncher(fPrevious); }
    bool OpenDocument(const QString &fileName) override
    {
        Opened << fileName;
        return fAccept;
    }
    QStringList Opened;

private:
    bool fAccept;
    IShellLauncher *fPrevious;
};

} // namespace shelltest
