#pragma once

#include <QRect>

namespace qfm {

/// Layout of the main window's panes, in twips: the bookshelf tree on the
/// left, the splitter, and on the right the address bar above the browser
/// pane, with an optional status bar at the bottom.
namespace MainLayout {

/// A splitter dragged closer than this to a window edge stops there.
inline constexpr int kDragMargin = 500;
/// A splitter position below `kClampBelow` lays out at `kClampTo`; one
/// beyond window width - `kClampTo` lays out there.
inline constexpr int kClampBelow = 500;
inline constexpr int kClampTo = 530;
inline constexpr int kMinimumWindowWidth = 3000;
inline constexpr int kFrameOverWidth = 120;
inline constexpr int kBrowserLeftOffset = 200;
inline constexpr int kBrowserWidthReserve = 370;
inline constexpr int kBrowserTopOffset = 250;
inline constexpr int kBrowserHeightLess = 50;
inline constexpr int kTreeHeightReserve = 120;
inline constexpr int kAddressBarOffset = 10;
inline constexpr int kAddressNarrower = 30;
/// The splitter's grip and where it starts.
inline constexpr int kSplitterWidth = 150;
inline constexpr int kInitialSplitter = 4500;

/// What the layout is computed from.
struct Input {
    int windowWidth = 0;   ///< client area width
    int innerHeight = 0;   ///< client area height
    int splitterX = 0;     ///< requested left edge of the splitter
    int treeTop = 0;
    bool statusBarVisible = false;
    int statusBarHeight = 0;
    /// Height of the address box; the browser starts below it, and at
    /// least `kBrowserTopOffset` below the tree's top.
    int addressHeight = 0;
    int splitterWidth = kSplitterWidth;
};

/// Where every control goes. `address` is relative to `addressBar`, the
/// bar that holds it; everything else is relative to the client area.
struct Rects {
    int splitterX = 0; ///< the position actually used
    QRect tree;
    QRect frameLeft;
    QRect frame2;
    QRect splitter;
    QRect browser;
    QRect addressBar;
    QRect address;
    QRect statusBar; ///< empty when the status bar is hidden
};

/// Lays out the panes for a splitter position (`SizeControls`). The
/// browser pane never reaches below the client area or into the status bar.
Rects SizeControls(const Input &in);

/// The left edge of the drag bar while the splitter is dragged to `x`
/// (relative to the splitter's left edge).
int dragBarLeft(int splitterLeft, int x, int windowWidth);

/// The width of the drag bar: half the splitter's width.
int dragBarWidth(int splitterWidth);

} // namespace MainLayout

} // namespace qfm
