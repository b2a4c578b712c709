// The screen's modes on the tests' X server, added through XRandR as the
// user would with the xrandr tool.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

// Last: the X headers define macros (None, Status, ...) that clash with
// names of other headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace qfm::test {

// Adds an 800 x 600 mode at 60 Hz to the screen's output, as a user would
// with the xrandr tool.
inline void addMode800(Display *display)
{
    const Window root = DefaultRootWindow(display);
    XRRScreenResources *res = XRRGetScreenResources(display, root);
    ASSERT_NE(res, nullptr);
    for (int i = 0; i < res->nmode; ++i) {
        if (res->modes[i].width == 800 && res->modes[i].height == 600) {
            XRRFreeScreenResources(res);
            return;
        }
    }
    char name[] = "800x600_60";
    XRRModeInfo info;
    std::memset(&info, 0, sizeof info);
    info.width = 800;
    info.height = 600;
    info.dotClock = 38250000;
    info.hSyncStart = 832;
    info.hSyncEnd = 912;
    info.hTotal = 1024;
    info.vSyncStart = 603;
    info.vSyncEnd = 607;
    info.vTotal = 624;
    info.name = name;
    info.nameLength = unsigned(std::strlen(name));
    const RRMode mode = XRRCreateMode(display, root, &info);
    for (int i = 0; i < res->noutput; ++i)
        XRRAddOutputMode(display, res->outputs[i], mode);
    XSync(display, False);
    XRRFreeScreenResources(res);
}

} // namespace qfm::test
