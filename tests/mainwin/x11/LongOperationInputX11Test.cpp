// Long operations in the real program on an X server with a window manager,
// driven through the X server as a user would: while a shelf regeneration
// or a book's thumbnail regeneration runs, a click on the bookshelf tree,
// Delete and Ctrl+N do nothing, and a click on the progress window's Cancel
// stops the work. The progress bar's step is the gate that holds the
// operation open while the user acts.
#include "BuiltProgram.h"
#include "OfflineMain.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "mainwin/AppMain.h"
#include "mainwin/OutputCommands.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "publish/IProgressWindow.h"
#include "publish/ShelfOptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

const QString kSample = QStringLiteral(
    QFM_SOURCE_DIR "/resources/sample-book/Sample Topic/Sample Subtopic/Books/Sample Quillframe");

bool clickAt(const QPoint &global)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                    QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool clickInto(QWidget *widget)
{
    return clickAt(widget->mapToGlobal(widget->rect().center()));
}

/// Sees mouse presses reach a widget.
class PressWatch : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
    int presses = 0;
};

// The program on a shelf of five copies of the sample book.
class LongOperationX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<test::ScopedHome>(dir.filePath(QStringLiteral("home")));
        ASSERT_TRUE(test::copyBuiltTemplates(dir.path()));
        shelf = dir.filePath(QStringLiteral("Team Shelf"));
        ASSERT_TRUE(QDir().mkpath(shelf));
        app.LangTexts.load(dir.filePath(QStringLiteral("lang/EN/program.xml")));
        app.ProgramFolder = dir.path();
        ShelfOptionFields fields;
        fields.bookshelfName = QStringLiteral("Team Shelf");
        ASSERT_TRUE(WriteShelfOptions(app, shelf, fields));
        for (int i = 1; i <= 5; ++i) {
            const QString book =
                FileSys::join(shelf, QStringLiteral("Guides/Software/Books/Book %1").arg(i));
            ASSERT_TRUE(FileSys::copyFolder(kSample, book, true));
            books << book;
        }
        test::writeTestConfig(dir.path(), QStringLiteral("Team"), shelf);

        // Only a question the test expects is answered yes.
        reporter.defaultAnswer = false;
        app.reporter = &reporter;
        form = test::MainOffline(app);
        ASSERT_TRUE(form);
        form->raise();
        form->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return form->isActiveWindow(); }, 10000));

        tree = form->findChild<QTreeWidget *>(QStringLiteral("tvTreeView"));
        ASSERT_TRUE(tree);
        tree->expandAll();
        shelfNode = nodeNamed(QStringLiteral("Team"));
        ASSERT_FALSE(shelfNode.isNull());
        ASSERT_FALSE(nodeNamed(QStringLiteral("Book 5")).isNull());

        // The shelf commands' progress window, made ahead so that its bar
        // can hold the work open.
        progress = dynamic_cast<QWidget *>(&form->outputCommands().progress());
        ASSERT_TRUE(progress);
        bar = progress->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
        cancel = progress->findChild<QPushButton *>(QStringLiteral("btnCancel"));
        label = progress->findChild<QLabel *>(QStringLiteral("Label1"));
        ASSERT_TRUE(bar && cancel && label);
        label->installEventFilter(&labelPresses);

        // Any other modal window or menu that opens is noted and closed, so
        // that a command started inside the work cannot hold the test.
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            QWidget *other = QApplication::activePopupWidget();
            if (!other && QApplication::activeModalWidget() != progress)
                other = QApplication::activeModalWidget();
            if (other) {
                otherWindows << other->objectName() + QLatin1Char(' ') + other->windowTitle();
                other->close();
            }
        });
        watchdog.start(50);
        reporter.messages.clear();
    }

    void TearDown() override
    {
        watchdog.stop();
        if (progress)
            progress->close();
        if (form) {
            form->close();
            waitUntil([&] { return !form; }, 10000);
        }
    }

    ShelfNode nodeNamed(const QString &text) const
    {
        for (const ShelfNode &node : form->shelfTree().nodes()) {
            if (node.text() == text)
                return node;
        }
        return {};
    }

    // At the first step of the work, with the work held: the user clicks
    // another book in the tree, presses Delete and Ctrl+N, then clicks the
    // progress window's status line, which is known to come through, so
    // everything before it has been handled. Then Cancel.
    void actDuringFirstStep()
    {
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [this](int value) {
            if (value < 1 || acted)
                return;
            acted = true;
            if (!waitUntil(
                    [&] {
                        return progress->windowHandle() && progress->windowHandle()->isExposed();
                    },
                    10000))
                return;
            const ShelfNode other = nodeNamed(QStringLiteral("Book 5"));
            tree->scrollToItem(other.item());
            const QRect item = tree->visualItemRect(other.item());
            inputSent = clickAt(tree->viewport()->mapToGlobal(item.center())) &&
                        xdotool({QStringLiteral("key"), QStringLiteral("Delete")}) &&
                        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")}) &&
                        clickInto(label);
            sentinelSeen = inputSent && waitUntil([&] { return labelPresses.presses > 0; }, 10000);
            cancelClicked =
                clickInto(cancel) && waitUntil([&] { return app.cancel.CancelFlag(); }, 10000);
        });
    }

    // What the user's clicks and keys on other windows did: nothing.
    void expectNoOtherCommand(const ShelfNode &selected, const QStringList &questions)
    {
        EXPECT_TRUE(inputSent);
        EXPECT_TRUE(sentinelSeen) << "the progress window did not take the click on it";
        EXPECT_TRUE(cancelClicked) << "a click on Cancel did not cancel";
        EXPECT_TRUE(otherWindows.isEmpty())
            << "opened during the work: " << otherWindows.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(form->shelfTree().selectedNode().tag(), selected.tag())
            << "the tree took a click";
        EXPECT_EQ(reporter.texts(), questions);
        for (const QString &book : books)
            EXPECT_TRUE(QFileInfo(book).isDir()) << book.toStdString();
    }

    QTemporaryDir dir;
    std::unique_ptr<test::ScopedHome> home;
    QString shelf;
    QStringList books;
    test::RecordingReporter reporter;
    AppState app;
    QPointer<frmMain> form;
    QTreeWidget *tree = nullptr;
    ShelfNode shelfNode;
    QPointer<QWidget> progress;
    QProgressBar *bar = nullptr;
    QPushButton *cancel = nullptr;
    QLabel *label = nullptr;
    PressWatch labelPresses;
    QTimer watchdog;
    QStringList otherWindows;
    bool acted = false;
    bool inputSent = false;
    bool sentinelSeen = false;
    bool cancelClicked = false;
};

} // namespace

TEST_F(LongOperationX11, RegenerationTakesInputOnlyInItsProgressWindow)
{
    form->shelfTree().selectNode(shelfNode);
    reporter.answers = {true};
    actDuringFirstStep();

    form->outputCommands().mnuConvert();

    ASSERT_TRUE(acted) << reporter.texts().join('\n').toStdString();
    expectNoOtherCommand(
        shelfNode, {app.LangTexts.formatLangText(QStringLiteral("3130"), QStringLiteral("Team"))});
    // Cancelled: the window closed without the end's OK.
    EXPECT_FALSE(progress->isVisible());
    EXPECT_NE(label->text(), app.GetLangText(QStringLiteral("3136")));
}

TEST_F(LongOperationX11, ThumbnailRegenerationTakesInputOnlyInItsProgressWindowAndStopsOnCancel)
{
    // More pictures than are made side by side, so that Cancel after the
    // first of them leaves the rest alone.
    const QString book = books.first();
    const int group = std::max(2, QThread::idealThreadCount()) * 2;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (int i = 5; i <= 3 * group; ++i)
        ASSERT_TRUE(
            picture.save(book + QStringLiteral("/pic%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    ASSERT_TRUE(QDir(book + QStringLiteral("/thumbnails")).removeRecursively());
    const ShelfNode node = nodeNamed(QStringLiteral("Book 1"));
    ASSERT_FALSE(node.isNull());
    form->shelfTree().selectNode(node);
    actDuringFirstStep();

    form->outputCommands().mnuRegenerateThumbnails();

    ASSERT_TRUE(acted);
    expectNoOtherCommand(node, {});
    EXPECT_FALSE(progress->isVisible());
    const int made = int(QDir(book + QStringLiteral("/thumbnails")).entryList(QDir::Files).size());
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 3 * group) << "Cancel did not stop the pictures";
}
