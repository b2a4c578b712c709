// The main window on a real X server: the tree of a configured shelf with
// published books, a web bookshelf, and the pages the browser pane shows.
#include "../LoopbackHttpServer.h"
#include "core/AppState.h"
#include "mainwin/AppMain.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/MainMenus.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "platform/net/FakeNetworkState.h"
#include "BuiltProgram.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkProxy>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace qfm;

namespace {

const QByteArray kWebToc = R"(<?xml version="1.0"?>
<qframetoc version="2"><category name="Remote Topic"><format name="Books">
<qframe version="1"><alias>Remote Book</alias><title>remote</title></qframe>
</format></category></qframetoc>)";

void writePage(const QString &path, const QString &title)
{
    qfm::test::writeFile(path, QStringLiteral("<!DOCTYPE html><html><head><title>%1</title></head>"
                                              "<body><h1>%1</h1></body></html>")
                                   .arg(title)
                                   .toUtf8());
}

void writeBook(const QString &folder, const QString &name)
{
    for (const QString &page : {QStringLiteral("slide01"), QStringLiteral("slide02"),
                                QStringLiteral("qframe"), QStringLiteral("qframe2")})
        writePage(folder + QLatin1Char('/') + page + QStringLiteral(".htm"), name + QLatin1Char(' ') + page);
    qfm::test::writeFile(folder + QStringLiteral("/qframe.xml"), "<qframe><pages/></qframe>");
}

// Waits for the pane to finish loading a page whose path ends so; generous,
// as the engine's first start on a loaded machine is slow.
bool waitForPage(IBrowserPane &pane, const QString &ending)
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (!pane.busy() && pane.address().path().endsWith(ending))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

void click(QTreeWidget *tree, QTreeWidgetItem *item, Qt::MouseButton button)
{
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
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
    QPointer<frmMain> form = Main(app, std::move(network));
    ASSERT_TRUE(form);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // Root, web shelf first, both default shelves, then the configured one.
    ShelfTree &tree = form->shelfTree();
    EXPECT_EQ(tree.findNode(QStringLiteral("k1")).text(), QStringLiteral("Remote"));
    EXPECT_EQ(tree.findNode(QStringLiteral("k2")).text(), app.MainShelfName);
    EXPECT_EQ(tree.findNode(QStringLiteral("k3")).text(), app.GetLangText(QStringLiteral("mybk")));
    const ShelfNode team = tree.findNode(QStringLiteral("k4"));
    ASSERT_FALSE(team.isNull());
    EXPECT_EQ(team.text(), QStringLiteral("Team"));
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
    const ShelfNode format = type.firstChild().firstChild();
    EXPECT_EQ(format.text(), QStringLiteral("Books"));
    const ShelfNode alpha = format.firstChild();
    ASSERT_FALSE(alpha.isNull());
    EXPECT_EQ(alpha.text(), QStringLiteral("Alpha Book"));
    EXPECT_EQ(alpha.image(), QStringLiteral("book1"));
    EXPECT_EQ(alpha.nextSibling().text(), QStringLiteral("Beta Book"));

    auto *widget = form->findChild<QTreeWidget *>(QStringLiteral("tvTreeView"));
    ASSERT_TRUE(widget);
    widget->expandAll();
    QCoreApplication::processEvents();

    // A click on a book shows its first slide.
    click(widget, alpha.item(), Qt::LeftButton);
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
    QObject::connect(&closer, &QTimer::timeout, [&popupName] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popupName = popup->objectName();
            popup->close();
        }
    });
    closer.start(100);
    click(widget, alpha.nextSibling().item(), Qt::RightButton);
    QDeadlineTimer closed(20000);
    while (popupName.isEmpty() && !closed.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    closer.stop();
    EXPECT_EQ(popupName, QStringLiteral("mnuAction2"));

    form->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("qfconfig.xml"))));
}
