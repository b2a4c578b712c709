// The PDF of a whole shelf, read back with pdfinfo, pdftotext and qpdf: the
// worked example of one subcategory with two books, the walk over every
// node, cancel between books and a failed book.
#include "publish/ShelfPdf.h"

#include "PdfFacts.h"
#include "PublishTestSupport.h"
#include "SampleShelf.h"
#include "book/clsLab.h"
#include "platform/fs/FileSys.h"
#include "publish/ShelfOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <functional>

namespace qfm {
namespace {

using test::RecordingProgress;

// Fixture for the shelf PDF tests. It uses app, reporter, path and write from test::PublishTest,
// and builds each test's shelf on disk from real book files. Each test runs exportBookshelfPDF on
// a tree of ExportNode and reads the PDF back through test::inspectPdf.
class ShelfPdfTest : public test::PublishTest {
  protected:
    ShelfPdfTest()
    {
        app.CopyrightTexts.Add(QStringLiteral("cc-by"), QStringLiteral("Creative Commons BY"));
        write(QStringLiteral("shelf/options.xml"),
              "<?xml version=\"1.0\"?>\n<options><description>Everything about tools</description>"
              "<author>Ann Author</author><copyright>cc-by</copyright>"
              "<copyrightYear>2024</copyrightYear><copyrightOwner>Ann</copyrightOwner></options>\n");
    }

    // Root folder of the shelf. Every node path, the options file and qframes.pdf lie below it.
    QString shelf() const { return path(QStringLiteral("shelf")); }

    /// A book of `pages` pages written into type/category/format/name below
    /// the shelf; its node for the shelf's tree.
    ExportNode book(const QString &type, const QString &category, const QString &name, int pages,
                    const QString &format = QStringLiteral("Book"), int paragraphs = 1)
    {
        // The lab gets the fixture's options snapshot, the same one later passed to
        // exportBookshelfPDF. TopDir must end in a separator because labPath is built below it.
        clsLab lab(app, &m_options);
        lab.TopDir = shelf() + QLatin1Char('/');
        lab.LabType = type;
        lab.LabCategory = category;
        lab.CurrentFormat = format;
        lab.LabName = name;
        QDir().mkpath(lab.labPath());
        for (int page = 1; page <= pages; ++page) {
            // Setting SlideIndex to MaxCount before NextSlideNoSave makes each loop pass add a
            // page after the last one. With pages == 0 the book is saved with no pages, and it
            // still gets its own title page in the PDF.
            lab.SlideIndex = lab.MaxCount();
            EXPECT_TRUE(lab.NextSlideNoSave());
            lab.setCurrentTitle(QStringLiteral("%1 page %2").arg(name).arg(page));
            // paragraphs repeats the one paragraph; at 150 a single book page runs on over several
            // PDF pages. Calling book again with the same type, category and name rewrites that
            // book in place, as the change test does mid-run.
            lab.setCurrentText(QStringLiteral("<p>Text of %1 page %2</p>").arg(name).arg(page).repeated(paragraphs));
            lab.setCurrentPic(QStringLiteral("[Empty]"));
        }
        EXPECT_TRUE(lab.LabToXMLFile());
        QString folder = lab.labPath();
        // Drops the separator that ends labPath, so the node's tag is the book folder itself; tag
        // + "/qframe.xml" then names its file.
        folder.chop(1);
        return ExportNode{folder, name, {}};
    }

    /// A folder node with the given children.
    ExportNode folder(const QString &relative, const QString &text, QList<ExportNode> children) const
    {
        // The node's text is what the PDF shows; its folder is joined below the shelf.
        return ExportNode{FileSys::join(shelf(), relative), text, std::move(children)};
    }

    ExportNode shelfNode(QList<ExportNode> categories) const
    {
        // The prefix "Z1 " is not shown: the PDF's Title reads "My Shelf".
        return ExportNode{shelf(), QStringLiteral("Z1 My Shelf"), std::move(categories)};
    }

    QString pdf() const { return FileSys::join(shelf(), QStringLiteral("qframes.pdf")); }

    // Shared by the fixture's books and by each exportBookshelfPDF call, so both read the same
    // options.
    ShelfOptionsSnapshot m_options;
    // Records maximum, value, statuses, finished and resultFolder for the checks after a run.
    RecordingProgress progress;
};

/// The lines of a page that name one of `names`, as "name number".
QMap<QString, int> numbersOnPage(const QString &page, const QStringList &names)
{
    // Keeps only lines of exactly two words whose first word is one of names, so "Office 3" gives
    // Office → 3. A name with a space, such as "Lab book", never matches. A second line for the
    // same name replaces the first, and a non-numeric second word gives 0.
    QMap<QString, int> numbers;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() == 2 && names.contains(words[0]))
            numbers.insert(words[0], words[1].toInt());
    }
    return numbers;
}

TEST_F(ShelfPdfTest, OneSubcategoryWithTwoBooksGivesTheWorkedExample)
{
    // Pages laid out: 1 title, 2 contents, 3 Office, 4 Intro's title, 5–7 its three pages, 8
    // Next's title, 9–13 its five pages, 13 in all.
    const ExportNode tree = shelfNode({folder(
        QStringLiteral("A1 Tools"), QStringLiteral("A1 Tools"),
        {folder(QStringLiteral("A1 Tools/B1 Office"), QStringLiteral("B1 Office"),
                {folder(QStringLiteral("A1 Tools/B1 Office/Books"), QStringLiteral("Books"),
                        {book("A1 Tools", "B1 Office", "C1 Intro", 3),
                         book("A1 Tools", "B1 Office", "C2 Next", 5)})})})});

    const ShelfPdfResult result = exportBookshelfPDF(app, tree, progress, m_options);
    // Any reported message fails the test and is printed.
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.booksDone, 2);
    // The bar goes through the books twice: laid out, then written.
    EXPECT_EQ(progress.maximum(), 4);
    EXPECT_EQ(progress.value(), 4);
    EXPECT_TRUE(progress.finished);
    // A run that wrote the PDF hands the shelf folder to the window to open.
    EXPECT_EQ(progress.resultFolder, shelf());
    // Both passes say so with the window's one text.
    EXPECT_TRUE(progress.statuses.contains(QStringLiteral("Adding Next")));
    EXPECT_FALSE(progress.statuses.contains(QStringLiteral("Writing Next")));

    const test::PdfFacts facts = test::inspectPdf(pdf());
    EXPECT_TRUE(facts.checkPassed) << facts.checkOutput.toStdString();
    ASSERT_EQ(facts.pages, 13);
    // Prefixes of the shelf, category and subcategory names are dropped in titles and lists here,
    // but not in the page heading checked on the fifth page.
    EXPECT_EQ(facts.info.value("Title"), QStringLiteral("My Shelf"));
    EXPECT_EQ(facts.info.value("Author"), QStringLiteral("Ann Author"));
    EXPECT_TRUE(facts.info.value("Creator").startsWith(QStringLiteral("Quillframe Maker version")));
    EXPECT_EQ(facts.pageMode, QStringLiteral("/UseOutlines"));
    // pageTexts is zero-based, so entry page - 1 holds PDF page page; each must carry its own
    // "Page n of 13" footer.
    for (int page = 1; page <= 13; ++page)
        EXPECT_TRUE(facts.pageTexts.value(page - 1).contains(QStringLiteral("Page %1 of 13").arg(page)))
            << page;

    const QString title = facts.pageTexts.value(0);
    for (const char *line : {"My Shelf", "Everything about tools", "Author: Ann Author",
                             "Copyright: Creative Commons BY 2024 Ann"})
        EXPECT_TRUE(title.contains(QLatin1String(line))) << line;
    const QString contents = facts.pageTexts.value(1).simplified();
    EXPECT_TRUE(contents.contains(QLatin1String("Table of Contents")));
    EXPECT_TRUE(contents.contains(QLatin1String("Office 3"))) << contents.toStdString();
    const QString subcategory = facts.pageTexts.value(2).simplified();
    // The subcategory's page lists each book with the page of its title page, 4 and 8, which
    // matches the layout above.
    EXPECT_TRUE(subcategory.contains(QLatin1String("Intro 4 Next 8"))) << subcategory.toStdString();
    EXPECT_TRUE(facts.pageTexts.value(3).contains(QLatin1String("Intro")));
    // The heading of a book page keeps the category and subcategory with prefixes and joins them
    // with ": ".
    EXPECT_TRUE(facts.pageTexts.value(4).contains(QLatin1String("A1 Tools: B1 Office: Intro")));
    EXPECT_TRUE(facts.pageTexts.value(4).contains(QLatin1String("Text of C1 Intro page 1")));
    EXPECT_TRUE(facts.pageTexts.value(12).contains(QLatin1String("Text of C2 Next page 5")));

    // One top outline entry for the category. Its first kid leads to the title page and its second
    // to Office on page 3.
    ASSERT_EQ(facts.outlines.size(), 1);
    const test::PdfOutlineFacts &top = facts.outlines[0];
    EXPECT_EQ(top.title, QStringLiteral("Tools"));
    EXPECT_EQ(top.color, QStringLiteral("000000"));
    EXPECT_EQ(top.style, 3);
    ASSERT_EQ(top.kids.size(), 2);
    EXPECT_EQ(top.kids[0].title, QStringLiteral("Title Page"));
    EXPECT_EQ(top.kids[0].page, 1);
    const test::PdfOutlineFacts &office = top.kids[1];
    EXPECT_EQ(office.title, QStringLiteral("Office"));
    EXPECT_EQ(office.page, 3);
    EXPECT_EQ(office.style, 3);
    ASSERT_EQ(office.kids.size(), 2);
    // Each book's entry leads to its title page and is closed. Its kids lead to the pages that
    // follow it, so for Next (b = 1) they are 9 through 13.
    const int firstPages[] = {4, 8};
    const int counts[] = {3, 5};
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        const test::PdfOutlineFacts &entry = office.kids[b];
        EXPECT_EQ(entry.page, firstPages[b]);
        EXPECT_FALSE(entry.open);
        ASSERT_EQ(entry.kids.size(), counts[b]);
        for (int p = 0; p < counts[b]; ++p) {
            EXPECT_EQ(entry.kids[p].page, firstPages[b] + 1 + p);
            EXPECT_EQ(entry.kids[p].color, QStringLiteral("483D8B"));
        }
    }
}

TEST_F(ShelfPdfTest, EveryNodeIsVisitedAndSameNamedSubcategoriesShareTheirList)
{
    // The first and the last category show the same text, as folders
    // "A1 Tools" and "B1 Tools" do with titles shown without prefixes.
    const ExportNode tree = shelfNode({
        folder(QStringLiteral("A1 Tools"), QStringLiteral("Tools"),
               {folder(QStringLiteral("A1 Tools/Office"), QStringLiteral("Office"),
                       {folder(QStringLiteral("A1 Tools/Office/Books"), QStringLiteral("Books"),
                               {book("A1 Tools", "Office", "First", 1)}),
                        folder(QStringLiteral("A1 Tools/Office/Labs"), QStringLiteral("Labs"),
                               {book("A1 Tools", "Office", "Lab book", 1, QStringLiteral("Lab"))})})}),
        folder(QStringLiteral("A2 Other"), QStringLiteral("Other"),
               {folder(QStringLiteral("A2 Other/Misc"), QStringLiteral("Misc"),
                       {folder(QStringLiteral("A2 Other/Misc/Books"), QStringLiteral("Books"),
                               {book("A2 Other", "Misc", "Second", 0)})})}),
        folder(QStringLiteral("B1 Tools"), QStringLiteral("Tools"),
               {folder(QStringLiteral("B1 Tools/Office"), QStringLiteral("Office"),
                       {folder(QStringLiteral("B1 Tools/Office/Books"), QStringLiteral("Books"),
                               {book("B1 Tools", "Office", "Third", 2)})})}),
    });

    // Lab book sits in a folder named Labs and has format Lab. It is not counted in booksDone and
    // its title appears on no page.
    const ShelfPdfResult result = exportBookshelfPDF(app, tree, progress, m_options);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.booksDone, 3);
    // Pages: title, contents, Office (3), First (4, 5), Misc (6), Second (7),
    // Office (8), Third (9, 10, 11).
    const test::PdfFacts facts = test::inspectPdf(pdf());
    ASSERT_EQ(facts.pages, 11);
    EXPECT_FALSE(facts.pageTexts.join(QString()).contains(QLatin1String("Lab book")));
    // Contents list three subcategory pages even though two share the text Office, each with its
    // own page, 3 and 8.
    EXPECT_TRUE(facts.pageTexts.value(1).simplified().contains(QLatin1String("Office 3 Misc 6 Office 8")))
        << facts.pageTexts.value(1).toStdString();
    // Both pages named Office list the books of both, each on its own line.
    for (const int page : {2, 7}) {
        const QStringList lines = facts.pageTexts.value(page).split(QLatin1Char('\n'));
        QStringList books;
        for (const QString &line : lines)
            if (line.contains(QLatin1String("First")) || line.contains(QLatin1String("Third")))
                books << line.simplified();
        EXPECT_EQ(books, (QStringList{QStringLiteral("First 4"), QStringLiteral("Third 9")})) << page;
    }
    // The single top entry holds the title page and the three subcategory pages in order. The last
    // Office, at 8, has only Third's entry, at page 9.
    ASSERT_EQ(facts.outlines.size(), 1);
    ASSERT_EQ(facts.outlines[0].kids.size(), 4);
    EXPECT_EQ(facts.outlines[0].kids[3].title, QStringLiteral("Office"));
    EXPECT_EQ(facts.outlines[0].kids[3].page, 8);
    ASSERT_EQ(facts.outlines[0].kids[3].kids.size(), 1);
    EXPECT_EQ(facts.outlines[0].kids[3].kids[0].page, 9);
}

TEST_F(ShelfPdfTest, CancelDuringABookFinishesItWritesNothingAndEndsTheWindow)
{
    const ExportNode tree = shelfNode({folder(
        QStringLiteral("A1 Tools"), QStringLiteral("Tools"),
        {folder(QStringLiteral("A1 Tools/Office"), QStringLiteral("Office"),
                {folder(QStringLiteral("A1 Tools/Office/Books"), QStringLiteral("Books"),
                        {book("A1 Tools", "Office", "One", 2), book("A1 Tools", "Office", "Two", 2),
                         book("A1 Tools", "Office", "Three", 2)})})})});
    // Loads the English program texts, so the window's closing status can be compared word for
    // word.
    ASSERT_TRUE(app.LangTexts.load(test::kBuiltProgram + QStringLiteral("/lang/EN/program.xml")));
    // The window says what the shelf keeps: the PDF it had, or none.
    const std::pair<QByteArray, QString> cases[] = {
        {"earlier", QStringLiteral("Cancelled: no new PDF of the bookshelf was written; the one it "
                                   "had is kept as it was.")},
        {"", QStringLiteral("Cancelled: no PDF of the bookshelf was written.")},
    };
    // An empty first member means the shelf starts with no PDF at all. Otherwise its bytes stand
    // as the PDF written before.
    for (const auto &[earlier, says] : cases) {
        SCOPED_TRACE(earlier.toStdString());
        RecordingProgress window;
        if (earlier.isEmpty())
            QFile::remove(pdf());
        else
            test::writeFile(pdf(), earlier);
        // The cancel is set while the status for Two is shown. Two still finishes, so booksDone
        // and the bar stop at 2, and Three is never started.
        window.onStatus = [this](const QString &text) {
            if (text == QLatin1String("Adding Two"))
                app.cancel.cancel();
        };
        const ShelfPdfResult result = exportBookshelfPDF(app, tree, window, m_options);
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.booksDone, 2);
        EXPECT_EQ(window.value(), 2);
        EXPECT_FALSE(window.statuses.contains(QStringLiteral("Adding Three")));
        // The last status tells whether an earlier PDF was kept, and it matches the case.
        EXPECT_EQ(window.statuses.last(), says);
        // The window ends with OK, which opens no folder.
        EXPECT_TRUE(window.finished);
        EXPECT_TRUE(window.resultFolder.isEmpty());
        // After the run both the cancel flag and the running state are reset, so the next case in
        // the loop starts clean.
        EXPECT_FALSE(app.cancel.CancelFlag());
        EXPECT_FALSE(app.cancel.isRunning());
        // The file is present only in the case that had one, and the later check shows it
        // unchanged.
        EXPECT_EQ(QFileInfo::exists(pdf()), !earlier.isEmpty());
        if (!earlier.isEmpty()) {
            EXPECT_EQ(test::readFile(pdf()), earlier);
        }
    }
}

// A Cancel while the file is written: the window says OK only once the
// writing is let go of, its temporary files included.
TEST_F(ShelfPdfTest, ACancelWhileTheFileIsWrittenEndsTheWritingBeforeTheWindowSaysOk)
{
    const ExportNode tree = shelfNode(
        {folder(QStringLiteral("A1 Tools"), QStringLiteral("Tools"),
                {folder(QStringLiteral("A1 Tools/Office"), QStringLiteral("Office"),
                        {folder(QStringLiteral("A1 Tools/Office/Books"), QStringLiteral("Books"),
                                {book("A1 Tools", "Office", "One", 2),
                                 book("A1 Tools", "Office", "Two", 2)})})})});
    test::writeFile(pdf(), "earlier");
    // Lists the shelf's files, hidden ones included, at the moment finish is called. A temporary
    // file still open then would show up in the list.
    struct FinishWatch : RecordingProgress {
        void finish() override
        {
            RecordingProgress::finish();
            filesAtFinish = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        }
        QString folder;
        QStringList filesAtFinish;
    } watched;
    watched.folder = shelf();
    // The bar counts both passes: at 3 the first book has been written.
    watched.onValue = [this](int value) {
        if (value == 3)
            app.cancel.cancel();
    };

    const ShelfPdfResult result = exportBookshelfPDF(app, tree, watched, m_options);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(watched.finished);
    // Only the options file and the earlier PDF remain at finish; the book folders are not listed
    // because only files are asked for.
    EXPECT_EQ(watched.filesAtFinish,
              (QStringList{QStringLiteral("options.xml"), QStringLiteral("qframes.pdf")}));
    EXPECT_EQ(test::readFile(pdf()), QByteArray("earlier"));
    EXPECT_FALSE(app.cancel.isRunning());
}

TEST_F(ShelfPdfTest, AFailedBookEndsThereAndTheNextFollowsAtTheRightPage)
{
    // Saved first with no pages so the lab can be reopened below by its tag. The second page then
    // names pic02.jpg, which is never created in the book folder.
    ExportNode broken = book("A1 Tools", "Office", "Broken", 0);
    {
        clsLab lab(app, &m_options);
        QString tag = broken.tag;
        ASSERT_TRUE(lab.SetLabelsByTag(tag, shelf() + QLatin1Char('/')));
        for (int page = 1; page <= 3; ++page) {
            lab.SlideIndex = lab.MaxCount();
            ASSERT_TRUE(lab.NextSlideNoSave());
            lab.setCurrentTitle(QStringLiteral("Broken %1").arg(page));
            lab.setCurrentPic(page == 2 ? QStringLiteral("pic02.jpg") : QStringLiteral("[Empty]"));
        }
        ASSERT_TRUE(lab.LabToXMLFile());
    }
    // Saving the book reports the missing picture. Clearing here leaves only the run's own
    // messages to count.
    reporter.messages.clear(); // the book file names a picture it lacks
    const ExportNode tree = shelfNode({folder(
        QStringLiteral("A1 Tools"), QStringLiteral("Tools"),
        {folder(QStringLiteral("A1 Tools/Office"), QStringLiteral("Office"),
                {folder(QStringLiteral("A1 Tools/Office/Books"), QStringLiteral("Books"),
                        {broken, book("A1 Tools", "Office", "After", 1)})})})});

    const ShelfPdfResult result = exportBookshelfPDF(app, tree, progress, m_options);
    // The failed book does not stop the run. The PDF is written with exactly one message, which
    // names the picture.
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.booksFailed, 1);
    ASSERT_EQ(reporter.messages.size(), 1) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("Add Book to PDF: ")));
    EXPECT_TRUE(reporter.messages[0].text.contains(QStringLiteral("pic02.jpg")));

    // Broken: title page 4, its pages 5 and 6 (the second one failed after
    // its page was made); After: title page 7, page 8.
    const test::PdfFacts facts = test::inspectPdf(pdf());
    ASSERT_EQ(facts.pages, 8);
    // value() yields an empty entry when one is absent, so a short outline fails the ASSERT below
    // instead of indexing out of range.
    const test::PdfOutlineFacts &office = facts.outlines.value(0).kids.value(1);
    ASSERT_EQ(office.kids.size(), 2);
    // The book ended before its entry's folding was set, so its entry stays open, unlike the
    // closed entries in the worked example.
    EXPECT_TRUE(office.kids[0].open); // its folding was never set
    EXPECT_EQ(office.kids[1].title, QStringLiteral("After"));
    EXPECT_EQ(office.kids[1].page, 7);
    EXPECT_EQ(office.kids[1].kids.value(0).page, 8);
    // Office's list gives the pages the books really begin on.
    EXPECT_EQ(numbersOnPage(facts.pageTexts.value(2), {QStringLiteral("Broken"), QStringLiteral("After")}),
              (QMap<QString, int>{{QStringLiteral("Broken"), 4}, {QStringLiteral("After"), 7}}))
        << facts.pageTexts.value(2).toStdString();
}

TEST_F(ShelfPdfTest, ABookFileThatDoesNotReadKeepsTheEarlierPdf)
{
    // The book is made valid, then its qframe.xml is cut off mid-element. Unlike a picture failing
    // inside a book, a book file that cannot be read leaves no PDF written.
    const ExportNode broken = book("A1 Tools", "Office", "Broken", 2);
    test::writeFile(broken.tag + QStringLiteral("/qframe.xml"), "<quillframe><pages><page>");
    const ExportNode tree = shelfNode({folder(
        QStringLiteral("A1 Tools"), QStringLiteral("Tools"),
        {folder(QStringLiteral("A1 Tools/Office"), QStringLiteral("Office"),
                {folder(QStringLiteral("A1 Tools/Office/Books"), QStringLiteral("Books"),
                        {book("A1 Tools", "Office", "Before", 1), broken})})})});
    test::writeFile(pdf(), "earlier");
    reporter.messages.clear();

    const ShelfPdfResult result = exportBookshelfPDF(app, tree, progress, m_options);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.booksFailed, 1);
    EXPECT_TRUE(progress.finished);
    EXPECT_FALSE(app.cancel.isRunning());
    EXPECT_TRUE(reporter.texts().join('\n').contains(QStringLiteral("Add Book to PDF: ")))
        << reporter.texts().join('\n').toStdString();
    // The earlier file keeps its exact bytes.
    EXPECT_EQ(test::readFile(pdf()), QByteArray("earlier"));
}

TEST_F(ShelfPdfTest, AWriteTheDiskRefusesShowsItsDescriptionAloneAndLeavesOnlyTheEarlierPdf)
{
    const ExportNode tree = shelfNode({folder(
        QStringLiteral("A1 Tools"), QStringLiteral("Tools"),
        {folder(QStringLiteral("A1 Tools/Office"), QStringLiteral("Office"),
                {folder(QStringLiteral("A1 Tools/Office/Books"), QStringLiteral("Books"),
                        {book("A1 Tools", "Office", "Only", 2)})})})});
    test::writeFile(pdf(), "earlier");
    // What a killed run left beside the file goes too.
    const QString leftover = FileSys::join(
        shelf(), QStringLiteral(".qfm-%1-qframes.pdf.a1b2c3").arg(test::endedProcessId()));
    test::writeFile(leftover, "half a PDF");
    reporter.messages.clear();

    ShelfPdfResult result;
    {
        // While full lives, writes above its size limit are expected to be refused. The block ends
        // it before the checks read any files.
        const test::FileSizeLimit full(2000);
        ASSERT_TRUE(full.active());
        result = exportBookshelfPDF(app, tree, progress, m_options);
    }
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(progress.finished);
    ASSERT_EQ(reporter.messages.size(), 1) << reporter.texts().join('\n').toStdString();
    // The one message is the disk's own description naming the PDF path, without the "PDF
    // Bookshelf" prefix the other failures carry.
    EXPECT_FALSE(reporter.messages[0].text.startsWith(QStringLiteral("PDF Bookshelf")))
        << reporter.messages[0].text.toStdString();
    EXPECT_TRUE(reporter.messages[0].text.contains(pdf())) << reporter.messages[0].text.toStdString();
    EXPECT_EQ(test::readFile(pdf()), QByteArray("earlier"));
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

// Books changed once the counting pass is over: the numbers it laid out
// are no longer where the pages begin, so no file is written, also when
// the changes make up for each other in the number of pages.
TEST_F(ShelfPdfTest, BooksChangedBetweenTheTwoPassesWriteNothing)
{
    // first and second are the page counts that First and Second have when the writing pass finds
    // them; paragraphs is First's paragraphs per page.
    struct Change {
        const char *what;
        // Pages of First and Second, and First's paragraphs a page, as the
        // writing pass finds them.
        int first, second, paragraphs;
    };
    // Before the change: First 2, Middle 1, Second 3. The third case keeps the total at 6 book
    // pages, but Middle and Second move one page later. The second case keeps every count and
    // grows First's pages instead.
    for (const Change &change : {Change{"a book gains a page", 3, 3, 1},
                                 Change{"a page runs on over a page more", 2, 3, 150},
                                 Change{"a book gains a page, a later one loses one", 3, 2, 1}}) {
        SCOPED_TRACE(change.what);
        const ExportNode tree = shelfNode({folder(
            QStringLiteral("A1 Tools"), QStringLiteral("Tools"),
            {folder(QStringLiteral("A1 Tools/Office"), QStringLiteral("Office"),
                    {folder(QStringLiteral("A1 Tools/Office/Books"), QStringLiteral("Books"),
                            {book("A1 Tools", "Office", "First", 2),
                             book("A1 Tools", "Office", "Middle", 1),
                             book("A1 Tools", "Office", "Second", 3)})})})});
        test::writeFile(pdf(), "earlier");
        reporter.messages.clear();
        // The bar counts both passes: at 3 the counting pass is over.
        RecordingProgress changing;
        // Three books over two passes put the maximum at 6. Value 3 ends the layout pass, so the
        // books are rewritten before any is written.
        changing.onValue = [&](int value) {
            if (value != 3)
                return;
            book("A1 Tools", "Office", "First", change.first, QStringLiteral("Book"),
                 change.paragraphs);
            book("A1 Tools", "Office", "Second", change.second);
        };

        const ShelfPdfResult result = exportBookshelfPDF(app, tree, changing, m_options);
        EXPECT_FALSE(result.written);
        EXPECT_TRUE(changing.finished);
        EXPECT_FALSE(app.cancel.isRunning());
        // The only message says the pages changed, and neither the earlier PDF nor a temporary
        // file is touched.
        EXPECT_EQ(reporter.texts(),
                  QStringList{QStringLiteral("PDF Bookshelf: The PDF file was not made: its pages "
                                             "changed while it was written.")});
        EXPECT_EQ(test::readFile(pdf()), QByteArray("earlier"));
        EXPECT_EQ(QDir(shelf()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("options.xml"), QStringLiteral("qframes.pdf")}))
            << "a temporary file was left";
    }
}

TEST_F(ShelfPdfTest, TheTitlePageReadsAnOptionsFileNamedInAnotherCase)
{
    // As a shelf copied from a disk that ignores case may hold it; its pages
    // read that file too.
    ASSERT_TRUE(QFile::rename(FileSys::join(shelf(), QStringLiteral("options.xml")),
                              FileSys::join(shelf(), QStringLiteral("Options.XML"))));
    const ExportNode tree = shelfNode(
        {folder(QStringLiteral("A1 Tools"), QStringLiteral("A1 Tools"),
                {folder(QStringLiteral("A1 Tools/B1 Office"), QStringLiteral("B1 Office"),
                        {folder(QStringLiteral("A1 Tools/B1 Office/Books"), QStringLiteral("Books"),
                                {book("A1 Tools", "B1 Office", "C1 Intro", 1)})})})});

    ASSERT_TRUE(exportBookshelfPDF(app, tree, progress, m_options).written);
    const test::PdfFacts facts = test::inspectPdf(pdf());
    EXPECT_EQ(facts.info.value("Author"), QStringLiteral("Ann Author"));
    const QString title = facts.pageTexts.value(0);
    for (const char *line : {"Everything about tools", "Author: Ann Author",
                             "Copyright: Creative Commons BY 2024 Ann"})
        EXPECT_TRUE(title.contains(QLatin1String(line))) << line;
}

TEST_F(ShelfPdfTest, AShelfWithoutCategoriesWritesNothing)
{
    // A shelf with no categories gives one "PDF Bookshelf: " message and creates no file at all.
    const ShelfPdfResult result = exportBookshelfPDF(app, shelfNode({}), progress, m_options);
    EXPECT_FALSE(result.written);
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("PDF Bookshelf: ")));
    EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(ShelfPdfTest, ContentsGiveThePagesWhereSubcategoriesAndBooksBeginAfterLongTexts)
{
    // Long's two pages run on over several pages each.
    const ExportNode tree = shelfNode({folder(
        QStringLiteral("A1 Tools"), QStringLiteral("Tools"),
        {folder(QStringLiteral("A1 Tools/Office"), QStringLiteral("Office"),
                {folder(QStringLiteral("A1 Tools/Office/Books"), QStringLiteral("Books"),
                        {book("A1 Tools", "Office", "Long", 2, QStringLiteral("Book"), 150),
                         book("A1 Tools", "Office", "Short", 1)})}),
         folder(QStringLiteral("A1 Tools/Misc"), QStringLiteral("Misc"),
                {folder(QStringLiteral("A1 Tools/Misc/Books"), QStringLiteral("Books"),
                        {book("A1 Tools", "Misc", "Later", 1)})})})});

    const ShelfPdfResult result = exportBookshelfPDF(app, tree, progress, m_options);
    ASSERT_TRUE(result.written) << reporter.texts().join('\n').toStdString();
    const test::PdfFacts facts = test::inspectPdf(pdf());
    // Single pages would give Office 3, Long 4–6, Short 7–8, Misc 9, Later 10–11. Long's overflow
    // must push the total past 12.
    ASSERT_GT(facts.pages, 12);

    // Where the outline leads: the page each name begins on.
    QMap<QString, int> begins;
    const test::PdfOutlineFacts &top = facts.outlines.value(0);
    ASSERT_EQ(top.kids.size(), 3);
    // mid(1) skips the title page entry. QMap keeps the names sorted, which the key list below
    // relies on.
    for (const test::PdfOutlineFacts &subcategory : top.kids.mid(1)) {
        begins.insert(subcategory.title, subcategory.page);
        for (const test::PdfOutlineFacts &book : subcategory.kids)
            begins.insert(book.title, book.page);
    }
    ASSERT_EQ(begins.keys(), (QStringList{QStringLiteral("Later"), QStringLiteral("Long"),
                                          QStringLiteral("Misc"), QStringLiteral("Office"),
                                          QStringLiteral("Short")}));
    // Short and Misc begin well after the pages made before them.
    EXPECT_GT(begins[QStringLiteral("Short")], 8);
    // The page an entry leads to carries its own footer, and the name is the first word on that
    // page.
    for (auto name = begins.cbegin(); name != begins.cend(); ++name) {
        const QString page = facts.pageTexts.value(name.value() - 1);
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of %2").arg(name.value()).arg(facts.pages)))
            << name.key().toStdString();
        EXPECT_EQ(page.simplified().split(QLatin1Char(' ')).value(0), name.key());
    }

    const QStringList subcategories = {QStringLiteral("Office"), QStringLiteral("Misc")};
    // The contents on page 2 and each subcategory's list must give exactly the pages the outline
    // leads to.
    EXPECT_EQ(numbersOnPage(facts.pageTexts.value(1), subcategories),
              (QMap<QString, int>{{QStringLiteral("Office"), begins[QStringLiteral("Office")]},
                                  {QStringLiteral("Misc"), begins[QStringLiteral("Misc")]}}))
        << facts.pageTexts.value(1).toStdString();
    const QStringList books = {QStringLiteral("Long"), QStringLiteral("Short"), QStringLiteral("Later")};
    EXPECT_EQ(numbersOnPage(facts.pageTexts.value(begins[QStringLiteral("Office")] - 1), books),
              (QMap<QString, int>{{QStringLiteral("Long"), begins[QStringLiteral("Long")]},
                                  {QStringLiteral("Short"), begins[QStringLiteral("Short")]}}));
    EXPECT_EQ(numbersOnPage(facts.pageTexts.value(begins[QStringLiteral("Misc")] - 1), books),
              (QMap<QString, int>{{QStringLiteral("Later"), begins[QStringLiteral("Later")]}}));
}

TEST_F(ShelfPdfTest, ListsLongerThanTheirPageGoOnToTheNextPagesWithTheRightNumbers)
{
    // 60 subcategories in two categories; the first lists 40 books.
    QList<ExportNode> firstBooks;
    for (int b = 1; b <= 40; ++b)
        firstBooks << book("A1 Tools", "Sub01", QStringLiteral("Book%1").arg(b, 2, 10, QLatin1Char('0')), 0);
    QList<ExportNode> categories;
    for (int c = 0; c < 2; ++c) {
        const QString category = QStringLiteral("A%1 Tools").arg(c + 1);
        QList<ExportNode> subcategories;
        for (int s = 1; s <= 30; ++s) {
            // Subcategory numbers run on across categories: c = 1, s = 1 gives "Sub31".
            const QString name = QStringLiteral("Sub%1").arg(c * 30 + s, 2, 10, QLatin1Char('0'));
            const QString path = category + QLatin1Char('/') + name;
            subcategories << folder(path, name,
                                    {folder(path + QStringLiteral("/Books"), QStringLiteral("Books"),
                                            c == 0 && s == 1 ? firstBooks : QList<ExportNode>{})});
        }
        categories << folder(category, category, subcategories);
    }

    const ShelfPdfResult result = exportBookshelfPDF(app, shelfNode(categories), progress, m_options);
    ASSERT_TRUE(result.written) << reporter.texts().join('\n').toStdString();
    const test::PdfFacts facts = test::inspectPdf(pdf());

    // Where the outline leads: the page each subcategory and book begins on.
    QMap<QString, int> begins;
    for (const test::PdfOutlineFacts &subcategory : facts.outlines.value(0).kids.mid(1)) {
        begins.insert(subcategory.title, subcategory.page);
        for (const test::PdfOutlineFacts &entry : subcategory.kids)
            begins.insert(entry.title, entry.page);
    }
    // 60 subcategories plus 40 books, each with a distinct title.
    ASSERT_EQ(begins.size(), 100);
    QStringList subcategories, books;
    for (const QString &name : begins.keys())
        (name.startsWith(QLatin1String("Sub")) ? subcategories : books) << name;

    // The contents run from page 2 up to the first subcategory's page, the
    // first subcategory's list up to the page of its first book; each page
    // is numbered, and every entry is listed once with its page.
    const auto listed = [&](int from, int to, const QStringList &names) {
        QMap<QString, int> numbers;
        for (int page = from; page < to; ++page) {
            const QString text = facts.pageTexts.value(page - 1);
            EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(facts.pages)))
                << page;
            numbers.insert(numbersOnPage(text, names));
        }
        return numbers;
    };
    const int firstSubcategory = begins.value(QStringLiteral("Sub01"));
    // Above 3 means the 60-line contents ran on past page 2.
    EXPECT_GT(firstSubcategory, 3) << "the contents took one page";
    QMap<QString, int> expected;
    for (const QString &name : subcategories)
        expected.insert(name, begins.value(name));
    EXPECT_EQ(listed(2, firstSubcategory, subcategories), expected);

    const int firstBook = begins.value(QStringLiteral("Book01"));
    // Sub01's 40-line list takes more than its own page, yet each book is still found with its
    // page on the following pages.
    EXPECT_GT(firstBook, firstSubcategory + 1) << "the book list took one page";
    expected.clear();
    for (const QString &name : books)
        expected.insert(name, begins.value(name));
    EXPECT_EQ(listed(firstSubcategory, firstBook, books), expected);
}

} // namespace
} // namespace qfm
