/*
 * Tests pageForNode, which turns the facts about a clicked tree node into the page to show and the
 * menu and print switches that go with it. It also tests inspectBookFolder, which gathers those
 * facts from a book folder on disk, and needsAddressEntry, which decides whether an address goes
 * into the address box. The helpers build NodeClickFacts that share fixed defaults, and with()
 * changes one field for a single row. One table row per node kind, view and mouse button is
 * checked against all six fields of the result.
 */
#include "mainwin/NodePage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace qfm;

namespace {

const QString kBlank = QStringLiteral("/prog/bookshelf_files/blank.htm");
const QString kSite = QStringLiteral("https://maker.example/");
const QString kBook = QStringLiteral("/shelves/s/T/C/Books/B");
const QString kWebBook = QStringLiteral("http://127.0.0.1:8/s/T/Books/MyBook/slide01.htm");
// The key that every local folder and book row in the table uses.
const QString kLocalKey = QStringLiteral("-1-1-1-1-0-0-0-0-0-0-0-0-0-0:k2");

// Builds the facts of a folder that has its book XML, so only the counts, pages and final folder
// differ between rows.
BookFolderFacts book(int slides, bool textPage = false, bool picturePage = false,
                     QString final = {})
{
    BookFolderFacts facts;
    facts.hasBookXml = true;
    facts.slideCount = slides;
    facts.hasTextPage = textPage;
    facts.hasPicturePage = picturePage;
    facts.finalFolder = std::move(final);
    return facts;
}

// The expected result of one row. The defaults are an empty address, no slide count, nothing
// remembered, no web book XML and both switches off.
struct Row {
    const char *name;
    NodeClickFacts facts;
    QString address = {};
    std::optional<int> slidePageCount = {};
    bool remember = false;
    QString webBookXml = {};
    bool enablePrint = false;
    bool enableBookshelfMenu = false;
};

// Every row shares the text "Node", the home text, the site, the blank page and a shown address
// that is not the blank page.
NodeClickFacts facts(QString key, QString image, QString tag, int navMode,
                     QString pageView = QStringLiteral("slidep"))
{
    NodeClickFacts f;
    f.key = std::move(key);
    f.text = QStringLiteral("Node");
    f.image = std::move(image);
    f.tag = std::move(tag);
    f.navMode = navMode;
    f.pageView = std::move(pageView);
    f.homeText = QStringLiteral("Home");
    f.siteAddress = kSite;
    f.blankPage = kBlank;
    f.shownAddress = QStringLiteral("file:///somewhere/else.htm");
    return f;
}

// Takes the facts by value, applies the change and returns the copy, so a row can alter a field
// inline.
template <typename Change> NodeClickFacts with(NodeClickFacts f, Change change)
{
    change(f);
    return f;
}

} // namespace

TEST(NodePage, PageShownForEveryNodeKind)
{
    // Makes the node's text equal to homeText, as the root rows need.
    const auto home = [](NodeClickFacts &f) { f.text = QStringLiteral("Home"); };
    // The initialisers follow Row's field order: name, facts, address, slide page count, remember,
    // web book XML, print and bookshelf-menu switches.
    const std::vector<Row> rows = {
        // Web nodes.
        {"web book",
         facts("Auto3", "book1", kWebBook, 1),
         kWebBook,
         {},
         false,
         QStringLiteral("http://127.0.0.1:8/s/T/Books/MyBook/qframe.xml"),
         true},
        {"web folder",
         with(facts("Auto2", "cfolder", "http://127.0.0.1:8/s/T", 1),
              [](NodeClickFacts &f) { f.hasChildren = true; }),
         kBlank},
        {"web book, right button", facts("Auto3", "book1", kWebBook, 2), kBlank},
        // Root and shelves.
        {"root online", with(facts("k0", "home", "", 1), home), kSite, {}, false, {}, false, true},
        {"root offline",
         with(facts("k0", "home", "", 1),
              [&](NodeClickFacts &f) {
                  // Without a site address the root shows the blank page instead of kSite.
                  home(f);
                  f.siteAddress.clear();
              }),
         kBlank,
         {},
         false,
         {},
         false,
         true},
        {"root, right button",
         with(facts("k0", "home", "", 2), home),
         {},
         {},
         false,
         {},
         false,
         true},
        {"local shelf",
         facts("k2", "books", "/shelves/s", 1),
         "/shelves/s/index.htm",
         {},
         false,
         {},
         false,
         true},
        {"web shelf",
         facts("k1", "webbooks", "http://127.0.0.1:8/s", 1),
         kBlank,
         {},
         false,
         {},
         false,
         true},
        {"shelf of other structure",
         facts("k3", "bookshelf2", "/shelves/t", 1),
         kBlank,
         {},
         false,
         {},
         false,
         true},
        // Local folders and books.
        {"folder that is no book", facts(kLocalKey, "cfolder", kBook, 1), kBlank},
        {"folder that is no book, blank on screen",
         with(facts(kLocalKey, "cfolder", kBook, 1),
              [](NodeClickFacts &f) {
                  // When the blank page is already on screen, a folder that is no book expects an
                  // empty address instead of kBlank again.
                  f.shownAddress = QStringLiteral("file:///prog/bookshelf_files/blank.htm");
              }),
         {}},
        {"book, right button",
         with(facts(kLocalKey, "book1", kBook, 2), [](NodeClickFacts &f) { f.folder = book(3); }),
         {}},
        {"book in slide view",
         with(facts(kLocalKey, "book1", kBook, 1), [](NodeClickFacts &f) { f.folder = book(7); }),
         kBook + "/slide01.htm", 7, true},
        {"book without slides",
         with(facts(kLocalKey, "book1", kBook, 1),
              [](NodeClickFacts &f) { f.folder = book(0, true, true); }),
         kBlank, 0},
        {"book in text view",
         with(facts(kLocalKey, "book1", kBook, 1, "textp"),
              [](NodeClickFacts &f) { f.folder = book(4, true); }),
         kBook + "/qframe2.htm",
         {},
         true},
        {"book in text view without text page",
         with(facts(kLocalKey, "lab", kBook, 1, "textp"),
              [](NodeClickFacts &f) { f.folder = book(4, false, true); }),
         kBlank},
        {"book in picture view",
         with(facts(kLocalKey, "book1", kBook, 1, "picp"),
              [](NodeClickFacts &f) { f.folder = book(4, false, true); }),
         kBook + "/qframe.htm",
         {},
         true},
        {"book with final copy",
         with(facts(kLocalKey, "book1", kBook, 1),
              [](NodeClickFacts &f) { f.folder = book(2, false, false, kBook + "/Final"); }),
         kBook + "/Final/slide01.htm", 2, true},
        {"final copy but no page of the view",
         with(facts(kLocalKey, "book1", kBook, 1, "textp"),
              [](NodeClickFacts &f) { f.folder = book(2, false, false, kBook + "/final"); }),
         kBlank},
        {"unknown view",
         with(facts(kLocalKey, "book1", kBook, 1, "other"),
              [](NodeClickFacts &f) { f.folder = book(2, true, true); }),
         kBlank},
    };
    // SCOPED_TRACE names the failing row, since every row runs through the same six checks.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const NodePage page = pageForNode(row.facts);
        EXPECT_EQ(page.address, row.address);
        EXPECT_EQ(page.slidePageCount, row.slidePageCount);
        EXPECT_EQ(page.rememberAddress, row.remember);
        EXPECT_EQ(page.webBookXml, row.webBookXml);
        EXPECT_EQ(page.enablePrint, row.enablePrint);
        EXPECT_EQ(page.enableBookshelfMenu, row.enableBookshelfMenu);
    }
}

TEST(NodePage, BookFolderIsInspectedIgnoringLetterCase)
{
    QTemporaryDir dir;
    const auto touch = [&](const char *name) {
        test::writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    };
    // The names mix letter case, and slide08 is missing, so slide09 falls after the gap.
    for (const char *name :
         {"slide01.htm", "slide02.htm", "Slide03.htm", "slide04.htm", "slide05.htm", "slide06.htm",
          "slide07.htm", "slide09.htm", "QFrame.xml", "qframe.htm"})
        touch(name);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Final")));

    const BookFolderFacts facts = inspectBookFolder(dir.path());
    EXPECT_TRUE(facts.hasBookXml);
    // The count stops at the first missing slide: slides 01 to 07 give 7, and slide09 is not
    // counted.
    EXPECT_EQ(facts.slideCount, 7); // slide08.htm is missing
    // The final folder is reported with the letter case it has on disk.
    EXPECT_EQ(facts.finalFolder, dir.filePath(QStringLiteral("Final")));
    // There is no qframe2.htm, so there is no text page; qframe.htm gives the picture page.
    EXPECT_FALSE(facts.hasTextPage);
    EXPECT_TRUE(facts.hasPicturePage);

    QTemporaryDir plain;
    // A folder with only lab.xml counts as having its book XML, with no slides and no final
    // folder.
    test::writeFile(plain.filePath(QStringLiteral("lab.xml")), "x");
    const BookFolderFacts lab = inspectBookFolder(plain.path());
    EXPECT_TRUE(lab.hasBookXml);
    EXPECT_EQ(lab.slideCount, 0);
    EXPECT_TRUE(lab.finalFolder.isEmpty());
    // The Final folder holds no XML file of its own.
    EXPECT_FALSE(inspectBookFolder(dir.filePath(QStringLiteral("Final"))).hasBookXml);
}

TEST(NodePage, AddressBoxComparesAllButItsFirstEntry)
{
    const QString a = QStringLiteral("/b/slide01.htm");
    EXPECT_TRUE(needsAddressEntry({}, a));
    // The only entry is the first one, which is skipped, so the address is still needed.
    EXPECT_TRUE(needsAddressEntry({a}, a));
    EXPECT_TRUE(needsAddressEntry({a, QStringLiteral("/c/slide01.htm")}, a));
    // The address matches the third entry, past the first, so no new entry is needed.
    EXPECT_FALSE(needsAddressEntry({QString(), QStringLiteral("/c"), a}, a));
}
