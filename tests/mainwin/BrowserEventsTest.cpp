// What the main window does when its browser pane finishes or fails a load,
// and the waits for a page, with the fake pane.
#include "TestSupport.h"
#include "core/AppState.h"
#include "mainwin/FakeBrowserPane.h"
#include "mainwin/clsBrowserEvents.h"

#include <gtest/gtest.h>

#include <QTimer>

using namespace qfm;

namespace {

// Fixture that wires a clsBrowserEvents to a FakeBrowserPane and to an AppState whose reporter
// records messages. Each test drives load events by hand and reads what the address box and the
// reporter received.
class BrowserEvents : public ::testing::Test {
  protected:
    BrowserEvents()
    {
        // The reporter is set before any load, so failure messages end up in reporter.messages
        // where the assertions read them.
        app.reporter = &reporter;
        // Registers the "nonetwork" text so the offline test can compare the report against the
        // known string "No connection.".
        app.LangTexts.table().Add(QStringLiteral("nonetwork"), QStringLiteral("No connection."));
        // Every addressChanged emission is appended to shown. A load that emitted twice would show
        // up as two entries in what load() returns.
        QObject::connect(&events, &clsBrowserEvents::addressChanged,
                         [this](const QString &address) { shown << address; });
    }

    // Loads a page through the fake and returns what the address box got.
    QString load(const QUrl &url)
    {
        // Cleared first so only this load's emissions are counted.
        shown.clear();
        pane.navigate(url);
        pane.completeLoad();
        // "(unchanged)" means no addressChanged was emitted. Several emissions are joined with
        // '|', so a case that expects one address also catches a duplicate emission.
        return shown.isEmpty() ? QStringLiteral("(unchanged)") : shown.join(u'|');
    }

    AppState app;
    test::RecordingReporter reporter;
    FakeBrowserPane pane;
    // Declared after app and pane because its initialiser takes both. Members are built in
    // declaration order, so moving this earlier would hand it objects not yet constructed.
    clsBrowserEvents events{app, pane};
    QStringList shown;
};

} // namespace

// The box shows escapes decoded for reading ("a%20b" becomes "a b"), but a '%' or '#' that belongs
// to a file name stays escaped as %25 and %23. That way addressFromText on the shown text gives
// back the exact URL that was loaded.
TEST_F(BrowserEvents, LoadedPageAddressIsShownReadableAndTypesBackToTheSamePage)
{
    struct Case {
        QUrl url;
        const char *shown;
    };
    const Case cases[] = {
        {QUrl::fromLocalFile(
             QStringLiteral("/home/ann/My Books/Intro/Slides/Books/Tour/slide01.htm")),
         "file:///home/ann/My Books/Intro/Slides/Books/Tour/slide01.htm"},
        {QUrl(QStringLiteral("http://example.org/shelf/qframetoc.htm")),
         "http://example.org/shelf/qframetoc.htm"},
        {QUrl(QStringLiteral("https://example.org/a%20b/slide02.htm?x=1#top")),
         "https://example.org/a b/slide02.htm?x=1#top"},
        {QUrl::fromLocalFile(QStringLiteral("/tmp/100% #1/Bücher/qframe.htm")),
         "file:///tmp/100%25 %231/Bücher/qframe.htm"},
        // Too short to be a page of the program, and the engine's DNS error
        // pages, leave the box alone.
        {QUrl(QStringLiteral("file:///a")), "(unchanged)"},
        {QUrl(QStringLiteral("http://dnserror.example/x.htm")), "(unchanged)"},
    };
    // Each URL is loaded in turn through the same fake. SCOPED_TRACE names the failing case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        const QString address = load(c.url);
        EXPECT_EQ(address.toStdString(), c.shown);
        // The round trip is checked only when the box changed, because "(unchanged)" is not an
        // address.
        if (address != QLatin1String("(unchanged)")) {
            EXPECT_EQ(clsBrowserEvents::addressFromText(address), c.url);
        }
    }
    // None of these loads, including the ones ignored, may report anything.
    EXPECT_TRUE(reporter.messages.isEmpty());
}

// The same failing load is run once online and once offline. Only the offline run reports the
// "nonetwork" text.
TEST_F(BrowserEvents, FailedLoadTellsOfTheMissingConnectionOnlyWhenStartedOffline)
{
    const QUrl page(QStringLiteral("http://example.org/qfm_start.htm"));
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online);
        reporter.messages.clear();
        app.IsOnline = online;
        // A successful load comes first, so the box holds a known address that the failing load
        // must leave in place.
        EXPECT_EQ(load(QUrl(QStringLiteral("file:///tmp/shelf/blank.htm"))).toStdString(),
                  "file:///tmp/shelf/blank.htm");
        shown.clear();
        pane.navigate(page);
        pane.failLoad();
        EXPECT_TRUE(shown.isEmpty()); // the box keeps the last page's address
        EXPECT_EQ(reporter.texts().join(u'|').toStdString(), online ? "" : "No connection.");
    }
    // A load that is stopped is no failure.
    reporter.messages.clear();
    pane.navigate(page);
    // stop ends the load without it counting as a failure, so nothing is reported even though the
    // loop left app.IsOnline false.
    pane.stop();
    EXPECT_TRUE(reporter.messages.isEmpty());
}

// A load started by navigateToAddress is marked. Its later failure is reported as "Address Click:
// " followed by the error text given to failLoad.
TEST_F(BrowserEvents, ATypedAddressWhoseLoadFailsLaterIsReported)
{
    app.IsOnline = true;
    // The engine gives up on the typed page after a while.
    events.navigateToAddress(QStringLiteral("http://example.org/x.htm"));
    pane.failLoad(-130, QStringLiteral("proxy connection failed"));
    EXPECT_EQ(reporter.texts().join(u'|').toStdString(),
              "Address Click: proxy connection failed");
    // Only that load: a later one of a tree's page fails as before, and a
    // typed address that loads leaves nothing to tell.
    reporter.messages.clear();
    // An untyped navigation that fails while online reports nothing, even though the typed load
    // failed before it.
    pane.navigate(QUrl(QStringLiteral("http://example.org/y.htm")));
    pane.failLoad();
    events.navigateToAddress(QStringLiteral("http://example.org/x.htm"));
    // A typed load that completes clears the mark, so the next untyped failure is not reported
    // under it.
    pane.completeLoad();
    pane.navigate(QUrl(QStringLiteral("http://example.org/y.htm")));
    pane.failLoad();
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join(u'|').toStdString();
}

// Empty or blank text navigates nowhere. Text is trimmed, a bare path becomes a file URL, a file
// URL with a raw space is accepted, and a host without a scheme gets http.
TEST_F(BrowserEvents, AddressBoxTextBecomesANavigation)
{
    struct Case {
        const char *text;
        QUrl expected; // empty: no navigation
    };
    const Case cases[] = {
        {"", QUrl()},
        {"   ", QUrl()},
        {"/tmp/My Books/slide01.htm",
         QUrl::fromLocalFile(QStringLiteral("/tmp/My Books/slide01.htm"))},
        {"file:///tmp/My Books/slide01.htm",
         QUrl::fromLocalFile(QStringLiteral("/tmp/My Books/slide01.htm"))},
        {" http://example.org/x.htm ", QUrl(QStringLiteral("http://example.org/x.htm"))},
        {"example.org", QUrl(QStringLiteral("http://example.org"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared per case so each navigateToAddress is checked for exactly one navigation or
        // none.
        pane.navigations.clear();
        events.navigateToAddress(QString::fromUtf8(c.text));
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(pane.navigations.isEmpty());
        } else {
            ASSERT_EQ(pane.navigations.size(), 1);
            EXPECT_EQ(pane.navigations[0], c.expected);
        }
    }
    EXPECT_TRUE(reporter.messages.isEmpty());

    pane.navigations.clear();
    // The unclosed IPv6 bracket makes an invalid URL. It causes no navigation and one report with
    // the "Address Click: " prefix.
    events.navigateToAddress(QStringLiteral("http://[::1"));
    EXPECT_TRUE(pane.navigations.isEmpty());
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("Address Click: ")));
}

// Plain paths go through fromLocalFile, so '%' and '#' stay part of the file name. An upper-case
// scheme is accepted, and a file: URL ends up equal to the fromLocalFile form.
TEST(BrowserPane, PageAddressOfPathsAndWebAddresses)
{
    struct Case {
        const char *value;
        QUrl expected;
    };
    const Case cases[] = {
        {"/tmp/a b/slide01.htm", QUrl::fromLocalFile(QStringLiteral("/tmp/a b/slide01.htm"))},
        {"/tmp/50%/x#1.htm", QUrl::fromLocalFile(QStringLiteral("/tmp/50%/x#1.htm"))},
        {"http://example.org/shelf/slide01.htm",
         QUrl(QStringLiteral("http://example.org/shelf/slide01.htm"))},
        {"HTTPS://example.org/a", QUrl(QStringLiteral("https://example.org/a"))},
        {"file:///tmp/x.htm", QUrl::fromLocalFile(QStringLiteral("/tmp/x.htm"))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IBrowserPane::pageAddress(QString::fromUtf8(c.value)), c.expected) << c.value;
}

// Covers each outcome waitForLoad can return: Loaded, Failed, TimedOut (the load stays busy),
// Cancelled and Stopped.
TEST(BrowserPane, WaitForLoadEndsWithTheLoadTheTimeoutOrACancel)
{
    FakeBrowserPane pane;
    const QUrl page = QUrl::fromLocalFile(QStringLiteral("/tmp/book/slide01.htm"));

    pane.autoFinish = FakeBrowserPane::AutoFinish::Complete;
    pane.navigate(page);
    EXPECT_EQ(pane.waitForLoad(10000), IBrowserPane::Wait::Loaded);
    EXPECT_FALSE(pane.busy());
    // Nothing loading: the answer is how the last load ended.
    EXPECT_EQ(pane.waitForLoad(10000), IBrowserPane::Wait::Loaded);

    pane.autoFinish = FakeBrowserPane::AutoFinish::Fail;
    pane.navigate(page);
    EXPECT_EQ(pane.waitForLoad(10000), IBrowserPane::Wait::Failed);

    // With Off nothing finishes, so the 20 ms wait times out. This leaves a load running for the
    // cancel and stop waits below.
    pane.autoFinish = FakeBrowserPane::AutoFinish::Off;
    pane.navigate(page);
    EXPECT_EQ(pane.waitForLoad(20), IBrowserPane::Wait::TimedOut);
    EXPECT_TRUE(pane.busy());

    CancelState cancel;
    // A single shot fires only once waitForLoad runs the event loop, so the cancel arrives during
    // the wait, not before it.
    QTimer::singleShot(0, [&cancel] { cancel.cancel(); });
    EXPECT_EQ(pane.waitForLoad(60000, &cancel), IBrowserPane::Wait::Cancelled);
    // The flag is still set, so the wait returns Cancelled at once without any timer.
    EXPECT_EQ(pane.waitForLoad(60000, &cancel), IBrowserPane::Wait::Cancelled); // already set

    // Cleared so the next wait can end through stop instead of the cancel.
    cancel.clear();
    QTimer::singleShot(0, &pane, [&pane] { pane.stop(); });
    EXPECT_EQ(pane.waitForLoad(60000, &cancel), IBrowserPane::Wait::Stopped);
}

// A navigation that starts during a wait stops the older load (one loadStopped), but the wait does
// not end as Stopped. It follows the newer load to Loaded.
TEST(BrowserPane, WaitGoesOnWhenANewerLoadReplacesTheOneWaitedFor)
{
    FakeBrowserPane pane;
    int stopped = 0;
    QObject::connect(&pane, &IBrowserPane::loadStopped, [&stopped] { ++stopped; });
    const QUrl blank = QUrl::fromLocalFile(QStringLiteral("/tmp/shelf/blank.htm"));
    pane.navigate(QUrl(QStringLiteral("http://example.org/start.htm")));
    // Runs inside waitForLoad's event loop. autoFinish is set before navigate so the blank page
    // completes on its own.
    QTimer::singleShot(0, &pane, [&pane, &blank] {
        pane.autoFinish = FakeBrowserPane::AutoFinish::Complete;
        pane.navigate(blank);
    });
    EXPECT_EQ(pane.waitForLoad(10000), IBrowserPane::Wait::Loaded);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(pane.address(), blank);
}
