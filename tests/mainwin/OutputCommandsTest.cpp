// The main window's regeneration and web-export commands on a shelf of the
// sample books, with the real progress and export windows (offscreen).
#include "mainwin/OutputCommands.h"

#include "SampleShelf.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "editor/frmPrint.h"
#include "mainwin/FakeBrowserPane.h"
#include "mainwin/PrintProgressWindow.h"
#include "mainwin/ShelfTree.h"
#include "platform/base/MemoryBudget.h"
#include "platform/base/WorkThreads.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"
#include "publish/ShelfContents.h"
#include "publish/ShelfOptions.h"
#include "publish/clsLabLib.h"
#include "publish/windows/frmSendBookshelf.h"
#include "publish/windows/frmSendToProgress.h"
#include "x11/PipeGate.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>

namespace qfm {
namespace {

class OutputCommandsTest : public test::SampleShelfTest {
protected:
    void SetUp() override
    {
        shelf = dir.path() + QStringLiteral("/Sample Shelf");
        ShelfOptionFields fields;
        fields.bookshelfName = QStringLiteral("Sample Shelf");
        fields.thumbnailHeight = 120;
        ASSERT_TRUE(test::makeShelf(app, shelf, fields));
        for (const QString &book : {QStringLiteral("A1 Start/B1 First/Books/Book One"),
                                    QStringLiteral("A1 Start/B2 Second/Books/Book Two"),
                                    QStringLiteral("A2 More/B1 Third/Books/Book Three")}) {
            const QString folder = test::addSampleBook(shelf, book);
            // The thumbnails are made by the regeneration.
            ASSERT_TRUE(QDir(folder + QStringLiteral("thumbnails")).removeRecursively());
            books.append(folder);
        }
        shelfNode = tree.addShelfNode(QStringLiteral("k1"), QStringLiteral("Sample Shelf"), shelf);
        tree.fillShelfNode(shelfNode);

        commands.setProgressWindow(&progress);
        commands.setFolderOpener([this](const QString &folder) { opened.append(folder); });
    }

    template <typename T> T *control(QWidget &window, const char *name)
    {
        T *found = window.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static bool hasEverything(const QString &book)
    {
        return QFileInfo(book + QStringLiteral("slide04.htm")).isFile() &&
               test::readFile(book + QStringLiteral("qframe.pdf")).startsWith("%PDF-") &&
               QImage(book + QStringLiteral("thumbnails/pic01.png")).width() == 120;
    }

    /// The bytes of each file of the shelf's contents, by name.
    QMap<QString, QByteArray> contentsFiles() const
    {
        QMap<QString, QByteArray> files;
        for (const QString &name : ShelfContentsFiles(shelf))
            files.insert(name, test::readFile(FileSys::join(shelf, name)));
        return files;
    }

    QString shelf;
    QStringList books;
    QTreeWidget widget;
    ShelfTree tree{app, &widget};
    ShelfNode shelfNode;
    FakeBrowserPane browser;
    frmSendToProgress progress{app};
    OutputCommands commands{app, tree, browser, nullptr};
    QStringList opened;
};

TEST_F(OutputCommandsTest, RegenerationCancelledAfterTheFirstBookThenRunToTheEnd)
{
    tree.selectNode(shelfNode);
    auto *bar = control<QProgressBar>(progress, "ProgressBar1");
    auto *cancel = control<QPushButton>(progress, "btnCancel");
    auto *ok = control<QPushButton>(progress, "btnOK");
    // Cancel is pressed while the first book is being finished; the click
    // reaches the window when the regeneration lets events run.
    const auto pressCancel = QObject::connect(bar, &QProgressBar::valueChanged, cancel, [cancel](int value) {
        if (value == 1)
            QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
    });

    {
        // With one thread, one book can be under way: the shelf has more,
        // and the Cancel after the first must begin none of them.
        QThreadPool &pool = workThreads();
        const int threads = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        commands.mnuRegenBookPDFs();
        pool.setMaxThreadCount(threads);
    }
    QObject::disconnect(pressCancel);
    // The first book is done: its pages and its PDF (this command makes no
    // thumbnails).
    EXPECT_TRUE(QFileInfo(books[0] + QStringLiteral("slide04.htm")).isFile());
    EXPECT_TRUE(test::readFile(books[0] + QStringLiteral("qframe.pdf")).startsWith("%PDF-"));
    for (const QString &book : {books[1], books[2]}) {
        EXPECT_FALSE(QFileInfo(book + QStringLiteral("slide01.htm")).exists()) << book.toStdString();
        EXPECT_FALSE(QFileInfo(book + QStringLiteral("qframe.pdf")).exists()) << book.toStdString();
        EXPECT_FALSE(QFileInfo(book + QStringLiteral("thumbnails")).exists()) << book.toStdString();
    }
    // The window says what the run did; OK closes it.
    ASSERT_TRUE(progress.isVisible());
    EXPECT_EQ(control<QLabel>(progress, "Label1")->text(),
              app.LangTexts.formatLangText(QStringLiteral("rgcncl"), QStringLiteral("1"),
                                           QStringLiteral("3")));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    ok->click();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_FALSE(app.MakePDFs);
    EXPECT_FALSE(app.RegenPictures);

    // The shelf keeps its PDF option: the thumbnail command makes the PDFs
    // too, and goes to the end.
    commands.mnuRegenAllThumbnails();
    for (const QString &book : books)
        EXPECT_TRUE(hasEverything(book)) << book.toStdString();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(progress.windowTitle().endsWith(QStringLiteral(" + PDF")));
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(control<QLabel>(progress, "Label1")->text(), app.GetLangText(QStringLiteral("3136")));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(app.MakePDFs);
    EXPECT_FALSE(app.RegenPictures);
    // The shelf's contents were made again.
    EXPECT_TRUE(QFileInfo(shelf + QStringLiteral("/qframetoc.xml")).isFile());

    ok->click();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(opened.isEmpty());
    const QString question =
        app.LangTexts.formatLangText(QStringLiteral("3130"), QStringLiteral("Sample Shelf"));
    EXPECT_EQ(reporter.texts(), (QStringList{question, question}));
}

TEST_F(OutputCommandsTest, BothProgressWindowsShowTheirStatusLinesWhole)
{
    // What a regeneration ends with, a book folder with a long name, and a
    // page of a book being printed.
    const QString lines[] = {
        app.GetLangText(QStringLiteral("3136")),
        app.LangTexts.formatLangText(QStringLiteral("rgfail"), QStringLiteral("12")),
        app.LangTexts.formatLangText(QStringLiteral("rgcncl"), QStringLiteral("118"),
                                     QStringLiteral("120")),
        app.GetLangText(QStringLiteral("3135")) +
            QStringLiteral(" A Field Guide to the Birds of the Eastern Coast and Its Islands"),
        QStringLiteral("Printing page 12 of A Field Guide to the Birds of the Eastern Coast and "
                       "Its Islands, Second Edition"),
    };
    // The line goes on over more lines, and the window grows taller for
    // them, never wider: a long name would take it past the screen's edge.
    const auto expectWhole = [&lines](QLabel &label,
                                      const std::function<void(const QString &)> &show) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int width = label.window()->width();
        for (const QString &line : lines) {
            SCOPED_TRACE(line.toStdString());
            show(line);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_EQ(label.window()->width(), width) << "the window grew wide for its line";
            const QRect room = label.contentsRect();
            const QRect needed = label.fontMetrics().boundingRect(
                room, int(label.alignment()) | Qt::TextWordWrap, line);
            EXPECT_TRUE(room.contains(needed))
                << "the text needs " << needed.width() << "x" << needed.height()
                << ", the label has " << room.width() << "x" << room.height();
        }
    };
    {
        SCOPED_TRACE("the shelf commands' window");
        progress.showProgress(app.GetLangText(QStringLiteral("3135")));
        expectWhole(*control<QLabel>(progress, "Label1"),
                    [this](const QString &line) { progress.setStatus(line); });
        progress.closeProgress();
    }
    {
        SCOPED_TRACE("the print window");
        PrintProgressWindow printing(app, nullptr);
        printing.showWindow();
        ASSERT_TRUE(printing.window());
        expectWhole(*printing.window()->Label1,
                    [&printing](const QString &line) { printing.setStatus(line); });
        printing.unload();
    }
}

TEST_F(OutputCommandsTest, WebExportRunsOnceInItsWindowAndOpensTheExport)
{
    tree.selectNode(shelfNode);
    commands.mnuConvert();
    ASSERT_TRUE(QFileInfo(shelf + QStringLiteral("/qframe_urls.js")).isFile());
    reporter.messages.clear();

    int runs = 0;
    commands.setExportWindowRunner([&runs](frmSendBookshelf &window) {
        window.show();
        auto *ok = window.findChild<QPushButton *>(QStringLiteral("btnOK"));
        const QDeadlineTimer deadline(60000);
        while (!ok->isEnabled() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Shown again (activated again): no second export.
        window.hide();
        window.show();
        QCoreApplication::processEvents();
        runs += window.result().completed ? 1 : 0;
        ok->click();
    });
    commands.mnuRegenerateWeb();
    EXPECT_EQ(runs, 1);
    const QString web = shelf + QStringLiteral("_web");
    EXPECT_EQ(opened, QStringList{web});
    EXPECT_TRUE(QFileInfo(web + QStringLiteral("/A2_More/B1_Third/Books/Book_Three/slide04.htm")).isFile());
    EXPECT_TRUE(QFileInfo(web + QStringLiteral("/qframetoc.xml")).isFile());
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // A shelf without books opens no window.
    ShelfNode empty = tree.addShelfNode(QStringLiteral("k2"), QStringLiteral("Empty"), dir.path());
    tree.selectNode(empty);
    opened.clear();
    commands.mnuRegenerateWeb();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(reporter.texts(), QStringList{app.GetLangText(QStringLiteral("empty"))});
}

TEST_F(OutputCommandsTest, RegenerationForTheOptionsDialogLeavesThePdfSwitchAsItWas)
{
    // The bookshelf options dialog regenerates a shelf through this call
    // after its template changed.
    ASSERT_TRUE(SetShelfOption(shelf, QStringLiteral("bookPDFs"), QStringLiteral("true")));
    ASSERT_FALSE(app.MakePDFs);
    ASSERT_TRUE(commands.regenerateShelf(shelf, QStringLiteral("Sample Shelf")));
    // The shelf's books got their PDFs, and the switch is off again.
    for (const QString &book : books)
        EXPECT_TRUE(test::readFile(book + QStringLiteral("qframe.pdf")).startsWith("%PDF-"))
            << book.toStdString();
    EXPECT_FALSE(app.MakePDFs);
}

/// Shows the export window as the program does and closes it with OK once
/// the export has ended (or leaves it when it was closed meanwhile).
void runExportWindow(frmSendBookshelf &window)
{
    window.show();
    auto *ok = window.findChild<QPushButton *>(QStringLiteral("btnOK"));
    const QDeadlineTimer deadline(60000);
    while (window.isVisible() && !ok->isEnabled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (window.isVisible())
        ok->click();
}

TEST_F(OutputCommandsTest, EachOpeningOfTheWebExportExports)
{
    tree.selectNode(shelfNode);
    commands.mnuConvert();
    commands.setExportWindowRunner(runExportWindow);
    const QString web = shelf + QStringLiteral("_web");
    const QString page = web + QStringLiteral("/A2_More/B1_Third/Books/Book_Three/slide04.htm");

    commands.mnuRegenerateWeb();
    ASSERT_TRUE(QFileInfo(page).isFile());
    ASSERT_TRUE(QDir(web).removeRecursively());
    commands.mnuRegenerateWeb();
    EXPECT_TRUE(QFileInfo(page).isFile());
    EXPECT_TRUE(QFileInfo(web + QStringLiteral("/qframetoc.xml")).isFile());
    EXPECT_EQ(opened, (QStringList{web, web}));
}

TEST_F(OutputCommandsTest, CancelOrCloseWhileTheExportPreparesStopsIt)
{
    tree.selectNode(shelfNode);
    commands.mnuConvert();
    const QString web = shelf + QStringLiteral("_web");
    const struct {
        const char *what;
        std::function<void(frmSendBookshelf &)> act;
    } cases[] = {
        {"Cancel", [](frmSendBookshelf &window) {
             window.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
         }},
        {"close box", [](frmSendBookshelf &window) { window.close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(web).removeRecursively();
        bool acted = false;
        commands.setExportWindowRunner([&](frmSendBookshelf &window) {
            // Acts as soon as the window says it is preparing, while the
            // export copies the shelf's files and lets events in.
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto *status = window.findChild<QLabel *>(QStringLiteral("Label1"));
                if (!acted && status->text().startsWith(QLatin1String("Preparing"))) {
                    acted = true;
                    c.act(window);
                }
            });
            watch.start(0);
            runExportWindow(window);
        });
        commands.mnuRegenerateWeb();
        EXPECT_TRUE(acted);
        EXPECT_FALSE(QFileInfo(web + QStringLiteral("/A1_Start")).exists());
        EXPECT_FALSE(QFileInfo(web + QStringLiteral("/qframetoc.xml")).exists());
    }
}

TEST_F(OutputCommandsTest, BookCommandsRegenerateTheSelectedBook)
{
    // The book node: shelf, type, category, format, book.
    ShelfNode node = shelfNode.firstChild().firstChild().firstChild().firstChild();
    ASSERT_EQ(node.tag(), FileSys::join(shelf, QStringLiteral("A1 Start/B1 First/Books/Book One")));
    tree.selectNode(node);

    commands.mnuRegenerate();
    EXPECT_TRUE(QFileInfo(books[0] + QStringLiteral("slide04.htm")).isFile());
    EXPECT_FALSE(QFileInfo(books[1] + QStringLiteral("slide01.htm")).exists());
    EXPECT_EQ(browser.reloads, 1);

    commands.mnuRegenerateThumbnails();
    EXPECT_EQ(QImage(books[0] + QStringLiteral("thumbnails/pic02.png")).width(), 120);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

// Thumbnails that wait for memory other work holds hear the progress
// window's Cancel: the command ends while that work still holds the
// memory, and makes no thumbnail after it.
TEST_F(OutputCommandsTest, CancelEndsTheWaitOfThumbnailsForMemory)
{
    ShelfNode node = shelfNode.firstChild().firstChild().firstChild().firstChild();
    tree.selectNode(node);
    constexpr qint64 kTotal = qint64(64) << 20;
    const qint64 old = MemoryBudget::process().total();
    MemoryBudget::process().setTotal(kTotal);
    const auto restore = qScopeGuard([old] { MemoryBudget::process().setTotal(old); });
    // Other work holds the whole budget until the command has ended (or, as
    // a safety net for a wait that does not end, for a minute).
    MemoryBudget::Reservation other;
    std::thread([&] {
        ASSERT_TRUE(MemoryBudget::process().reserve(kTotal, other, QStringLiteral("other work")));
    }).join();

    auto *cancel = control<QPushButton>(progress, "btnCancel");
    bool pressed = false, givenBackForTheWait = false;
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!pressed && MemoryBudget::process().waiting() > 0 && cancel->isEnabled()) {
            cancel->click();
            pressed = true;
        }
        if (!givenBackForTheWait && sinceStart.elapsed() > 60000) {
            other.release();
            givenBackForTheWait = true;
        }
    });
    watch.start(10);
    commands.mnuRegenerateThumbnails();
    watch.stop();

    EXPECT_TRUE(pressed) << "no thumbnail waited for memory";
    EXPECT_FALSE(givenBackForTheWait)
        << "the thumbnails waited on after the Cancel until the memory was given back";
    EXPECT_TRUE(QDir(books[0] + QStringLiteral("thumbnails")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

/// A progress window whose Cancel is pressed as soon as the run shows it:
/// no book begins.
class CancelledAtOnce : public IProgressWindow {
  public:
    explicit CancelledAtOnce(AppState &app) : m_app(app) {}
    void showProgress(const QString &) override { m_app.cancel.cancel(); }
    void setStatus(const QString &text) override { status = text; }
    void setMaximum(int maximum) override { m_maximum = maximum; }
    int maximum() const override { return m_maximum; }
    void setValue(int value) override { m_value = value; }
    int value() const override { return m_value; }
    void setResultFolder(const QString &) override {}
    void finish() override { finished = true; }
    void closeProgress() override {}

    QString status;
    bool finished = false;

  private:
    AppState &m_app;
    int m_maximum = 100;
    int m_value = 0;
};

// The shelf commands make the shelf's contents also when the user answers
// No to their question: a book added since the last contents is in them,
// and no book is published.
TEST_F(OutputCommandsTest, NoToTheQuestionStillMakesTheShelfsContents)
{
    const std::pair<const char *, void (OutputCommands::*)()> commandsToRun[] = {
        {"Regenerate Bookshelf", &OutputCommands::mnuConvert},
        {"Regenerate All Thumbnails", &OutputCommands::mnuRegenAllThumbnails},
        {"Regenerate All Book PDFs", &OutputCommands::mnuRegenBookPDFs},
    };
    tree.selectNode(shelfNode);
    commands.mnuMakeTOC();
    const QString toc = FileSys::join(shelf, QStringLiteral("qframetoc.xml"));
    ASSERT_TRUE(QFileInfo(toc).isFile());
    int added = 0;
    for (const auto &[name, command] : commandsToRun) {
        SCOPED_TRACE(name);
        const QString title = QStringLiteral("Added Book %1").arg(++added);
        books.append(test::addSampleBook(shelf, QStringLiteral("A2 More/B1 Third/Books/") + title));
        ASSERT_FALSE(test::readFile(toc).contains(title.toUtf8()));
        reporter.messages.clear();
        reporter.answers = {false};

        (commands.*command)();

        EXPECT_EQ(reporter.texts(), QStringList{app.LangTexts.formatLangText(
                                        QStringLiteral("3130"), QStringLiteral("Sample Shelf"))});
        EXPECT_TRUE(test::readFile(toc).contains(title.toUtf8()))
            << "the contents were not made after No";
        for (const QString &book : std::as_const(books))
            EXPECT_FALSE(QFileInfo(book + QStringLiteral("slide01.htm")).exists())
                << book.toStdString();
        EXPECT_FALSE(progress.isVisible());
        EXPECT_FALSE(app.cancel.afterWork().running());
    }
}

// A Cancel that came before any book changed leaves the shelf without new
// contents: none are made, neither in the window nor after it.
TEST_F(OutputCommandsTest, CancelBeforeAnyBookChangedMakesNoContents)
{
    const std::pair<const char *, void (OutputCommands::*)()> commandsToRun[] = {
        {"Regenerate Bookshelf", &OutputCommands::mnuConvert},
        {"Regenerate All Thumbnails", &OutputCommands::mnuRegenAllThumbnails},
        {"Regenerate All Book PDFs", &OutputCommands::mnuRegenBookPDFs},
    };
    CancelledAtOnce cancelled(app);
    commands.setProgressWindow(&cancelled);
    tree.selectNode(shelfNode);
    for (const auto &[name, command] : commandsToRun) {
        SCOPED_TRACE(name);
        cancelled.finished = false;
        (commands.*command)();
        EXPECT_TRUE(cancelled.finished);
        EXPECT_EQ(cancelled.status,
                  app.LangTexts.formatLangText(QStringLiteral("rgcncl"), QStringLiteral("0"),
                                               QStringLiteral("3")));
        EXPECT_FALSE(app.cancel.afterWork().running()) << "contents are being made";
        for (const char *file : {"qframetoc.xml", "qframe_urls.js"})
            EXPECT_FALSE(QFileInfo::exists(FileSys::join(shelf, QLatin1String(file)))) << file;
        for (const QString &book : std::as_const(books))
            EXPECT_FALSE(QFileInfo(book + QStringLiteral("slide01.htm")).exists())
                << book.toStdString();
    }
    commands.setProgressWindow(&progress);
}

// After a Cancel that left a book changed, the contents are made after the
// window has ended, on a thread of their own. The program's close while
// they read the books stops them before they write: the shelf keeps the
// contents it had, every file whole, and no writer's file is left. Left to
// run, they end true to the books. The last book's file is a named pipe
// that holds them while the test acts.
TEST_F(OutputCommandsTest, ContentsAfterACancelAreMadeAfterTheWindowAndACloseLeavesTheEarlierOnes)
{
    tree.selectNode(shelfNode);
    commands.mnuMakeTOC();
    const QMap<QString, QByteArray> earlier = contentsFiles();
    ASSERT_FALSE(earlier.value(QStringLiteral("qframetoc.xml")).isEmpty());
    auto *bar = control<QProgressBar>(progress, "ProgressBar1");
    auto *cancel = control<QPushButton>(progress, "btnCancel");
    auto *ok = control<QPushButton>(progress, "btnOK");
    const QString toc = FileSys::join(shelf, QStringLiteral("qframetoc.xml"));

    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "the program closed meanwhile" : "left to run");
        test::PipeGate gate(books[2] + QStringLiteral("qframe.xml"),
                            dir.filePath(QStringLiteral("qframe.xml.spare")),
                            std::chrono::seconds(60));
        ASSERT_TRUE(gate.isReady());
        const auto pressCancel =
            QObject::connect(bar, &QProgressBar::valueChanged, cancel, [cancel](int value) {
                if (value == 1)
                    QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
            });
        {
            // One book under way at a time: the Cancel after the first
            // begins no other, and the held book is not read by the run.
            QThreadPool &pool = workThreads();
            const int threads = pool.maxThreadCount();
            pool.setMaxThreadCount(1);
            commands.mnuConvert();
            pool.setMaxThreadCount(threads);
        }
        QObject::disconnect(pressCancel);

        // The window has ended while the contents are still to be made. (A
        // pipe is no book file: the run counts two books.)
        EXPECT_EQ(control<QLabel>(progress, "Label1")->text(),
                  app.LangTexts.formatLangText(QStringLiteral("rgcncl"), QStringLiteral("1"),
                                               QStringLiteral("2")));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(app.cancel.afterWork().running()) << "no contents were begun after the window";
        EXPECT_TRUE(test::waitUntil([&] { return gate.holdsReader(); }, 30000))
            << "the contents did not read the last book";
        EXPECT_EQ(contentsFiles(), earlier);
        ok->click();

        if (closed) {
            // What the main window's close does, with the held book let go
            // once the stop has been asked.
            app.cancel.afterWork().requestStop();
            gate.release();
            app.cancel.afterWork().stop();
            EXPECT_EQ(contentsFiles(), earlier) << "a stopped rebuild changed the contents";
            const QStringList left = QDir(shelf).entryList(QDir::Files | QDir::Hidden);
            for (const QString &name : left)
                EXPECT_FALSE(FileSys::isWriterName(name)) << name.toStdString();
        } else {
            gate.release();
            app.cancel.afterWork().wait();
            // True to the books: the first book's date is that of the pages
            // the run gave it.
            const QByteArray written = test::readFile(toc);
            const QString date = BookDateText(books[0]);
            ASSERT_FALSE(date.isEmpty());
            EXPECT_TRUE(written.contains("<ldate>" + date.toUtf8() + "</ldate>"))
                << written.left(2000).toStdString();
            EXPECT_NE(contentsFiles(), earlier);
        }
        EXPECT_FALSE(app.cancel.afterWork().running());
        EXPECT_TRUE(reporter.messages.size() == 1) << reporter.texts().join('\n').toStdString();
        reporter.messages.clear();
        // The next run finds its books as the first left them.
        for (const QString &name : QDir(books[0]).entryList({QStringLiteral("slide*.htm")}))
            QFile::remove(books[0] + name);
    }
}

} // namespace
} // namespace qfm
