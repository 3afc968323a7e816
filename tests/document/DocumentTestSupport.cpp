/*
 * Grabs a widget as drawn into a PNG, making its folder first, and returns whether saving
 * succeeded.
 */
#include "tests/document/DocumentTestSupport.h"

#include <QDir>

namespace doctest
{

bool SaveScreenshot(QWidget &widget, const QString &name)
{
    const QString folder = QStringLiteral(TH_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    return widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace doctest
