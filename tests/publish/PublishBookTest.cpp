// Publishing a book into a temporary shelf: the book's files, its pages,
// the shelf's support files and feedback form, the final copy.
#include "publish/PublishBook.h"

#include "PublishTestSupport.h"
#include "book/clsLab.h"
#include "platform/fs/FileSys.h"
#include "publish/PublishBookOnShelf.h"
#include "publish/ShelfOptions.h"
#include "publish/XSLTTransform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qfm {
namespace {

// Bytes that a text routine would change: a CR LF, bytes that are not
// UTF-8, and a path that the final-book rewrite looks for.
const char kGifBytes[] = "GIF89a\x01\x00\x01\x00\x80\xff\r\n../../../../\xc3\x28\x00\x3b";
// sizeof counts the literal's terminating NUL; subtracting one drops only that byte, and the
// embedded zero byte stays because the length is passed explicitly.
const QByteArray kGif(kGifBytes, sizeof kGifBytes - 1);
// A support page four folders above the shelf; a book in an ordinary folder receives it unchanged.
const QByteArray kLinks = "<a href=\"../../../../index.htm\">Shelf</a>\r\n";
// The same page with one more level, as it must read from a book's final/ subfolder, which lies
// one folder deeper.
const QByteArray kDeeperLinks = "<a href=\"../../../../../index.htm\">Shelf</a>\r\n";

// %1 is replaced by setFeedbackOption; the shelf name carries an ampersand, quotes and angle
// brackets escaped for XML, so the feedback test can check they are escaped again for an HTML
// attribute.
const QByteArray kOptions =
    "<?xml version=\"1.0\"?>\n<options><feedback>%1</feedback>"
    "<bookshelfName>Kilns &amp; \"Glazes\" &lt;1&gt;</bookshelfName></options>\n";

// Each test starts with a shelf holding two templates and a feedback form from the test data, the
// logo and links support files, feedback turned on, and the settings the credit line reads.
class PublishBookTest : public test::PublishTest {
  protected:
    PublishBookTest()
    {
        for (const char *name : {"qfx_slide.xsl", "qfx_qframe.xsl", "feedback.htm"})
            write(QStringLiteral("shelf/") + QLatin1String(name),
                  test::readFile(test::testDataPath(QStringLiteral("publish/publish-book/") +
                                                    QLatin1String(name))));
        // Feedback is on unless a test calls setFeedbackOption again before making its book.
        setFeedbackOption("True");
        // The support files are written under their shelf names; the tests find them in each book
        // as logo.gif and links.htm.
        write(QStringLiteral("shelf/CP_logo.gif"), kGif);
        write(QStringLiteral("shelf/cp_links.htm"), kLinks);
        app.AppName = QStringLiteral("Quillframe Maker");
        app.settings.QFMNoticeFlag = true;
        app.settings.siteURL = QStringLiteral("https://quillframe.example/");
    }

    // The whole options.xml is rewritten, so any other option written earlier is lost; kOptions is
    // copied first because replace changes the array in place.
    void setFeedbackOption(const QByteArray &value)
    {
        write(QStringLiteral("shelf/options.xml"), QByteArray(kOptions).replace("%1", value));
    }

    // The trailing slash lets callers append file names directly and serves as the book's TopDir.
    QString shelf() const { return path(QStringLiteral("shelf")) + QLatin1Char('/'); }

    /// A book of three pages on the shelf, its folder made, nothing written.
    clsLab makeBook(const QString &name, const QString &version = QString())
    {
        // The book gets a pointer to the fixture's m_options, which lives as long as the test,
        // while every book is a local of that test.
        clsLab book(app, &m_options);
        book.TopDir = shelf();
        // Type and category become the folders between shelf and book: the CopyFinal tests write
        // the same book's files under shelf/A1 Crafts/B1 Pottery/Books/Intro.
        book.LabType = QStringLiteral("A1 Crafts");
        book.LabCategory = QStringLiteral("B1 Pottery");
        book.CurrentFormat = QStringLiteral("Book");
        book.LabName = name;
        book.Version = version;
        // Only the folder is made, so a test that expects nothing written starts from an empty
        // folder.
        QDir().mkpath(book.labPath());
        for (int page = 1; page <= 3; ++page) {
            // Setting SlideIndex to MaxCount before each NextSlideNoSave appends after the last
            // page, so three passes give pages 1 to 3 with their own text and title.
            book.SlideIndex = book.MaxCount();
            // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be
            // used in a function that returns a book.
            EXPECT_TRUE(book.NextSlideNoSave());
            book.setCurrentText(QStringLiteral("<p>Page %1 &amp; more</p>").arg(page));
            book.setCurrentTitle(QStringLiteral("Page %1").arg(page));
        }
        return book;
    }

    // labPath ends with a separator, so a name such as final/links.htm reaches into the book's
    // subfolders.
    static QByteArray bookFile(const clsLab &book, const QString &name)
    {
        return test::readFile(book.labPath() + name);
    }

    ShelfOptionsSnapshot m_options;
};

// The book name holds quotes and a tag, so the form's title field shows the escaping of the book's
// own name as well as the shelf name.
TEST_F(PublishBookTest, WritesBookFilesPagesSupportFilesAndAnEscapedFeedbackForm)
{
    clsLab book = makeBook(QStringLiteral("Glazes \"<b>\""));
    ASSERT_TRUE(WriteLab2(app, book));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // Three pages give four slides because feedback is on; slide04 is the form.
    EXPECT_EQ(filesBelow(book.labPath()),
              (QStringList{"links.htm", "logo.gif", "qframe.htm", "qframe.txt", "qframe.xml",
                           "slide01.htm", "slide02.htm", "slide03.htm", "slide04.htm"}));
    // Byte equality proves the CR LF, the non-UTF-8 bytes and the ../ path in the GIF came through
    // untouched, and the links page was copied as is.
    EXPECT_EQ(bookFile(book, QStringLiteral("logo.gif")), kGif);
    EXPECT_EQ(bookFile(book, QStringLiteral("links.htm")), kLinks);

    const QByteArray feedback = bookFile(book, QStringLiteral("slide04.htm"));
    EXPECT_TRUE(feedback.contains("<h1>Quillframe Tutorial Feedback Form</h1>"));
    // The shelf name decoded from XML is escaped again for the attribute: & becomes &amp;, quotes
    // &quot;, brackets &lt; and &gt;.
    EXPECT_TRUE(feedback.contains("<input type=\"hidden\" name=\"bookshelfName\" "
                                  "value=\"Kilns &amp; &quot;Glazes&quot; &lt;1&gt;\">\r\n"));
    EXPECT_TRUE(feedback.contains("<input type=\"hidden\" name=\"category\" value=\"A1 Crafts\">"));
    // The last hidden field sits right before the form's only </form>, so the fields are inserted
    // inside the form and no second end is added.
    EXPECT_TRUE(feedback.contains("<input type=\"hidden\" name=\"title\" value=\"Glazes "
                                  "&quot;&lt;b&gt;&quot;\">\r\n</form>"));
    EXPECT_EQ(feedback.count("</form>"), 1);

    // The pages carry the credit with double-quoted attributes, while CreditLine returns single
    // quotes, so the comparison uses the pages' form; the link is the site from the settings.
    const QByteArray credit = "<div class=\"cp\">Created with <a class=\"cpa\" "
                              "href=\"https://quillframe.example/\" target=\"_top\">Quillframe "
                              "Maker</a></div>";
    // On a draft page the credit sits in the foot div with an empty data-web; on qframe.htm it
    // ends just before </body>.
    EXPECT_TRUE(bookFile(book, QStringLiteral("slide01.htm"))
                    .contains("<div class=\"foot\" data-web=\"\">" + credit + "</div>"));
    EXPECT_TRUE(bookFile(book, QStringLiteral("qframe.htm")).contains(credit + "</body>"));
    EXPECT_TRUE(bookFile(book, QStringLiteral("slide02.htm")).contains("<p>Page 2 &amp; more</p>"));

    // Publishing one book leaves the shelf's contents alone.
    EXPECT_FALSE(QFile::exists(shelf() + QStringLiteral("qframetoc.xml")));
    EXPECT_FALSE(QFile::exists(shelf() + QStringLiteral("qframe_urls.js")));
}

// A book folder from someone else, whose book file, a page and a support
// file are links to files outside the shelf: publishing replaces each link
// with the book's own file and leaves the files outside as they were.
TEST_F(PublishBookTest, LinksInTheBookFolderAreReplacedNotWrittenThrough)
{
    clsLab book = makeBook(QStringLiteral("Hostile"));
    // Both the book's own files and a shelf support file are made links, covering each kind of
    // file publishing writes.
    const QStringList linked{"qframe.xml", "slide02.htm", "links.htm", "qframe.txt"};
    for (const QString &name : linked) {
        const QString outside = write(QStringLiteral("elsewhere/") + name, "outside " + name.toUtf8());
        // The book folder already exists from makeBook, so the link can be created in it.
        ASSERT_TRUE(QFile::link(outside, book.labPath() + name)) << name.toStdString();
    }
    ASSERT_TRUE(WriteLab2(app, book));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    for (const QString &name : linked) {
        SCOPED_TRACE(name.toStdString());
        // Every outside target keeps its bytes and the book path becomes a regular file, so the
        // write replaced the link instead of following it.
        EXPECT_EQ(read(QStringLiteral("elsewhere/") + name), "outside " + name.toUtf8());
        const QFileInfo info(book.labPath() + name);
        EXPECT_FALSE(info.isSymLink());
        EXPECT_TRUE(info.isFile());
    }
    EXPECT_TRUE(bookFile(book, QStringLiteral("slide02.htm")).contains("<p>Page 2 &amp; more</p>"));
    // The replaced book file holds the book's own text, not the outside file's.
    EXPECT_TRUE(bookFile(book, QStringLiteral("qframe.xml")).contains("Page 3"));
    EXPECT_EQ(bookFile(book, QStringLiteral("links.htm")), kLinks);
}

TEST_F(PublishBookTest, OnlyTheVersionFinalGoesToTheFinalFolder)
{
    struct Case {
        const char *version;
        const char *pageFolder;
        const char *web;
    };
    // Only the exact lowercase version final publishes into final/ with data-web final; Final and
    // draft publish in the book folder with an empty data-web.
    const Case cases[] = {{"final", "final/", "final"}, {"Final", "", ""}, {"draft", "", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        clsLab book =
            makeBook(QStringLiteral("Book ") + QLatin1String(c.version), QLatin1String(c.version));
        ASSERT_TRUE(WriteLab2(app, book));
        const QByteArray slide = bookFile(book, QLatin1String(c.pageFolder) + "slide01.htm");
        EXPECT_TRUE(slide.contains(QByteArray("data-web=\"") + c.web + '"')) << slide.data();
        // Both existence checks together show the pages went to exactly one of the two folders.
        EXPECT_EQ(QFile::exists(book.labPath() + QStringLiteral("final/slide01.htm")),
                  QByteArray(c.pageFolder) == "final/");
        EXPECT_EQ(QFile::exists(book.labPath() + QStringLiteral("slide01.htm")),
                  QByteArray(c.pageFolder).isEmpty());
    }
}

TEST_F(PublishBookTest, SupportFilesGetDeeperPathsOnlyInAFolderNamedFinal)
{
    // Here the book's folder name is varied and the version left empty: only a folder named
    // exactly final gets the deeper links, while finalists and Final keep the shelf's links; the
    // GIF is copied unchanged in every case.
    const std::pair<const char *, QByteArray> cases[] = {
        {"final", kDeeperLinks}, {"finalists", kLinks}, {"Final", kLinks}};
    for (const auto &[name, links] : cases) {
        SCOPED_TRACE(name);
        clsLab book = makeBook(QLatin1String(name));
        ASSERT_TRUE(WriteLab2(app, book));
        EXPECT_EQ(bookFile(book, QStringLiteral("links.htm")), links);
        EXPECT_EQ(bookFile(book, QStringLiteral("logo.gif")), kGif);
    }
}

TEST_F(PublishBookTest, FinalCopyGetsSupportFilesThatReachTheShelfFromItsFolder)
{
    // As regeneration makes a final copy: the draft, then the copy of its
    // files, then the final pages.
    clsLab book = makeBook(QStringLiteral("Glazes"));
    ASSERT_TRUE(WriteLab2(app, book));
    // CopyFinal copies the draft's files into final/, and the version switch then makes WriteLab2
    // write the final pages there.
    ASSERT_TRUE(CopyFinal(app, book));
    book.Version = QStringLiteral("final");
    ASSERT_TRUE(WriteLab2(app, book));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(bookFile(book, QStringLiteral("final/links.htm")), kDeeperLinks);
    EXPECT_EQ(bookFile(book, QStringLiteral("final/logo.gif")), kGif);
    // The draft pages beside the book's own copies stay as they were.
    EXPECT_EQ(bookFile(book, QStringLiteral("links.htm")), kLinks);

    // A final book published without an earlier copy gets them too.
    clsLab direct = makeBook(QStringLiteral("Kilns"), QStringLiteral("final"));
    // Without CopyFinal the final/ folder still gets the deeper links page.
    ASSERT_TRUE(WriteLab2(app, direct));
    EXPECT_EQ(bookFile(direct, QStringLiteral("final/links.htm")), kDeeperLinks);
}

TEST_F(PublishBookTest, FeedbackSlideFollowsTheShelfOption)
{
    // True, 1 and true turn the feedback slide on; False, 0 and an empty value turn it off, while
    // slide03 is written either way.
    const std::pair<const char *, bool> cases[] = {{"True", true},   {"1", true},  {"true", true},
                                                   {"False", false}, {"0", false}, {"", false}};
    for (const auto &[value, withFeedback] : cases) {
        SCOPED_TRACE(value);
        setFeedbackOption(value);
        // Each round uses its own book name, so a slide04 left from an earlier round cannot
        // satisfy a later check.
        clsLab book = makeBook(QStringLiteral("Option ") + QLatin1String(value));
        ASSERT_TRUE(WriteLab2(app, book));
        EXPECT_TRUE(QFile::exists(book.labPath() + QStringLiteral("slide03.htm")));
        EXPECT_EQ(QFile::exists(book.labPath() + QStringLiteral("slide04.htm")), withFeedback);
    }

    // Without the form there is nothing to show, whatever the option says.
    setFeedbackOption("True");
    // With the shelf's form gone no slide04 is written, though the option still says True.
    QFile::remove(shelf() + QStringLiteral("feedback.htm"));
    clsLab book = makeBook(QStringLiteral("No form"));
    ASSERT_TRUE(WriteLab2(app, book));
    EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("slide04.htm")));
}

TEST_F(PublishBookTest, AnUnreadableFeedbackOptionStopsBeforeThePages)
{
    setFeedbackOption("maybe");
    clsLab book = makeBook(QStringLiteral("Intro"));
    // An option value that is neither true nor false fails the publish with exactly one WriteLab
    // Error message.
    EXPECT_FALSE(WriteLab2(app, book));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages.first().text.startsWith(QStringLiteral("WriteLab Error: ")));
    // The steps before it stay done.
    EXPECT_TRUE(QFile::exists(book.labPath() + QStringLiteral("qframe.xml")));
    // The book file and logo written before the option was read remain; no page was written.
    EXPECT_TRUE(QFile::exists(book.labPath() + QStringLiteral("logo.gif")));
    EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("slide01.htm")));
}

TEST_F(PublishBookTest, CreditLineIsEmptyWithoutTheNoticeSetting)
{
    app.settings.QFMNoticeFlag = false;
    // With the notice setting off the credit is an empty cp div, and the pages carry that div
    // without the text.
    EXPECT_EQ(CreditLine(app), QStringLiteral("<div class='cp'></div>"));
    clsLab book = makeBook(QStringLiteral("Intro"));
    ASSERT_TRUE(WriteLab2(app, book));
    const QByteArray slide = bookFile(book, QStringLiteral("slide01.htm"));
    EXPECT_TRUE(slide.contains("<div class=\"cp\"></div>"));
    EXPECT_FALSE(slide.contains("Created with"));
}

TEST_F(PublishBookTest, CreditLineEscapesTheSiteAndTheName)
{
    app.AppName = QStringLiteral("Q & <A>");
    app.settings.siteURL = QStringLiteral("https://x.example/?a='b'&c");
    // In the link, single quotes become &#39; and & becomes &amp;; in the name, & and the angle
    // brackets are escaped as well.
    EXPECT_EQ(CreditLine(app),
              QStringLiteral("<div class='cp'>Created with <a class='cpa' "
                             "href='https://x.example/?a=&#39;b&#39;&amp;c' target='_top'>Q &amp; "
                             "&lt;A&gt;</a></div>"));
}

TEST_F(PublishBookTest, ATemplateMissingFromTheLibraryStopsBeforeAnythingIsWritten)
{
    QFile::remove(shelf() + QStringLiteral("qfx_slide.xsl"));
    // The options now name a template that is not in the library, and the shelf's own slide
    // template is removed too.
    write(QStringLiteral("shelf/options.xml"),
          "<?xml version=\"1.0\"?>\n<options><templateName>Nowhere</templateName></options>\n");
    clsLab book = makeBook(QStringLiteral("Intro"));
    EXPECT_FALSE(WriteLab2(app, book));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages.first().text.startsWith(QStringLiteral("WriteLab Error: ")));
    // The book folder stays empty, so the failure is found before any book file or support file is
    // written.
    EXPECT_TRUE(filesBelow(book.labPath()).isEmpty());
}

// A run that may stop the book (a shelf's regeneration) writes the book
// file only once the pages are made, from the text it will hold: when the
// book file cannot be written then, no page is, and the book stays as it was.
TEST_F(PublishBookTest, AStoppableRunWritesNoPageWhenItsBookFileCannotBeWritten)
{
    struct Case {
        const char *what;
        /// Done between the pages' making and their writing.
        void (*meanwhile)(const clsLab &book);
        /// The book file afterwards, when it is not the book's own.
        QByteArray bookFile;
    };
    // The first case makes qframe.txt unwritable by putting a folder in its place; the second
    // changes qframe.xml under the run, and the run must leave that other content in place.
    const Case cases[] = {
        {"the book text's name is taken by a folder",
         [](const clsLab &book) {
             ASSERT_TRUE(QFile::remove(book.labPath() + QStringLiteral("qframe.txt")));
             ASSERT_TRUE(QDir().mkdir(book.labPath() + QStringLiteral("qframe.txt")));
         },
         {}},
        {"another program changed the book file",
         [](const clsLab &book) {
             test::writeFile(book.labPath() + QStringLiteral("qframe.xml"), "<qframe>theirs</qframe>");
         },
         "<qframe>theirs</qframe>"},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clsLab book = makeBook(QStringLiteral("Book %1").arg(++number));
        // A first full publish gives every page a file time to compare against.
        ASSERT_TRUE(WriteLab2(app, book));
        // Page 2 is given new text, so a page written by the failing run would show "rewritten".
        book.SlideIndex = 2;
        book.setCurrentText(QStringLiteral("<p>Page 2, rewritten</p>"));
        const QString folder = book.labPath();
        const auto before = test::filesAndTimesBelow(folder);
        // Cleared, so the later check sees only the failing run's messages.
        reporter.messages.clear();

        // Asked first before the run begins, then between the templates.
        int asked = 0;
        // Returning false means the run is never asked to stop, so stop.stopped stays false and
        // the failure comes from the book file alone; the second ask falls between the templates.
        PageStop stop{[&] {
            if (++asked == 2)
                c.meanwhile(book);
            return false;
        }};
        EXPECT_FALSE(WriteLab2(app, book, nullptr, &stop));
        EXPECT_FALSE(stop.stopped);
        // Without at least two asks the meanwhile step never ran and the checks below would test
        // nothing.
        ASSERT_GE(asked, 2);
        const auto after = test::filesAndTimesBelow(folder);
        for (const QString &page : {QStringLiteral("slide02.htm"), QStringLiteral("qframe.htm"),
                                    QStringLiteral("logo.gif")})
            EXPECT_EQ(after.value(page), before.value(page)) << page.toStdString();
        EXPECT_FALSE(test::readFile(folder + QStringLiteral("slide02.htm")).contains("rewritten"));
        EXPECT_TRUE(reporter.texts().join('\n').contains(QStringLiteral("LabtoXMLFile Error: ")))
            << reporter.texts().join('\n').toStdString();
        // The folder case leaves no content to compare, so only the changed-file case checks
        // qframe.xml.
        if (!c.bookFile.isEmpty()) {
            EXPECT_EQ(test::readFile(folder + QStringLiteral("qframe.xml")), c.bookFile);
        }
    }
}

TEST_F(PublishBookTest, CopyFinalCopiesTheFilesAndReplacesEarlierCopies)
{
    clsLab book = makeBook(QStringLiteral("Intro"));
    write(QStringLiteral("shelf/A1 Crafts/B1 Pottery/Books/Intro/qframe.xml"), "<quillframe/>");
    write(QStringLiteral("shelf/A1 Crafts/B1 Pottery/Books/Intro/pic01.png"), kGif);
    write(QStringLiteral("shelf/A1 Crafts/B1 Pottery/Books/Intro/highres/pic01.png"), kGif);
    write(QStringLiteral("shelf/A1 Crafts/B1 Pottery/Books/Intro/thumbnails/pic01.png"), kGif);

    ASSERT_TRUE(CopyFinal(app, book));
    // Only the book folder's own files are copied; the highres/ and thumbnails/ subfolders do not
    // reach final/.
    EXPECT_EQ(filesBelow(book.labPath() + QStringLiteral("final")),
              (QStringList{"pic01.png", "qframe.xml"}));
    EXPECT_EQ(bookFile(book, QStringLiteral("final/pic01.png")), kGif);

    write(QStringLiteral("shelf/A1 Crafts/B1 Pottery/Books/Intro/qframe.xml"),
          "<quillframe>2</quillframe>");
    // A second copy replaces the earlier one, so final/qframe.xml holds the new content.
    ASSERT_TRUE(CopyFinal(app, book));
    EXPECT_EQ(bookFile(book, QStringLiteral("final/qframe.xml")), "<quillframe>2</quillframe>");
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(PublishBookTest, CopyFinalUsesAFinalFolderThatDiffersInCase)
{
    clsLab book = makeBook(QStringLiteral("Intro"));
    write(QStringLiteral("shelf/A1 Crafts/B1 Pottery/Books/Intro/qframe.xml"), "<quillframe/>");
    QDir().mkpath(book.labPath() + QStringLiteral("Final"));
    ASSERT_TRUE(CopyFinal(app, book));
    // An existing Final folder is reused: no second, lowercase final folder appears.
    EXPECT_EQ(FileSys::subfolderNames(book.labPath()), QStringList{"Final"});
    EXPECT_TRUE(QFile::exists(book.labPath() + QStringLiteral("Final/qframe.xml")));
}

TEST_F(PublishBookTest, CopyFinalReportsAMissingBookFolder)
{
    clsLab book = makeBook(QStringLiteral("Intro"));
    QDir(book.labPath()).removeRecursively();
    EXPECT_FALSE(CopyFinal(app, book));
    ASSERT_EQ(reporter.messages.size(), 1);
    // A missing book folder fails CopyFinal with exactly one CopyFinal Error message.
    EXPECT_TRUE(reporter.messages.first().text.startsWith(QStringLiteral("CopyFinal Error: ")));
}

// A book finished on a shelf that has no contents yet makes them, so that
// its links to the shelf lead somewhere; once the shelf has them, they are
// the shelf's own commands' to make again. A shelf whose templates make no
// search page has its contents all the same; one that lacks a page its
// contents templates make (a rebuild cut short, a template that failed)
// has them made again.
TEST_F(PublishBookTest, FinishingABookMakesTheShelfsContentsOnlyWhenItHasNone)
{
    // A contents template by its lowercase prefix, making contents.htm.
    write(QStringLiteral("shelf/toc_contents.xsl"),
          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
          "<xsl:template match=\"/\"><html><body><p>Contents</p></body></html></xsl:template>"
          "</xsl:stylesheet>");
    // Not a contents template (the prefix is told by its case): no page of
    // its is missing.
    write(QStringLiteral("shelf/TOC_extra.xsl"),
          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
          "<xsl:template match=\"/\"><html><body><p>Extra</p></body></html></xsl:template>"
          "</xsl:stylesheet>");
    clsLab book = makeBook(QStringLiteral("Intro"));
    // On a shelf without contents, finishing the book makes qframetoc.xml, qframe_urls.js and
    // contents.htm; no search page appears because no template makes one.
    ASSERT_TRUE(PublishBookOnShelf(app, book));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    const QStringList contents = {QStringLiteral("qframetoc.xml"),
                                  QStringLiteral("qframe_urls.js"),
                                  QStringLiteral("contents.htm")};
    for (const QString &name : contents)
        ASSERT_TRUE(QFileInfo(shelf() + name).isFile()) << name.toStdString();
    ASSERT_FALSE(QFileInfo::exists(shelf() + QStringLiteral("search.htm")));

    // Files are dated back first, so any rewrite shows as a newer time; the book file must change
    // each time, proving the book itself was published again.
    const auto finishAgain = [&](const QString &text) {
        test::dateFilesBack(shelf());
        const auto before = test::filesAndTimesBelow(shelf());
        book.setCurrentText(text);
        EXPECT_TRUE(PublishBookOnShelf(app, book));
        const auto after = test::filesAndTimesBelow(shelf());
        EXPECT_NE(after.value(QStringLiteral("A1 Crafts/B1 Pottery/Books/Intro/qframe.xml")),
                  before.value(QStringLiteral("A1 Crafts/B1 Pottery/Books/Intro/qframe.xml")));
        // Each map entry pairs a file's bytes with its time; .second is the time.
        return std::pair(before, after);
    };
    {
        const auto [before, after] = finishAgain(QStringLiteral("<p>Page 3, changed</p>"));
        // Times are compared as ISO strings with milliseconds: the contents stay as made while
        // none of them is missing.
        for (const QString &name : contents)
            EXPECT_EQ(after.value(name).second.toString(Qt::ISODateWithMs),
                      before.value(name).second.toString(Qt::ISODateWithMs))
                << name.toStdString() << " was made again";
    }

    // The contents file stays, one of its pages is missing.
    ASSERT_TRUE(QFile::remove(shelf() + QStringLiteral("contents.htm")));
    {
        // Once contents.htm is gone the contents are made again: the page is back and
        // qframetoc.xml has a new time.
        const auto [before, after] = finishAgain(QStringLiteral("<p>Page 3, changed again</p>"));
        EXPECT_TRUE(QFileInfo(shelf() + QStringLiteral("contents.htm")).isFile());
        EXPECT_NE(after.value(QStringLiteral("qframetoc.xml")).second,
                  before.value(QStringLiteral("qframetoc.xml")).second)
            << "the contents were not made again";
        EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    }
}

} // namespace
} // namespace qfm
