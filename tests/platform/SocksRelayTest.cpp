// The engine's way to the network: a SOCKS relay that connects only to the
// places the request filter let a page ask for, and carries the bytes of
// those connections both ways.
#include "platform/web/SocksRelay.h"
#include "platform/web/ReachableHosts.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace qfm {
namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray data;
    for (int value : values)
        data.append(char(value));
    return data;
}

// A connect request for `host` by name.
QByteArray connectByName(const QByteArray &host, quint16 port)
{
    return bytes({5, 1, 0, 3, int(host.size())}) + host + bytes({port >> 8, port & 0xFF});
}

TEST(SocksRelay, ReadsTheGreetingAndTheConnectRequest)
{
    const struct {
        const char *what;
        QByteArray data;
        SocksParse parse;
        qsizetype length;
    } greetings[] = {
        {"nothing yet", {}, SocksParse::Incomplete, 0},
        {"the version only", bytes({5}), SocksParse::Incomplete, 0},
        {"fewer ways than announced", bytes({5, 2, 0}), SocksParse::Incomplete, 0},
        {"no password", bytes({5, 1, 0}), SocksParse::Complete, 3},
        {"no password among others", bytes({5, 2, 2, 0}), SocksParse::Complete, 4},
        {"a password only", bytes({5, 1, 2}), SocksParse::Refused, 3},
        {"SOCKS 4", bytes({4, 1, 0, 80, 127, 0, 0, 1, 0}), SocksParse::Refused, 0},
    };
    for (const auto &c : greetings) {
        const SocksGreeting greeting = parseSocksGreeting(c.data);
        EXPECT_EQ(greeting.parse, c.parse) << c.what;
        if (c.parse == SocksParse::Complete) {
            EXPECT_EQ(greeting.length, c.length) << c.what;
        }
    }

    const QByteArray ipv6 = bytes({5, 1, 0, 4}) + QByteArray(15, '\0') + bytes({1, 0x1F, 0x90});
    const struct {
        const char *what;
        QByteArray data;
        SocksParse parse;
        const char *host;
        quint16 port;
    } requests[] = {
        {"a name", connectByName("example.org", 443), SocksParse::Complete, "example.org", 443},
        {"an IPv4 address", bytes({5, 1, 0, 1, 127, 0, 0, 1, 0x1F, 0x90}), SocksParse::Complete,
         "127.0.0.1", 8080},
        {"an IPv6 address", ipv6, SocksParse::Complete, "::1", 8080},
        {"a name cut short", connectByName("example.org", 443).left(10), SocksParse::Incomplete, "",
         0},
        {"the port missing", connectByName("example.org", 443).chopped(1), SocksParse::Incomplete,
         "", 0},
        {"an empty name", connectByName("", 80), SocksParse::Refused, "", 0},
        {"bind instead of connect", bytes({5, 2, 0, 1, 127, 0, 0, 1, 0, 80}), SocksParse::Refused,
         "", 0},
        {"UDP instead of connect", bytes({5, 3, 0, 1, 127, 0, 0, 1, 0, 80}), SocksParse::Refused,
         "", 0},
        {"an unknown address type", bytes({5, 1, 0, 9, 127, 0, 0, 1, 0, 80}), SocksParse::Refused,
         "", 0},
        {"another version", bytes({4, 1, 0, 1, 127, 0, 0, 1, 0, 80}), SocksParse::Refused, "", 0},
    };
    for (const auto &c : requests) {
        const SocksConnect request = parseSocksConnect(c.data);
        EXPECT_EQ(request.parse, c.parse) << c.what;
        if (c.parse != SocksParse::Complete)
            continue;
        EXPECT_EQ(request.host.toStdString(), c.host) << c.what;
        EXPECT_EQ(request.port, c.port) << c.what;
        EXPECT_EQ(request.length, c.data.size()) << c.what;
    }
}

TEST(SocksRelay, KnowsThePlacesOfTheWebAddressesAdded)
{
    ReachableHosts reachable;
    reachable.add(QUrl(QStringLiteral("https://Example.ORG/shelf/index.htm")));
    reachable.add(QUrl(QStringLiteral("http://127.0.0.1:8080/x")));
    reachable.add(QUrl(QStringLiteral("http://[::1]:81/")));
    reachable.add(QUrl(QStringLiteral("http://b\u00fccher.example/")));
    reachable.add(QUrl(QStringLiteral("file:///etc/hostname")));
    reachable.add(QUrl(QStringLiteral("ws://127.0.0.1:9000/")));
    const struct {
        const char *host;
        quint16 port;
        bool reachable;
    } cases[] = {
        {"example.org", 443, true},          {"EXAMPLE.org", 443, true}, {"example.org", 80, false},
        {"www.example.org", 443, false},     {"127.0.0.1", 8080, true},  {"127.0.0.1", 8081, false},
        {"localhost", 8080, false},          {"::1", 81, true},          {"0:0::1", 81, true},
        {"xn--bcher-kva.example", 80, true}, {"127.0.0.1", 9000, false}, {"", 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reachable.contains(QString::fromUtf8(c.host), c.port), c.reachable)
            << c.host << ':' << c.port;
}

/// A client of the relay that says where it wants to go and reads the
/// answer.
struct RelayClient {
    explicit RelayClient(quint16 relayPort)
    {
        socket.connectToHost(QHostAddress::LocalHost, relayPort);
    }

    // The answer code, or -1 when none came.
    int connectTo(const QByteArray &request)
    {
        socket.write(bytes({5, 1, 0}));
        if (!test::waitUntil([this] { return socket.bytesAvailable() >= 2; }))
            return -1;
        if (socket.read(2) != bytes({5, 0}))
            return -1;
        socket.write(request);
        if (!test::waitUntil([this] { return socket.bytesAvailable() >= 10; }))
            return -1;
        return quint8(socket.read(10).at(1));
    }

    QTcpSocket socket;
};

TEST(SocksRelay, ConnectsOnlyToThePlacesAddedAndCarriesTheirBytes)
{
    // Two servers on the loopback address; one of them a page was allowed
    // to ask for.
    QTcpServer allowed;
    QTcpServer other;
    ASSERT_TRUE(allowed.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QTcpSocket *served = nullptr;
    QObject::connect(&allowed, &QTcpServer::newConnection, [&] {
        served = allowed.nextPendingConnection();
        QObject::connect(served, &QTcpSocket::readyRead, [&] { received += served->readAll(); });
    });
    int otherConnections = 0;
    QObject::connect(&other, &QTcpServer::newConnection, [&] { ++otherConnections; });
    auto reachable = std::make_shared<ReachableHosts>();
    reachable->add(QUrl(QStringLiteral("http://127.0.0.1:%1/page.htm").arg(allowed.serverPort())));
    reachable->add(QUrl(QStringLiteral("http://localhost:%1/page.htm").arg(allowed.serverPort())));
    SocksRelay relay(reachable);
    ASSERT_NE(relay.port(), 0);

    const auto byAddress = [](quint16 port) {
        return bytes({5, 1, 0, 1, 127, 0, 0, 1, port >> 8, port & 0xFF});
    };
    const struct {
        const char *what;
        QByteArray request;
        int answer;
    } refused[] = {
        {"another port of the same address", byAddress(other.serverPort()), 2},
        {"another port by name", connectByName("localhost", other.serverPort()), 2},
        {"a name never asked for", connectByName("secret.example.org", allowed.serverPort()), 2},
    };
    for (const auto &c : refused) {
        RelayClient client(relay.port());
        EXPECT_EQ(client.connectTo(c.request), c.answer) << c.what;
        // The relay closes a refused client without having connected.
        EXPECT_TRUE(test::waitUntil([&client] {
            return client.socket.state() == QAbstractSocket::UnconnectedState;
        })) << c.what;
    }
    EXPECT_EQ(otherConnections, 0);
    EXPECT_EQ(served, nullptr);

    const QByteArray requests[] = {byAddress(allowed.serverPort()),
                                   connectByName("localhost", allowed.serverPort())};
    for (const QByteArray &request : requests) {
        served = nullptr;
        received.clear();
        RelayClient client(relay.port());
        ASSERT_EQ(client.connectTo(request), 0);
        // Both ways, more than the relay holds at once in one direction.
        const QByteArray large(1024 * 1024 + 7, 'x');
        client.socket.write("hello " + large);
        ASSERT_TRUE(test::waitUntil([&] { return received.size() == 6 + large.size(); }));
        EXPECT_TRUE(received.startsWith("hello xxx"));
        // The far end answers and closes at once: the client still gets
        // every byte, then hears the close.
        served->write("answer " + large);
        served->disconnectFromHost();
        QByteArray back;
        EXPECT_TRUE(test::waitUntil([&] {
            back += client.socket.readAll();
            return client.socket.state() == QAbstractSocket::UnconnectedState;
        }));
        back += client.socket.readAll();
        EXPECT_EQ(back.size(), 7 + large.size());
        EXPECT_TRUE(back.startsWith("answer xxx"));
    }
}

} // namespace
} // namespace qfm
