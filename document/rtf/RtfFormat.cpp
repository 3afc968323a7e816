/*
 * Converts pixels to whole twips, rounding halves away from zero.
 */
#include "document/rtf/RtfFormat.h"

#include <cmath>

namespace rtf
{

int PixelsToTwips(double pixels)
{
    return int(std::lround(pixels * kTwipsPerPixel));
}

} // namespace rtf
