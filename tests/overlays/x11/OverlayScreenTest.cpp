// Overlays on a real X server with a window manager: what a capture of the
// screen shows of them, and what a click on their cut-away corners reaches.
#include "core/AppState.h"
#include "overlays/ArrowWindow.h"
#include "overlays/frmNumber.h"
#include "TestSupport.h"
#include "X11Waits.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace qfm;

namespace {

constexpr QRgb kBackdrop = qRgb(0, 160, 0);

// A plain green window under the overlays that counts the presses it gets.
class Backdrop : public QWidget {
public:
    Backdrop()
    {
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(kBackdrop));
        setPalette(colours);
        setGeometry(0, 0, 800, 600);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

void settle(int ms = 300)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits until the window manager has put every window on the screen, then
// lets the server draw them.
void waitUntilShown(std::initializer_list<QWidget *> windows)
{
    QDeadlineTimer deadline(10000);
    auto shown = [&] {
        for (QWidget *w : windows)
            if (!w->windowHandle() || !w->windowHandle()->isExposed())
                return false;
        return true;
    };
    while (!shown() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
}

// Waits until the X server has `window` where it was moved to: the window
// manager places a window and moves a shown one a moment after it was
// asked, and the toolkit learns of it later still, so what the screen
// shows is looked for where the server has the window.
bool waitUntilPlaced(const QWidget *window, QPoint at)
{
    return test::waitUntil([&] {
        return test::serverPosition(window) ==
               at + (window->geometry().topLeft() - window->frameGeometry().topLeft());
    });
}

QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Moves the X pointer and clicks the left button through XTest.
void clickAt(QPoint global)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XCloseDisplay(display);
}

class OverlayScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        backdrop.show();
        settle();
    }
    void TearDown() override
    {
        UnloadOverlays();
        settle(100);
    }
    AppState app;
    OverlayContext context{&app, nullptr};
    Backdrop backdrop;
};

} // namespace

TEST_F(OverlayScreen, ACaptureShowsTheArrowAndTheMarkerButNotTheirCutAwayCorners)
{
    ArrowWindow *arrow = CreateArrow(context, QStringLiteral("arrow_e"));
    arrow->move(100, 100);
    arrow->show();
    arrow->label()->setText(QStringLiteral("Step"));
    frmNumber *marker = ShowFloatingNumber(context, 1);
    marker->move(400, 100);
    waitUntilShown({&backdrop, arrow, marker});
    // A window draws itself after it shows.
    ASSERT_TRUE(waitUntilPlaced(arrow, {100, 100}) && waitUntilPlaced(marker, {400, 100}))
        << "the arrow or the marker is not where it was put";
    const QPoint arrowAt = test::serverPosition(arrow).value_or(QPoint());
    const QPoint markerAt = test::serverPosition(marker).value_or(QPoint());
    QImage screen;
    ASSERT_TRUE(test::waitUntil([&] {
        screen = grabScreen();
        return screen.pixel(arrowAt + QPoint(140, 61)) == qRgb(255, 0, 0) &&
               screen.pixel(markerAt + QPoint(23, 50)) == qRgb(255, 0, 0);
    })) << "the arrow and the marker were never drawn";
    screen.save(QStringLiteral(QFM_BUILT_PROGRAM_DIR "/../overlays-on-screen.png"));
    EXPECT_EQ(screen.pixel(arrowAt + QPoint(2, 61)), qRgb(0, 0, 0));       // the outline
    EXPECT_EQ(screen.pixel(arrowAt + QPoint(1, 1)), kBackdrop);            // corner cut away
    EXPECT_EQ(screen.pixel(arrowAt + QPoint(150, 20)), kBackdrop);         // beside the head

    EXPECT_EQ(screen.pixel(markerAt + QPoint(2, 2)), kBackdrop);
    // The number is drawn white on the body.
    bool whiteNumber = false;
    for (int y = 26; y < 50 && !whiteNumber; ++y)
        for (int x = 31; x < 47 && !whiteNumber; ++x)
            whiteNumber = screen.pixel(markerAt + QPoint(x, y)) == qRgb(255, 255, 255);
    EXPECT_TRUE(whiteNumber);
}

TEST_F(OverlayScreen, AClickOnACutAwayCornerReachesTheWindowBeneath)
{
    ArrowWindow *arrow = CreateArrow(context, QStringLiteral("arrow_e"));
    arrow->move(100, 100);
    arrow->show();
    waitUntilShown({&backdrop, arrow});
    ASSERT_TRUE(waitUntilPlaced(arrow, {100, 100})) << "the arrow is not where it was put";
    const QPoint arrowAt = test::serverPosition(arrow).value_or(QPoint());

    clickAt(arrowAt + QPoint(1, 1));
    settle();
    EXPECT_EQ(backdrop.presses, 1);

    clickAt(arrowAt + QPoint(60, 40));  // on the shaft, above the label
    settle();
    EXPECT_EQ(backdrop.presses, 1);
}
