#include "data/Colours.h"

#include <QGuiApplication>
#include <QPalette>

namespace
{

// System colour indexes as the stored values number them, with the palette role that plays that part here.
QPalette::ColorRole RoleOf(int index, QPalette::ColorGroup &group)
{
    group = QPalette::Active;
    switch (index) {
    case 1:  // desktop
    case 4:  // menu
    case 15: // button face
    case 22: // 3-D light
        return QPalette::Button;
    case 5: // window
        return QPalette::Base;
    case 6:  // window frame
    case 16: // button shadow
        return QPalette::Mid;
    case 7: // menu text
    case 8: // window text
        return QPalette::Text;
    case 9:  // caption text
    case 14: // highlight text
        return QPalette::HighlightedText;
    case 17: // grey text
        group = QPalette::Disabled;
        return QPalette::Text;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // 3-D dark shadow
        return QPalette::Shadow;
    case 23: // info text
        return QPalette::ToolTipText;
    case 24: // info background
        return QPalette::ToolTipBase;
    case 2:  // active caption
    case 13: // highlight
    case 26: // hot light
        return QPalette::Highlight;
    default:
        return QPalette::Window;
    }
}

} // namespace

QColor TColorToQColor(TColor colour)
{
    if (IsSystemColour(colour)) {
        QPalette::ColorGroup group;
        const QPalette::ColorRole role = RoleOf(colour & 0xFF, group);
        const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette();
        return palette.color(group, role);
    }
    if (colour > 0xFFFFFF)
        return QColor();
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

TColor QColorToTColor(const QColor &colour)
{
    if (!colour.isValid())
        return clNone;
    const QColor rgb = colour.toRgb();
    return static_cast<TColor>(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}
