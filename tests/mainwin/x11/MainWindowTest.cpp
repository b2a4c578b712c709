// The main window on a real X server: the tree of a configured shelf with
// published books, a web bookshelf, and the pages the browser pane shows;
// addresses typed into the address box and entered with the keyboard, and a
// shelf without a contents page.
#include "../LoopbackHttpServer.h"
#include "BuiltProgram.h"
#include "OfflineMain.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "mainwin/AppMain.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/MainMenus.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "platform/net/FakeNetworkState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkProxy>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

using namespace qfm;

namespace {

const QByteArray kWebToc = R"(<?xml version="1.0"?>
<qframetoc version="2"><category name="Remote Topic"><format name="Books">
<qframe version="1"><alias>Remote Book</alias><title>remote</title></qframe>
</format></category></qframetoc>)";

// The title fills both the title element and the heading, so a test can tell which page is loaded
// from the browser's title alone.
void writePage(const QString &path, const QString &title)
{
    qfm::test::writeFile(path, QStringLiteral("<!DOCTYPE html><html><head><title>%1</title></head>"
                                              "<body><h1>%1</h1></body></html>")
                                   .arg(title)
                                   .toUtf8());
}

void writeBook(const QString &folder, const QString &name)
{
    // Every book gets the same four pages, each titled with the book's name, a space and the page
    // name, e.g. "Alpha qframe2"; the tests compare browser titles against these.
    for (const QString &page : {QStringLiteral("slide01"), QStringLiteral("slide02"),
                                QStringLiteral("qframe"), QStringLiteral("qframe2")})
        writePage(folder + QLatin1Char('/') + page + QStringLiteral(".htm"), name + QLatin1Char(' ') + page);
    // A qframe.xml with an empty pages element sits beside the pages in every book folder.
    qfm::test::writeFile(folder + QStringLiteral("/qframe.xml"), "<qframe><pages/></qframe>");
}

// Waits for the pane to finish loading a page whose path ends so; generous,
// as the engine's first start on a loaded machine is slow.
bool waitForPage(IBrowserPane &pane, const QString &ending)
{
    // Sixty seconds in all. Each pass handles events for at most 50 ms, so load signals can arrive
    // while the loop waits.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // Both conditions must hold together: a pane still busy with a page at the right address
        // does not count as loaded.
        if (!pane.busy() && pane.address().path().endsWith(ending))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

// Sends a synthetic press and release straight to the viewport without going through the X server,
// unlike clickAt further down.
void click(QTreeWidget *tree, QTreeWidgetItem *item, Qt::MouseButton button)
{
    // Scrolling first keeps the item's rectangle inside the viewport, so its centre lands on the
    // item.
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    // The press reports the button as held. The release reports no buttons, since none is held
    // after it.
    QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QApplication::sendEvent(tree->viewport(), &release);
}

} // namespace

TEST(MainWindowX11, TreeShowsShelvesAndBooksAndTheBrowserShowsTheirPages)
{
    QTemporaryDir dir;
    const qfm::test::ScopedHome home(dir.filePath(QStringLiteral("home")));
    ASSERT_TRUE(qfm::test::copyBuiltTemplates(dir.path()));
    const QString shelf = dir.filePath(QStringLiteral("Team Shelf"));
    const QString books = shelf + QStringLiteral("/Guides/Software/Books");
    writeBook(books + QStringLiteral("/Alpha Book"), QStringLiteral("Alpha"));
    writeBook(books + QStringLiteral("/Beta Book"), QStringLiteral("Beta"));

    // Without a proxy, requests to the loopback server go to it directly.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    qfm::test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.setPage(QStringLiteral("/web/qframetoc.xml"), kWebToc);
    qfm::test::writeFile(
        dir.filePath(QStringLiteral("qfconfig.xml")),
        "<?xml version=\"1.0\"?><configuration><settings>"
        "<setting><key>showTips</key><value>False</value></setting>"
        "<setting><key>siteURL</key><value>" + server.address().toUtf8() + "/</value></setting>"
        "</settings><bookshelves>"
        "<bookshelf><key>Team</key><value>" + shelf.toUtf8() + "</value></bookshelf>"
        "<bookshelf type=\"web\"><key>web:Remote</key><value>" + server.address().toUtf8() +
            "/web</value></bookshelf></bookshelves></configuration>");

    AppState app;
    qfm::test::RecordingReporter reporter;
    app.reporter = &reporter;
    app.ProgramFolder = dir.path();
    auto network = std::make_unique<FakeNetworkState>();
    // Online through a LAN: the probe reaches the loopback "maker's site".
    network->setState({true, ConnectionState::Lan});
    // Main takes the fake network state. The QPointer turns null if the window is deleted.
    QPointer<frmMain> form = Main(app, std::move(network));
    ASSERT_TRUE(form);
    // No message may be reported during startup; on failure, the collected texts are printed.
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // Root, web shelf first, both default shelves, then the configured one.
    ShelfTree &tree = form->shelfTree();
    // The web shelf key "web:Remote" is shown as "Remote".
    EXPECT_EQ(tree.findNode(QStringLiteral("k1")).text(), QStringLiteral("Remote"));
    EXPECT_EQ(tree.findNode(QStringLiteral("k2")).text(), app.MainShelfName);
    EXPECT_EQ(tree.findNode(QStringLiteral("k3")).text(), app.GetLangText(QStringLiteral("mybk")));
    const ShelfNode team = tree.findNode(QStringLiteral("k4"));
    ASSERT_FALSE(team.isNull());
    EXPECT_EQ(team.text(), QStringLiteral("Team"));
    // Both default shelves' folders must have received options.xml and qfx_slide.xsl.
    for (const QString &folder : {app.Bookshelves.value(app.MainShelfName),
                                  app.Bookshelves.value(app.GetLangText(QStringLiteral("mybk")))}) {
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/options.xml"))) << folder.toStdString();
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/qfx_slide.xsl"))) << folder.toStdString();
    }
    const ShelfNode web = tree.findNode(QStringLiteral("k1"));
    ASSERT_FALSE(web.firstChild().isNull());
    EXPECT_EQ(web.firstChild().text(), QStringLiteral("Remote Topic"));

    const ShelfNode type = team.firstChild();
    ASSERT_FALSE(type.isNull());
    EXPECT_EQ(type.text(), QStringLiteral("Guides"));
    // The first child of "Guides" is the "Software" level, which this walk steps over.
    const ShelfNode format = type.firstChild().firstChild();
    EXPECT_EQ(format.text(), QStringLiteral("Books"));
    const ShelfNode alpha = format.firstChild();
    ASSERT_FALSE(alpha.isNull());
    EXPECT_EQ(alpha.text(), QStringLiteral("Alpha Book"));
    EXPECT_EQ(alpha.image(), QStringLiteral("book1"));
    EXPECT_EQ(alpha.nextSibling().text(), QStringLiteral("Beta Book"));

    auto *widget = form->findChild<QTreeWidget *>(QStringLiteral("tvTreeView"));
    ASSERT_TRUE(widget);
    // Expanding the tree and handling events lays out the items, so visualItemRect returns a
    // usable rectangle for click.
    widget->expandAll();
    QCoreApplication::processEvents();

    // A click on a book shows its first slide.
    click(widget, alpha.item(), Qt::LeftButton);
    // The folder name in the ending tells Alpha's slide apart from Beta's page of the same name.
    EXPECT_TRUE(waitForPage(form->browser(), QStringLiteral("Alpha Book/slide01.htm")))
        << form->browser().address().toString().toStdString();
    EXPECT_EQ(form->browser().title(), QStringLiteral("Alpha slide01"));

    // The text-page view shows the same book's text page.
    form->menus().item(QStringLiteral("mnuTextPage"))->trigger();
    EXPECT_TRUE(waitForPage(form->browser(), QStringLiteral("qframe2.htm")))
        << form->browser().address().toString().toStdString();
    EXPECT_EQ(form->browser().title(), QStringLiteral("Alpha qframe2"));

    // A right click opens the book's context menu; the menu runs its own
    // loop, so a timer looks for it and closes it.
    QString popupName;
    QTimer closer;
    // A context menu blocks in its own event loop, so only a timer can see it. The timer records
    // the active popup's object name and closes it, which ends that loop.
    QObject::connect(&closer, &QTimer::timeout, [&popupName] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popupName = popup->objectName();
            popup->close();
        }
    });
    closer.start(100);
    // This right click goes to the second book, Beta Book, not to the one shown.
    click(widget, alpha.nextSibling().item(), Qt::RightButton);
    QDeadlineTimer closed(20000);
    // The wait ends on the first popup name seen, or after 20 seconds with the name still empty.
    while (popupName.isEmpty() && !closed.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    closer.stop();
    EXPECT_EQ(popupName, QStringLiteral("mnuAction2"));

    // After the window closes, the configuration file must still be present in the program folder.
    form->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("qfconfig.xml"))));
}

namespace {

// The program on a shelf of two published books, its window active.
class BrowserPaneX11 : public ::testing::Test {
  protected:
    // Each test starts from a freshly written shelf holding Alpha Book and Beta Book, a test
    // configuration naming it "Team", and an active main window.
    void SetUp() override
    {
        // Home is held by pointer because it is made here, from a path inside dir.
        home = std::make_unique<qfm::test::ScopedHome>(dir.filePath(QStringLiteral("home")));
        ASSERT_TRUE(qfm::test::copyBuiltTemplates(dir.path()));
        shelf = dir.filePath(QStringLiteral("Team Shelf"));
        const QString books = shelf + QStringLiteral("/Guides/Software/Books");
        alpha = books + QStringLiteral("/Alpha Book");
        beta = books + QStringLiteral("/Beta Book");
        writeBook(alpha, QStringLiteral("Alpha"));
        writeBook(beta, QStringLiteral("Beta"));
        qfm::test::writeTestConfig(dir.path(), QStringLiteral("Team"), shelf);
        app.reporter = &reporter;
        app.ProgramFolder = dir.path();
        form = qfm::test::MainOffline(app);
        ASSERT_TRUE(form);
        // xdotool acts on the X server's real pointer and focus, so the window has to be raised
        // and active before any test clicks or types into it.
        form->raise();
        form->activateWindow();
        ASSERT_TRUE(qfm::test::waitUntil([&] { return form->isActiveWindow(); }, 10000));
        address = form->findChild<QComboBox *>(QStringLiteral("cboAddress"));
        ASSERT_TRUE(address);
        tree = form->findChild<QTreeWidget *>(QStringLiteral("tvTreeView"));
        ASSERT_TRUE(tree);
        tree->expandAll();
        QCoreApplication::processEvents();
    }

    // Closing the window and waiting until the QPointer clears means the window object is gone
    // before the fixture's members are destroyed.
    void TearDown() override
    {
        if (form) {
            form->close();
            qfm::test::waitUntil([&] { return !form; }, 10000);
        }
    }

    // Returns the first node in the tree whose text matches, or a null node when none does.
    ShelfNode nodeNamed(const QString &text) const
    {
        for (const ShelfNode &node : form->shelfTree().nodes())
            if (node.text() == text)
                return node;
        return {};
    }

    // A left click through the X server.
    static bool clickAt(QWidget *widget, const QPoint &at)
    {
        // Coordinates are converted to screen positions, because xdotool moves the real pointer
        // before pressing button 1.
        const QPoint global = widget->mapToGlobal(at);
        return qfm::test::xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                                   QString::number(global.y()), QStringLiteral("click"),
                                   QStringLiteral("1")});
    }

    bool clickNode(const QString &text)
    {
        const ShelfNode node = nodeNamed(text);
        if (node.isNull())
            return false;
        tree->scrollToItem(node.item());
        return clickAt(tree->viewport(), tree->visualItemRect(node.item()).center());
    }

    // The user clicks into the address box, replaces its text by `text` and
    // presses `key`.
    bool typeAddress(const QString &text, const QString &key)
    {
        // The steps are joined with &&, so the first failing step skips the rest and makes the
        // call return false.
        QWidget *edit = address->lineEdit();
        return clickAt(edit, edit->rect().center()) &&
               qfm::test::waitUntil([&] { return edit->hasFocus(); }, 10000) &&
               qfm::test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}) &&
               qfm::test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                                   QStringLiteral("5"), text}) &&
               qfm::test::waitUntil([&] { return address->currentText() == text; }, 20000) &&
               qfm::test::xdotool({QStringLiteral("key"), key});
    }

    // The pane has loaded the page `path` and the address box names it.
    bool showing(const QString &path)
    {
        // First the page ending must load, then the pane's address must equal the file URL exactly
        // and the box must show that URL's display form, e.g. a path through "Team Shelf" with its
        // blank rather than %20.
        return waitForPage(form->browser(), path) &&
               qfm::test::waitUntil(
                   [&] {
                       return !form->browser().busy() &&
                              form->browser().address() == QUrl::fromLocalFile(path) &&
                              address->currentText() == QUrl::fromLocalFile(path).toDisplayString();
                   },
                   20000);
    }

    QTemporaryDir dir;
    std::unique_ptr<qfm::test::ScopedHome> home;
    QString shelf;
    QString alpha;
    QString beta;
    AppState app;
    qfm::test::RecordingReporter reporter;
    QPointer<frmMain> form;
    // Both pointers are set in SetUp from children of the window.
    QComboBox *address = nullptr;
    QTreeWidget *tree = nullptr;
};

} // namespace

TEST_F(BrowserPaneX11, EnterOrKeypadEnterGoesToTheTypedAddressAndARefusedOneKeepsThePage)
{
    ASSERT_TRUE(clickNode(QStringLiteral("Alpha Book")));
    const QString first = alpha + QStringLiteral("/slide01.htm");
    ASSERT_TRUE(showing(first)) << address->currentText().toStdString();

    // Typed as the address box shows addresses, blanks and all.
    const struct {
        const char *key;
        QString page;
    } entered[] = {
        {"Return", beta + QStringLiteral("/slide02.htm")},
        {"KP_Enter", alpha + QStringLiteral("/qframe2.htm")},
    };
    QString shown = first;
    for (const auto &e : entered) {
        SCOPED_TRACE(e.key);
        // The display string leaves blanks in the path as they are, which is how the address box
        // itself shows addresses.
        const QString typed = QUrl::fromLocalFile(e.page).toDisplayString();
        ASSERT_TRUE(typeAddress(typed, QLatin1String(e.key)));
        EXPECT_TRUE(showing(e.page)) << form->browser().address().toString().toStdString();
        // After the loop, shown holds Alpha's qframe2.htm, the page that the refused address must
        // leave on screen.
        shown = e.page;
    }
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // A page outside every bookshelf and the program folder is refused: the
    // page on screen stays, and the user is told.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("outside.htm"));
    writePage(outside, QStringLiteral("Outside"));
    ASSERT_TRUE(
        typeAddress(QUrl::fromLocalFile(outside).toDisplayString(), QStringLiteral("Return")));
    // Refusal is observed through the reporter, since the pane's address stays the same.
    EXPECT_TRUE(qfm::test::waitUntil([&] { return !reporter.messages.isEmpty(); }, 20000));
    EXPECT_EQ(form->browser().address(), QUrl::fromLocalFile(shown));
    EXPECT_EQ(form->browser().title(), QStringLiteral("Alpha qframe2"));
    EXPECT_TRUE(reporter.texts().join('\n').startsWith(QStringLiteral("Address Click: ")))
        << reporter.texts().join('\n').toStdString();
}

TEST_F(BrowserPaneX11, ShelfWithoutAContentsPageShowsTheBlankPageAndTheAddressBoxNamesIt)
{
    // This is the copy of blank.htm from the built templates, placed in the program folder.
    const QString blank = dir.filePath(QStringLiteral("bookshelf_files/blank.htm"));
    ASSERT_TRUE(QFileInfo(blank).isFile());
    const struct {
        const char *name;
        QString contentsFile; // written into the shelf; empty: none
        QString shown;
    } cases[] = {
        {"no contents page", {}, blank},
        {"one spelt in other letters", QStringLiteral("Index.htm"),
         shelf + QStringLiteral("/Index.htm")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first removes whatever FileSys::fileNames returns for index.htm, so a page
        // written by an earlier case does not carry over.
        for (const QString &name : FileSys::fileNames(shelf, {QStringLiteral("index.htm")}))
            ASSERT_TRUE(QFile::remove(shelf + QLatin1Char('/') + name));
        if (!c.contentsFile.isEmpty())
            writePage(shelf + QLatin1Char('/') + c.contentsFile, QStringLiteral("Contents"));
        // Loading Alpha's slide first makes the shelf click change the page, so showing cannot
        // pass on a page left over from before.
        ASSERT_TRUE(clickNode(QStringLiteral("Alpha Book")));
        ASSERT_TRUE(showing(alpha + QStringLiteral("/slide01.htm")));

        // With no contents page, clicking the shelf should show blank.htm. With Index.htm present,
        // it should show that file, whatever the letter case of its name.
        ASSERT_TRUE(clickNode(QStringLiteral("Team")));
        EXPECT_TRUE(showing(c.shown)) << form->browser().address().toString().toStdString()
                                      << " / box: " << address->currentText().toStdString();
    }
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}
