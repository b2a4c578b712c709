/*
 * Checks XSLTTransform end to end: a fixture lays out a shelf of templates and a book folder
 * holding a source document, runs the transform with arguments from bookArgs, and inspects the
 * pages written beside the source and the messages the reporter gathered. Each run clears the
 * reporter first, so the messages checked belong to that run alone. The tests cover how templates
 * are picked and pages named, page content and serialisation, parameters, reserved and refused
 * page names, which files a template may read, memory budgets, cancels and stops, and how new
 * pages replace old ones. TemplateCache and CleanXSLTOutput are also driven directly.
 */
#include "publish/XSLTTransform.h"

#include "PublishTestSupport.h"
#include "platform/base/MemoryBudget.h"
#include "platform/fs/FileSys.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qfm {
namespace {

// kOpen and kClose wrap the body of every stylesheet built here; helpers that need another
// namespace cut kOpen's final '>' with left(size() - 1) and add their own declaration and '>'.
const QByteArray kOpen = "<xsl:stylesheet version=\"1.0\" "
                         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
const QByteArray kClose = "</xsl:stylesheet>";
// kCredit is the credit line handed to the transform, with single-quoted attributes;
// kCreditAsWritten is the same markup as it shows up in a written page, with double quotes, so the
// page checks search for the second.
const QString kCredit =
    QStringLiteral("<div class='cp'>Made with <a href='https://example.org/'>Quillframe</a></div>");
const QString kCreditAsWritten = QStringLiteral(
    "<div class=\"cp\">Made with <a href=\"https://example.org/\">Quillframe</a></div>");

/// A template whose result is a small HTML page naming `text`.
QByteArray htmlTemplate(const QByteArray &text)
{
    // The text goes into the page's paragraph, so a test can tell which template made a page by
    // finding the template's own name in it.
    return kOpen + "<xsl:template match=\"/\"><html><head><title>t</title></head><body><p>" + text +
           "</p></body></html></xsl:template>" + kClose;
}

// Fixture over test::PublishTest, whose path, write, read, filesBelow, app and reporter are used
// throughout; shelf is the template folder, and book is the folder that holds both the source and
// the generated pages.
class XSLTTransformTest : public test::PublishTest {
  protected:
    XSLTTransformTest()
    {
        // The book lies five folders below the shelf, and the source is a copy of the test data
        // written there as qframe.xml; bookXml keeps those bytes so tests can seed copies of the
        // book or compare against them.
        shelf = path(QStringLiteral("shelf"));
        book = path(QStringLiteral("shelf/Crafts/Pottery/Books/Glazes"));
        bookXml = test::readFile(test::testDataPath(QStringLiteral("publish/book.xml")));
        write(QStringLiteral("shelf/Crafts/Pottery/Books/Glazes/qframe.xml"), bookXml);
        // The message texts are set so assertions can compare whole message strings; the {01}
        // placeholder takes the template and source in the form onSource builds.
        clsHash &texts = app.LangTexts.table();
        texts.set(QStringLiteral("3126"), QStringLiteral("The source cannot be read."));
        texts.set(QStringLiteral("3128"), QStringLiteral("The template {01} cannot be read."));
        texts.set(QStringLiteral("pubname"), QStringLiteral("Bad page name from {01}."));
        texts.set(QStringLiteral("pubrsvd"), QStringLiteral("Reserved page from {01}."));
    }

    void writeTemplate(const QString &name, const QByteArray &bytes)
    {
        // Templates go straight into the shelf folder, which bookArgs names as the template
        // folder.
        write(QStringLiteral("shelf/") + name, bytes);
    }

    /// The slide template of the test data, optionally giving the first
    /// `file` element a `stem` attribute.
    void writeSlideTemplate(const char *stem = nullptr)
    {
        // The slide template is the one whose result is split into a page per file element;
        // putting a quoted stem in place of its '#none' select changes the name the numbered pages
        // take.
        QByteArray sheet = test::readFile(test::testDataPath(QStringLiteral("publish/slides.xsl")));
        // ASSERT only leaves this helper; the calling test goes on with the failure recorded.
        ASSERT_FALSE(sheet.isEmpty());
        if (stem)
            sheet.replace("select=\"'#none'\"", "select=\"'" + QByteArray(stem) + "'\"");
        writeTemplate(QStringLiteral("qfx_slide.xsl"), sheet);
    }

    XSLTTransformArgs bookArgs() const
    {
        // Designated initialisers name every field the tests rely on; stop, writtenPages and
        // beforeWriting keep their defaults unless a test sets them. Source and output folder are
        // the same, so pages land beside qframe.xml.
        return XSLTTransformArgs{.xmlFileName = QStringLiteral("qframe.xml"),
                                 .templateFolder = shelf,
                                 .templatePrefix = QStringLiteral("qfx_"),
                                 .xmlFolder = book,
                                 .outputFolder = book,
                                 .webMode = QString(),
                                 .creditLine = kCredit,
                                 .pagePerFileElement = true,
                                 .feedback = QString()};
    }

    /// How a message names a template and the document it ran over.
    static QString onSource(const QString &name, const QString &folder,
                            const QString &file = QStringLiteral("qframe.xml"))
    {
        // For example onSource("qfx_a.xsl", book) gives "qfx_a.xsl (" + book + "/qframe.xml)", the
        // form in which messages name a template and its source.
        return name + QStringLiteral(" (") + folder + QLatin1Char('/') + file + QLatin1Char(')');
    }

    Status run(const XSLTTransformArgs &args)
    {
        // Clearing first means a test sees only the messages of its latest run, even when it runs
        // the transform several times.
        reporter.messages.clear();
        return XSLTTransform(app, args);
    }

    /// Runs over the book and expects no message.
    void runClean(const XSLTTransformArgs &args)
    {
        // Status and reporter are checked separately, and a failure prints the status message or
        // every reported text so a failing run explains itself.
        const Status status = run(args);
        EXPECT_TRUE(status) << status.message().toStdString();
        EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    }

    /// Runs over the book with a stop that comes at its tenth question, and
    /// expects the run to end stopped, without a message: a stop is no
    /// failure of the template.
    void runStoppedAtOnce()
    {
        int asked = 0;
        // The lambda counts each question: asks one to nine return false and the tenth returns
        // true. A stop still yields a success status, with stop.stopped set, which is what the
        // three expectations check.
        PageStop stop{[&asked] { return ++asked >= 10; }};
        XSLTTransformArgs args = bookArgs();
        args.stop = &stop;
        EXPECT_TRUE(run(args));
        EXPECT_TRUE(stop.stopped);
        EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    }

    /// The generated pages of the book folder.
    QStringList pages() const
    {
        // filesBelow lists paths relative to the book folder, and tests compare the result with
        // sorted lists, so its order is relied on. Only the source is dropped, so any other file
        // in the folder counts as a page.
        QStringList files = filesBelow(book);
        files.removeAll(QStringLiteral("qframe.xml"));
        return files;
    }

    void removePages() const
    {
        // Each page is removed by its relative path joined to the book folder; the source stays,
        // so the next run starts from the book alone.
        for (const QString &page : pages())
            QFile::remove(book + QLatin1Char('/') + page);
    }

    QString page(const QString &name) const
    {
        // Pages are read as UTF-8, so checks on non-ASCII text compare characters, not bytes.
        return QString::fromUtf8(test::readFile(book + QLatin1Char('/') + name));
    }

    // Absolute paths of the template folder and of the book folder, set once in the constructor.
    QString shelf;
    QString book;
    // The source bytes as first written, used to seed copies of the book and to show a run leaves
    // its source unchanged.
    QByteArray bookXml;
};

TEST_F(XSLTTransformTest, TemplatesAreChosenByExactPrefixAndSuffix)
{
    // Each case pairs a template file name with the page it should make. Prefix and .xsl suffix
    // are matched with case; "qfx_page.js.xsl" loses "qfx_" and ".xsl" to give "page.js", while
    // "qfx_two_parts.xsl" gives "two_parts" and gains ".htm".
    struct Case {
        QString templateName;
        QString page; // empty: not run
    };
    const Case cases[] = {
        {QStringLiteral("qfx_qframe.xsl"), QStringLiteral("qframe.htm")},
        {QStringLiteral("qfx_qframe2.xsl"), QStringLiteral("qframe2.htm")},
        {QStringLiteral("qfx_page.js.xsl"), QStringLiteral("page.js")},
        {QStringLiteral("qfx_data.xml.xsl"), QStringLiteral("data.xml")},
        {QStringLiteral("qfx_two_parts.xsl"), QStringLiteral("two_parts.htm")},
        {QStringLiteral("QFX_upper.xsl"), QString()},
        {QStringLiteral("qfx_lower.XSL"), QString()},
        {QStringLiteral("qfx_old.xsl.bak"), QString()},
        {QStringLiteral("qfxnoline.xsl"), QString()},
        {QStringLiteral("toc_index.xsl"), QString()},
    };
    writeSlideTemplate(); // a set-up shelf: nothing is copied into it
    // The slide template is always present, so its three numbered pages belong to every expected
    // list.
    QStringList expected = {QStringLiteral("slide01.htm"), QStringLiteral("slide02.htm"),
                            QStringLiteral("slide03.htm")};
    for (const Case &c : cases) {
        // Each template puts its own name in its page, so the later loop can tell which template
        // made which page.
        writeTemplate(c.templateName, htmlTemplate(c.templateName.toUtf8()));
        if (!c.page.isEmpty())
            expected << c.page;
    }
    // pages() comes back sorted, so the expected list is sorted before comparing.
    expected.sort();

    // runClean also shows that skipped templates raise no message.
    runClean(bookArgs());
    EXPECT_EQ(pages(), expected);
    for (const Case &c : cases) {
        if (!c.page.isEmpty()) {
            EXPECT_TRUE(page(c.page).contains(c.templateName)) << c.page.toStdString();
        }
    }

    // A prefix of any other length than four selects nothing.
    for (const QString &prefix : {QStringLiteral("qfx"), QStringLiteral("qfx_q")}) {
        // Old pages are removed first so an empty list proves the shorter and the longer prefix
        // selected nothing; "qfx_q" is a plain string prefix of "qfx_qframe.xsl", yet that
        // template does not run.
        removePages();
        XSLTTransformArgs args = bookArgs();
        args.templatePrefix = prefix;
        runClean(args);
        EXPECT_TRUE(pages().isEmpty()) << prefix.toStdString();
    }
}

TEST_F(XSLTTransformTest, FileElementsBecomeNumberedPages)
{
    struct Case {
        const char *stem; // the first file element's stem attribute; null: none
        bool pagePerFileElement;
        QStringList pages;
    };
    // An empty stem acts as none, so the default name slide is used; with pagePerFileElement false
    // the slide template runs once over the whole source and its one page is slide.htm, without a
    // number.
    const Case cases[] = {
        {nullptr,
         true,
         {QStringLiteral("slide01.htm"), QStringLiteral("slide02.htm"),
          QStringLiteral("slide03.htm")}},
        {"page",
         true,
         {QStringLiteral("page01.htm"), QStringLiteral("page02.htm"),
          QStringLiteral("page03.htm")}},
        {"",
         true,
         {QStringLiteral("slide01.htm"), QStringLiteral("slide02.htm"),
          QStringLiteral("slide03.htm")}},
        {nullptr, false, {QStringLiteral("slide.htm")}},
    };
    for (const Case &c : cases) {
        // The label names stem and mode so a failing case can be told apart in the output.
        const std::string label = std::string(c.stem ? c.stem : "(none)") +
                                  (c.pagePerFileElement ? " series" : " single");
        // Each case removes the previous pages and rewrites the slide template, since another stem
        // leaves files under names this case must not see.
        removePages();
        writeSlideTemplate(c.stem);
        XSLTTransformArgs args = bookArgs();
        args.pagePerFileElement = c.pagePerFileElement;
        runClean(args);
        ASSERT_EQ(pages(), c.pages) << label;
        if (c.pagePerFileElement) {
            // The second page is checked as a standalone HTML document with its own title, and
            // without text that belongs to another page.
            const QString second = page(c.pages.at(1));
            EXPECT_TRUE(second.startsWith(QStringLiteral("<!DOCTYPE html>\n<html>"))) << label;
            EXPECT_TRUE(second.contains(QStringLiteral("<title>Dipping</title>"))) << label;
            EXPECT_FALSE(second.contains(QStringLiteral("Mixing"))) << label;
        } else {
            // In single mode the whole files element reaches one page.
            EXPECT_TRUE(page(QStringLiteral("slide.htm")).contains(QStringLiteral("<files>")));
        }
    }
}

TEST_F(XSLTTransformTest, SeriesNumbersHaveTwoDigitsAtLeast)
{
    QByteArray pagesXml;
    // Eleven pages in a new source: numbering runs slide01 to slide11, so numbers below ten are
    // padded to two digits while ten and eleven need none.
    for (int i = 1; i <= 11; ++i)
        pagesXml += "<page><title>P" + QByteArray::number(i) + "</title></page>";
    // The book's source is replaced, so this run sees only these eleven page elements.
    write(QStringLiteral("shelf/Crafts/Pottery/Books/Glazes/qframe.xml"),
          "<lab><pages>" + pagesXml + "</pages></lab>");
    writeSlideTemplate();
    runClean(bookArgs());
    const QStringList written = pages();
    EXPECT_EQ(written.size(), 11);
    EXPECT_TRUE(written.contains(QStringLiteral("slide09.htm")));
    EXPECT_TRUE(written.contains(QStringLiteral("slide11.htm")));
    // slide10.htm holding P10 shows that the numbers follow the order of the page elements.
    EXPECT_TRUE(page(QStringLiteral("slide10.htm")).contains(QStringLiteral("<title>P10</title>")));
}

TEST_F(XSLTTransformTest, CreditLineGoesOnlyIntoContentPages)
{
    writeSlideTemplate();
    // The empty div comes before the final paragraph, so this checks that in a single page the
    // credit does not go into a div but to the end of the body.
    writeTemplate(QStringLiteral("qfx_qframe.xsl"),
                  kOpen +
                      "<xsl:template match=\"/\"><html><body><div class=\"x\"/><p>end</p></body>"
                      "</html></xsl:template>" +
                      kClose);
    writeTemplate(QStringLiteral("qfx_index.xsl"), htmlTemplate("index"));
    // One sheet serves a script page and an XML page; its nobr marker shows which of the two is
    // cleaned.
    const QByteArray dataSheet = kOpen +
                                 "<xsl:template match=\"/\"><data><nobr>x</nobr></data>"
                                 "</xsl:template>" +
                                 kClose;
    writeTemplate(QStringLiteral("qfx_page.js.xsl"), dataSheet);
    writeTemplate(QStringLiteral("qfx_data.xml.xsl"), dataSheet);
    // toc_contents.xsl is not selected by this run's qfx_ prefix; it runs later with toc_ as
    // prefix.
    writeTemplate(QStringLiteral("toc_contents.xsl"), htmlTemplate("contents"));
    runClean(bookArgs());

    // Series pages: in the last div; a page without a div gets none.
    EXPECT_TRUE(page(QStringLiteral("slide01.htm"))
                    .contains(QStringLiteral("<div class=\"nav\"><a href=\"#\">next</a>") +
                              kCreditAsWritten + QStringLiteral("</div>")));
    EXPECT_FALSE(page(QStringLiteral("slide03.htm")).contains(QStringLiteral("class=\"cp\"")));
    // A single HTML page: at the end of the root's last child, the body.
    EXPECT_TRUE(
        page(QStringLiteral("qframe.htm"))
            .contains(QStringLiteral("<p>end</p>") + kCreditAsWritten + QStringLiteral("</body>")));
    // index.htm has a body as its root's last child just as qframe.htm does, yet takes no credit,
    // so something other than its shape keeps the credit out.
    EXPECT_FALSE(page(QStringLiteral("index.htm")).contains(QStringLiteral("class=\"cp\"")));
    // Pages that are not HTML: no credit; only the non-XML one is cleaned.
    EXPECT_EQ(page(QStringLiteral("page.js")), QStringLiteral("<data>x</data>\n"));
    EXPECT_EQ(page(QStringLiteral("data.xml")),
              QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><nobr>x</nobr></data>\n"));

    // Contents pages never take it.
    XSLTTransformArgs toc = bookArgs();
    // Only the prefix changes, so toc_contents.xsl runs over the same book with the same credit
    // line.
    toc.templatePrefix = QStringLiteral("toc_");
    runClean(toc);
    EXPECT_FALSE(page(QStringLiteral("contents.htm")).contains(QStringLiteral("class=\"cp\"")));

    // A credit line that is not well-formed, or none, puts nothing in.
    for (const QString &credit : {QStringLiteral("<div class='cp'>AT&T</div>"), QString()}) {
        // Pages are removed so the checks read this case's pages only.
        removePages();
        XSLTTransformArgs args = bookArgs();
        args.creditLine = credit;
        runClean(args);
        EXPECT_FALSE(page(QStringLiteral("qframe.htm")).contains(QStringLiteral("cp")));
        EXPECT_FALSE(page(QStringLiteral("slide01.htm")).contains(QStringLiteral("cp")));
    }
}

TEST_F(XSLTTransformTest, ParametersWithQuotesArriveAsTheirText)
{
    clsHash &texts = app.LangTexts.table();
    // The language texts hold both quote kinds, an ampersand, angle brackets and a dollar sign;
    // the expected page shows they arrive lowercased with the ampersand dropped, so "&Search
    // <here> $x" becomes "search <here> $x".
    texts.set(QStringLiteral("pnext"), QStringLiteral("Next \"Page\" it's"));
    texts.set(QStringLiteral("psearch"), QStringLiteral("&Search <here> $x"));
    // homeURL holds both quote kinds and an escaped ampersand, which arrives as a plain "&" once
    // parsed; thumbnailHeight shows a number passes as its text.
    write(QStringLiteral("shelf/options.xml"),
          "<options><homeURL>https://example.org/?a='1'&amp;b=\"2\"</homeURL>"
          "<thumbnailHeight>120</thumbnailHeight></options>");
    writeSlideTemplate();
    // A text-method template joins the five parameters with | so the page shows each as it
    // arrived.
    writeTemplate(QStringLiteral("qfx_params.txt.xsl"),
                  kOpen +
                      "<xsl:output method=\"text\"/><xsl:param name=\"next\"/>"
                      "<xsl:param name=\"search\"/><xsl:param name=\"web\"/>"
                      "<xsl:param name=\"homeURL\"/><xsl:param name=\"thumbnailHeight\"/>"
                      "<xsl:template match=\"/\"><xsl:value-of select=\"concat($next, '|', "
                      "$search, '|', $web, '|', $homeURL, '|', $thumbnailHeight)\"/>"
                      "</xsl:template>" +
                      kClose);
    XSLTTransformArgs args = bookArgs();
    // The web mode holds a single and a double quote and arrives unchanged, not lowercased as the
    // language texts are.
    args.webMode = QStringLiteral("a'b\"c");
    runClean(args);
    EXPECT_EQ(page(QStringLiteral("params.txt")),
              QStringLiteral("next \"page\" it's|search <here> $x|a'b\"c|"
                             "https://example.org/?a='1'&b=\"2\"|120"));
}

TEST_F(XSLTTransformTest, ParameterSetDependsOnOptionsAndTemplateName)
{
    // The twenty parameter names the transform may pass; the sheet declares each with the default
    // '#unset' so a parameter not passed can be told from one passed empty.
    const QStringList all = {QStringLiteral("web"),           QStringLiteral("search"),
                             QStringLiteral("back"),          QStringLiteral("next"),
                             QStringLiteral("top"),           QStringLiteral("style"),
                             QStringLiteral("bookshelf"),     QStringLiteral("titles"),
                             QStringLiteral("all"),           QStringLiteral("thumbnails"),
                             QStringLiteral("pdf"),           QStringLiteral("highres"),
                             QStringLiteral("adsense"),       QStringLiteral("homeURL"),
                             QStringLiteral("bookshelfURL"),  QStringLiteral("thumbnailHeight"),
                             QStringLiteral("useWipe"),       QStringLiteral("picDuration"),
                             QStringLiteral("introDuration"), QStringLiteral("fadeDuration")};
    // Lists "name=value;" for every parameter that was passed.
    QByteArray sheet = kOpen + "<xsl:output method=\"text\"/>";
    for (const QString &name : all)
        sheet += "<xsl:param name=\"" + name.toUtf8() + "\" select=\"'#unset'\"/>";
    sheet += "<xsl:template match=\"/\">";
    // For each name the template prints name=value; only when the value is not the default, so
    // "web=" shows web was passed empty.
    for (const QString &name : all)
        sheet += "<xsl:if test=\"$" + name.toUtf8() + " != '#unset'\">" + name.toUtf8() +
                 "=<xsl:value-of select=\"$" + name.toUtf8() + "\"/>;</xsl:if>";
    sheet += "</xsl:template>" + kClose;

    // These ten are passed in every case; web is empty because bookArgs sets no web mode, and the
    // others show what this test's language table yields for them.
    const QString always = QStringLiteral(
        "web=;search=psearch;back=pback;next=pnext;top=ptop;style=pstyle;bookshelf=pbookshelf;"
        "titles=titles;all=pall;thumbnails=thumbnails;");
    struct Case {
        QString templateName;
        QByteArray saveHighRes;
        QByteArray adsense;
        bool makePDFs;
        bool urls;
        QString expected; // after the ten that are always passed
    };
    // highres is passed only for "True" exactly, not "true", "False" or ""; adsense is passed as
    // written for "True" and "2" but not for "", "0" or "False"; pdf follows app.MakePDFs; the
    // URLs come only when options hold them; the four slideshow settings only for a template named
    // slideshow.
    const Case cases[] = {
        {QStringLiteral("qfx_plain.txt.xsl"), "True", "True", true, true,
         QStringLiteral("pdf=true;highres=highres;adsense=True;homeURL=https://h.example/;"
                        "bookshelfURL=http://b.example/;thumbnailHeight=150;")},
        {QStringLiteral("qfx_slideshow.txt.xsl"), "True", "2", true, true,
         QStringLiteral("pdf=true;highres=highres;adsense=2;homeURL=https://h.example/;"
                        "bookshelfURL=http://b.example/;"
                        "thumbnailHeight=150;useWipe=true;picDuration=5;introDuration=3;"
                        "fadeDuration=1;")},
        {QStringLiteral("qfx_plain.txt.xsl"), "true", "", false, false,
         QStringLiteral("thumbnailHeight=150;")},
        {QStringLiteral("qfx_plain.txt.xsl"), "False", "0", false, false,
         QStringLiteral("thumbnailHeight=150;")},
        {QStringLiteral("qfx_plain.txt.xsl"), "", "False", false, false,
         QStringLiteral("thumbnailHeight=150;")},
    };
    // These settings reach only the template named slideshow, as the second case expects.
    app.settings.useWipe = true;
    app.settings.picDuration = 5;
    app.settings.introDuration = 3;
    app.settings.fadeDuration = 1;
    writeSlideTemplate();
    for (const Case &c : cases) {
        const std::string label = c.templateName.toStdString() + " " + c.saveHighRes.toStdString() +
                                  " " + c.adsense.toStdString();
        // Both possible templates are removed first so each case runs exactly one listing template
        // besides the slide template.
        QFile::remove(shelf + QStringLiteral("/qfx_plain.txt.xsl"));
        QFile::remove(shelf + QStringLiteral("/qfx_slideshow.txt.xsl"));
        writeTemplate(c.templateName, sheet);
        // The shelf's options.xml is rewritten per case; the transform takes saveHighRes, adsense,
        // the URLs and thumbnailHeight from it.
        write(QStringLiteral("shelf/options.xml"),
              "<options><saveHighRes>" + c.saveHighRes + "</saveHighRes><adsense>" + c.adsense +
                  "</adsense>" +
                  (c.urls ? QByteArray("<homeURL>https://h.example/</homeURL>"
                                       "<bookshelfURL>http://b.example/</bookshelfURL>")
                          : QByteArray()) +
                  "<thumbnailHeight>150</thumbnailHeight></options>");
        app.MakePDFs = c.makePDFs;
        runClean(bookArgs());
        // The page name is the template name less its four-character prefix and ".xsl":
        // "qfx_slideshow.txt.xsl" becomes "slideshow.txt.xsl" and then "slideshow.txt".
        QString pageName = c.templateName.mid(4);
        pageName.chop(4);
        EXPECT_EQ(page(pageName), always + c.expected) << label;
    }
}

TEST_F(XSLTTransformTest, OnlyWebAddressesBecomeHomeAndShelfLinksInTheShippedPages)
{
    // The templates shipped with the program are copied into the shelf, so this checks how they
    // handle homeURL and bookshelfURL, not a template written here.
    ASSERT_TRUE(
        FileSys::copyFolder(QStringLiteral(QFM_BUILT_PROGRAM_DIR "/bookshelf_files"), shelf, true));
    // Only http and https addresses, in any letter case, become links; a leading space, a script
    // or data scheme, a file address and a scheme-relative address do not.
    const std::pair<const char *, bool> cases[] = {
        {"javascript:alert(1)", false}, {" JavaScript:alert(1)", false},
        {"file:///etc/passwd", false},  {"//elsewhere.example/", false},
        {"data:text/html,x", false},    {"https://home.example/a?b=1", true},
        {"HTTP://HOME.EXAMPLE/", true},
    };
    for (const auto &[value, linked] : cases) {
        SCOPED_TRACE(value);
        removePages();
        // The same value goes into both options, so one count of the exact href covers the home
        // link and the shelf link.
        write(QStringLiteral("shelf/options.xml"), QByteArray("<options><homeURL>") + value +
                                                       "</homeURL><bookshelfURL>" + value +
                                                       "</bookshelfURL></options>");
        XSLTTransformArgs args = bookArgs();
        args.webMode = QStringLiteral("vweb"); // the shelf link goes to bookshelfURL
        runClean(args);
        const QStringList made = pages();
        ASSERT_TRUE(made.contains(QStringLiteral("slide01.htm"))) << made.join(' ').toStdString();
        const QString slide = page(QStringLiteral("slide01.htm"));
        // The target is the exact attribute text: a linked value must appear at least twice, a
        // rejected one not at all.
        const QString target = QStringLiteral("href=\"%1\"").arg(QString::fromUtf8(value));
        if (linked)
            EXPECT_GE(slide.count(target), 2) << slide.toStdString(); // home and shelf
        else
            EXPECT_EQ(slide.count(target), 0) << slide.toStdString();
        // Beyond the exact value, no page made from the shipped templates may hold a script
        // address in any letter case.
        for (const QString &name : made)
            EXPECT_FALSE(page(name).contains(QStringLiteral("javascript:"), Qt::CaseInsensitive))
                << name.toStdString();
    }
}

TEST_F(XSLTTransformTest, TextResultIsWrittenAsItsTextInUtf8)
{
    writeSlideTemplate();
    // The sheet asks for UTF-16 text output and emits markup-like text; the expected file is the
    // single byte "a", so the text is written as UTF-8 and keeps only what lies inside the dummy
    // wrapper.
    writeTemplate(QStringLiteral("qfx_words.txt.xsl"),
                  kOpen +
                      "<xsl:output method=\"text\" encoding=\"UTF-16\"/><xsl:template match=\"/\">"
                      "<xsl:text>&lt;dummy&gt;a&lt;/dummy&gt;</xsl:text></xsl:template>" +
                      kClose);
    // Text without an element around it, from an XML-method template.
    writeTemplate(QStringLiteral("qfx_degrees.js.xsl"),
                  kOpen +
                      "<xsl:template match=\"/\"><xsl:value-of select=\"substring-before("
                      "substring-after(//page[3]/text, 'about '), '&lt;')\"/></xsl:template>" +
                      kClose);
    runClean(bookArgs());
    EXPECT_EQ(test::readFile(book + QStringLiteral("/words.txt")), QByteArray("a"));
    // The XML-method template yields bare text taken from the third page element; trimmed() allows
    // for a trailing newline, and the expected bytes are that text in UTF-8.
    const QByteArray degrees = test::readFile(book + QStringLiteral("/degrees.js"));
    EXPECT_EQ(degrees.trimmed(), QByteArray("1220 \xc2\xb0"
                                            "C"));
}

TEST_F(XSLTTransformTest, FeedbackPageReachesOnlyTheSlideTemplate)
{
    // With a feedback form given, the slide template gains one numbered page after its three,
    // while qfx_qframe.xsl lists page titles and must see no feedback page among them.
    writeSlideTemplate();
    writeTemplate(QStringLiteral("qfx_qframe.xsl"),
                  kOpen +
                      "<xsl:template match=\"/\"><html><body><xsl:for-each select=\"//page\">"
                      "<li><xsl:value-of select=\"title\"/></li></xsl:for-each></body></html>"
                      "</xsl:template>" +
                      kClose);
    XSLTTransformArgs args = bookArgs();
    args.feedback =
        QStringLiteral("<form action=\"mailto:author@example.org\"><input name=\"msg\"></form>");
    runClean(args);

    EXPECT_EQ(pages(), (QStringList{QStringLiteral("qframe.htm"), QStringLiteral("slide01.htm"),
                                    QStringLiteral("slide02.htm"), QStringLiteral("slide03.htm"),
                                    QStringLiteral("slide04.htm")}));
    // The feedback page carries the form given in args and the credit line, like the other series
    // pages.
    const QString feedback = page(QStringLiteral("slide04.htm"));
    EXPECT_TRUE(
        feedback.contains(QStringLiteral("<title>Quillframe Tutorial Feedback Form</title>")));
    EXPECT_TRUE(feedback.contains(QStringLiteral("mailto:author@example.org")));
    EXPECT_TRUE(feedback.contains(kCreditAsWritten));
    const QString contents = page(QStringLiteral("qframe.htm"));
    EXPECT_TRUE(contents.contains(QStringLiteral("<li>Firing</li>")));
    EXPECT_FALSE(contents.contains(QStringLiteral("Feedback")));
    // The source keeps its original bytes, so the feedback page reaches the templates without
    // being written into the book's source.
    EXPECT_EQ(test::readFile(book + QStringLiteral("/qframe.xml")), bookXml);

    // Books in a Labs folder take no feedback page.
    const QString lab = path(QStringLiteral("shelf/Labs/Kiln"));
    // A copy of the book under shelf/Labs gets only slide01 to slide03 though args.feedback is
    // still set, so the folder's place decides on the feedback page.
    write(QStringLiteral("shelf/Labs/Kiln/qframe.xml"), bookXml);
    args.xmlFolder = lab;
    args.outputFolder = lab;
    runClean(args);
    EXPECT_TRUE(QFileInfo::exists(lab + QStringLiteral("/slide03.htm")));
    EXPECT_FALSE(QFileInfo::exists(lab + QStringLiteral("/slide04.htm")));
}

TEST_F(XSLTTransformTest, UnreadableSourceShowsMessageAndWritesNothing)
{
    // Were the template copy run, the shelf would get this file.
    write(QStringLiteral("program/bookshelf_files/qframe1.css"), "css");
    // A template is present so that, were the source read, a page would appear; none may.
    writeTemplate(QStringLiteral("qfx_qframe.xsl"), htmlTemplate("x"));
    struct Case {
        const char *label;
        QByteArray source; // empty: no file
        QString feedback;
    };
    // A missing file, a malformed file and a malformed file with feedback set each give the same
    // single message.
    const Case cases[] = {
        {"missing", QByteArray(), QString()},
        {"not well-formed", "<lab><pages></lab>", QString()},
        {"not well-formed, with feedback", "<lab><pages></lab>", QStringLiteral("<form></form>")},
    };
    for (const Case &c : cases) {
        // The source is removed before every case, and the missing case writes none back.
        QFile::remove(book + QStringLiteral("/qframe.xml"));
        if (!c.source.isEmpty())
            write(QStringLiteral("shelf/Crafts/Pottery/Books/Glazes/qframe.xml"), c.source);
        XSLTTransformArgs args = bookArgs();
        args.feedback = c.feedback;
        const Status status = run(args);
        EXPECT_FALSE(status) << c.label;
        EXPECT_EQ(reporter.texts(), QStringList{QStringLiteral("The source cannot be read.")})
            << c.label;
        EXPECT_TRUE(pages().isEmpty()) << c.label;
        // The source is read before the templates are copied, so an unreadable source leaves no
        // qframe1.css anywhere below the shelf.
        EXPECT_EQ(filesBelow(shelf).filter(QStringLiteral("qframe1.css")), QStringList())
            << c.label;
    }
}

TEST_F(XSLTTransformTest, PagesNeverReplaceTheShelfScriptContentsOrSource)
{
    // The shelf itself is the output folder here, holding the contents source qframetoc.xml and
    // the script qframe_urls.js, which no page may overwrite.
    write(QStringLiteral("shelf/qframetoc.xml"), "<toc><book/></toc>");
    write(QStringLiteral("shelf/qframe_urls.js"), "var urls = [];");
    writeSlideTemplate();
    writeTemplate(QStringLiteral("toc_qframe_urls.js.xsl"), htmlTemplate("urls"));
    // This template's page, QFrameTOC.xml, differs from the source qframetoc.xml only in letter
    // case and is still refused as reserved.
    writeTemplate(QStringLiteral("toc_QFrameTOC.xml.xsl"), htmlTemplate("toc"));
    // toc_index.xsl writes an ordinary page and still succeeds beside the two refused templates,
    // whose refusals make the run return false.
    writeTemplate(QStringLiteral("toc_index.xsl"), htmlTemplate("contents"));
    XSLTTransformArgs toc = bookArgs();
    toc.xmlFileName = QStringLiteral("qframetoc.xml");
    toc.templatePrefix = QStringLiteral("toc_");
    toc.xmlFolder = shelf;
    toc.outputFolder = shelf;
    EXPECT_FALSE(run(toc));
    // One message per refused template, in the order they run, each naming the template and the
    // contents source.
    EXPECT_EQ(reporter.texts(),
              (QStringList{QStringLiteral("Reserved page from %1.")
                               .arg(onSource(QStringLiteral("toc_qframe_urls.js.xsl"), shelf,
                                             QStringLiteral("qframetoc.xml"))),
                           QStringLiteral("Reserved page from %1.")
                               .arg(onSource(QStringLiteral("toc_QFrameTOC.xml.xsl"), shelf,
                                             QStringLiteral("qframetoc.xml")))}));
    EXPECT_EQ(read(QStringLiteral("shelf/qframe_urls.js")), "var urls = [];");
    EXPECT_EQ(read(QStringLiteral("shelf/qframetoc.xml")), "<toc><book/></toc>");
    EXPECT_TRUE(read(QStringLiteral("shelf/index.htm")).contains("contents"));

    // An option page named as the options file it is made from.
    write(QStringLiteral("shelf/options.xml"), "<options><feedback>True</feedback></options>");
    writeTemplate(QStringLiteral("opt_options.xml.xsl"), htmlTemplate("options"));
    // The same settings with options.xml as source: a page named like the source it is made from
    // is refused too.
    XSLTTransformArgs opt = toc;
    opt.xmlFileName = QStringLiteral("options.xml");
    opt.templatePrefix = QStringLiteral("opt_");
    EXPECT_FALSE(run(opt));
    EXPECT_EQ(reporter.texts(),
              QStringList{QStringLiteral("Reserved page from %1.")
                              .arg(onSource(QStringLiteral("opt_options.xml.xsl"), shelf,
                                            QStringLiteral("options.xml")))});
    EXPECT_EQ(read(QStringLiteral("shelf/options.xml")),
              "<options><feedback>True</feedback></options>");
}

TEST_F(XSLTTransformTest, StemThatIsNoPlainNameWritesNothing)
{
    // A stem with a parent step, a forward slash or a backslash is refused, whichever separator
    // the platform uses.
    for (const char *stem : {"../escape", "sub/page", "..\\up"}) {
        // The slide template is rewritten with each stem, and since each case fails, no page of an
        // earlier case is left.
        writeSlideTemplate(stem);
        EXPECT_FALSE(run(bookArgs())) << stem;
        EXPECT_EQ(reporter.texts(),
                  QStringList{QStringLiteral("Bad page name from %1.")
                                  .arg(onSource(QStringLiteral("qfx_slide.xsl"), book))})
            << stem;
        EXPECT_TRUE(pages().isEmpty()) << stem;
        // Nothing may appear anywhere below Books, not even beside the book folder, so no page
        // went out through the stem.
        EXPECT_EQ(filesBelow(path(QStringLiteral("shelf/Crafts/Pottery/Books"))),
                  QStringList{QStringLiteral("Glazes/qframe.xml")})
            << stem;
    }
}

TEST_F(XSLTTransformTest, BrokenTemplatesAreReportedWhileOthersRun)
{
    writeSlideTemplate();
    // qfx_a.xsl lacks its closing tags and does not compile; qfx_b.xsl compiles but ends itself
    // with a terminating message; qfx_c.xsl runs through.
    writeTemplate(QStringLiteral("qfx_a.xsl"), kOpen + "<xsl:template match=\"/\">");
    writeTemplate(QStringLiteral("qfx_b.xsl"),
                  kOpen +
                      "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop here"
                      "</xsl:message></xsl:template>" +
                      kClose);
    writeTemplate(QStringLiteral("qfx_c.xsl"), htmlTemplate("c"));
    const Status status = run(bookArgs());
    EXPECT_FALSE(status);
    const QStringList texts = reporter.texts();
    // Exactly two messages in template order: the compile failure, with detail after a line break,
    // and the transform error, which quotes the template's own message and ends with " : " and the
    // template and source.
    ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The template %1 cannot be read.\n")
                                        .arg(onSource(QStringLiteral("qfx_a.xsl"), book))))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Transform error - ")))
        << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("stop here"))) << texts[1].toStdString();
    EXPECT_TRUE(
        texts[1].endsWith(QStringLiteral(" : ") + onSource(QStringLiteral("qfx_b.xsl"), book)))
        << texts[1].toStdString();
    // The status carries the same texts joined by line breaks, so a caller can show it without the
    // reporter.
    EXPECT_EQ(status.message(), texts.join('\n'));
    // The failing templates write nothing, yet c.htm and the slides are still written.
    EXPECT_EQ(pages(), (QStringList{QStringLiteral("c.htm"), QStringLiteral("slide01.htm"),
                                    QStringLiteral("slide02.htm"), QStringLiteral("slide03.htm")}));
}

TEST_F(XSLTTransformTest, APageMadeAgainWithTheSameBytesIsLeftAsItIs)
{
    writeSlideTemplate();
    writeTemplate(QStringLiteral("qfx_c.xsl"), htmlTemplate("c"));
    runClean(bookArgs());
    // lstat gives the inode without following links: slide01.htm keeping its inode shows the
    // unchanged page was left, and c.htm getting a new one shows it was replaced by a new file,
    // not rewritten in place.
    const auto inode = [this](const QString &name) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(book + QLatin1Char('/') + name).constData(), &info), 0);
        return info.st_ino;
    };
    const auto slideBefore = inode(QStringLiteral("slide01.htm"));
    const auto changedBefore = inode(QStringLiteral("c.htm"));
    // Only qfx_c.xsl changes, so only c.htm gets new bytes; the slides come out as before.
    writeTemplate(QStringLiteral("qfx_c.xsl"), htmlTemplate("c again"));
    runClean(bookArgs());
    EXPECT_EQ(inode(QStringLiteral("slide01.htm")), slideBefore);
    EXPECT_NE(inode(QStringLiteral("c.htm")), changedBefore);
    EXPECT_TRUE(page(QStringLiteral("c.htm")).contains(QStringLiteral("c again")));
}

// Two templates that make a page of one name: the later template's page
// is the page, also when the page there holds its bytes already and the
// earlier one's would change it.
TEST_F(XSLTTransformTest, OfTwoTemplatesMakingOnePageTheLaterOnesPageStays)
{
    // "qfx_c.htm.xsl" runs before "qfx_c.xsl"; both make c.htm.
    writeTemplate(QStringLiteral("qfx_c.xsl"), htmlTemplate("later"));
    // Before qfx_c.htm.xsl exists, qfx_c.xsl alone makes c.htm, and that page is kept as the
    // reference.
    runClean(bookArgs());
    const QString made = page(QStringLiteral("c.htm"));
    ASSERT_TRUE(made.contains(QStringLiteral("later")));
    writeTemplate(QStringLiteral("qfx_c.htm.xsl"), htmlTemplate("earlier"));
    // Two rounds: in the second, c.htm already holds the later template's bytes, and the earlier
    // template's page must still not replace them.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        runClean(bookArgs());
        EXPECT_EQ(page(QStringLiteral("c.htm")), made);
        EXPECT_EQ(pages(), QStringList{QStringLiteral("c.htm")});
    }
}

TEST_F(XSLTTransformTest, TheBooksOfARunShareOneCompiledTemplateEachHoweverManyAskAtOnce)
{
    struct Case {
        const char *name;
        QByteArray sheet;
        const char *method; // null: does not compile
    };
    // Three sheets compile with text, html and xml output; qfx_c.xsl lacks its closing tags, so
    // the shared result also covers a shared failure. For qfx_b, mid cuts htmlTemplate's own
    // opening so the output element follows kOpen.
    const Case cases[] = {
        {"qfx_a.xsl",
         kOpen + "<xsl:output method=\"text\"/><xsl:template match=\"/\">a</xsl:template>" + kClose,
         "text"},
        {"qfx_b.xsl", kOpen + "<xsl:output method=\"html\"/>" + htmlTemplate("b").mid(kOpen.size()),
         "html"},
        {"qfx_c.xsl", kOpen + "<xsl:template match=\"/\">", nullptr},
        {"qfx_d.xsl",
         kOpen + "<xsl:output method=\"xml\"/><xsl:template match=\"/\"><d/></xsl:template>" +
             kClose,
         "xml"},
    };
    QStringList paths;
    for (const Case &c : cases) {
        writeTemplate(QString::fromLatin1(c.name), c.sheet);
        paths.append(shelf + QLatin1Char('/') + QString::fromLatin1(c.name));
    }

    // Every book of a run asks for every template at the same moment.
    TemplateCache cache;
    // Eight threads each call prepare for all paths and then sheet for each; seen and failures are
    // indexed by thread, then by template, so each thread writes only its own vectors.
    constexpr int kBooks = 8;
    std::vector<std::vector<const XsltTransform *>> seen(kBooks);
    std::vector<QStringList> failures(kBooks);
    {
        std::vector<std::thread> books;
        for (int b = 0; b < kBooks; ++b)
            books.emplace_back([&, b] {
                cache.prepare(paths, {});
                for (const QString &path : paths) {
                    Status failure;
                    seen[b].push_back(cache.sheet(path, {}, failure));
                    failures[b].append(failure.message());
                }
            });
        for (std::thread &book : books)
            book.join();
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Thread 0's answer is the reference: a compiled sheet reports its output method, a failed
        // one gives null and a non-empty message, and every other thread must get the very same
        // pointer and message.
        const XsltTransform *first = seen[0][i];
        ASSERT_EQ(first != nullptr, cases[i].method != nullptr) << failures[0][i].toStdString();
        if (first) {
            EXPECT_EQ(first->outputMethod(), QLatin1String(cases[i].method));
        } else {
            EXPECT_FALSE(failures[0][i].isEmpty());
        }
        for (int b = 1; b < kBooks; ++b) {
            EXPECT_EQ(seen[b][i], first);
            EXPECT_EQ(failures[b][i], failures[0][i]);
        }
    }
    // Prepared in the background while the run looks for its books: the
    // books find the same templates, whether their compile has ended or
    // not.
    {
        TemplateCache prepared;
        // prepareInBackground is not waited for: sheet is asked at once and must give the same
        // outcome whether the compile has ended or not.
        prepared.prepareInBackground(app, shelf, QStringLiteral("qfx_"));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            Status failure;
            const XsltTransform *sheet = prepared.sheet(paths[qsizetype(i)], {}, failure);
            ASSERT_EQ(sheet != nullptr, cases[i].method != nullptr) << cases[i].name;
            if (sheet) {
                EXPECT_EQ(sheet->outputMethod(), QLatin1String(cases[i].method));
            }
        }
    }
    // Compiled once for the run: a template changed since is seen by the
    // next run only.
    writeTemplate(QStringLiteral("qfx_c.xsl"), htmlTemplate("c"));
    Status failure;
    // paths[2] is qfx_c.xsl: the first cache keeps its failed compile and answers null after the
    // file was rewritten as a valid template, while a new cache compiles the new file.
    EXPECT_EQ(cache.sheet(paths[2], {}, failure), nullptr);
    EXPECT_NE(TemplateCache().sheet(paths[2], {}, failure), nullptr)
        << failure.message().toStdString();
}

TEST_F(XSLTTransformTest, FailureWhileWritingEndsTheRun)
{
    writeSlideTemplate();
    writeTemplate(QStringLiteral("qfx_a.xsl"), htmlTemplate("a"));
    writeTemplate(QStringLiteral("qfx_b.xsl"), htmlTemplate("b"));

    // An advertising option that is neither a truth value nor a number.
    write(QStringLiteral("shelf/options.xml"), "<options><adsense>yes</adsense></options>");
    // qfx_a.xsl runs first and the bad option ends the whole run there: one message, starting with
    // "XSLTTransform: " and ending with that template and source, and no page at all, not even the
    // slides.
    EXPECT_FALSE(run(bookArgs()));
    ASSERT_EQ(reporter.texts().size(), 1);
    EXPECT_TRUE(reporter.texts()[0].startsWith(QStringLiteral("XSLTTransform: ")));
    EXPECT_TRUE(reporter.texts()[0].endsWith(QStringLiteral(": ") +
                                             onSource(QStringLiteral("qfx_a.xsl"), book)))
        << reporter.texts()[0].toStdString();
    EXPECT_TRUE(pages().isEmpty());

    // An output folder that does not exist.
    write(QStringLiteral("shelf/options.xml"), "<options/>");
    XSLTTransformArgs args = bookArgs();
    // With an output folder that does not exist, the failure comes when the first template's page
    // is written, and the message takes the same form.
    args.outputFolder = path(QStringLiteral("missing"));
    EXPECT_FALSE(run(args));
    ASSERT_EQ(reporter.texts().size(), 1);
    EXPECT_TRUE(reporter.texts()[0].startsWith(QStringLiteral("XSLTTransform: ")));
    EXPECT_TRUE(reporter.texts()[0].endsWith(QStringLiteral(": ") +
                                             onSource(QStringLiteral("qfx_a.xsl"), book)))
        << reporter.texts()[0].toStdString();
}

TEST_F(XSLTTransformTest, FailuresBeforeTheTemplatesAreLeftToTheCaller)
{
    // A missing template folder, and a template copy that cannot be made.
    XSLTTransformArgs args = bookArgs();
    args.templateFolder = path(QStringLiteral("missing"));
    EXPECT_FALSE(run(args));
    write(QStringLiteral("shelf/options.xml"),
          "<options><templateName>no such template</templateName></options>");
    // options.xml names a template that does not exist, so the run fails before any template runs.
    EXPECT_FALSE(run(bookArgs()));
    // The reporter holds only the latest run's messages, as run clears it first.
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(pages().isEmpty());
}

TEST_F(XSLTTransformTest, HtmlPagesAreWrittenByTheHtmlSerialiser)
{
    writeSlideTemplate();
    // The page declares another charset, self-closes a script and a br, and holds a non-ASCII
    // letter; the expected page declares UTF-8, gives the script an end tag, writes br as a void
    // element and the letter as itself.
    writeTemplate(QStringLiteral("qfx_qframe.xsl"),
                  kOpen +
                      "<xsl:template match=\"/\"><html><head><meta charset=\"iso-8859-1\"/>"
                      "<script src=\"a.js\"/></head><body><br/><p>\xc3\xa9</p></body></html>"
                      "</xsl:template>" +
                      kClose);
    // A declared public doctype replaces the default one and appears once, a charset meta is added
    // at the start of a head that has none, and img is written without a closing slash.
    writeTemplate(QStringLiteral("qfx_plain.xsl"),
                  kOpen +
                      "<xsl:output method=\"html\" doctype-public=\"-//W3C//DTD HTML 4.01//EN\"/>"
                      "<xsl:template match=\"/\"><html><head><title>t</title></head>"
                      "<body><img src=\"p.png\" alt=\"\"/></body></html></xsl:template>" +
                      kClose);
    // Clean-up markers leave an HTML page too.
    writeTemplate(QStringLiteral("qfx_marked.xsl"),
                  kOpen +
                      "<xsl:template match=\"/\"><html><body><p><nobr>a</nobr>b</p></body></html>"
                      "</xsl:template>" +
                      kClose);
    XSLTTransformArgs args = bookArgs();
    // The credit line is cleared so the expected pages can be compared whole.
    args.creditLine.clear();
    runClean(args);

    EXPECT_EQ(
        page(QStringLiteral("qframe.htm")),
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"UTF-8\"><script "
                       "src=\"a.js\"></script></head><body><br><p>\u00e9</p></body></html>\n"));
    const QString plain = page(QStringLiteral("plain.htm"));
    EXPECT_TRUE(
        plain.startsWith(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n")))
        << plain.toStdString();
    EXPECT_EQ(plain.count(QStringLiteral("<!DOCTYPE")), 1);
    EXPECT_TRUE(plain.contains(QStringLiteral("<head><meta charset=\"UTF-8\"><title>t</title>")))
        << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("<img src=\"p.png\" alt=\"\"></body>")));
    EXPECT_EQ(page(QStringLiteral("marked.htm")),
              QStringLiteral("<!DOCTYPE html>\n<html><body><p>ab</p></body></html>\n"));
}

TEST_F(XSLTTransformTest, TemplatesReadOnlyTheShelfAndTheProgramFolder)
{
    // Outside the shelf: text that must not reach a page, and files that
    // must stay as they are. The program's configuration lies in the
    // program folder and is never read either.
    const QString secret = write(QStringLiteral("outside/secret.xml"), "<s>SECRET-OUTSIDE</s>");
    write(QStringLiteral("outside/common.xsl"),
          kOpen + "<xsl:template name=\"shared\"><p>SECRET-OUTSIDE</p></xsl:template>" + kClose);
    // The configuration file is named and written under the program folder, so a template reading
    // it by its full path can be shown to fail.
    app.ConfigFileName = QStringLiteral("qfconfig.xml");
    const QString config = write(QStringLiteral("program/qfconfig.xml"),
                                 "<config><password>SECRET-CONFIG</password></config>");
    // words.xml is written both in the program's bookshelf_files and in the shelf, and each page
    // shows which of the two it read.
    const QString programWords =
        write(QStringLiteral("program/bookshelf_files/words.xml"), "<w>from the program</w>");
    write(QStringLiteral("shelf/words.xml"), "<w>from the shelf</w>");
    // Two symbolic links lead out of the shelf: one to the outside document, one to the outside
    // stylesheet, which qfx_import.xsl imports through the link.
    ASSERT_TRUE(QFile::link(secret, path(QStringLiteral("shelf/Crafts/leak.xml"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/common.xsl")),
                            path(QStringLiteral("shelf/linked.xsl"))));
    // The bytes of the outside files and the configuration are kept so the end of the test can
    // show they were left unchanged.
    const QByteArray outsideBefore = read(QStringLiteral("outside/secret.xml")) +
                                     read(QStringLiteral("outside/common.xsl")) +
                                     read(QStringLiteral("program/qfconfig.xml"));

    // reading makes a template that puts the text of document(href) in its page; including makes
    // one that includes or imports href and calls its named template shared.
    const auto reading = [](const QString &href) {
        return kOpen +
               "<xsl:template match=\"/\"><html><body><p><xsl:value-of select=\"document('" +
               href.toUtf8() + "')\"/></p></body></html></xsl:template>" + kClose;
    };
    const auto including = [](const char *element, const char *href) {
        return kOpen + "<xsl:" + element + " href=\"" + href +
               "\"/><xsl:template match=\"/\"><html><body><xsl:call-template name=\"shared\"/>"
               "</body></html></xsl:template>" +
               kClose;
    };
    struct Case {
        QString templateName;
        QByteArray sheet;
        QString text; // what its page shows; empty: it fails and writes no page
    };
    // Three reads succeed: a shelf file by relative path, the book's source, and a program-folder
    // file by absolute path; the seven others, by absolute path, upward path, link, configuration
    // path, network address, include and import, must each fail alone.
    const Case cases[] = {
        {QStringLiteral("qfx_shelf.xsl"), reading(QStringLiteral("words.xml")),
         QStringLiteral("from the shelf")},
        {QStringLiteral("qfx_book.xsl"),
         reading(QStringLiteral("Crafts/Pottery/Books/Glazes/qframe.xml")),
         QStringLiteral("Glazes")},
        {QStringLiteral("qfx_program.xsl"), reading(programWords),
         QStringLiteral("from the program")},
        {QStringLiteral("qfx_absolute.xsl"), reading(secret), {}},
        {QStringLiteral("qfx_upwards.xsl"), reading(QStringLiteral("../outside/secret.xml")), {}},
        {QStringLiteral("qfx_link.xsl"), reading(QStringLiteral("Crafts/leak.xml")), {}},
        {QStringLiteral("qfx_config.xsl"), reading(config), {}},
        {QStringLiteral("qfx_network.xsl"),
         reading(QStringLiteral("http://127.0.0.1:9/x.xml")),
         {}},
        {QStringLiteral("qfx_include.xsl"), including("include", "../outside/common.xsl"), {}},
        {QStringLiteral("qfx_import.xsl"), including("import", "linked.xsl"), {}},
    };
    writeSlideTemplate();
    for (const Case &c : cases)
        writeTemplate(c.templateName, c.sheet);

    // The run fails because of the seven refusals, while the accepted templates and the slides
    // still write their pages.
    EXPECT_FALSE(run(bookArgs()));
    for (const Case &c : cases) {
        // TemplatePageName gives the page a template would write, e.g. qfx_shelf.xsl gives
        // shelf.htm, so a refused template can be shown to have left none.
        const QString page = TemplatePageName(c.templateName);
        // Messages are matched by template name: a refused template must have exactly one, an
        // accepted one none.
        const QStringList named = reporter.texts().filter(c.templateName);
        if (c.text.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(book + QLatin1Char('/') + page)) << page.toStdString();
            EXPECT_EQ(named.size(), 1) << c.templateName.toStdString();
        } else {
            EXPECT_TRUE(this->page(page).contains(c.text)) << page.toStdString();
            EXPECT_TRUE(named.isEmpty()) << named.join('\n').toStdString();
        }
    }
    // Seven messages in all, one per refused template, so no accepted template raised one too.
    EXPECT_EQ(reporter.messages.size(), 7) << reporter.texts().join('\n').toStdString();
    // The configuration text must be nowhere below the shelf, not only absent from the pages.
    for (const QString &file : filesBelow(shelf))
        EXPECT_FALSE(test::readFile(FileSys::join(shelf, file)).contains("SECRET-CONFIG"))
            << file.toStdString();
    for (const QString &file : pages())
        EXPECT_FALSE(page(file).contains(QStringLiteral("SECRET"))) << file.toStdString();
    EXPECT_EQ(read(QStringLiteral("outside/secret.xml")) +
                  read(QStringLiteral("outside/common.xsl")) +
                  read(QStringLiteral("program/qfconfig.xml")),
              outsideBefore);

    // A book file that is a link out of the shelf is not read either.
    removePages();
    // The book's source becomes a link to the outside document, which the run must not read, just
    // as with an unreadable source.
    const QString bookFile = book + QStringLiteral("/qframe.xml");
    ASSERT_TRUE(QFile::remove(bookFile));
    ASSERT_TRUE(QFile::link(secret, bookFile));
    EXPECT_FALSE(run(bookArgs()));
    EXPECT_TRUE(pages().isEmpty()) << pages().join(' ').toStdString();
    ASSERT_EQ(reporter.texts().size(), 1);
    EXPECT_TRUE(reporter.texts()[0].startsWith(QStringLiteral("The source cannot be read.")));
    EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral("qframe.xml")));
}

TEST_F(XSLTTransformTest, ATemplateWithoutEndFailsAloneAndCancelStopsOneThatRunsOn)
{
    writeSlideTemplate();
    writeTemplate(QStringLiteral("qfx_c.xsl"), htmlTemplate("c"));
    // Thirty-one doublings would make a string of 2 GB.
    writeTemplate(QStringLiteral("qfx_grow.xsl"),
                  kOpen +
                      "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:call-template "
                      "name=\"grow\"><xsl:with-param name=\"s\" select=\"'0123456789abcdef'\"/>"
                      "</xsl:call-template></xsl:template><xsl:template name=\"grow\">"
                      "<xsl:param name=\"s\"/><xsl:param name=\"n\" select=\"0\"/><xsl:choose>"
                      "<xsl:when test=\"$n = 40\"><xsl:value-of select=\"$s\"/></xsl:when>"
                      "<xsl:otherwise><xsl:call-template name=\"grow\"><xsl:with-param name=\"s\" "
                      "select=\"concat($s, $s)\"/><xsl:with-param name=\"n\" select=\"$n + 1\"/>"
                      "</xsl:call-template></xsl:otherwise></xsl:choose></xsl:template>" +
                      kClose);
    // Only the growing template fails, with one message mentioning memory and naming the template
    // and then the source, while c.htm and the slides are written.
    EXPECT_FALSE(run(bookArgs()));
    ASSERT_EQ(reporter.texts().size(), 1) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral("memory")));
    EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral(" : qfx_grow.xsl")));
    EXPECT_TRUE(reporter.texts()[0].endsWith(QStringLiteral("/qframe.xml)")));
    EXPECT_EQ(pages(), (QStringList{QStringLiteral("c.htm"), QStringLiteral("slide01.htm"),
                                    QStringLiteral("slide02.htm"), QStringLiteral("slide03.htm")}));

    // A template that would run for hours (every node of the book seven
    // loops deep), in a long operation that has been cancelled.
    ASSERT_TRUE(QFile::remove(shelf + QStringLiteral("/qfx_grow.xsl")));
    writeTemplate(QStringLiteral("qfx_loop.xsl"),
                  kOpen +
                      "<xsl:template match=\"/\"><html><body><xsl:for-each select=\"//node()\">"
                      "<xsl:for-each select=\"//node()\"><xsl:for-each select=\"//node()\">"
                      "<xsl:for-each select=\"//node()\"><xsl:for-each select=\"//node()\">"
                      "<xsl:for-each select=\"//node()\"><xsl:for-each select=\"//node()\">"
                      "<xsl:if test=\"false()\">x</xsl:if></xsl:for-each></xsl:for-each>"
                      "</xsl:for-each></xsl:for-each></xsl:for-each></xsl:for-each>"
                      "</xsl:for-each></body></html></xsl:template>" +
                      kClose);
    // The operation is cancelled before the run starts, and app.runCancel points at it for the
    // whole run.
    CancelState operation;
    operation.cancel();
    app.runCancel = &operation;
    // Old pages are removed so the list shows what this cancelled run wrote.
    removePages();
    EXPECT_FALSE(run(bookArgs()));
    // The templates that end soon end as they would have; the one that
    // runs on is stopped.
    ASSERT_EQ(reporter.texts().size(), 1) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral("stopped")));
    EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral(" : qfx_loop.xsl")));
    // The same four pages appear as in the first run, since only qfx_loop.xsl is stopped.
    EXPECT_EQ(pages(), (QStringList{QStringLiteral("c.htm"), QStringLiteral("slide01.htm"),
                                    QStringLiteral("slide02.htm"), QStringLiteral("slide03.htm")}));
}

TEST_F(XSLTTransformTest, AStopWhileATemplateRunsEndsItAtOnceAndLeavesThePagesAsTheyWere)
{
    writeSlideTemplate();
    writeTemplate(QStringLiteral("qfx_c.xsl"), htmlTemplate("c"));
    // A first, unstopped run makes the pages the stopped run must leave as they are.
    runClean(bookArgs());
    const QStringList written = pages();
    const QString oldPage = page(QStringLiteral("c.htm"));

    // A run that would change a page, with a template that runs for
    // millions of rounds (every node of the book five loops deep).
    writeTemplate(QStringLiteral("qfx_c.xsl"), htmlTemplate("c again"));
    writeTemplate(QStringLiteral("qfx_loop.xsl"),
                  kOpen +
                      "<xsl:template match=\"/\"><html><body><xsl:for-each select=\"//node()\">"
                      "<xsl:for-each select=\"//node()\"><xsl:for-each select=\"//node()\">"
                      "<xsl:for-each select=\"//node()\"><xsl:for-each select=\"//node()\">"
                      "<xsl:if test=\"false()\">x</xsl:if></xsl:for-each></xsl:for-each>"
                      "</xsl:for-each></xsl:for-each></xsl:for-each>loop</body></html>"
                      "</xsl:template>" +
                      kClose);
    // The run asks a few times around the short templates; a template
    // under way is asked every few instructions, so the stop comes while
    // the long one runs.
    runStoppedAtOnce();
    // The page list and c.htm's old bytes are unchanged, so pages the stopped run had made, the
    // new c.htm among them, were never put in place.
    EXPECT_EQ(pages(), written);
    EXPECT_EQ(page(QStringLiteral("c.htm")), oldPage);
}

// A template's memory is held at the budget however it is taken: many
// small nodes from one extension call, a large document, a huge file. A
// file that is no regular file is never waited for. Each fails alone with
// a message naming the template and what it read, and writes no page.
TEST_F(XSLTTransformTest, ATemplateStopsAtTheMemoryBudgetWhateverTakesIt)
{
    // Two million tokens of a string doubled to four million characters,
    // each an element with its text.
    const QByteArray tokens =
        kOpen.left(kOpen.size() - 1) +
        " xmlns:str=\"http://exslt.org/strings\"><xsl:template match=\"/\"><html><body>"
        "<xsl:call-template name=\"grow\"><xsl:with-param name=\"s\" select=\"'a '\"/>"
        "</xsl:call-template></body></html></xsl:template><xsl:template name=\"grow\">"
        "<xsl:param name=\"s\"/><xsl:choose><xsl:when test=\"string-length($s) &gt;= 4000000\">"
        "<xsl:value-of select=\"count(str:tokenize($s, ' '))\"/></xsl:when><xsl:otherwise>"
        "<xsl:call-template name=\"grow\"><xsl:with-param name=\"s\" select=\"concat($s, $s)\"/>"
        "</xsl:call-template></xsl:otherwise></xsl:choose></xsl:template>" +
        kClose;
    // tokens starts from 'a ' of two characters and doubles until 4,000,000: 21 doublings give
    // 4,194,304 characters, which tokenize into 2,097,152 tokens. reading counts every element of
    // document(href), so the whole file must be parsed.
    const auto reading = [](const QByteArray &href) {
        return kOpen +
               "<xsl:template match=\"/\"><html><body><xsl:value-of select=\"count("
               "document('" +
               href + "')//*)\"/></body></html></xsl:template>" + kClose;
    };
    // Twenty MB of small elements, which take some thirty times that once
    // parsed.
    write(QStringLiteral("shelf/large.xml"),
          "<d>" + QByteArray("<a>x</a>").repeated(2'500'000) + "</d>");
    // Two GB that take no room on the disk.
    {
        // resize to qint64(2) << 30, that is 2,147,483,648 bytes, sets the length without writing
        // data, so the file is as long as any read can see.
        QFile huge(path(QStringLiteral("shelf/huge.xml")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(qint64(2) << 30));
    }
    const QByteArray pipe = QFile::encodeName(path(QStringLiteral("shelf/pipe.xml")));
    // A named pipe: opening it for reading blocks until a writer comes, which is the case the
    // transform must not wait for.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);

    struct Case {
        QString templateName;
        QByteArray sheet;
        QString named; // besides the template, in the message
    };
    const Case cases[] = {
        {QStringLiteral("qfx_tokens.xsl"), tokens, QStringLiteral("memory")},
        {QStringLiteral("qfx_large.xsl"), reading("large.xml"), QStringLiteral("large.xml")},
        {QStringLiteral("qfx_huge.xsl"), reading("huge.xml"), QStringLiteral("huge.xml")},
        {QStringLiteral("qfx_pipe.xsl"), reading("pipe.xml"), QStringLiteral("pipe.xml")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateName.toStdString());
        writeTemplate(c.templateName, c.sheet);
        // Should the read of the pipe wait after all, a writer that comes
        // when the test has given up lets it end, and fail.
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        // The rescue thread waits up to 60 seconds for done; if the run has not ended by then it
        // opens the pipe for writing without blocking and closes it at once, which ends a read
        // blocked on it.
        std::thread rescue([&] {
            std::unique_lock lock(mutex);
            if (!ended.wait_for(lock, std::chrono::seconds(60), [&] { return done; }))
                ::close(::open(pipe.constData(), O_WRONLY | O_NONBLOCK));
        });
        Status status;
        // The run happens inside residentRiseMb, so the resident memory it measures, in MB, covers
        // the whole run.
        const qint64 rise = test::residentRiseMb([&] { status = run(bookArgs()); });
        {
            // done is set under the lock and then notified, so the rescue thread's wait sees it
            // and returns without touching the pipe.
            const std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_one();
        rescue.join();

        EXPECT_FALSE(status);
        ASSERT_EQ(reporter.texts().size(), 1) << reporter.texts().join('\n').toStdString();
        const QString text = reporter.texts()[0];
        EXPECT_TRUE(text.contains(QStringLiteral(" : ") + c.templateName)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.named)) << text.toStdString();
        EXPECT_TRUE(pages().isEmpty()) << pages().join(' ').toStdString();
        // The budget, its reserve and the bytes of a file read for it.
        EXPECT_LT(rise, 256 + 16 + 20 + 64);
        // Each case's template is removed afterwards so the next case runs its own template alone.
        ASSERT_TRUE(QFile::remove(FileSys::join(shelf, c.templateName)));
    }
}

/// Sets the process's memory budget for untrusted work to `mb` while it
/// lives.
struct ProcessBudget {
    // mb << 20 turns megabytes into bytes, so 96 becomes 100,663,296; the destructor restores the
    // previous total, so one test's budget does not carry into the next.
    explicit ProcessBudget(qint64 mb) : old(MemoryBudget::process().total())
    {
        MemoryBudget::process().setTotal(mb << 20);
    }
    ~ProcessBudget() { MemoryBudget::process().setTotal(old); }
    qint64 old;
};

/// A named template "p" that writes its parameter `s` `n` times, each
/// between `open` and `close`.
QByteArray repeatTemplate(const QByteArray &open = {}, const QByteArray &close = {})
{
    // The recursion stops when n reaches 0, so the value is written n times; s is passed on
    // unchanged and n as n - 1.
    return "<xsl:template name=\"p\"><xsl:param name=\"n\"/><xsl:param name=\"s\"/>"
           "<xsl:if test=\"$n &gt; 0\">" +
           open + "<xsl:value-of select=\"$s\"/>" + close +
           "<xsl:call-template name=\"p\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
           "<xsl:with-param name=\"s\" select=\"$s\"/></xsl:call-template></xsl:if>"
           "</xsl:template>";
}

/// A call of "p" that writes `count` times `length` times `pattern`.
QByteArray callRepeat(int count, int length, const QByteArray &pattern)
{
    // EXSLT str:padding repeats the pattern until it is length characters long, cutting the last
    // repeat short: padding(100000, 'a') is 100,000 letters. The str prefix must be declared by
    // the calling sheet.
    return "<xsl:call-template name=\"p\"><xsl:with-param name=\"n\" select=\"" +
           QByteArray::number(count) + "\"/><xsl:with-param name=\"s\" select=\"str:padding(" +
           QByteArray::number(length) + ", '" + pattern + "')\"/></xsl:call-template>";
}

/// A template whose page holds `paragraphs` paragraphs of `length` times
/// `character` (an XML character reference).
QByteArray repeatingTemplate(int paragraphs, int length, const QByteArray &character)
{
    // kOpen loses its '>' so the EXSLT strings namespace can be declared on the stylesheet
    // element; repeatingTemplate(200, 100000, "a") gives 200 paragraphs of 100,000 letters,
    // 20,000,000 in all.
    return kOpen.left(kOpen.size() - 1) +
           " xmlns:str=\"http://exslt.org/strings\"><xsl:template match=\"/\"><html><body>" +
           callRepeat(paragraphs, length, character) + "</body></html></xsl:template>" +
           repeatTemplate("<p>", "</p>") + kClose;
}

/// A template whose page holds one script element of `count` times 100,000
/// characters of `pattern` (markup, written as it is in a script) repeated.
QByteArray scriptTemplate(int count, const QByteArray &pattern)
{
    // The repeats sit inside one script element with no wrapper of their own; scriptTemplate(110,
    // pattern) gives 110 × 100,000 = 11,000,000 characters.
    return kOpen.left(kOpen.size() - 1) +
           " xmlns:str=\"http://exslt.org/strings\"><xsl:template match=\"/\"><html><body>"
           "<script>" +
           callRepeat(count, 100000, pattern) + "</script></body></html></xsl:template>" +
           repeatTemplate() + kClose;
}

// A page that grows when it is written (HTML writes each "&" as five
// bytes) or cleaned (each "<html xmlns" becomes 51 bytes) counts against
// its template's budget as it is written: a template whose result fits
// fails there, naming itself, writes no page, and the process's memory
// stays within the budget.
TEST_F(XSLTTransformTest, APageThatGrowsWhenWrittenStaysWithinTheBudget)
{
    // 96 MB is below what each growing page needs once written, so each case must fail while
    // writing.
    constexpr qint64 kBudgetMb = 96;
    const ProcessBudget budget(kBudgetMb);
    struct Case {
        QString templateName;
        QByteArray sheet;
    };
    const Case cases[] = {
        // 20 MB of "&" in the result, 100 MB once written.
        {QStringLiteral("qfx_amp.xsl"), repeatingTemplate(400, 50'000, "&#38;")},
        // 11 MB in the result and the page, 51 MB once cleaned.
        {QStringLiteral("qfx_vml.xsl"), scriptTemplate(110, "&lt;html xmlns")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateName.toStdString());
        writeTemplate(c.templateName, c.sheet);
        Status status;
        // The rise is measured over the whole run, so memory taken while the page is written
        // counts.
        const qint64 rise = test::residentRiseMb([&] { status = run(bookArgs()); });
        EXPECT_FALSE(status);
        ASSERT_EQ(reporter.texts().size(), 1) << reporter.texts().join('\n').toStdString();
        EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral(" : ") + c.templateName))
            << reporter.texts()[0].toStdString();
        EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral("memory")))
            << reporter.texts()[0].toStdString();
        EXPECT_TRUE(pages().isEmpty()) << pages().join(' ').toStdString();
        // The budget, its reserve for winding down and what the allocator
        // holds besides.
        EXPECT_LT(rise, kBudgetMb + 16 + 48);
        ASSERT_TRUE(QFile::remove(FileSys::join(shelf, c.templateName)));
    }
}

/// A template whose text result is `count` times 100,000 letters.
QByteArray textTemplate(int count)
{
    // Declares the strings namespace like the other generators; textTemplate(145) gives 145 ×
    // 100,000 = 14,500,000 letters of text output.
    return kOpen.left(kOpen.size() - 1) +
           " xmlns:str=\"http://exslt.org/strings\"><xsl:output method=\"text\"/>"
           "<xsl:template match=\"/\">" +
           callRepeat(count, 100000, "a") + "</xsl:template>" + repeatTemplate() + kClose;
}

// A text result is written within its template's budget as any page is:
// its text, the bytes written and the page there read to compare them
// count, so a result that fits the transformation but not its writing
// fails there, naming its template, and writes no page.
TEST_F(XSLTTransformTest, ATextResultIsWrittenWithinItsTemplatesBudget)
{
    const ProcessBudget budget(96);
    // 14.5 MB of text: some 90 MB while it is made, over 96 once written.
    writeTemplate(QStringLiteral("qfx_text.js.xsl"), textTemplate(145));
    const Status status = run(bookArgs());
    EXPECT_FALSE(status);
    ASSERT_EQ(reporter.texts().size(), 1) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral(" : qfx_text.js.xsl")))
        << reporter.texts()[0].toStdString();
    EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral("memory")))
        << reporter.texts()[0].toStdString();
    EXPECT_TRUE(pages().isEmpty()) << pages().join(' ').toStdString();
    // Nothing stays reserved in the process budget after the failure, so the template's share is
    // given back even when its page is refused.
    EXPECT_EQ(MemoryBudget::process().reserved(), 0);
}

// Templates run on several threads at once share one budget: each of four
// runs, which alone fits, waits for the others rather than adding to them,
// and every page is written whole.
TEST_F(XSLTTransformTest, TemplatesOnSeveralThreadsShareOneBudget)
{
    // Four runs of a 20 MB result and a 20 MB page under a 100 MB budget: taken together without
    // waiting they would need 160 MB.
    constexpr qint64 kBudgetMb = 100;
    constexpr int kRuns = 4;
    const ProcessBudget budget(kBudgetMb);
    // 200 paragraphs of 100,000 letters: 20 MB in the result and as many
    // in the page.
    writeTemplate(QStringLiteral("qfx_big.xsl"), repeatingTemplate(200, 100'000, "a"));
    QStringList folders;
    // Four copies of the book, each its own source and output folder, so the runs share only the
    // shelf, its template and the budget.
    for (int i = 0; i < kRuns; ++i) {
        const QString folder = QStringLiteral("shelf/Crafts/Pottery/Books/Copy%1").arg(i);
        write(folder + QStringLiteral("/qframe.xml"), bookXml);
        folders.append(path(folder));
    }
    std::vector<Status> statuses(kRuns);
    const qint64 rise = test::residentRiseMb([&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < kRuns; ++i) {
            // Each thread calls XSLTTransform directly instead of run, so no thread clears the
            // shared reporter while the others use it.
            threads.emplace_back([&, i] {
                XSLTTransformArgs args = bookArgs();
                args.xmlFolder = args.outputFolder = folders[i];
                statuses[std::size_t(i)] = XSLTTransform(app, args);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
    });
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_TRUE(statuses[std::size_t(i)]) << statuses[std::size_t(i)].message().toStdString();
        // big.htm must exceed 20,000,000 bytes in every folder, so each page was written whole
        // after its wait.
        EXPECT_GT(QFileInfo(folders[i] + QStringLiteral("/big.htm")).size(), 20'000'000) << i;
    }
    EXPECT_LT(rise, kBudgetMb + 16 + 48);
}

// One XPath expression that would run for hours (every node of the book
// eight predicates deep) ends soon after a Cancel: the run is awaited,
// whether the Cancel lets templates end as they would have or stops them
// at once.
TEST_F(XSLTTransformTest, ALongXPathExpressionEndsAfterACancel)
{
    // Each pass wraps the expression in another count over every node with a predicate: the start
    // plus seven passes give eight nested levels, e.g. after one pass
    // count(//node()[count(//node()) &gt; 0]).
    QByteArray select = "count(//node())";
    for (int depth = 0; depth < 7; ++depth)
        select = "count(//node()[" + select + " &gt; 0])";
    writeTemplate(QStringLiteral("qfx_long.xsl"),
                  kOpen + "<xsl:template match=\"/\"><html><body><xsl:value-of select=\"" + select +
                      "\"/></body></html></xsl:template>" + kClose);

    // Cancelled: the template may run on a little, and then fails.
    CancelState operation;
    operation.cancel();
    app.runCancel = &operation;
    // The preset cancel ends the run with one message saying it was stopped, naming qfx_long.xsl,
    // and no page written.
    EXPECT_FALSE(run(bookArgs()));
    ASSERT_EQ(reporter.texts().size(), 1) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral("stopped")))
        << reporter.texts()[0].toStdString();
    EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral(" : qfx_long.xsl")));
    EXPECT_TRUE(pages().isEmpty()) << pages().join(' ').toStdString();

    // Stopped at once, once the template is under way.
    app.runCancel = nullptr;
    runStoppedAtOnce();
    EXPECT_TRUE(pages().isEmpty()) << pages().join(' ').toStdString();
}

// A run that changes every page puts them all in place before the pages
// they replace go; those are removed by the run itself, or, when a stop is
// asked meanwhile, by the remover. Either way the book's pages are all new
// and whole, the run counts as done, and nothing hidden stays behind.
TEST_F(XSLTTransformTest, ReplacedPagesGoOnceTheNewOnesAreAllInPlaceEvenWhenAStopComes)
{
    const QByteArray slides =
        test::readFile(test::testDataPath(QStringLiteral("publish/slides.xsl")));
    // The test marks pages by putting text into the slide template's title, so it must hold a
    // title element.
    ASSERT_TRUE(slides.contains("<title>"));
    // Every page of the run differs from those of the run before.
    const auto templatesOf = [&](const QByteArray &mark) {
        writeTemplate(QStringLiteral("qfx_slide.xsl"),
                      QByteArray(slides).replace("<title>", "<title>" + mark + " "));
        writeTemplate(QStringLiteral("qfx_c.xsl"), htmlTemplate(mark));
    };
    // hidden lists entries whose names start with .qfm-, hidden ones included; after a run it must
    // be empty.
    const auto hidden = [this] {
        return QDir(book).entryList({QStringLiteral(".qfm-*")},
                                    QDir::AllEntries | QDir::Hidden | QDir::System);
    };
    // The pages, without the hidden files that may still be there.
    const auto contents = [this] {
        QMap<QString, QByteArray> bytes;
        for (const QString &name : pages()) {
            if (!name.startsWith(QLatin1Char('.')))
                bytes[name] = test::readFile(book + QLatin1Char('/') + name);
        }
        return bytes;
    };

    templatesOf("one");
    runClean(bookArgs());
    // Four pages: slide01 to slide03 and c.htm.
    const QMap<QString, QByteArray> one = contents();
    ASSERT_EQ(one.size(), 4);
    templatesOf("two");
    runClean(bookArgs());
    const QMap<QString, QByteArray> two = contents();
    ASSERT_EQ(two.keys(), one.keys());
    for (const QString &name : two.keys())
        EXPECT_NE(two[name], one[name]) << name.toStdString();
    EXPECT_EQ(hidden(), QStringList());

    // The stop comes once two of the old pages are removed.
    templatesOf("one");
    runClean(bookArgs());
    templatesOf("two");
    bool allMade = false;
    int askedSince = 0;
    // The stop answers no until beforeWriting has run, then yes from the third question on: after
    // allMade, the first and second asks give false and the third gives true.
    PageStop stop{[&] { return allMade && ++askedSince > 2; }};
    QStringList written;
    XSLTTransformArgs args = bookArgs();
    args.stop = &stop;
    // writtenPages collects the names of the pages this run put in place; beforeWriting sets
    // allMade and returns success, letting the writing go on.
    args.writtenPages = &written;
    args.beforeWriting = [&] {
        allMade = true;
        return Status::success();
    };
    // runClean expects success and no message though the stop answered yes, and stop.stopped stays
    // false: once new pages are being put in place, a stop no longer ends the run.
    runClean(args);
    EXPECT_FALSE(stop.stopped);
    EXPECT_GT(askedSince, 2);
    EXPECT_EQ(written, two.keys());
    EXPECT_EQ(contents(), two);
    // waitUntil gives the remover time to delete the hidden leftovers; the pages are compared
    // again afterwards to show the removal touched none.
    EXPECT_TRUE(test::waitUntil([&] { return hidden().isEmpty(); }))
        << hidden().join(", ").toStdString();
    EXPECT_EQ(contents(), two);
}

// CleanXSLTOutput changes its argument in place and returns the result; each case checks both.
TEST(CleanXSLTOutput, RemovesMarkersAndDeclaresVml)
{
    struct Case {
        QString in;
        QString out;
    };
    // CDATA wrappers go while their contents stay, lowercase nobr markers go even with an empty
    // xmlns, uppercase NOBR stays, and the vml namespace is added only to an html start tag that
    // already has an xmlns.
    const Case cases[] = {
        {QStringLiteral("<p><![CDATA[<b>x</b>]]></p>"), QStringLiteral("<p><b>x</b></p>")},
        {QStringLiteral("<nobr>a</nobr><nobr xmlns=\"\">b</nobr>"), QStringLiteral("ab")},
        {QStringLiteral("<NOBR>kept</NOBR>"), QStringLiteral("<NOBR>kept</NOBR>")},
        {QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>"),
         QStringLiteral("<html xmlns:v='urn:schemas-microsoft-com:vml' "
                        "xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>")},
        {QStringLiteral("<html><body/></html>"), QStringLiteral("<html><body/></html>")},
    };
    for (const Case &c : cases) {
        QString text = c.in;
        EXPECT_EQ(CleanXSLTOutput(text), c.out);
        EXPECT_EQ(text, c.out);
    }
}

} // namespace
} // namespace qfm
