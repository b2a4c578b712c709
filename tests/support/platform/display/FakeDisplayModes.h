#pragma once

#include "platform/display/DisplayModes.h"

#include <vector>

namespace qfm {

/// A display for tests: a list of modes, the mode in force, and a record of
/// every switch.
class FakeDisplayModes : public IDisplayModes {
public:
    std::vector<DisplayMode> modes() override { return list; }
    bool current(DisplayMode &mode) override;
    bool setMode(const DisplayMode &mode, QString &error) override;

    std::vector<DisplayMode> list;
    DisplayMode inForce;
    bool readable = true;
    bool switchSucceeds = true;
    std::vector<DisplayMode> switches;
};

} // namespace qfm
