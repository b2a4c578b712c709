// Where a key press was made, as noted when the toolkit read it, found again
// when the key is handed out.
#include "platform/hotkey/KeyOrigins.h"

#include <gtest/gtest.h>

#include <QWindow>

#include <memory>

#include <xcb/xcb.h>

using namespace qfm;

TEST(KeyOrigins, AKeyIsJudgedByTheWindowItWasPressedIn)
{
    QWindow editor;
    QWindow menu;
    auto dialog = std::make_unique<QWindow>();
    KeyOrigins origins;
    // Alt+N in the editor, a key the program grabbed on the root window
    // (no key event follows), Alt+S in an open menu, a key in a dialog
    // closed since, and a key in a window the toolkit does not know.
    origins.pressed(57, 1000, &editor);
    origins.pressed(95, 1010, nullptr);
    origins.pressed(39, 1020, &menu);
    origins.pressed(40, 1030, dialog.get());
    origins.pressed(41, 1040, std::nullopt);
    dialog.reset();

    EXPECT_EQ(origins.windowOf(57, 1000), std::optional<QWindow *>(&editor));
    // Each window sees the event in turn: the same answer again.
    EXPECT_EQ(origins.windowOf(57, 1000), std::optional<QWindow *>(&editor));
    EXPECT_EQ(origins.windowOf(39, 1020), std::optional<QWindow *>(&menu));
    EXPECT_EQ(origins.windowOf(40, 1030), std::optional<QWindow *>(nullptr));
    EXPECT_EQ(origins.windowOf(41, 1040), std::nullopt);
    // The same key at another time, and a key event the program made
    // itself: not known.
    EXPECT_EQ(origins.windowOf(57, 1050), std::nullopt);
    EXPECT_EQ(origins.windowOf(12, 0), std::nullopt);
    // Presses handed out are done with.
    EXPECT_EQ(origins.windowOf(57, 1000), std::nullopt);
}

namespace {

// Hands `origins` a key event as the toolkit reads it from the X server,
// reported on `window`.
void readFromServer(KeyOrigins &origins, bool press, quint32 keycode, quint32 time, QWindow &window)
{
    xcb_key_press_event_t event{};
    event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = quint8(keycode);
    event.time = time;
    event.event = xcb_window_t(window.winId());
    origins.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), &event, nullptr);
}

} // namespace

TEST(KeyOrigins, AKeyHeldThroughACommandKeepsWhereItWasFirstPressed)
{
    QWindow editor;
    QWindow elsewhere;
    editor.create();
    elsewhere.create();
    KeyOrigins origins;
    const quint32 back = 56, next = 57, other = 40;
    // Alt+B and Alt+N pressed in the editor; Alt+N is held while a command
    // runs that hides the editor, so the keyboard's repeats are reported on
    // another window: some four seconds of them, a release and a press of
    // the same time each. All of it is read at once, after the command.
    readFromServer(origins, true, back, 900, editor);
    readFromServer(origins, false, back, 950, editor);
    readFromServer(origins, true, next, 1000, editor);
    quint32 time = 1660;
    for (int repeat = 0; repeat < 100; ++repeat, time += 40) {
        readFromServer(origins, false, next, time, elsewhere);
        readFromServer(origins, true, next, time, elsewhere);
    }
    readFromServer(origins, false, next, time, elsewhere);
    readFromServer(origins, true, other, time + 100, elsewhere);

    EXPECT_EQ(origins.windowOf(back, 900), std::optional<QWindow *>(&editor));
    EXPECT_EQ(origins.windowOf(next, 1000), std::optional<QWindow *>(&editor));
    // Its repeats count where the key was pressed.
    EXPECT_EQ(origins.windowOf(next, 1660), std::optional<QWindow *>(&editor));
    EXPECT_EQ(origins.windowOf(next, time - 40), std::optional<QWindow *>(&editor));
    EXPECT_EQ(origins.windowOf(other, time + 100), std::optional<QWindow *>(&elsewhere));

    // Pressed again after its release, however soon: a press of its own.
    readFromServer(origins, true, next, time + 101, elsewhere);
    EXPECT_EQ(origins.windowOf(next, time + 101), std::optional<QWindow *>(&elsewhere));
}
