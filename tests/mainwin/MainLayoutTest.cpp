// The main window's layout: the pure layout in twips, and the pane that
// applies it with its splitter and address box.
#include "mainwin/MainLayout.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "core/Twips.h"
#include "mainwin/FakeBrowserPane.h"
#include "mainwin/MainPane.h"
#include "mainwin/clsBrowserEvents.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>

using namespace qfm;
namespace ML = qfm::MainLayout;

namespace {

// The window size in twips for the pure layout tests; every expected box below is measured against
// these two numbers.
constexpr int kWidth = 15000;
constexpr int kHeight = 9000;

// Builds the layout input for the fixed window with the given splitter place and a 200-twip
// address box; every other field keeps the default of Input, so the status bar is off unless a
// test turns it on.
ML::Input input(int splitterX)
{
    ML::Input in;
    in.windowWidth = kWidth;
    in.innerHeight = kHeight;
    in.splitterX = splitterX;
    in.addressHeight = 200;
    return in;
}

} // namespace

// The cases pin the clamp: a place below 500 is moved to 530, while 500 to 529 is kept as asked,
// and anything past width - 530 is pulled back to it. For example, 15000 - 529 = 14471 becomes
// 14470.
TEST(MainLayout, SplitterPositionIsClampedAndEveryPaneFollowsIt)
{
    struct Case {
        int requested;
        int used;
    };
    const Case cases[] = {
        {200, 530},
        {499, 530},
        {500, 500},
        {510, 510},
        {530, 530},
        {4500, 4500},
        {kWidth - 530, kWidth - 530},
        {kWidth - 529, kWidth - 530},
        {kWidth - 100, kWidth - 530},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        // Every box is checked against the place actually used, not the one asked for, so a
        // clamped splitter must move the tree, the browser and the address bar along with it.
        const ML::Rects r = ML::SizeControls(input(c.requested));
        const int x = c.used;
        EXPECT_EQ(r.splitterX, x);
        EXPECT_EQ(r.tree.left(), 0);
        EXPECT_EQ(r.tree.width(), x);
        // Worked through for x = 4500: Frame2 is 4620 wide, the browser starts at 4700 and is
        // 15000 - 4870 = 10130 wide, the address bar starts at 4710, and the address box is 10100
        // wide.
        EXPECT_EQ(r.frame2.width(), x + 120);
        EXPECT_EQ(r.splitter.left(), x);
        EXPECT_EQ(r.frameLeft.topLeft(), QPoint(0, 0));
        EXPECT_EQ(r.frameLeft.height(), kHeight);
        EXPECT_EQ(r.browser.left(), x + 200);
        EXPECT_EQ(r.browser.width(), kWidth - (x + 370));
        EXPECT_EQ(r.addressBar.left(), x + 210);
        EXPECT_EQ(r.addressBar.width(), r.browser.width());
        EXPECT_EQ(r.address.left(), 0);
        EXPECT_EQ(r.address.width(), r.browser.width() - 30);
    }
}

// Only heights are checked here. The splitter stays at 4500, well inside both clamps, so the
// widths play no part.
TEST(MainLayout, HeightsFollowTheStatusBarAndTheBrowserStaysInsideTheClientArea)
{
    struct Case {
        bool statusBar;
        int addressHeight;
        int treeHeight;
        int browserTop;
        int browserBottom; // one past the last row
    };
    // The browser's top is 250 when the address box is 200 high and 420 when it is 420 high. The
    // address bar's height is checked to equal that top, so the bar fills the gap exactly.
    const Case cases[] = {
        // Without a status bar the tree ends 120 above the bottom; the
        // browser runs to the bottom edge.
        {false, 200, kHeight - 120, 250, kHeight},
        {false, 420, kHeight - 120, 420, kHeight},
        // With one the tree ends at its top, and so does the browser.
        {true, 200, kHeight - 300, 250, kHeight - 300},
        {true, 420, kHeight - 300, 420, kHeight - 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "status bar " << c.statusBar << ", address " << c.addressHeight);
        ML::Input in = input(4500);
        in.statusBarVisible = c.statusBar;
        in.statusBarHeight = 300;
        in.addressHeight = c.addressHeight;
        const ML::Rects r = ML::SizeControls(in);
        EXPECT_EQ(r.tree.top(), 0);
        EXPECT_EQ(r.tree.height(), c.treeHeight);
        EXPECT_EQ(r.frame2.height(), c.treeHeight);
        EXPECT_EQ(r.browser.top(), c.browserTop);
        EXPECT_EQ(r.browser.top() + r.browser.height(), c.browserBottom);
        // The splitter grip runs the browser's height, so it shortens with it when the status bar
        // takes the bottom 300.
        EXPECT_EQ(r.splitter.height(), r.browser.height());
        // The address bar fills the room above the browser.
        EXPECT_EQ(r.addressBar.top(), 0);
        EXPECT_EQ(r.addressBar.height(), c.browserTop);
        EXPECT_EQ(r.statusBar.isEmpty(), !c.statusBar);
        if (c.statusBar) {
            // When the status bar is shown it spans the full window width and sits flush with the
            // bottom edge. When it is hidden, its box must be empty.
            EXPECT_EQ(r.statusBar, QRect(0, kHeight - 300, kWidth, 300));
        }
    }
}

// At 600 twips wide the browser's width by the formula above, 600 - (x + 370), would go negative
// whatever x ends up as. Every box must come out with a width and height of zero or more.
TEST(MainLayout, TinyWindowGivesEmptyRatherThanNegativeBoxes)
{
    ML::Input in = input(4500);
    in.windowWidth = 600;
    in.innerHeight = 100;
    const ML::Rects r = ML::SizeControls(in);
    for (const QRect &box : {r.tree, r.frame2, r.browser, r.splitter, r.addressBar, r.address}) {
        EXPECT_GE(box.width(), 0);
        EXPECT_GE(box.height(), 0);
    }
}

// The cases bear out that the bar sits at 4500 + x, held between 500 and width - 500. For example,
// -3999 gives 501, while -4000 and anything left of it give 500, and 10000 already reaches 14500.
TEST(MainLayout, DragBarStaysAtLeast500FromEitherEdge)
{
    struct Case {
        int x;
        int left;
    };
    const Case cases[] = {
        {-4400, 500}, {-4000, 500},          {-3999, 501},
        {0, 4500},    {10000, kWidth - 500}, {10001, kWidth - 500},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ML::dragBarLeft(4500, c.x, kWidth), c.left) << c.x;
    // The drag bar is half the splitter's width, rounded down, so 150 and 151 both give 75.
    EXPECT_EQ(ML::dragBarWidth(150), 75);
    EXPECT_EQ(ML::dragBarWidth(151), 75);
}

namespace {

// The pane in a window of its own, with a tree and the fake browser.
class Pane : public ::testing::Test {
  protected:
    // The pane is 1000 by 600 pixels. The tree is a plain widget under the name the tests look up,
    // handed to the pane before it is first shown.
    Pane()
    {
        app.reporter = &reporter;
        tree = new QWidget;
        tree->setObjectName(QStringLiteral("tvTreeView"));
        pane.setTreeView(tree);
        pane.resize(1000, 600);
    }

    // Events are processed after showing so that the layout run by show has taken effect before
    // any geometry is read.
    void showPane()
    {
        pane.show();
        QCoreApplication::processEvents();
    }

    QWidget *child(const char *name)
    {
        return pane.findChild<QWidget *>(QString::fromLatin1(name));
    }

    // Sends a mouse event straight to the splitter grip at x pixels from its left edge, so
    // negative x lies left of the grip. Press and move carry the left button as held; release
    // carries no button.
    void mouse(QEvent::Type type, int x)
    {
        QWidget *grip = child("imgSplitter");
        const QPointF local(x, 5);
        QMouseEvent event(type, local, grip->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &event);
    }

    // Key events sent straight to the target reach only that widget and do not go through the
    // window's shortcut map.
    void key(QWidget *target, int code, const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &release);
    }

    // These are declared in the order they depend on each other: the events object takes the
    // browser, and the pane takes both. C++ builds members in declaration order, so this order
    // must stay.
    AppState app;
    test::RecordingReporter reporter;
    FakeBrowserPane browser;
    clsBrowserEvents events{app, browser};
    MainPane pane{browser, events};
    QWidget *tree = nullptr;
};

// Twips to pixels, rounded to the nearest pixel, matching how the pane turns the layout's twips
// into widget geometry.
int px(int twips)
{
    return qRound(twips / double(kTwipsPerPixel));
}

} // namespace

TEST_F(Pane, ControlsKeepTheirNamesAndTakeTheLayout)
{
    for (const char *name : {"tvTreeView", "imgSplitter", "picSplitter", "WebBrowser1", "Picture1",
                             "cboAddress", "frameLeft", "Frame2", "sbStatusBar"})
        EXPECT_NE(child(name), nullptr) << name;
    showPane();
    const int x = ML::kInitialSplitter;
    EXPECT_EQ(pane.splitterPosition(), x);
    // With no status bar the tree ends 120 twips above the bottom, as in the pure layout case
    // above.
    EXPECT_EQ(tree->geometry(), QRect(0, 0, px(x), 600 - px(120)));
    EXPECT_EQ(browser.widget()->x(), px(x + 200));
    // The window width in twips is 1000 * kTwipsPerPixel, so this is the pure formula kWidth - (x
    // + 370) at real size.
    EXPECT_EQ(browser.widget()->width(), px(1000 * kTwipsPerPixel - (x + 370)));
    EXPECT_EQ(browser.widget()->y() + browser.widget()->height(), 600);
    EXPECT_EQ(child("Picture1")->x(), px(x + 210));

    // Showing the status bar does not re-lay the pane by itself here, so SizeControls is run again
    // at the current place.
    pane.statusBar()->show();
    pane.SizeControls(pane.splitterPosition());
    EXPECT_EQ(tree->geometry().bottom() + 1, pane.statusBar()->y());
    EXPECT_EQ(pane.statusBar()->y() + pane.statusBar()->height(), 600);
}

TEST_F(Pane, HiddenWindowIsNotLaidOut)
{
    const QRect before = tree->geometry();
    // On a window that has never been shown, SizeControls moves neither the splitter nor any
    // control.
    pane.SizeControls(6000);
    EXPECT_EQ(pane.splitterPosition(), ML::kInitialSplitter);
    EXPECT_EQ(tree->geometry(), before);
}

TEST_F(Pane, WindowIsNeverNarrowerThan3000Twips)
{
    showPane();
    // Asking for 50 pixels is overruled by the pane's minimum width.
    pane.resize(50, 600);
    EXPECT_EQ(pane.width(), px(ML::kMinimumWindowWidth));
}

TEST_F(Pane, DraggingTheSplitterMovesTheBarWithinLimitsAndLaysOutOnRelease)
{
    showPane();
    QWidget *bar = child("picSplitter");
    // A press 2 pixels into the grip starts the drag and shows the drag bar at half the splitter's
    // width.
    mouse(QEvent::MouseButtonPress, 2);
    EXPECT_TRUE(pane.splitterMoving());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), px(ML::dragBarWidth(ML::kSplitterWidth)));

    // The move coordinates are relative to the grip, so -1000 pixels lands far past the left edge
    // and the bar stops at 500 twips.
    mouse(QEvent::MouseMove, -1000);
    EXPECT_EQ(bar->x(), px(500));
    mouse(QEvent::MouseMove, 100);
    EXPECT_EQ(bar->x(), child("imgSplitter")->x() + 100);
    mouse(QEvent::MouseMove, 5000);
    EXPECT_EQ(bar->x(), px(1000 * kTwipsPerPixel - 500));

    // Only the release lays out. The bar's place, width - 500, lies beyond the layout's upper
    // clamp of width - 530, so the layout clamps it.
    mouse(QEvent::MouseButtonRelease, 5000);
    EXPECT_FALSE(pane.splitterMoving());
    EXPECT_FALSE(bar->isVisible());
    // The bar's place is beyond window width - 530, so the layout clamps.
    EXPECT_EQ(pane.splitterPosition(), 1000 * kTwipsPerPixel - 530);
    EXPECT_EQ(tree->width(), px(1000 * kTwipsPerPixel - 530));

    mouse(QEvent::MouseButtonPress, 2);
    mouse(QEvent::MouseMove, -5000);
    mouse(QEvent::MouseButtonRelease, -5000);
    // Dragged far left, the bar stops at 500, which is below the layout's low clamp, so the
    // splitter ends at 530.
    EXPECT_EQ(pane.splitterPosition(), 530);

    // A move without a press drags nothing.
    mouse(QEvent::MouseMove, 300);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(Pane, EnterInTheAddressBoxNavigatesOnceAndOtherKeysOnlyEdit)
{
    showPane();
    QComboBox *box = pane.addressBox();
    QLineEdit *edit = box->lineEdit();
    // Typed keys are added at the cursor after the set text, and no key but Return or Enter
    // navigates.
    box->setEditText(QStringLiteral("/tmp/My Books/slide0"));
    key(edit, Qt::Key_1, QStringLiteral("1"));
    EXPECT_TRUE(browser.navigations.isEmpty());
    key(edit, Qt::Key_Period, QStringLiteral("."));
    key(edit, Qt::Key_H, QStringLiteral("h"));
    EXPECT_TRUE(browser.navigations.isEmpty());
    EXPECT_EQ(box->currentText().toStdString(), "/tmp/My Books/slide01.h");

    key(edit, Qt::Key_Return);
    ASSERT_EQ(browser.navigations.size(), 1);
    // A typed local path navigates as a file URL.
    EXPECT_EQ(browser.navigations[0],
              QUrl::fromLocalFile(QStringLiteral("/tmp/My Books/slide01.h")));
    EXPECT_EQ(box->count(), 0); // what is typed is not added to the list

    // A second Enter on the same text navigates again: repeats are not filtered out.
    key(edit, Qt::Key_Enter);
    EXPECT_EQ(browser.navigations.size(), 2);
}

TEST_F(Pane, ChoosingAnEntryOfTheListNavigatesToIt)
{
    showPane();
    QComboBox *box = pane.addressBox();
    box->addItem(QStringLiteral("http://example.org/shelf/qframe.htm"));
    box->addItem(QStringLiteral("file:///tmp/book/slide02.htm"));
    box->showPopup();
    QAbstractItemView *list = box->view();
    // The current row is chosen in the open popup and Return is sent to its list. Only the chosen
    // entry is navigated to.
    list->setCurrentIndex(box->model()->index(1, 0));
    key(list, Qt::Key_Return);
    ASSERT_EQ(browser.navigations.size(), 1);
    EXPECT_EQ(browser.navigations[0], QUrl(QStringLiteral("file:///tmp/book/slide02.htm")));
}

TEST_F(Pane, AddressBoxShowsTheAddressOfTheLoadedPage)
{
    showPane();
    const QUrl page =
        QUrl::fromLocalFile(QStringLiteral("/tmp/My Books/Type/Cat/Books/Book/slide01.htm"));
    browser.navigate(page);
    // Navigating alone leaves the box empty; its text follows only a completed load.
    EXPECT_EQ(pane.addressBox()->currentText(), QString());
    browser.completeLoad();
    // The box shows the file URL of the loaded page, with its spaces left as spaces.
    EXPECT_EQ(pane.addressBox()->currentText().toStdString(),
              "file:///tmp/My Books/Type/Cat/Books/Book/slide01.htm");
    // Typed back, the shown address is the same page.
    key(pane.addressBox()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(browser.navigations.size(), 2);
    EXPECT_EQ(browser.navigations[1], page);
}
