// The picture commands of the page editor on a real X server. The arrow and
// the numbered marker: placed through the editor's toolbar over a window of
// one colour, they show in a capture taken through the editor's screenshot
// command, and close all removes every one of them. A picture taller than
// the imaging window: scrolled with the wheel and cropped with the pointer,
// the band lands on the picture's own pixels.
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
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace qfm;

namespace {

constexpr QRgb kBackdrop = qRgb(0, 160, 0);
constexpr QRgb kRed = qRgb(255, 0, 0);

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

// Pointer actions through XTest, as the user's mouse would make them.
void clickAt(QPoint at, unsigned button = 1)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display, button, True, 20);
    XTestFakeButtonEvent(display, button, False, 20);
    XCloseDisplay(display);
}

void dragWithPointer(QPoint from, QPoint to)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, from.x(), from.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, 20);
    XFlush(display);
    for (int step = 1; step <= 5; ++step) {
        const QPoint at = from + (to - from) * step / 5;
        XTestFakeMotionEvent(display, -1, at.x(), at.y(), 20);
        XFlush(display);
    }
    XTestFakeButtonEvent(display, 1, False, 20);
    XCloseDisplay(display);
}

// Where a point of a widget inside `window` is on the screen.
QPoint onScreen(QWidget *window, QWidget *widget, QPoint at)
{
    return onScreen(window) + widget->mapTo(window, at);
}

// A picture whose every pixel tells where it is: red and green carry x and
// y below 256, blue the multiples of 256.
QImage positionPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 64 + (y / 256) * 8));
    return picture;
}

QPoint positionOf(QRgb pixel)
{
    return {qBlue(pixel) / 64 * 256 + qRed(pixel), qBlue(pixel) % 64 / 8 * 256 + qGreen(pixel)};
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
    const QPoint markerTo = onScreen(turned) + QPoint(turned->width() + 40, 0);
    marker->move(markerTo);
    // The window manager moves a shown window a moment after it was asked:
    // the places below are read once the X server has it where it was put.
    ASSERT_TRUE(test::waitUntil([&] {
        return exposed(turned) && exposed(marker) &&
               onScreen(marker) == markerTo + (marker->geometry().topLeft() - marker->frameGeometry().topLeft());
    })) << "the marker is at " << onScreen(marker).x() << "," << onScreen(marker).y() << ", not at "
        << markerTo.x() << "," << markerTo.y();

    const QRect arrowAt(onScreen(turned), turned->size());
    const QRect labelAt(arrowAt.topLeft() + turned->label()->geometry().topLeft(), turned->label()->size());
    const QRect markerAt(onScreen(marker), marker->size());
    const QRect numberAt(markerAt.topLeft() + marker->label()->geometry().topLeft(), marker->label()->size());
    const QImage shape = ArrowPicture(turned->objectName());
    // How much of the arrow's red body is red in `picture` of the screen.
    const auto arrowShows = [&](const QImage &picture) {
        int redWhereArrowIsRed = 0, arrowRed = 0;
        for (int y = 0; y < shape.height(); ++y)
            for (int x = 0; x < shape.width(); ++x) {
                const QPoint at = arrowAt.topLeft() + QPoint(x, y);
                if (shape.pixel(x, y) == kRed && !labelAt.contains(at)) {
                    ++arrowRed;
                    redWhereArrowIsRed += isRed(picture.pixelColor(at));
                }
            }
        return std::pair{redWhereArrowIsRed, arrowRed};
    };
    const auto bothShow = [&](const QImage &picture) {
        const auto [red, of] = arrowShows(picture);
        return red > of * 9 / 10 && countPixels(picture, markerAt, isRed) > 200;
    };

    // What the author sees: the editor, the imaging window, the arrow and
    // the marker, once both are drawn on the screen.
    QImage seen;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            seen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return bothShow(seen);
        },
        10000))
        << "the arrow and the marker never showed on the screen";
    const QString artefacts = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
    QDir().mkpath(artefacts);
    EXPECT_TRUE(seen.save(artefacts + QStringLiteral("/editor-arrow-marker.png")));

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
    const auto [redWhereArrowIsRed, arrowRed] = arrowShows(picture);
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

TEST_F(PictureCommandsX11, CropInTheScrolledDownPartOfATallPictureCutsThosePixels)
{
    // Taller than the imaging window, narrower than it.
    const QSize size(300, 1400);
    const QString file = book.labPath() + QStringLiteral("pic01.png");
    ASSERT_TRUE(positionPicture(size).save(file));
    book.setCurrentPic(QStringLiteral("pic01.png"));
    editor->DisplayOldPic();
    frmLEAD &imaging = editor->imagingForm();
    QWidget *lead1 = imaging.findChild<QWidget *>(QStringLiteral("LEAD1"));
    ASSERT_NE(lead1, nullptr);
    ASSERT_EQ(imaging.LEAD1().size(), size);
    // The picture laid out in the imaging window, with a scroll bar for the
    // part below.
    QScrollBar *bar = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (QScrollBar *candidate : imaging.findChildren<QScrollBar *>())
                if (candidate->orientation() == Qt::Vertical && candidate->isVisible() &&
                    candidate->maximum() > 0)
                    bar = candidate;
            return bar && !lead1->visibleRegion().isEmpty();
        },
        10000))
        << "the picture has no vertical scroll bar";

    // Where the picture shows on the screen.
    const auto shown = [&] {
        const QRect visible = lead1->visibleRegion().boundingRect();
        return QRect(onScreen(&imaging, lead1, visible.topLeft()), visible.size());
    };
    const QRect before = shown();
    ASSERT_GT(before.height(), 100);
    ASSERT_LT(before.height(), size.height());

    // The wheel down to the picture's end.
    for (int notch = 0; notch < 40; ++notch)
        clickAt(before.center(), 5);
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() > 0 && bar->value() == bar->maximum(); }, 5000))
        << bar->value() << " of " << bar->maximum();
    const QRect area = shown();

    // The crop command from the picture button's drop-down.
    auto *toolbar = editor->findChild<QToolBar *>(QStringLiteral("asxToolbar1"));
    ASSERT_NE(toolbar, nullptr);
    QAction *photo = toolbar->findChild<QAction *>(QStringLiteral("photo"));
    ASSERT_NE(photo, nullptr);
    QWidget *button = toolbar->widgetForAction(photo);
    ASSERT_NE(button, nullptr);
    QMenu *menu = photo->menu();
    ASSERT_NE(menu, nullptr);
    QAction *cropItem = menu->findChild<QAction *>(QStringLiteral("crop"));
    ASSERT_NE(cropItem, nullptr);
    // The drop-down runs its own event loop while it is open: its entry is
    // clicked from a timer inside that loop.
    QTimer picker;
    bool picked = false;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        if (!picked && exposed(menu)) {
            picked = true;
            clickAt(onScreen(menu) + menu->actionGeometry(cropItem).center());
        }
    });
    picker.start(50);
    clickAt(onScreen(editor, button, QPoint(button->width() - 4, button->height() / 2)));
    ASSERT_TRUE(test::waitUntil([&] { return imaging.flags().Cropping; }, 10000))
        << "the crop tool is not armed; drop-down opened: " << picked;
    picker.stop();

    // A band in the lower half of what shows: the picture's bottom rows.
    const QPoint from = area.topLeft() + QPoint(20, area.height() / 2);
    const QPoint to = from + QPoint(120, area.height() / 2 - 20);
    dragWithPointer(from, to);
    ASSERT_TRUE(test::waitUntil([&] { return QImageReader(file).size() != size && !imaging.flags().Cropping; }, 10000))
        << reporter.texts().join('\n').toStdString();

    const QImage page = QImageReader(file).read();
    EXPECT_EQ(page.size(), QSize(to.x() - from.x(), to.y() - from.y()));
    const QPoint expected(from.x() - area.left(), size.height() - area.height() + (from.y() - area.top()));
    const QPoint cut = positionOf(page.pixel(0, 0));
    EXPECT_LE((cut - expected).manhattanLength(), 2) << cut.x() << "," << cut.y() << " for " << expected.x() << ","
                                                     << expected.y();
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}
