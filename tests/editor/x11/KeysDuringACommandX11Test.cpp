// Keys pressed while a command of the page editor runs, on a real X server
// with a window manager, typed through the X server as a user would
// (xdotool): the global hot key and the editor's key table act after the
// command, each once, in the order they were pressed, judged by the window
// they were pressed in; and an open drop-down menu of the editor keeps its
// keys.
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
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

const int kPages = 8;
// Each page's own picture: small, in a colour of its own, unlike any
// picture of the screen.
const QSize kOwnPictureSize(16, 16);

QColor pageColour(int page)
{
    return QColor::fromHsv((page * 40) % 360, 255, 255);
}

QString pageText(int page)
{
    return QStringLiteral("<p>Page %1</p>").arg(page);
}

QString pictureName(int page)
{
    return QStringLiteral("pic%1.png").arg(page, 2, 10, QLatin1Char('0'));
}

// Serves everything but the user's input, as a command's own waits do,
// until `done` holds.
bool waitInsideCommand(const std::function<bool()> &done, int ms = 30000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done();
}

class KeysDuringACommandX11 : public ::testing::Test {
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
        // Each page has a picture of its own colour.
        ASSERT_TRUE(test::writeTourBook(dir.path(), kPages, pageText, [](clsLab &writer, int page) {
            QImage own(kOwnPictureSize, QImage::Format_RGB32);
            own.fill(pageColour(page));
            return own.save(writer.labPath() + pictureName(page)) &&
                   writer.setCurrentPic(pictureName(page)).ok();
        }));
    }

    void TearDown() override
    {
        if (editor)
            editor->mnuExit_Click();
        waitUntil([&] { return !editor; }, 10000);
    }

    // Opens the book in the editor on page 1, the focus in its text.
    void openEditor()
    {
        editor = new frmTutorialEdit(app, book, host,
                                     [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); });
        ASSERT_TRUE(editor->load());
        ASSERT_EQ(book.MaxCount(), kPages);
        html = dynamic_cast<FakeHtmlEditor *>(&editor->htmlEditor());
        ASSERT_TRUE(html);
        text()->setFocusPolicy(Qt::StrongFocus);
        editor->showWithImagingWindow();
        ASSERT_TRUE(waitUntil([&] { return editor->isVisible() && editor->isActiveWindow(); }));
        text()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == text(); }, 10000));
        editor->session().mnuSlide_Click(0);
        ASSERT_EQ(book.SlideIndex, 1);
    }

    QWidget *text() const { return editor->htmlEditor().widget(); }
    bool idle() const
    {
        return editor && !editor->toolbar().isCommandRunning() &&
               !editor->toolbar().hasWaitingPresses() && editor->isVisible();
    }

    // Waits until the program has taken in every key pressed so far and
    // the commands they started have ended.
    void settle()
    {
        ASSERT_TRUE(lastKey.pressAndWait([&] { return idle(); }))
            << "the editor did not come to rest";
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

    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    clsLab book{app};
    test::TestMainHost host;
    test::LastKey lastKey;
    QPointer<frmTutorialEdit> editor;
    FakeHtmlEditor *html = nullptr;
};

// Insert on page 1, and while it runs the hot key and Alt+N, `delayMs`
// apart: quickly, or at a person's pace.
struct DuringInsert {
    const char *name;
    int delayMs;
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
    openEditor();
    // Insert stores the page on screen first: the author goes on typing
    // while it runs.
    bool typed = false;
    html->duringRead = [&] {
        html->duringRead = nullptr;
        typed =
            xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QString::number(c.delayMs),
                     QStringLiteral("ctrl+F11"), QStringLiteral("alt+n")});
    };
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+i")}));
    ASSERT_TRUE(waitUntil([&] { return typed; })) << "the keys were not typed while Insert ran";
    settle();

    // The new page 1 holds the picture of the screen; the old page 1, now
    // page 2, keeps its own; the capture moved on to page 2 and Alt+N on to
    // page 3.
    EXPECT_EQ(book.MaxCount(), kPages + 1);
    EXPECT_EQ(pictureField(1), pictureName(1));
    EXPECT_EQ(pictureOn(1), -1) << "the new page got no picture of the screen";
    EXPECT_EQ(pictureOn(2), 1) << "the old page 1's picture was not kept";
    EXPECT_EQ(pictureOn(3), 2);
    EXPECT_EQ(book.SlideIndex, 3);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, CaptureAndNextDuringInsertX11,
                         ::testing::Values(DuringInsert{"Quickly", 30},
                                           DuringInsert{"AtAPersonsPace", 250}),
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
    // The first capture has shown the editor again, the editor holds the
    // keyboard's focus, and the capture moves on to page 2: the author
    // presses the hot key again and Alt+B.
    bool typed = false;
    html->duringWrite = [&] {
        html->duringWrite = nullptr;
        typed =
            waitInsideCommand([&] {
                return editor->isVisible() &&
                       QGuiApplication::focusWindow() == editor->windowHandle();
            }) &&
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F11"), QStringLiteral("alt+b")});
    };
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F11")}));
    ASSERT_TRUE(waitUntil([&] { return typed; }))
        << "the keys were not typed in the editor while the capture ran";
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
