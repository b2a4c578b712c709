/*
 * Tests ShelfTree: walking a shelf folder into nodes with position keys, shown texts, folder tags
 * and image kinds. The walk skips "_" and "." folders, links that lead back up the path, and
 * folders more than fourteen levels down. Other tests cover ordering-prefix removal, node icons,
 * shelf icons chosen from the structure below the shelf, rebuilding one shelf, redrawing from
 * saved settings, shelf key allocation, the bookshelf path and thumbnail-folder counting. The
 * fixture gives each test a temporary folder holding the config file path, a recording reporter,
 * and a tree on a QTreeWidget. The zeros() and key() helpers build node keys of fourteen counters.
 */
#include "mainwin/ShelfTree.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "mainwin/OrderingPrefix.h"
#include "mainwin/TreeIcons.h"
#include "platform/fs/FileSys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace qfm;

namespace {

// Appends one "-0" for each counter from `from` through 14, so zeros(15) is empty and zeros(1)
// gives fourteen.
QString zeros(int from)
{
    QString text;
    for (int i = from; i <= 14; ++i)
        text += QStringLiteral("-0");
    return text;
}

// "-1-2" + "-0" up to 14 counters + ":k1"
QString key(const QString &counters, const QString &shelf = QStringLiteral("k1"))
{
    // The dash count gives how many counters were passed: "-1-2" has 2, so zeros(3) adds twelve
    // "-0". The key becomes "-1-2-0-0-0-0-0-0-0-0-0-0-0-0:k1".
    return counters + zeros(counters.count(QLatin1Char('-')) + 1) + QLatin1Char(':') + shelf;
}

class ShelfTreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app.reporter = &reporter;
        app.LangTexts.table().set(QStringLiteral("home"), QStringLiteral("Home"));
        // Settings saved by tests go to a file inside the temporary folder.
        app.XmlConfig.setPath(dir.filePath(QStringLiteral("qfconfig.xml")));
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }
    void folder(const QString &relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    void file(const QString &relative) { test::writeFile(path(relative), "x"); }

    // A shelf of the standard structure, with the folders a walk skips and
    // a book without generated pages.
    QString standardShelf()
    {
        // These folders start with "_" and ".", which the walk skips.
        folder(QStringLiteral("Shelf/_resources/Hidden"));
        folder(QStringLiteral("Shelf/.svn/Hidden"));
        // Done Book has qframe.htm and the table expects it to show no children. Draft has no
        // qframe.htm and shows its highres and thumbnails folders.
        file(QStringLiteral("Shelf/Topic/A1 Intro/Books/Done Book/qframe.htm"));
        folder(QStringLiteral("Shelf/Topic/A1 Intro/Books/Done Book/highres"));
        folder(QStringLiteral("Shelf/Topic/A1 Intro/Books/Done Book/thumbnails"));
        folder(QStringLiteral("Shelf/Topic/A1 Intro/Books/Draft/highres"));
        folder(QStringLiteral("Shelf/Topic/A1 Intro/Books/Draft/thumbnails"));
        file(QStringLiteral("Shelf/Topic/A1 Intro/Labs/Lab One/lab.htm"));
        // Tests that a "[" prefix is also stripped with displayTitles, and that a book below an
        // upper-case BOOKS folder still gets the book1 image.
        folder(QStringLiteral("Shelf/Zeta/[1 Bracket/BOOKS/Upper"));
        return path(QStringLiteral("Shelf"));
    }

    ShelfNode walkShelf(const QString &shelfFolder, const QString &shelfKey = QStringLiteral("k1"))
    {
        ShelfNode shelf = tree.addShelfNode(shelfKey, QStringLiteral("Shelf"), shelfFolder);
        tree.fillShelfNode(shelf);
        return shelf;
    }

    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    QTreeWidget widget;
    ShelfTree tree{app, &widget};
};

// One expected node: counters below the shelf, shown text, folder relative to the shelf, image
// kind and child count.
struct WalkRow {
    const char *counters;
    const char *text;
    const char *folder; // relative to the shelf
    const char *image;
    int children;
};

} // namespace

TEST_F(ShelfTreeFixture, WalkGivesKeysTextsTagsAndKindsOfEveryFolder)
{
    const QString shelfFolder = standardShelf();
    app.settings.displayTitles = false;
    ShelfNode shelf = walkShelf(shelfFolder);

    // Counters start at 1 on each level in name order. Zeta is "-2" because the skipped "_" and
    // "." folders take no position.
    const WalkRow rows[] = {
        {"-1", "Topic", "Topic", "cfolder", 1},
        {"-1-1", "A1 Intro", "Topic/A1 Intro", "cfolder", 2},
        {"-1-1-1", "Books", "Topic/A1 Intro/Books", "cfolder", 2},
        {"-1-1-1-1", "Done Book", "Topic/A1 Intro/Books/Done Book", "book1", 0},
        {"-1-1-1-2", "Draft", "Topic/A1 Intro/Books/Draft", "book1", 2},
        {"-1-1-1-2-1", "highres", "Topic/A1 Intro/Books/Draft/highres", "cfolder", 0},
        {"-1-1-1-2-2", "thumbnails", "Topic/A1 Intro/Books/Draft/thumbnails", "cfolder", 0},
        {"-1-1-2", "Labs", "Topic/A1 Intro/Labs", "cfolder", 1},
        {"-1-1-2-1", "Lab One", "Topic/A1 Intro/Labs/Lab One", "lab", 0},
        {"-2", "Zeta", "Zeta", "cfolder", 1},
        {"-2-1", "[1 Bracket", "Zeta/[1 Bracket", "cfolder", 1},
        {"-2-1-1", "BOOKS", "Zeta/[1 Bracket/BOOKS", "cfolder", 1},
        {"-2-1-1-1", "Upper", "Zeta/[1 Bracket/BOOKS/Upper", "book1", 0},
    };
    for (const WalkRow &row : rows) {
        SCOPED_TRACE(row.folder);
        const ShelfNode node = tree.findNode(key(QString::fromLatin1(row.counters)));
        ASSERT_TRUE(node);
        EXPECT_EQ(node.text(), QString::fromUtf8(row.text));
        EXPECT_EQ(node.tag(), FileSys::join(shelfFolder, QString::fromUtf8(row.folder)));
        EXPECT_EQ(node.image(), QString::fromLatin1(row.image));
        // Only "cfolder" nodes get an expanded image ("ofolder"); every other kind has none.
        EXPECT_EQ(node.expandedImage(),
                  node.image() == QLatin1String("cfolder") ? QStringLiteral("ofolder") : QString());
        EXPECT_EQ(node.childCount(), row.children);
        EXPECT_FALSE(node.item()->icon(0).isNull());
    }
    // The skipped "_" and "." folders take no position and make no node.
    EXPECT_EQ(shelf.childCount(), 2);
    // No root node was added here, so the nodes are the shelf plus one per row.
    EXPECT_EQ(tree.nodes().size(), 1 + int(std::size(rows)));
    EXPECT_EQ(shelf.tag(), shelfFolder);
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(ShelfTreeFixture, LinksBackUpThePathAreNotFollowed)
{
    folder(QStringLiteral("Shelf/Topic/Sub"));
    folder(QStringLiteral("Shelf/Zeta/Inner"));
    // Back to the folder itself, to the shelf, to a grandparent from below,
    // and one sideways to a folder off the path, which is walked.
    ASSERT_TRUE(QFile::link(QStringLiteral("."), path(QStringLiteral("Shelf/Topic/self"))));
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), path(QStringLiteral("Shelf/Topic/up"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../.."), path(QStringLiteral("Shelf/Topic/Sub/top"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../Zeta"), path(QStringLiteral("Shelf/Topic/other"))));
    const QString shelfFolder = path(QStringLiteral("Shelf"));
    walkShelf(shelfFolder);

    QStringList tags;
    // Tags are taken relative to the shelf folder, so the shelf itself gives "".
    for (const ShelfNode &node : tree.nodes())
        if (node.key() != QLatin1String("k0"))
            tags << node.tag().mid(shelfFolder.size());
    tags.sort();
    EXPECT_EQ(tags, (QStringList{"", "/Topic", "/Topic/Sub", "/Topic/other", "/Topic/other/Inner",
                                 "/Zeta", "/Zeta/Inner"}));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

TEST_F(ShelfTreeFixture, DisplayTitlesDropsOrderingPrefixesFromShownNamesOnly)
{
    const QString shelfFolder = standardShelf();
    // With displayTitles the prefix goes from the text only; the tag keeps the full folder name.
    app.settings.displayTitles = true;
    walkShelf(shelfFolder);
    const ShelfNode intro = tree.findNode(key(QStringLiteral("-1-1")));
    EXPECT_EQ(intro.text(), QStringLiteral("Intro"));
    EXPECT_EQ(intro.tag(), FileSys::join(shelfFolder, QStringLiteral("Topic/A1 Intro")));
    EXPECT_EQ(tree.findNode(key(QStringLiteral("-2-1"))).text(), QStringLiteral("Bracket"));
}

// A prefix is a character from "A" through "z" in code order, then a digit, then a blank. "A1"
// alone is kept for lack of a blank, and "A1 " becomes empty.
TEST(OrderingPrefix, OnlyLetterRangeDigitBlankCounts)
{
    const struct {
        const char *name;
        const char *shown;
    } rows[] = {
        {"A1 Getting started", "Getting started"},
        {"z9 Last", "Last"},
        {"[1 Bracket", "Bracket"}, // "[" lies between "Z" and "a"
        {"_2 Underscore", "Underscore"},
        {"11 Intro", "11 Intro"}, // first character a digit
        {"A12Intro", "A12Intro"}, // third character no blank
        {"{1 Brace", "{1 Brace"}, // "{" is past "z"
        {"A1", "A1"},
        {"A1 ", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(withoutOrderingPrefix(QString::fromUtf8(row.name)), QString::fromUtf8(row.shown))
            << row.name;
}

TEST_F(ShelfTreeFixture, SecondWalkAddsNothingAndKeepsChangedTexts)
{
    walkShelf(standardShelf());
    const int before = int(tree.nodes().size());
    ShelfNode topic = tree.findNode(key(QStringLiteral("-1")));
    topic.setText(QStringLiteral("Renamed"));
    // Fresh counters make the second walk produce the same keys, so existing nodes are found and
    // kept as they are; the text set by hand is not overwritten.
    PositionCounters counters{};
    tree.AddShelfFolderNodes(QStringLiteral("k1"), tree.findNode(QStringLiteral("k1")),
                             path(QStringLiteral("Shelf")), 1, counters);
    EXPECT_EQ(int(tree.nodes().size()), before);
    EXPECT_EQ(topic.text(), QStringLiteral("Renamed"));
}

TEST_F(ShelfTreeFixture, FoldersFourteenLevelsDownAreShownFifteenAreNot)
{
    QString chain = QStringLiteral("Deep");
    // Builds Deep/d1 … Deep/d15; d14 is the last folder given a node, and d15 is left out.
    for (int depth = 1; depth <= 15; ++depth)
        chain += QStringLiteral("/d%1").arg(depth);
    folder(chain);
    walkShelf(path(QStringLiteral("Deep")));
    // Fourteen "-1" counters with no "-0" padding, because every level is used.
    const ShelfNode deepest = tree.findNode(QStringLiteral("-1-1-1-1-1-1-1-1-1-1-1-1-1-1:k1"));
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest.text(), QStringLiteral("d14"));
    EXPECT_EQ(deepest.childCount(), 0);
    EXPECT_EQ(tree.nodes().size(), 15); // the shelf and fourteen folders
}

TEST_F(ShelfTreeFixture, MissingShelfFolderIsReportedAndOthersStillWalk)
{
    // A missing shelf folder gives exactly one "Error in loading tree file: <folder>" message. The
    // next shelf is still walked and gets its two children.
    walkShelf(path(QStringLiteral("Gone")), QStringLiteral("k1"));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_EQ(reporter.messages.first().text,
              QStringLiteral("Error in loading tree file: ") + path(QStringLiteral("Gone")));
    const ShelfNode other = walkShelf(standardShelf(), QStringLiteral("k2"));
    EXPECT_EQ(other.childCount(), 2);
}

TEST_F(ShelfTreeFixture, EveryNodeKindHasItsOwnPicture)
{
    // Every name from treeImageNames must have a ":/icons/<name>.svg" resource and give a non-null
    // 16×16 pixmap; an unknown name gives a null icon.
    for (const QString &image : treeImageNames()) {
        SCOPED_TRACE(image.toStdString());
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(image)));
        const QIcon icon = treeIcon(image);
        ASSERT_FALSE(icon.isNull());
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    }
    EXPECT_TRUE(treeIcon(QStringLiteral("no-such-kind")).isNull());
}

TEST_F(ShelfTreeFixture, ExpandedFolderShowsOpenFolderPicture)
{
    walkShelf(standardShelf());
    ShelfNode topic = tree.findNode(key(QStringLiteral("-1")));
    // Icons are compared by cacheKey to tell the closed-folder picture from the open one as the
    // item expands and collapses.
    const auto shown = [&] { return topic.item()->icon(0).cacheKey(); };
    EXPECT_EQ(shown(), treeIcon(QStringLiteral("cfolder")).cacheKey());
    topic.item()->setExpanded(true);
    EXPECT_EQ(shown(), treeIcon(QStringLiteral("ofolder")).cacheKey());
    topic.item()->setExpanded(false);
    EXPECT_EQ(shown(), treeIcon(QStringLiteral("cfolder")).cacheKey());
}

// Each chain is shelf > Type > Category > format > optional book, and the expected shelf image
// depends on it. "Books" or "Labs" with a local book gives "books", as does a chain ending in an
// empty format folder. An http book tag gives "webbooks". Any other format name with a book gives
// "bookshelf2", and names are compared with case.
TEST_F(ShelfTreeFixture, ShelfPicturesFollowTheStructureBelowThem)
{
    tree.addRootNode();
    // Builds node chains by hand: shelf > a > b > format > book.
    const auto chain = [&](const QString &shelfKey, const QString &formatText,
                           const QString &bookTag, bool bookHasChild) {
        ShelfNode shelf = tree.addShelfNode(shelfKey, shelfKey, QStringLiteral("/x"));
        ShelfNode a = tree.addNode(shelf, shelfKey + QStringLiteral("a"), QStringLiteral("Type"),
                                   QStringLiteral("cfolder"));
        ShelfNode b = tree.addNode(a, shelfKey + QStringLiteral("b"), QStringLiteral("Category"),
                                   QStringLiteral("cfolder"));
        ShelfNode format =
            tree.addNode(b, shelfKey + QStringLiteral("f"), formatText, QStringLiteral("cfolder"));
        // A null bookTag makes no book node, so the chain ends at the format folder.
        if (!bookTag.isNull()) {
            ShelfNode book = tree.addNode(format, shelfKey + QStringLiteral("x"),
                                          QStringLiteral("Book"), QStringLiteral("book1"));
            book.setTag(bookTag);
            if (bookHasChild)
                tree.addNode(book, shelfKey + QStringLiteral("y"), QStringLiteral("highres"),
                             QStringLiteral("cfolder"));
        }
        return shelf;
    };
    const ShelfNode books =
        chain(QStringLiteral("k1"), QStringLiteral("Books"), QStringLiteral("/x/b"), false);
    const ShelfNode labs = chain(QStringLiteral("k2"), QStringLiteral("Labs"), QString(), false);
    const ShelfNode web = chain(QStringLiteral("k3"), QStringLiteral("Tutorials"),
                                QStringLiteral("http://example.invalid/b/slide01.htm"), false);
    const ShelfNode odd =
        chain(QStringLiteral("k4"), QStringLiteral("Misc"), QStringLiteral("/x/b"), false);
    const ShelfNode shallow = chain(QStringLiteral("k5"), QStringLiteral("Misc"), QString(), false);
    const ShelfNode lowercase =
        chain(QStringLiteral("k6"), QStringLiteral("books"), QStringLiteral("/x/b"), false);
    // Here the book has a child folder. The shelf still gets "books", but its type folder k7a gets
    // "bookshelf2" with no expanded image.
    const ShelfNode typeOfDraft =
        chain(QStringLiteral("k7"), QStringLiteral("Books"), QStringLiteral("/x/b"), true);

    // Icons are set once, after every chain is built.
    tree.SetShelfNodeIcons();

    EXPECT_EQ(books.image(), QStringLiteral("books"));
    EXPECT_EQ(books.expandedImage(), QStringLiteral("books"));
    EXPECT_EQ(labs.image(), QStringLiteral("books")); // a format folder without books
    EXPECT_EQ(web.image(), QStringLiteral("webbooks"));
    EXPECT_EQ(web.expandedImage(), QStringLiteral("webbooks"));
    EXPECT_EQ(odd.image(), QStringLiteral("bookshelf2"));
    EXPECT_EQ(shallow.image(), QStringLiteral("books")); // the chain ends in an empty folder
    EXPECT_EQ(lowercase.image(),
              QStringLiteral("bookshelf2")); // the format name is compared exactly
    // A type folder whose first book lists its own folders meets the rule too.
    EXPECT_EQ(tree.findNode(QStringLiteral("k7a")).image(), QStringLiteral("bookshelf2"));
    EXPECT_EQ(tree.findNode(QStringLiteral("k7a")).expandedImage(), QString());
    EXPECT_EQ(typeOfDraft.image(), QStringLiteral("books"));
    // The root node k0 gets the "home" picture.
    EXPECT_EQ(tree.findNode(QStringLiteral("k0")).image(), QStringLiteral("home"));
}

TEST_F(ShelfTreeFixture, ReinitShelfNodeRebuildsOneShelfUnlessABookIsOpen)
{
    const QString shelfFolder = standardShelf();
    app.Bookshelves.set(QStringLiteral("Shelf"), shelfFolder);
    app.Bookshelves.set(QStringLiteral("Other"), path(QStringLiteral("Other")));
    file(QStringLiteral("Other/T/C/Books/B/qframe.htm"));
    tree.addRootNode();
    walkShelf(shelfFolder, QStringLiteral("k1"));
    ShelfNode other = tree.addShelfNode(QStringLiteral("k2"), QStringLiteral("Other"),
                                        path(QStringLiteral("Other")));
    tree.fillShelfNode(other);

    // A book made, a folder gone.
    file(QStringLiteral("Shelf/Topic/A1 Intro/Books/New Book/qframe.htm"));
    ASSERT_TRUE(QDir(path(QStringLiteral("Shelf/Zeta"))).removeRecursively());
    file(QStringLiteral("Other/T/C/Books/Second/qframe.htm"));

    // While a node is being edited, reinit of either shelf leaves the node count unchanged.
    tree.setEditNode(tree.findNode(key(QStringLiteral("-1-1-1-1"))));
    const int before = int(tree.nodes().size());
    tree.ReinitShelfNode(QStringLiteral("k1"), QStringLiteral("Shelf"));
    tree.ReinitShelfNode(QStringLiteral("k2"), QStringLiteral("Other"));
    EXPECT_EQ(int(tree.nodes().size()), before);

    tree.clearEditNode();
    tree.ReinitShelfNode(QStringLiteral("k1"), QStringLiteral("Shelf"));
    // New Book sorts after Done Book and Draft, so it takes counter 3.
    EXPECT_EQ(tree.findNode(key(QStringLiteral("-1-1-1-3"))).text(), QStringLiteral("New Book"));
    // Zeta was removed on disk, so its node must be gone after the reinit.
    EXPECT_FALSE(tree.findNode(key(QStringLiteral("-2"))));
    EXPECT_EQ(tree.findNode(QStringLiteral("k1")).childCount(), 1);
    EXPECT_EQ(tree.findNode(QStringLiteral("k1")).image(), QStringLiteral("books"));
    EXPECT_EQ(tree.findNode(QStringLiteral("k2")).childCount(), 1);
    // Only k1 was rebuilt, so Second under k2 has no node yet.
    EXPECT_FALSE(
        tree.findNode(QStringLiteral("-1-1-1-2-0-0-0-0-0-0-0-0-0-0:k2"))); // other shelf untouched
    EXPECT_TRUE(reporter.messages.isEmpty());

    // The zip import finds the shelf node by its name and folder.
    IShelfTree &import = tree;
    // The lookup needs both the name and the folder to match; the right name with another folder
    // gives an empty key.
    EXPECT_EQ(import.findShelfNodeKey(QStringLiteral("Other"), path(QStringLiteral("Other"))),
              QStringLiteral("k2"));
    EXPECT_EQ(import.findShelfNodeKey(QStringLiteral("Other"), shelfFolder), QString());

    // An unknown shelf key is reported once, as "Error in tree reinit: ".
    tree.ReinitShelfNode(QStringLiteral("k9"), QStringLiteral("Shelf"));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(
        reporter.messages.first().text.startsWith(QStringLiteral("Error in tree reinit: ")));
}

TEST_F(ShelfTreeFixture, RedrawTreeKeepsShelvesNotYetSaved)
{
    // The file knows one shelf; the second was added in this run and lives
    // only in memory so far.
    const QString shelfFolder = standardShelf();
    app.Bookshelves.set(QStringLiteral("web:News"), QStringLiteral("http://127.0.0.1:9/news"));
    // At this point the file holds only the web shelf; "webinars" is added to memory afterwards.
    ASSERT_TRUE(SaveSettings(app));
    app.Bookshelves.set(QStringLiteral("webinars"), shelfFolder);
    app.IsOnline = false;
    tree.addRootNode();
    tree.addShelfNode(QStringLiteral("k7"), QStringLiteral("Stale"), QStringLiteral("/nowhere"));
    widget.setCurrentItem(tree.findNode(QStringLiteral("k7")).item());

    // The redraw replaces the stale k7 node, so the current item it held must no longer be
    // selected.
    tree.Redraw_Tree();

    // The top level after the redraw holds the root plus the two shelves, k1 for News and k2 for
    // webinars.
    ASSERT_EQ(widget.topLevelItemCount(), 3);
    const ShelfNode news = tree.findNode(QStringLiteral("k1"));
    // The "web:" prefix is dropped from the shown name. Offline the web shelf is not asked, so it
    // keeps "books" and has no children.
    EXPECT_EQ(news.text(), QStringLiteral("News"));
    EXPECT_EQ(news.tag(), QStringLiteral("http://127.0.0.1:9/news"));
    EXPECT_EQ(news.image(), QStringLiteral("books")); // offline: not asked
    EXPECT_EQ(news.childCount(), 0);
    const ShelfNode local = tree.findNode(QStringLiteral("k2"));
    EXPECT_EQ(local.text(), QStringLiteral("webinars"));
    EXPECT_EQ(local.childCount(), 2);
    EXPECT_FALSE(tree.findNode(QStringLiteral("k7")));
    EXPECT_FALSE(tree.selectedNode());
    EXPECT_EQ(tree.findNode(QStringLiteral("k0")).text(), QStringLiteral("Home"));

    clsHash settings, saved;
    // After the redraw the file's shelves equal the in-memory ones, so the shelf added in this run
    // has been saved.
    ASSERT_EQ(clsXMLConfig(app.XmlConfig.path()).ReadConfig(settings, saved),
              clsXMLConfig::ReadResult::Read);
    EXPECT_EQ(saved, app.Bookshelves);
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(ShelfTreeFixture, NewShelfKeyFollowsTheHighestInUse)
{
    tree.addRootNode();
    // With only the root present the first key is "k1".
    EXPECT_EQ(tree.nextShelfKey(), QStringLiteral("k1"));
    for (int i = 1; i <= 4; ++i)
        tree.addShelfNode(QStringLiteral("k%1").arg(i), QStringLiteral("S%1").arg(i),
                          QStringLiteral("/s"));
    ASSERT_TRUE(tree.removeNode(QStringLiteral("k1")));
    // Another command may delete items without the tree's help.
    delete tree.findNode(QStringLiteral("k2")).item();
    EXPECT_FALSE(tree.findNode(QStringLiteral("k2")));
    EXPECT_EQ(widget.topLevelItemCount(), 3);
    // "k" + count would give k3, which is still in use.
    EXPECT_EQ(tree.nextShelfKey(), QStringLiteral("k5"));
    // Adding a key already in use fails and returns a false node.
    EXPECT_FALSE(
        tree.addShelfNode(QStringLiteral("k3"), QStringLiteral("Dup"), QStringLiteral("/d")));
    EXPECT_TRUE(
        tree.addShelfNode(tree.nextShelfKey(), QStringLiteral("New"), QStringLiteral("/n")));
}

TEST_F(ShelfTreeFixture, BookshelfPathIsTheSelectedTagWithSlash)
{
    // With nothing selected the path is empty; otherwise it is the selected node's tag with "/"
    // appended.
    EXPECT_EQ(tree.getBookshelfPath(), QString());
    ShelfNode shelf =
        tree.addShelfNode(QStringLiteral("k1"), QStringLiteral("S"), QStringLiteral("/data/shelf"));
    tree.selectNode(shelf);
    EXPECT_EQ(tree.getBookshelfPath(), QStringLiteral("/data/shelf/"));
}

TEST_F(ShelfTreeFixture, ScanThumbnailFoldersCountsBookFolders)
{
    folder(QStringLiteral("Empty"));
    folder(QStringLiteral("Two/A/thumbnails"));
    folder(QStringLiteral("Two/_B/thumbnails"));
    // A shelf: two books with thumbnails, one without any folder, one hidden
    // by "." (counted), one by "_" (not).
    folder(QStringLiteral("Shelf/T/C/Books/One/thumbnails"));
    folder(QStringLiteral("Shelf/T/C/Books/Two/thumbnails/x"));
    folder(QStringLiteral("Shelf/T/C/Books/Three"));
    folder(QStringLiteral("Shelf/.svn/thumbnails"));
    folder(QStringLiteral("Shelf/_templates/A/thumbnails"));
    folder(QStringLiteral("Shelf/T/C/Labs"));
    const struct {
        const char *folder;
        int count;
    } rows[] = {
        {"Empty", 1},
        {"Two", 1},
        {"Shelf/T/C/Books/One", 1},
        {"Shelf", 5}, // One, Two, Three, .svn, and the empty Labs folder
    };
    // Expected counts: Empty and Two give 1 (Two's "_B" is skipped), a book folder gives 1, and
    // Shelf gives 5. The "." folder counts and the "_templates" folder does not.
    for (const auto &row : rows)
        EXPECT_EQ(ShelfTree::ScanThumbnailFolders(path(QString::fromLatin1(row.folder))), row.count)
            << row.folder;

    // A link back up the tree ends the walk instead of going round.
    folder(QStringLiteral("Loop/A/thumbnails"));
    folder(QStringLiteral("Loop/B"));
    // The absolute link from Loop/B back to Loop ends the walk, so only one count results.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("Loop")), path(QStringLiteral("Loop/B/back"))));
    EXPECT_EQ(ShelfTree::ScanThumbnailFolders(path(QStringLiteral("Loop"))), 1);
}
