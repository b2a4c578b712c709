/*
 * Tests of the capture service run against fakes: each test builds a CaptureFixture (a temporary
 * shelf with one book), wraps a CaptureService around a fake desktop, clipboard and picture store
 * through Capture, and drives SnapAndSave, the area capture or the savers. Results are read back
 * from disk with factsOf, from the fake desktop's log, dock list and watch flag, and from the
 * fixture's recording reporter. The cases cover how pictures are sized, when an old full-size copy
 * is deleted, refusals while windows stay on screen or another capture runs, the caption band, the
 * clipboard, and restoring docks.
 */
#include "CaptureTestSupport.h"
#include "capture/AreaCaptureOverlay.h"
#include "capture/CaptureService.h"
#include "capture/FakeClipboard.h"
#include "platform/screen/FakeDesktop.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qfm;
using namespace qfm::test;

namespace {

// The service is declared after the fakes, so they are already constructed when their references
// are handed to it. The book accessor returns the fixture's lab, so the fixture must outlive this
// object.
struct Capture {
    explicit Capture(CaptureFixture &f)
        : service({f.app, pictures, desktop, clipboard, [&f] { return &f.lab; }})
    {
    }

    PagePictures pictures;
    FakeDesktop desktop;
    FakeClipboard clipboard;
    CaptureService service;
};

// The caption band's colour, looked for with near's tolerance rather than exactly.
const QColor kBand(6, 136, 168);

} // namespace

TEST(CaptureService, CaptureWritesThePageThumbnailAndFullSizeCopy)
{
    // One screen size and display setting, with the page size and thumbnail width expected from
    // it.
    struct Case {
        const char *name;
        QSize screen;
        QString lowRes;
        bool initialState;
        bool saveHighRes;
        std::int16_t thumbnailHeight;
        QSize page;
        int thumbnailWidth;
    } cases[] = {
        {"wide screen is narrowed", {1280, 720}, {}, true, true, 200, {640, 360}, 200},
        {"641 is narrowed", {641, 400}, {}, true, false, 5, {640, 399}, 300},
        {"640 stays", {640, 480}, {}, true, true, 100, {640, 480}, 100},
        {"switched to 640 keeps the width", {800, 600}, QStringLiteral("640"), false, true, 80,
         {800, 600}, 80},
        {"800 mode is narrowed", {800, 600}, QStringLiteral("800"), false, false, 80, {640, 480},
         80},
    };
    // In the initial state a screen wider than 640 is narrowed to 640 with its aspect kept:
    // 1280x720 becomes 640x360 and 641x400 becomes 640x399, since 400*640/641 rounds down to 399.
    // In the 640 mode an 800x600 screen stays 800x600, while the 800 mode narrows it to 640x480.
    for (const Case &c : cases) {
        CaptureFixture f;
        Capture capture(f);
        clsVidDisplay &vid = f.app.VidDisplay;
        vid.lowRes = c.lowRes;
        vid.InInitialState = c.initialState;
        vid.pixelWidth = std::int16_t(c.screen.width());
        vid.pixelHeight = std::int16_t(c.screen.height());
        vid.saveHighRes = c.saveHighRes;
        vid.setThumbnailHeight(c.thumbnailHeight);
        capture.desktop.screen = twoColours(c.screen);

        // Mode 0 grabs the whole screen, as the window test below shows.
        ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"),
                                                QStringLiteral("png"), 0))
            << c.name;

        // The page picture and the full-size copy are saved with an 8-bit palette; the thumbnail
        // is not.
        const FileFacts page = factsOf(f.book("pic01.png"));
        EXPECT_EQ(page.format, "png") << c.name;
        EXPECT_TRUE(page.palette) << c.name;
        EXPECT_EQ(page.size, c.page) << c.name;
        const FileFacts thumb = factsOf(f.book("thumbnails/pic01.png"));
        EXPECT_EQ(thumb.format, "png") << c.name;
        EXPECT_FALSE(thumb.palette) << c.name;
        EXPECT_EQ(thumb.size.width(), c.thumbnailWidth) << c.name;
        if (c.saveHighRes) {
            const FileFacts full = factsOf(f.book("highres/pic01.png"));
            EXPECT_EQ(full.format, "png") << c.name;
            EXPECT_TRUE(full.palette) << c.name;
            EXPECT_EQ(full.size, c.screen) << c.name;
        } else {
            // Without full-size copies the highres folder is not even created.
            EXPECT_FALSE(QDir(f.book("highres")).exists()) << c.name;
        }
        // A successful capture reports nothing.
        EXPECT_TRUE(f.reporter.messages.isEmpty()) << c.name;
    }
}

TEST(CaptureService, APictureThatKeepsNoFullSizeCopyDeletesThePagesOldOne)
{
    // Returns the saved book file's text, or an empty string when it cannot be opened, so the
    // contains checks then fail instead of crashing.
    const auto bookFile = [](const CaptureFixture &f) {
        QFile file(f.book("qframe.xml"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The two ways a picture becomes the page's: a capture of the screen and
    // the end of an area capture.
    for (const bool area : {false, true}) {
        SCOPED_TRACE(area ? "area" : "screen");
        CaptureFixture f;
        Capture capture(f);
        f.app.VidDisplay.saveHighRes = false;
        capture.desktop.screen = twoColours({600, 400});
        // Builds the state an older shelf left behind: this page's 1600x1200 copy, another page's
        // copy, and a book file that records the copy's width as dwidth.
        ASSERT_TRUE(f.lab.setCurrentPic(QStringLiteral("pic01.png")));
        // The page's pictures from when the shelf kept full-size copies.
        ASSERT_TRUE(QDir().mkpath(f.book("highres")));
        ASSERT_TRUE(twoColours({1600, 1200}).save(f.book("highres/pic01.png")));
        ASSERT_TRUE(twoColours({1600, 1200}).save(f.book("highres/pic02.png")));
        ASSERT_TRUE(twoColours({640, 480}).save(f.book("pic01.png")));
        ASSERT_TRUE(f.lab.LabToXMLFile());
        ASSERT_TRUE(bookFile(f).contains(QStringLiteral("dwidth=\"1600\""))) << bookFile(f);

        // processLEADImage saves whatever LEAD1 holds, here a 300x200 area.
        if (area) {
            capture.pictures.LEAD1.setImage(twoColours({300, 200}));
            ASSERT_TRUE(capture.service.processLEADImage(f.book(), QStringLiteral("pic01.png")));
        } else {
            ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0));
        }
        // Only the captured page's copy goes; pic02's copy must survive.
        EXPECT_FALSE(QFile::exists(f.book("highres/pic01.png")));
        EXPECT_TRUE(QFile::exists(f.book("highres/pic02.png"))) << "another page's copy went";
        ASSERT_TRUE(f.lab.LabToXMLFile());
        const QString written = bookFile(f);
        // The book forgets the old copy's width and records the new picture's: 300 for the area,
        // 600 for the 600x400 screen, which is under 640 and so is not narrowed.
        EXPECT_FALSE(written.contains(QStringLiteral("dwidth"))) << written;
        EXPECT_TRUE(written.contains(area ? QStringLiteral("width=\"300\"")
                                          : QStringLiteral("width=\"600\"")))
            << written;
        EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join('\n');
    }

    // A picture folder that is a link leads out of the book: nothing is
    // deleted through it.
    CaptureFixture f;
    Capture capture(f);
    capture.desktop.screen = twoColours({600, 400});
    const QString elsewhere = f.dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(twoColours({1600, 1200}).save(elsewhere + QStringLiteral("/pic01.png")));
    // highres is made a symbolic link to a folder outside the book, holding a picture of the same
    // name.
    ASSERT_TRUE(QFile::link(elsewhere, f.book("highres")));
    ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0));
    EXPECT_TRUE(QFile::exists(elsewhere + QStringLiteral("/pic01.png")));
}

TEST(CaptureService, APictureOfTheProgramsOwnWindowsIsNeverTakenAndTheMessageSaysWhatHeldItUp)
{
    struct Case {
        // How the fake desktop reports the wait after the windows were hidden.
        IDesktop::Settled settled;
        const char *text;
    };
    // The window manager is named only when its frames stayed.
    for (const Case &c : {Case{IDesktop::Settled::FramesStayed, "capshown"},
                          Case{IDesktop::Settled::NotRedrawn, "capdrawn"}}) {
        SCOPED_TRACE(c.text);
        CaptureFixture f;
        // The language file is loaded so that the message can be checked against its translated
        // text rather than the bare key.
        f.app.LangTexts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml"));
        Capture capture(f);
        f.app.VidDisplay.TaskBarAutoHide = true;
        f.app.VidDisplay.saveHighRes = true;
        capture.desktop.screen = twoColours({640, 480});
        capture.desktop.docks = {{11, true}};
        // The hidden windows are still on the screen when the wait gives up.
        capture.desktop.settles = c.settled;
        // Given the docks, the hidden windows and the wait's outcome, the capture is refused
        // before any grab.
        const Status taken =
            capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0);
        EXPECT_FALSE(taken);
        EXPECT_EQ(taken.message(), f.app.GetLangText(QString::fromLatin1(c.text)));
        // Proves the key was looked up and not passed through unchanged.
        EXPECT_NE(taken.message(), QString::fromLatin1(c.text));
        EXPECT_EQ(taken.message().contains(QStringLiteral("window manager")),
                  c.settled == IDesktop::Settled::FramesStayed);
        // No picture was taken, the dock keeps its state, and the book folder stays empty.
        EXPECT_FALSE(capture.desktop.log.contains(QStringLiteral("grabScreen")));
        EXPECT_EQ(capture.desktop.docks, (QList<QPair<quint32, bool>>{{11, true}}));
        EXPECT_TRUE(QDir(f.book()).isEmpty());
        EXPECT_FALSE(capture.service.isCapturing());
        // An area capture is refused in this state as well, and the service is left idle.
        EXPECT_FALSE(capture.service.startAreaCapture([](const QImage &) {}));
        EXPECT_FALSE(capture.service.isCapturing());
    }
}

TEST(CaptureService, TheWatchOfTheScreenEndsHoweverTheCaptureEnds)
{
    // How a capture ends: taken, refused because the windows stayed, or refused because an area
    // capture is already running.
    struct Case {
        const char *name;
        bool areaRunning;
        IDesktop::Settled settled;
        bool taken;
    };
    for (const Case &c : {Case{"taken", false, IDesktop::Settled::Yes, true},
                          Case{"the windows stayed", false, IDesktop::Settled::FramesStayed, false},
                          Case{"an area capture runs", true, IDesktop::Settled::Yes, false}}) {
        SCOPED_TRACE(c.name);
        CaptureFixture f;
        Capture capture(f);
        capture.desktop.screen = twoColours({640, 480});
        if (c.areaRunning) {
            ASSERT_TRUE(capture.service.startAreaCapture([](const QImage &) {}));
        }
        capture.desktop.settles = c.settled;
        // Starts the fake desktop's watch of the screen, which SnapAndSave has to stop on every
        // path.
        capture.service.aboutToHideWindows();
        ASSERT_TRUE(capture.desktop.watching);
        EXPECT_EQ(bool(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0)),
                  c.taken);
        EXPECT_FALSE(capture.desktop.watching);
        // Closes any area capture still open so that it does not outlive this case's fixture.
        capture.service.cancelAreaCapture();
    }
}

TEST(CaptureService, CaptionBandSitsInTheTopRightCorner)
{
    // A logo of only spaces counts as empty and gets no band.
    for (const QString &logo : {QStringLiteral("Demo shelf"), QStringLiteral("   ")}) {
        CaptureFixture f;
        Capture capture(f);
        f.app.settings.logo = logo;
        // An all-white screen, so that any pixel close to the band's colour belongs to the band.
        capture.desktop.screen = twoColours({640, 480}, Qt::white, Qt::white);
        ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0));
        const QImage page(f.book("pic01.png"));
        const QImage thumb(f.book("thumbnails/pic01.png"));
        bool bandRight = false, bandLeft = false;
        // Scans row 5 of the 640-wide page and records which half band pixels fall in; the band
        // must appear only in the right half.
        for (int x = 0; x < 640; ++x) {
            if (near(page.pixelColor(x, 5), kBand))
                (x >= 320 ? bandRight : bandLeft) = true;
        }
        EXPECT_EQ(bandRight, !logo.trimmed().isEmpty()) << logo;
        EXPECT_FALSE(bandLeft) << logo;
        // Nothing below the band, and the thumbnail carries no caption.
        EXPECT_TRUE(near(page.pixelColor(600, 40), Qt::white)) << logo;
        // A wider tolerance of 40 here, so that a scaled-down band would still be caught.
        for (int x = 0; x < thumb.width(); ++x)
            ASSERT_FALSE(near(thumb.pixelColor(x, 1), kBand, 40)) << logo;
    }
}

TEST(CaptureService, ClipboardBitmapBecomesThePagePictureAndIsUsedUp)
{
    CaptureFixture f;
    Capture capture(f);
    // The screen is 1024x768 but the clipboard holds a 300x200 green bitmap, which is taken
    // instead.
    capture.desktop.screen = twoColours({1024, 768});
    capture.clipboard.bitmap = twoColours({300, 200}, Qt::green, Qt::green);
    ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0));
    EXPECT_EQ(factsOf(f.book("pic01.png")).size, QSize(300, 200));
    EXPECT_TRUE(near(QImage(f.book("pic01.png")).pixelColor(10, 100), Qt::green));
    // The clipboard is cleared exactly once, so the same bitmap cannot become a second page.
    EXPECT_EQ(capture.clipboard.clears, 1);
    EXPECT_TRUE(capture.clipboard.bitmap.isNull());

    // A capture of the screen leaves the clipboard alone.
    ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic02.png"), {}, 0));
    // The 1024x768 screen narrowed to 640 wide gives 640x480, and the clear count does not rise.
    EXPECT_EQ(factsOf(f.book("pic02.png")).size, QSize(640, 480));
    EXPECT_EQ(capture.clipboard.clears, 1);
}

TEST(CaptureService, TopWindowAndCaptureModeChooseWhatIsTaken)
{
    CaptureFixture f;
    Capture capture(f);
    capture.desktop.screen = twoColours({1024, 768});
    capture.desktop.activeWindow = twoColours({320, 200});
    // Mode 1 takes the active 320x200 window instead of the screen.
    ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 1));
    EXPECT_EQ(factsOf(f.book("pic01.png")).size, QSize(320, 200));
    f.app.VidDisplay.InInitialState = false;
    f.app.VidDisplay.lowRes = QStringLiteral("640");
    f.app.VidDisplay.pixelWidth = 640;
    f.app.VidDisplay.pixelHeight = 480;
    // In the 640 mode the grab asks for the screen at 640x480, as the log entry shows.
    ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic02.png"), {}, 0));
    EXPECT_EQ(capture.desktop.log.filter(QStringLiteral("grab")),
              (QStringList{QStringLiteral("grabActiveWindow"), QStringLiteral("grabScreen 640x480")}));
}

TEST(CaptureService, DocksAreShownAgainAfterEveryCapture)
{
    // The second round passes a folder that does not exist, so the save fails after the grab.
    for (const bool fails : {false, true}) {
        CaptureFixture f;
        Capture capture(f);
        f.app.VidDisplay.TaskBarAutoHide = true;
        capture.desktop.screen = twoColours({640, 480});
        capture.desktop.docks = {{11, true}, {12, false}};
        const QString folder = fails ? f.book("missing/") : f.book();
        EXPECT_EQ(bool(capture.service.SnapAndSave(folder, QStringLiteral("pic01.png"), {}, 0)),
                  !fails);
        // The same order both times: docks hidden, the wait, the grab, then the docks shown again,
        // even after a failure.
        EXPECT_EQ(capture.desktop.log,
                  (QStringList{QStringLiteral("hide docks"), QStringLiteral("settle"),
                               QStringLiteral("grabScreen"), QStringLiteral("show docks")}))
            << fails;
        // Each dock returns to its own earlier state, one shown and one not.
        EXPECT_EQ(capture.desktop.docks, (QList<QPair<quint32, bool>>{{11, true}, {12, false}}));
        // The failed capture wrote nothing into the current folder.
        EXPECT_FALSE(QFile::exists(QStringLiteral("pic01.png")));
    }
    // Without TaskBarAutoHide set on this fixture, the docks are never hidden.
    CaptureFixture f;
    Capture capture(f);
    capture.desktop.screen = twoColours({640, 480});
    capture.desktop.docks = {{11, true}};
    ASSERT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0));
    EXPECT_FALSE(capture.desktop.log.contains(QStringLiteral("hide docks")));
}

TEST(CaptureService, OneCaptureAtATime)
{
    CaptureFixture f;
    Capture capture(f);
    capture.desktop.screen = twoColours({640, 480});
    // A wait of 30 keeps the first capture busy long enough for the queued timer to fire inside
    // it.
    f.app.settings.snapWait = 30;
    Status inner = Status::success();
    bool ran = false;
    // A hot key arriving while the first capture waits.
    QTimer::singleShot(0, [&] {
        ran = true;
        EXPECT_TRUE(capture.service.isCapturing());
        inner = capture.service.SnapAndSave(f.book(), QStringLiteral("pic02.png"), {}, 0);
    });
    EXPECT_TRUE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0));
    ASSERT_TRUE(ran);
    // The nested capture is refused, writes nothing, and only one grab happens in all.
    EXPECT_FALSE(inner);
    EXPECT_FALSE(QFile::exists(f.book("pic02.png")));
    EXPECT_FALSE(capture.service.isCapturing());
    EXPECT_EQ(capture.desktop.log.filter(QStringLiteral("grab")).size(), 1);
}

TEST(CaptureService, SaversWriteWhatTheNameSays)
{
    CaptureFixture f;
    Capture capture(f);
    clsVidDisplay &vid = f.app.VidDisplay;
    vid.saveHighRes = true;
    // maxWidth 500 limits the PNG page picture; compression is set so the JPEG savers run with a
    // value of their own.
    vid.maxWidth = 500;
    vid.setCompression(2);
    capture.pictures.LEAD1.setImage(twoColours({700, 400}, Qt::white, Qt::white));
    capture.pictures.LEAD2.setImage(twoColours({1000, 800}));

    ASSERT_TRUE(f.lab.setCurrentPic(QStringLiteral("pic01.jpg")));
    // The JPEG page is written at LEAD1's own 700x400, above maxWidth.
    ASSERT_TRUE(capture.service.saveJPGOnly());
    ASSERT_TRUE(capture.service.saveJPGHighRes());
    EXPECT_EQ(factsOf(f.book("pic01.jpg")).format, "jpeg");
    EXPECT_EQ(factsOf(f.book("pic01.jpg")).size, QSize(700, 400));
    EXPECT_EQ(factsOf(f.book("highres/pic01.jpg")).format, "jpeg");
    EXPECT_EQ(factsOf(f.book("highres/pic01.jpg")).size, QSize(1000, 800));

    ASSERT_TRUE(f.lab.setCurrentPic(QStringLiteral("pic01.png")));
    // The full-size copy is saved before savePNGOnly, because savePNGOnly narrows LEAD2 in place:
    // 1000x800 scaled to 500 wide becomes 500x400.
    ASSERT_TRUE(capture.service.savePNGHighRes());
    ASSERT_TRUE(capture.service.savePNGOnly());
    EXPECT_EQ(factsOf(f.book("highres/pic01.png")).size, QSize(1000, 800));
    const FileFacts page = factsOf(f.book("pic01.png"));
    EXPECT_EQ(page.format, "png");
    // The page PNG written by this saver has no palette, unlike a page from SnapAndSave.
    EXPECT_FALSE(page.palette);
    EXPECT_EQ(page.size, QSize(500, 400));
    EXPECT_EQ(capture.pictures.LEAD2.size(), QSize(500, 400));  // the working copy itself

    // Switched to the 640 capture mode: no full-size copy.
    ASSERT_TRUE(f.lab.setCurrentPic(QStringLiteral("pic02.png")));
    // In the 640 mode savePNGHighRes still succeeds but writes no copy.
    vid.lowRes = QStringLiteral("640");
    vid.InInitialState = false;
    ASSERT_TRUE(capture.service.savePNGHighRes());
    EXPECT_FALSE(QFile::exists(f.book("highres/pic02.png")));
    EXPECT_TRUE(f.reporter.messages.isEmpty());
}

TEST(CaptureService, SaverFailuresAreReported)
{
    CaptureFixture f;
    Capture capture(f);
    f.app.VidDisplay.saveHighRes = true;
    capture.pictures.LEAD1.setImage(twoColours({70, 40}));
    capture.pictures.LEAD2.setImage(twoColours({70, 40}));
    ASSERT_TRUE(f.lab.setCurrentPic(QStringLiteral("pic01.jpg")));
    // With the book folder gone every saver fails.
    QDir(f.book()).removeRecursively();
    EXPECT_FALSE(capture.service.saveJPGOnly());
    EXPECT_FALSE(capture.service.saveJPGHighRes());
    EXPECT_FALSE(capture.service.savePNGOnly());
    // Each failure adds exactly one reporter message, with the prefixes checked below.
    ASSERT_EQ(f.reporter.messages.size(), 3);
    EXPECT_TRUE(f.reporter.texts()[0].startsWith(QStringLiteral("saveJPG: ")));
    EXPECT_TRUE(f.reporter.texts()[1].startsWith(QStringLiteral("Save highres: ")));
    EXPECT_TRUE(f.reporter.texts()[2].startsWith(QStringLiteral("saveJPG: ")));
    // Nothing was written into the current directory instead.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pic01.jpg")));
}

namespace {

// Returns the first visible overlay among the top-level widgets, or null when none is open.
AreaCaptureOverlay *openOverlay()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *overlay = qobject_cast<AreaCaptureOverlay *>(widget); overlay && overlay->isVisible())
            return overlay;
    }
    return nullptr;
}

// Sends synchronously: a move carries no changing button but the left one held, a release reports
// the left button with none held, and a press has it both ways. The global position is mapped from
// the widget.
void mouse(QWidget *widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

TEST(CaptureService, AreaCaptureHandsOverTheMarkedPart)
{
    CaptureFixture f;
    Capture capture(f);
    capture.desktop.screen = twoColours({800, 600});
    for (const bool drag : {true, false}) {
        // Starts as a non-null 1x1 image so that a null result can only come from the callback.
        QImage result(1, 1, QImage::Format_RGB32);
        int calls = 0;
        ASSERT_TRUE(capture.service.startAreaCapture([&](const QImage &area) {
            result = area;
            ++calls;
        }));
        EXPECT_TRUE(capture.service.isCapturing());
        // A screen capture is refused while the area overlay is open.
        EXPECT_FALSE(capture.service.SnapAndSave(f.book(), QStringLiteral("pic01.png"), {}, 0));
        AreaCaptureOverlay *overlay = openOverlay();
        ASSERT_NE(overlay, nullptr);
        if (drag) {
            // Dragged from bottom right to top left.
            mouse(overlay, QEvent::MouseButtonPress, {500, 400});
            mouse(overlay, QEvent::MouseMove, {300, 250});
            mouse(overlay, QEvent::MouseButtonRelease, {300, 250});
        } else {
            // Escape cancels; the callback is still called once, with a null image.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(overlay, &escape);
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(result.isNull(), !drag);
        if (drag) {
            EXPECT_EQ(result.size(), QSize(200, 150));
        }
        EXPECT_FALSE(capture.service.isCapturing());
        // Runs deferred deletions so that any overlay scheduled for deletion is gone before the
        // next round looks for one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
