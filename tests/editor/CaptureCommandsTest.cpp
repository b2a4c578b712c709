// The page editor's capture commands with the windows, the HTML editor and
// the capture service replaced: the order in which windows hide and show
// around the picture, page picture names, fields carried to the next page,
// and the windows coming back after a failure or a cancelled area capture.
#include "book/clsLab.h"
#include "capture/CaptureService.h"
#include "capture/CropTool.h"
#include "capture/FakeCaptureService.h"
#include "capture/FakeImagingWindow.h"
#include "capture/FakePageEditorHost.h"
#include "capture/FakeClipboard.h"
#include "capture/FakeResizeDialog.h"
#include "capture/frmLEAD.h"
#include "core/AppState.h"
#include "core/FakeFilePicker.h"
#include "editor/CaptureCommands.h"
#include "editor/EditorToolbar.h"
#include "editor/FakeHtmlEditor.h"
#include "editor/PageDisplay.h"
#include "editor/PageEditorSession.h"
#include "editor/PictureCommands.h"
#include "platform/screen/FakeDesktop.h"
#include "EditorTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QToolBar>

using namespace qfm;

namespace {

// One log for the editor, the imaging window and the capture service, so
// the order across them shows.
class LoggingHost : public FakePageEditorHost {
public:
    // Only a reference to the shared log is kept, so the log must outlive the host; Capture
    // declares log before host, and members are built in declaration order.
    explicit LoggingHost(QStringList &log) : m_log(log) {}
    // Besides logging, these set the visible flag that windowsShown and LoggingCapture read, so
    // the fake's visibility and the log always agree.
    void showEditor() override
    {
        visible = true;
        m_log << QStringLiteral("show editor");
    }
    void hideEditor() override
    {
        visible = false;
        m_log << QStringLiteral("hide editor");
    }
    // This only logs, so the tests can count how often the page is shown again without any picture
    // being loaded.
    void DisplayOldPic() override { m_log << QStringLiteral("DisplayOldPic"); }

private:
    QStringList &m_log;
};

// The base show and hide run first, so the visible flag has changed before the entry is logged;
// entries go to the log the host shares.
class LoggingImaging : public FakeImagingWindow {
public:
    explicit LoggingImaging(QStringList &log) : m_log(log) {}
    void showWindow() override
    {
        FakeImagingWindow::showWindow();
        m_log << QStringLiteral("show imaging");
    }
    void hideWindow() override
    {
        FakeImagingWindow::hideWindow();
        m_log << QStringLiteral("hide imaging");
    }

private:
    QStringList &m_log;
};

class LoggingCapture : public FakeCaptureService {
public:
    LoggingCapture(QStringList &log, LoggingHost &host, LoggingImaging &imaging)
        : m_log(log), m_host(host), m_imaging(imaging)
    {
    }
    // Both capture entry points note whether both windows were hidden at that moment, log the
    // name, type and kind in that order (for example "snap pic01.png png 0"), and remember the
    // folder. The fake then supplies the result.
    Status SnapAndSave(const QString &p, const QString &f, const QString &type, int kind) override
    {
        windowsHiddenAtCapture = !m_host.visible && !m_imaging.visible;
        m_log << QStringLiteral("snap %1 %2 %3").arg(f, type).arg(kind);
        folder = p;
        return FakeCaptureService::SnapAndSave(p, f, type, kind);
    }
    Status processLEADImage(const QString &p, const QString &f) override
    {
        windowsHiddenAtCapture = !m_host.visible && !m_imaging.visible;
        m_log << QStringLiteral("process %1").arg(f);
        folder = p;
        return FakeCaptureService::processLEADImage(p, f);
    }
    // Starting and cancelling an area capture are logged before the fake handles them; the fake's
    // return value decides whether the capture starts.
    bool startAreaCapture(std::function<void(const QImage &)> done) override
    {
        m_log << QStringLiteral("start area");
        return FakeCaptureService::startAreaCapture(std::move(done));
    }
    void cancelAreaCapture() override
    {
        m_log << QStringLiteral("cancel area");
        FakeCaptureService::cancelAreaCapture();
    }

    // This stays false until a snap or process call happens while both windows are hidden, so a
    // test expecting true also proves that a capture call was made.
    bool windowsHiddenAtCapture = false;
    QString folder;

private:
    QStringList &m_log;
    LoggingHost &m_host;
    LoggingImaging &m_imaging;
};

// Fixture wiring the real CaptureCommands and PageEditorSession to a real clsLab book in a
// temporary folder, with logging fakes for the windows and the capture service. Declaration order
// puts the book, session, log and fakes ahead of commands, which takes references to them.
struct Capture {
    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    clsLab book{app};
    FakeHtmlEditor html;
    QToolBar bar;
    EditorToolbar toolbar{app};
    test::RecordingEditorView view;
    PageEditorSession session{app, book, html, toolbar, view, {}};
    QStringList log;
    LoggingHost host{log};
    LoggingImaging imaging{log};
    LoggingCapture capture{log, host, imaging};
    // This is set by the label callback below, which also logs "labels on" or "labels off" so that
    // the switch shows up in the sequence.
    bool labelsEnabled = true;
    bool labelsEnabledAtCapture = true;
    // Counts calls of the second callback; with AlwaysOnTop set, one snapshot makes three such
    // calls.
    int topmost = 0;
    CaptureCommands commands{CaptureCommandsContext{
        app,
        book,
        session,
        toolbar,
        host,
        imaging,
        capture,
        [this](bool enabled) {
            labelsEnabled = enabled;
            log << (enabled ? QStringLiteral("labels on") : QStringLiteral("labels off"));
        },
        [this] { ++topmost; },
        {},
        {}}};

    // Both windows start visible, the fake is given a 40 by 30 blue picture to deliver, and the
    // options describe a plain snapshot that then moves to the next page; the cases override these
    // options before acting. Clearing the log after session.load leaves only the entries made by
    // the command under test.
    Capture()
    {
        app.reporter = &reporter;
        test::placeTourBook(book, dir.path());
        book.DefaultAuthor = QStringLiteral("Ann");
        book.DefaultEmail = QStringLiteral("ann@example.org");
        book.DefaultCopyright = QStringLiteral("Copyright 2026");
        toolbar.build(&bar);
        host.book = &book;
        host.visible = true;
        imaging.visible = true;
        capture.pictures = &imaging.pagePictures;
        capture.nextPicture = QImage(40, 30, QImage::Format_RGB32);
        capture.nextPicture.fill(Qt::blue);
        app.OptSnapNext = true;
        app.OptTop = false;
        app.OptArea = false;
        EXPECT_TRUE(session.load({}));
        log.clear();
    }
    // Calls NextSlide until the book has count pages and then returns to page 1; a book that
    // already has enough pages is just moved to page 1.
    void addPages(int count)
    {
        while (book.MaxCount() < count)
            book.NextSlide();
        book.GoToSlide(1);
    }
    // True only when both the editor host and the imaging window are visible.
    bool windowsShown() const { return host.visible && imaging.visible; }
};

// The editor showing its page through the real page display.
class ShowingHost : public FakePageEditorHost {
public:
    // Once app and imaging are set, this also runs the real DisplayOldPic over the real imaging
    // window, so the screen shows the page's picture. Until then, which is how the fields start,
    // it does only the fake's bookkeeping.
    void DisplayOldPic() override
    {
        FakePageEditorHost::DisplayOldPic();
        if (app && imaging)
            qfm::DisplayOldPic({*app, *book, *imaging, *this, {}});
    }
    AppState *app = nullptr;
    IImagingWindow *imaging = nullptr;
};

// The real capture service, with the area marked by the test instead of on
// the screen.
class MarkedAreaCapture : public CaptureService {
public:
    using CaptureService::CaptureService;
    // No overlay is shown: the completion callback is kept in pending, and the test calls it with
    // the image for the marked area.
    bool startAreaCapture(std::function<void(const QImage &)> done) override
    {
        pending = std::move(done);
        return true;
    }
    // std::exchange empties pending before the callback runs with an empty image, so a second
    // cancel, even one made from inside that callback, does nothing.
    void cancelAreaCapture() override
    {
        if (auto done = std::exchange(pending, nullptr))
            done(QImage());
    }
    std::function<void(const QImage &)> pending;
};

// The capture and picture commands over the real imaging window, capture
// service and page display: pictures go to and come from the book folder.
struct RealPictures {
    // Fixture with the real frmLEAD, CaptureService, PictureCommands and page display over a
    // temporary book folder; only the desktop, clipboard, file picker, resize dialog and HTML
    // editor are fakes.
    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    clsLab book{app};
    FakeHtmlEditor html;
    QToolBar bar;
    EditorToolbar toolbar{app};
    test::RecordingEditorView view;
    PageEditorSession session{app, book, html, toolbar, view, {}};
    ShowingHost host;
    PagePictures pictures;
    FakeDesktop desktop;
    FakeClipboard clipboard;
    MarkedAreaCapture capture{{app, pictures, desktop, clipboard, [this] { return &book; }}};
    frmLEAD imaging{app, pictures, host, capture};
    FakeFilePicker files;
    FakeResizeDialog dialog;
    PictureCommands pictureCommands{{app, host, imaging, capture, files, dialog, {}}};
    CaptureCommands commands{CaptureCommandsContext{
        app, book, session, toolbar, host, imaging, capture, {}, {}, {}, {}}};

    // The display limits of 640 by 480 and the 60-pixel thumbnails are set before the session
    // loads. Giving host the app and the imaging window here switches ShowingHost over to the real
    // page display.
    RealPictures()
    {
        app.reporter = &reporter;
        test::placeTourBook(book, dir.path());
        toolbar.build(&bar);
        host.book = &book;
        host.app = &app;
        host.imaging = &imaging;
        app.VidDisplay.maxWidth = 640;
        app.VidDisplay.maxHeight = 480;
        app.VidDisplay.setThumbnailHeight(60);
        EXPECT_TRUE(session.load({}));
    }
};

// Builds a solid-colour image, so saved pictures and crops can be checked by size and by the
// colour of one pixel.
QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// Page numbers are zero-padded to two digits, and wider numbers are kept whole, so page 100 gives
// pic100.png.
TEST(CaptureCommands, PagePictureNamesHaveAtLeastTwoDigits)
{
    EXPECT_EQ(CaptureCommands::pagePictureName(1), QStringLiteral("pic01.png"));
    EXPECT_EQ(CaptureCommands::pagePictureName(12), QStringLiteral("pic12.png"));
    EXPECT_EQ(CaptureCommands::pagePictureName(100), QStringLiteral("pic100.png"));
}

// The imaging window comes back first, so that a window manager that gives
// the keyboard to the window it maps last gives it to the editor.
TEST(CaptureCommands, EachCommandHidesTheWindowsForThePictureAndShowsThemAgainInItsOrder)
{
    // Each case sets the three options and picks the command to run, then lists the full log and
    // the page the book should be on afterwards.
    struct Case {
        const char *name;
        bool optArea;
        bool optSnapNext;
        bool optTop;
        bool nextButton;
        QStringList expected;
        int pageAfter;
    };
    // The imaging window hides before the editor only for the screenshot command with next and
    // area both off, as in the plain and top window cases. With next on, area on, or the next
    // button used, the editor hides first. OptTop turns kind 0 into 1. The page moves to 2 only
    // when OptSnapNext is on.
    const Case cases[] = {
        {"plain snapshot", false, false, false, false,
         {"labels off", "hide imaging", "hide editor", "snap pic01.png png 0",
          "show imaging", "show editor", "DisplayOldPic", "labels on"},
         1},
        {"top window", false, false, true, false,
         {"labels off", "hide imaging", "hide editor", "snap pic01.png png 1", "show imaging", "show editor",
          "DisplayOldPic", "labels on"},
         1},
        {"snapshot then next", false, true, false, false,
         {"labels off", "hide editor", "hide imaging", "snap pic01.png png 0",
          "show imaging", "show editor", "DisplayOldPic", "labels on"},
         2},
        {"next button with the option off stays", false, false, false, true,
         {"labels off", "hide editor", "hide imaging", "snap pic01.png png 0",
          "show imaging", "show editor", "DisplayOldPic", "labels on"},
         1},
        {"area, then next", true, true, false, false,
         {"labels off", "hide editor", "hide imaging", "start area", "process pic01.png", "show imaging",
          "show editor", "DisplayOldPic", "labels on"},
         2},
        // The page is shown again after an area capture that stays on the
        // page, too: its picture and working copy are then the new picture.
        {"area", true, false, false, false,
         {"labels off", "hide editor", "hide imaging", "start area", "process pic01.png", "show imaging",
          "show editor", "DisplayOldPic", "labels on"},
         1},
    };
    // Every case builds a fresh Capture, so the log, the page and the windows start over each
    // time.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Capture t;
        t.app.OptArea = c.optArea;
        t.app.OptSnapNext = c.optSnapNext;
        t.app.OptTop = c.optTop;
        if (c.nextButton)
            t.commands.screenshotNext();
        else
            t.commands.screenshot();
        // An area capture leaves both windows hidden while it runs; finishAreaCapture then
        // delivers the fake's picture, which completes the logged sequence.
        if (c.optArea) {
            EXPECT_FALSE(t.windowsShown());
            EXPECT_TRUE(t.commands.isAreaCaptureRunning());
            t.capture.finishAreaCapture(t.capture.nextPicture);
        }
        EXPECT_EQ(t.log, c.expected);
        EXPECT_TRUE(t.capture.windowsHiddenAtCapture);
        // The picture goes into the book's folder, and whichever page the book ends on, page 1
        // names pic01.png.
        EXPECT_EQ(t.capture.folder, t.book.labPath());
        EXPECT_TRUE(t.windowsShown());
        EXPECT_EQ(t.book.SlideIndex, c.pageAfter);
        t.book.GoToSlide(1);
        EXPECT_EQ(t.book.CurrentPic(), QStringLiteral("pic01.png"));
        EXPECT_TRUE(t.reporter.messages.isEmpty());
    }
}

TEST(CaptureCommands, TypedTextAndFieldsAreStoredAndCommentsSetBeforeThePicture)
{
    Capture t;
    t.addPages(12);
    t.book.GoToSlide(12);
    t.book.setCurrentSAuthor(QStringLiteral("Bob"));
    t.book.setCurrentCopyright(QStringLiteral("(c) Bob"));
    t.html.html = QStringLiteral("<p>Typed on twelve.</p>");
    t.view.shown = {QStringLiteral("Twelve"), QStringLiteral("Ann"), {}, QStringLiteral("Bob"), {}, {}, {}};
    t.app.OptSnapNext = false;
    t.commands.screenshot();
    EXPECT_EQ(t.book.CurrentText(), QStringLiteral("<p>Typed on twelve.</p>"));
    EXPECT_EQ(t.book.CurrentTitle(), QStringLiteral("Twelve"));
    EXPECT_EQ(t.book.CurrentPic(), QStringLiteral("pic12.png"));
    EXPECT_TRUE(t.log.contains(QStringLiteral("snap pic12.png png 0")));
    EXPECT_EQ(t.imaging.LEAD1().comment(0), QStringLiteral("Bob"));
    EXPECT_EQ(t.imaging.LEAD1().comment(1), QStringLiteral("(c) Bob"));
}

TEST(CaptureCommands, SnapshotOnTheLastPageAppendsAPageThatCarriesTheFieldsButNotTheKeywords)
{
    Capture t;
    // Position 3 comes back as the new page's SAuthor and position 5 as its picture label, while
    // the keywords at position 6 are not carried over.
    t.view.shown = {QStringLiteral("First"),        QStringLiteral("Ann"),    QStringLiteral("ann@example.org"),
                    QStringLiteral("Pictures: Cy"), QStringLiteral("ignored"), QStringLiteral("Label"),
                    QStringLiteral("kw1")};
    t.book.setCurrentCopyright(QStringLiteral("(c) Ann"));
    t.html.html = QStringLiteral("<p>One</p>");
    t.commands.screenshot();
    ASSERT_EQ(t.book.SlideIndex, 2);
    ASSERT_EQ(t.book.MaxCount(), 2);
    EXPECT_EQ(t.html.html, QString());
    EXPECT_EQ(t.book.CurrentText(), QString());
    EXPECT_EQ(t.book.CurrentAuthor(), QStringLiteral("Ann"));
    EXPECT_EQ(t.book.CurrentSAuthor(), QStringLiteral("Pictures: Cy"));
    EXPECT_EQ(t.book.CurrentAuthorEmail(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(t.book.CurrentCopyright(), QStringLiteral("(c) Ann"));
    EXPECT_EQ(t.book.currentPicLabel(), QStringLiteral("Label"));
    EXPECT_NE(t.book.CurrentKeywords(), QStringLiteral("kw1"));
    EXPECT_EQ(t.book.CurrentPic(), QStringLiteral("[Empty]"));
}

// Page 2 keeps what it already has: its text is loaded into the editor and its author stays. Its
// SAuthor, set to "[Empty]", counts as empty and so takes the value from page 1's view.
TEST(CaptureCommands, SnapshotOnAMiddlePageFillsOnlyTheEmptyFieldsOfTheNextPage)
{
    Capture t;
    t.addPages(3);
    t.book.GoToSlide(2);
    t.book.setCurrentText(QStringLiteral("<p>Three</p>"));
    t.book.setCurrentAuthor(QStringLiteral("Dora"));
    t.book.setCurrentSAuthor(QStringLiteral("[Empty]"));
    t.book.GoToSlide(1);
    t.view.shown = {{}, QStringLiteral("Ann"), {}, QStringLiteral("Eve"), {}, {}, {}};
    t.commands.screenshot();
    ASSERT_EQ(t.book.SlideIndex, 2);
    EXPECT_EQ(t.html.html, QStringLiteral("<p>Three</p>"));
    EXPECT_EQ(t.book.CurrentAuthor(), QStringLiteral("Dora"));
    EXPECT_EQ(t.book.CurrentSAuthor(), QStringLiteral("Eve"));
}

TEST(CaptureCommands, FailedOrGivenUpCapturesShowBothWindowsAgain)
{
    struct Case {
        const char *name;
        bool optArea;
        bool optSnapNext;
        bool failCapture;   // the capture service answers a failure
        bool areaStarts;
        bool cancelArea;    // Escape in the area overlay
        bool reported;
    };
    // "area cannot start" sets areaStarts false, so the command reports the failure and restores
    // the windows without waiting. "area given up" ends with an empty image and is the only case
    // with no message and no processing.
    const Case cases[] = {
        {"snapshot fails", false, false, true, true, false, true},
        {"snapshot then next fails", false, true, true, true, false, true},
        {"area saving fails", true, true, true, true, false, true},
        {"area cannot start", true, false, false, false, false, true},
        {"area given up", true, true, false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Capture t;
        t.app.OptArea = c.optArea;
        t.app.OptSnapNext = c.optSnapNext;
        t.capture.areaStarts = c.areaStarts;
        // The failure's text is expected inside the reported message, after its "Error in
        // snapshot: " prefix.
        if (c.failCapture)
            t.capture.result = Status::failure(QStringLiteral("no screen"));
        t.commands.screenshot();
        // A cancelled area capture ends with an empty QImage.
        if (c.optArea && c.areaStarts)
            t.capture.finishAreaCapture(c.cancelArea ? QImage() : t.capture.nextPicture);
        EXPECT_TRUE(t.windowsShown());
        EXPECT_FALSE(t.commands.isAreaCaptureRunning());
        EXPECT_TRUE(t.labelsEnabled);
        EXPECT_EQ(t.book.SlideIndex, 1);
        // The page is shown again: no picture edit starts from the picture
        // that failed.
        EXPECT_EQ(t.log.count(QStringLiteral("DisplayOldPic")), 1) << t.log.join(QLatin1String(", ")).toStdString();
        // The page names no picture that was not written.
        EXPECT_EQ(t.book.CurrentPic(), QStringLiteral("[Empty]"));
        if (c.reported) {
            ASSERT_EQ(t.reporter.messages.size(), 1);
            EXPECT_TRUE(t.reporter.messages.first().text.startsWith(QStringLiteral("Error in snapshot: ")));
            if (c.failCapture) {
                EXPECT_TRUE(t.reporter.messages.first().text.contains(QStringLiteral("no screen")));
            }
        } else {
            EXPECT_TRUE(t.reporter.messages.isEmpty());
            EXPECT_FALSE(t.log.contains(QStringLiteral("process pic01.png")));
        }
    }
}

// A second screenshot while an area capture runs switches the labels off again, cancels the
// running capture and starts a new one, with no window shown in between. The options read at the
// first start still apply: the result is processed as pic01.png on page 1, although OptArea is now
// off and OptSnapNext on.
TEST(CaptureCommands, HotKeyDuringAnAreaCaptureStartsItAgain)
{
    Capture t;
    t.app.OptArea = true;
    t.app.OptSnapNext = false;
    t.commands.screenshot();
    // The author turned "next" on meanwhile; the capture keeps its choice.
    t.app.OptSnapNext = true;
    t.app.OptArea = false;
    t.commands.screenshot(); // the hot key, windows still hidden
    // Between "cancel area" and the new "start area" there is no show entry and no "labels on".
    EXPECT_EQ(t.log, (QStringList{"labels off", "hide editor", "hide imaging", "start area", "labels off",
                                  "cancel area", "hide editor", "hide imaging", "start area"}));
    EXPECT_FALSE(t.windowsShown());
    EXPECT_TRUE(t.commands.isAreaCaptureRunning());
    t.capture.finishAreaCapture(t.capture.nextPicture);
    EXPECT_TRUE(t.windowsShown());
    EXPECT_TRUE(t.log.contains(QStringLiteral("process pic01.png")));
    EXPECT_EQ(t.book.SlideIndex, 1);
    EXPECT_TRUE(t.reporter.messages.isEmpty());
}

// topmost counts calls of the callback: one snapshot makes three calls when AlwaysOnTop is set and
// none when it is not.
TEST(CaptureCommands, EditorIsMadeTopmostAgainOnlyWhenTheSettingAsks)
{
    for (const bool onTop : {false, true}) {
        SCOPED_TRACE(onTop);
        Capture t;
        t.app.VidDisplay.AlwaysOnTop = onTop;
        t.app.OptSnapNext = false;
        t.commands.screenshot();
        EXPECT_EQ(t.topmost, onTop ? 3 : 0);
    }
}

TEST(CaptureCommands, CropAfterAnAreaCaptureCutsTheNewPicture)
{
    RealPictures t;
    // The page's earlier picture, red, is on screen.
    ASSERT_TRUE(filled({320, 240}, Qt::red).save(t.book.labPath() + QStringLiteral("pic01.png")));
    // Shown first, the red 320 by 240 picture fills LEAD2, so the later checks can tell it from
    // the blue capture by size and colour.
    t.book.setCurrentPic(QStringLiteral("pic01.png"));
    t.host.DisplayOldPic();
    ASSERT_EQ(t.pictures.LEAD2.size(), QSize(320, 240));

    // A blue area taken into the same page.
    t.app.OptArea = true;
    t.app.OptSnapNext = false;
    t.commands.screenshot();
    ASSERT_TRUE(t.capture.pending);
    // The pending callback is taken out and called with a 200 by 100 blue image, as if that area
    // had been marked, and pic01.png on disk then has that size.
    std::exchange(t.capture.pending, nullptr)(filled({200, 100}, Qt::blue));
    ASSERT_EQ(t.book.SlideIndex, 1);
    ASSERT_EQ(QImageReader(t.book.labPath() + QStringLiteral("pic01.png")).size(), QSize(200, 100));

    // mnuCrop_Click puts the imaging window into cropping. The drag from (20,10) to (120,60) marks
    // a 100 by 50 rectangle, which the saved pic01.png becomes, blue at its centre (50,25).
    t.pictureCommands.mnuCrop_Click();
    ASSERT_TRUE(t.imaging.flags().Cropping);
    CropTool &crop = t.imaging.cropTool();
    crop.mouseDown(Qt::LeftButton, {20, 10});
    crop.mouseMove(Qt::LeftButton, {120, 60});
    crop.mouseUp(Qt::LeftButton, {120, 60});

    const QImage page = QImageReader(t.book.labPath() + QStringLiteral("pic01.png")).read();
    EXPECT_EQ(page.size(), QSize(100, 50));
    EXPECT_EQ(QColor(page.pixel(50, 25)), QColor(Qt::blue));
    EXPECT_TRUE(t.reporter.messages.isEmpty()) << t.reporter.texts().join(QLatin1Char('\n')).toStdString();
}

// Two captures with next on, over three pages that each have their own text. During the first
// capture the editor's read sets failWrites, so page 2 cannot be written into the editor: page 1's
// text stays on screen and "errshown" is reported, yet the book moves to page 2. After the second
// capture, page 2 must still hold its own text and name pic02.png.
TEST(CaptureCommands, NextPageTheEditorDidNotTakeKeepsItsTextWhenTheNextCaptureComes)
{
    struct Case {
        const char *name;
        bool area;
    };
    for (const Case &c : {Case{"snapshot then next", false}, Case{"area capture then next", true}}) {
        Capture t;
        t.addPages(3);
        for (int page = 1; page <= 3; ++page) {
            t.book.GoToSlide(std::int16_t(page));
            t.book.setCurrentText(QStringLiteral("<p>Page %1</p>").arg(page));
        }
        t.book.GoToSlide(1);
        t.html.html = QStringLiteral("<p>Page 1</p>");
        t.app.OptArea = c.area;
        // Runs one screenshot and, for an area capture, finishes it at once with the fake's
        // picture, so both variants end with the capture complete.
        const auto capture = [&t] {
            t.commands.screenshot();
            if (t.commands.isAreaCaptureRunning())
                t.capture.finishAreaCapture(t.capture.nextPicture);
        };
        // The editor page refuses page 2's text (a dialog of its own opened
        // while page 1 was captured): page 1's text stays on screen.
        t.html.duringRead = [&t] {
            // The hook clears itself, so failWrites is set on the first read only.
            t.html.failWrites = true;
            t.html.duringRead = nullptr;
        };
        capture();
        EXPECT_EQ(t.book.SlideIndex, 2) << c.name;
        EXPECT_EQ(t.html.html, QStringLiteral("<p>Page 1</p>")) << c.name;
        EXPECT_TRUE(t.reporter.contains(QStringLiteral("errshown"))) << c.name;
        EXPECT_TRUE(t.windowsShown()) << c.name;

        // The next capture takes page 2's picture and keeps its text.
        t.html.failWrites = false;
        // Writes work again and the reporter is emptied, so the second capture must add no
        // message.
        t.reporter.messages.clear();
        capture();
        EXPECT_EQ(t.book.SlideIndex, 3) << c.name;
        EXPECT_EQ(t.html.html, QStringLiteral("<p>Page 3</p>")) << c.name;
        t.book.GoToSlide(2);
        EXPECT_EQ(t.book.CurrentText(), QStringLiteral("<p>Page 2</p>")) << c.name;
        EXPECT_EQ(t.book.CurrentPic(), QStringLiteral("pic02.png")) << c.name;
        EXPECT_TRUE(t.reporter.messages.isEmpty()) << t.reporter.texts().join('\n').toStdString();
    }
}
