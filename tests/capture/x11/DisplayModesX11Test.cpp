// Display-mode switching on a real X server (Xvfb) through XRandR.
#include "TestSupport.h"
#include "core/LanguageTexts.h"
#include "core/clsVidDisplay.h"
#include "platform/display/DisplayModes.h"

#include <QSize>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

// Last: the X headers define macros (None, Status, ...) that clash with the
// names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

using namespace qfm;

namespace {

// Adds an 800 x 600 mode at 60 Hz to the screen's output, as a user would
// with the xrandr tool.
void addMode800(Display *display)
{
    const Window root = DefaultRootWindow(display);
    XRRScreenResources *res = XRRGetScreenResources(display, root);
    ASSERT_NE(res, nullptr);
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

QSize rootSize(Display *display)
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border,
                 &depth);
    return QSize(int(width), int(height));
}

// The screen's size in millimetres as a program starting now would see it
// (a connection keeps the size it was given when it opened).
std::pair<int, int> freshMillimetres()
{
    Display *fresh = XOpenDisplay(nullptr);
    if (!fresh)
        return {};
    const std::pair<int, int> size(DisplayWidthMM(fresh, DefaultScreen(fresh)), DisplayHeightMM(fresh, DefaultScreen(fresh)));
    XCloseDisplay(fresh);
    return size;
}

} // namespace

TEST(DisplayModesX11, SwitchesTo800x600AndBack)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    addMode800(display);
    const QSize start = rootSize(display);
    ASSERT_GT(start.width(), 800);
    const std::pair<int, int> startMillimetres = freshMillimetres();
    ASSERT_GT(startMillimetres.first, 0);

    const std::unique_ptr<IDisplayModes> modes = createDisplayModes();
    clsVidDisplay vid;
    vid.Class_Initialize(modes.get());
    ASSERT_FALSE(vid.displayModes().empty());
    LanguageTexts texts;
    qfm::test::RecordingReporter reporter;

    // "no change" touches nothing.
    vid.lowRes = QStringLiteral("no change");
    EXPECT_TRUE(vid.Check(0, reporter, texts));
    vid.ChangeToLow(0, reporter, texts);
    EXPECT_EQ(rootSize(display), start);
    EXPECT_TRUE(vid.InInitialState);
    EXPECT_TRUE(reporter.messages.isEmpty());

    vid.lowRes = QStringLiteral("800");
    ASSERT_TRUE(vid.Check(0, reporter, texts));
    vid.ChangeToLow(0, reporter, texts);
    EXPECT_EQ(reporter.texts(), QStringList{QStringLiteral("3124")})
        << reporter.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rootSize(display), QSize(800, 600));
    DisplayMode now;
    ASSERT_TRUE(modes->current(now));
    EXPECT_EQ(QSize(now.width, now.height), QSize(800, 600));
    EXPECT_FALSE(vid.InInitialState);
    EXPECT_TRUE(vid.OKToShoot);
    EXPECT_EQ(vid.pixelWidth, 800);

    vid.ChangeToDefault(reporter);
    EXPECT_EQ(rootSize(display), start);
    // The dots per inch are those of before the switch.
    EXPECT_EQ(freshMillimetres(), startMillimetres);
    EXPECT_TRUE(vid.InInitialState);
    EXPECT_EQ(reporter.messages.size(), 1);
    XCloseDisplay(display);
}
