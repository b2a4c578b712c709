/*
 * Drives ShelfTree's web shelves against a loopback HTTP server. Each test serves a table of
 * contents under a path, adds a shelf node whose address points there, and fills it. It then
 * checks the requests the server saw, the folder and book nodes built, their percent-encoded tags,
 * and what the reporter recorded. The fixture binds one AppState, reporter and tree widget to the
 * tree, marks the program online, and gives the error text a value so failure messages can be
 * matched by prefix.
 */
#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "mainwin/ShelfTree.h"

#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <QTimer>
#include <QTreeWidget>

using namespace qfm;

namespace {

// The shown text drops the leading code word of names and aliases ("A1 Intro" shows as "Intro"),
// while tags keep the raw names. "s01" exercises the short-title rule, the escaped markup must
// come back as literal text, and neither the empty qframe nor the other element gets a node.
const QByteArray kToc = R"(<?xml version="1.0"?>
<qframetoc version="2">
  <category name="A1 Intro">
    <subcategory name="Basics" alias="B2 Overview">
      <format name="Books">
        <qframe version="1"><alias>B1 Getting started</alias><title>MyBook</title><slidecount>3</slidecount></qframe>
        <qframe version="1"><alias>Short one</alias><title>s01</title></qframe>
      </format>
    </subcategory>
  </category>
  <category name="&lt;b&gt;Tom's &quot;Q&amp;A&quot;&lt;/b&gt;">
    <format name="Books">
      <qframe version="1"><alias>&lt;i&gt;x&lt;/i&gt; "quoted"</alias><title>Book &lt;One&gt; "x"</title></qframe>
    </format>
  </category>
  <qframe/>
  <other version="1"><category name="Hidden"/></other>
</qframetoc>
)";

class WebShelf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing but the loopback server is ever asked, whatever the
        // environment says about proxies.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Stops the test before any node is built if the loopback server is not listening.
        ASSERT_TRUE(server.isListening());
        app.reporter = &reporter;
        // A request is made only when online; OfflineAsksNothing clears this to check that nothing
        // is fetched.
        app.IsOnline = true;
        // Failure reports begin with this text, so tests match messages against "Web shelf
        // failed".
        app.LangTexts.table().set(QStringLiteral("errweb"), QStringLiteral("Web shelf failed"));
        // Bounds each fetch to two seconds so a silent server cannot hang the suite; the timeout
        // test lowers it further.
        tree.webFetcher().setTimeoutMs(2000);
    }

    ShelfNode load(const QString &address)
    {
        // The key is always "k1", so call this once per test; tests that add several shelves
        // choose their own keys. The "web:" prefix is dropped from the shown text, giving "News".
        ShelfNode shelf =
            tree.addShelfNode(QStringLiteral("k1"), QStringLiteral("web:News"), address);
        tree.fillShelfNode(shelf);
        return shelf;
    }

    // The child of `node` shown as `text`.
    static ShelfNode child(ShelfNode node, const QString &text)
    {
        // Searches only direct children; the default node returned when nothing matches tests
        // false, which the ASSERT_TRUE checks rely on.
        for (ShelfNode c = node.firstChild(); c; c = c.nextSibling())
            if (c.text() == text)
                return c;
        return {};
    }

    test::LoopbackHttpServer server;
    AppState app;
    test::RecordingReporter reporter;
    QTreeWidget widget;
    // Members are built in declaration order, so app and widget already exist when the tree is
    // constructed from them.
    ShelfTree tree{app, &widget};
};

} // namespace

TEST_F(WebShelf, TableOfContentsBecomesFolderAndBookNodes)
{
    server.setPage(QStringLiteral("/shelf/qframetoc.xml"), kToc);
    const QString shelfAddress = server.address() + QStringLiteral("/shelf");
    const ShelfNode shelf = load(shelfAddress);

    // Exactly one request, "qframetoc.xml" appended to the shelf address; nothing is fetched per
    // book.
    EXPECT_EQ(server.requests(), QStringList{QStringLiteral("/shelf/qframetoc.xml")});
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(shelf.text(), QStringLiteral("News"));
    // "webbooks" marks a web shelf that was read; offline it stays "books".
    EXPECT_EQ(shelf.image(), QStringLiteral("webbooks"));
    ASSERT_EQ(shelf.childCount(), 2); // no node for <qframe/> nor for <other>

    const ShelfNode intro = child(shelf, QStringLiteral("Intro"));
    ASSERT_TRUE(intro);
    // Tags come from names, not shown text, and are percent-encoded: the space in "A1 Intro"
    // becomes %20.
    EXPECT_EQ(intro.tag(), shelfAddress + QStringLiteral("/A1%20Intro"));
    EXPECT_EQ(intro.image(), QStringLiteral("cfolder"));
    EXPECT_FALSE(intro.isExpanded());
    const ShelfNode overview = child(intro, QStringLiteral("Overview"));
    ASSERT_TRUE(overview);
    // The subcategory's tag uses its name "Basics", while its text comes from the alias "B2
    // Overview".
    EXPECT_EQ(overview.tag(), shelfAddress + QStringLiteral("/A1%20Intro/Basics"));
    const ShelfNode format = child(overview, QStringLiteral("Books"));
    ASSERT_TRUE(format);
    const ShelfNode book = child(format, QStringLiteral("Getting started"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book.image(), QStringLiteral("book1"));
    // A long title becomes a folder below the format: the format tag, then the title, then the
    // first slide page.
    EXPECT_EQ(book.tag(), format.tag() + QStringLiteral("/MyBook/slide01.htm"));
    EXPECT_EQ(book.childCount(), 0);
    // A title under five characters names a folder right below the shelf.
    const ShelfNode shortOne = child(format, QStringLiteral("Short one"));
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne.tag(), shelfAddress + QStringLiteral("/s01/slide01.htm"));

    // Every web node carries the web mark in its key, and keys stay unique.
    QSet<QString> keys;
    for (const ShelfNode &node : tree.nodes()) {
        // The shelf is skipped, so the count below compares against all nodes minus one.
        if (node == shelf)
            continue;
        EXPECT_TRUE(ShelfNode::isWebNodeKey(node.key())) << node.key().toStdString();
        keys.insert(node.key());
        EXPECT_EQ(tree.findNode(node.key()), node);
    }
    // Equal sizes mean no two nodes share a key.
    EXPECT_EQ(keys.size(), tree.nodes().size() - 1);
}

TEST_F(WebShelf, NamesWithMarkupAndQuotesArePlainTextAndEncodedInAddresses)
{
    server.setPage(QStringLiteral("/shelf/qframetoc.xml"), kToc);
    const QString shelfAddress = server.address() + QStringLiteral("/shelf");
    const ShelfNode shelf = load(shelfAddress);

    const ShelfNode category = child(shelf, QStringLiteral("<b>Tom's \"Q&A\"</b>"));
    ASSERT_TRUE(category);
    EXPECT_EQ(category.item()->text(0), QStringLiteral("<b>Tom's \"Q&A\"</b>"));
    EXPECT_EQ(category.tag(),
              shelfAddress + QStringLiteral("/%3Cb%3ETom%27s%20%22Q%26A%22%3C%2Fb%3E"));
    const ShelfNode book =
        child(child(category, QStringLiteral("Books")), QStringLiteral("<i>x</i> \"quoted\""));
    ASSERT_TRUE(book);
    EXPECT_EQ(book.tag(),
              category.tag() + QStringLiteral("/Books/Book%20%3COne%3E%20%22x%22/slide01.htm"));
    // StrictMode rejects unencoded characters, so a valid URL shows the tag needs no repair and
    // still points at the loopback host.
    const QUrl url(book.tag(), QUrl::StrictMode);
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.host(), QStringLiteral("127.0.0.1"));
}

TEST_F(WebShelf, ShelfAddressFormsDecideWhereTheContentsAreRead)
{
    const QByteArray shortBook =
        R"(<toc><format name="Books"><qframe version="1"><alias>A</alias><title>s01</title></qframe></format></toc>)";
    // Each row gives the shelf path, the path the server must see, and the book tag. A path ending
    // in ".xml" is read as it stands; otherwise "/qframetoc.xml" is appended, so "/b/" requests
    // "/b//qframetoc.xml" while the book tag keeps one slash.
    const struct {
        const char *shelf; // after the server's address
        const char *requested;
        const char *bookTag; // after the server's address
    } rows[] = {
        {"/a", "/a/qframetoc.xml", "/a/s01/slide01.htm"},
        {"/b/", "/b//qframetoc.xml", "/b/s01/slide01.htm"},
        {"/c/list.xml", "/c/list.xml", "/c/list.xml/s01/slide01.htm"},
    };
    int i = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shelf);
        server.setPage(QString::fromLatin1(row.requested), shortBook);
        // Keys k1, k2 and k3 keep the three shelves apart in the one tree.
        ShelfNode shelf = tree.addShelfNode(QStringLiteral("k%1").arg(++i), QStringLiteral("S"),
                                            server.address() + QString::fromLatin1(row.shelf));
        tree.fillShelfNode(shelf);
        EXPECT_EQ(server.requests().last(), QString::fromLatin1(row.requested));
        // shortBook holds one format with one book, so the book is the first child of the first
        // child.
        const ShelfNode book = shelf.firstChild().firstChild();
        ASSERT_TRUE(book);
        EXPECT_EQ(book.tag(), server.address() + QString::fromLatin1(row.bookTag));
    }
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

TEST_F(WebShelf, OfflineAsksNothing)
{
    // Offline, the shelf is neither filled nor marked as a web shelf, and nothing is reported.
    app.IsOnline = false;
    const ShelfNode shelf = load(server.address() + QStringLiteral("/shelf"));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(shelf.image(), QStringLiteral("books"));
    EXPECT_EQ(shelf.childCount(), 0);
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(WebShelf, UnreadableContentsAreReportedAndLeaveTheShelfEmpty)
{
    // Covers an unclosed document, a body over the byte limit set below, and a document declaring
    // an external entity.
    server.setPage(QStringLiteral("/broken/qframetoc.xml"), "<qframetoc><category name='x'>");
    server.setPage(QStringLiteral("/big/qframetoc.xml"),
                   "<qframetoc>" + QByteArray(4096, ' ') + "</qframetoc>");
    server.setPage(QStringLiteral("/entity/qframetoc.xml"),
                   R"(<?xml version="1.0"?><!DOCTYPE t [<!ENTITY e SYSTEM "file:///etc/passwd">]>
<t><f name="F"><qframe version="1"><alias>&e;</alias><title>Title1</title></qframe></f></t>)");
    // 1024 bytes is below the "/big" body of 4096 spaces plus tags, so that read fails on size.
    tree.webFetcher().setMaxBytes(1024);
    // No page is served for "/missing", so the fetch itself fails.
    for (const char *name : {"/missing", "/broken", "/big"}) {
        SCOPED_TRACE(name);
        reporter.messages.clear();
        const QString address = server.address() + QString::fromLatin1(name);
        ShelfNode shelf = tree.addShelfNode(tree.nextShelfKey(), QStringLiteral("S"), address);
        tree.fillShelfNode(shelf);
        // Each failing shelf gets exactly one report naming the requested address; it still
        // becomes a web shelf but gains no children.
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_TRUE(reporter.messages.first().text.startsWith(
            QStringLiteral("Web shelf failed:  ") + address +
            QStringLiteral("/qframetoc.xml : \n")))
            << reporter.messages.first().text.toStdString();
        EXPECT_EQ(shelf.image(), QStringLiteral("webbooks"));
        EXPECT_EQ(shelf.childCount(), 0);
    }

    // An entity that points at a local file is never read.
    reporter.messages.clear();
    ShelfNode shelf = tree.addShelfNode(tree.nextShelfKey(), QStringLiteral("S"),
                                        server.address() + QStringLiteral("/entity"));
    tree.fillShelfNode(shelf);
    // Scans every node in the tree, those of earlier shelves included, for text taken from the
    // local file.
    for (const ShelfNode &node : tree.nodes()) {
        EXPECT_FALSE(node.text().contains(QStringLiteral("root:")));
        EXPECT_FALSE(node.tag().contains(QStringLiteral("root")));
    }
}

TEST_F(WebShelf, MalformedItemEndsTheShelfButKeepsWhatWasAdded)
{
    const struct {
        const char *name;
        const char *item;
        const char *reason;
    } rows[] = {
        {"/noname", R"(<c alias="Only alias"/>)", "name"},
        {"/notitle", R"(<qframe version="1"><alias>A</alias></qframe>)", "title"},
        {"/noalias", R"(<qframe version="1"><title>Title</title></qframe>)", "alias"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        reporter.messages.clear();
        server.setPage(QString::fromLatin1(row.name) + QStringLiteral("/qframetoc.xml"),
                       QByteArray("<t><c name=\"First\"/>") + row.item + "<c name=\"Never\"/></t>");
        const QString address = server.address() + QString::fromLatin1(row.name);
        ShelfNode shelf = tree.addShelfNode(tree.nextShelfKey(), QStringLiteral("S"), address);
        tree.fillShelfNode(shelf);
        ASSERT_EQ(reporter.messages.size(), 1);
        const QString text = reporter.messages.first().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to load remote bookshelf: \n") +
                                    address + QStringLiteral("/qframetoc.xml: ")))
            << text.toStdString();
        // The message names the missing part: name, title or alias.
        EXPECT_TRUE(text.contains(QString::fromLatin1(row.reason)));
        ASSERT_EQ(shelf.childCount(), 1);
        EXPECT_EQ(shelf.firstChild().text(), QStringLiteral("First"));
    }
}

TEST_F(WebShelf, ServerThatNeverAnswersIsGivenUpAfterTheTimeoutWhileEventsRun)
{
    // One answered read first: the first read of a process also loads the
    // network back end, which on a loaded machine can take longer than the
    // timeout below, so the request would not even reach the server.
    server.setPage(QStringLiteral("/warm.xml"), "<warm/>");
    QByteArray warm;
    ASSERT_TRUE(tree.webFetcher().get(server.address() + QStringLiteral("/warm.xml"), warm));
    // The server stops answering only after the warm read has succeeded.
    server.setMode(test::LoopbackHttpServer::Mode::NeverAnswer);
    tree.webFetcher().setTimeoutMs(1500);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms timer counts ticks; a count above zero after loading shows the wait ran the event
    // loop instead of blocking it.
    ticker.start(10);

    const ShelfNode shelf = load(server.address() + QStringLiteral("/slow"));

    EXPECT_GT(ticks, 0); // the event loop ran during the wait
    EXPECT_EQ(server.requests(),
              (QStringList{QStringLiteral("/warm.xml"), QStringLiteral("/slow/qframetoc.xml")}));
    ASSERT_EQ(reporter.messages.size(), 1);
    // The timeout is reported once, with the same prefix as other read failures.
    EXPECT_TRUE(reporter.messages.first().text.startsWith(QStringLiteral("Web shelf failed")));
    EXPECT_EQ(shelf.image(), QStringLiteral("webbooks"));
    EXPECT_EQ(shelf.childCount(), 0);
}
