// The capture on a real X server (Xvfb) with a window manager: a window of
// known colours on the screen, a dock window, the system clipboard.
#include "../CaptureTestSupport.h"
#include "SlowWindowManager.h"
#include "capture/CaptureService.h"
#include "capture/IClipboard.h"
#include "platform/display/DisplayModes.h"
#include "platform/screen/Desktop.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <optional>

// Last: the X headers define macros that clash with the names of the
// headers above, and with the program's own `Status` below.
#include "ScreenModes.h"
#undef Status
#undef None
#undef Bool

using namespace qfm;
using namespace qfm::test;

namespace {

// kRed marks the captured window and kDock the dock; the same green is the ground in the
// hidden-window test.
const QColor kRed(200, 40, 40);
const QColor kDock(40, 160, 40);

// A frameless window filled with one colour.
std::unique_ptr<QWidget> colourWindow(const QRect &rect, QColor colour)
{
    // Frameless, so the window manager adds no frame and the whole rectangle is one colour.
    // Autofill makes the palette colour paint the background.
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setGeometry(rect);
    return window;
}

xcb_connection_t *connection()
{
    // Qt's own XCB connection, so properties set through it land on the windows Qt created.
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char *name)
{
    // The name is interned with only_if_exists off, so it is created if absent. A failed request
    // gives XCB_NONE, and the reply is released with free as XCB requires.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return value;
}

bool viewable(WId window)
{
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), xcb_window_t(window)), nullptr);
    // Viewable means mapped with every ancestor mapped; a failed request counts as not viewable.
    const bool result = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return result;
}

// A panel along the top of the screen that tells the window manager it is a
// dock.
std::unique_ptr<QWidget> dockWindow()
{
    auto dock = colourWindow(QRect(0, 0, 1280, 40), kDock);
    // winId() creates the native window before show, so the dock type is already on it when the
    // window manager sees the map request.
    dock->winId();
    const xcb_atom_t dockType = atom("_NET_WM_WINDOW_TYPE_DOCK");
    // Replaces _NET_WM_WINDOW_TYPE with a single 32-bit atom.
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(dock->winId()),
                        atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dockType);
    dock->show();
    // Returns only once the window manager has mapped the dock.
    waitUntil([&] { return viewable(dock->winId()); });
    return dock;
}

// Members are built in declaration order, so pictures, desktop and clipboard exist before the
// service is given references to them, and they are destroyed after it.
struct RealCapture {
    explicit RealCapture(CaptureFixture &f)
        : desktop(createDesktop()),
          service({f.app, pictures, *desktop, clipboard, [&f] { return &f.lab; }})
    {
    }

    PagePictures pictures;
    std::unique_ptr<IDesktop> desktop;
    SystemClipboard clipboard;
    CaptureService service;
};

} // namespace

TEST(CaptureX11, ScreenCaptureWritesTheThreeFiles)
{
    // Positions below assume this 1280 x 1024 screen.
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1280, 1024));
    // Cleared so the capture reads the screen; the clipboard test shows that an image there is
    // taken instead.
    QGuiApplication::clipboard()->clear();
    auto window = colourWindow(QRect(200, 200, 600, 400), kRed);
    window->show();
    // Waits for the exposure, then lets Qt paint before the screen is read.
    waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    QCoreApplication::processEvents();

    CaptureFixture f;
    RealCapture capture(f);
    // saveHighRes adds the full-size copy under highres.
    f.app.VidDisplay.saveHighRes = true;
    f.app.VidDisplay.setThumbnailHeight(200);
    f.app.settings.logo = QStringLiteral("Demo");
    ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"),
                                            QStringLiteral("png"), 0));

    const FileFacts page = factsOf(f.book("pic01.png"));
    EXPECT_EQ(page.format, "png");
    EXPECT_TRUE(page.palette);
    // The page picture is half the screen each way, 1280 x 1024 to 640 x 512, and is stored with a
    // palette. The full copy keeps the screen size.
    EXPECT_EQ(page.size, QSize(640, 512));
    const FileFacts full = factsOf(f.book("highres/pic01.png"));
    EXPECT_EQ(full.size, QSize(1280, 1024));
    const FileFacts thumb = factsOf(f.book("thumbnails/pic01.png"));
    EXPECT_EQ(thumb.format, "png");
    EXPECT_EQ(thumb.size.width(), 200);

    const QImage shown(f.book("pic01.png"));
    // Screen point 500, 400 is inside the window at 200..800 by 200..600. On the halved page it is
    // 250, 200, checked with a wider tolerance. Page point 50, 450 is screen point 100, 900,
    // outside the window.
    EXPECT_TRUE(near(QImage(f.book("highres/pic01.png")).pixelColor(500, 400), kRed));
    EXPECT_TRUE(near(shown.pixelColor(250, 200), kRed, 20));
    EXPECT_FALSE(near(shown.pixelColor(50, 450), kRed, 20));
    // The caption band in the top-right corner.
    bool band = false;
    // The band's colour is looked for along row 5 across the right half of the page.
    for (int x = 320; x < 640; ++x)
        band = band || near(shown.pixelColor(x, 5), QColor(6, 136, 168));
    EXPECT_TRUE(band);
    EXPECT_TRUE(f.reporter.messages.isEmpty());
}

TEST(CaptureX11, ClipboardBitmapIsTakenAndCleared)
{
    // A clipboard image is taken in place of the screen and saved at its own 320 x 240.
    QImage bitmap(320, 240, QImage::Format_RGB32);
    bitmap.fill(QColor(30, 30, 220));
    QGuiApplication::clipboard()->setImage(bitmap);
    // Clipboard changes arrive through the X server, so the test polls for them.
    waitUntil([] { return !QGuiApplication::clipboard()->image().isNull(); });

    CaptureFixture f;
    RealCapture capture(f);
    ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0));
    EXPECT_EQ(factsOf(f.book("pic01.png")).size, QSize(320, 240));
    EXPECT_TRUE(near(QImage(f.book("pic01.png")).pixelColor(100, 100), QColor(30, 30, 220)));
    // After the capture the clipboard is emptied; the test polls again for the same reason.
    waitUntil([] { return QGuiApplication::clipboard()->image().isNull(); });
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
}

TEST(CaptureX11, DockIsHiddenDuringTheCaptureAndShownAfter)
{
    QGuiApplication::clipboard()->clear();
    auto dock = dockWindow();
    ASSERT_TRUE(viewable(dock->winId()));
    // Runs once with a good folder and once with a missing one, where SnapAndSave fails. In both
    // runs the dock must be mapped again afterwards.
    for (const bool fails : {false, true}) {
        CaptureFixture f;
        RealCapture capture(f);
        // TaskBarAutoHide makes the capture hide the dock.
        f.app.VidDisplay.TaskBarAutoHide = true;
        f.app.VidDisplay.saveHighRes = true;
        const QString folder = fails ? f.book("missing/") : f.book();
        EXPECT_EQ(bool(capture.service.SnapAndSave(folder, QStringLiteral("pic01.png"), {}, 0)),
                  !fails);
        // The window manager maps it again on our request.
        waitUntil([&] { return viewable(dock->winId()); });
        EXPECT_TRUE(viewable(dock->winId())) << fails;
        if (!fails) {
            const QImage full(f.book("highres/pic01.png"));
            // Point 640, 20 lies inside the dock's 1280 x 40 strip.
            EXPECT_FALSE(near(full.pixelColor(640, 20), kDock)) << "the dock was captured";
        }
    }
    // Without the setting the dock stays on the picture.
    CaptureFixture f;
    RealCapture capture(f);
    f.app.VidDisplay.saveHighRes = true;
    // Without TaskBarAutoHide the same point shows the dock's colour.
    ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0));
    EXPECT_TRUE(near(QImage(f.book("highres/pic01.png")).pixelColor(640, 20), kDock));
}

TEST(CaptureX11,
     TheScreenIsReadOnceAHiddenWindowAndItsFrameAreGoneAndWhereTheyStoodIsDrawnAgainOrTheCaptureFails)
{
    QGuiApplication::clipboard()->clear();
    const QColor ground(40, 160, 40);
    // A ground of one colour behind everything, and a window with the window
    // manager's frame around it in a colour the ground does not have.
    auto backdrop = colourWindow(QGuiApplication::primaryScreen()->geometry(), ground);
    // Kept at the bottom across the whole screen, so anything the window or its frame leaves on
    // the picture differs from it.
    backdrop->setWindowFlag(Qt::WindowStaysOnBottomHint);
    backdrop->show();
    // The window manager stopped and let go while the capture waits, or kept
    // stopped; or going on, with the window moved after the program began
    // to watch the screen and before it hid it.
    const struct {
        const char *name;
        bool stopped;
        bool released;
        bool moved;
    } rounds[] = {{"let go while the capture waits", true, true, false},
                  {"kept stopped", true, false, false},
                  {"moved once the screen was watched", false, false, true}};
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.name);
        auto window = colourWindow(QRect(300, 250, 500, 350), kRed);
        // Made a normal top-level window so the window manager frames it; the geometry is set
        // again after the flag change.
        window->setWindowFlags(Qt::Window);
        window->setGeometry(QRect(300, 250, 500, 350));
        window->show();
        // The ground is on the screen around the window too: the picture
        // is judged by it.
        ASSERT_TRUE(waitUntil([&] {
            const ServerFrame frame = serverFrame(*window->windowHandle());
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return frame.viewable && frame.rect.contains(window->geometry()) &&
                   frame.rect != window->geometry() &&
                   near(screen.pixelColor(window->geometry().center()), kRed) &&
                   near(screen.pixelColor(frame.rect.topLeft() - QPoint(50, 50)), ground);
        })) << "the window was not framed and shown on the ground";
        QRect frame = serverFrame(*window->windowHandle()).rect;

        CaptureFixture f;
        f.app.LangTexts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml"));
        RealCapture capture(f);
        f.app.VidDisplay.saveHighRes = true;
        // Stopping needs a running window manager; without one, the round has nothing to test.
        std::optional<StoppedWindowManager> manager;
        if (round.stopped) {
            manager.emplace();
            ASSERT_TRUE(manager->stopped()) << "no window manager to stop";
        }
        // As the program hides its windows for a capture.
        capture.service.aboutToHideWindows();
        if (round.moved) {
            const QRect before = frame;
            // Moved 60 pixels down. The frame is reread until it has followed, and that rectangle
            // is the one the picture is checked in.
            window->move(window->pos() + QPoint(0, 60));
            ASSERT_TRUE(waitUntil([&] {
                frame = serverFrame(*window->windowHandle()).rect;
                return frame == before.translated(0, 60);
            })) << "the window manager did not move the window";
        }
        window->hide();
        std::optional<LateRelease> release;
        // The resume runs once the service reports it is capturing; its released flag is checked
        // below.
        if (round.released)
            release.emplace([&] { manager->resume(); },
                            [&] { return capture.service.isCapturing(); });
        const Status taken =
            capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0);
        // Always resumed after the capture, so the next round and later tests have a running
        // window manager.
        if (manager)
            manager->resume();

        // With the window manager running or released, the capture must succeed and no pixel
        // inside the frame may differ from the ground. The count of red ones only explains a
        // failure.
        if (!round.stopped || round.released) {
            ASSERT_TRUE(taken) << taken.message();
            if (release) {
                EXPECT_TRUE(release->released)
                    << "the picture was taken before the window manager went on";
            }
            const QImage full(f.book("highres/pic01.png"));
            ASSERT_EQ(full.size(), QSize(1280, 1024));
            int shown = 0;
            int ofTheWindow = 0;
            for (int y = frame.top(); y <= frame.bottom(); ++y) {
                for (int x = frame.left(); x <= frame.right(); ++x) {
                    const QColor colour = full.pixelColor(x, y);
                    shown += near(colour, ground) ? 0 : 1;
                    ofTheWindow += near(colour, kRed) ? 1 : 0;
                }
            }
            EXPECT_EQ(shown, 0) << "pixels of the window or its frame in the picture, out of "
                                << frame.width() * frame.height() << ", " << ofTheWindow
                                << " of them in the window's colour";
        } else {
            // Kept stopped, the capture fails with the translated capshown text. Comparing against
            // the bare key proves the language file loaded above was used. None of the three files
            // may be written.
            EXPECT_FALSE(taken);
            EXPECT_EQ(taken.message(), f.app.GetLangText(QStringLiteral("capshown")));
            EXPECT_NE(taken.message(), QStringLiteral("capshown"));
            for (const char *file : {"pic01.png", "highres/pic01.png", "thumbnails/pic01.png"})
                EXPECT_FALSE(QFile::exists(f.book(QString::fromLatin1(file)))) << file;
        }
        // Neither outcome may leave the service marked as capturing.
        EXPECT_FALSE(capture.service.isCapturing());
        // The window manager catches up before the next round.
        window.reset();
        // Waits until the window's old place shows the ground again, so the next round starts from
        // a clean screen.
        ASSERT_TRUE(waitUntil([&] {
            return near(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(
                            frame.center()),
                        ground);
        }));
    }
}

TEST(CaptureX11, APictureWhoseFilesCannotAllBeWrittenLeavesThePagesFilesAsTheyWere)
{
    QGuiApplication::clipboard()->clear();
    // Runs with and without a full-size copy; in the second run an old highres file still stands
    // and must survive.
    for (const bool highres : {true, false}) {
        SCOPED_TRACE(highres ? "with a full-size copy" : "without one, where an old one stands");
        CaptureFixture f;
        RealCapture capture(f);
        f.app.VidDisplay.saveHighRes = highres;
        // The page's files from an earlier capture.
        ASSERT_TRUE(QDir().mkpath(f.book("highres")));
        // An older picture in both places, whose bytes the check below compares.
        QImage old(320, 200, QImage::Format_RGB32);
        old.fill(QColor(30, 30, 220));
        ASSERT_TRUE(old.save(f.book("pic01.png")));
        ASSERT_TRUE(old.save(f.book("highres/pic01.png")));
        // Where the thumbnail goes stands a folder, so its write fails
        // (which a read-only file or folder would not do for root).
        ASSERT_TRUE(QDir().mkpath(f.book("thumbnails/pic01.png")));
        // filesBelow maps each path under the book folder to its content, so both names and bytes
        // are compared.
        const QMap<QString, QByteArray> before = filesBelow(f.book());

        const Status taken =
            capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0);
        EXPECT_FALSE(taken);
        // The failure message names the thumbnail folder.
        EXPECT_TRUE(taken.message().contains(QStringLiteral("thumbnails"))) << taken.message();
        EXPECT_EQ(filesBelow(f.book()).keys(), before.keys());
        EXPECT_TRUE(filesBelow(f.book()) == before) << "a file of the page changed";
        EXPECT_FALSE(capture.service.isCapturing());
    }
}

TEST(CaptureX11, AfterAnotherProgramHasMadeTheScreenSmallerTheCaptureWaitsForTheScreenAsItIsNow)
{
    QGuiApplication::clipboard()->clear();
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // addMode800 adds an 800 x 600 mode through a separate Xlib connection, which is closed once
    // the mode is added.
    addMode800(display);
    XCloseDisplay(display);
    // The starting mode must be the 1280 x 1024 screen, and the server must now list 800 x 600.
    const std::unique_ptr<IDisplayModes> modes = createDisplayModes();
    DisplayMode first;
    ASSERT_TRUE(modes->current(first));
    ASSERT_EQ(QSize(first.width, first.height), QSize(1280, 1024));
    std::optional<DisplayMode> small;
    for (const DisplayMode &mode : modes->modes()) {
        if (mode.width == 800 && mode.height == 600)
            small = mode;
    }
    ASSERT_TRUE(small) << "the X server has no 800 x 600 mode";

    CaptureFixture f;
    f.app.LangTexts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml"));
    // The capture has seen the screen at its first size.
    RealCapture capture(f);
    f.app.VidDisplay.saveHighRes = true;
    // The first capture fixes the screen size the service has seen.
    ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0));
    EXPECT_EQ(QImage(f.book("highres/pic01.png")).size(), QSize(1280, 1024));

    QString error;
    // Switches to 800 x 600 as another program would, then waits until Qt reports the new size.
    ASSERT_TRUE(modes->setMode(*small, error)) << error;
    ASSERT_TRUE(waitUntil([] {
        return QGuiApplication::primaryScreen()->geometry().size() == QSize(800, 600);
    })) << "the toolkit did not see the screen change";
    // A window of ours past the smaller screen's edges, out of the window
    // manager's hands so that nothing moves it onto the screen: the part
    // beyond the edges is never drawn again, as it is no longer on it.
    auto window = colourWindow(QRect(500, 350, 500, 400), kRed);
    // Bypassing the window manager keeps it from pulling the window onto the smaller screen; the
    // geometry is set again after the flag change. The window reaches 1000 x 750, past the 800 x
    // 600 edges.
    window->setWindowFlag(Qt::X11BypassWindowManagerHint);
    window->setGeometry(QRect(500, 350, 500, 400));
    window->show();
    ASSERT_TRUE(waitUntil([&] {
        return viewable(window->winId()) && near(QGuiApplication::primaryScreen()
                                                     ->grabWindow(0)
                                                     .toImage()
                                                     .pixelColor(QPoint(700, 500)),
                                                 kRed);
    })) << "the window is not on the screen";

    // Hidden as the program does before a capture. The picture must have the new 800 x 600 size,
    // and the window's visible part around 700, 500 must be gone.
    capture.service.aboutToHideWindows();
    window->hide();
    const Status taken = capture.service.SnapAndSave(f.book(), QStringLiteral("pic02.png"), {}, 0);
    EXPECT_TRUE(taken) << taken.message();
    const QImage full(f.book("highres/pic02.png"));
    EXPECT_EQ(full.size(), QSize(800, 600));
    EXPECT_FALSE(near(full.pixelColor(700, 500), kRed)) << "the hidden window is in the picture";
    // Puts the first mode back so later tests find the 1280 x 1024 screen.
    ASSERT_TRUE(modes->setMode(first, error)) << error;
}
