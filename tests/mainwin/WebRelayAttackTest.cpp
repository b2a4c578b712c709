// A web page that opens hundreds of WebRTC connections to TURN servers at
// its own server, which takes them and never answers, in the program's
// browser pane with the real engine (offscreen): every one of them goes
// through the program's relay, and the program keeps well within its
// descriptors, so the next page still loads.
#include "mainwin/WebEngineBrowserPane.h"

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "core/AppState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
// The descriptors the process may open during the attack, beyond those it
// had before: room for the engine's side of the page's connections, the
// relay's capped share and the engine's own, but not for a relay that
// takes every connection it is offered (three descriptors each).
constexpr int kRoom = 1500;

// The attack: 20 peer connections with 32 TURN servers each, 640
// connections through the relay. The script guard in a page leaves no
// realm of the page's the interface, so the attack runs in a world of
// its own beside the page's, as a page that got past the guard would:
// only the relay stands in the way.
const QByteArray kAttack = R"(
var servers = [];
for (var i = 0; i < 32; ++i)
  servers.push({urls: 'turn:127.0.0.1:PORT?transport=tcp', username: 'u' + i, credential: 'c'});
var made = 'none';
try {
  var P = window.RTCPeerConnection || window.webkitRTCPeerConnection;
  for (var i = 0; P && i < 20; ++i) {
    var pc = new P({iceServers: servers});
    pc.createDataChannel('x');
    pc.createOffer().then(function (o) { return this.setLocalDescription(o); }.bind(pc));
    made = 'made';
  }
} catch (e) {
  made = 'threw ' + e;
}
document.title = 'done|' + made;
)";

// The port of the relay the engine was told to use.
quint16 relayPort()
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("--proxy-server=socks5://127\\.0\\.0\\.1:(\\d+)"))
            .match(QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    return quint16(match.captured(1).toUInt());
}

// The connections to 127.0.0.1:`port` that are open or on their way, in
// the kernel's table: each one's far end is a descriptor of the relay's
// process only once the relay has taken it.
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

/// Lowers the process's soft limit of descriptors while it lives.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t soft)
    {
        getrlimit(RLIMIT_NOFILE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = std::min(soft, m_old.rlim_max);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_old); }

  private:
    rlimit m_old{};
};

TEST(WebRelayAttack, PageWithHundredsOfPeerConnectionsLeavesDescriptorsForTheNextPage)
{
    QTemporaryDir dir;
    AppState app;
    app.ProgramFolder = dir.path();
    WebEngineBrowserPane pane{WebEngineBrowserPane::programPageAccess(app)};
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    const QString port = server.address().section(u':', -1);
    server.setPage(QStringLiteral("/attack.htm"),
                   "<html><head><title>done|page</title></head><body></body></html>");
    server.setPage(QStringLiteral("/normal.htm"),
                   "<html><head><title>normal</title></head><body>"
                   "<img src='pic01.png' onload=\"document.title='done|loaded'\""
                   " onerror=\"document.title='done|failed'\"></body></html>");
    server.setPage(QStringLiteral("/pic01.png"), "not a picture");
    const auto show = [&pane, &server](const char *path) {
        pane.navigate(QUrl(server.address() + QLatin1String(path)));
        EXPECT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded) << path;
        EXPECT_TRUE(test::waitUntil(
            [&pane] { return pane.title().startsWith(QLatin1String("done|")); }, kPageTimeoutMs))
            << path << ": " << pane.title().toStdString();
    };
    // The engine runs and has shown a page before the attack.
    show("/normal.htm");
    const int before = openDescriptors();

    const DescriptorLimit limit(before + kRoom);
    int most = before;
    show("/attack.htm");
    const QByteArray attack = QByteArray(kAttack).replace("PORT", port.toUtf8());
    pane.view()->page()->runJavaScript(QString::fromUtf8(attack), QWebEngineScript::UserWorld);
    EXPECT_TRUE(test::waitUntil([&pane] { return pane.title() != QLatin1String("done|page"); },
                                kPageTimeoutMs));
    EXPECT_EQ(pane.title().toStdString(), "done|made");
    // The engine has opened its side of nearly all of them: a relay that
    // took as many would have needed more descriptors than there are.
    const quint16 relay = relayPort();
    ASSERT_NE(relay, 0);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            most = std::max(most, openDescriptors());
            return connectionsTo(relay) >= 600;
        },
        kPageTimeoutMs))
        << connectionsTo(relay) << " connections, " << most - before << " more descriptors";

    // Another page loads, and asks for its picture (which is none).
    show("/normal.htm");
    most = std::max(most, openDescriptors());
    EXPECT_EQ(server.requests().filter(QStringLiteral("/pic01.png")).size(), 2);
    EXPECT_LT(most, before + kRoom) << most - before << " more descriptors";
}

} // namespace
} // namespace qfm
