#pragma once
// Colours are stored as the integers older settings hold: 0x00BBGGRR for a plain colour, and a negative value
// (high byte 0xFF) for a system colour whose low byte is the index of a system colour role.
#include <QColor>

#include <cstdint>

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;

inline bool IsSystemColour(TColor colour)
{
    return colour < 0;
}

// A system colour becomes the current palette's colour of the matching role; clNone, clDefault and any other
// value outside the 24-bit range give an invalid QColor.
QColor TColorToQColor(TColor colour);
// Alpha is dropped; an invalid colour gives clNone.
TColor QColorToTColor(const QColor &colour);
