#include "platform/display/DisplayModes.h"

#include <cmath>

namespace qfm {

namespace {

int scaled(int millimetres, int pixels, int fromPixels)
{
    return int(std::lround(double(millimetres) * pixels / fromPixels));
}

} // namespace

ScreenSize screenSizeAfterSwitch(const ScreenSize &current, const std::optional<ScreenSize> &beforeFirstSwitch,
                                 int width, int height)
{
    // Computed from the remembered size, not step by step from the capture
    // mode: rounding in between would change the size by a millimetre.
    if (beforeFirstSwitch && beforeFirstSwitch->width == width && beforeFirstSwitch->height == height)
        return *beforeFirstSwitch;
    if (current.width > 0 && current.height > 0 && current.widthMm > 0 && current.heightMm > 0)
        return {width, height, scaled(current.widthMm, width, current.width),
                scaled(current.heightMm, height, current.height)};
    return {width, height, int(std::lround(width * 25.4 / 96)), int(std::lround(height * 25.4 / 96))};
}

} // namespace qfm
