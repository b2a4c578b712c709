// The page editor's windows around a capture, on a real X server with a
// window manager, driven as a user would through the X server (xdotool):
// Ctrl+F11 pressed again while the first capture waits out its delay, the
// windows' places and the focus after a capture, and a new arrow's label
// and stacking.
#include "EditorKeysX11.h"
#include "ForeignWindow.h"
#include "SlowWindowManager.h"
#include "TestSupport.h"
#include "X11Waits.h"
#include "book/clsLab.h"
#include "capture/frmLEAD.h"
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/FakeHtmlEditor.h"
#include "editor/frmTutorialEdit.h"
#include "overlays/ArrowWindow.h"
#include "overlays/OverlayWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using namespace qfm;
using qfm::test::ForeignWindow;
using qfm::test::LateRelease;
using qfm::test::serverFrame;
using qfm::test::StoppedWindowManager;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

constexpr QRgb kBackdrop = qRgb(0, 160, 0);

QStringList at(QPoint point)
{
    return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())};
}

bool greenish(QRgb pixel)
{
    return qGreen(pixel) > 100 && qRed(pixel) < 60 && qBlue(pixel) < 60;
}

// A plain green ground behind everything, so a picture of the screen shows
// at once whether one of our windows was in it.
class Backdrop : public QWidget {
public:
    Backdrop() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
    {
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(kBackdrop));
        setPalette(colours);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }
};

class CaptureWindowsX11 : public test::EditorKeysX11 {
protected:
    // The book's photo page and its video page.
    static constexpr int kPhotoPage = 3;
    static constexpr int kVideoPage = 2;
    static QString videoLink()
    {
        return QStringLiteral("{provider:'file',vid:'clip.mp4',height:'323',width:'400'}");
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EditorKeysX11::SetUp());
        backdrop.show();
        app.OptSnapNext = false;
        // The program's default: the editor stays above other windows.
        app.VidDisplay.AlwaysOnTop = true;
        ASSERT_NO_FATAL_FAILURE(openEditor());
        ASSERT_TRUE(waitUntil([&] { return windowsShown() && editor->isActiveWindow(); }));
        ASSERT_TRUE(waitUntil([&] { return windowsAtRest(); }, 10000))
            << "the windows did not come to rest";
        // The author works in the page's text.
        text()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == text(); }, 10000));
    }
    void TearDown() override
    {
        UnloadOverlays();
        EditorKeysX11::TearDown();
    }
    // A page whose picture is a photo the author chose, with its thumbnail
    // and its full-size copy, and a page that shows a video.
    bool writePage(clsLab &writer, int page) override
    {
        if (page == kVideoPage)
            return writer.setCurrentPic(videoLink()).ok();
        if (page != kPhotoPage)
            return true;
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(QColor(200, 120, 40));
        const QString name = QStringLiteral("pic03.jpg");
        return QDir().mkpath(writer.labPath() + QStringLiteral("thumbnails")) &&
               QDir().mkpath(writer.labPath() + QStringLiteral("highres")) &&
               photo.save(writer.labPath() + name) &&
               photo.scaledToWidth(200).save(writer.labPath() + QStringLiteral("thumbnails/") + name) &&
               photo.save(writer.labPath() + QStringLiteral("highres/") + name, "PNG") &&
               writer.setCurrentPic(name).ok();
    }
    bool windowsShown() const { return editor && editor->isVisible() && editor->imagingForm().isVisible(); }
    // The window manager has framed both windows, the imaging window stands
    // below the editor, and the toolkit has both where the X server has them.
    bool windowsAtRest() const
    {
        if (!windowsShown())
            return false;
        const QWidget &imaging = editor->imagingForm();
        return editor->frameGeometry() != editor->geometry() &&
               imaging.frameGeometry() != imaging.geometry() &&
               imaging.frameGeometry().top() == editor->frameGeometry().bottom() + 1 &&
               test::placeKnown(editor) && test::placeKnown(&imaging);
    }
    QString picture() const { return book.labPath() + QStringLiteral("pic01.png"); }
    // The places of the editor's two windows with their frames.
    QList<QRect> frames() const
    {
        return {serverFrame(*editor->windowHandle()).rect,
                serverFrame(*editor->imagingForm().windowHandle()).rect};
    }
    // How many pixels of the page picture within `places`, and not within
    // `except`, are not the ground's (the 1280-pixel screen is narrowed to 640, which blends the
    // pixels along a frame's edge with the next ones).
    int notGround(const QList<QRect> &places, const QRect &except = {}) const
    {
        const QImage taken(picture());
        if (taken.isNull())
            return -1;
        const double scale =
            double(taken.width()) / QGuiApplication::primaryScreen()->geometry().width();
        int shown = 0;
        for (const QRect &place : places) {
            const QRect scaled(QPoint(int(place.left() * scale) + 1, int(place.top() * scale) + 1),
                               QPoint(int(place.right() * scale) - 1, int(place.bottom() * scale) - 1));
            const QRect kept(QPoint(int(except.left() * scale) - 1, int(except.top() * scale) - 1),
                             QPoint(int(except.right() * scale) + 1, int(except.bottom() * scale) + 1));
            for (int y = scaled.top(); y <= scaled.bottom(); ++y) {
                for (int x = scaled.left(); x <= scaled.right(); ++x) {
                    if (!except.isEmpty() && kept.contains(x, y))
                        continue;
                    shown += greenish(taken.pixel(x, y)) ? 0 : 1;
                }
            }
        }
        return shown;
    }
    // Back as after any capture: both windows where they were, the keyboard
    // in the text, where the author had it.
    void expectWindowsBackAt(const QList<QRect> &places)
    {
        ASSERT_TRUE(waitUntil([&] {
            return windowsShown() && !editor->toolbar().isCommandRunning() &&
                   serverFrame(*editor->windowHandle()).viewable &&
                   serverFrame(*editor->imagingForm().windowHandle()).viewable;
        }));
        EXPECT_TRUE(waitUntil(
            [&] { return editor->isActiveWindow() && QApplication::focusWidget() == text(); },
            10000))
            << "the keyboard did not come back to the text; it is in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "no widget")
            << (editor->isActiveWindow() ? "" : ", and the editor is not active");
        EXPECT_TRUE(waitUntil([&] { return frames() == places; }, 10000))
            << "the windows did not come back where they were";
    }
    // Ctrl+F11 while something the capture waits for is held back: let go
    // (`letGo()`) half a second into the capture's wait, the picture shows
    // the ground where the editor's windows stood; never let go, the capture
    // says why (the language text `refusal`) and writes nothing. Either way
    // the windows come back.
    void heldBackCapture(bool released, const std::function<void()> &letGo,
                         const char *tooEarly, const char *refusal)
    {
        QFile::remove(picture());
        QFile::remove(book.labPath() + QStringLiteral("thumbnails/pic01.png"));
        reporter.messages.clear();
        const QList<QRect> places = frames();
        std::optional<LateRelease> release;
        if (released)
            release.emplace(letGo, [&] {
                return !editor->isVisible() && !editor->imagingForm().isVisible();
            });
        ASSERT_TRUE(hotKey());
        if (released) {
            ASSERT_TRUE(waitUntil([&] { return QFile::exists(picture()) && windowsShown(); }))
                << reporter.texts().join('\n').toStdString();
            EXPECT_TRUE(release->released) << tooEarly;
            EXPECT_EQ(notGround(places), 0) << "pixels of the editor's windows in the picture";
            EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
        } else {
            expectCaptureRefused(refusal);
        }
        letGo();
        expectWindowsBackAt(places);
    }
    // The capture failed and said why (the language text `refusal`), and
    // wrote nothing.
    void expectCaptureRefused(const char *refusal)
    {
        ASSERT_TRUE(waitUntil([&] { return !reporter.messages.isEmpty(); }))
            << "the capture neither failed nor ended";
        EXPECT_EQ(reporter.texts(), QStringList{QStringLiteral("Error in snapshot: ") +
                                                app.GetLangText(QString::fromLatin1(refusal))});
        EXPECT_FALSE(QFile::exists(picture()));
        EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("thumbnails/pic01.png")));
    }
    QRect screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // Ctrl+F11, as pressed while any window has the focus.
    bool hotKey() const { return xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F11")}); }

    // Drags the editor by its title bar by about `by`, as the author would
    // (the window manager's edge resistance may keep it a little short).
    void dragEditor(QPoint by)
    {
        const QRect frame = editor->frameGeometry();
        const QPoint grip(frame.left() + 150, frame.top() + (editor->geometry().top() - frame.top()) / 2);
        QStringList steps = at(grip);
        steps << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.2");
        for (int step = 1; step <= 2; ++step)
            steps << at(grip + by * step / 2) << QStringLiteral("sleep") << QStringLiteral("0.2");
        steps << QStringLiteral("mouseup") << QStringLiteral("1");
        ASSERT_TRUE(xdotool(steps));
        ASSERT_TRUE(waitUntil([&] { return (editor->frameGeometry().topLeft() - frame.topLeft() - by).manhattanLength() < 40; }, 10000))
            << "the editor did not follow the drag: " << editor->frameGeometry().x() << ","
            << editor->frameGeometry().y();
        ASSERT_TRUE(waitUntil([&] { return windowsAtRest(); }, 10000))
            << "the windows did not come to rest";
        // The author works in the page's text.
        text()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == text(); }, 10000));
    }

    // Another program's window as the ground behind the editor, which has
    // no background: where the editor's windows were, the screen shows
    // them until that program draws there.
    void groundOfAnotherProgram()
    {
        backdrop.hide();
        ground.emplace(QGuiApplication::primaryScreen()->geometry(), kBackdrop);
        ASSERT_TRUE(ground->valid()) << "no connection to the X server";
        // Drawn wherever the editor's windows leave the screen to it.
        ASSERT_TRUE(waitUntil([&] {
            if (ground->drawn() == 0 || backdrop.isVisible() || !windowsAtRest())
                return false;
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            const QList<QRect> editorPlaces = frames();
            int corners = 0;
            for (const QPoint corner : {QPoint(4, 4), QPoint(screen.width() - 5, 4),
                                        QPoint(4, screen.height() - 5),
                                        QPoint(screen.width() - 5, screen.height() - 5)}) {
                if (editorPlaces[0].contains(corner) || editorPlaces[1].contains(corner))
                    continue;
                if (!greenish(screen.pixel(corner)))
                    return false;
                ++corners;
            }
            return corners > 0;
        }, 10000)) << "the other program's window is not the ground";
    }

    Backdrop backdrop;
    std::optional<ForeignWindow> ground;
};

} // namespace

TEST_F(CaptureWindowsX11, AfterACaptureBothWindowsStandWhereTheyWereFullyOnTheScreenWithTheFocusInTheText)
{
    struct Case {
        const char *name;
        QPoint drag;
    };
    // The imaging window stands below the editor; a drag that leaves it
    // partly below the screen's edge comes back lifted onto the screen.
    for (const Case &c : {Case{"on the screen", QPoint(180, 50)}, Case{"below the edge", QPoint(60, 300)}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(picture());
        dragEditor(c.drag);
        // Compared by the windows' inner places, which the X server reports
        // on every move; the window manager's frames are added from before.
        const QRect editorFrame = editor->frameGeometry();
        const QMargins border(editor->geometry().left() - editorFrame.left(),
                              editor->geometry().top() - editorFrame.top(),
                              editorFrame.right() - editor->geometry().right(),
                              editorFrame.bottom() - editor->geometry().bottom());
        const auto framed = [&](const QRect &inner) { return inner.marginsAdded(border); };
        const QRect editorBefore = editor->geometry();
        const QRect imagingBefore = editor->imagingForm().geometry();
        ASSERT_EQ(framed(imagingBefore).top(), framed(editorBefore).bottom() + 1);
        const bool wasOnScreen = screen().contains(framed(editorBefore).united(framed(imagingBefore)));
        ASSERT_EQ(wasOnScreen, c.drag.y() < 100);

        ASSERT_TRUE(hotKey());
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(picture()) && windowsShown(); }))
            << reporter.texts().join('\n').toStdString();
        const auto inPlace = [&] {
            const QRect e = editor->geometry();
            const QRect i = editor->imagingForm().geometry();
            // Lifted windows keep their column and stand on the screen, give
            // or take the window manager's border (a hidden window's frame
            // is the one it had before).
            const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
            const QRect both = framed(e).united(framed(i));
            const bool onScreen = wasOnScreen ? screen().contains(both)
                                              : screen().adjusted(-2, -2, 2, 2).contains(both);
            const bool kept = wasOnScreen ? e == editorBefore && i == imagingBefore
                                          : near(e.left(), editorBefore.left()) && e.size() == editorBefore.size() &&
                                                i.size() == imagingBefore.size() &&
                                                near(framed(i).top(), framed(e).bottom() + 1) &&
                                                near(i.left(), e.left());
            return onScreen && kept;
        };
        waitUntil(inPlace, 5000);
        const QRect e = editor->geometry();
        const QRect i = editor->imagingForm().geometry();
        EXPECT_TRUE(inPlace()) << "editor " << e.x() << "," << e.y() << " " << e.width() << "x" << e.height()
                               << " (was " << editorBefore.x() << "," << editorBefore.y() << "), imaging " << i.x()
                               << "," << i.y() << " " << i.width() << "x" << i.height() << " (was "
                               << imagingBefore.x() << "," << imagingBefore.y() << ")";
        waitUntil([&] { return editor->isActiveWindow() && QApplication::focusWidget() == text(); }, 5000);
        EXPECT_TRUE(editor->isActiveWindow()) << "active: "
                                              << (QApplication::activeWindow()
                                                      ? QApplication::activeWindow()->objectName().toStdString()
                                                      : std::string("none"));
        EXPECT_EQ(QApplication::focusWidget(), text());
        EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    }
}

TEST_F(CaptureWindowsX11,
       CtrlF11PressedAgainDuringTheCaptureDelayLeavesTheWindowsHiddenThenCapturesAgain)
{
    app.settings.snapWait = 1500;
    const QRect editorFrame = editor->frameGeometry();
    // The capture runs inside the event loop that the first press reaches;
    // a timer watches it from there and presses Ctrl+F11 again as soon as
    // the windows have gone.
    QProcess second;
    bool shownDuringCapture = false;
    // How often the windows went, and the page picture as it stood each
    // time they came back.
    int hidings = 0;
    bool wasHidden = false;
    QList<QImage> pictures;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool hidden = !editor->isVisible() && !editor->imagingForm().isVisible();
        if (hidden && second.program().isEmpty())
            second.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+F11")});
        if (!second.program().isEmpty() && !hidden && !QFile::exists(picture()))
            shownDuringCapture = true;
        if (hidden && !wasHidden)
            ++hidings;
        if (!hidden && wasHidden)
            pictures.append(QImage(picture()));
        wasHidden = hidden;
    });
    watch.start(5);

    ASSERT_TRUE(hotKey());
    // The second press was kept for later: once the first capture has
    // ended, a capture of its own hides the windows again.
    EXPECT_TRUE(waitUntil([&] {
        return hidings == 2 && pictures.size() == 2 && windowsShown() &&
               !editor->toolbar().isCommandRunning();
    })) << hidings
        << " captures; " << reporter.texts().join('\n').toStdString();
    watch.stop();
    ASSERT_FALSE(second.program().isEmpty()) << "the windows never hid";
    second.waitForFinished(10000);
    EXPECT_FALSE(shownDuringCapture) << "the second Ctrl+F11 brought the windows back into the picture";

    // Each picture shows the ground where the editor stood, not the editor
    // (the capture of the 1280-pixel screen is narrowed to 640).
    for (const QImage &taken : std::as_const(pictures)) {
        ASSERT_FALSE(taken.isNull());
        const double scale =
            double(taken.width()) / QGuiApplication::primaryScreen()->geometry().width();
        const QPoint centre = editorFrame.center() * scale;
        EXPECT_TRUE(greenish(taken.pixel(centre)))
            << "the editor is in the picture: " << std::hex << taken.pixel(centre);
    }
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

TEST_F(CaptureWindowsX11,
       UnderASlowWindowManagerCtrlF11TakesTheScreenBehindTheWindowsOrSaysWhyNotAndBringsThemBack)
{
    ASSERT_TRUE(
        app.LangTexts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml")));
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "let go while the capture waits" : "kept stopped");
        StoppedWindowManager manager;
        ASSERT_TRUE(manager.stopped()) << "no window manager to stop";
        heldBackCapture(released, [&] { manager.resume(); },
                        "the picture was taken before the window manager went on", "capshown");
    }
}

TEST_F(CaptureWindowsX11,
       CtrlF11TakesTheScreenOnceAnotherProgramsWindowBehindHasDrawnItselfAgainOrSaysWhyNot)
{
    ASSERT_TRUE(
        app.LangTexts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml")));
    ASSERT_NO_FATAL_FAILURE(groundOfAnotherProgram());
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn while the capture waits" : "never drawn");
        ground->hold();
        heldBackCapture(drawn, [&] { ground->let(); },
                        "the picture was taken before the window behind had drawn itself",
                        "capdrawn");
    }
}

TEST_F(CaptureWindowsX11, ACaptureThatFailsLeavesThePageItsFilesAndTheSavedBookAsTheyWere)
{
    ASSERT_TRUE(
        app.LangTexts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml")));
    ASSERT_NO_FATAL_FAILURE(groundOfAnotherProgram());
    struct Case {
        const char *name;
        int page;
        QString picture;
    };
    const Case cases[] = {{"a photo the author chose", kPhotoPage, QStringLiteral("pic03.jpg")},
                          {"a video", kVideoPage, videoLink()},
                          {"no picture yet", 1, QStringLiteral("[Empty]")}};
    // The book file is what the saves write; the rest is the pictures'.
    const auto pictureFiles = [&] {
        QMap<QString, QByteArray> files = test::filesBelow(book.labPath());
        files.remove(QStringLiteral("qframe.xml"));
        return files;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        goTo(c.page);
        ASSERT_EQ(book.CurrentPic(), c.picture);
        ASSERT_TRUE(waitUntil([&] { return windowsAtRest(); }, 10000));
        const QList<QRect> places = frames();
        const QMap<QString, QByteArray> before = pictureFiles();
        reporter.messages.clear();
        // The program behind never draws while the capture waits.
        ground->hold();
        ASSERT_TRUE(hotKey());
        expectCaptureRefused("capdrawn");
        ground->let();
        expectWindowsBackAt(places);
        EXPECT_EQ(book.CurrentPic(), c.picture);
        EXPECT_EQ(pictureFiles().keys(), before.keys());
        EXPECT_TRUE(pictureFiles() == before) << "a picture file changed";
    }
    // The book as the editor saves it.
    ASSERT_TRUE(book.LabToXMLFile());
    const QString saved =
        QString::fromUtf8(test::readFile(book.labPath() + QStringLiteral("qframe.xml")));
    EXPECT_TRUE(saved.contains(QStringLiteral("pic03.jpg"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("clip.mp4"))) << saved.toStdString();
    for (const char *captured : {"pic01.png", "pic02.png", "pic03.png"})
        EXPECT_FALSE(saved.contains(QLatin1String(captured))) << captured;
}

TEST_F(CaptureWindowsX11, AWindowThatStaysAboveTheEditorIsInThePictureAndWhatItCoversIsNotWaitedFor)
{
    // Another program's strip across the editor, above every window: hiding
    // the editor uncovers nothing under it, so nothing is drawn there.
    const QList<QRect> places = frames();
    const QRect across(0, places[0].center().y() - 30,
                       QGuiApplication::primaryScreen()->geometry().width(), 60);
    constexpr QRgb kStrip = qRgb(0, 0, 200);
    ForeignWindow strip(across, kStrip, ForeignWindow::Stacking::OnTop);
    ASSERT_TRUE(strip.valid()) << "no connection to the X server";
    ASSERT_TRUE(waitUntil([&] {
        return strip.drawn() > 0 &&
               QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(across.center()) ==
                   kStrip;
    })) << "the strip is not on the screen";

    ASSERT_TRUE(hotKey());
    ASSERT_TRUE(waitUntil([&] {
        return (QFile::exists(picture()) || !reporter.messages.isEmpty()) && windowsShown();
    })) << "the capture did not end";
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(notGround(places, across), 0) << "pixels of the editor's windows in the picture";
    const QImage taken(picture());
    ASSERT_FALSE(taken.isNull());
    const double scale =
        double(taken.width()) / QGuiApplication::primaryScreen()->geometry().width();
    EXPECT_EQ(taken.pixel(across.center() * scale), kStrip) << "the strip is not in the picture";
}

TEST_F(CaptureWindowsX11, ANewArrowTakesTheTypedLabelAndStaysAboveTheEditorWhenTheEditorIsClicked)
{
    // The editor covers the middle of the screen, where a new arrow opens.
    editor->move(screen().center() - QPoint(400, 250));
    ASSERT_TRUE(waitUntil(
        [&] { return editor->frameGeometry().contains(screen().center()) && windowsAtRest(); },
        10000));
    const QPoint inText = text()->mapToGlobal(QPoint(20, 20));
    ASSERT_TRUE(xdotool(at(inText) << QStringLiteral("click") << QStringLiteral("1")));
    ASSERT_TRUE(waitUntil([&] { return editor->isActiveWindow() && QApplication::focusWidget() == text(); }, 10000));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+a")}));
    ArrowWindow *arrow = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        const QList<OverlayWindow *> open = OpenOverlays();
        arrow = open.isEmpty() ? nullptr : qobject_cast<ArrowWindow *>(open.first());
        return arrow && arrow->isVisible();
    }, 10000));
    QPointer<ArrowWindow> guard(arrow);
    // Typed as soon as the label has the keyboard.
    ASSERT_TRUE(waitUntil(
        [&] {
            return guard && guard->isActiveWindow() &&
                   QApplication::focusWidget() == guard->label();
        },
        10000))
        << "the new arrow's label did not take the keyboard";
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Step")}));
    waitUntil([&] { return guard && guard->label()->text() == QLatin1String("Step"); }, 5000);
    ASSERT_TRUE(guard);
    EXPECT_EQ(arrow->label()->text(), QStringLiteral("Step")) << "the typed label went elsewhere";

    // Clicks in the editor's text, away from the arrow: the arrow's head
    // still shows on the screen above the editor.
    const QPoint head = arrow->mapToGlobal(QPoint(30, 61));
    ASSERT_TRUE(editor->frameGeometry().contains(head));
    const QPoint away = text()->mapToGlobal(QPoint(10, text()->height() - 10));
    ASSERT_FALSE(arrow->frameGeometry().contains(away));
    // The window manager raises a window it is clicked in before it lets the
    // click through to it: once the text has had the click, the window
    // manager has done with it.
    int released = 0;
    test::EventCounter releases(text(), QEvent::MouseButtonRelease, released);
    const auto arrowShows = [&] {
        const QImage screenNow = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRgb pixel = screenNow.pixel(head);
        return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
    };
    // The second click, made as soon as the first has been seen to, comes
    // to the text as a double click.
    for (const char *click : {"a click", "a second click at once"}) {
        SCOPED_TRACE(click);
        const int before = released;
        ASSERT_TRUE(xdotool(at(away) << QStringLiteral("click") << QStringLiteral("1")));
        ASSERT_TRUE(waitUntil([&] { return released == before + 1; }, 10000))
            << "the click did not reach the text";
        waitUntil(arrowShows, 3000);
        EXPECT_TRUE(arrowShows()) << "the arrow went behind the editor";
    }
}
