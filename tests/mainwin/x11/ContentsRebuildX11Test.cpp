// The rebuild of a shelf's contents in the real program on an X server with
// a window manager, as the user meets it: while the rebuild reads the
// shelf's books, the main window repaints when the window manager resizes
// it, and a click on the bookshelf tree starts nothing until the rebuild has
// ended, then selects what was clicked. After a regeneration's Cancel the
// window ends at once and the contents follow while the author goes on. A
// book file that is a named pipe holds the rebuild at that book for as long
// as the test needs.
#include "BuiltProgram.h"
#include "OfflineMain.h"
#include "PipeGate.h"
#include "TestSupport.h"
#include "X11Waits.h"
#include "core/AppState.h"
#include "mainwin/AppMain.h"
#include "mainwin/MainMenus.h"
#include "mainwin/OutputCommands.h"
#include "mainwin/ShelfTree.h"
#include "platform/base/WorkThreads.h"
#include "platform/fs/FileSys.h"
#include "publish/IProgressWindow.h"
#include "publish/ShelfContents.h"
#include "publish/ShelfOptions.h"
#include "publish/windows/frmSendToProgress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <chrono>
#include <optional>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

/// Counts the paint events of the widgets of one window.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window)
            ++paints;
        return false;
    }

    int paints = 0;

  private:
    QWidget *m_window;
};

bool clickInto(QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

/// The real main window on a shelf of three books, the shelf selected and
/// the first book in view.
class ContentsRebuildX11 : public ::testing::Test {
  protected:
    void SetUp() override
    {
        home.emplace(dir.filePath(QStringLiteral("home")));
        ASSERT_TRUE(test::copyBuiltTemplates(dir.path()));
        shelf = dir.filePath(QStringLiteral("Team Shelf"));
        ASSERT_TRUE(QDir().mkpath(shelf));
        app.reporter = &reporter;
        app.ProgramFolder = dir.path();
        app.LangTexts.load(dir.filePath(QStringLiteral("lang/EN/program.xml")));
        ShelfOptionFields fields;
        fields.bookshelfName = QStringLiteral("Team Shelf");
        ASSERT_TRUE(WriteShelfOptions(app, shelf, fields));
        for (int i = 1; i <= 3; ++i) {
            books << FileSys::join(shelf, QStringLiteral("Guides/Software/Books/Book %1").arg(i));
            ASSERT_TRUE(FileSys::copyFolder(test::kSampleBook, books.last(), true));
        }
        test::writeTestConfig(dir.path(), QStringLiteral("Team"), shelf);

        form = test::MainOffline(app);
        ASSERT_TRUE(form);
        form->showNormal();
        form->raise();
        form->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return form->isActiveWindow(); }, 10000));
        tree = form->findChild<QTreeWidget *>(QStringLiteral("tvTreeView"));
        ASSERT_TRUE(tree);
        tree->expandAll();
        for (const ShelfNode &node : form->shelfTree().nodes()) {
            if (node.text() == QLatin1String("Team"))
                shelfNode = node;
            else if (node.text() == QLatin1String("Book 1"))
                firstBook = node;
        }
        ASSERT_FALSE(shelfNode.isNull());
        ASSERT_FALSE(firstBook.isNull());
        form->shelfTree().selectNode(shelfNode);
        tree->scrollToItem(firstBook.item());
    }
    void TearDown() override
    {
        if (form)
            form->close();
        waitUntil([&] { return !form; }, 10000);
    }

    QTemporaryDir dir;
    std::optional<test::ScopedHome> home;
    AppState app;
    test::RecordingReporter reporter;
    QString shelf;
    QStringList books;
    QPointer<frmMain> form;
    QTreeWidget *tree = nullptr;
    ShelfNode shelfNode;
    ShelfNode firstBook;
};

} // namespace

TEST_F(ContentsRebuildX11, TheMainWindowRepaintsDuringTheRebuildAndAClickWaitsForItsEnd)
{
    ASSERT_TRUE(waitUntil([&] { return test::placeKnown(form); }, 10000));
    test::ServerMark mark(*form->windowHandle());
    ASSERT_TRUE(mark.isAvailable());
    reporter.messages.clear();

    // The rebuild reads the second book's file on its way through the
    // shelf; the test holds it there.
    const QString toc = FileSys::join(shelf, QStringLiteral("qframetoc.xml"));
    ASSERT_FALSE(QFileInfo::exists(toc));
    test::PipeGate gate(books.at(1) + QStringLiteral("/qframe.xml"),
                        dir.filePath(QStringLiteral("qframe.xml.spare")), std::chrono::seconds(60));
    ASSERT_TRUE(gate.isReady());

    // Each step is taken on a tick of a timer, so that between them the
    // program's own wait serves what comes in, by its own rule.
    enum class Step { WaitForHold, Resized, Clicked, Done };
    Step step = Step::WaitForHold;
    QDeadlineTimer stepBound;
    bool held = false;
    bool repainted = false;
    bool clickArrived = false;
    bool clickWaited = false;
    bool tocWrittenMeanwhile = true;
    QSize larger;
    int paintsBefore = 0;
    PaintCounter paints(form);
    QTimer watch;
    const auto finish = [&] {
        tocWrittenMeanwhile = QFileInfo::exists(toc);
        step = Step::Done;
        watch.stop();
        gate.release();
    };
    QObject::connect(&watch, &QTimer::timeout, [&] {
        switch (step) {
        case Step::WaitForHold:
            if (!gate.holdsReader())
                return;
            held = true;
            // The window manager makes the window larger: the window must
            // take its new size and paint it.
            larger = form->size() + QSize(60, 40);
            paintsBefore = paints.paints;
            if (!xdotool({QStringLiteral("windowsize"), QString::number(form->winId()),
                          QString::number(larger.width()), QString::number(larger.height())}))
                return finish();
            step = Step::Resized;
            stepBound = QDeadlineTimer(20000);
            return;
        case Step::Resized: {
            repainted = form->size() == larger && paints.paints > paintsBefore;
            if (!repainted && !stepBound.hasExpired())
                return;
            // A click on another node of the tree, then a mark behind it.
            const QPoint at =
                tree->viewport()->mapToGlobal(tree->visualItemRect(firstBook.item()).center());
            if (!xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                          QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}))
                return finish();
            mark.set();
            step = Step::Clicked;
            stepBound = QDeadlineTimer(20000);
            return;
        }
        case Step::Clicked:
            // Once the mark is in, the program has read the click: it
            // has been served or set aside.
            clickArrived = mark.arrived();
            if (!clickArrived && !stepBound.hasExpired())
                return;
            clickWaited = form->shelfTree().selectedNode().tag() == shelfNode.tag();
            return finish();
        case Step::Done:
            return;
        }
    });
    watch.start(10);

    EXPECT_TRUE(form->menus().UniMenu1_ItemClick(QStringLiteral("mnuMakeTOC")));
    watch.stop();

    EXPECT_TRUE(gate.fed());
    // The contents hold every book, the held one included.
    const QByteArray written = test::readFile(toc);
    for (const char *book : {"Book 1", "Book 2", "Book 3"})
        EXPECT_TRUE(written.contains(book)) << book;
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(held) << "the main window served nothing while the rebuild read the shelf";
    if (held) {
        EXPECT_FALSE(tocWrittenMeanwhile);
        EXPECT_TRUE(repainted) << "the main window did not repaint at its new size";
        EXPECT_TRUE(clickArrived);
        EXPECT_TRUE(clickWaited) << "the click acted during the rebuild";
        // The click comes through once the command has ended.
        EXPECT_TRUE(waitUntil(
            [&] { return form->shelfTree().selectedNode().tag() == firstBook.tag(); }, 10000))
            << "the click made during the rebuild was lost";
    }

}

// A Cancel clicked during Regenerate Bookshelf ends its window at once:
// the contents the books it changed need are made after it, while the main
// window takes clicks and the window's OK closes it; they end true to the
// books. The last book's file is a named pipe that holds the contents while
// the test acts.
TEST_F(ContentsRebuildX11, ACancelEndsTheWindowAndTheContentsFollowWhileTheAuthorGoesOn)
{
    auto *progress = dynamic_cast<QWidget *>(&form->outputCommands().progress());
    ASSERT_TRUE(progress);
    auto *bar = progress->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    auto *cancel = progress->findChild<QPushButton *>(QStringLiteral("btnCancel"));
    auto *ok = progress->findChild<QPushButton *>(QStringLiteral("btnOK"));
    auto *label = progress->findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_TRUE(bar && cancel && ok && label);
    reporter.messages.clear();
    reporter.answers = {true};

    const QString toc = FileSys::join(shelf, QStringLiteral("qframetoc.xml"));
    test::PipeGate gate(books.at(2) + QStringLiteral("/qframe.xml"),
                        dir.filePath(QStringLiteral("qframe.xml.spare")), std::chrono::seconds(60));
    ASSERT_TRUE(gate.isReady());
    bool cancelClicked = false;
    const QMetaObject::Connection firstEnded =
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            if (value != 1 || cancelClicked)
                return;
            cancelClicked =
                clickInto(cancel) && waitUntil([&] { return app.cancel.CancelFlag(); }, 10000);
        });
    {
        // One book under way at a time: the Cancel after the first begins
        // no other, and the run does not read the held book.
        QThreadPool &pool = workThreads();
        const int threads = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        EXPECT_TRUE(form->menus().UniMenu1_ItemClick(QStringLiteral("mnuConvert")));
        pool.setMaxThreadCount(threads);
    }
    QObject::disconnect(firstEnded);
    ASSERT_TRUE(cancelClicked) << "a click on Cancel did not cancel";

    // The window has ended, and the contents wait for the held book. (A
    // pipe is no book file: the run counts two books.)
    EXPECT_EQ(label->text(),
              app.LangTexts.formatLangText(QStringLiteral("rgcncl"), QStringLiteral("1"),
                                           QStringLiteral("2")));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(gate.fed()) << "the window waited for the contents";
    EXPECT_TRUE(waitUntil([&] { return gate.holdsReader(); }, 30000))
        << "no contents were made after the window";
    EXPECT_FALSE(QFileInfo::exists(toc));
    // The author goes on: OK closes the window, a click in the tree acts.
    EXPECT_TRUE(clickInto(ok) && waitUntil([&] { return !progress->isVisible(); }, 10000))
        << "a click on OK did not close the window";
    const QPoint at =
        tree->viewport()->mapToGlobal(tree->visualItemRect(firstBook.item()).center());
    EXPECT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(
        waitUntil([&] { return form->shelfTree().selectedNode().tag() == firstBook.tag(); }, 10000))
        << "the main window took no click while the contents were made";
    EXPECT_TRUE(gate.holdsReader());

    gate.release();
    // True to the books: the first book is in them with the date of the
    // pages the run gave it.
    const QString date = BookDateText(books.at(0));
    ASSERT_FALSE(date.isEmpty());
    EXPECT_TRUE(waitUntil(
        [&] { return test::readFile(toc).contains("<ldate>" + date.toUtf8() + "</ldate>"); },
        30000))
        << test::readFile(toc).left(2000).toStdString();
    const QByteArray written = test::readFile(toc);
    for (const char *book : {"Book 1", "Book 2", "Book 3"})
        EXPECT_TRUE(written.contains(book)) << book;
    EXPECT_EQ(reporter.texts(), QStringList{app.LangTexts.formatLangText(QStringLiteral("3130"),
                                                                         QStringLiteral("Team"))});
}
