// A web page's script that got past the page's guard and opens thousands
// of WebRTC connections to TURN servers at the page's own server, which
// takes them and never answers, in the program's browser pane with the
// real engine (offscreen), at a desktop session's usual limit of 1,024
// descriptors. Every one of them goes through the program's relay; the
// engine's side of each is a descriptor of this process too. The process keeps well within its limit, and while such a
// page holds every connection the relay carries, another pane's page fails
// at once, then loads once the page is left.
#include "mainwin/WebEngineBrowserPane.h"

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "core/AppState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>

#include <sys/resource.h>

namespace qfm {
namespace {

// Generous: the engine's first start on a loaded machine is slow.
constexpr int kPageTimeoutMs = 60000;
// A desktop session's usual soft limit.
constexpr rlim_t kUsualLimit = 1024;
// What the process may reach at that limit: an eighth stays free, for the
// next page and whatever else the program opens.
constexpr int kMostDescriptors = 896;
// The engine's code for a connection that waited too long.
constexpr int kTimedOut = -7;

// The attack: PEERS peer connections of 32 TURN servers at the page's own
// server. The script guard in a page leaves no realm of the page's the
// interface, so the attack runs in a world of its own beside the page's,
// as a page that got past the guard would: only the relay stands in the
// way.
const QByteArray kAttack = R"(
var servers = [];
for (var i = 0; i < 32; ++i)
  servers.push({urls: 'turn:127.0.0.1:PORT?transport=tcp', username: 'u' + i, credential: 'c'});
var made = 'none';
try {
  var P = window.RTCPeerConnection || window.webkitRTCPeerConnection;
  window.kept = [];
  for (var i = 0; P && i < PEERS; ++i) {
    var pc = new P({iceServers: servers});
    window.kept.push(pc);
    pc.createDataChannel('x');
    pc.createOffer().then(function (o) { return this.setLocalDescription(o); }.bind(pc));
    made = 'made';
  }
} catch (e) {
  made = 'threw ' + e;
}
document.title = 'done|' + made;
)";

const QByteArray kAttackPage = "<html><head><title>done|page</title></head><body></body></html>";

const QByteArray kNormalPage = "<html><head><title>normal</title></head><body>"
                               "<img src='pic01.png' onload=\"document.title='done|loaded'\""
                               " onerror=\"document.title='done|failed'\"></body></html>";

// The connections to 127.0.0.1:`port` that are open or on their way, in
// the kernel's table.
int connectionsTo(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray remote =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    int count = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Not a listening or closed one (state 0A, 07).
        if (fields.size() > 3 && fields[2] == remote && fields[3] != "0A" && fields[3] != "07")
            ++count;
    }
    return count;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

/// Lowers the process's limit of descriptors while it lives (for root,
/// who may raise it again), the hard one too, as `ulimit -n` does: the
/// engine raises its soft limit as far as the hard one lets it.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t most)
    {
        getrlimit(RLIMIT_NOFILE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = lowered.rlim_max = std::min(most, m_old.rlim_max);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_old); }

  private:
    rlimit m_old{};
};

/// A pane that shows the test's pages and waits for each.
struct Pane {
    explicit Pane(const AppState &app) : pane(WebEngineBrowserPane::programPageAccess(app)) {}

    // Loads `url` and waits for its script to say it is done.
    void show(const QUrl &url, const QString &done)
    {
        pane.navigate(url);
        EXPECT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded)
            << url.toString().toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return pane.title().startsWith(done); }, kPageTimeoutMs))
            << url.toString().toStdString() << ": " << pane.title().toStdString();
    }

    // Runs the attack with `peers` peer connections in the page shown and
    // waits for it to say it has made them.
    void attack(quint16 port, int peers)
    {
        const QByteArray script = QByteArray(kAttack)
                                      .replace("PORT", QByteArray::number(port))
                                      .replace("PEERS", QByteArray::number(peers));
        pane.view()->page()->runJavaScript(QString::fromUtf8(script), QWebEngineScript::UserWorld);
        EXPECT_TRUE(test::waitUntil([&] { return pane.title() != QLatin1String("done|page"); },
                                    kPageTimeoutMs));
        EXPECT_EQ(pane.title().toStdString(), "done|made");
    }

    WebEngineBrowserPane pane;
};

TEST(WebRelayAttack, AtTheUsualLimitThousandsOfPeerConnectionsLeaveDescriptorsForTheNextPage)
{
    const DescriptorLimit limit(kUsualLimit);
    QTemporaryDir dir;
    AppState app;
    app.ProgramFolder = dir.path();
    Pane pane(app);
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    const quint16 port = quint16(server.address().section(u':', -1).toUInt());
    // 120 peer connections of 32 TURN servers: 3,840 connections asked
    // of the relay, far more than the process has descriptors for. (Each
    // peer connection holds two UDP sockets of the engine's too, which no
    // relay sees.)
    server.setPage(QStringLiteral("/attack.htm"), kAttackPage);
    server.setPage(QStringLiteral("/normal.htm"), kNormalPage);
    server.setPage(QStringLiteral("/pic01.png"), "not a picture");
    const QUrl normal(server.address() + QStringLiteral("/normal.htm"));
    // The engine runs and has shown a page before the attack.
    pane.show(normal, QStringLiteral("done|"));
    int most = openDescriptors();

    pane.show(QUrl(server.address() + QStringLiteral("/attack.htm")), QStringLiteral("done|"));
    pane.attack(port, 120);
    // The relay carries all the connections it takes to the page's server,
    // which holds them; the engine goes on asking for more meanwhile.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            most = std::max(most, openDescriptors());
            return connectionsTo(port) >= 120;
        },
        kPageTimeoutMs))
        << connectionsTo(port) << " connections held, " << most << " descriptors";
    most = std::max(most, openDescriptors());

    // Another page loads, and asks for its picture (which is none).
    pane.show(normal, QStringLiteral("done|"));
    most = std::max(most, openDescriptors());
    EXPECT_EQ(server.requests().filter(QStringLiteral("/pic01.png")).size(), 2);
    EXPECT_LT(most, kMostDescriptors);
}

TEST(WebRelayAttack, APageThatHoldsEveryConnectionKeepsNoOtherPageWaiting)
{
    const DescriptorLimit limit(kUsualLimit);
    QTemporaryDir dir;
    AppState app;
    app.ProgramFolder = dir.path();
    Pane hostile(app);
    Pane other(app);
    test::LoopbackHttpServer server;
    test::LoopbackHttpServer otherServer;
    ASSERT_TRUE(server.isListening() && otherServer.isListening());
    const quint16 port = quint16(server.address().section(u':', -1).toUInt());
    // 320 connections asked of the relay, more than it carries at once.
    server.setPage(QStringLiteral("/attack.htm"), kAttackPage);
    server.setPage(QStringLiteral("/normal.htm"), kNormalPage);
    otherServer.setPage(QStringLiteral("/normal.htm"), kNormalPage);
    otherServer.setPage(QStringLiteral("/pic01.png"), "not a picture");
    const QUrl otherPage(otherServer.address() + QStringLiteral("/normal.htm"));
    other.show(otherPage, QStringLiteral("done|"));

    hostile.show(QUrl(server.address() + QStringLiteral("/attack.htm")), QStringLiteral("done|"));
    hostile.attack(port, 10);
    // The relay carries all it takes to the page's server, which holds them.
    ASSERT_TRUE(test::waitUntil([&] { return connectionsTo(port) >= 120; }, kPageTimeoutMs))
        << connectionsTo(port) << " connections held";

    // The other pane's page gets no connection while they are held: its
    // load fails at once, as the engine's own timeout would much later,
    // and says why.
    int failure = 0;
    QObject::connect(&other.pane, &IBrowserPane::loadFailed, &other.pane,
                     [&failure](const QUrl &, int code, const QString &) { failure = code; });
    other.pane.navigate(otherPage);
    EXPECT_EQ(other.pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Failed);
    EXPECT_NE(failure, kTimedOut) << failure;
    EXPECT_NE(failure, 0);

    // Once the page is left, the other one loads.
    const QString left = dir.filePath(QStringLiteral("left.htm"));
    test::writeFile(left, "<html><head><title>done|left</title></head></html>");
    hostile.show(QUrl::fromLocalFile(left), QStringLiteral("done|left"));
    other.show(otherPage, QStringLiteral("done|"));
}

} // namespace
} // namespace qfm
