#include "editor/EditorPlacement.h"

#include <algorithm>

namespace qfm {

namespace {

// `start` moved as little as possible so that `length` from it lies within
// [low, high); the low end wins when it cannot fit.
int shiftInto(int start, int length, int low, int high)
{
    start = std::min(start, high - length);
    return std::max(start, low);
}

} // namespace

EditorFrames FitEditorFrames(const EditorFrames &frames, const QRect &screen, const EditorMinimumSizes &minimum)
{
    QSize editor = frames.editor.size();
    QSize imaging = frames.imaging.size();
    editor.setWidth(std::max(std::min(editor.width(), screen.width()), minimum.editor.width()));
    imaging.setWidth(std::max(std::min(imaging.width(), screen.width()), minimum.imaging.width()));

    // The author writes in the editor: the imaging window, whose picture
    // can be scrolled, gives up its height first.
    int excess = editor.height() + imaging.height() - screen.height();
    if (excess > 0) {
        const int fromImaging = std::clamp(imaging.height() - minimum.imaging.height(), 0, excess);
        imaging.setHeight(imaging.height() - fromImaging);
        excess -= fromImaging;
    }
    if (excess > 0) {
        const int fromEditor = std::clamp(editor.height() - minimum.editor.height(), 0, excess);
        editor.setHeight(editor.height() - fromEditor);
    }

    const int width = std::max(editor.width(), imaging.width());
    const int height = editor.height() + imaging.height();
    const int left = shiftInto(frames.editor.left(), width, screen.left(), screen.left() + screen.width());
    const int top = shiftInto(frames.editor.top(), height, screen.top(), screen.top() + screen.height());
    EditorFrames fitted;
    fitted.editor = QRect(QPoint(left, top), editor);
    fitted.imaging = QRect(QPoint(left, top + editor.height()), imaging);
    return fitted;
}

} // namespace qfm
