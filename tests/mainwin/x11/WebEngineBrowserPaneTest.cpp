// The program's browser pane with the real web engine, under an X server:
// local pages load and report it, failures show no engine page, local pages
// cannot read remote addresses, and a page prints.
#include "mainwin/WebEngineBrowserPane.h"
#include "../LoopbackHttpServer.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "mainwin/clsBrowserEvents.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace qfm;

namespace {

// Generous: the engine's first start on a loaded machine is slow.
constexpr int kPageTimeoutMs = 60000;
// Printing renders the page into the printer's pages, which takes tens of
// seconds on a loaded machine.
constexpr int kPrintTimeoutMs = 180000;

class WebPane : public ::testing::Test {
  protected:
    WebPane()
    {
        app.reporter = &reporter;
        app.LangTexts.table().Add(QStringLiteral("nonetwork"), QStringLiteral("No connection."));
        pane.widget()->resize(640, 480);
        pane.widget()->show();
    }

    QString page(const QString &name, const QByteArray &html)
    {
        const QString path = dir.filePath(name);
        test::writeFile(path, html);
        return path;
    }

    // Processes events until `done` holds or the time is up.
    template <typename Predicate> bool waitUntil(Predicate done, int timeoutMs = kPageTimeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }

    AppState app;
    test::RecordingReporter reporter;
    QTemporaryDir dir;
    // Any local file, and the web pages the test opens.
    WebEngineBrowserPane pane{PageAccess{{}, true}};
    clsBrowserEvents events{app, pane};
};

} // namespace

TEST_F(WebPane, LocalPageLoadsAndItsDisplayAddressTypesBack)
{
    EXPECT_EQ(pane.widget()->objectName(), QStringLiteral("WebBrowser1"));
    const QString path =
        page(QStringLiteral("My Book/slide01.htm"),
             "<html><head><title>Slide one</title></head><body>Page 1</body></html>");
    QStringList shown;
    QObject::connect(&events, &clsBrowserEvents::addressChanged,
                     [&shown](const QString &a) { shown << a; });
    int completed = 0;
    QObject::connect(&pane, &IBrowserPane::loadCompleted, [&completed] { ++completed; });

    pane.navigateTo(path);
    EXPECT_TRUE(pane.busy());
    ASSERT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded);
    EXPECT_FALSE(pane.busy());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(pane.address(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(waitUntil([this] { return pane.title() == QLatin1String("Slide one"); }));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("/My Book/slide01.htm")));
    EXPECT_EQ(clsBrowserEvents::addressFromText(shown[0]), QUrl::fromLocalFile(path));
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(WebPane, MissingPageFailsWithoutAnEnginePageAndTellsAnOfflineUser)
{
    app.IsOnline = false;
    const QString missing = dir.filePath(QStringLiteral("no such book/slide01.htm"));
    pane.navigateTo(missing);
    EXPECT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Failed);
    EXPECT_EQ(reporter.texts().join(u'|').toStdString(), "No connection.");
}

TEST_F(WebPane, NewerNavigationReplacesOneThatNeverAnswers)
{
    test::LoopbackHttpServer silent;
    ASSERT_TRUE(silent.isListening());
    silent.setMode(test::LoopbackHttpServer::Mode::NeverAnswer);
    const QString blank = page(QStringLiteral("blank.htm"), "<html><body></body></html>");

    pane.navigate(QUrl(silent.address() + QStringLiteral("/qfm_start.htm")));
    ASSERT_TRUE(waitUntil([&silent] { return !silent.requests().isEmpty(); }));
    pane.navigateTo(blank);
    EXPECT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded);
    EXPECT_EQ(pane.address(), QUrl::fromLocalFile(blank));
    EXPECT_FALSE(pane.busy());
}

TEST_F(WebPane, LocalPageDoesNotReachRemoteAddresses)
{
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    const QByteArray html =
        "<html><head><title>waiting</title></head><body>"
        "<img src='" +
        server.address().toUtf8() +
        "/pic01.png'"
        " onload=\"document.title='loaded'\" onerror=\"document.title='failed'\">"
        "</body></html>";
    const QString path = page(QStringLiteral("remote.htm"), html);
    // The engine connects only to places a page of the program was let ask
    // for: a web page of the server, opened in the pane, makes it one.
    server.setPage(QStringLiteral("/index.htm"), "<html><title>web</title></html>");
    pane.navigate(QUrl(server.address() + QStringLiteral("/index.htm")));
    ASSERT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded);
    // The same page in a plain view that lets local pages reach the network
    // asks the server, so the silence below is the pane's doing.
    {
        QWebEngineView open;
        open.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        open.load(QUrl::fromLocalFile(path));
        EXPECT_TRUE(waitUntil([&open] {
            return !open.title().isEmpty() && open.title() != QLatin1String("waiting") &&
                   !open.title().endsWith(QLatin1String(".htm"));
        }));
        EXPECT_TRUE(server.requests().contains(QStringLiteral("/pic01.png")))
            << server.requests().join(u',').toStdString();
    }

    const QStringList before = server.requests();
    EXPECT_FALSE(pane.view()->settings()->testAttribute(
        QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    pane.navigateTo(path);
    EXPECT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded);
    EXPECT_TRUE(waitUntil([this] { return pane.title() != QLatin1String("waiting"); }));
    EXPECT_EQ(pane.title().toStdString(), "failed");
    EXPECT_EQ(server.requests().join(u',').toStdString(), before.join(u',').toStdString());
}

TEST_F(WebPane, PagePrintsWithoutADialog)
{
    const QString path =
        page(QStringLiteral("slide01.htm"),
             "<html><head><title>Print me</title></head><body><h1>Page one</h1></body></html>");
    pane.navigateTo(path);
    ASSERT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded);

    // Made as the program's print commands make theirs: at 1200 dpi the
    // page would be drawn into some hundred million pixels.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFileName(pdf);
    bool finished = false;
    bool success = false;
    QObject::connect(&pane, &IBrowserPane::printFinished, [&](bool ok) {
        finished = true;
        success = ok;
    });
    pane.print(&printer);
    ASSERT_TRUE(waitUntil([&finished] { return finished; }, kPrintTimeoutMs));
    EXPECT_TRUE(success);
    EXPECT_TRUE(test::readFile(pdf).startsWith("%PDF"));
}
