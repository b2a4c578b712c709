// The page editor's keys on a real X server with a window manager, pressed
// and held through the X server as a user would (xdotool): a held key
// repeats through the server's own auto-repeat, yet a command that adds,
// deletes or replaces something acts once per press; and a page that the
// editor page did not take keeps its text when the next command comes.
#include "../EditorTestSupport.h"
#include "TestSupport.h"
#include "X11Waits.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/FakeHtmlEditor.h"
#include "editor/frmTutorialEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/keysym.h>

#include <functional>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

const int kPages = 8;

QString pageText(int page)
{
    return QStringLiteral("<p>Page %1</p>").arg(page);
}

class PageCommandKeysX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.reporter = &reporter;
        app.ProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);
        app.OptArea = false;
        app.OptSnapNext = true;
        app.OptTop = false;
        app.settings.snapWait = 0;
        book.DefaultAuthor = QStringLiteral("Ann");
        ASSERT_TRUE(test::placeTourBook(book, dir.path()));
        AppState writerApp;
        clsLab writer(writerApp);
        ASSERT_TRUE(test::placeTourBook(writer, dir.path()));
        for (int page = 1; page <= kPages; ++page) {
            writer.GoToSlide(std::int16_t(page));
            writer.setCurrentText(pageText(page));
        }
        ASSERT_TRUE(writer.LabToXMLFile().ok());
    }

    void TearDown() override { closeEditor(); }

    // Opens the book in the editor, the focus in its text.
    void openEditor()
    {
        editor = new frmTutorialEdit(app, book, host, [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); });
        ASSERT_TRUE(editor->load());
        ASSERT_EQ(test::pageTexts(book).size(), kPages);
        html = dynamic_cast<FakeHtmlEditor *>(&editor->htmlEditor());
        ASSERT_TRUE(html);
        text()->setFocusPolicy(Qt::StrongFocus);
        editor->showWithImagingWindow();
        ASSERT_TRUE(waitUntil([&] { return editor->isVisible() && editor->isActiveWindow(); }));
        text()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == text(); }, 10000));
    }

    void closeEditor()
    {
        if (editor)
            editor->mnuExit_Click();
        waitUntil([&] { return !editor; }, 10000);
    }

    QWidget *text() const { return editor->htmlEditor().widget(); }
    bool idle() const { return editor && !editor->toolbar().isCommandRunning() && editor->isVisible(); }

    // Goes to `page` as the page list does.
    void goTo(int page)
    {
        editor->session().mnuSlide_Click(page - 1);
        ASSERT_EQ(book.SlideIndex, page);
    }

    // Holds `keys` down while the program runs on until the X server has
    // repeated the key `presses` times over, as `counter` sees, then lets it
    // go and waits until every press has been acted on.
    void hold(const QString &keys, const test::PressCounter &counter, int presses)
    {
        ASSERT_TRUE(test::holdKey(keys, counter, presses))
            << "the X server did not repeat the held key: " << counter.presses << " presses";
        settle();
    }

    // Presses `keys` once and waits until the command has ended.
    void press(const QString &keys)
    {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), keys}));
        settle();
    }

    // Waits until the program has taken in every key pressed so far and
    // the commands they started have ended.
    void settle()
    {
        ASSERT_TRUE(lastKey.pressAndWait([&] { return idle(); }))
            << "the editor did not come to rest";
    }

    QString picture(int page) const { return book.labPath() + QStringLiteral("pic%1.png").arg(page, 2, 10, QLatin1Char('0')); }

    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    clsLab book{app};
    test::TestMainHost host;
    test::LastKey lastKey;
    QPointer<frmTutorialEdit> editor;
    FakeHtmlEditor *html = nullptr;
};

} // namespace

namespace {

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

// A capture key pressed twice, released in between, from page 1 of the
// eight-page book (a capture moves on to the next page): either 100 ms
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
    goTo(1);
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
                                           TwoPresses{"Screenshot", "alt+s", false},
                                           TwoPresses{"ScreenshotNext", "alt+x", false},
                                           TwoPresses{"HotKeyWhileHidden", "ctrl+F11", true},
                                           TwoPresses{"ScreenshotWhileHidden", "alt+s", true},
                                           TwoPresses{"ScreenshotNextWhileHidden", "alt+x", true}),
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
