// The screen's size in millimetres across capture display-mode switches:
// what sets the screen's dots per inch for every program in the session.
#include "platform/display/DisplayModes.h"

#include <gtest/gtest.h>

using namespace qfm;

TEST(ScreenSize, TheWayBackGivesTheMillimetresTheScreenHadBeforeTheSwitch)
{
    struct Case {
        ScreenSize desktop;
        int lowWidth;
        int lowHeight;
    } cases[] = {
        {{1280, 1024, 325, 260}, 800, 600},  // 100 dpi
        {{1920, 1080, 509, 286}, 640, 480},  // a 23-inch monitor, not 96 dpi
        {{1366, 768, 344, 193}, 800, 600},   // sizes that do not scale evenly
        {{1024, 768, 271, 203}, 640, 480},   // 96 dpi
    };
    for (const Case &c : cases) {
        const ScreenSize low = screenSizeAfterSwitch(c.desktop, std::nullopt, c.lowWidth, c.lowHeight);
        EXPECT_EQ(low.width, c.lowWidth);
        EXPECT_EQ(low.height, c.lowHeight);
        const ScreenSize back = screenSizeAfterSwitch(low, c.desktop, c.desktop.width, c.desktop.height);
        EXPECT_EQ(back, c.desktop) << c.desktop.width << "x" << c.desktop.height;
    }
}

TEST(ScreenSize, ACaptureModeKeepsTheDotsPerInch)
{
    const ScreenSize desktop{1280, 1024, 325, 260};
    EXPECT_EQ(screenSizeAfterSwitch(desktop, desktop, 800, 600), (ScreenSize{800, 600, 203, 152}));
    // A screen that says nothing of its size gets 96 dpi.
    EXPECT_EQ(screenSizeAfterSwitch({1280, 1024, 0, 0}, std::nullopt, 800, 600), (ScreenSize{800, 600, 212, 159}));
}
