// Keys pressed while a command of the page editor runs, on a real X server
// with a window manager, typed through the X server as a user would
// (xdotool): the global hot key and the editor's key table act after the
// command, each once, in the order they were pressed, judged by the window
// they were pressed in; and an open drop-down menu of the editor keeps its
// keys.
#include "EditorKeysX11.h"
#include "ProgramBehind.h"
#include "capture/frmLEAD.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <X11/keysym.h>

#include <optional>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

constexpr int kPages = test::EditorKeysX11::kPages;
// Each page's own picture: small, in a colour of its own, unlike any
// picture of the screen.
const QSize kOwnPictureSize(16, 16);

QColor pageColour(int page)
{
    return QColor::fromHsv((page * 40) % 360, 255, 255);
}

QString pictureName(int page)
{
    return QStringLiteral("pic%1.png").arg(page, 2, 10, QLatin1Char('0'));
}

// Serves everything but the user's input, as a command's own waits do,
// until `done` holds. True once it was seen to hold: the loop may serve a
// few more events after that, and a state that passes (the toolkit's focus
// window while the window manager maps windows) may not hold any more then.
bool waitInsideCommand(const std::function<bool()> &done, int ms = 30000)
{
    bool held = done();
    if (held)
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (held || !done())
            return;
        held = true;
        loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return held;
}

class KeysDuringACommandX11 : public test::EditorKeysX11 {
  protected:
    // Each page has a picture of its own colour.
    bool writePage(clsLab &writer, int page) override
    {
        QImage own(kOwnPictureSize, QImage::Format_RGB32);
        own.fill(pageColour(page));
        return own.save(writer.labPath() + pictureName(page)) &&
               writer.setCurrentPic(pictureName(page)).ok();
    }

    // The picture file of `page`: its own (from the page it was made for,
    // 0 when none), or -1 for a picture of the screen.
    int pictureOn(int page) const
    {
        const QImage picture(book.labPath() + pictureName(page));
        if (picture.isNull())
            return 0;
        if (picture.size() != kOwnPictureSize)
            return -1;
        for (int own = 1; own <= kPages; ++own)
            if (picture.pixel(0, 0) == pageColour(own).rgb())
                return own;
        return 0;
    }

    QString pictureField(int page)
    {
        const std::int16_t kept = book.SlideIndex;
        book.SlideIndex = std::int16_t(page);
        const QString field = book.CurrentPic();
        book.SlideIndex = kept;
        return field;
    }
};

// Insert on page 1, and while it runs the hot key, then Alt+N: `delayMs`
// after it (quickly, or at a person's pace), or once the capture has hidden
// the editor and waits (`captureWaitMs`, the capture setting) before it reads
// the screen. A key pressed while no window of the editor shows is not the
// editor's: that Alt+N goes to whichever program has the keyboard then.
struct DuringInsert {
    const char *name;
    int delayMs;
    int captureWaitMs;
    bool nextWhileHidden = false;
};

void PrintTo(const DuringInsert &c, std::ostream *os)
{
    *os << c.name;
}

class CaptureAndNextDuringInsertX11 : public KeysDuringACommandX11,
                                      public ::testing::WithParamInterface<DuringInsert> {};

} // namespace

TEST_P(CaptureAndNextDuringInsertX11, TheCaptureGoesToTheNewPageAndNextActsAfterIt)
{
    const DuringInsert c = GetParam();
    app.settings.snapWait = c.captureWaitMs;
    openEditor();
    // Insert stores the page on screen first: the author goes on typing
    // while it runs.
    bool typed = false;
    html->duringRead = [&] {
        html->duringRead = nullptr;
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"),
                         QString::number(c.delayMs), QStringLiteral("ctrl+F11")};
        if (!c.nextWhileHidden)
            keys << QStringLiteral("alt+n");
        typed = xdotool(keys);
    };
    // Alt+N while the capture has the editor hidden and waits: no window of
    // the editor shows.
    bool nextTyped = !c.nextWhileHidden;
    std::optional<test::WhileACommandRuns> author;
    if (c.nextWhileHidden)
        author.emplace([&] { return typed && !test::serverShows(editor); },
                       [&] {
                           // Still hidden once xdotool is done: the X server took the key
                           // while no window of the editor showed.
                           nextTyped = xdotool({QStringLiteral("key"), QStringLiteral("alt+n")}) &&
                                       !test::serverShows(editor);
                       });
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+i")}));
    ASSERT_TRUE(waitUntil([&] { return typed && nextTyped; }))
        << (typed ? "Alt+N was not typed while the capture had the editor hidden"
                  : "the keys were not typed while Insert ran");
    settle();

    // The new page 1 holds the picture of the screen; the old page 1, now
    // page 2, keeps its own; the capture moved on to page 2 and Alt+N, when
    // pressed in the editor, on to page 3.
    EXPECT_EQ(book.MaxCount(), kPages + 1);
    EXPECT_EQ(pictureField(1), pictureName(1));
    EXPECT_EQ(pictureOn(1), -1) << "the new page got no picture of the screen";
    EXPECT_EQ(pictureOn(2), 1) << "the old page 1's picture was not kept";
    EXPECT_EQ(pictureOn(3), 2);
    EXPECT_EQ(book.SlideIndex, c.nextWhileHidden ? 2 : 3)
        << (c.nextWhileHidden ? "Alt+N pressed while the editor was hidden acted in it" : "");
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, CaptureAndNextDuringInsertX11,
                         ::testing::Values(DuringInsert{"Quickly", 30, 0},
                                           DuringInsert{"AtAPersonsPace", 250, 0},
                                           DuringInsert{"QuicklyWithACaptureWait", 30, 600},
                                           DuringInsert{"NextWhileTheCaptureWaits", 0, 600, true}),
                         [](const ::testing::TestParamInfo<DuringInsert> &info) {
                             return std::string(info.param.name);
                         });

// The other order: Alt+N, then the hot key, while Insert runs. The toolkit
// tells the program of the hot key as it reads it, and of Alt+N only after
// the keys read with it; the two still act in the order pressed.
TEST_F(KeysDuringACommandX11, NextPressedBeforeTheHotKeyDuringInsertActsFirstTheCaptureFollowsIt)
{
    openEditor();
    bool typed = false;
    html->duringRead = [&] {
        html->duringRead = nullptr;
        typed = xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"),
                         QStringLiteral("alt+n"), QStringLiteral("ctrl+F11")});
    };
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+i")}));
    ASSERT_TRUE(waitUntil([&] { return typed; })) << "the keys were not typed while Insert ran";
    settle();

    // Alt+N moved on to page 2 (the old page 1), the capture went there and
    // moved on to page 3; the new page 1 has no picture of the screen.
    EXPECT_EQ(book.MaxCount(), kPages + 1);
    EXPECT_NE(pictureOn(1), -1) << "the capture went to the new page 1: it acted before Alt+N";
    EXPECT_EQ(pictureOn(2), -1);
    EXPECT_EQ(pictureOn(3), 2);
    EXPECT_EQ(book.SlideIndex, 3);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

TEST_F(KeysDuringACommandX11,
       HotKeyAndBackPressedAsTheEditorComesBackActAfterTheCaptureEachCaptureOnItsOwnPage)
{
    openEditor();
    // The first capture has shown the editor again (the X server shows it)
    // and moves on to page 2: the author presses the hot key again and
    // Alt+B. Wherever the keyboard's focus is just then, the window manager
    // giving it back to the editor or not yet, the keys are the editor's.
    bool wrote = false;
    bool shown = false;
    bool typed = false;
    html->duringWrite = [&] {
        html->duringWrite = nullptr;
        wrote = true;
        shown = waitInsideCommand([&] { return test::serverShows(editor); });
        typed = shown && xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F11"),
                                  QStringLiteral("alt+b")});
    };
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F11")}));
    ASSERT_TRUE(waitUntil([&] { return wrote; }))
        << "the capture did not come to showing the next page: "
        << reporter.texts().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return typed; }))
        << (shown ? "xdotool failed" : "the editor did not show again while the capture ran");
    settle();

    // Page 1 and page 2 each got a picture of the screen; Back came last,
    // from page 3 to page 2.
    EXPECT_EQ(pictureOn(1), -1);
    EXPECT_EQ(pictureOn(2), -1) << "the second capture did not go to a page of its own";
    EXPECT_EQ(pictureOn(3), 3);
    EXPECT_EQ(book.SlideIndex, 2);
    EXPECT_EQ(book.MaxCount(), kPages);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

TEST_F(KeysDuringACommandX11, AnOpenDropDownMenuOfTheEditorKeepsItsKeys)
{
    openEditor();
    auto *bar = editor->findChild<QToolBar *>(QStringLiteral("asxToolbar1"));
    ASSERT_TRUE(bar);
    for (const char *button : {"screenshot", "next"}) {
        SCOPED_TRACE(button);
        QMenu *menu = editor->toolbar().menu(QLatin1String(button));
        auto *tool = qobject_cast<QToolButton *>(
            bar->widgetForAction(editor->toolbar().action(QLatin1String(button))));
        ASSERT_TRUE(menu && tool);
        // The menu runs a loop of its own while it is open: the author types
        // the capture keys there, then closes it with Escape.
        bool typed = false;
        QTimer author;
        QObject::connect(&author, &QTimer::timeout, [&] {
            if (!menu->isVisible() || typed)
                return;
            typed = xdotool({QStringLiteral("key"), QStringLiteral("alt+s"),
                             QStringLiteral("alt+x"), QStringLiteral("Escape")});
        });
        author.start(5);
        // The button's arrow, at its right edge.
        const QPoint arrow = tool->mapToGlobal(QPoint(tool->width() - 5, tool->height() / 2));
        ASSERT_TRUE(
            xdotool({QStringLiteral("mousemove"), QString::number(arrow.x()),
                     QString::number(arrow.y()), QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(waitUntil([&] { return typed && !menu->isVisible(); }))
            << "the menu did not open and close";
        author.stop();
        settle();
        EXPECT_EQ(pictureOn(1), 1) << "a key typed in the open menu made a capture";
        EXPECT_EQ(pictureOn(2), 2);
        EXPECT_EQ(book.SlideIndex, 1);
    }

    // With no menu open the same key captures.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+s")}));
    settle();
    EXPECT_EQ(pictureOn(1), -1);
    EXPECT_EQ(book.SlideIndex, 2);
}

// The author starts a capture that waits (as the README suggests, to open a
// menu in another program), and types for the program the window manager
// gives the keyboard to once the editor is gone: the text and Alt+D (an
// address key of many programs, the editor's Delete) are that program's, and
// the book keeps every page.
TEST_F(KeysDuringACommandX11, KeysTypedWhileTheCaptureHidesTheEditorGoToTheProgramBehind)
{
    app.settings.snapWait = 3000;
    test::ProgramBehind behind(QRect(880, 620, 320, 240));
    ASSERT_TRUE(behind.valid());
    // The author worked in it before turning to the editor.
    ASSERT_TRUE(waitUntil([&] { return behind.framed(); }, 10000));
    behind.takeFocus();
    ASSERT_TRUE(waitUntil([&] { return test::serverFocusIn(behind.window()); }, 10000));
    openEditor();
    // And now works in the editor's text.
    const QPoint middle = text()->mapToGlobal(text()->rect().center());
    ASSERT_TRUE(
        xdotool({QStringLiteral("mousemove"), QString::number(middle.x()),
                 QString::number(middle.y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitUntil([&] { return test::serverFocusIn(editor); }, 10000));

    bool typed = false;
    bool whileHidden = false;
    test::WhileACommandRuns author(
        [&] {
            return !test::serverShows(editor) && !test::serverShows(&editor->imagingForm()) &&
                   test::serverFocusIn(behind.window());
        },
        [&] {
            typed = xdotool({QStringLiteral("type"), QStringLiteral("hello")}) &&
                    xdotool({QStringLiteral("key"), QStringLiteral("alt+d")});
            whileHidden = !test::serverShows(editor);
        });
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F11")}));
    ASSERT_TRUE(waitUntil([&] { return author.done(); }))
        << "the keyboard did not go to the program behind while the capture hid the editor";
    ASSERT_TRUE(typed) << "xdotool failed";
    ASSERT_TRUE(whileHidden) << "the capture ended before the keys were typed";
    settle();
    EXPECT_TRUE(waitUntil([&] { return test::serverFocusIn(editor); }, 10000))
        << "the editor did not take the keyboard back after the capture";

    // The capture went to page 1 and moved on; nothing else happened in the
    // editor.
    EXPECT_EQ(book.MaxCount(), kPages) << "Alt+D typed for the program behind deleted a page";
    EXPECT_EQ(book.SlideIndex, 2);
    EXPECT_EQ(pictureOn(1), -1);
    for (int page = 2; page <= kPages; ++page)
        EXPECT_EQ(pictureOn(page), page);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // The program behind got every key, in order.
    const x11keys::Connection x = x11keys::connection();
    std::vector<quint32> expected;
    for (const quint32 keysym : {XK_h, XK_e, XK_l, XK_l, XK_o, XK_d})
        expected.push_back(x11keys::keycodeOf(x, keysym));
    // Without the modifier keys: the test's own last key (Ctrl+F12) may
    // come while the capture still waits.
    const quint32 alt = x11keys::keycodeOf(x, XK_Alt_L);
    const quint32 control = x11keys::keycodeOf(x, XK_Control_L);
    std::vector<test::ProgramBehind::Key> got;
    EXPECT_TRUE(waitUntil(
        [&] {
            got.clear();
            for (const test::ProgramBehind::Key &key : behind.keys())
                if (key.keycode != alt && key.keycode != control)
                    got.push_back(key);
            return got.size() >= expected.size();
        },
        10000))
        << got.size() << " of the keys reached the program behind";
    std::vector<quint32> keycodes;
    for (const test::ProgramBehind::Key &key : got)
        keycodes.push_back(key.keycode);
    EXPECT_EQ(keycodes, expected);
    if (!got.empty()) {
        EXPECT_TRUE(got.back().modifiers & XCB_MOD_MASK_1) << "Alt+D came without Alt";
    }
}
