// The search of the bookshelf tree with its results window, and printing a
// book or a shelf's contents page through a fake browser pane.
#include "core/AppState.h"
#include "core/windows/frmSearchResults.h"
#include "mainwin/BookPrinting.h"
#include "mainwin/FakeBrowserPane.h"
#include "mainwin/IPrinterDialog.h"
#include "mainwin/IPrintProgress.h"
#include "mainwin/SearchCommand.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "platform/pdf/PdfJoin.h"
#include "RecordingTreeHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QPushButton>
#include <QTreeWidget>

using namespace qfm;
using qfm::test::RecordingReporter;

namespace {

// Books with plain texts on a shelf shown in the tree.
class SearchTree : public ::testing::Test {
protected:
    // Three books under the shelf. Each line of a book's qframe.txt counts as a page: Alpha's
    // second line holds "print" and "pages", which gives pagenum 2 and slide02.htm below.
    void SetUp() override
    {
        app.reporter = &reporter;
        // "slidep" makes activated hits open slideNN.htm. The test later switches to "textp",
        // which opens qframeN.htm.
        app.PageView = QStringLiteral("slidep");
        shelf = dir.filePath(QStringLiteral("Shelf"));
        writeBook(QStringLiteral("Guides/Office/Books/Alpha"), "intro page\nprint your pages\nthe end\n");
        writeBook(QStringLiteral("Guides/Office/Books/Beta"), "page print\nnothing\n");
        writeBook(QStringLiteral("Guides/Tools/Books/Gamma"), "nothing to see\n");
        tree = std::make_unique<ShelfTree>(app, &widget);
        tree->addRootNode();
        // The shelf node "Team" is filled from the shelf folder. This gives the Team|Guides|Office
        // columns of each result row.
        tree->fillShelfNode(tree->addShelfNode(QStringLiteral("k1"), QStringLiteral("Team"), shelf));
    }
    // Each book folder gets qframe.xml and qframe.htm next to the text. Only the contents of
    // qframe.txt differ between books.
    void writeBook(const QString &relative, const QByteArray &text)
    {
        const QString folder = FileSys::join(shelf, relative);
        qfm::test::writeFile(folder + QStringLiteral("/qframe.xml"), "<qframe/>");
        qfm::test::writeFile(folder + QStringLiteral("/qframe.htm"), "x");
        qfm::test::writeFile(folder + QStringLiteral("/qframe.txt"), text);
    }
    // Joins each top-level row's columns with '|'. The column count varies: five in page mode,
    // four in book mode.
    static QStringList rows(QTreeWidget *list)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList columns;
            for (int c = 0; c < list->columnCount(); ++c)
                columns << list->topLevelItem(i)->text(c);
            texts << columns.join(QLatin1Char('|'));
        }
        return texts;
    }

    QTemporaryDir dir;
    QString shelf;
    AppState app;
    RecordingReporter reporter;
    QTreeWidget widget;
    // Declared after widget, so it is destroyed first, while the widget it was built on still
    // exists.
    std::unique_ptr<ShelfTree> tree;
    test::RecordingTreeHost host;
};

} // namespace

TEST_F(SearchTree, ListsHitsOfBothModesAndOpensTheirPages)
{
    SearchCommand search(app, *tree, host, nullptr);
    search.runSearch(SearchRequest{QStringLiteral("print page"), true, true});
    frmSearchResults *results = search.resultsWindow();
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->isVisible());
    QTreeWidget *list = results->list();
    EXPECT_EQ(list->headerItem()->text(4), QStringLiteral("pagenum"));
    EXPECT_EQ(rows(list), (QStringList{"Alpha|Team|Guides|Office|2", "Beta|Team|Guides|Office|1"}));

    // A double-click shows the slide of the hit's page in the view shown.
    emit list->itemActivated(list->topLevelItem(0), 0);
    // The view is read when a row is activated, not when the search ran. Beta's page 1 therefore
    // opens qframe2.htm.
    app.PageView = QStringLiteral("textp");
    emit list->itemActivated(list->topLevelItem(1), 0);
    const QString books = shelf + QStringLiteral("/Guides/Office/Books/");
    EXPECT_EQ(host.pages, (QStringList{books + "Alpha/slide02.htm", books + "Beta/qframe2.htm"}));

    // The next search starts with an empty list: book mode, no page column.
    app.PageView = QStringLiteral("slidep");
    // The second search reuses the same window and list. Book mode drops the page column and lists
    // each book once: Beta and Gamma both contain "nothing".
    search.runSearch(SearchRequest{QStringLiteral("nothing"), false, true});
    EXPECT_EQ(list->columnCount(), 4);
    EXPECT_EQ(rows(list), (QStringList{"Beta|Team|Guides|Office", "Gamma|Team|Guides|Tools"}));
    emit list->itemActivated(list->topLevelItem(0), 0);
    EXPECT_EQ(host.pages.last(), books + QStringLiteral("Beta/slide01.htm"));

    // Too short a text says so and lists nothing new.
    search.runSearch(SearchRequest{QStringLiteral("pr"), true, true});
    // A two-character text is refused with a single report. The list keeps the two rows of the
    // previous search.
    EXPECT_EQ(reporter.texts(), QStringList{"3002"});
    EXPECT_EQ(list->topLevelItemCount(), 2);
}

TEST_F(SearchTree, NewSearchAsksAgainAndCancelSearchesNothing)
{
    SearchCommand search(app, *tree, host, nullptr);
    // Answers are taken in order: the first by mnuFind_Click, the second by the New Search button,
    // and nullopt by the second mnuFind_Click as a cancelled dialog.
    QList<std::optional<SearchRequest>> answers{SearchRequest{QStringLiteral("the end"), true, false},
                                                SearchRequest{QStringLiteral("to see"), true, false},
                                                std::nullopt};
    search.setRequestDialog([&answers] { return answers.takeFirst(); });
    search.mnuFind_Click();
    ASSERT_TRUE(search.resultsWindow());
    EXPECT_EQ(rows(search.resultsWindow()->list()), QStringList{"Alpha|Team|Guides|Office|3"});
    search.resultsWindow()->findChild<QPushButton *>(QStringLiteral("btnNewSearch"))->click();
    // Runs whatever the click left queued before the rows are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(rows(search.resultsWindow()->list()), QStringList{"Gamma|Team|Guides|Tools|1"});
    search.mnuFind_Click();
    // All three answers were used, and the cancel left the previous single result in place.
    EXPECT_EQ(answers.size(), 0);
    EXPECT_EQ(search.resultsWindow()->list()->topLevelItemCount(), 1);
}

namespace {

// Records only what the tests check: the order of show and unload, the status texts, bar
// visibility and the range maximum. setValue is ignored.
class RecordingProgress : public IPrintProgress {
public:
    void showWindow() override { events << QStringLiteral("shown"); }
    void setStatus(const QString &text) override { statuses << text; }
    void setBarVisible(bool visible) override { barVisible = visible; }
    void setRange(int, int maximum) override { this->maximum = maximum; }
    void setValue(int) override {}
    void unload() override { events << QStringLiteral("unloaded"); }

    QStringList events;
    QStringList statuses;
    bool barVisible = true;
    int maximum = 0;
};

// "Print to file": the printer writes a PDF file; the range is scripted.
class PdfPrinterDialog : public IPrinterDialog {
public:
    explicit PdfPrinterDialog(QString file) : m_file(std::move(file)) {}
    // Records the page count offered, sends output to the PDF file and fills in the scripted
    // range. A to of 0 means "through the last page", so from 1 and to 0 print everything.
    bool choosePrinter(QPrinter &printer, int pageCount, int &fromPage, int &toPage) override
    {
        offered = pageCount;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_file);
        fromPage = from;
        toPage = to > 0 ? to : pageCount;
        return accept;
    }
    // Gives the same PDF output without touching offered or the range.
    bool defaultPrinter(QPrinter &printer) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_file);
        return true;
    }

    int offered = 0;
    int from = 1;
    int to = 0;
    bool accept = true;

private:
    QString m_file;
};

// Runs pdftotext with "-" so the text comes on standard output. The result is empty if the tool
// does not start or fails within 30 s.
QString pdfText(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.reporter = &reporter;
        // Every page load the printing starts completes immediately.
        browser.autoFinish = FakeBrowserPane::AutoFinish::Complete;
        book = dir.filePath(QStringLiteral("Shelf/T/C/Books/Book"));
        // Five slides on disk, plus the title, contents and a picture. Every file holds "x".
        for (const char *name : {"qframe.xml", "index.htm", "slidetocp.htm", "slide01.htm", "slide02.htm",
                                 "slide03.htm", "slide04.htm", "slide05.htm", "pic1.png"})
            qfm::test::writeFile(FileSys::join(book, QLatin1String(name)), "x");
        pdf = dir.filePath(QStringLiteral("out/book.pdf"));
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
    }
    // Names of the pages the fake printed, in print order.
    QStringList printedFiles() const
    {
        QStringList names;
        for (const QUrl &url : browser.printed)
            names << url.fileName();
        return names;
    }

    QTemporaryDir dir;
    AppState app;
    RecordingReporter reporter;
    FakeBrowserPane browser;
    RecordingProgress progress;
    QString book;
    QString pdf;
};

} // namespace

TEST_F(Printing, PrintsTitleContentsAndTheChosenSlidesIntoOnePdfFile)
{
    PdfPrinterDialog dialog(pdf);
    dialog.from = 3;
    dialog.to = 4;
    // The range is offered from the slides on disk, 5, not from this count.
    app.SlidePageCount = 12; // stale: the book on disk has five
    BookPrinting printing(app, browser, progress, dialog);
    printing.printBook(book, dir.filePath(QStringLiteral("Shelf")));

    EXPECT_EQ(dialog.offered, 5);
    // Title and contents pages come before slides 3 and 4, giving four pages. This matches the
    // progress maximum and the PDF page count.
    EXPECT_EQ(printedFiles(), (QStringList{"index.htm", "slidetocp.htm", "slide03.htm", "slide04.htm"}));
    EXPECT_EQ(progress.maximum, 4);
    EXPECT_TRUE(progress.statuses.contains(QStringLiteral("Status: Printing slide 3 of 4")));
    EXPECT_EQ(progress.events, (QStringList{"shown", "unloaded"}));
    EXPECT_EQ(pdfPageCount(pdf), 4);
    const QString text = pdfText(pdf);
    for (const char *page : {"index.htm", "slidetocp.htm", "slide03.htm", "slide04.htm"})
        EXPECT_TRUE(text.contains(QLatin1String(page))) << page;
    // Exactly one report is expected from the job.
    EXPECT_TRUE(reporter.texts() == QStringList{"3005"}) << reporter.texts().join('\n').toStdString();
}

TEST_F(Printing, SkipsMissingTitlePagesAndStopsAfterTheSlideBeingPrintedOnCancel)
{
    // The title page is gone and the contents page loads with a 404 title. Both are skipped, so
    // printing starts at slide01.
    QFile::remove(FileSys::join(book, QStringLiteral("index.htm")));
    browser.titles.insert(QUrl::fromLocalFile(FileSys::join(book, QStringLiteral("slidetocp.htm"))),
                          QStringLiteral("404 Not Found"));
    // A missing page fails to load, as in the engine.
    browser.autoFinish = FakeBrowserPane::AutoFinish::Off;
    // With autoFinish off, this zero-interval timer finishes each load while printing waits. Loads
    // of files that exist complete and loads of missing files fail, as the engine does.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, &browser, [this] {
        if (!browser.busy())
            return;
        if (QFileInfo::exists(browser.address().toLocalFile()))
            browser.completeLoad();
        else
            browser.failLoad();
    });
    pump.start(0);
    // Cancels after the second print. That slide is still printed, but nothing after it.
    browser.onPrint = [this] {
        if (browser.printed.size() == 2)
            app.cancel.cancel();
    };
    PdfPrinterDialog dialog(pdf);
    BookPrinting printing(app, browser, progress, dialog);
    printing.printBook(book, dir.filePath(QStringLiteral("Shelf")));

    EXPECT_EQ(printedFiles(), (QStringList{"slide01.htm", "slide02.htm"}));
    EXPECT_EQ(pdfPageCount(pdf), 2);
    EXPECT_EQ(progress.events.last(), QStringLiteral("unloaded"));

    // The next job starts with the flag cleared.
    browser.printed.clear();
    browser.onPrint = nullptr;
    // Queues a false answer for the reporter before the second job.
    reporter.answers = {false};
    printing.printBook(book, dir.filePath(QStringLiteral("Shelf")));
    // All five slides print, so the cancel flag set in the first job was cleared when the new job
    // started.
    EXPECT_EQ(printedFiles().size(), 5);
}

TEST_F(Printing, CopiesPicturesToHighResWhenTheShelfAsksAndPrintsTheShelfContentsPage)
{
    // The shelf's options ask for high-resolution copies of the pictures.
    qfm::test::writeFile(dir.filePath(QStringLiteral("Shelf/options.xml")),
                         "<options><saveHighRes>True</saveHighRes></options>");
    qfm::test::writeFile(FileSys::join(book, QStringLiteral("highres/pic1.png")), "kept");
    qfm::test::writeFile(FileSys::join(book, QStringLiteral("pic2.png")), "new");
    PdfPrinterDialog dialog(pdf);
    // The printer dialog is declined, so the first job prints nothing.
    dialog.accept = false;
    BookPrinting printing(app, browser, progress, dialog);
    printing.printBook(book, dir.filePath(QStringLiteral("Shelf")));
    EXPECT_TRUE(browser.printed.isEmpty()) << "a cancelled printer dialog prints nothing";

    dialog.accept = true;
    reporter.answers = {false};
    printing.printBook(book, dir.filePath(QStringLiteral("Shelf")));
    // An existing highres copy is left as it was, and a picture without one is copied in.
    EXPECT_EQ(qfm::test::readFile(FileSys::join(book, QStringLiteral("highres/pic1.png"))), "kept");
    EXPECT_EQ(qfm::test::readFile(FileSys::join(book, QStringLiteral("highres/pic2.png"))), "new");

    browser.printed.clear();
    progress.statuses.clear();
    // The shelf's contents page prints as one page. Its status names the shelf, and no progress
    // bar is shown.
    qfm::test::writeFile(dir.filePath(QStringLiteral("Shelf/qframetocp.htm")), "x");
    printing.printShelfContents(dir.filePath(QStringLiteral("Shelf")), QStringLiteral("Team"));
    EXPECT_EQ(printedFiles(), QStringList{"qframetocp.htm"});
    EXPECT_EQ(progress.statuses, QStringList{"Printing table of contents for bookshelf: Team"});
    EXPECT_FALSE(progress.barVisible);
    EXPECT_EQ(pdfPageCount(pdf), 1);
}
