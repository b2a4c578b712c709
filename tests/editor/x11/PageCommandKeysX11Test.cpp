// The page editor's keys on a real X server with a window manager, pressed
// and held through the X server as a user would (xdotool): a held key
// repeats through the server's own auto-repeat, yet a command that adds,
// deletes or replaces something acts once per press; and a page that the
// editor page did not take keeps its text when the next command comes.
#include "EditorKeysX11.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <X11/keysym.h>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

constexpr int kPages = test::EditorKeysX11::kPages;

class PageCommandKeysX11 : public test::EditorKeysX11 {
  protected:
    // Holds `keys` down while the program runs on until the X server has
    // repeated the key `presses` times over, as `counter` sees, then lets it
    // go and waits until every press has been acted on.
    void hold(const QString &keys, const test::PressCounter &counter, int presses)
    {
        ASSERT_TRUE(test::holdKey(keys, counter, presses))
            << "the X server did not repeat the held key: " << counter.presses << " presses";
        settle();
    }

    QString picture(int page) const
    {
        return book.labPath() + QStringLiteral("pic%1.png").arg(page, 2, 10, QLatin1Char('0'));
    }
};

// A key held down from a page of the eight-page book until the X server
// has repeated it a good many times: where the editor stands afterwards, how many pages the book
// has and whether the pages' texts moved (a page deleted or inserted before them), and how many
// page pictures were written.
struct HeldKey {
    const char *name;
    const char *keys;
    quint32 key;
    int fromPage;
    int page;
    int pages;
    int textShift; // -1: page 1 deleted, +1: a page inserted before page 1
    int pictures;
};

void PrintTo(const HeldKey &held, std::ostream *os)
{
    *os << held.name;
}

class HeldKeyX11 : public PageCommandKeysX11, public ::testing::WithParamInterface<HeldKey> {};

} // namespace

TEST_P(HeldKeyX11, ActsOncePerPressUnlessItMovesAmongExistingPages)
{
    const HeldKey c = GetParam();
    openEditor();
    goTo(c.fromPage);
    test::PressCounter counter(c.key);
    hold(QLatin1String(c.keys), counter, 10);
    EXPECT_EQ(book.SlideIndex, c.page);
    EXPECT_EQ(book.MaxCount(), c.pages);
    QStringList expected;
    for (int page = 1; page <= kPages; ++page)
        expected << pageText(page);
    if (c.textShift < 0)
        expected.removeFirst();
    else if (c.textShift > 0)
        expected.prepend(QString());
    while (expected.size() < c.pages)
        expected << QString();
    EXPECT_EQ(test::pageTexts(book), expected);
    int pictures = 0;
    for (int page = 1; page <= book.MaxCount() + 1; ++page)
        pictures += QFile::exists(picture(page)) ? 1 : 0;
    EXPECT_EQ(pictures, c.pictures);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // A new press acts again.
    if (c.pictures == 1) {
        press(QLatin1String(c.keys));
        EXPECT_TRUE(QFile::exists(picture(2)));
        EXPECT_EQ(book.SlideIndex, 3);
    } else if (c.textShift != 0) {
        const int pages = book.MaxCount();
        press(QLatin1String(c.keys));
        EXPECT_EQ(book.MaxCount(), pages + c.textShift);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HeldKeyX11,
    ::testing::Values(
        // The global hot key, grabbed on the X root window; a capture moves
        // on to the next page.
        HeldKey{"HotKey", "ctrl+F11", XK_F11, 1, 2, kPages, 0, 1},
        // The editor's key table.
        HeldKey{"Screenshot", "alt+s", XK_s, 1, 2, kPages, 0, 1},
        HeldKey{"ScreenshotNext", "alt+x", XK_x, 1, 2, kPages, 0, 1},
        HeldKey{"Delete", "alt+d", XK_d, 1, 1, kPages - 1, -1, 0},
        HeldKey{"Insert", "alt+i", XK_i, 1, 1, kPages + 1, 1, 0},
        // Next repeats among the pages there are and stops at the last...
        HeldKey{"NextToTheLastPage", "alt+n", XK_n, 1, kPages, kPages, 0, 0},
        // ...where it appends one page per press.
        HeldKey{"NextOnTheLastPage", "alt+n", XK_n, kPages, kPages + 1, kPages + 1, 0, 0},
        // Back repeats down to page 1.
        HeldKey{"Back", "alt+b", XK_b, kPages, 1, kPages, 0, 0}),
    [](const ::testing::TestParamInfo<HeldKey> &info) { return std::string(info.param.name); });

namespace {

// The global hot key pressed twice, released in between, from page 1 of
// the eight-page book (a capture moves on to the next page): either 100 ms
// apart, or the second press made once the first capture has hidden the
// windows and waits out its delay. Whichever window has the focus then,
// each press makes its own capture.
struct TwoPresses {
    const char *name;
    const char *keys;
    bool whileHidden;
};

void PrintTo(const TwoPresses &presses, std::ostream *os)
{
    *os << presses.name;
}

class TwoPressesX11 : public PageCommandKeysX11,
                      public ::testing::WithParamInterface<TwoPresses> {};

} // namespace

TEST_P(TwoPressesX11, EachPressMakesACapture)
{
    const TwoPresses c = GetParam();
    if (c.whileHidden)
        app.settings.snapWait = 1500;
    openEditor();
    const QString keys = QLatin1String(c.keys);
    QProcess presses;
    QTimer watch;
    if (c.whileHidden) {
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!editor->isVisible() && presses.program().isEmpty())
                presses.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
        });
        watch.start(5);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), keys}));
    } else {
        presses.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"),
                                                  QStringLiteral("100"), keys, keys});
    }
    ASSERT_TRUE(waitUntil([&] { return !presses.program().isEmpty(); })) << "the windows never hid";
    watch.stop();
    ASSERT_TRUE(waitUntil([&] { return presses.state() == QProcess::NotRunning; }));
    // Both pictures written and the editor on the page after them, at rest.
    EXPECT_TRUE(waitUntil([&] {
        return QFile::exists(picture(1)) && QFile::exists(picture(2)) && book.SlideIndex == 3 &&
               idle();
    })) << "pictures: "
        << QFile::exists(picture(1)) << QFile::exists(picture(2)) << ", page " << book.SlideIndex;
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, TwoPressesX11,
                         ::testing::Values(TwoPresses{"HotKey", "ctrl+F11", false},
                                           TwoPresses{"HotKeyWhileHidden", "ctrl+F11", true}),
                         [](const ::testing::TestParamInfo<TwoPresses> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(PageCommandKeysX11, PageTheEditorDidNotTakeKeepsItsTextWhenTheNextCommandComes)
{
    openEditor();
    // The editor page takes no text for the next move (a dialog of its own
    // opened meanwhile): page 2 is current, page 1's text stays on screen.
    html->duringRead = [this] {
        html->failWrites = true;
        html->duringRead = nullptr;
    };
    press(QStringLiteral("alt+n"));
    EXPECT_EQ(book.SlideIndex, 2);
    EXPECT_EQ(html->html, pageText(1));
    EXPECT_FALSE(reporter.messages.isEmpty()) << "the page that was not shown went unreported";

    // The page takes text again; the next command stores nothing of what
    // stands on screen over page 2.
    html->failWrites = false;
    press(QStringLiteral("alt+n"));
    EXPECT_EQ(book.SlideIndex, 3);
    EXPECT_EQ(html->html, pageText(3));
    QStringList expected;
    for (int page = 1; page <= kPages; ++page)
        expected << pageText(page);
    EXPECT_EQ(test::pageTexts(book), expected);

    // Once a page is shown, what is typed is stored again.
    press(QStringLiteral("alt+b"));
    ASSERT_EQ(html->html, pageText(2));
    html->html = QStringLiteral("<p>Page 2, typed</p>");
    press(QStringLiteral("alt+n"));
    expected[1] = QStringLiteral("<p>Page 2, typed</p>");
    EXPECT_EQ(test::pageTexts(book), expected);
}

namespace {

// Another program on the same X server (xev): a window that takes the
// keyboard's focus when the window manager gives it, and tells which key
// presses reached it.
class OtherProgram {
public:
    OtherProgram()
    {
        // Unbuffered, so that each press shows as it arrives.
        m_process.start(QStringLiteral("stdbuf"), {QStringLiteral("-o0"), QStringLiteral("xev"), QStringLiteral("-name"),
                                                   QLatin1String(kName), QStringLiteral("-event"), QStringLiteral("keyboard")});
        // Shown, and focused as the window manager focuses a new window,
        // before the test goes on.
        m_shown = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), pattern()});
    }
    ~OtherProgram()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    /// Gives it the focus, as the author's click would.
    bool activate()
    {
        // On a loaded machine the window manager can refuse an activation
        // while it is still busy with the windows the capture hid: asked
        // again.
        return m_shown && test::waitUntil(
                              [this] {
                                  return xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                                                  pattern(), QStringLiteral("windowactivate"),
                                                  QStringLiteral("--sync")});
                              },
                              4000);
    }

    /// The presses of the key with X key symbol name `keysym` ("s", "F10")
    /// that reached it.
    int presses(const QString &keysym)
    {
        m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        int count = 0;
        for (const QString &event : m_output.split(QStringLiteral("\n\n")))
            if (event.startsWith(QLatin1String("KeyPress event")) && event.contains(QStringLiteral(", %1)").arg(keysym)))
                ++count;
        return count;
    }

    /// Waits until every key of `keysyms` has reached it once more than
    /// `before` said.
    bool waitForPresses(const QStringList &keysyms, const QMap<QString, int> &before = {})
    {
        return waitUntil([&] {
            for (const QString &keysym : keysyms)
                if (presses(keysym) <= before.value(keysym))
                    return false;
            return true;
        });
    }

private:
    static constexpr const char *kName = "qfm-other-program";
    static QString pattern() { return QStringLiteral("^%1$").arg(QLatin1String(kName)); }
    QProcess m_process;
    QString m_output;
    bool m_shown = false;
};

// The editor's keys besides the hot key: typed together, with the X key
// symbol each one's press shows in another program.
const QString kEditorKeys = QStringLiteral("alt+s shift+F10 alt+p alt+x shift+F11");
const QStringList kEditorKeysyms = {QStringLiteral("s"), QStringLiteral("F10"), QStringLiteral("p"),
                                    QStringLiteral("x"), QStringLiteral("F11")};

QStringList keyArguments(const QString &keys)
{
    return QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' '));
}

} // namespace

TEST_F(PageCommandKeysX11, KeysTypedInAnotherProgramDuringACapturesWaitReachThatProgramAlone)
{
    // Time enough to turn to the other program and type there.
    app.settings.snapWait = 6000;
    OtherProgram other;
    openEditor();
    bool typedWhileHidden = false;
    test::WhileACommandRuns author([&] { return !editor->isVisible(); },
                                   [&] {
                                       typedWhileHidden = other.activate() &&
                                                          xdotool(keyArguments(kEditorKeys)) &&
                                                          !editor->isVisible();
                                   });
    press(QStringLiteral("alt+s"));
    ASSERT_TRUE(author.done()) << "the capture never hid the editor";
    ASSERT_TRUE(typedWhileHidden) << "the keys were not typed while the capture waited";
    EXPECT_TRUE(other.waitForPresses(kEditorKeysyms)) << "the other program lost keys typed in it";
    // The one capture the editor was asked for, and nothing more.
    EXPECT_TRUE(QFile::exists(picture(1)));
    EXPECT_FALSE(QFile::exists(picture(2)));
    EXPECT_EQ(book.SlideIndex, 2);
}

TEST_F(PageCommandKeysX11, AfterACaptureKeysTypedInAnotherProgramReachThatProgramAlone)
{
    // The author turns to the other program while the capture waits, and
    // works on there as the editor comes back.
    app.settings.snapWait = 1000;
    OtherProgram other;
    openEditor();
    test::WhileACommandRuns author([&] { return !editor->isVisible(); }, [&] { other.activate(); });
    press(QStringLiteral("alt+s"));
    ASSERT_TRUE(author.done()) << "the capture never hid the editor";
    ASSERT_TRUE(QFile::exists(picture(1)));
    // Wherever the window manager put the focus as the editor came back,
    // the author clicks into the other program.
    ASSERT_TRUE(other.activate());
    QMap<QString, int> before;
    for (const QString &keysym : kEditorKeysyms)
        before.insert(keysym, other.presses(keysym));
    ASSERT_TRUE(xdotool(keyArguments(kEditorKeys)));
    EXPECT_TRUE(other.waitForPresses(kEditorKeysyms, before)) << "the other program lost keys typed in it";
    settle();
    EXPECT_FALSE(QFile::exists(picture(2)));
    EXPECT_EQ(book.SlideIndex, 2);
}

TEST_F(PageCommandKeysX11, AKeyTypedInADialogOfTheEditorStaysWithTheDialog)
{
    openEditor();
    // Add Hosted Video's dialog: a capture key typed there, then Escape,
    // once the X server has given the dialog the keyboard.
    bool closedByEscape = false;
    test::WhileACommandRuns author(
        [&] {
            QWidget *active = QApplication::activeWindow();
            return active && active != editor.data() && active->isVisible() &&
                   test::serverFocusIn(active);
        },
        [&] {
            QPointer<QWidget> dialog = QApplication::activeWindow();
            xdotool({QStringLiteral("key"), QStringLiteral("alt+s"), QStringLiteral("Escape")});
            closedByEscape = waitUntil([&] { return !dialog || !dialog->isVisible(); }, 30000);
            // Else closed here, so that the test goes on.
            if (!closedByEscape && dialog)
                dialog->close();
        });
    press(QStringLiteral("alt+k"));
    ASSERT_TRUE(author.done()) << "the dialog never took the focus";
    EXPECT_TRUE(closedByEscape) << "Escape did not reach the dialog";
    EXPECT_FALSE(QFile::exists(picture(1))) << "a key typed in the dialog made a capture";
    EXPECT_EQ(book.SlideIndex, 1);
}

namespace {

// Answers the close question as the author would: while it is up (its loop
// serves events as a message box's does) the author types in another
// program and presses the hot key, then says OK.
class TypingWhileAsked : public test::RecordingReporter {
public:
    std::function<void()> whileAsked;
    bool askOkCancel(const QString &text) override
    {
        if (whileAsked)
            std::exchange(whileAsked, nullptr)();
        return RecordingReporter::askOkCancel(text);
    }
};

} // namespace

TEST_F(PageCommandKeysX11, NoKeyPressedWhileTheCloseQuestionIsUpActsOnTheSavedBook)
{
    TypingWhileAsked asking;
    app.reporter = &asking;
    OtherProgram other;
    openEditor();
    bool typed = false;
    asking.whileAsked = [&] {
        typed = other.activate() && xdotool({QStringLiteral("key"), QStringLiteral("alt+s"), QStringLiteral("ctrl+F11")}) &&
                other.waitForPresses({QStringLiteral("s")}) && lastKey.pressAndWait([] { return true; });
    };
    // The close box, through the window manager.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
    ASSERT_TRUE(waitUntil([&] { return !editor; }, 30000)) << "the editor did not close";
    EXPECT_TRUE(typed) << "the keys did not reach their windows while the question was up";
    // Whatever still waits to be served, the closed editor takes no capture.
    ASSERT_TRUE(lastKey.pressAndWait([] { return true; }));
    EXPECT_FALSE(QFile::exists(picture(1)));
    EXPECT_FALSE(QFile::exists(picture(2)));
    app.reporter = &reporter;
}
