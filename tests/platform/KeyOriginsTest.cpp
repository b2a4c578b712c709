// Where a key press was made, as noted when the toolkit read it, found again
// when the key is handed out.
#include "platform/hotkey/KeyOrigins.h"

#include <gtest/gtest.h>

#include <QWindow>

#include <memory>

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
