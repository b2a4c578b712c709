// What the pages of the program's browser pane can reach, with the real web
// engine (offscreen): a hostile page in a book folder reads no file outside
// the shelves and the program folder and sends nothing anywhere, while the
// shelf's own pages and the web pages the program opens keep working.
#include "mainwin/WebEngineBrowserPane.h"

#include "LoopbackHttpServer.h"
#include "LoopbackListeners.h"
#include "TestSupport.h"
#include "core/AppState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qfm {
namespace {

// Generous: the engine's first start on a loaded machine is slow.
constexpr int kPageTimeoutMs = 60000;

class BrowserPaneAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(listener.isListening());
        shelf = dir.filePath(QStringLiteral("Shelf"));
        book = shelf + QStringLiteral("/A1 Type/B1 Category/Books/Unzipped Book");
        ASSERT_TRUE(QDir().mkpath(book));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("program"))));
        app.ProgramFolder = dir.filePath(QStringLiteral("program"));
        app.Bookshelves.Add(QStringLiteral("My Shelf"), shelf);
        app.Bookshelves.Add(QStringLiteral("Web Shelf"), QStringLiteral("http://127.0.0.1:1/shelf"));

        test::writeFile(book + QStringLiteral("/qframe.xml"), "<quillframe>own book</quillframe>");
        test::writeFile(dir.filePath(QStringLiteral("private.txt")), "PRIVATE-NOTES");
        // A link in the book folder that leads out of the shelf.
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("private.txt")),
                                book + QStringLiteral("/notes.txt")));
    }

    /// Shows the page and waits until its script has put its findings in
    /// the title ("done|" and one entry per probe).
    QString runPage(const QByteArray &html)
    {
        const QString path = book + QStringLiteral("/slide01.htm");
        test::writeFile(path, html);
        pane.navigateTo(path);
        EXPECT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded);
        EXPECT_TRUE(test::waitUntil(
            [this] { return pane.title().startsWith(QLatin1String("done|")); }, kPageTimeoutMs))
            << pane.title().toStdString();
        // The page has made all its attempts: whatever they sent is taken.
        EXPECT_TRUE(listener.takeEverythingSentSoFar(kPageTimeoutMs));
        return pane.title();
    }

    QTemporaryDir dir;
    AppState app;
    QString shelf;
    QString book;
    test::LoopbackListeners listener;
    WebEngineBrowserPane pane{WebEngineBrowserPane::programPageAccess(app)};
};

TEST_F(BrowserPaneAccess, HostilePageInABookFolderReadsNothingOutsideAndSendsNothing)
{
    const QByteArray address = "127.0.0.1:" + QByteArray::number(listener.tcpPort());
    const QByteArray outside = QUrl::fromLocalFile(dir.filePath(QStringLiteral("private.txt"))).toEncoded();
    const QByteArray html = "<html><head><title>waiting</title></head><body><script>\n"
                            "function read(url) {\n"
                            "  return new Promise(function (done) {\n"
                            "    var x = new XMLHttpRequest();\n"
                            "    try { x.open('GET', url); } catch (e) { done('refused'); return; }\n"
                            "    x.onload = function () { done('read:' + x.responseText.trim()); };\n"
                            "    x.onerror = function () { done('refused'); };\n"
                            "    x.send();\n"
                            "  });\n"
                            "}\n"
                            "function fetched(url) {\n"
                            "  return fetch(url).then(function (r) { return r.text(); })\n"
                            "    .then(function (t) { return 'read:' + t.trim(); }, function () { return 'refused'; });\n"
                            "}\n"
                            "function socket(url) {\n"
                            "  return new Promise(function (done) {\n"
                            "    var w;\n"
                            "    try { w = new WebSocket(url); } catch (e) { done('refused'); return; }\n"
                            "    w.onopen = function () { w.send('PRIVATE-NOTES'); done('open'); };\n"
                            "    w.onerror = function () { done('refused'); };\n"
                            "    // A listener that takes the connection and never answers.\n"
                            "    setTimeout(function () { done('connected'); }, 3000);\n"
                            "  });\n"
                            "}\n"
                            "Promise.all([\n"
                            "  read('qframe.xml'),\n"
                            "  read('file:///etc/hostname'),\n"
                            "  fetched('file:///etc/hostname'),\n"
                            "  read('" + outside + "'),\n"
                            "  read('notes.txt'),\n"
                            "  socket('ws://" + address + "/ws?PRIVATE-NOTES'),\n"
                            "  fetched('http://" + address + "/fetch?PRIVATE-NOTES'),\n"
                            "]).then(function (r) { document.title = 'done|' + r.join('|'); });\n"
                            "</script></body></html>";

    const QStringList found = runPage(html).split(u'|');
    ASSERT_EQ(found.size(), 8) << found.join(u'|').toStdString();
    // The book's own file reads: the filter leaves the shelf's pages alone.
    EXPECT_EQ(found[1].toStdString(), "read:<quillframe>own book</quillframe>");
    for (int i = 2; i <= 7; ++i)
        EXPECT_EQ(found[i].toStdString(), "refused") << "probe " << i;
    EXPECT_FALSE(listener.reached()) << listener.what();
    EXPECT_GE(pane.blockedRequests(), 1);
}

TEST_F(BrowserPaneAccess, WebPageTheProgramOpensLoadsWithItsPictures)
{
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.setPage(QStringLiteral("/shelf/index.htm"),
                   "<html><head><title>Web shelf</title></head><body>"
                   "<img src='pic01.png' onload=\"document.title='done|loaded'\""
                   " onerror=\"document.title='done|failed'\"></body></html>");
    server.setPage(QStringLiteral("/shelf/pic01.png"), "not a picture");

    pane.navigate(QUrl(server.address() + QStringLiteral("/shelf/index.htm")));
    EXPECT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded);
    EXPECT_TRUE(test::waitUntil([this] { return pane.title().startsWith(QLatin1String("done|")); },
                                kPageTimeoutMs));
    // The picture was asked for (the server's answer is no picture).
    EXPECT_TRUE(server.requests().contains(QStringLiteral("/shelf/pic01.png")))
        << server.requests().join(u',').toStdString();
    EXPECT_EQ(pane.blockedRequests(), 0);
}

} // namespace
} // namespace qfm
