// Long operations in the real program on an X server with a window manager,
// driven through the X server as a user would: while a shelf regeneration,
// a web export or a book's thumbnail regeneration runs, a click on the
// bookshelf tree, Delete and Ctrl+N do nothing, and a click on the progress
// window's Cancel stops the work; closing the progress window (Escape,
// Alt+F4, the close box) counts as Cancel and leaves the window up until
// the run has ended; Return presses the OK of a finished window. The
// progress bar's step is the gate that holds the operation open while the
// user acts.
#include "BuiltProgram.h"
#include "OfflineMain.h"
#include "PipeGate.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "mainwin/AppMain.h"
#include "mainwin/MainMenus.h"
#include "mainwin/OutputCommands.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"
#include "publish/IProgressWindow.h"
#include "publish/ShelfOptions.h"
#include "publish/windows/frmSendBookshelf.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

bool clickAt(const QPoint &global)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                    QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool clickInto(QWidget *widget)
{
    return clickAt(widget->mapToGlobal(widget->rect().center()));
}

/// One of the user's ways of closing a window.
struct CloseWay {
    const char *name;
    bool (*close)(QWidget &window);
};

/// The window manager's close of a window, which its close box sends.
bool closeBox(QWidget &window)
{
    QProcess wmctrl;
    wmctrl.start(QStringLiteral("wmctrl"),
                 {QStringLiteral("-i"), QStringLiteral("-c"),
                  QStringLiteral("0x") + QString::number(window.winId(), 16)});
    return wmctrl.waitForFinished(30000) && wmctrl.exitStatus() == QProcess::NormalExit &&
           wmctrl.exitCode() == 0;
}

const CloseWay kCloseWays[] = {
    {"Escape",
     [](QWidget &) {
         return xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
     }},
    {"Alt+F4",
     [](QWidget &) {
         return xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
     }},
    {"close box", closeBox},
};

/// Makes a window the active one, as the user's click on it would.
bool activate(QWidget &window)
{
    if (!waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                   10000))
        return false;
    window.raise();
    window.activateWindow();
    return waitUntil([&] { return window.isActiveWindow(); }, 10000);
}

/// Return typed into a window: true when the window closed.
bool returnCloses(QWidget &window)
{
    return activate(window) && xdotool({QStringLiteral("key"), QStringLiteral("Return")}) &&
           waitUntil([&] { return !window.isVisible(); }, 10000);
}

/// Makes a book's PDF slow to lay out: its pages `copies` times over, each
/// with a large picture of noise, which compresses slowly.
bool makeSlowToRender(const QString &book, int copies)
{
    const QString file = book + QStringLiteral("/qframe.xml");
    QByteArray xml = test::readFile(file);
    const qsizetype first = xml.indexOf("<pages>") + qsizetype(qstrlen("<pages>"));
    const qsizetype last = xml.indexOf("</pages>");
    if (first < qsizetype(qstrlen("<pages>")) || last < first)
        return false;
    xml.replace(first, last - first, xml.mid(first, last - first).repeated(copies));
    test::writeFile(file, xml);
    QImage noise(1600, 1000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.width());
    for (int i = 1; i <= 4; ++i)
        if (!noise.save(book + QStringLiteral("/pic0%1.png").arg(i)))
            return false;
    return true;
}

/// Sees mouse presses reach a widget. A press at the place of an earlier
/// one may come as the second press of a double click.
class PressWatch : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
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
            ASSERT_TRUE(FileSys::copyFolder(qfm::test::kSampleBook, book, true));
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

        // The web export's window is shown as the program shows it; a test
        // holds its run from `onExportShown`.
        form->outputCommands().setExportWindowRunner([this](frmSendBookshelf &window) {
            exportWindow = &window;
            if (onExportShown)
                onExportShown(window);
            window.exec();
        });
        form->outputCommands().setFolderOpener(
            [this](const QString &folder) { openedFolders << folder; });

        // Any other modal window or menu that opens is noted and closed, so
        // that a command started inside the work cannot hold the test.
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            QWidget *other = QApplication::activePopupWidget();
            QWidget *modal = QApplication::activeModalWidget();
            if (!other && modal != progress && modal != exportWindow)
                other = modal;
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

    // At the first step of a run, with the run held: the user closes the
    // progress window `window` one way, then presses Ctrl+N and Delete and
    // clicks the window's status line, which comes through only while the
    // window is up and takes input.
    QMetaObject::Connection closeDuringFirstStep(QWidget *window, const CloseWay &way)
    {
        auto *steps = window->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
        auto *status = window->findChild<QLabel *>(QStringLiteral("Label1"));
        if (!steps || !status)
            return {};
        status->installEventFilter(&labelPresses);
        return QObject::connect(steps, &QProgressBar::valueChanged, steps, [=, this](int value) {
            if (value < 1 || acted)
                return;
            acted = true;
            if (!activate(*window))
                return;
            closeCancelled =
                way.close(*window) && waitUntil([&] { return app.cancel.CancelFlag(); }, 10000);
            if (!closeCancelled)
                return;
            inputSent = xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")}) &&
                        xdotool({QStringLiteral("key"), QStringLiteral("Delete")}) &&
                        clickInto(status);
            sentinelSeen = inputSent && waitUntil([&] { return labelPresses.presses > 0; }, 10000);
            if (!sentinelSeen) {
                const QPoint at = status->mapToGlobal(status->rect().center());
                QWidget *under = QApplication::widgetAt(at);
                QWidget *modal = QApplication::activeModalWidget();
                QWidget *active = QApplication::activeWindow();
                sentinelMissed =
                    QStringLiteral("visible %1 active %2 modal %3 under %4 at %5,%6 window %7")
                        .arg(window->isVisible())
                        .arg(active ? active->objectName() : QStringLiteral("-"))
                        .arg(modal ? modal->objectName() : QStringLiteral("-"))
                        .arg(under ? under->objectName() + QLatin1Char('/') +
                                         under->window()->objectName()
                                   : QStringLiteral("-"))
                        .arg(at.x())
                        .arg(at.y())
                        .arg(QString::number(window->frameGeometry().x()) + QLatin1Char(',') +
                             QString::number(window->frameGeometry().y()));
            }
        });
    }

    // The books published and the shelf's contents made, as the web export
    // wants them; the regeneration's window closed with its OK.
    void publishShelf()
    {
        form->shelfTree().selectNode(shelfNode);
        reporter.answers = {true};
        form->outputCommands().mnuConvert();
        progress->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        ASSERT_FALSE(progress->isVisible());
        reporter.messages.clear();
    }

    void resetCase()
    {
        acted = inputSent = sentinelSeen = closeCancelled = false;
        labelPresses.presses = 0;
        otherWindows.clear();
        reporter.messages.clear();
    }

    // After a close during the run: the close counted as Cancel, the window
    // stayed up and took the input, and nothing else happened.
    void expectCloseCancelledAlone(const QStringList &questions)
    {
        EXPECT_TRUE(acted);
        EXPECT_TRUE(closeCancelled) << "closing the window did not cancel the run";
        EXPECT_TRUE(inputSent);
        EXPECT_TRUE(sentinelSeen) << "the progress window was gone while the run went on: "
                                  << sentinelMissed.toStdString();
        EXPECT_TRUE(otherWindows.isEmpty())
            << "opened during the work: " << otherWindows.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(reporter.texts(), questions);
        for (const QString &book : books)
            EXPECT_TRUE(QFileInfo(book).isDir()) << book.toStdString();
    }

    // A cancelled regeneration's window says how many of the `total` books
    // were regenerated (the bar counts them), and a click on its OK closes it.
    void expectReportAfterCancelAndClose(int regenerated, int total)
    {
        auto *ok = progress->findChild<QPushButton *>(QStringLiteral("btnOK"));
        ASSERT_TRUE(progress->isVisible()) << "the window closed without saying what was done";
        EXPECT_EQ(label->text(), app.LangTexts.formatLangText(QStringLiteral("rgcncl"),
                                                              QString::number(regenerated),
                                                              QString::number(total)));
        EXPECT_EQ(bar->value(), regenerated);
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_TRUE(clickInto(ok) && waitUntil([&] { return !progress->isVisible(); }, 10000))
            << "a click on OK did not close the window";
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

    using FilesAndTimes = QMap<QString, QPair<QByteArray, QDateTime>>;

    /// More books than a run hands out at once, so that a Cancel leaves
    /// some of them alone, their files dated back; the number of books.
    int addBooksBeyondWhatARunHandsOut()
    {
        const int count = 2 * std::max(2, QThread::idealThreadCount()) + 3;
        for (int i = int(books.size()) + 1; i <= count; ++i) {
            const QString book = FileSys::join(
                shelf, QStringLiteral("Guides/Software/Books/Book %1").arg(i, 2, 10, QLatin1Char('0')));
            EXPECT_TRUE(FileSys::copyFolder(qfm::test::kSampleBook, book, true));
            books << book;
        }
        test::dateFilesBack(shelf);
        return count;
    }

    QList<FilesAndTimes> snapshotOfEachBook() const
    {
        QList<FilesAndTimes> files;
        for (const QString &book : books)
            files.append(test::filesAndTimesBelow(book));
        return files;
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
    QPointer<QWidget> exportWindow;
    std::function<void(frmSendBookshelf &)> onExportShown;
    QStringList openedFolders;
    bool closeCancelled = false;
    QString sentinelMissed;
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
    // Cancelled: the window says so in place of the end's text.
    expectReportAfterCancelAndClose(bar->value(), int(books.size()));
}

// The regeneration makes the shelf's contents before its window says how the
// run went: while they are made the window says so, with no OK to press
// (a click would wait for them); once they are, a click on OK closes it.
// The contents are held at a book whose file the test turns into a named
// pipe once the run is done with that book. (After a Cancel the window ends
// at once and the contents follow it: ContentsRebuildX11.)
TEST_F(LongOperationX11, TheRegenerationsWindowSaysTheContentsAreMadeUntilTheyAreThenOkClosesIt)
{
    auto *ok = progress->findChild<QPushButton *>(QStringLiteral("btnOK"));
    const QString regenerating = app.GetLangText(QStringLiteral("3135")) + QLatin1Char(' ');
    resetCase();
    form->shelfTree().selectNode(shelfNode);
    reporter.answers = {true};
    std::unique_ptr<test::PipeGate> gate;
    // The first book to end names itself in the status line.
    const QMetaObject::Connection firstBook =
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            if (value < 1 || gate)
                return;
            const QString name = label->text().mid(regenerating.size());
            for (const QString &book : std::as_const(books)) {
                if (!label->text().startsWith(regenerating) || !book.endsWith('/' + name))
                    continue;
                gate = std::make_unique<test::PipeGate>(
                    book + QStringLiteral("/qframe.xml"),
                    dir.filePath(QStringLiteral("qframe.xml.spare")), std::chrono::seconds(60));
            }
        });
    bool held = false;
    QString saidMeanwhile;
    bool okMeanwhile = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!gate || !gate->holdsReader())
            return;
        held = true;
        saidMeanwhile = label->text();
        okMeanwhile = ok->isEnabled();
        watch.stop();
        gate->release();
    });
    watch.start(10);

    form->outputCommands().mnuConvert();
    watch.stop();
    QObject::disconnect(firstBook);

    ASSERT_TRUE(gate && gate->isReady()) << "no book ended";
    EXPECT_TRUE(held) << "the contents never read the held book";
    EXPECT_TRUE(gate->fed());
    EXPECT_EQ(saidMeanwhile, app.GetLangText(QStringLiteral("rgtoc")));
    EXPECT_FALSE(okMeanwhile) << "OK was there while the contents were made";
    EXPECT_TRUE(QFileInfo::exists(FileSys::join(shelf, QStringLiteral("qframetoc.xml"))));

    ASSERT_TRUE(progress->isVisible());
    EXPECT_EQ(label->text(), app.GetLangText(QStringLiteral("3136")));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(clickInto(ok) && waitUntil([&] { return !progress->isVisible(); }, 10000))
        << "a click on OK did not close the window";
    EXPECT_TRUE(otherWindows.isEmpty()) << otherWindows.join(QStringLiteral(", ")).toStdString();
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

TEST_F(LongOperationX11, ClosingTheRegenerationsWindowCancelsItAndTakesNoOtherCommand)
{
    for (const CloseWay &way : kCloseWays) {
        SCOPED_TRACE(way.name);
        resetCase();
        form->shelfTree().selectNode(shelfNode);
        reporter.answers = {true};
        const QMetaObject::Connection held = closeDuringFirstStep(progress, way);

        form->outputCommands().mnuConvert();
        QObject::disconnect(held);

        expectCloseCancelledAlone(
            {app.LangTexts.formatLangText(QStringLiteral("3130"), QStringLiteral("Team"))});
        // The run stopped at the Cancel: the window says so, and OK ends it.
        expectReportAfterCancelAndClose(bar->value(), int(books.size()));
        EXPECT_EQ(form->shelfTree().selectedNode().tag(), shelfNode.tag());
    }
}

TEST_F(LongOperationX11, ClosingTheWebExportsWindowCancelsItAndTakesNoOtherCommand)
{
    publishShelf();
    for (const CloseWay &way : kCloseWays) {
        SCOPED_TRACE(way.name);
        resetCase();
        form->shelfTree().selectNode(shelfNode);
        QMetaObject::Connection held;
        bool finished = false;
        QString said;
        bool saidWhole = false;
        onExportShown = [&](frmSendBookshelf &window) {
            held = closeDuringFirstStep(&window, way);
            // The cancelled export leaves its window up with OK for the user,
            // saying what it did.
            auto *ok = window.findChild<QPushButton *>(QStringLiteral("btnOK"));
            auto *status = window.findChild<QLabel *>(QStringLiteral("Label1"));
            auto *end = new QTimer(&window);
            QObject::connect(end, &QTimer::timeout, &window, [&, ok, status] {
                if (ok->isEnabled() && window.isVisible()) {
                    finished = true;
                    said = status->text();
                    saidWhole = status->heightForWidth(status->width()) <= status->height();
                    window.accept();
                }
            });
            end->start(20);
        };

        form->outputCommands().mnuRegenerateWeb();
        QObject::disconnect(held);

        expectCloseCancelledAlone({});
        EXPECT_TRUE(finished) << "the export's window did not stay up to its end";
        // However far it got: before the first book, or after some.
        const QRegularExpression cancelledText(
            QRegularExpression::escape(app.LangTexts.formatLangText(QStringLiteral("wxcncl"),
                                                                    QStringLiteral("NUMBER"),
                                                                    QString::number(books.size())))
                .replace(QStringLiteral("NUMBER"), QStringLiteral("\\d+")));
        EXPECT_TRUE(said == app.GetLangText(QStringLiteral("wxcnc0")) ||
                    cancelledText.match(said).hasMatch())
            << said.toStdString();
        EXPECT_TRUE(saidWhole) << "the window's status line cuts its text off";
        EXPECT_EQ(form->shelfTree().selectedNode().tag(), shelfNode.tag());
    }
}

TEST_F(LongOperationX11, ReturnPressesTheOkOfAFinishedProgressWindow)
{
    form->shelfTree().selectNode(shelfNode);
    reporter.answers = {true};
    form->outputCommands().mnuConvert();
    ASSERT_TRUE(progress->isVisible());
    ASSERT_EQ(label->text(), app.GetLangText(QStringLiteral("3136")));
    EXPECT_TRUE(returnCloses(*progress)) << "the regeneration's window";

    bool closedByReturn = false;
    onExportShown = [&closedByReturn](frmSendBookshelf &window) {
        auto *ok = window.findChild<QPushButton *>(QStringLiteral("btnOK"));
        auto *end = new QTimer(&window);
        QObject::connect(end, &QTimer::timeout, &window, [&window, ok, end, &closedByReturn] {
            if (!ok->isEnabled() || !window.isVisible())
                return;
            end->stop();
            closedByReturn = returnCloses(window);
            if (!closedByReturn)
                window.reject();
        });
        end->start(20);
    };
    form->outputCommands().mnuRegenerateWeb();
    EXPECT_TRUE(closedByReturn) << "the web export's window";
    EXPECT_TRUE(otherWindows.isEmpty()) << otherWindows.join(QStringLiteral(", ")).toStdString();
}

TEST_F(LongOperationX11, CancelWhileTheShelfPdfIsLaidOutWritesNoPdfAndOkEndsTheWindow)
{
    ASSERT_TRUE(makeSlowToRender(books.first(), 30));
    const QString pdf = FileSys::join(shelf, QStringLiteral("qframes.pdf"));
    form->shelfTree().selectNode(shelfNode);

    // Once the last book's pages are in, the first wait of the run with
    // nothing else to do is the wait for the file's layout: Cancel is
    // clicked then.
    bool armed = false;
    bool clicked = false;
    QMetaObject::Connection waiting;
    const QMetaObject::Connection lastBook =
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            if (value < bar->maximum() || armed)
                return;
            armed = true;
            waiting = QObject::connect(QAbstractEventDispatcher::instance(),
                                       &QAbstractEventDispatcher::aboutToBlock, cancel, [&] {
                                           QObject::disconnect(waiting);
                                           clicked = clickInto(cancel);
                                       });
        });

    EXPECT_TRUE(form->menus().UniMenu1_ItemClick(QStringLiteral("mnuRegenBookshelfPDF")));
    QObject::disconnect(lastBook);
    QObject::disconnect(waiting);

    EXPECT_TRUE(clicked) << "the run never waited with its Cancel to click";
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "the PDF was written after Cancel";
    EXPECT_EQ(label->text(), app.GetLangText(QStringLiteral("spcnno")));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_FALSE(app.cancel.isRunning());
    // The window stays and ends as after every run: OK closes it, opening
    // no folder, and no window holds the input any longer.
    auto *ok = progress->findChild<QPushButton *>(QStringLiteral("btnOK"));
    ASSERT_TRUE(progress->isVisible());
    EXPECT_TRUE(ok->isEnabled()) << "OK stayed disabled after Cancel";
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_TRUE(clickInto(ok) && waitUntil([&] { return !progress->isVisible(); }, 10000))
        << "a click on OK did not close the window";
    EXPECT_TRUE(openedFolders.isEmpty()) << openedFolders.join(' ').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(LongOperationX11, CancelDuringBookPdfsReportsEveryBookItChangedWithItsPdf)
{
    const int count = addBooksBeyondWhatARunHandsOut();
    const QList<FilesAndTimes> before = snapshotOfEachBook();

    form->shelfTree().selectNode(shelfNode);
    reporter.answers = {true};
    // The bar steps once for every book the run ends.
    int steps = 0;
    bool clicked = false;
    const QMetaObject::Connection held =
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            steps = std::max(steps, value);
            if (value < 1 || clicked)
                return;
            clicked = clickInto(cancel) && waitUntil([&] { return app.cancel.CancelFlag(); }, 10000);
        });

    EXPECT_TRUE(form->menus().UniMenu1_ItemClick(QStringLiteral("mnuRegenBookPDFs")));
    QObject::disconnect(held);

    ASSERT_TRUE(clicked) << "a click on Cancel did not cancel";
    EXPECT_FALSE(app.cancel.isRunning());
    int changed = 0;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const QString &book = books.at(i);
        SCOPED_TRACE(book.toStdString());
        const bool linksPdf =
            test::readFile(book + QStringLiteral("/index.htm")).contains("qframe.pdf");
        // Pages that link the book's PDF come with it.
        if (linksPdf) {
            EXPECT_TRUE(QFileInfo(book + QStringLiteral("/qframe.pdf")).isFile());
        }
        if (test::filesAndTimesBelow(book) == before.at(i))
            continue;
        // A book the run changed it finished.
        ++changed;
        EXPECT_TRUE(linksPdf);
    }
    EXPECT_EQ(steps, changed) << "a book the run changed was not counted";
    EXPECT_GE(changed, 1);
    EXPECT_LT(changed, count) << "the Cancel stopped nothing";
    expectReportAfterCancelAndClose(changed, count);
}

/// A writer's file of the book's PDF in `book`: its PDF is being written.
bool writingPdf(const QString &book)
{
    const QStringList names = QDir(book).entryList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(names.begin(), names.end(), [](const QString &name) {
        return FileSys::isWriterName(name) && name.contains(QLatin1String("qframe.pdf"));
    });
}

TEST_F(LongOperationX11, CancelWhileABooksPdfIsWrittenStopsItAndTheWindowSaysWhatWasDone)
{
    // The first book's PDF takes long to write; the books after it end
    // on other threads meanwhile.
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: no book ends beside another";
    ASSERT_TRUE(makeSlowToRender(books.first(), 30));
    test::dateFilesBack(shelf);
    const QList<FilesAndTimes> before = snapshotOfEachBook();

    form->shelfTree().selectNode(shelfNode);
    reporter.answers = {true};
    // As the first book's PDF is being written, the window shows the books
    // that ended meanwhile; then the user clicks Cancel.
    QFileSystemWatcher watcher({books.first()});
    bool seen = false;
    bool followed = false;
    bool clicked = false;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &watcher, [&] {
        if (seen || !writingPdf(books.first()))
            return;
        seen = true;
        followed = waitUntil(
            [&] {
                return bar->value() >= 1 &&
                       label->text().startsWith(app.GetLangText(QStringLiteral("3135")));
            },
            10000);
        clicked = clickInto(cancel) && waitUntil([&] { return app.cancel.CancelFlag(); }, 10000);
    });

    EXPECT_TRUE(form->menus().UniMenu1_ItemClick(QStringLiteral("mnuRegenBookPDFs")));

    ASSERT_TRUE(seen) << "the first book's PDF was never written";
    ASSERT_TRUE(clicked) << "a click on Cancel did not cancel";
    EXPECT_TRUE(followed) << "the window stayed at \"" << label->text().toStdString()
                          << "\" while books ended";
    EXPECT_FALSE(app.cancel.isRunning());
    // The first book's PDF stopped before its end, and the book is as it
    // was: neither the PDF nor the pages that would link it.
    EXPECT_FALSE(QFileInfo::exists(books.first() + QStringLiteral("/qframe.pdf")));
    EXPECT_FALSE(writingPdf(books.first())) << "the PDF's writer left its file";
    EXPECT_TRUE(test::filesAndTimesBelow(books.first()) == before.first())
        << "the book whose PDF was stopped changed";
    int changed = 0;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const QString &book = books.at(i);
        SCOPED_TRACE(book.toStdString());
        if (test::readFile(book + QStringLiteral("/index.htm")).contains("qframe.pdf")) {
            EXPECT_TRUE(QFileInfo(book + QStringLiteral("/qframe.pdf")).isFile());
        }
        if (test::filesAndTimesBelow(book) != before.at(i))
            ++changed;
    }
    EXPECT_GE(changed, 1);
    expectReportAfterCancelAndClose(changed, int(books.size()));
}

/// Counts the paint events of a widget while `during` holds.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<bool()> during) : m_during(std::move(during)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_during())
            ++paints;
        return false;
    }
    int paints = 0;

private:
    std::function<bool()> m_during;
};

TEST_F(LongOperationX11, TheBookPdfCommandKeepsTheWindowPaintingAndTakesNoOtherCommand)
{
    const QString book = books.first();
    ASSERT_TRUE(makeSlowToRender(book, 4));
    const ShelfNode node = nodeNamed(QStringLiteral("Book 1"));
    ASSERT_FALSE(node.isNull());
    form->shelfTree().selectNode(node);

    // While the PDF is written the tree is asked to repaint, and Ctrl+N is
    // pressed once: the tree paints, and no other command's window opens.
    QWidget *viewport = tree->viewport();
    PaintWatch paints([&] { return writingPdf(book); });
    viewport->installEventFilter(&paints);
    bool keySent = false;
    QStringList openedWhileWriting;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!writingPdf(book))
            return;
        if (QWidget *modal = QApplication::activeModalWidget())
            openedWhileWriting << modal->objectName();
        viewport->update();
        if (!keySent)
            keySent = xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")});
    });
    poll.start(20);

    EXPECT_TRUE(form->menus().UniMenu1_ItemClick(QStringLiteral("mnuRegenPDF")));
    poll.stop();
    viewport->removeEventFilter(&paints);

    EXPECT_TRUE(QFileInfo(book + QStringLiteral("/qframe.pdf")).isFile());
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_GT(paints.paints, 0) << "the window did not paint while the PDF was made";
    EXPECT_TRUE(keySent);
    EXPECT_TRUE(openedWhileWriting.isEmpty())
        << "opened while the PDF was made: " << openedWhileWriting.join(' ').toStdString();
}

TEST_F(LongOperationX11, CancelWhileABooksPicturesAreMadeStopsThemAndReportsThatBookWhole)
{
    const int count = addBooksBeyondWhatARunHandsOut();
    // More pictures in each book than are made side by side, and no
    // thumbnails yet: a Cancel after the first of them leaves the rest.
    const int group = std::max(2, QThread::idealThreadCount()) * 2;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (const QString &book : std::as_const(books)) {
        for (int i = 5; i <= 3 * group; ++i)
            ASSERT_TRUE(
                picture.save(book + QStringLiteral("/pic%1.png").arg(i, 3, 10, QLatin1Char('0'))));
        QDir thumbnails(book + QStringLiteral("/thumbnails"));
        for (const QString &name : thumbnails.entryList(QDir::Files))
            ASSERT_TRUE(thumbnails.remove(name));
    }
    test::dateFilesBack(shelf);
    const QList<FilesAndTimes> before = snapshotOfEachBook();

    form->shelfTree().selectNode(shelfNode);
    reporter.answers = {true};
    int steps = 0;
    const QMetaObject::Connection counted = QObject::connect(
        bar, &QProgressBar::valueChanged, bar, [&](int value) { steps = std::max(steps, value); });
    // A book's pictures are made on the main thread before the book goes
    // to a worker. As the run writes its first thumbnail, the user clicks
    // Cancel while the rest of that book's pictures are made.
    QFileSystemWatcher watcher;
    for (const QString &book : std::as_const(books))
        watcher.addPath(book + QStringLiteral("/thumbnails"));
    qsizetype clickedIn = -1;
    bool clicked = false;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &watcher,
                     [&](const QString &folder) {
                         const qsizetype book = books.indexOf(QFileInfo(folder).path());
                         if (clicked || book < 0)
                             return;
                         clickedIn = book;
                         clicked = clickInto(cancel) &&
                                   waitUntil([&] { return app.cancel.CancelFlag(); }, 10000);
                     });

    EXPECT_TRUE(form->menus().UniMenu1_ItemClick(QStringLiteral("mnuRegenAllThumbnails")));
    QObject::disconnect(counted);

    ASSERT_TRUE(clicked) << "a click on Cancel did not cancel";
    EXPECT_FALSE(app.cancel.isRunning());
    int changed = 0;
    for (qsizetype i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(books.at(i).toStdString());
        if (test::filesAndTimesBelow(books.at(i)) == before.at(i))
            continue;
        ++changed;
        // A book the run changed has the pages of its new pictures.
        EXPECT_TRUE(QFileInfo(books.at(i) + QStringLiteral("/index.htm")).isFile());
    }
    SCOPED_TRACE("the click came in " + books.at(clickedIn).toStdString());
    EXPECT_NE(test::filesAndTimesBelow(books.at(clickedIn)), before.at(clickedIn));
    const int made = int(
        QDir(books.at(clickedIn) + QStringLiteral("/thumbnails")).entryList(QDir::Files).size());
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 3 * group) << "Cancel did not stop that book's pictures";
    EXPECT_EQ(steps, changed) << "a book the run changed was not counted";
    EXPECT_LT(changed, count) << "the Cancel stopped nothing";
    expectReportAfterCancelAndClose(changed, count);
}
