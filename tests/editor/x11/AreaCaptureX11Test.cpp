// The area capture of the page editor on a real X server: the editor and
// its imaging window hide, the full-screen overlay takes a band dragged with
// the pointer (XTest) and the band becomes the page picture with its
// thumbnail; Escape gives up with nothing written and both windows back.
#include "EditorKeysX11.h"
#include "capture/frmLEAD.h"
#include "editor/CaptureCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryDir>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace qfm;

namespace {


// Returns the area overlay only once its native window is exposed, so the pointer events from
// XTest land on it. Until then it returns null, which the tests poll on.
QWidget *shownOverlay()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("AreaCaptureOverlay") && window->isVisible() &&
            window->windowHandle() && window->windowHandle()->isExposed())
            return window;
    return nullptr;
}

// Drags with the left button from `from` to `to` through XTest.
void drag(QPoint from, QPoint to)
{
    // Each helper opens its own X connection, so the fake events reach the server apart from the
    // toolkit's own connection.
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, from.x(), from.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    // Moves the pointer in four equal steps. For (200,150) to (500,350) it passes (275,200),
    // (350,250) and (425,300) before it ends at (500,350), with 20 ms between events.
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        XTestFakeMotionEvent(display, -1, at.x(), at.y(), 20);
        XFlush(display);
    }
    XTestFakeButtonEvent(display, 1, False, 20);
    XCloseDisplay(display);
}

void pressEscape()
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // The keycode comes from the server's current keyboard mapping, so Escape is pressed whatever
    // the layout.
    const KeyCode code = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, 20);
    XCloseDisplay(display);
}

class AreaCaptureX11 : public test::EditorKeysX11 {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EditorKeysX11::SetUp());
        // These options are set before openEditor, so the editor opens with them in force.
        app.OptArea = true;
        app.OptSnapNext = false;
        ASSERT_NO_FATAL_FAILURE(openEditor());
        ASSERT_TRUE(test::waitUntil([&] { return windowsShown(); }));
    }
    bool windowsShown() const
    {
        return editor && editor->isVisible() && editor->imagingForm().isVisible();
    }
    bool windowsHidden() const
    {
        return editor && !editor->isVisible() && !editor->imagingForm().isVisible();
    }
    // On an empty page the first capture is expected to be written as pic01.png in the book's
    // folder.
    QString picture() const { return book.labPath() + QStringLiteral("pic01.png"); }
    QString thumbnail() const { return book.labPath() + QStringLiteral("thumbnails/pic01.png"); }
};

} // namespace

TEST_F(AreaCaptureX11, DraggedBandBecomesThePagePictureAndItsThumbnail)
{
    editor->toolbar().buttonClick(QStringLiteral("screenshot"));
    // This is checked right after the click without waiting, so both windows must already be
    // hidden when the click returns.
    EXPECT_TRUE(windowsHidden());
    ASSERT_TRUE(test::waitUntil([] { return shownOverlay() != nullptr; })) << "no area overlay";
    drag(QPoint(200, 150), QPoint(500, 350));
    // Waits for both the file and the windows. The picture can exist before the windows come back,
    // and the checks below need both.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(picture()) && windowsShown(); }))
        << reporter.texts().join('\n').toStdString();
    // The expected size is the dragged band: 500 - 200 by 350 - 150.
    EXPECT_EQ(QImageReader(picture()).size(), QSize(300, 200));
    EXPECT_TRUE(QFile::exists(thumbnail()));
    EXPECT_EQ(book.CurrentPic(), QStringLiteral("pic01.png"));
    EXPECT_EQ(editor->imagingWindow().LEAD1().size(), QSize(300, 200));
    EXPECT_FALSE(editor->captureCommands().isAreaCaptureRunning());
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

TEST_F(AreaCaptureX11, EscapeGivesUpWithNothingWrittenAndBothWindowsBack)
{
    editor->toolbar().buttonClick(QStringLiteral("screenshot"));
    QWidget *overlay = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (overlay = shownOverlay()) != nullptr; })) << "no area overlay";
    // XTest keys go to whichever window has the keyboard, so the overlay is activated first. The
    // wait is not asserted, and Escape is sent after at most 5 seconds either way.
    overlay->activateWindow();
    test::waitUntil([&] { return overlay->isActiveWindow(); }, 5000);
    pressEscape();
    ASSERT_TRUE(test::waitUntil([&] { return windowsShown(); })) << "the windows stayed hidden";
    EXPECT_FALSE(shownOverlay());
    EXPECT_FALSE(QFile::exists(picture()));
    EXPECT_FALSE(QFile::exists(thumbnail()));
    // The page keeps its empty picture, so cancelling changed nothing in the book.
    EXPECT_EQ(book.CurrentPic(), QStringLiteral("[Empty]"));
    EXPECT_FALSE(editor->captureCommands().isAreaCaptureRunning());
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}
