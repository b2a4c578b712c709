// The connection check against a loopback HTTP server. Nothing here leaves
// 127.0.0.1.
#include "core/CNetConnect.h"
#include "platform/net/HttpProbe.h"
#include "platform/net/FakeNetworkState.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>
#include <utility>

namespace qfm {
namespace {

// Timeout in milliseconds handed to every CNetConnect and HttpProbe here; it bounds how long a
// silent server can stall a test.
constexpr int ShortTimeoutMs = 300;

/// A tiny HTTP server on 127.0.0.1 that answers every request with a fixed
/// status line, or never answers at all.
class LoopbackServer {
public:
    // Port 0 lets the system pick a free loopback port, so tests never clash; a failed listen is
    // reported but the object still exists, and address() would then carry port 0.
    explicit LoopbackServer(QByteArray statusLine = "HTTP/1.1 200 OK")
        : m_statusLine(std::move(statusLine))
    {
        // One newConnection signal may stand for several waiting clients, so accept() drains them
        // all.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
        const bool listening = m_server.listen(QHostAddress::LocalHost, 0);
        EXPECT_TRUE(listening) << m_server.errorString().toStdString();
    }

    // Built with the default status line, then told never to answer: it accepts and records
    // requests, but the client only gives up at its own timeout.
    static std::unique_ptr<LoopbackServer> silent()
    {
        auto server = std::make_unique<LoopbackServer>();
        server->m_answers = false;
        return server;
    }

    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
    }
    quint16 port() const { return m_server.serverPort(); }
    /// Connections accepted so far.
    int connections() const { return m_connections; }
    /// The first line of every complete request received.
    const QList<QByteArray> &requestLines() const { return m_requestLines; }

private:
    void accept()
    {
        // Each connection is counted on accept, before any bytes arrive, so a client that only
        // connects still shows up in connections().
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            // The buffer is shared by this socket's handler alone; readyRead may deliver a request
            // in pieces, so bytes pile up until the blank line that ends the headers.
            auto buffer = std::make_shared<QByteArray>();
            // Using the socket as context ties the handler's lifetime to the socket.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // For "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n", end is the offset of the final CRLF
                // pair; with no such pair yet, wait for more data.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // The request line is everything before the first CRLF, e.g. "HEAD /index.htm
                // HTTP/1.1".
                m_requestLines.append(buffer->left(buffer->indexOf("\r\n")));
                // Drops the handled request and its 4-byte terminator, so a later request on the
                // same socket is parsed from its own start.
                buffer->remove(0, end + 4);
                // A silent server records the request but writes nothing back.
                if (!m_answers)
                    return;
                // An empty body and Connection: close, followed by closing the socket, let the
                // client see the whole reply without waiting.
                socket->write(m_statusLine
                              + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
    QByteArray m_statusLine;
    // Cleared only by silent().
    bool m_answers = true;
    int m_connections = 0;
    QList<QByteArray> m_requestLines;
};

/// An address where nothing listens: the connection is refused at once.
QString closedAddress()
{
    // Binds a free port and closes it again, so connecting there is refused quickly rather than
    // timing out.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

// One row: the fake system answer, whether the probed address is the live server or the closed
// one, the expected result and mode text, and whether the server should see connections.
struct FlagCase {
    const char *name;
    ConnectionState system;
    bool siteUp;
    bool expectConnected;
    const char *expectModeDesc;
    bool expectProbe;
};

TEST(CNetConnect, FlagsDecideWhetherTheTestSiteIsProbed)
{
    using S = ConnectionState;
    // Rows where the expected result differs from the system's answer show that the probe decided.
    // For example, "LAN, site down" reports connected but expects false, while "idle modem … site
    // down" keeps the system's true.
    const FlagCase cases[] = {
        {"idle modem trusts the system although the site is down",
         {true, S::Modem}, false, true, "Modem", false},
        {"idle modem trusts the system although the site is up",
         {false, S::Modem}, true, false, "Modem", false},
        {"busy modem is probed, site up", {false, S::Modem | S::ModemBusy}, true, true,
         "Modem (Busy)", true},
        {"busy modem is probed, site down", {true, S::Modem | S::ModemBusy}, false, false,
         "Modem (Busy)", true},
        {"modem wins over LAN", {true, S::Modem | S::Lan}, false, true, "Modem", false},
        {"LAN, site up", {false, S::Lan}, true, true, "LAN", true},
        {"LAN, site down", {true, S::Lan}, false, false, "LAN", true},
        {"LAN wins over proxy", {true, S::Lan | S::Proxy}, true, true, "LAN", true},
        {"proxy, site up", {false, S::Proxy}, true, true, "Proxy Server", true},
        {"proxy, site down", {true, S::Proxy}, false, false, "Proxy Server", true},
        {"busy bit alone is no modem", {true, S::ModemBusy}, true, true, "", false},
        {"no flags, system says online", {true, 0}, false, true, "", false},
        {"no flags, system says offline", {false, 0}, true, false, "", false},
    };
    // Every case whose site is down shares this one closed address, so its probe fails fast.
    const QString down = closedAddress();

    for (const FlagCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case keeps its connection count to that case alone.
        LoopbackServer server;
        FakeNetworkState state(c.system);
        CNetConnect net(state, {c.siteUp ? server.address() : down}, ShortTimeoutMs);

        net.Refresh();
        // The getters refresh too; they must agree with the refresh before.
        EXPECT_EQ(net.Connected(), c.expectConnected);
        EXPECT_EQ(net.ConnectMode(), c.system.flags);
        EXPECT_EQ(net.ConnectModeDesc(), QString::fromLatin1(c.expectModeDesc));
        // Refresh and each of the three getters query the state once, which makes four queries per
        // case.
        EXPECT_EQ(state.queries(), 4);
        if (c.siteUp) {
            // When the flags call for a probe, each of those four refreshes opens exactly one
            // connection; when the system's answer is trusted, none is opened.
            EXPECT_EQ(server.connections(), c.expectProbe ? 4 : 0);
        }
    }
}

TEST(CNetConnect, WithoutFlagsTheModeTextKeepsItsLastValue)
{
    LoopbackServer server;
    FakeNetworkState state({false, ConnectionState::Modem | ConnectionState::ModemBusy});
    CNetConnect net(state, {server.address()}, ShortTimeoutMs);
    ASSERT_EQ(net.ConnectModeDesc(), QStringLiteral("Modem (Busy)"));

    // With no flags at all, the mode text keeps its last value, while ConnectMode and Connected
    // follow the new state.
    state.setState({false, 0});
    EXPECT_FALSE(net.Connected());
    EXPECT_EQ(net.ConnectModeDesc(), QStringLiteral("Modem (Busy)"));
    EXPECT_EQ(net.ConnectMode(), 0);
}

TEST(CNetConnect, WithoutTestSitesTheSystemStateStands)
{
    using S = ConnectionState;
    // Every flag mix is crossed with both system answers; with an empty site list, the result must
    // equal the system's answer whatever the flags.
    for (const int flags : {int(S::Lan), int(S::Proxy), S::Modem | S::ModemBusy, int(S::Modem), 0}) {
        for (const bool connected : {true, false}) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ", connected " << connected);
            FakeNetworkState state({connected, flags});
            CNetConnect net(state, {}, ShortTimeoutMs);
            EXPECT_EQ(net.Connected(), connected);
            // No probe has run, so there is no response text, and the number comes back in the
            // generic text.
            EXPECT_EQ(net.GetInetResponseText(12029),
                      QStringLiteral("Error Code 12029 not defined."));
        }
    }
}

TEST(CNetConnect, SitesAreTriedInOrderUntilOneAnswers)
{
    auto never = LoopbackServer::silent();
    LoopbackServer first;
    LoopbackServer second;
    FakeNetworkState state({false, ConnectionState::Lan});
    // The ftp address is skipped as not probeable, the closed one is refused, and the silent one
    // times out after a connection; first then answers, so second is never tried.
    CNetConnect net(state,
                    {QStringLiteral("ftp://127.0.0.1/"), closedAddress(), never->address(),
                     first.address(), second.address()},
                    ShortTimeoutMs);

    EXPECT_TRUE(net.Connected());
    EXPECT_EQ(never->connections(), 1);
    EXPECT_EQ(first.connections(), 1);
    EXPECT_EQ(second.connections(), 0);

    // The replaced list is used from the next check on, which makes second's first connection.
    net.KnownTestSites({second.address()});
    EXPECT_EQ(net.KnownTestSites(), QStringList{second.address()});
    EXPECT_TRUE(net.Connected());
    EXPECT_EQ(second.connections(), 1);
}

TEST(CNetConnect, OwnsTheNetworkStateItIsGiven)
{
    LoopbackServer server;
    // Here the checker receives the state by unique_ptr and keeps it alive itself.
    CNetConnect net(std::make_unique<FakeNetworkState>(ConnectionState{false, ConnectionState::Lan}),
                    {server.address()}, ShortTimeoutMs);
    EXPECT_TRUE(net.Connected());
}

TEST(CNetConnect, SystemAnswerAsksNoSite)
{
    LoopbackServer server;
    for (const bool connected : {true, false}) {
        FakeNetworkState state({connected, ConnectionState::Lan});
        CNetConnect net(state, {server.address()}, ShortTimeoutMs);
        EXPECT_EQ(net.SystemConnected(), connected);
    }
    // SystemConnected only asks the state, so across both iterations the server sees no
    // connection.
    EXPECT_EQ(server.connections(), 0);
}

TEST(CNetConnect, ResponseTextComesFromTheLastProbe)
{
    LoopbackServer notFound("HTTP/1.1 404 Not Found");
    FakeNetworkState state({false, ConnectionState::Lan});
    CNetConnect net(state, {notFound.address()}, ShortTimeoutMs);

    // Any answer at all shows the internet is there, an error status too.
    EXPECT_TRUE(net.Connected());
    // After an answered probe, the text is the status code and reason from the status line, and
    // the number passed in is not used.
    EXPECT_EQ(net.GetInetResponseText(5), QStringLiteral("404 Not Found"));

    net.KnownTestSites({closedAddress()});
    EXPECT_FALSE(net.Connected());
    // The refused probe yields no status line, so the text falls back to the generic one for the
    // given number.
    EXPECT_EQ(net.GetInetResponseText(5), QStringLiteral("Error Code 5 not defined."));
}

TEST(HttpProbe, SendsAHeadRequest)
{
    LoopbackServer server;
    HttpProbe probe;
    // Until setTimeoutMs is called, the probe uses its default timeout.
    EXPECT_EQ(probe.timeoutMs(), HttpProbe::DefaultTimeoutMs);
    probe.setTimeoutMs(ShortTimeoutMs);

    EXPECT_TRUE(probe.reach(server.address() + QStringLiteral("index.htm")));
    ASSERT_EQ(server.requestLines().size(), 1);
    EXPECT_TRUE(server.requestLines().first().startsWith("HEAD /index.htm HTTP/1."))
        << server.requestLines().first().toStdString();
    EXPECT_EQ(probe.lastResponseText(), QStringLiteral("200 OK"));
}

TEST(HttpProbe, ASiteThatNeverAnswersIsNotReachedAfterTheTimeout)
{
    auto never = LoopbackServer::silent();
    HttpProbe probe;
    probe.setTimeoutMs(ShortTimeoutMs);

    // The connection was accepted, yet reach fails once the timeout passes, and it leaves no
    // response text.
    EXPECT_FALSE(probe.reach(never->address()));
    EXPECT_EQ(never->connections(), 1);
    EXPECT_TRUE(probe.lastResponseText().isEmpty());
}

TEST(HttpProbe, OnlyWebAddressesAreProbed)
{
    LoopbackServer server;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const QString port = QString::number(server.port());
    // Each entry lacks "http" or "https" followed by "://" at the very start: no scheme,
    // scheme-relative, ftp, a leading space, a single slash, a local file, or inline data.
    const QString notWeb[] = {
        QString(),
        QStringLiteral("127.0.0.1:") + port,
        QStringLiteral("//127.0.0.1:") + port + QStringLiteral("/"),
        QStringLiteral("ftp://127.0.0.1:") + port + QStringLiteral("/"),
        QStringLiteral(" http://127.0.0.1:") + port + QStringLiteral("/"),
        QStringLiteral("http:/127.0.0.1:") + port + QStringLiteral("/"),
        QUrl::fromLocalFile(file.fileName()).toString(),
        QStringLiteral("data:text/plain,hello"),
    };
    HttpProbe probe;
    probe.setTimeoutMs(ShortTimeoutMs);
    for (const QString &address : notWeb) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_FALSE(HttpProbe::isProbeable(address));
        EXPECT_FALSE(probe.reach(address));
    }
    // Refused addresses are never even connected to.
    EXPECT_EQ(server.connections(), 0);

    EXPECT_TRUE(HttpProbe::isProbeable(QStringLiteral("https://127.0.0.1/")));
    EXPECT_TRUE(probe.reach(QStringLiteral("HTTP://127.0.0.1:") + port + QStringLiteral("/")));
}

TEST(NetworkState, QtReachabilityAndMediumMapOntoTheConnectionFlags)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    using S = ConnectionState;
    struct Case {
        R reachability;
        M medium;
        ConnectionState expected;
    };
    // Cellular maps to Modem, adding ModemBusy unless fully Online, so those cases get probed;
    // every other medium maps to Lan. An Unknown reachability yields connected Lan, which hands
    // the decision to the probe.
    const Case cases[] = {
        {R::Online, M::Ethernet, {true, S::Lan}},
        {R::Site, M::WiFi, {true, S::Lan}},
        {R::Local, M::Bluetooth, {true, S::Lan}},
        {R::Online, M::Unknown, {true, S::Lan}},
        {R::Disconnected, M::Ethernet, {false, S::Lan}},
        {R::Disconnected, M::Unknown, {false, S::Lan}},
        {R::Online, M::Cellular, {true, S::Modem}},
        {R::Site, M::Cellular, {true, S::Modem | S::ModemBusy}},
        {R::Local, M::Cellular, {true, S::Modem | S::ModemBusy}},
        {R::Disconnected, M::Cellular, {false, S::Modem | S::ModemBusy}},
        // Without a usable answer the probe decides.
        {R::Unknown, M::Cellular, {true, S::Lan}},
        {R::Unknown, M::Unknown, {true, S::Lan}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.reachability) << " " << int(c.medium));
        const ConnectionState got = connectionStateFrom(c.reachability, c.medium);
        EXPECT_EQ(got.connected, c.expected.connected);
        EXPECT_EQ(got.flags, c.expected.flags);
    }
}

TEST(NetworkState, TheProgramsBackendAlwaysNamesAConnectionKind)
{
    // Whatever network this machine has, a state without flags would leave
    // the check with the system's bare answer and no probe.
    const std::unique_ptr<NetworkState> state = createNetworkState();
    const ConnectionState got = state->connectionState();
    // Either Lan or a Modem bit is needed, since a state with no flags would skip the probe.
    EXPECT_TRUE(got.flags == ConnectionState::Lan || (got.flags & ConnectionState::Modem))
        << got.flags;
}

} // namespace
} // namespace qfm
