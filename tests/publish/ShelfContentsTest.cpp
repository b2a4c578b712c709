// The bookshelf's table of contents: the shelf walk, qframetoc.xml, the
// search script qframe_urls.js and the contents and option pages.
#include "publish/ShelfContents.h"
#include "publish/PublishBookOnShelf.h"
#include "publish/ScriptText.h"
#include "publish/clsLabLib.h"

#include "PublishTestSupport.h"
#include "platform/fs/FileSys.h"
#include "platform/xml/XmlDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

namespace qfm {
namespace {

const QString kCases = QStringLiteral(QFM_SOURCE_DIR "/tests/publish");

QByteArray utf16le(const QString &text)
{
    QStringEncoder encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encode(text);
}

QString fromUtf16le(const QByteArray &bytes)
{
    QStringDecoder decode(QStringConverter::Utf16LE, QStringConverter::Flag::Default);
    return decode(bytes);
}

// Sets a file's modification time to noon on the given date, so the dates the contents and pages
// show do not depend on when the test runs. A failed ASSERT here returns only from this helper,
// and the calling test goes on.
void setModified(const QString &file, const QDate &date)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << file.toStdString();
    ASSERT_TRUE(f.setFileTime(QDateTime(date, QTime(12, 0)), QFileDevice::FileModificationTime));
}

/// The values of one `new Array(...)` of the script, read as JSON.
QStringList arrayValues(const QString &script, const QString &name)
{
    // Finds the array by its exact opening text and ends it at the first ");" after that. It wraps
    // the body in brackets and parses it as a JSON array. For example, `new Array("a","")` yields
    // {"a", ""}.
    const QString opening = QStringLiteral("var ") + name + QStringLiteral(" = new Array(");
    const qsizetype start = script.indexOf(opening);
    const qsizetype end = script.indexOf(QStringLiteral(");"), start);
    // A missing array or an unclosed one yields a single marker entry instead of values, so the
    // comparing EXPECT fails and shows a readable difference.
    if (start < 0 || end < 0)
        return {QStringLiteral("<no array %1>").arg(name)};
    const QString body = script.mid(start + opening.size(), end - start - opening.size());
    QJsonParseError error;
    const QJsonDocument json =
        QJsonDocument::fromJson((QLatin1Char('[') + body + QLatin1Char(']')).toUtf8(), &error);
    // A body that is not valid JSON is reported the same way, with the parser's message in the
    // marker.
    if (error.error != QJsonParseError::NoError)
        return {QStringLiteral("<not JSON: %1>").arg(error.errorString())};
    QStringList values;
    // A value that is not a string becomes an empty string through QJsonValue::toString.
    for (const QJsonValue &value : json.array())
        values.append(value.toString());
    return values;
}

/// The folders of a table of contents as indented lines: "category name
/// (alias)", "  subcategory ...", "    format ...", "      qframe title".
QStringList outline(const XmlDocument &toc)
{
    QStringList lines;
    // A qframe element is named by the text of its title child, and every other element by its
    // name attribute. Each depth adds two spaces of indent.
    const auto describe = [&lines](const XmlElement &element, int depth) {
        const QString name = element.name() == QLatin1String("qframe")
                                 ? element.firstChildElement(QStringLiteral("title")).text()
                                 : element.attribute(QStringLiteral("name"));
        lines.append(QString(depth * 2, QLatin1Char(' ')) + element.name() + QLatin1Char(' ') +
                     name);
    };
    // Walks exactly four nested levels below the root: category, subcategory, format and book. Any
    // deeper element is not listed.
    for (const XmlElement &category : toc.root().childElements()) {
        describe(category, 0);
        for (const XmlElement &sub : category.childElements()) {
            describe(sub, 1);
            for (const XmlElement &format : sub.childElements()) {
                describe(format, 2);
                for (const XmlElement &book : format.childElements())
                    describe(book, 3);
            }
        }
    }
    return lines;
}

/// Notes, for every message, whether it was shown on the main thread.
class ThreadNotingReporter : public MessageReporter {
  public:
    void show(const QString &text, Kind) override
    {
        shown.append(text);
        // Compares the calling thread with the application object's thread, so a message shown
        // from a worker thread is recorded as false.
        onMainThread.append(QThread::currentThread() == QCoreApplication::instance()->thread());
    }
    // Answers no to every question, so a run under test never waits for input.
    bool askOkCancel(const QString &) override { return false; }
    bool askYesNo(const QString &) override { return false; }

    QStringList shown;
    QList<bool> onMainThread;
};

class ShelfContentsTest : public test::PublishTest {
  protected:
    // Ends with a slash, so relative paths can be appended directly, as in shelf() + "T/C".
    QString shelf() const { return path(QStringLiteral("shelf")) + QLatin1Char('/'); }

    // mkpath also creates every missing parent folder, so one call builds a whole chain.
    void mkdir(const QString &relative) const { QDir().mkpath(shelf() + relative); }
};

// The example of a shelf with a final book that has a text and a draft that
// has none: the contents, the script and the pages, byte for byte. Set
// QFM_REGENERATE_GOLDEN=1 to rewrite expected/ (and review the diff).
TEST_F(ShelfContentsTest, WorkedExampleByteForByte)
{
    const QString input = kCases + QStringLiteral("/toc-worked-example/input");
    const QString expected = kCases + QStringLiteral("/toc-worked-example/expected");
    ASSERT_TRUE(
        FileSys::copyFolder(input + QStringLiteral("/shelf"), path(QStringLiteral("shelf")), true));
    const QString books = shelf() + QStringLiteral("a1 Tools/b2 Office/Books/");
    // These three dates are fixed so the output can be compared byte for byte. ShelfDateText
    // formats 7 March 2007 as "3/7/07".
    setModified(books + QStringLiteral("c1 Intro/final/slide01.htm"), QDate(2007, 3, 7));
    setModified(books + QStringLiteral("c1 Intro/slide01.htm"), QDate(2001, 1, 1));
    setModified(books + QStringLiteral("c2 Next/slide01.htm"), QDate(2023, 12, 25));

    clsLabLib shelfObject(app);
    shelfObject.setTopDir(path(QStringLiteral("shelf")));
    shelfObject.LibName = QStringLiteral("Worked example");
    // The result holds two outcomes. files covers qframetoc.xml and qframe_urls.js, and pages
    // covers the HTML pages made from the shelf's style sheets. A later test shows that pages can
    // fail while files succeed.
    const TocResult result = shelfObject.MakeXMLTOC();
    ASSERT_TRUE(result.files) << result.files.message().toStdString();
    ASSERT_TRUE(result.pages) << result.pages.message().toStdString();
    EXPECT_TRUE(reporter.messages.isEmpty());

    // In the expected script, each array ends with an empty string. Each text entry begins with
    // the index of its book's url, padded to two characters (" 0"). The noise words fall back to
    // "the|this|those" when none are set. A CRLF precedes each text entry but not the final empty
    // one.
    const QString script =
        QStringLiteral("var urls = new Array(\"a1 Tools/b2 Office/Books/c1 Intro\","
                       "\"a1 Tools/b2 Office/Books/c2 Next\",\"\"); "
                       "var qframeText = new Array(\r\n\" 0 hello world bye\",\r\n"
                       "\" 0 c:\\\\temp\",\"\"); "
                       "var noiseWords = /\\s(the|this|those)\\s/;");
    // Compared as bytes, so the UTF-16LE encoding and the byte-order mark are checked along with
    // the text.
    EXPECT_EQ(read(QStringLiteral("shelf/qframe_urls.js")), utf16le(script));

    const QStringList produced = {QStringLiteral("qframetoc.xml"), QStringLiteral("index.htm"),
                                  QStringLiteral("options.htm")};
    // Regenerating replaces the whole expected folder with this run's output and skips the
    // comparison. The test therefore passes trivially in that mode.
    if (qEnvironmentVariableIsSet("QFM_REGENERATE_GOLDEN")) {
        QDir(expected).removeRecursively();
        for (const QString &file : produced)
            test::writeFile(expected + QLatin1Char('/') + file,
                            read(QStringLiteral("shelf/") + file));
        GTEST_SKIP() << "regenerated " << expected.toStdString();
    }
    for (const QString &file : produced)
        EXPECT_EQ(read(QStringLiteral("shelf/") + file),
                  test::readFile(expected + QLatin1Char('/') + file))
            << file.toStdString();
}

TEST_F(ShelfContentsTest, WalkPassesOverSupportFoldersOnlyOnTheFirstTwoLevels)
{
    // The set covers several cases. An underscore folder sits at the top level, and "A1 Empty" has
    // no subfolder. Under "B1 Shallow" there is a subfolder with nothing in it. Underscore folders
    // also appear at the second, third and fourth levels, and a format folder, "Loose", holds no
    // books.
    for (const char *folder :
         {"_resources/x/y/z", "A1 Empty", "B1 Shallow/Only", "C1 Deep/_hidden/Books/Book",
          "D1 Main/E1 Sub/_fmt/_book", "D1 Main/E1 Sub/Books/Intro",
          "D1 Main/E1 Sub/Books/a1 Later", "D1 Main/E1 Sub/Loose", "D1 Main/_sub/Books/Gone"})
        mkdir(QLatin1String(folder));
    // "F1 Files" holds only a file, and it must not appear as a category.
    write(QStringLiteral("shelf/F1 Files/note.txt"), "a file is no folder");

    XmlDocument toc;
    QList<ShelfBook> books;
    ASSERT_TRUE(BuildShelfContents(shelf(), QStringLiteral("Walk"), toc, books));
    // Underscore folders are skipped at the first two levels but kept as formats and books. "B1
    // Shallow" and "C1 Deep" appear with no subcategory under them, while the empty "Only" and
    // "Loose" are left out. "a1 Later" precedes "Intro", and "_fmt" precedes "Books". Both orders
    // are consistent with comparing case-insensitively, whereas plain code-point order would put
    // 'I' before 'a'.
    EXPECT_EQ(outline(toc), (QStringList{
                                "category B1 Shallow",
                                "category C1 Deep",
                                "category D1 Main",
                                "  subcategory E1 Sub",
                                "    format _fmt",
                                "      qframe _book",
                                "    format Books",
                                "      qframe a1 Later",
                                "      qframe Intro",
                            }));
    // The books come in outline order. Each url is relative to the shelf and uses forward slashes,
    // while folder is the absolute path.
    QStringList urls;
    for (const ShelfBook &book : books)
        urls.append(book.url);
    EXPECT_EQ(urls, (QStringList{"D1 Main/E1 Sub/_fmt/_book", "D1 Main/E1 Sub/Books/a1 Later",
                                 "D1 Main/E1 Sub/Books/Intro"}));
    EXPECT_EQ(books.first().folder, shelf() + QStringLiteral("D1 Main/E1 Sub/_fmt/_book"));
    EXPECT_EQ(toc.root().attribute(QStringLiteral("name")), QStringLiteral("Walk"));
}

TEST_F(ShelfContentsTest, AliasesDropOnlyARealSortPrefix)
{
    // The cases bracket the first characters that count as a prefix. '@' lies just below 'A' and
    // '{' just above 'z', and both keep their prefix, while 'a' and '[' fall inside and are
    // dropped. "a1Intro" keeps its prefix because no space follows it.
    const std::pair<const char *, const char *> cases[] = {
        {"a1 Getting started", "Getting started"},
        {"[9 Signs", "Signs"},
        {"Intro", "Intro"},
        {"a1Intro", "a1Intro"},
        {"{1 Past z", "{1 Past z"},
        {"@1 Before A", "@1 Before A"}};
    // Each name becomes a format folder holding one book, which is what makes the format appear in
    // the contents.
    for (const auto &[name, alias] : cases)
        mkdir(QStringLiteral("T/C/") + QLatin1String(name) + QStringLiteral("/Book"));
    XmlDocument toc;
    QList<ShelfBook> books;
    ASSERT_TRUE(BuildShelfContents(shelf(), QString(), toc, books));
    for (const auto &[name, alias] : cases) {
        const XmlElement format =
            toc.selectElement(QStringLiteral("//format[@name='%1']").arg(QLatin1String(name)));
        EXPECT_EQ(format.attribute(QStringLiteral("alias")), QLatin1String(alias)) << name;
    }
}

TEST_F(ShelfContentsTest, ABookWithoutItsFilesStillGetsAnEmptyEntry)
{
    // The book folder holds no slides and no text file. It is still listed as a Draft with slide
    // count 0, an empty pageTitles element and an empty CDATA for the first page.
    mkdir(QStringLiteral("T/C/Books/Empty"));
    XmlDocument toc;
    QList<ShelfBook> books;
    ASSERT_TRUE(BuildShelfContents(shelf(), QStringLiteral("S"), toc, books));
    const QByteArray xml = toc.toBytes(XmlDocument::Declaration::VersionOnly);
    EXPECT_TRUE(xml.contains("<qframe version=\"Draft\"><title>Empty</title><alias>Empty</alias>"
                             "<slidecount>0</slidecount><pageTitles/>"
                             "<firstPageText><![CDATA[]]></firstPageText>"))
        << xml.toStdString();
    QString script;
    ASSERT_TRUE(BuildUrlsScript(books, QString(), script));
    // urls holds the book plus the trailing empty string. qframeText holds only the trailing empty
    // string, because the book has no text.
    EXPECT_EQ(arrayValues(script, QStringLiteral("urls")), (QStringList{"T/C/Books/Empty", ""}));
    EXPECT_EQ(arrayValues(script, QStringLiteral("qframeText")), QStringList{""});
}

TEST_F(ShelfContentsTest, SearchEntriesCarryTheIndexOfTheirBooksUrl)
{
    // Eleven books, of which only the second and the last have a text: the
    // hits must point at those two, whatever the books without text do.
    for (int i = 0; i < 11; ++i)
        mkdir(QStringLiteral("T/C/Books/b%1").arg(i, 2, 10, QLatin1Char('0')));
    // The text file is found whatever the case of its name, as the upper-case one in b10 shows.
    write(QStringLiteral("shelf/T/C/Books/b01/qframe.txt"),
          "First Page.\r\n\r\n  Spaced  out  \r\n");
    write(QStringLiteral("shelf/T/C/Books/b10/QFRAME.TXT"), "Last. Book\n");

    XmlDocument toc;
    QList<ShelfBook> books;
    ASSERT_TRUE(BuildShelfContents(shelf(), QStringLiteral("S"), toc, books));
    QString script;
    ASSERT_TRUE(BuildUrlsScript(books, QString(), script));
    // Each line of a book's text becomes its own entry, lower-cased and trimmed at both ends, with
    // inner spaces kept. The blank line still yields an entry holding only the index (" 1 "). The
    // index is padded to two characters, so 1 becomes " 1" while 10 stays "10". A final line break
    // adds no entry.
    EXPECT_EQ(arrayValues(script, QStringLiteral("qframeText")),
              (QStringList{" 1 first page.", " 1 ", " 1 spaced  out", "10 last book", ""}));
}

TEST_F(ShelfContentsTest, ScriptValuesAreEscapedStringsAndExpressions)
{
    // A folder name with a quote, a backslash and an angle bracket checks that urls are escaped
    // yet read back unchanged.
    const QString awkward = QStringLiteral("Say \"hi\" \\ <b>");
    mkdir(QStringLiteral("T/C/Books/") + awkward);
    // UTF-16 with its byte-order mark, as older books wrote their text.
    write(QStringLiteral("shelf/T/C/Books/") + awkward + QStringLiteral("/qframe.txt"),
          utf16le(QStringLiteral("<script>x()</script> \"Quoted\" \u2028 caf\u00e9\r\n")));
    XmlDocument toc;
    QList<ShelfBook> books;
    ASSERT_TRUE(BuildShelfContents(shelf(), QStringLiteral("S"), toc, books));
    QString script;
    // The noise words contain regular-expression metacharacters, a slash and a closing script tag.
    // All of them must survive inside a regex literal.
    ASSERT_TRUE(BuildUrlsScript(books, QStringLiteral("a.b c+ x/y (z) </script>"), script));

    // No "</" may appear anywhere, so the script cannot end an HTML script element that embeds it.
    EXPECT_FALSE(script.contains(QStringLiteral("</"))) << script.toStdString();
    // U+2028 must not appear literally, because older JavaScript treats it as a line break inside
    // string literals.
    EXPECT_FALSE(script.contains(QChar(0x2028)));
    EXPECT_EQ(arrayValues(script, QStringLiteral("urls")),
              (QStringList{QStringLiteral("T/C/Books/") + awkward, QString()}));
    // After JSON parsing, the text reads back with its characters intact. The straight quotes
    // became spaces, and the UTF-16 file was decoded through its byte-order mark.
    EXPECT_EQ(arrayValues(script, QStringLiteral("qframeText")),
              (QStringList{QStringLiteral(" 0 <script>x()</script>  quoted  \u2028 caf\u00e9"),
                           QString()}));
    EXPECT_TRUE(script.endsWith(
        QStringLiteral("var noiseWords = /\\s(a\\.b|c\\+|x\\/y|\\(z\\)|\\u003c\\/script>)\\s/;")))
        << script.toStdString();
}

TEST(ScriptText, NoiseWordAlternatives)
{
    // An empty input falls back to the default words. Words are split on single spaces, so a
    // leading space yields an empty first alternative. '|', brackets, braces, anchors, quantifiers
    // and backslashes are each escaped with a backslash.
    const std::pair<const char *, const char *> cases[] = {{"", "the|this|those"},
                                                           {"the a an", "the|a|an"},
                                                           {" the", "|the"},
                                                           {"a|b", "a\\|b"},
                                                           {"[x]{2}", "\\[x\\]\\{2\\}"},
                                                           {"$^*?", "\\$\\^\\*\\?"},
                                                           {"back\\slash", "back\\\\slash"}};
    for (const auto &[words, alternatives] : cases)
        EXPECT_EQ(NoiseWordAlternatives(QLatin1String(words)), QLatin1String(alternatives))
            << words;
}

TEST(ScriptText, JsonStringEscapesWhatEndsAStringOrAScript)
{
    EXPECT_EQ(JsonString(QStringLiteral("a\"b\\c\r\n\t\x01</script>\u2029")),
              QStringLiteral("\"a\\\"b\\\\c\\r\\n\\t\\u0001\\u003c/script>\\u2029\""));
    // A character outside the first plane stays; half of one is escaped.
    EXPECT_EQ(JsonString(QStringLiteral("\U0001F600")), QStringLiteral("\"\U0001F600\""));
    // A lone surrogate is written as an escape, so the output stays valid UTF-16.
    EXPECT_EQ(JsonString(QString(QChar(0xD800))), QStringLiteral("\"\\ud800\""));
}

TEST(ShelfDateText, MonthDayAndTwoDigitYear)
{
    // The month and day carry no leading zero, and the year keeps only its last two digits.
    EXPECT_EQ(ShelfDateText(QDate(2007, 3, 7)), QStringLiteral("3/7/07"));
    EXPECT_EQ(ShelfDateText(QDate(2023, 12, 25)), QStringLiteral("12/25/23"));
}

TEST_F(ShelfContentsTest, SecondRunReplacesBothFilesWhole)
{
    mkdir(QStringLiteral("T/C/Books/One"));
    mkdir(QStringLiteral("T/C/Books/Two"));
    clsLabLib shelfObject(app);
    shelfObject.setTopDir(shelf());
    ASSERT_TRUE(shelfObject.MakeXMLTOC().files);
    // Removing one book and changing the noise words between runs shows that the second run
    // rewrites both files from scratch rather than merging with the first.
    QDir(shelf() + QStringLiteral("T/C/Books/Two")).removeRecursively();
    shelfObject.noiseWords = QStringLiteral("und");
    ASSERT_TRUE(shelfObject.MakeXMLTOC().files);

    const QString script = fromUtf16le(read(QStringLiteral("shelf/qframe_urls.js")));
    // The rewritten script still begins with the UTF-16LE byte-order mark, FF FE.
    EXPECT_TRUE(read(QStringLiteral("shelf/qframe_urls.js")).startsWith("\xff\xfe"));
    EXPECT_EQ(arrayValues(script, QStringLiteral("urls")), (QStringList{"T/C/Books/One", ""}));
    EXPECT_TRUE(script.endsWith(QStringLiteral("/\\s(und)\\s/;")));
    EXPECT_FALSE(read(QStringLiteral("shelf/qframetoc.xml")).contains("Two"));
}

TEST_F(ShelfContentsTest, TopDirEndsWithOneSlashAndNeverBecomesTheRoot)
{
    clsLabLib shelfObject(app);
    shelfObject.setTopDir(QStringLiteral("/a/b"));
    // Exactly one trailing slash is added, and a path that already ends in a slash is left
    // unchanged.
    EXPECT_EQ(shelfObject.TopDir(), QStringLiteral("/a/b/"));
    shelfObject.setTopDir(QStringLiteral("/a/b/"));
    EXPECT_EQ(shelfObject.TopDir(), QStringLiteral("/a/b/"));
    // An empty folder stays empty rather than becoming "/", and MakeXMLTOC then reports failure
    // for the files.
    shelfObject.setTopDir(QString());
    EXPECT_EQ(shelfObject.TopDir(), QString());
    EXPECT_FALSE(shelfObject.MakeXMLTOC().files);
}

TEST_F(ShelfContentsTest, AMissingShelfFailsWithoutWritingOrShowing)
{
    clsLabLib shelfObject(app);
    shelfObject.setTopDir(path(QStringLiteral("nowhere")));
    // A missing shelf fails the files outcome, shows no message and does not create the folder.
    const TocResult result = shelfObject.MakeXMLTOC();
    EXPECT_FALSE(result.files);
    EXPECT_TRUE(reporter.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));
}

TEST_F(ShelfContentsTest, AFailedContentsRunDoesNotKeepTheOptionsRunFromRunning)
{
    mkdir(QStringLiteral("T/C/Books/One"));
    // qfx_slide.xsl is a minimal sheet, and toc_index.xsl cannot be parsed. options.xml together
    // with opt_list.xsl drives the options page.
    write(QStringLiteral("shelf/qfx_slide.xsl"), "<x/>");
    write(QStringLiteral("shelf/toc_index.xsl"), "not a style sheet");
    write(QStringLiteral("shelf/options.xml"),
          "<?xml version=\"1.0\"?>\n<options><a>1</a></options>\n");
    write(
        QStringLiteral("shelf/opt_list.xsl"),
        test::readFile(kCases + QStringLiteral("/toc-worked-example/input/shelf/opt_options.xsl")));

    clsLabLib shelfObject(app);
    shelfObject.setTopDir(shelf());
    const TocResult result = shelfObject.MakeXMLTOC();
    // The contents files are written even though the contents page fails. Exactly one message,
    // naming the failing sheet, is reported.
    EXPECT_TRUE(result.files);
    EXPECT_FALSE(result.pages);
    EXPECT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(result.pages.message().contains(QStringLiteral("toc_index.xsl")));
    // list.htm still exists, so the options run went ahead after the failure. Its name follows
    // opt_list.xsl, just as opt_options.xsl gave options.htm in the worked example.
    EXPECT_TRUE(QFile::exists(shelf() + QStringLiteral("list.htm")));
    EXPECT_TRUE(QFile::exists(shelf() + QStringLiteral("qframetoc.xml")));
}

TEST_F(ShelfContentsTest, ARebuildShowsWhatItsWorkSaysOnTheMainThread)
{
    mkdir(QStringLiteral("T/C/Books/One"));
    write(QStringLiteral("shelf/qfx_slide.xsl"), "<x/>");
    write(QStringLiteral("shelf/toc_index.xsl"), "not a style sheet");
    struct Case {
        const char *what;
        QString folder;
        bool built;
        QString message;
    };
    const Case cases[] = {
        {"a template that fails", shelf(), true, QStringLiteral("toc_index.xsl")},
        {"a shelf that is not there", path(QStringLiteral("nowhere")), false,
         QStringLiteral("XMLToc: The bookshelf folder")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ThreadNotingReporter noting;
        // Each case gets a fresh reporter, which is destroyed at the end of its iteration. That is
        // why app.reporter is set back to the fixture's reporter after the loop.
        app.reporter = &noting;
        // The result reports whether the contents were built. A failing page template still counts
        // as built, while a missing shelf does not.
        EXPECT_EQ(RebuildShelfContents(app, c.folder, QStringLiteral("Shelf")), c.built);
        const QString shown = noting.shown.join(QLatin1Char('\n'));
        EXPECT_TRUE(shown.contains(c.message)) << shown.toStdString();
        // Every message produced by the rebuild's work must reach the reporter on the
        // application's thread.
        EXPECT_FALSE(noting.onMainThread.contains(false)) << "shown from the work's thread";
    }
    app.reporter = &reporter;
}

} // namespace
} // namespace qfm
