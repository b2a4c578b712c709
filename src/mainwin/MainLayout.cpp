/*
 * Computes every pane rectangle of the main window from the client size, the requested splitter
 * position and the status bar state. It reads and keeps no widget state: each call starts again
 * from Input. The drag-bar helpers clamp the bar to the window while the splitter is dragged.
 */
#include "mainwin/MainLayout.h"

#include <algorithm>

namespace qfm::MainLayout {

namespace {

// Negative sizes become zero, so a window that is too small gives empty rectangles, never negative
// ones.
QRect box(int left, int top, int width, int height)
{
    return QRect(left, top, std::max(width, 0), std::max(height, 0));
}

} // namespace

Rects SizeControls(const Input &in)
{
    Rects out;
    int x = in.splitterX;
    // With a window 6000 wide, a request of 400 becomes 530 and one of 5600 becomes 5470.
    // Positions from 500 to 529 stay as they are.
    if (x < kClampBelow)
        x = kClampTo;
    if (x > in.windowWidth - kClampTo)
        x = in.windowWidth - kClampTo;
    out.splitterX = x;

    const int statusBarHeight = in.statusBarVisible ? in.statusBarHeight : 0;
    // Without a status bar, the tree still leaves kTreeHeightReserve free at the bottom.
    const int treeHeight = in.statusBarVisible ? in.innerHeight - statusBarHeight
                                               : in.innerHeight - kTreeHeightReserve;
    out.tree = box(0, in.treeTop, x, treeHeight);
    out.frame2 = box(0, in.treeTop, x + kFrameOverWidth, treeHeight);
    out.frameLeft = box(0, 0, x + kFrameOverWidth, in.innerHeight);

    // The browser is as tall as the tree less a little, and starts below the
    // address box; what would pass the bottom of the client area, or reach
    // into the status bar, is cut off.
    const int browserLeft = x + kBrowserLeftOffset;
    const int browserWidth = in.windowWidth - (x + kBrowserWidthReserve);
    const int browserTop = in.treeTop + std::max(kBrowserTopOffset, in.addressHeight);
    const int bottom = in.innerHeight - statusBarHeight;
    // Example: innerHeight 8000, a status bar 300 high, treeTop 0 and addressHeight 300 give a
    // treeHeight of 7700 and a browserTop of 300, so the height is min(7650, 7400) = 7400.
    const int browserHeight = std::min(treeHeight - kBrowserHeightLess, bottom - browserTop);
    out.browser = box(browserLeft, browserTop, browserWidth, browserHeight);
    // The splitter follows the browser's height after clamping, not the tree's.
    out.splitter = box(x, in.treeTop, in.splitterWidth, out.browser.height());

    out.addressBar = box(browserLeft + kAddressBarOffset, in.treeTop, out.browser.width(),
                         browserTop - in.treeTop);
    out.address = box(0, 0, out.addressBar.width() - kAddressNarrower, in.addressHeight);

    if (in.statusBarVisible)
        out.statusBar = box(0, in.innerHeight - statusBarHeight, in.windowWidth, statusBarHeight);
    return out;
}

int dragBarLeft(int splitterLeft, int x, int windowWidth)
{
    const int pos = splitterLeft + x;
    if (pos < kDragMargin)
        return kDragMargin;
    if (pos > windowWidth - kDragMargin)
        return windowWidth - kDragMargin;
    return pos;
}

int dragBarWidth(int splitterWidth)
{
    return splitterWidth / 2;
}

} // namespace qfm::MainLayout
