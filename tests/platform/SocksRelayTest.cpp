// The engine's way to the network: a SOCKS relay that connects only to the
// places the request filter let a page ask for, and carries the bytes of
// those connections both ways.
#include "platform/web/SocksRelay.h"
#include "platform/web/ReachableHosts.h"

#include "LoopbackSockets.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
    const ReachableHosts::Asker page = reachable.newAsker();
    for (const char *address :
         {"https://Example.ORG/shelf/index.htm", "http://127.0.0.1:8080/x", "http://[::1]:81/",
          "http://b\u00fccher.example/", "file:///etc/hostname", "ws://127.0.0.1:9000/"})
        reachable.add(QUrl(QString::fromUtf8(address)), page);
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
        EXPECT_EQ(reachable.askedBefore(QString::fromUtf8(c.host), c.port, reachable.now()),
                  c.reachable)
            << c.host << ':' << c.port;
}

// Two pages, one of them left after both asked for a place they share: a
// place stays while a page not left had asked for it, and counts for the
// connections opened after that page asked only.
TEST(SocksRelay, APlaceCountsWhileAPageThatAskedForItIsNotLeft)
{
    ReachableHosts reachable;
    int left = 0;
    reachable.setLeftWatcher([&left] { ++left; });
    const ReachableHosts::Asker first = reachable.newAsker();
    const ReachableHosts::Asker second = reachable.newAsker();
    const auto add = [&](ReachableHosts::Asker asker, quint16 port) {
        reachable.add(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), asker);
    };
    add(first, 1);
    add(first, 2);
    const quint64 before = reachable.now();
    add(second, 2);
    add(second, 3);
    add(first, 2);
    const quint64 after = reachable.now();
    reachable.leave(first);
    // A left page adds nothing; leaving twice is leaving once.
    add(first, 4);
    reachable.leave(first);
    const struct {
        quint16 port;
        quint64 mark;
        bool asked;
    } cases[] = {
        {1, after, false}, {2, before, false}, {2, after, true},
        {3, after, true},  {3, before, false}, {4, reachable.now(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reachable.askedBefore(QStringLiteral("127.0.0.1"), c.port, c.mark), c.asked)
            << c.port << " at " << c.mark;
    EXPECT_EQ(left, 1);
    reachable.leave(second);
    EXPECT_FALSE(reachable.askedBefore(QStringLiteral("127.0.0.1"), 3, reachable.now()));
    EXPECT_EQ(left, 2);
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
    const ReachableHosts::Asker page = reachable->newAsker();
    reachable->add(QUrl(QStringLiteral("http://127.0.0.1:%1/page.htm").arg(allowed.serverPort())),
                   page);
    reachable->add(QUrl(QStringLiteral("http://localhost:%1/page.htm").arg(allowed.serverPort())),
                   page);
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

// Plain sockets for the far ends and clients whose half-closes matter: a
// QTcpSocket closes whole when it reads the end of its peer's bytes.
class Socket {
  public:
    explicit Socket(int fd = -1) : m_fd(fd) {}
    Socket(Socket &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Socket &operator=(Socket &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

    /// A listening socket on 127.0.0.1; `backlog` 0 holds one connection
    /// that is not taken.
    static Socket listening(int backlog = 64) { return Socket(test::listenOnLoopback(backlog)); }
    /// A connection to 127.0.0.1:`port`; `wait` false: one that may still
    /// be on its way. `receiveBuffer`: what the kernel holds for it unread
    /// (0: its own choice).
    static Socket connected(quint16 port, bool wait = true, int receiveBuffer = 0)
    {
        return Socket(test::connectToLoopback(port, wait ? 0 : SOCK_NONBLOCK, receiveBuffer));
    }
    quint16 port() const { return test::localPort(m_fd); }
    quint16 peerPort() const
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getpeername(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        return ntohs(address.sin_port);
    }
    /// Closes with a reset, as an end that breaks.
    void reset()
    {
        const linger abort{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(std::exchange(m_fd, -1));
    }
    /// The next connection, once one comes within `ms`.
    Socket accepted(int ms = 10000) const
    {
        if (!readable(ms))
            return Socket();
        return Socket(::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC));
    }
    bool send(const QByteArray &bytes) const
    {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) ==
               bytes.size();
    }
    void shutWriting() const { ::shutdown(m_fd, SHUT_WR); }
    /// Whether bytes or the end of them are there to read within `ms`.
    bool readable(int ms) const
    {
        pollfd wanted{m_fd, POLLIN, 0};
        return ::poll(&wanted, 1, ms) == 1;
    }
    /// `count` bytes, or what came before the end of them, an error or a
    /// pause of 10 s.
    QByteArray read(qsizetype count) const
    {
        QByteArray bytes;
        char buffer[65536];
        while (bytes.size() < count && readable(10000)) {
            const ssize_t got = ::recv(m_fd, buffer, size_t(std::min<qsizetype>(
                                                             sizeof buffer, count - bytes.size())),
                                       0);
            if (got <= 0)
                break;
            bytes.append(buffer, got);
        }
        return bytes;
    }
    /// Everything until the peer ends its bytes (or 10 s pass without any);
    /// `ended` says whether it did, `reset` whether with a reset.
    QByteArray readToEnd(bool *ended, bool *reset = nullptr) const
    {
        QByteArray bytes;
        char buffer[65536];
        *ended = false;
        while (readable(10000)) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                *ended = true;
                if (reset)
                    *reset = got < 0 && errno == ECONNRESET;
                break;
            }
            bytes.append(buffer, got);
        }
        return bytes;
    }
    /// Whether the relay closed this client within `ms`, whatever it sent
    /// first.
    bool closedWithin(int ms) const
    {
        char buffer[256];
        while (readable(ms)) {
            if (::recv(m_fd, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
        return false;
    }

  private:
    int m_fd;
};

QByteArray connectByAddress(quint16 port)
{
    return bytes({5, 1, 0, 1, 127, 0, 0, 1, port >> 8, port & 0xFF});
}

// A client through the relay to 127.0.0.1:`port`, once the relay said it is
// connected; an invalid socket when it did not.
Socket relayedTo(quint16 relayPort, quint16 port, int receiveBuffer = 0)
{
    Socket client = Socket::connected(relayPort, true, receiveBuffer);
    if (!client.send(bytes({5, 1, 0})) || client.read(2) != bytes({5, 0}) ||
        !client.send(connectByAddress(port)) || client.read(10).left(2) != bytes({5, 0}))
        return Socket();
    return client;
}

// The far end for the relay's connections, as a page's own server: added
// to the reachable places.
struct FarEnd {
    FarEnd() : reachable(std::make_shared<ReachableHosts>()), page(reachable->newAsker())
    {
        add(listener.port());
    }
    // Lets the page ask for 127.0.0.1:`port` too.
    void add(quint16 port) const
    {
        reachable->add(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), page);
    }
    Socket listener = Socket::listening();
    std::shared_ptr<ReachableHosts> reachable;
    ReachableHosts::Asker page;
};

TEST(SocksRelay, KeepsItsDescriptorsWellBelowTheProcessLimit)
{
    const struct {
        quint64 softLimit;
        int cap;
    } cases[] = {{64, 16}, {1024, 256}, {8192, 256}, {RLIM_INFINITY, 256}, {2, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(relayDescriptorCap(c.softLimit), c.cap) << c.softLimit;
}

TEST(SocksRelay, PastItsCapAFewClientsWaitAWhileAndTheOthersAreClosedAtOnce)
{
    FarEnd far;
    ASSERT_TRUE(far.listener.valid());
    // Four connections, each a client and its far end; room for one client
    // to wait.
    SocksRelay relay(far.reachable, {.descriptors = 8, .waitMs = 300});
    ASSERT_NE(relay.port(), 0);
    std::vector<Socket> clients;
    std::vector<Socket> served;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(relayedTo(relay.port(), far.listener.port()));
        ASSERT_TRUE(clients.back().valid()) << i;
        served.push_back(far.listener.accepted());
        ASSERT_TRUE(served.back().valid()) << i;
    }
    const auto roundTrip = [&](std::size_t i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(clients[i].send("ping"));
        EXPECT_EQ(served[i].read(4), "ping");
        ASSERT_TRUE(served[i].send("pong"));
        EXPECT_EQ(clients[i].read(4), "pong");
    };

    // One more client greets the relay and waits; the next one is closed
    // at once, not left in the listening socket's queue (where the engine
    // would hold its side until it gave up).
    Socket waiting = Socket::connected(relay.port());
    ASSERT_TRUE(waiting.send(bytes({5, 1, 0})));
    Socket refused = Socket::connected(relay.port());
    ASSERT_TRUE(refused.send(bytes({5, 1, 0})));
    EXPECT_TRUE(refused.closedWithin(10000));
    // The earlier go on, both ways; by the time the bytes came back the
    // relay would have answered a greeting it served.
    for (std::size_t i = 0; i < clients.size(); ++i)
        roundTrip(i);
    EXPECT_FALSE(waiting.readable(0));

    // One connection ends: the waiting client is served.
    clients[0] = Socket();
    served[0] = Socket();
    ASSERT_EQ(waiting.read(2), bytes({5, 0}));
    ASSERT_TRUE(waiting.send(connectByAddress(far.listener.port())));
    EXPECT_EQ(waiting.read(10).left(2), bytes({5, 0}));
    Socket fifth = far.listener.accepted();
    ASSERT_TRUE(fifth.valid());
    roundTrip(1);

    // A client that waits longer than its while, with no connection ending,
    // is closed unanswered.
    Socket tooLong = Socket::connected(relay.port());
    ASSERT_TRUE(tooLong.send(bytes({5, 1, 0})));
    EXPECT_TRUE(tooLong.closedWithin(10000));
    roundTrip(2);
}

TEST(SocksRelay, ClosesAClientWhoseHandshakeDoesNotEndInTime)
{
    FarEnd far;
    // A far end that takes no connection: its queue holds one, and the
    // relay's connect after that is never answered.
    Socket full = Socket::listening(0);
    ASSERT_TRUE(full.valid());
    Socket queued[2] = {Socket::connected(full.port(), false),
                        Socket::connected(full.port(), false)};
    far.add(full.port());
    SocksRelay relay(far.reachable, {.handshakeMs = 300, .halfClosedMs = 300});
    ASSERT_NE(relay.port(), 0);

    const QByteArray greeting = bytes({5, 1, 0});
    const struct {
        const char *what;
        QByteArray sent;
    } cases[] = {
        {"nothing", {}},
        {"half a greeting", bytes({5})},
        {"a greeting only", greeting},
        {"half a request", greeting + connectByAddress(far.listener.port()).left(5)},
        {"a request to a far end that never answers", greeting + connectByAddress(full.port())},
    };
    for (const auto &c : cases) {
        Socket client = Socket::connected(relay.port());
        ASSERT_TRUE(client.valid());
        if (!c.sent.isEmpty()) {
            ASSERT_TRUE(client.send(c.sent));
        }
        EXPECT_TRUE(client.closedWithin(10000)) << c.what;
    }
    // A client that ends its handshake in time is relayed and stays.
    Socket client = relayedTo(relay.port(), far.listener.port());
    ASSERT_TRUE(client.valid());
    Socket served = far.listener.accepted();
    ASSERT_TRUE(client.send("late"));
    EXPECT_EQ(served.read(4), "late");
    // Once it has ended its bytes, a far end that holds the connection
    // open and says nothing holds it for a while only.
    client.shutWriting();
    bool ended = false;
    EXPECT_TRUE(served.readToEnd(&ended).isEmpty());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(client.closedWithin(10000));
}

TEST(SocksRelay, PassesAHalfCloseOnAndTheOtherDirectionStillFlows)
{
    FarEnd far;
    SocksRelay relay(far.reachable);
    ASSERT_NE(relay.port(), 0);
    // More than the relay holds at once in one direction.
    const QByteArray large = QByteArray(512 * 1024, 'y') + "end";
    const struct {
        const char *what;
        bool clientFirst;
    } cases[] = {{"the client ends its bytes first", true}, {"the far end ends its first", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Socket client = relayedTo(relay.port(), far.listener.port());
        ASSERT_TRUE(client.valid());
        Socket served = far.listener.accepted();
        ASSERT_TRUE(served.valid());
        const Socket &first = c.clientFirst ? client : served;
        const Socket &second = c.clientFirst ? served : client;
        // One end asks and ends its bytes; the other reads to their end and
        // only then answers at length, and ends its own.
        ASSERT_TRUE(first.send("question"));
        first.shutWriting();
        bool ended = false;
        EXPECT_EQ(second.readToEnd(&ended), "question");
        EXPECT_TRUE(ended);
        ASSERT_TRUE(second.send(large));
        second.shutWriting();
        const QByteArray answer = first.readToEnd(&ended);
        EXPECT_EQ(answer.size(), large.size());
        EXPECT_TRUE(answer.endsWith("end"));
        EXPECT_TRUE(ended);
    }
}

// Whether the relay has read everything its far end `served` sent, and the
// end of it: the relay's side of that connection, in the kernel's table,
// holds no unread byte and has had the far end's end of bytes.
bool relayReadAllFrom(const Socket &served)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const auto loopbackPort = [](quint16 port) {
        return "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    };
    const QByteArray local = loopbackPort(served.peerPort());
    const QByteArray remote = loopbackPort(served.port());
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // State 08: the end of the peer's bytes has come.
        if (fields.size() > 4 && fields[1] == local && fields[2] == remote)
            return fields[3] == "08" && fields[4].endsWith(":00000000");
    }
    return false;
}

// Gives the relay's socket towards `client` (a descriptor of this process)
// a small send buffer: the kernel gives a loopback connection megabytes,
// and with a small one the relay holds the rest of an answer itself, as it
// does with answers of megabytes.
bool shrinkRelaySideOf(const Socket &client)
{
    for (const QString &name :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System)) {
        const int fd = name.toInt();
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != client.peerPort())
            continue;
        length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) == 0 &&
            ntohs(peer.sin_port) == client.port()) {
            const int size = 8192;
            return ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) == 0;
        }
    }
    return false;
}

TEST(SocksRelay, NeverCutsAnAnswerIntoOneThatLooksWhole)
{
    FarEnd far;
    SocksRelay relay(far.reachable, {.halfClosedMs = 300});
    ASSERT_NE(relay.port(), 0);

    // The far end answers and ends its bytes while the client reads
    // nothing for longer than a half-closed connection may stay quiet; the
    // answer fits in what the relay holds, not in what the kernel holds
    // for a client of small buffers.
    {
        Socket client = relayedTo(relay.port(), far.listener.port(), 4096);
        ASSERT_TRUE(client.valid());
        ASSERT_TRUE(shrinkRelaySideOf(client));
        Socket served = far.listener.accepted();
        ASSERT_TRUE(served.valid());
        const QByteArray answer = QByteArray(200 * 1024, 'a') + "end";
        ASSERT_TRUE(served.send(answer));
        served.shutWriting();
        ASSERT_TRUE(test::waitUntil([&] { return relayReadAllFrom(served); }));
        // Two half-closed connections that went quiet after it, one after
        // the other, are closed for their quiet: the first one's quiet has
        // lasted longer than allowed.
        for (int i = 0; i < 2; ++i) {
            Socket quiet = relayedTo(relay.port(), far.listener.port());
            ASSERT_TRUE(quiet.valid());
            Socket quietServed = far.listener.accepted();
            ASSERT_TRUE(quietServed.valid());
            quietServed.shutWriting();
            bool ended = false;
            quietServed.readToEnd(&ended);
            ASSERT_TRUE(ended) << i;
        }
        bool ended = false;
        const QByteArray got = client.readToEnd(&ended);
        EXPECT_TRUE(ended);
        EXPECT_EQ(got.size(), answer.size());
        EXPECT_TRUE(got.endsWith("end"));
    }

    // The far end breaks in the middle of its answer: the client learns it
    // as a reset, not as the end of a whole answer.
    {
        Socket client = relayedTo(relay.port(), far.listener.port());
        ASSERT_TRUE(client.valid());
        Socket served = far.listener.accepted();
        ASSERT_TRUE(served.valid());
        const QByteArray part(64 * 1024, 'p');
        ASSERT_TRUE(served.send(part));
        ASSERT_EQ(client.read(part.size()), part);
        served.reset();
        bool ended = false;
        bool reset = false;
        EXPECT_TRUE(client.readToEnd(&ended, &reset).isEmpty());
        EXPECT_TRUE(ended);
        EXPECT_TRUE(reset);
    }
}

// A child process whose descriptors are all taken: a client waits, the
// relay tries to take it now and then, not over and over, and serves it
// once descriptors are free again.
TEST(SocksRelay, WaitsWithoutSpinningWhileTheProcessHasNoDescriptorLeft)
{
    QProcess child;
    child.start(QStringLiteral(QFM_SOCKS_RELAY_CHILD));
    const auto line = [&child] {
        while (!child.canReadLine() && child.waitForReadyRead(30000)) {
        }
        return child.readLine().trimmed();
    };
    const QByteArray port = line();
    ASSERT_TRUE(port.startsWith("port ")) << port.toStdString();
    ASSERT_EQ(line(), "full");
    Socket client = Socket::connected(quint16(port.mid(5).toUInt()));
    ASSERT_TRUE(client.send(bytes({5, 1, 0})));
    child.write("go\n");
    const QByteArray attempts = line();
    ASSERT_TRUE(attempts.startsWith("attempts ")) << attempts.toStdString();
    // Three tries at least, one at a time apart; a spinning relay makes
    // thousands in the same time.
    EXPECT_LE(attempts.mid(9).toInt(), 25) << attempts.toStdString();
    EXPECT_EQ(client.read(2), bytes({5, 0}));
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(30000));
}

// A server that sends its whole answer and then resets, as many do: the
// client gets the whole answer, then learns of the reset (never a clean
// end). Some rounds, as the relay may read the answer and the reset in one
// go or apart.
TEST(SocksRelay, AnAnswerSentJustBeforeAResetReachesTheClientBeforeTheReset)
{
    FarEnd far;
    SocksRelay relay(far.reachable);
    ASSERT_NE(relay.port(), 0);
    const QByteArray answer = QByteArray(20 * 1024, 'a') + "end";
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Socket client = relayedTo(relay.port(), far.listener.port());
        ASSERT_TRUE(client.valid());
        Socket served = far.listener.accepted();
        ASSERT_TRUE(served.valid());
        ASSERT_TRUE(served.send(answer));
        served.reset();
        bool ended = false;
        bool reset = false;
        const QByteArray got = client.readToEnd(&ended, &reset);
        EXPECT_EQ(got.size(), answer.size()) << "reset " << reset;
        EXPECT_TRUE(got.endsWith("end"));
        EXPECT_TRUE(reset);
    }
}

// A page is left while its connections wait: one relayed and held by its
// far end, one answering, one still on its way to a far end that takes
// none. They end at once, as what the page opens later is refused; the
// connections of a page still shown stay, and so does one opened after
// such a page asked for the same place.
TEST(SocksRelay, ThePagesLeftLoseTheirConnectionsAndThePagesShownKeepTheirs)
{
    FarEnd far;
    Socket full = Socket::listening(0);
    Socket other = Socket::listening();
    ASSERT_TRUE(full.valid() && other.valid());
    Socket queued[2] = {Socket::connected(full.port(), false),
                        Socket::connected(full.port(), false)};
    far.add(full.port());
    SocksRelay relay(far.reachable);
    ASSERT_NE(relay.port(), 0);

    Socket held = relayedTo(relay.port(), far.listener.port());
    Socket heldServed = far.listener.accepted();
    Socket answering = relayedTo(relay.port(), far.listener.port());
    Socket answeringServed = far.listener.accepted();
    ASSERT_TRUE(held.valid() && heldServed.valid() && answering.valid() &&
                answeringServed.valid());
    ASSERT_TRUE(held.send("GET /held"));
    ASSERT_TRUE(answeringServed.send("part of it"));
    ASSERT_EQ(answering.read(10), "part of it");
    Socket onItsWay = Socket::connected(relay.port());
    ASSERT_TRUE(onItsWay.send(bytes({5, 1, 0}) + connectByAddress(full.port())));
    ASSERT_EQ(onItsWay.read(2), bytes({5, 0}));

    // Another page asks for the same far end and for one of its own, and
    // opens a connection to each.
    const ReachableHosts::Asker shown = far.reachable->newAsker();
    for (const quint16 port : {far.listener.port(), other.port()})
        far.reachable->add(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), shown);
    Socket sameFarEnd = relayedTo(relay.port(), far.listener.port());
    Socket sameFarEndServed = far.listener.accepted();
    Socket own = relayedTo(relay.port(), other.port());
    Socket ownServed = other.accepted();
    ASSERT_TRUE(sameFarEnd.valid() && sameFarEndServed.valid() && own.valid() &&
                ownServed.valid());

    far.reachable->leave(far.page);
    // The engine learns that the answers were cut, and so do the far ends.
    for (const Socket *socket : {&held, &heldServed, &answering, &answeringServed}) {
        bool ended = false;
        bool reset = false;
        socket->readToEnd(&ended, &reset);
        EXPECT_TRUE(ended && reset) << socket->port();
    }
    // The connection on its way is refused (not allowed).
    EXPECT_EQ(onItsWay.read(10).left(2), bytes({5, 2}));
    EXPECT_TRUE(onItsWay.closedWithin(10000));
    // The left page's places are closed to what it opens later.
    Socket late = Socket::connected(relay.port());
    ASSERT_TRUE(late.send(bytes({5, 1, 0}) + connectByAddress(full.port())));
    EXPECT_EQ(late.read(12), bytes({5, 0, 5, 2, 0, 1, 0, 0, 0, 0, 0, 0}));

    // The page shown keeps both of its connections, both ways.
    for (const auto &[client, served] :
         {std::pair{&sameFarEnd, &sameFarEndServed}, std::pair{&own, &ownServed}}) {
        ASSERT_TRUE(client->send("ping"));
        EXPECT_EQ(served->read(4), "ping");
        ASSERT_TRUE(served->send("pong"));
        EXPECT_EQ(client->read(4), "pong");
    }
}

} // namespace
} // namespace qfm
