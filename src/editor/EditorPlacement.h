#pragma once

#include <QRect>
#include <QSize>

namespace qfm {

/// The page editor's two windows as frames on the screen, in pixels: the
/// editor on top, the imaging window directly below it, left edges aligned.
struct EditorFrames {
    QRect editor;
    QRect imaging;
};

/// The smallest frames each window still works in.
struct EditorMinimumSizes {
    QSize editor;
    QSize imaging;
};

/// The frames of `frames` made to fit `screen` (the part of the screen that
/// windows may take): each window no wider than the screen; when the two
/// together are taller than the screen, the imaging window gives up height
/// first, down to its minimum, then the editor, down to its own; a window
/// never shrinks below its minimum, not even when the screen is smaller.
/// Then the pair moves as little as it must to stand on the screen, its top
/// edge (the editor's title bar) first when it cannot fit. The imaging
/// window ends directly below the editor, left edges aligned. Frames that
/// already fit that way come back unchanged.
EditorFrames FitEditorFrames(const EditorFrames &frames, const QRect &screen, const EditorMinimumSizes &minimum);

} // namespace qfm
