// The arrow and the numbered marker of the page editor on a real X server:
// placed through the editor's toolbar over a window of one colour, they show
// in a capture taken through the editor's screenshot command, and close all
// removes every one of them.
#include "book/clsLab.h"
#include "capture/frmLEAD.h"
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/FakeHtmlEditor.h"
#include "../EditorTestSupport.h"
#include "editor/frmTutorialEdit.h"
#include "overlays/ArrowShapes.h"
#include "overlays/ArrowWindow.h"
#include "overlays/frmNumber.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <X11/Xlib.h>

using namespace qfm;

namespace {

constexpr QRgb kBackdrop = qRgb(0, 160, 0);
constexpr QRgb kRed = qRgb(255, 0, 0);


void settle(int ms = 300)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool exposed(const QWidget *window)
{
    return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

// Where the X server has a window's top-left corner on the screen. Qt's own
// idea of a top-level window's position, read back from the window
// manager's notices, can lag behind or be relative to the frame.
QPoint onScreen(QWidget *window)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return window->mapToGlobal(QPoint(0, 0));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, Window(window->winId()), DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XCloseDisplay(display);
    return {x, y};
}

// The overlay a command opened: the one that was not open before.
template <typename Window>
Window *opened(const std::function<void()> &command)
{
    const QList<OverlayWindow *> before = OpenOverlays();
    command();
    for (OverlayWindow *overlay : OpenOverlays())
        if (!before.contains(overlay))
            return qobject_cast<Window *>(overlay);
    return nullptr;
}

// The capture's copies go through the page picture's palette: colours are
// near the drawn ones, not equal.
bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool isWhite(QColor c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}
bool isGreen(QColor c)
{
    return c.green() > 120 && c.red() < 40 && c.blue() < 40;
}

// How many pixels of `area` in `picture` pass `test`.
int countPixels(const QImage &picture, const QRect &area, bool (*test)(QColor))
{
    int count = 0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += test(picture.pixelColor(x, y));
    return count;
}

class PictureCommandsX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        backdrop.setAutoFillBackground(true);
        QPalette colours = backdrop.palette();
        colours.setColor(QPalette::Window, QColor(kBackdrop));
        backdrop.setPalette(colours);
        backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
        backdrop.show();
        ASSERT_TRUE(test::waitUntil([&] { return exposed(&backdrop); }));

        app.reporter = &reporter;
        app.ProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);
        app.OptArea = false;
        app.OptSnapNext = false;
        app.OptTop = false;
        app.VidDisplay.saveHighRes = true;
        ASSERT_TRUE(test::placeTourBook(book, dir.path()));
        editor = new frmTutorialEdit(app, book, host,
                                     [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); });
        ASSERT_TRUE(editor->load());
        editor->move(40, 40);
        editor->showWithImagingWindow();
        ASSERT_TRUE(test::waitUntil([&] { return exposed(editor) && exposed(&editor->imagingForm()); }));
    }
    void TearDown() override
    {
        UnloadOverlays();
        if (editor)
            editor->mnuExit_Click();
        test::waitUntil([&] { return !editor; });
    }

    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    clsLab book{app};
    test::TestMainHost host;
    QWidget backdrop;
    QPointer<frmTutorialEdit> editor;
};

} // namespace

TEST_F(PictureCommandsX11, ArrowAndMarkerShowInTheEditorsCaptureAndCloseAllRemovesThem)
{
    EditorToolbar &toolbar = editor->toolbar();
    auto *arrow = opened<ArrowWindow>([&] { toolbar.buttonClick(QStringLiteral("arrow")); });
    ASSERT_NE(arrow, nullptr);
    ASSERT_EQ(arrow->objectName(), QStringLiteral("arrow_w"));
    // Away from the editor and the imaging window, over the plain window.
    arrow->move(700, 420);
    QPointer<ArrowWindow> turned = arrow->rotate();
    ASSERT_TRUE(turned);
    turned->label()->setText(QStringLiteral("Step"));
    QPointer<frmNumber> marker = opened<frmNumber>([&] { toolbar.buttonClick(QStringLiteral("numarrow")); });
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->label()->text(), QStringLiteral("1"));
    marker->move(onScreen(turned) + QPoint(turned->width() + 40, 0));
    ASSERT_TRUE(test::waitUntil([&] { return exposed(turned) && exposed(marker); }));
    settle();

    // What the author sees: the editor, the imaging window, the arrow and
    // the marker.
    const QImage seen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString artefacts = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
    QDir().mkpath(artefacts);
    EXPECT_TRUE(seen.save(artefacts + QStringLiteral("/editor-arrow-marker.png")));

    const QRect arrowAt(onScreen(turned), turned->size());
    const QRect labelAt(arrowAt.topLeft() + turned->label()->geometry().topLeft(), turned->label()->size());
    const QRect markerAt(onScreen(marker), marker->size());
    const QRect numberAt(markerAt.topLeft() + marker->label()->geometry().topLeft(), marker->label()->size());

    toolbar.buttonClick(QStringLiteral("screenshot"));
    const QString full = book.labPath() + QStringLiteral("highres/pic01.png");
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(full) && exposed(editor); }))
        << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(book.CurrentPic(), QStringLiteral("pic01.png"));
    EXPECT_TRUE(QFile::exists(book.labPath() + QStringLiteral("pic01.png")));
    const QImage picture = QImageReader(full).read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QGuiApplication::primaryScreen()->size());

    // The arrow's red body where the arrow stands, its label's white text,
    // the marker's white number on its red body; the plain window around.
    const QImage shape = ArrowPicture(turned->objectName());
    int redWhereArrowIsRed = 0, arrowRed = 0;
    for (int y = 0; y < shape.height(); ++y)
        for (int x = 0; x < shape.width(); ++x) {
            const QPoint at = arrowAt.topLeft() + QPoint(x, y);
            if (shape.pixel(x, y) == kRed && !labelAt.contains(at)) {
                ++arrowRed;
                redWhereArrowIsRed += isRed(picture.pixelColor(at));
            }
        }
    ASSERT_GT(arrowRed, 500);
    EXPECT_GT(redWhereArrowIsRed, arrowRed * 9 / 10) << redWhereArrowIsRed << " of " << arrowRed;
    EXPECT_GT(countPixels(picture, labelAt, isWhite), 20);
    EXPECT_GT(countPixels(picture, markerAt, isRed), 200);
    EXPECT_GT(countPixels(picture, numberAt, isWhite), 10);
    const QRect corner(picture.width() - 200, picture.height() - 60, 200, 60);
    EXPECT_EQ(countPixels(picture, corner, isGreen), corner.width() * corner.height());
    EXPECT_TRUE(turned->label()->isEnabled());
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // Close all, from the arrow's menu: every arrow and marker goes.
    QAction *closeAll = nullptr;
    for (QAction *item : turned->findChildren<QAction *>())
        if (item->objectName().startsWith(QLatin1String("mnuClose")) &&
            item->objectName() != QLatin1String("mnuClose"))
            closeAll = item;
    ASSERT_NE(closeAll, nullptr);
    closeAll->trigger();
    ASSERT_TRUE(test::waitUntil(
        [&] { return OpenOverlays().isEmpty() && !(turned && turned->isVisible()) && !(marker && marker->isVisible()); },
        5000));
    EXPECT_FALSE(exposed(turned));
}
