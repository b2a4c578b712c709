#pragma once

class QWidget;

namespace qfm {

/// Raises every shown arrow and numbered marker above the other windows
/// (the page editor stays on top too, so the window manager stacks by the
/// order of raising).
void RaiseOverlays();

/// Keeps the overlays above `window` (and its child widgets): each time the
/// window manager may have put the window over them (a click into it, its
/// activation, its showing), they are raised again. The watch ends with the
/// window.
void KeepOverlaysAbove(QWidget *window);

} // namespace qfm
