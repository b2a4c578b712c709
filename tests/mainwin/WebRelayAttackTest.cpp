// A web page's script that got past the page's guard and opens thousands
// of WebRTC connections to TURN servers at the page's own server, which
// takes them and never answers, in the program's browser pane with the
// real engine (offscreen), at a desktop session's usual limit of 1,024
// descriptors. Every one of them goes through the program's relay; the
// engine's side of each is a descriptor of this process too. The process
// keeps well within its limit, and while such a page holds every
// connection the relay carries, another pane's page fails at once, then
// loads once the page is left. TURN over TCP, three descriptors a
// connection, takes the process no further than UDP sockets can. And a
// page that leaves behind requests its far ends never answer keeps no
// connection from the page that follows it.
#include "mainwin/WebEngineBrowserPane.h"

#include "LoopbackHttpServer.h"
#include "LoopbackSockets.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "mainwin/clsBrowserEvents.h"
#include "platform/base/DescriptorUse.h"
#include "platform/web/DescriptorWatch.h"
#include "platform/web/WebViewFactory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qfm {
namespace {

// Generous: the engine's first start on a loaded machine is slow.
constexpr int kPageTimeoutMs = 60000;
// A desktop session's usual soft limit.
constexpr rlim_t kUsualLimit = 1024;
// What the process may reach at that limit: an eighth stays free, for the
// next page and whatever else the program opens.
constexpr int kMostDescriptors = 896;
// Far past the few seconds that a page left behind may hold the next one
// up: what the engine would wait is shown, and seen to be longer.
constexpr int kLeftPageTimeoutMs = 90000;
// How far past its ceiling the process may go while sockets are made
// faster than the watch looks: the few it still lets them make (32), the
// engine's ends of the clients the relay turns away, which the engine
// closes as it gets to them, and what else it opens meanwhile.
constexpr long kPastTheCeiling = 96;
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

// Sends COUNT requests with the options %2, in turn to each of the places
// of %1, whose far ends never answer.
const QString kHoldingPage = QStringLiteral(R"(<html><head><title>page</title></head><body><script>
var places = [%1];
for (var i = 0; i < COUNT; ++i)
  fetch(places[i % places.length] + 'held' + i, {mode: 'no-cors', %2}).catch(function () {});
document.title = 'done|sent';
</script></body></html>)");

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

/// Far ends that never answer: servers that take every connection and
/// never send a byte, and ports whose listening socket has its queue full,
/// so that a connection to them is never taken. Each connection taken is
/// kept, so the test can see how it ended.
class NeverAnswering {
  public:
    NeverAnswering(int holding, int full)
    {
        for (int i = 0; i < holding + full; ++i) {
            // A backlog of 0 takes one connection, which the test makes
            // itself and never accepts: the queue is full.
            const int fd = test::listenOnLoopback(i < holding ? 64 : 0, SOCK_NONBLOCK);
            if (fd < 0)
                continue;
            m_listening.push_back(fd);
            m_ports.append(test::localPort(fd));
            if (i < holding) {
                auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &m_owner);
                QObject::connect(notifier, &QSocketNotifier::activated, &m_owner,
                                 [this, fd] { take(fd); });
            } else {
                m_fullPorts.append(m_ports.back());
                m_fillers.push_back(test::connectToLoopback(m_ports.back()));
            }
        }
    }
    ~NeverAnswering()
    {
        for (const std::vector<int> *fds : {&m_listening, &m_held, &m_fillers})
            for (const int fd : *fds)
                ::close(fd);
    }
    NeverAnswering(const NeverAnswering &) = delete;
    NeverAnswering &operator=(const NeverAnswering &) = delete;

    /// Every port, the holding ones first.
    const QList<quint16> &ports() const { return m_ports; }
    /// The connections taken so far.
    int held() const { return int(m_held.size()); }

    /// How the connections taken stand now: still open, ended by their
    /// peer, or broken off with a reset.
    struct Ends {
        int open = 0;
        int ended = 0;
        int reset = 0;
        std::string what() const
        {
            return std::to_string(open) + " open, " + std::to_string(ended) + " ended, " +
                   std::to_string(reset) + " reset";
        }
    };
    Ends ends() const
    {
        Ends ends;
        char buffer[4096];
        for (const int fd : m_held) {
            ssize_t got;
            // What the engine sent (its request) is read away first.
            while ((got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            }
            if (got == 0)
                ++ends.ended;
            else if (errno == EAGAIN || errno == EWOULDBLOCK)
                ++ends.open;
            else
                ++ends.reset;
        }
        return ends;
    }

    /// Connections to the full ports still on their way, in the kernel's
    /// table: sent, and never answered (the test's own are connected).
    int onTheirWay() const
    {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return 0;
        int count = 0;
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            for (const quint16 port : m_fullPorts) {
                const QByteArray remote =
                    "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
                if (fields.size() > 3 && fields[2] == remote && fields[3] == "02")
                    ++count;
            }
        }
        return count;
    }

  private:
    void take(int listeningFd)
    {
        int fd;
        while ((fd = ::accept4(listeningFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0)
            m_held.push_back(fd);
    }

    QObject m_owner;
    std::vector<int> m_listening;
    std::vector<int> m_held;
    std::vector<int> m_fillers;
    QList<quint16> m_ports;
    QList<quint16> m_fullPorts;
};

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

/// The program's state, with a folder of its own, at a desktop session's
/// usual limit of descriptors while it lives. The panes made for it are
/// made after it (a pane reads the program's folder as it is made) and go
/// before it.
struct LimitedProgram {
    LimitedProgram() { app.ProgramFolder = dir.path(); }

    const DescriptorLimit limit{kUsualLimit};
    QTemporaryDir dir;
    AppState app;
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
    const LimitedProgram program;
    Pane pane(program.app);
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
    long most = openDescriptors();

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

// TURN over TCP at a server whose port takes every connection into its
// queue and none out of it, so that each holds descriptors of the engine
// and of the relay only (three), none of the far end's: the engine asks
// for thousands at once (400 peer connections of 32 servers). The process
// stays near its ceiling, however fast they come, until the watch lets
// the page go; the next page loads.
TEST(WebRelayAttack, TurnOverTcpKeepsTheProcessAtItsCeilingUntilThePageIsLetGo)
{
    const LimitedProgram program;
    Pane pane(program.app);
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    const int turn = test::listenOnLoopback(4096);
    ASSERT_GE(turn, 0);
    const quint16 turnPort = test::localPort(turn);
    server.setPage(QStringLiteral("/attack.htm"), kAttackPage);
    server.setPage(QStringLiteral("/normal.htm"), kNormalPage);
    server.setPage(QStringLiteral("/pic01.png"), "not a picture");
    const QUrl normal(server.address() + QStringLiteral("/normal.htm"));
    pane.show(normal, QStringLiteral("done|"));
    int said = 0;
    QObject::connect(&WebViewFactory::descriptorWatch(), &DescriptorWatch::pagesStopped, &pane.pane,
                     [&said](long, long) { ++said; });

    // What the process holds, looked at as often as the machine lets a
    // thread of the test's, whatever the window's thread is doing.
    std::atomic<bool> sampling{true};
    std::atomic<long> most{openDescriptors()};
    std::thread sampler([&] {
        while (sampling) {
            const long held = openDescriptors();
            if (held > most)
                most = held;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    pane.show(QUrl(server.address() + QStringLiteral("/attack.htm")), QStringLiteral("done|"));
    // The page asks the TURN server's place for something first: the relay
    // then carries connections there.
    pane.pane.view()->page()->runJavaScript(
        QStringLiteral("fetch('http://127.0.0.1:%1/', {mode: 'no-cors'}).catch(function () {});")
            .arg(turnPort));
    EXPECT_TRUE(test::waitUntil([&] { return connectionsTo(turnPort) > 0; }, kPageTimeoutMs));
    pane.attack(turnPort, 400);
    // The watch lets the page go.
    EXPECT_TRUE(test::waitUntil([&] { return said > 0; }, kPageTimeoutMs))
        << connectionsTo(turnPort) << " connections, " << most << " descriptors";
    sampling = false;
    sampler.join();
    ::close(turn);
    const long ceiling = descriptorCeiling(long(kUsualLimit));
    EXPECT_LT(most, ceiling + kPastTheCeiling)
        << "ceiling " << ceiling << ", " << said << " times let go";

    pane.show(normal, QStringLiteral("done|"));
    EXPECT_EQ(pane.pane.title().toStdString(), "done|failed");
}

TEST(WebRelayAttack, APageThatHoldsEveryConnectionKeepsNoOtherPageWaiting)
{
    const LimitedProgram program;
    Pane hostile(program.app);
    Pane other(program.app);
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
    const QString left = program.dir.filePath(QStringLiteral("left.htm"));
    test::writeFile(left, "<html><head><title>done|left</title></head></html>");
    hostile.show(QUrl::fromLocalFile(left), QStringLiteral("done|left"));
    other.show(otherPage, QStringLiteral("done|"));
}

// A page that sends keepalive requests (which the engine lets outlive the
// page) to far ends that never answer, as many as the engine takes through
// its proxy at once (32, six a place), while another pane's page waits for
// an answer of its own. The address the user types next loads: as the page
// is left, the relay breaks off the connections it opened, which the
// engine would keep for as long as the far end holds them; the other
// pane's connection stays.
TEST(WebRelayAttack, APageLeftBehindKeepsNoConnectionTheNextPageNeeds)
{
    // Eight places, six requests each; the user types the next address,
    // or the page itself goes there.
    const struct {
        const char *what;
        int holding;
        int full;
        bool typed;
    } cases[] = {
        {"servers that take and hold", 8, 0, true},
        {"some ports that take none", 6, 2, true},
        {"the page goes on itself", 8, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        AppState app;
        test::RecordingReporter reporter;
        app.reporter = &reporter;
        app.ProgramFolder = dir.path();
        Pane pane(app);
        Pane other(app);
        clsBrowserEvents events(app, pane.pane);
        test::LoopbackHttpServer server;
        test::LoopbackHttpServer next;
        NeverAnswering farEnds(c.holding, c.full);
        NeverAnswering othersEnd(1, 0);
        ASSERT_TRUE(server.isListening() && next.isListening());
        ASSERT_EQ(farEnds.ports().size() + othersEnd.ports().size(), 9);
        QStringList places;
        for (const quint16 port : farEnds.ports())
            places << QStringLiteral("'http://127.0.0.1:%1/'").arg(port);
        server.setPage(QStringLiteral("/leave.htm"),
                       kHoldingPage.arg(places.join(u','), QStringLiteral("keepalive: true"))
                           .replace(QLatin1String("COUNT"), QLatin1String("48"))
                           .toUtf8());
        server.setPage(QStringLiteral("/other.htm"),
                       kHoldingPage
                           .arg(QStringLiteral("'http://127.0.0.1:%1/'")
                                    .arg(othersEnd.ports().front()),
                                QStringLiteral("cache: 'no-store'"))
                           .replace(QLatin1String("COUNT"), QLatin1String("1"))
                           .toUtf8());
        next.setPage(QStringLiteral("/next.htm"),
                     "<html><head><title>done|next</title></head><body></body></html>");
        other.show(QUrl(server.address() + QStringLiteral("/other.htm")),
                   QStringLiteral("done|"));
        ASSERT_TRUE(test::waitUntil([&] { return othersEnd.held() == 1; }, kPageTimeoutMs));
        pane.show(QUrl(server.address() + QStringLiteral("/leave.htm")), QStringLiteral("done|"));
        // Every connection the engine takes through its proxy is held, some
        // of them still on their way to a port that takes none.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const int onTheirWay = farEnds.onTheirWay();
                return (c.full == 0 || onTheirWay > 0) && farEnds.held() + onTheirWay >= 32;
            },
            kPageTimeoutMs))
            << farEnds.held() << " held, " << farEnds.onTheirWay() << " on their way";
        const int held = farEnds.held();

        const QString nextAddress = next.address() + QStringLiteral("/next.htm");
        if (c.typed)
            events.navigateToAddress(nextAddress);
        else
            pane.pane.view()->page()->runJavaScript(
                QStringLiteral("location.href = '%1';").arg(nextAddress));
        NeverAnswering::Ends ends;
        int onTheirWay = -1;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                if (!next.requests().contains(QStringLiteral("/next.htm")))
                    return false;
                ends = farEnds.ends();
                onTheirWay = farEnds.onTheirWay();
                return true;
            },
            kLeftPageTimeoutMs))
            << farEnds.ends().what() << ", " << farEnds.onTheirWay() << " on their way";
        // When the next page's request arrived, the relay had broken off
        // every connection of the left page: the engine ends its own, if
        // ever, as the end of its bytes.
        EXPECT_EQ(ends.open + ends.ended, 0) << ends.what();
        EXPECT_GE(ends.reset, held) << ends.what();
        EXPECT_EQ(onTheirWay, 0);
        EXPECT_EQ(pane.pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded);
        EXPECT_EQ(pane.pane.title().toStdString(), "done|next");
        EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join(u'|').toStdString();
        // The page still shown in the other pane still waits for its answer.
        EXPECT_EQ(othersEnd.ends().open, 1) << othersEnd.ends().what();
    }
}

} // namespace
} // namespace qfm
