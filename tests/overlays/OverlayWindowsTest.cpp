/*
 * Tests arrow and numbered-marker overlays inside the process, with no real screen. The fixture
 * joins an AppState and a counting fake host through an OverlayContext. Tests build overlays with
 * CreateArrow, ShowFloatingArrow and ShowFloatingNumber, drive them with key events sent straight
 * to a widget or with their menu actions, and read what is still open through OpenOverlays.
 * TearDown unloads every overlay and runs pending deferred deletions, so each test starts with
 * none.
 */
#include "core/AppState.h"
#include "overlays/ArrowWindow.h"
#include "overlays/frmNumber.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

using namespace qfm;

namespace {

// Counts the host callbacks. Unload_Arrows also unloads every overlay itself, so one test can
// check both that the host was called and that the overlays went.
class FakeEditor : public IOverlayHost {
public:
    void Unload_Arrows() override
    {
        ++unloads;
        UnloadOverlays();
    }
    void resetNumberCount() override { ++resets; }
    int unloads = 0;
    int resets = 0;
};

class OverlayWindows : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Overlays left by a test are unloaded, then pending deferred deletions run at once, so
        // windows closed with deleteLater are gone before the fixture's app and editor are
        // destroyed.
        UnloadOverlays();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Sorted, so the comparisons do not depend on the order OpenOverlays lists windows in.
    QStringList openNames() const
    {
        QStringList names;
        for (OverlayWindow *overlay : OpenOverlays())
            names << overlay->objectName();
        names.sort();
        return names;
    }

    // sendEvent delivers the event at once, so its effect can be checked on the next line.
    static void key(QWidget *target, QEvent::Type type, int keyCode, Qt::KeyboardModifiers modifiers,
                    const QString &text = {})
    {
        QKeyEvent event(type, keyCode, modifiers, text);
        QCoreApplication::sendEvent(target, &event);
    }

    AppState app;
    FakeEditor editor;
    // Declared after app and editor, which it points to, so both exist when context is built.
    OverlayContext context{&app, &editor};
};

} // namespace

TEST_F(OverlayWindows, EightRotationsRunClockwiseInPlaceWithAnEmptyLabel)
{
    ArrowWindow *arrow = CreateArrow(context, QStringLiteral("arrow_e"));
    arrow->move(120, 80);
    arrow->show();
    arrow->label()->setText(QStringLiteral("Step"));

    QStringList forms;
    for (int i = 0; i < 8; ++i) {
        // rotate hands back a different window and closes the old one, so only the returned
        // pointer may be used from here on.
        arrow = arrow->rotate();
        ASSERT_NE(arrow, nullptr);
        forms << arrow->objectName();
        EXPECT_EQ(arrow->pos(), QPoint(120, 80));
        EXPECT_TRUE(arrow->label()->text().isEmpty());
        EXPECT_EQ(openNames(), QStringList{arrow->objectName()});  // the old arrow is gone
    }
    EXPECT_EQ(forms, (QStringList{"arrow_se", "arrow_s", "arrow_sw", "arrow_w", "arrow_nw", "arrow_n",
                                  "arrow_ne", "arrow_e"}));
    // Size follows the form: after eight turns the arrow is arrow_e again at 175×121, and one more
    // turn gives arrow_se at 210×210.
    EXPECT_EQ(arrow->size(), QSize(175, 121));
    EXPECT_EQ(arrow->rotate()->size(), QSize(210, 210));
}

TEST_F(OverlayWindows, OnlyCtrlAloneRotatesOrClosesWhenTheKeyComesUpInTheLabel)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QEvent::Type type;
        QStringList after;  // the overlays left, beside a marker
    };
    // ShowFloatingArrow gives arrow_w. Only Ctrl+R on release, with no other modifier, turns it to
    // arrow_nw. Press, Shift or no Ctrl leave it. Ctrl+X on release closes the arrow alone, but
    // not with Alt added.
    const Case cases[] = {
        {Qt::Key_R, Qt::ControlModifier, QEvent::KeyRelease, {"arrow_nw", "frmNumber"}},
        {Qt::Key_R, Qt::ControlModifier, QEvent::KeyPress, {"arrow_w", "frmNumber"}},
        {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, QEvent::KeyRelease, {"arrow_w", "frmNumber"}},
        {Qt::Key_R, Qt::NoModifier, QEvent::KeyRelease, {"arrow_w", "frmNumber"}},
        {Qt::Key_X, Qt::ControlModifier, QEvent::KeyRelease, {"frmNumber"}},
        {Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, QEvent::KeyRelease, {"arrow_w", "frmNumber"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        // Each case makes a fresh marker and arrow, and UnloadOverlays at the end clears both
        // before the next case.
        ShowFloatingNumber(context, 1);
        ArrowWindow *arrow = ShowFloatingArrow(context);
        key(arrow->label(), c.type, c.key, c.modifiers);
        EXPECT_EQ(openNames(), c.after);
        UnloadOverlays();
    }
}

TEST_F(OverlayWindows, ALetterWithoutCtrlTypesIntoTheLabel)
{
    // Without Ctrl, the release of R rotates nothing, the key types "r", and the label's font
    // stays at point size 30.
    ArrowWindow *arrow = ShowFloatingArrow(context);
    key(arrow->label(), QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
    key(arrow->label(), QEvent::KeyRelease, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
    EXPECT_EQ(arrow->label()->text(), QStringLiteral("r"));
    EXPECT_EQ(arrow->label()->font().pointSize(), 30);
    EXPECT_EQ(openNames(), QStringList{"arrow_w"});
}

TEST_F(OverlayWindows, CloseAllFromAnArrowClosesEveryArrowAndMarkerHiddenOnesToo)
{
    ArrowWindow *arrow = ShowFloatingArrow(context);
    ShowFloatingArrow(context);
    CreateArrow(context, QStringLiteral("arrow_n"));  // loaded, never shown
    ShowFloatingNumber(context, 1);
    ShowFloatingNumber(context, 2);
    // Two shown arrows, one arrow that was never shown and two markers.
    ASSERT_EQ(OpenOverlays().size(), 5);

    arrow->findChild<QAction *>(QStringLiteral("mnuClose_All"))->trigger();
    // The action asks the host once, and every overlay, hidden or not, is closed.
    EXPECT_EQ(editor.unloads, 1);
    EXPECT_TRUE(OpenOverlays().isEmpty());

    ArrowWindow *south = CreateArrow(context, QStringLiteral("arrow_s"));
    // Here the close-all action is named mnuCloseAll, not mnuClose_All as on the floating arrow.
    EXPECT_NE(south->findChild<QAction *>(QStringLiteral("mnuCloseAll")), nullptr);
}

TEST_F(OverlayWindows, MarkersShareOneDirectionThatRotationTurns)
{
    frmNumber *a = ShowFloatingNumber(context, 1);
    frmNumber *b = ShowFloatingNumber(context, 2);
    EXPECT_EQ(a->direction(), QStringLiteral("u"));
    EXPECT_EQ(b->direction(), QStringLiteral("u"));
    // A marker rotates in place, so the same pointer stays valid; the direction steps on from the
    // one last set for all markers: u to r.
    a->rotate();
    b->rotate();
    EXPECT_EQ(a->direction(), QStringLiteral("r"));
    EXPECT_EQ(b->direction(), QStringLiteral("d"));  // one step on from the last set, not from its own
    // A new marker takes the last direction set, "d".
    EXPECT_EQ(ShowFloatingNumber(context, 3)->direction(), QStringLiteral("d"));
    for (int i = 0; i < 2; ++i)
        a->rotate();
    // From "d", two turns give "l", then "u".
    EXPECT_EQ(a->direction(), QStringLiteral("u"));
}

TEST_F(OverlayWindows, AColourHoldsForItsMarkerAndForMarkersBuiltLater)
{
    frmNumber *red = ShowFloatingNumber(context, 1);
    frmNumber *yellow = ShowFloatingNumber(context, 2);
    yellow->move(40, 30);
    // Markers start red.
    EXPECT_TRUE(red->findChild<QAction *>(QStringLiteral("mnuRed"))->isChecked());

    // The colour applies to this marker only, but becomes the colour of markers built after it.
    yellow->findChild<QAction *>(QStringLiteral("mnuYellow"))->trigger();
    EXPECT_EQ(yellow->backgroundColor(), QColor(255, 255, 0));
    EXPECT_EQ(yellow->label()->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(red->backgroundColor(), QColor(255, 0, 0));
    EXPECT_EQ(ShowFloatingNumber(context, 3)->backgroundColor(), QColor(255, 255, 0));

    red->rotate();
    // Rotating a marker gives it the colour now in force, yellow, not the red it had.
    EXPECT_EQ(red->backgroundColor(), QColor(255, 255, 0));
    yellow->rotate();
    EXPECT_EQ(yellow->label()->text(), QStringLiteral("2"));
    // Rotation keeps the marker's number and its position.
    EXPECT_EQ(yellow->pos(), QPoint(40, 30));
    EXPECT_TRUE(yellow->findChild<QAction *>(QStringLiteral("mnuRed"))->isChecked());
    EXPECT_FALSE(yellow->findChild<QAction *>(QStringLiteral("mnuYellow"))->isChecked());
}

TEST_F(OverlayWindows, MarkerKeysSetOneDigitRotateAndClose)
{
    frmNumber *marker = ShowFloatingNumber(context, 10);
    EXPECT_EQ(marker->label()->text(), QStringLiteral("1"));  // only numbers below ten are set
    // A digit key replaces the label with that digit: 1 and then 2 leave "2", and the keypad 7 is
    // ignored.
    key(marker, QEvent::KeyPress, Qt::Key_1, Qt::NoModifier);
    key(marker, QEvent::KeyPress, Qt::Key_2, Qt::NoModifier);
    EXPECT_EQ(marker->label()->text(), QStringLiteral("2"));
    key(marker, QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(marker->label()->text(), QStringLiteral("2"));

    // Neither R alone nor Ctrl+Shift+R rotates. Ctrl+R rotates on the press, where an arrow's
    // label waits for the release.
    key(marker, QEvent::KeyPress, Qt::Key_R, Qt::NoModifier);
    key(marker, QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(marker->direction(), QStringLiteral("u"));
    key(marker, QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(marker->direction(), QStringLiteral("r"));
    // Ctrl+X closes the marker, the only overlay, so none is left.
    key(marker, QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(OpenOverlays().isEmpty());
}

TEST_F(OverlayWindows, MarkerCloseAllLeavesArrowsAndRestartsTheNumbering)
{
    ShowFloatingArrow(context);
    frmNumber *marker = ShowFloatingNumber(context, 1);
    ShowFloatingNumber(context, 2)->hide();
    // Closes markers, the hidden one too, leaves the arrow, and asks the host once to reset its
    // number count.
    marker->findChild<QAction *>(QStringLiteral("CloseAll"))->trigger();
    EXPECT_EQ(openNames(), QStringList{"arrow_w"});
    EXPECT_EQ(editor.resets, 1);
}

TEST_F(OverlayWindows, ArrowLabelsTakeNoInputDuringACaptureAndAgainAfterIt)
{
    ArrowWindow *first = ShowFloatingArrow(context);
    ArrowWindow *second = CreateArrow(context, QStringLiteral("arrow_ne"));
    frmNumber *marker = ShowFloatingNumber(context, 1);
    ASSERT_TRUE(first && second && marker);
    first->label()->setText(QStringLiteral("Step"));

    // Every arrow label is disabled, the unshown second arrow's too; the text stays, and the
    // marker is not disabled.
    DisableArrowLabels();
    EXPECT_FALSE(first->label()->isEnabled());
    EXPECT_FALSE(second->label()->isEnabled());
    EXPECT_EQ(first->label()->text(), QStringLiteral("Step"));
    // Drawn as before: the label's colours are the same when disabled.
    EXPECT_EQ(first->label()->palette().color(QPalette::Disabled, QPalette::Text), QColor(255, 255, 255));
    EXPECT_EQ(first->label()->palette().color(QPalette::Disabled, QPalette::Base), QColor(255, 0, 0));
    EXPECT_TRUE(marker->isEnabled());

    // Enabling again reaches the same arrows.
    EnableArrowLabels();
    EXPECT_TRUE(first->label()->isEnabled());
    EXPECT_TRUE(second->label()->isEnabled());
}
