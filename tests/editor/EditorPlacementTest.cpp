// Where the page editor and its imaging window stand on a screen: places the
// author chose are kept, the pair is lifted back onto the screen, and the
// small screens of the capture modes get windows that fit.
#include "editor/EditorPlacement.h"

#include <gtest/gtest.h>

using namespace qfm;

namespace {

// Frames of the windows as the program makes them: the editor 800 x 560
// with a 16 x 30 frame, the imaging window below it.
EditorFrames stack(QPoint topLeft, QSize editor, QSize imaging)
{
    return {QRect(topLeft, editor), QRect(topLeft + QPoint(0, editor.height()), imaging)};
}

const EditorMinimumSizes kMinimum{QSize(300, 220), QSize(200, 120)};

} // namespace

TEST(EditorPlacement, ThePairFitsTheScreenItStandsOn)
{
    struct Case {
        const char *name;
        QRect screen;
        EditorFrames frames;
        EditorFrames expected;
    };
    const QRect full(0, 0, 1280, 1024);
    const QSize editor(816, 590);
    const QSize imaging(816, 358);
    const Case cases[] = {
        {"already on the screen stays", full, stack({240, 70}, editor, imaging), stack({240, 70}, editor, imaging)},
        {"imaging window below the bottom edge is lifted", full, stack({100, 370}, editor, imaging),
         stack({100, 1024 - 948}, editor, imaging)},
        {"past the right edge comes left", full, stack({700, 10}, editor, imaging),
         stack({1280 - 816, 10}, editor, imaging)},
        {"above and left of the screen comes in", full, stack({-40, -12}, editor, imaging),
         stack({0, 0}, editor, imaging)},
        {"a screen that does not start at 0,0", QRect(1280, 24, 1024, 744), stack({1200, 0}, editor, imaging),
         stack({1280, 24}, editor, QSize(816, 744 - 590))},
        {"640 x 480: the imaging window, then the editor give up height", QRect(0, 0, 640, 480),
         stack({20, 20}, QSize(576, 620), QSize(576, 158)), stack({20, 0}, QSize(576, 360), QSize(576, 120))},
        {"800 x 600: narrower and lower", QRect(0, 0, 800, 600), stack({40, 40}, editor, imaging),
         stack({0, 0}, QSize(800, 480), QSize(800, 120))},
        {"800 x 600: the imaging window alone gives up height", QRect(0, 0, 800, 600),
         stack({0, 0}, QSize(800, 400), QSize(800, 358)), stack({0, 0}, QSize(800, 400), QSize(800, 200))},
        {"a screen below both minimums keeps the minimums, title bar on the screen", QRect(0, 0, 280, 300),
         stack({50, 50}, editor, imaging), stack({0, 0}, QSize(300, 220), QSize(280, 120))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EditorFrames fitted = FitEditorFrames(c.frames, c.screen, kMinimum);
        EXPECT_EQ(fitted.editor, c.expected.editor);
        EXPECT_EQ(fitted.imaging, c.expected.imaging);
    }
}
