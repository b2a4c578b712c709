// The editor toolbar: its buttons, the key table, the hot key and the
// capture option check items.
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/KeyTableFilter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

using namespace qfm;

namespace {

struct Toolbar {
    AppState app;
    QToolBar bar;
    EditorToolbar toolbar{app};
    QStringList pressed;

    Toolbar()
    {
        app.OptSnapNext = true;
        toolbar.build(&bar);
        for (const ToolbarButtonSpec &row : EditorToolbar::buttons()) {
            const QString key = QLatin1String(row.key);
            toolbar.setHandler(key, [this, key] { pressed << key; });
        }
    }
};

} // namespace

TEST(EditorToolbar, KeyTablePressesExactlyTheListedButtons)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int key;
        const char *button; // empty: nothing
    };
    const Case cases[] = {
        {Qt::ShiftModifier, Qt::Key_F11, "screenshotnext"},
        {Qt::ShiftModifier, Qt::Key_F10, "screenshot"},
        {Qt::AltModifier, Qt::Key_A, "arrow"},
        {Qt::AltModifier, Qt::Key_B, "prev"},
        {Qt::AltModifier, Qt::Key_D, "delete"},
        {Qt::AltModifier, Qt::Key_F, "finish"},
        {Qt::AltModifier, Qt::Key_I, "insert"},
        {Qt::AltModifier, Qt::Key_K, "videolink"},
        {Qt::AltModifier, Qt::Key_N, "next"},
        {Qt::AltModifier, Qt::Key_P, "screenshotnext"},
        {Qt::AltModifier, Qt::Key_S, "screenshot"},
        {Qt::AltModifier, Qt::Key_V, "video"},
        {Qt::AltModifier, Qt::Key_X, "screenshotnext"},
        // Keys that do nothing.
        {Qt::NoModifier, Qt::Key_N, ""},
        {Qt::ControlModifier | Qt::AltModifier, Qt::Key_S, ""},
        {Qt::AltModifier | Qt::ShiftModifier, Qt::Key_S, ""},
        {Qt::AltModifier, Qt::Key_C, ""},
        {Qt::AltModifier, Qt::Key_Y, ""},
        {Qt::ControlModifier, Qt::Key_F11, ""},
        {Qt::ShiftModifier, Qt::Key_Delete, ""},
        {Qt::ControlModifier, Qt::Key_Insert, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EditorToolbar::buttonForKey(c.key, c.modifiers), QLatin1String(c.button))
            << c.key << " " << int(c.modifiers);
}

TEST(EditorToolbar, HiddenButtonsAnswerKeysAndDisabledOnesDoNot)
{
    Toolbar t;
    for (const char *hidden : {"video", "videolink", "screenshotnext"})
        EXPECT_FALSE(t.toolbar.isVisible(QLatin1String(hidden))) << hidden;
    for (const char *shown : {"prev", "next", "insert", "delete", "photo", "screenshot", "arrow", "finish"})
        EXPECT_TRUE(t.toolbar.isVisible(QLatin1String(shown))) << shown;
    EXPECT_FALSE(t.toolbar.action(QStringLiteral("numarrow")));

    EXPECT_TRUE(t.toolbar.keyDown(Qt::Key_V, Qt::AltModifier));
    EXPECT_TRUE(t.toolbar.keyDown(Qt::Key_F11, Qt::ShiftModifier));
    EXPECT_EQ(t.pressed, (QStringList{QStringLiteral("video"), QStringLiteral("screenshotnext")}));

    t.pressed.clear();
    t.toolbar.setEnabled(QStringLiteral("prev"), false);
    EXPECT_TRUE(t.toolbar.keyDown(Qt::Key_B, Qt::AltModifier));
    EXPECT_FALSE(t.toolbar.keyDown(Qt::Key_Y, Qt::AltModifier));
    EXPECT_TRUE(t.pressed.isEmpty());

    // The hot key presses "screenshot" whatever its state, from the event
    // loop.
    t.toolbar.setEnabled(QStringLiteral("screenshot"), false);
    t.toolbar.hotKey();
    EXPECT_TRUE(test::waitUntil([&] { return !t.pressed.isEmpty(); }));
    EXPECT_EQ(t.pressed, QStringList{QStringLiteral("screenshot")});
}

TEST(EditorToolbar, CaptureOptionsAreExclusiveAndSurviveANewToolbar)
{
    Toolbar t;
    EXPECT_TRUE(t.toolbar.isChecked(QStringLiteral("opt_snext")));
    EXPECT_FALSE(t.toolbar.isChecked(QStringLiteral("opt_area")));
    EXPECT_FALSE(t.toolbar.isChecked(QStringLiteral("opt_top")));

    t.toolbar.menuItemClick(QStringLiteral("screenshot"), QStringLiteral("opt_top"), 0);
    t.toolbar.menuItemClick(QStringLiteral("screenshot"), QStringLiteral("opt_area"), 0);
    EXPECT_TRUE(t.app.OptArea);
    EXPECT_FALSE(t.app.OptTop);
    EXPECT_TRUE(t.toolbar.isChecked(QStringLiteral("opt_area")));
    EXPECT_FALSE(t.toolbar.isChecked(QStringLiteral("opt_top")));
    t.toolbar.menuItemClick(QStringLiteral("screenshot"), QStringLiteral("opt_top"), 0);
    EXPECT_TRUE(t.app.OptTop);
    EXPECT_FALSE(t.app.OptArea);
    // Unchecking clears only its own flag.
    t.toolbar.menuItemClick(QStringLiteral("screenshot"), QStringLiteral("opt_top"), 0);
    EXPECT_FALSE(t.app.OptTop);
    EXPECT_FALSE(t.app.OptArea);
    t.toolbar.menuItemClick(QStringLiteral("screenshot"), QStringLiteral("opt_snext"), 0);
    EXPECT_FALSE(t.app.OptSnapNext);

    // A toolbar built later (the editor opened again) shows the flags.
    t.app.OptArea = true;
    QToolBar bar;
    EditorToolbar again(t.app);
    again.build(&bar);
    EXPECT_FALSE(again.isChecked(QStringLiteral("opt_snext")));
    EXPECT_TRUE(again.isChecked(QStringLiteral("opt_area")));

    // Clicking the real menu item goes the same way.
    QAction *top = again.menu(QStringLiteral("screenshot"))->findChild<QAction *>(QStringLiteral("opt_top"));
    ASSERT_TRUE(top);
    top->trigger();
    EXPECT_TRUE(t.app.OptTop);
    EXPECT_FALSE(t.app.OptArea);
    EXPECT_TRUE(top->isChecked());
}

TEST(EditorToolbar, PageListEntryShowsItsPage)
{
    Toolbar t;
    QList<int> chosen;
    t.toolbar.setGotoHandler([&chosen](int index) { chosen << index; });
    t.toolbar.setGotoEntries({{QStringLiteral("goto_1"), QStringLiteral("Page 1"), true},
                              {QStringLiteral("goto_2"), QStringLiteral("Page 2"), false},
                              {QStringLiteral("goto_3"), QStringLiteral("Page 3"), true}});
    const QList<QAction *> items = t.toolbar.menu(QStringLiteral("next"))->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_FALSE(items.at(1)->isEnabled());
    items.at(2)->trigger();
    EXPECT_EQ(chosen, QList<int>{2});
    // An entry past the list (a stale position) does nothing.
    t.toolbar.menuItemClick(QStringLiteral("next"), QString(), 7);
    EXPECT_EQ(chosen, QList<int>{2});
    // Rebuilt to exactly the page count.
    t.toolbar.setGotoEntries({{QStringLiteral("goto_1"), QStringLiteral("Page 1"), false}});
    EXPECT_EQ(t.toolbar.menu(QStringLiteral("next"))->actions().size(), 1);
}

TEST(EditorToolbar, APageChosenFromTheListTakesItsTurnAmongThePresses)
{
    Toolbar t;
    t.toolbar.setGotoHandler(
        [&t](int index) { t.pressed << QStringLiteral("goto %1").arg(index + 1); });
    const QList<GotoEntry> threePages{{QStringLiteral("goto_1"), QStringLiteral("Page 1"), true},
                                      {QStringLiteral("goto_2"), QStringLiteral("Page 2"), true},
                                      {QStringLiteral("goto_3"), QStringLiteral("Page 3"), true}};
    t.toolbar.setGotoEntries(threePages);
    // Chosen while Insert runs: after it, not lost nor inside it.
    t.toolbar.setHandler(QStringLiteral("insert"), [&t] {
        t.pressed << QStringLiteral("insert");
        t.toolbar.menuItemClick(QStringLiteral("next"), QString(), 3);
        EXPECT_EQ(t.pressed, QStringList{QStringLiteral("insert")})
            << "the page was shown inside Insert";
    });
    t.toolbar.keyDown(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(t.pressed, (QStringList{QStringLiteral("insert"), QStringLiteral("goto 3")}));

    // Chosen after the hot key was read, before the event loop serves it:
    // after the capture.
    t.pressed.clear();
    t.toolbar.hotKey();
    t.toolbar.menuItemClick(QStringLiteral("next"), QString(), 2);
    EXPECT_TRUE(t.pressed.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return !t.toolbar.hasWaitingPresses(); }));
    EXPECT_EQ(t.pressed, (QStringList{QStringLiteral("screenshot"), QStringLiteral("goto 2")}));

    // Judged when its turn comes: a page the command before it took away
    // is not shown.
    t.pressed.clear();
    t.toolbar.setHandler(QStringLiteral("delete"), [&t, &threePages] {
        t.pressed << QStringLiteral("delete");
        t.toolbar.menuItemClick(QStringLiteral("next"), QString(), 3);
        t.toolbar.setGotoEntries(threePages.mid(0, 2));
    });
    t.toolbar.keyDown(Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(t.pressed, QStringList{QStringLiteral("delete")});
}

TEST(EditorToolbar, HeldKeyActsOncePerPressUnlessItsRuleLetsItRepeat)
{
    Toolbar t;
    bool nextMayRepeat = true;
    t.toolbar.setRepeatRule(QStringLiteral("next"), [&nextMayRepeat] { return nextMayRepeat; });
    // Every key of the table: a press and two presses the keyboard repeated.
    for (const ToolbarKeySpec &row : EditorToolbar::keys()) {
        t.pressed.clear();
        EXPECT_TRUE(t.toolbar.keyDown(row.key, row.modifiers));
        EXPECT_TRUE(t.toolbar.keyDown(row.key, row.modifiers, true));
        EXPECT_TRUE(t.toolbar.keyDown(row.key, row.modifiers, true));
        const int times = QLatin1String(row.button) == QLatin1String("next") ? 3 : 1;
        EXPECT_EQ(t.pressed, QStringList(times, QLatin1String(row.button))) << row.button;
    }
    // The rule is asked at each repeat; a new press acts whatever it says.
    nextMayRepeat = false;
    t.pressed.clear();
    t.toolbar.keyDown(Qt::Key_N, Qt::AltModifier, true);
    t.toolbar.keyDown(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(t.pressed, QStringList{QStringLiteral("next")});
}

TEST(KeyTableFilter, AReleaseTheWindowSystemHandsToAnyOfTheEditorsWindowsTellsTheRepeatAfterItFromANewPress)
{
    // Alt+N held at the last page: the keyboard repeats it as a release and
    // a press at one time, which the rule of "next" drops there. The focus
    // can pass between the editor's windows before the toolkit learns of it,
    // so the releases may arrive in the editor's other window. The editor
    // page hands a key it did not use back to its window later, after the
    // keys that followed it: an old release handed back between the latest
    // release and its repeat leaves the repeat a repeat. A release in a
    // window that is not the editor's leaves the next press a new one.
    Toolbar t;
    t.toolbar.setRepeatRule(QStringLiteral("next"), [] { return false; });
    QWindow editor, pictures, other;
    QObject owner;
    KeyTableFilter filter(
        owner, [&](const QWindow *w) { return w == &editor || w == &pictures; }, t.toolbar);
    editor.show();
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == &editor; }));
    constexpr quint32 kScanCode = 57;
    // As the window system hands a key out, or as the page hands it back.
    const auto send = [&](QWindow &window, QEvent::Type type, quint64 time, bool handedBack = false) {
        QKeyEvent key(type, Qt::Key_N, Qt::AltModifier, kScanCode, 0, 0, QStringLiteral("n"));
        key.setTimestamp(time);
        if (handedBack) {
            QCoreApplication::sendEvent(&window, &key);
            return;
        }
        QSpontaneKeyEvent::setSpontaneous(&key);
        QCoreApplication::instance()->notify(&window, &key);
    };
    const struct {
        const char *releasedIn;
        QWindow *window;
        bool oldReleaseHandedBack;
        int nexts;
    } rows[] = {{"the focused editor window", &editor, false, 1},
                {"the editor's other window", &pictures, false, 1},
                {"the focused editor window, an old release handed back", &editor, true, 1},
                {"a window not the editor's", &other, false, 3}};
    quint64 time = 1000;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.releasedIn);
        t.pressed.clear();
        send(editor, QEvent::KeyPress, time);
        send(*row.window, QEvent::KeyRelease, time + 40);
        send(editor, QEvent::KeyPress, time + 40);
        send(*row.window, QEvent::KeyRelease, time + 80);
        if (row.oldReleaseHandedBack)
            send(editor, QEvent::KeyRelease, time + 40, true);
        send(editor, QEvent::KeyPress, time + 80);
        send(editor, QEvent::KeyRelease, time + 120);
        EXPECT_EQ(t.pressed, QStringList(row.nexts, QStringLiteral("next")));
        time += 1000;
    }
}

TEST(EditorToolbar, PressesMadeDuringACommandActAfterItOnceInTheOrderPressed)
{
    Toolbar t;
    // While the first capture runs (its waits serve the queued presses), the
    // author presses the capture keys again, Delete, and Back, whose button
    // is disabled then; the second capture sees one more press. Back acts:
    // the capture before it enabled it again.
    t.toolbar.setEnabled(QStringLiteral("prev"), false);
    int captures = 0;
    t.toolbar.setHandler(QStringLiteral("screenshot"), [&] {
        t.pressed << QStringLiteral("screenshot");
        if (++captures == 1) {
            EXPECT_TRUE(t.toolbar.keyDown(Qt::Key_X, Qt::AltModifier));
            t.toolbar.hotKey();
            EXPECT_TRUE(t.toolbar.keyDown(Qt::Key_D, Qt::AltModifier));
            EXPECT_TRUE(t.toolbar.keyDown(Qt::Key_B, Qt::AltModifier));
            EXPECT_EQ(t.pressed, QStringList{QStringLiteral("screenshot")})
                << "a press acted inside the command";
            t.toolbar.setEnabled(QStringLiteral("prev"), true);
        } else if (captures == 2) {
            t.toolbar.keyDown(Qt::Key_F10, Qt::ShiftModifier);
        }
    });
    t.toolbar.keyDown(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(t.pressed,
              (QStringList{QStringLiteral("screenshot"), QStringLiteral("screenshotnext"),
                           QStringLiteral("screenshot"), QStringLiteral("delete"), QStringLiteral("prev"),
                           QStringLiteral("screenshot")}));
    EXPECT_FALSE(t.toolbar.isCommandRunning());
    EXPECT_FALSE(t.toolbar.hasWaitingPresses());

    // The hot key is told as the toolkit reads it, and acts from the event
    // loop; a key read after it, before the loop serves it, acts after it.
    t.pressed.clear();
    t.toolbar.hotKey();
    EXPECT_TRUE(t.toolbar.keyDown(Qt::Key_N, Qt::AltModifier));
    EXPECT_TRUE(t.pressed.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return !t.toolbar.hasWaitingPresses(); }));
    EXPECT_EQ(t.pressed, (QStringList{QStringLiteral("screenshot"), QStringLiteral("next")}));

    // A closing window drops what waits.
    t.pressed.clear();
    t.toolbar.hotKey();
    t.toolbar.endCommands();
    t.toolbar.keyDown(Qt::Key_N, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(t.pressed.isEmpty());
}
