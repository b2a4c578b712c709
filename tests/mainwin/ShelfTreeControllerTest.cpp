/*
 * Drives ShelfTreeController with real Qt mouse and key events on a shown QTreeWidget, and also
 * through direct calls. A RecordingHost implements IShelfTreeHost and records the pages shown,
 * menu events, deletes and zip imports. The fixture writes a shelf to a temporary folder: one book
 * whose slides skip number 08, a finished book with a final copy, and a lab. It then fills a
 * ShelfTree from that shelf. Tests check NavMode values, popup menu keys, slide counts and address
 * entries, drop handling, and page counts read from a loopback HTTP server.
 */
#include "mainwin/ShelfTreeController.h"
#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "mainwin/IShelfTreeHost.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

using namespace qfm;

namespace {

// Records what the tree asks of the main window.
class RecordingHost : public IShelfTreeHost {
public:
    // pages keeps every address in call order, and shown keeps the latest, so shownAddress
    // reflects the last showPage call.
    void showPage(const QString &address) override
    {
        pages << address;
        shown = address;
    }
    QString shownAddress() const override { return shown; }
    void showBrowser() override { ++browserShown; }
    QStringList addressEntries() const override { return entries; }
    void addAddressEntry(const QString &address) override { entries << address; }
    // Keys never set count as enabled, so only a key disabled explicitly by a test changes what
    // the controller sees.
    bool isMenuItemEnabled(const QString &key) const override { return enabled.value(key, true); }
    void setMenuItemEnabled(const QString &key, bool on) override { enabled[key] = on; }
    // Visibility changes go into the same list as popups, so the order of hide, popup and show can
    // be compared.
    void setMenuItemVisible(const QString &key, bool visible) override
    {
        menuEvents << key + (visible ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
    }
    void popupMenu(const QString &key, const QPoint &) override
    {
        menuEvents << QStringLiteral("popup ") + key;
    }
    void deleteSelected() override { ++deletes; }
    void importZip(const QString &file) override { imports << file; }

    QStringList popups() const { return menuEvents.filter(QStringLiteral("popup ")); }

    QStringList pages;
    QString shown;
    int browserShown = 0;
    // Starts with one entry, so tests can check that new addresses are appended after it.
    QStringList entries{QStringLiteral("typed")};
    QHash<QString, bool> enabled;
    QStringList menuEvents;
    int deletes = 0;
    QStringList imports;
};

class TreeEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a proxy, requests reach the loopback server directly.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        app.reporter = &reporter;
        app.PageView = QStringLiteral("slidep");
        app.ShelfFilesPath = QStringLiteral("/prog/bookshelf_files");
        app.settings.siteURL = QStringLiteral("https://maker.example/");
        app.LangTexts.table().set(QStringLiteral("home"), QStringLiteral("Home"));
        // The controller reports a non-zip drop with text "3013", where {01} becomes the file
        // name, as the drop test expects.
        app.LangTexts.table().set(QStringLiteral("3013"), QStringLiteral("{01} is no zip"));

        // One shelf with a published book with a gap in its slides, a lab,
        // and a book with a final copy.
        const QString book = dir.filePath(QStringLiteral("Shelf/T/C/Books/Book"));
        // slide08.htm is missing, so counting slides from 01 stops at 7 even though slide09.htm
        // exists.
        for (const char *name :
             {"qframe.xml", "qframe.htm", "slide01.htm", "slide02.htm", "slide03.htm",
              "slide04.htm", "slide05.htm", "slide06.htm", "slide07.htm", "slide09.htm"})
            test::writeFile(FileSys::join(book, QString::fromLatin1(name)), "x");
        // The finished book has final/slide01.htm, which a click is expected to show in place of
        // slide01.htm.
        for (const char *name : {"qframe.xml", "qframe.htm", "slide01.htm", "final/slide01.htm"})
            test::writeFile(dir.filePath(QStringLiteral("Shelf/T/C/Books/Finished/") +
                                         QString::fromLatin1(name)),
                            "x");
        test::writeFile(dir.filePath(QStringLiteral("Shelf/T/C/Labs/Lab/lab.htm")), "x");
        test::writeFile(dir.filePath(QStringLiteral("Shelf/T/C/Labs/Lab/lab.xml")), "x");

        // The root node (k0, text "Home") comes first, then shelf k1. Icons are set after the
        // fill, and the widget is expanded, sized and shown so that visualItemRect gives real
        // positions for clicks.
        tree.addRootNode();
        shelf = tree.addShelfNode(QStringLiteral("k1"), QStringLiteral("Shelf"),
                                  dir.filePath(QStringLiteral("Shelf")));
        tree.fillShelfNode(shelf);
        tree.SetShelfNodeIcons();
        widget.expandAll();
        widget.resize(400, 600);
        widget.show();
    }

    // Linear search by shown text; a default ShelfNode, which tests as false, comes back when no
    // node matches.
    ShelfNode node(const QString &text) const
    {
        for (const ShelfNode &n : tree.nodes())
            if (n.text() == text)
                return n;
        return {};
    }

    QPoint centre(ShelfNode n) const { return widget.visualItemRect(n.item()).center(); }

    // Press and release go to the viewport, where item views take mouse input; on release the
    // buttons state is NoButton because nothing is still held.
    void press(Qt::MouseButton button, const QPoint &pos)
    {
        QMouseEvent down(QEvent::MouseButtonPress, pos, widget.viewport()->mapToGlobal(pos), button,
                         button, Qt::NoModifier);
        QApplication::sendEvent(widget.viewport(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, pos, widget.viewport()->mapToGlobal(pos), button,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget.viewport(), &up);
    }

    void key(int code)
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }

    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    RecordingHost host;
    QTreeWidget widget;
    // Members are built in declaration order, so app, widget and host exist before the tree and
    // controller that take them.
    ShelfTree tree{app, &widget};
    ShelfTreeController events{app, tree, host};
    ShelfNode shelf;
};

} // namespace

TEST_F(TreeEvents, RightClickOnShelfSelectsItAndOpensTheShelfMenuWithoutAPage)
{
    // A right click selects the shelf, sets NavMode 2 and pops up the shelf menu without showing a
    // page.
    press(Qt::RightButton, centre(shelf));
    EXPECT_EQ(tree.selectedNode(), shelf);
    EXPECT_EQ(app.NavMode, 2);
    EXPECT_EQ(host.popups(), QStringList{QStringLiteral("popup mnuBookshelf2")});
    EXPECT_TRUE(host.pages.isEmpty());
}

TEST_F(TreeEvents, RightClickOnEmptySpaceDoesNothing)
{
    // (200, 590) lies below the few rows in the 600-pixel-high widget; NavMode ends at 5 and the
    // host sees nothing.
    press(Qt::RightButton, QPoint(200, 590));
    EXPECT_EQ(app.NavMode, 5);
    EXPECT_TRUE(host.menuEvents.isEmpty());
    EXPECT_TRUE(host.pages.isEmpty());
}

TEST_F(TreeEvents, ContextMenuFollowsTheSelectedNodeKind)
{
    // A web folder under the root with an http tag; the table expects no menu for it and none for
    // Home.
    ShelfNode webFolder = tree.addNode(tree.findNode(QStringLiteral("k0")), QStringLiteral("Auto1"),
                                       QStringLiteral("Web folder"), QStringLiteral("cfolder"));
    webFolder.setTag(QStringLiteral("http://127.0.0.1:9/s/F"));
    const struct {
        const char *node;
        QStringList menu;
    } rows[] = {
        {"Shelf", {QStringLiteral("popup mnuBookshelf2")}},
        {"T", {QStringLiteral("popup mnuAction3")}},
        {"Book", {QStringLiteral("popup mnuAction2")}},
        {"Lab",
         {QStringLiteral("mnuExit hidden"), QStringLiteral("mnuNewTutorial hidden"),
          QStringLiteral("mnuFind hidden"), QStringLiteral("popup mnuAction2"),
          QStringLiteral("mnuExit shown"), QStringLiteral("mnuNewTutorial shown"),
          QStringLiteral("mnuFind shown")}},
        {"Web folder", {}},
        {"Home", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.node);
        host.menuEvents.clear();
        tree.selectNode(node(QString::fromLatin1(row.node)));
        ASSERT_TRUE(tree.selectedNode());
        // The popup appears only in NavMode 2, the mode a right click sets; mode 1 gives no menu
        // events.
        app.NavMode = 2;
        events.showTreePopup(QPoint());
        EXPECT_EQ(host.menuEvents, row.menu);
        // Any other pointing mode shows no menu.
        host.menuEvents.clear();
        app.NavMode = 1;
        events.showTreePopup(QPoint());
        EXPECT_TRUE(host.menuEvents.isEmpty());
    }
}

TEST_F(TreeEvents, LeftClickOnBookShowsFirstSlideAndCountsSlidesUpToTheGap)
{
    const ShelfNode book = node(QStringLiteral("Book"));
    ASSERT_TRUE(book);
    // A left click sets NavMode 1, shows slide01.htm, counts 7 slides up to the gap and shows the
    // browser once.
    press(Qt::LeftButton, centre(book));
    EXPECT_EQ(app.NavMode, 1);
    EXPECT_EQ(tree.selectedNode(), book);
    const QString first = FileSys::join(book.tag(), QStringLiteral("slide01.htm"));
    EXPECT_EQ(host.pages, QStringList{first});
    EXPECT_EQ(app.SlidePageCount, 7);
    EXPECT_EQ(host.browserShown, 1);
    // A second click adds the address once; the typed first entry is not compared.
    press(Qt::LeftButton, centre(book));
    EXPECT_EQ(host.entries, (QStringList{QStringLiteral("typed"), first}));

    press(Qt::LeftButton, centre(node(QStringLiteral("Finished"))));
    EXPECT_EQ(host.pages.last(),
              node(QStringLiteral("Finished")).tag() + QStringLiteral("/final/slide01.htm"));
}

TEST_F(TreeEvents, KeysEnterEscAndDelete)
{
    // Enter on the root shows the maker's site when online, else the blank page.
    tree.selectNode(tree.findNode(QStringLiteral("k0")));
    app.IsOnline = true;
    key(Qt::Key_Return);
    EXPECT_EQ(app.NavMode, 1);
    EXPECT_EQ(host.pages.last(), QStringLiteral("https://maker.example/"));
    EXPECT_TRUE(host.enabled.value(QStringLiteral("mnuBookshelf")));
    app.IsOnline = false;
    key(Qt::Key_Enter);
    EXPECT_EQ(host.pages.last(), QStringLiteral("/prog/bookshelf_files/blank.htm"));

    tree.selectNode(node(QStringLiteral("Book")));
    // Escape on a book sets NavMode 2 and pops up the book menu, the same as a right click.
    key(Qt::Key_Escape);
    EXPECT_EQ(app.NavMode, 2);
    EXPECT_EQ(host.popups(), QStringList{QStringLiteral("popup mnuAction2")});

    // Delete reaches deleteSelected only while mnuDelete is enabled; the second press is ignored.
    key(Qt::Key_Delete);
    EXPECT_EQ(host.deletes, 1);
    host.enabled[QStringLiteral("mnuDelete")] = false;
    key(Qt::Key_Delete);
    EXPECT_EQ(host.deletes, 1);
}

TEST_F(TreeEvents, OnlyZipArchivesDroppedOnTheTreeAreImported)
{
    QMimeData notes;
    notes.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))});
    // A non-zip file is reported once and not imported.
    events.dropped(&notes);
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_EQ(reporter.messages.first().text, QStringLiteral("/tmp/notes.txt is no zip"));
    EXPECT_TRUE(host.imports.isEmpty());

    QMimeData archive;
    // The ".Zip" extension matches regardless of letter case, and only the first URL of a drop is
    // imported, with no new message.
    archive.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/ARCHIVE.Zip")),
                     QUrl::fromLocalFile(QStringLiteral("/tmp/other.zip"))});
    events.dropped(&archive);
    EXPECT_EQ(host.imports, QStringList{QStringLiteral("/tmp/ARCHIVE.Zip")});
    EXPECT_EQ(reporter.messages.size(), 1);

    QMimeData text;
    text.setText(QStringLiteral("just text"));
    // Text without URLs imports nothing.
    events.dropped(&text);
    EXPECT_EQ(host.imports.size(), 1);
}

TEST_F(TreeEvents, WebBookClickShowsItsSlideAndCountsItsPages)
{
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    // The served qframe.xml lists five page elements, which the click is expected to count.
    server.setPage(QStringLiteral("/s/Books/MyBook/qframe.xml"),
                   "<qframe><pages><page/><page/><page/><page/><page/></pages></qframe>");
    ShelfNode good = tree.addNode(tree.findNode(QStringLiteral("k0")), QStringLiteral("Auto1"),
                                  QStringLiteral("Good"), QStringLiteral("book1"));
    good.setTag(server.address() + QStringLiteral("/s/Books/MyBook/slide01.htm"));
    ShelfNode missing = tree.addNode(tree.findNode(QStringLiteral("k0")), QStringLiteral("Auto2"),
                                     QStringLiteral("Missing"), QStringLiteral("book1"));
    missing.setTag(server.address() + QStringLiteral("/s/Books/Gone/slide01.htm"));

    app.NavMode = 1;
    // Only qframe.xml is requested, and mnuPrint ends enabled.
    events.tvTreeView_NodeClick(good);
    EXPECT_EQ(host.pages.last(), good.tag());
    EXPECT_EQ(app.SlidePageCount, 5);
    EXPECT_TRUE(host.enabled.value(QStringLiteral("mnuPrint")));
    EXPECT_EQ(server.requests(), QStringList{QStringLiteral("/s/Books/MyBook/qframe.xml")});

    // A book whose qframe.xml the server lacks is still shown, with a page count of 0.
    events.tvTreeView_NodeClick(missing);
    EXPECT_EQ(host.pages.last(), missing.tag());
    EXPECT_EQ(app.SlidePageCount, 0);
}
