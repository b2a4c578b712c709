#include "platform/web/SocksRelay.h"

#include "platform/web/ReachableHosts.h"
#include "platform/web/UdpSocketCap.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <utility>

#include <arpa/inet.h>
#include <cerrno>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qfm {

namespace {

constexpr quint8 kVersion = 5;
constexpr quint8 kNoPassword = 0;
constexpr quint8 kNoAcceptableWay = 0xFF;
constexpr quint8 kConnect = 1;
constexpr quint8 kIPv4 = 1;
constexpr quint8 kName = 3;
constexpr quint8 kIPv6 = 4;
// Answer codes.
constexpr quint8 kSucceeded = 0;
constexpr quint8 kGeneralFailure = 1;
constexpr quint8 kHostUnreachable = 4;
constexpr quint8 kNotAllowed = 2;
constexpr quint8 kConnectionRefused = 5;
constexpr quint8 kCommandNotSupported = 7;
constexpr quint8 kAddressTypeNotSupported = 8;

// What one direction holds before it stops reading: a page that sends
// faster than the far end takes waits instead of filling the memory.
constexpr qsizetype kBufferBytes = 256 * 1024;
// The most the relay holds at once, whatever the process's limit.
constexpr int kMostDescriptors = 256;
// How often a connection whose far end broke looks whether the kernel has
// delivered what it passed on, before it passes on the break.
constexpr int kDeliveredCheckMs = 20;

quint8 byteAt(QByteArrayView data, qsizetype index)
{
    return quint8(data[index]);
}

QByteArray twoBytes(quint8 first, quint8 second)
{
    return QByteArray(1, char(first)) + char(second);
}

QByteArray answer(quint8 code)
{
    // The bound address is of no use to the engine: zeros.
    QByteArray reply(10, '\0');
    reply[0] = char(kVersion);
    reply[1] = char(code);
    reply[3] = char(kIPv4);
    return reply;
}

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

/// One end of a relayed connection: its socket, the bytes waiting to be
/// written to it, and how far each direction has come. Plain sockets, as
/// Qt's close whole when their peer ends its bytes.
struct End {
    int fd = -1;
    QSocketNotifier *readable = nullptr;
    QSocketNotifier *writable = nullptr;
    /// Bytes for this end.
    QByteArray outgoing;
    /// This end has sent the end of its bytes.
    bool ended = false;
    /// This end broke (it is `ended` too): what it sent before still goes
    /// on, and the other end then learns of the break as a reset.
    bool broken = false;
    /// The other end's end of bytes has been passed on to this one.
    bool shut = false;

    /// `reset`: the peer learns that bytes were lost (a reset), instead of
    /// an end that looks like the whole of them.
    void close(bool reset = false)
    {
        delete readable;
        delete writable;
        readable = writable = nullptr;
        if (fd >= 0) {
            if (reset) {
                const linger abort{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            }
            ::close(fd);
        }
        fd = -1;
    }
};

/// One client of the relay: the SOCKS exchange, then the bytes both ways
/// until both ends have sent all theirs. A handshake that does not end in
/// time, or a half-closed connection that stays quiet, is closed.
class RelayedConnection : public QObject {
  public:
    RelayedConnection(int client, std::shared_ptr<const ReachableHosts> reachable,
                      const SocksRelayLimits &limits, QObject *parent)
        : QObject(parent), m_reachable(std::move(reachable)), m_limits(limits)
    {
        watch(m_client, client);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this,
                [this] { close(m_client.broken || m_upstream.broken); });
        m_deadline.start(m_limits.handshakeMs);
        m_delivered.setSingleShot(true);
        connect(&m_delivered, &QTimer::timeout, this, [this] { settle(); });
        settle();
    }
    ~RelayedConnection() override
    {
        m_client.close();
        m_upstream.close();
    }

    /// Ends the connection when no page still shown had asked for its
    /// place when it was opened: one on its way is refused, one open is
    /// broken off with a reset, so the engine knows an answer was cut, and
    /// the engine's connection is free for the next page at once.
    void endIfLeft()
    {
        if (m_step != Step::Connecting && m_step != Step::Relaying)
            return;
        if (m_reachable->askedBefore(m_host, m_port, m_mark))
            return;
        if (m_step == Step::Relaying) {
            close(true);
            return;
        }
        refuse(answer(kNotAllowed));
        settle();
    }

  private:
    enum class Step { Greeting, Request, Connecting, Relaying, Answering, Closed };

    void watch(End &end, int fd)
    {
        end.fd = fd;
        end.readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        end.writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        // `settle` says what to wait for.
        end.readable->setEnabled(false);
        end.writable->setEnabled(false);
        connect(end.readable, &QSocketNotifier::activated, this, [this, &end] { onReadable(end); });
        connect(end.writable, &QSocketNotifier::activated, this, [this, &end] { onWritable(end); });
    }

    End &other(const End &end) { return &end == &m_client ? m_upstream : m_client; }

    // Reads what `from` sent into `into`, up to what one direction holds;
    // false when the connection broke.
    bool receive(End &from, QByteArray &into)
    {
        char buffer[16384];
        while (into.size() < kBufferBytes) {
            const ssize_t got =
                ::recv(from.fd, buffer,
                       size_t(std::min<qsizetype>(sizeof buffer, kBufferBytes - into.size())), 0);
            if (got > 0) {
                into.append(buffer, got);
                m_moved = true;
            } else if (got == 0) {
                from.ended = true;
                return true;
            } else if (errno != EINTR) {
                return wouldBlock();
            }
        }
        return true;
    }

    // Writes what waits for `to`; false when the connection broke.
    bool send(End &to)
    {
        while (!to.outgoing.isEmpty()) {
            const ssize_t sent =
                ::send(to.fd, to.outgoing.constData(), size_t(to.outgoing.size()), MSG_NOSIGNAL);
            if (sent > 0) {
                to.outgoing.remove(0, sent);
                m_moved = true;
            } else if (sent == 0 || errno != EINTR) {
                return sent < 0 && wouldBlock();
            }
        }
        return true;
    }

    void onReadable(End &end)
    {
        if (m_step != Step::Relaying) {
            if (!receive(end, m_opening) || !readOpening())
                fail();
            else
                settle();
            return;
        }
        if (!receive(end, other(end).outgoing))
            broke(end);
        if (!send(other(end)))
            broke(other(end));
        settle();
    }

    void onWritable(End &end)
    {
        if (m_step == Step::Connecting && &end == &m_upstream) {
            onUpstreamConnected();
            return;
        }
        if (!send(end)) {
            if (m_step != Step::Relaying) {
                fail();
                return;
            }
            broke(end);
        }
        settle();
    }

    // While relaying, an end that broke is one that ended: a server often
    // sends its whole answer and then resets, and what it sent still goes
    // to the client. Nothing more goes to it.
    void broke(End &end)
    {
        end.ended = true;
        end.broken = true;
        end.outgoing.clear();
    }

    // Answers the greeting and the request as far as they came; false
    // when the client can send no more of them.
    bool readOpening()
    {
        if (m_step == Step::Greeting) {
            const SocksGreeting greeting = parseSocksGreeting(m_opening);
            if (greeting.parse == SocksParse::Refused) {
                refuse(twoBytes(kVersion, kNoAcceptableWay));
                return true;
            }
            if (greeting.parse == SocksParse::Incomplete)
                return !m_client.ended;
            m_opening.remove(0, greeting.length);
            m_client.outgoing += twoBytes(kVersion, kNoPassword);
            m_step = Step::Request;
        }
        if (m_step != Step::Request)
            return true;
        const SocksConnect request = parseSocksConnect(m_opening);
        if (request.parse == SocksParse::Incomplete)
            return !m_client.ended;
        if (request.parse == SocksParse::Refused) {
            refuse(answer(request.refusal));
            return true;
        }
        m_mark = m_reachable->now();
        if (!m_reachable->askedBefore(request.host, request.port, m_mark)) {
            refuse(answer(kNotAllowed));
            return true;
        }
        // The engine waits for the answer before it sends more; whatever
        // came early goes on once connected.
        m_opening.remove(0, request.length);
        m_step = Step::Connecting;
        m_host = request.host;
        m_port = request.port;
        QHostAddress address;
        if (address.setAddress(request.host)) {
            m_addresses = {address};
            connectNext();
            return true;
        }
        QHostInfo::lookupHost(request.host, this, [this](const QHostInfo &found) {
            if (m_step != Step::Connecting)
                return;
            if (found.error() != QHostInfo::NoError || found.addresses().isEmpty()) {
                refuse(answer(kHostUnreachable));
            } else {
                m_addresses = found.addresses();
                connectNext();
            }
            settle();
        });
        return true;
    }

    // Starts a connect to the next address the far end has; its end comes
    // as the socket's first readiness to write.
    void connectNext()
    {
        while (!m_addresses.isEmpty()) {
            const QHostAddress address = m_addresses.takeFirst();
            sockaddr_storage storage{};
            socklen_t length = 0;
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                auto *ipv4 = reinterpret_cast<sockaddr_in *>(&storage);
                ipv4->sin_family = AF_INET;
                ipv4->sin_port = htons(m_port);
                ipv4->sin_addr.s_addr = htonl(address.toIPv4Address());
                length = sizeof *ipv4;
            } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
                auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(&storage);
                ipv6->sin6_family = AF_INET6;
                ipv6->sin6_port = htons(m_port);
                const Q_IPV6ADDR bytes = address.toIPv6Address();
                std::copy(std::begin(bytes.c), std::end(bytes.c), ipv6->sin6_addr.s6_addr);
                length = sizeof *ipv6;
            } else {
                continue;
            }
            // Its share holds the far end's socket, however full the relay.
            const int fd =
                relaySocket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                refuse(answer(kGeneralFailure));
                return;
            }
            if (::connect(fd, reinterpret_cast<sockaddr *>(&storage), length) == 0 ||
                errno == EINPROGRESS) {
                watch(m_upstream, fd);
                return;
            }
            ::close(fd);
        }
        refuse(answer(kConnectionRefused));
    }

    void onUpstreamConnected()
    {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_upstream.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            m_upstream.close();
            connectNext();
            settle();
            return;
        }
        m_step = Step::Relaying;
        m_deadline.stop();
        m_client.outgoing += answer(kSucceeded);
        m_upstream.outgoing = std::exchange(m_opening, {});
        m_moved = false;
        if (!send(m_client) || !send(m_upstream)) {
            fail();
            return;
        }
        settle();
    }

    // Answers the client and closes once the answer is written.
    void refuse(const QByteArray &reply)
    {
        m_step = Step::Answering;
        m_upstream.close();
        m_client.outgoing += reply;
    }

    // Passes on each end of bytes once what came before it is written,
    // ends the connection when both directions are done, and listens only
    // for what the connection can take now.
    void settle()
    {
        if (m_step == Step::Relaying) {
            for (End *from : {&m_client, &m_upstream}) {
                End &to = other(*from);
                // The other end learns of a break as a reset once it has
                // what came before it, never as the end of the bytes. A
                // reset throws away what the kernel has not delivered yet.
                if (from->broken && to.outgoing.isEmpty()) {
                    int undelivered = 0;
                    if (::ioctl(to.fd, SIOCOUTQ, &undelivered) != 0 || undelivered == 0) {
                        fail();
                        return;
                    }
                    if (!m_delivered.isActive())
                        m_delivered.start(kDeliveredCheckMs);
                    continue;
                }
                if (from->ended && to.outgoing.isEmpty() && !to.shut) {
                    ::shutdown(to.fd, SHUT_WR);
                    to.shut = true;
                }
            }
            if (m_client.shut && m_upstream.shut) {
                close();
                return;
            }
            // One direction is done: the other has a while between bytes.
            // Bytes that wait for an end are never thrown away: closing
            // then would cut an answer where its reader sees a whole one,
            // so the connection waits for that reader as an open one does.
            const bool waiting = !m_client.outgoing.isEmpty() || !m_upstream.outgoing.isEmpty();
            if (waiting)
                m_deadline.stop();
            else if ((m_client.ended || m_upstream.ended) && (m_moved || !m_deadline.isActive()))
                m_deadline.start(m_limits.halfClosedMs);
            m_moved = false;
        }
        if (m_step == Step::Answering && m_client.outgoing.isEmpty()) {
            close();
            return;
        }
        const bool opening = m_step == Step::Greeting || m_step == Step::Request;
        const bool relaying = m_step == Step::Relaying;
        // Nothing is read for an end that broke.
        m_client.readable->setEnabled(opening ||
                                      (relaying && !m_client.ended && !m_upstream.broken &&
                                       m_upstream.outgoing.size() < kBufferBytes));
        m_client.writable->setEnabled(!m_client.outgoing.isEmpty());
        if (m_upstream.fd >= 0) {
            m_upstream.readable->setEnabled(relaying && !m_upstream.ended && !m_client.broken &&
                                            m_client.outgoing.size() < kBufferBytes);
            m_upstream.writable->setEnabled(m_step == Step::Connecting ||
                                            !m_upstream.outgoing.isEmpty());
        }
    }

    void close(bool reset = false)
    {
        if (m_step == Step::Closed)
            return;
        m_step = Step::Closed;
        m_deadline.stop();
        m_delivered.stop();
        m_client.close(reset);
        m_upstream.close(reset);
        deleteLater();
    }

    // One end broke: while relaying, the other learns it as a reset, never
    // as the end of the bytes (what it got may be an answer cut short).
    void fail() { close(m_step == Step::Relaying); }

    std::shared_ptr<const ReachableHosts> m_reachable;
    SocksRelayLimits m_limits;
    End m_client;
    End m_upstream;
    Step m_step = Step::Greeting;
    QByteArray m_opening;
    QList<QHostAddress> m_addresses;
    // The place asked for, and when.
    QString m_host;
    quint16 m_port = 0;
    quint64 m_mark = 0;
    // The handshake's deadline, then the quiet a half-closed connection
    // may keep.
    QTimer m_deadline;
    // Looks again whether what went to an end is delivered.
    QTimer m_delivered;
    // Bytes passed since the last settle.
    bool m_moved = false;
};

/// The relay's listening socket: takes clients while their connections
/// hold fewer descriptors than the cap. Past it a few clients wait, taken
/// but not yet answered, for a connection to end; any other client, and
/// one that waited its while, is closed at once. None is left in the
/// socket's queue, where each would hold a descriptor of the engine (in
/// this process) for as long as the engine waits. When the process has no
/// descriptor left it pauses (until a connection ends or a while has
/// passed). Nothing it does runs again and again on its own. When a page is
/// left, the connections that no page still shown asked for end.
class RelayListener : public QObject {
  public:
    RelayListener(std::shared_ptr<const ReachableHosts> reachable, const SocksRelayLimits &limits)
        : m_reachable(std::move(reachable)), m_limits(limits)
    {
        rlimit limit{};
        const quint64 soft = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
        m_cap = m_limits.descriptors > 0 ? m_limits.descriptors : relayDescriptorCap(soft);
        m_share = sharedDescriptors(m_cap);
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &RelayListener::resume);
        m_waitEnd.setSingleShot(true);
        connect(&m_waitEnd, &QTimer::timeout, this, &RelayListener::refuseLongWaiting);
    }
    ~RelayListener() override
    {
        delete m_notifier;
        if (m_fd >= 0)
            ::close(m_fd);
        for (const Waiting &waiting : m_waiting)
            ::close(waiting.fd);
        reserveForRelay(-m_reserved);
        if (m_full)
            setRelayFull(false);
    }

    /// Ends the connections whose pages were all left.
    void endLeft()
    {
        for (RelayedConnection *connection : std::as_const(m_connections))
            connection->endIfLeft();
    }

    /// Listens on a free port of 127.0.0.1; 0 when it could not.
    quint16 listen()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_fd, SOMAXCONN) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return 0;
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &RelayListener::takeClients);
        reserve();
        return ntohs(address.sin_port);
    }

  private:
    struct Waiting {
        int fd;
        QDeadlineTimer until;
    };

    // Each connection counts two descriptors: its client and its far end.
    bool belowCap() const { return (m_open + 1) * 2 <= m_cap; }
    // Waiting clients hold one descriptor each, an eighth of the cap's.
    static int mostWaiting(int cap) { return std::max(1, cap / 8); }
    bool roomToWait() const { return qsizetype(m_waiting.size()) < mostWaiting(m_cap); }

    // What the relay's clients may take of the process at most: each also
    // holds the engine's end of its connection, a descriptor of this
    // process too.
    static long sharedDescriptors(int cap)
    {
        return long(cap / 2) * 3 + long(mostWaiting(cap)) * 2;
    }
    // What its clients hold now, as its own count of the sockets open.
    long heldDescriptors() const { return long(m_open) * 3 + long(m_waiting.size()) * 2; }

    // Keeps the part of the process's room that its clients may still take
    // out of the UDP sockets' reach.
    void reserve()
    {
        const long left = std::max(0L, m_share - heldDescriptors());
        reserveForRelay(left - m_reserved);
        m_reserved = left;
        const bool full = !belowCap() && !roomToWait();
        if (full != m_full) {
            setRelayFull(full);
            m_full = full;
        }
    }

    // A client taken uses the process's room up, as its engine's end and
    // its far end did when they were made.
    void taken()
    {
        takeSocketRoom();
        reserve();
    }

    void takeClients()
    {
        for (;;) {
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // A client that left while it waited: the next one.
                if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                    continue;
                if (wouldBlock())
                    return;
                // No descriptor left in the process or the system (or a
                // fault that lasts): the socket stays readable, so waiting
                // for it would come back at once.
                m_notifier->setEnabled(false);
                m_retry.start(m_limits.acceptRetryMs);
                return;
            }
            if (m_waiting.empty() && belowCap()) {
                serve(fd);
                taken();
            } else if (roomToWait()) {
                m_waiting.push_back({fd, QDeadlineTimer(m_limits.waitMs)});
                taken();
                if (!m_waitEnd.isActive())
                    m_waitEnd.start(m_limits.waitMs);
            } else {
                // The engine hears at once that the way is closed, and says
                // so, instead of waiting for an answer that may never come.
                ::close(fd);
            }
        }
    }

    void serve(int fd)
    {
        ++m_open;
        auto *connection = new RelayedConnection(fd, m_reachable, m_limits, this);
        m_connections.insert(connection);
        connect(connection, &QObject::destroyed, this, [this, connection] {
            m_connections.remove(connection);
            --m_open;
            serveWaiting();
            reserve();
            resume();
        });
    }

    // The longest waiting first.
    void serveWaiting()
    {
        while (!m_waiting.empty() && belowCap()) {
            const int fd = m_waiting.front().fd;
            m_waiting.pop_front();
            serve(fd);
        }
    }

    void refuseLongWaiting()
    {
        while (!m_waiting.empty() && m_waiting.front().until.hasExpired()) {
            ::close(m_waiting.front().fd);
            m_waiting.pop_front();
        }
        reserve();
        if (!m_waiting.empty())
            m_waitEnd.start(int(std::max<qint64>(1, m_waiting.front().until.remainingTime())));
        resume();
    }

    // Descriptors were given back: accepting goes on.
    void resume()
    {
        m_retry.stop();
        m_notifier->setEnabled(true);
    }

    std::shared_ptr<const ReachableHosts> m_reachable;
    SocksRelayLimits m_limits;
    int m_cap = 0;
    // The most its clients may take of the process, and what of that is
    // kept from the UDP sockets now.
    long m_share = 0;
    long m_reserved = 0;
    // It takes no client now: every one would be closed at once.
    bool m_full = false;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    // Its children, so that they go to the relay's thread with it.
    QTimer m_retry{this};
    QTimer m_waitEnd{this};
    int m_open = 0;
    QSet<RelayedConnection *> m_connections;
    std::deque<Waiting> m_waiting;
};

} // namespace

SocksGreeting parseSocksGreeting(QByteArrayView data)
{
    SocksGreeting greeting;
    if (data.size() < 1)
        return greeting;
    if (byteAt(data, 0) != kVersion) {
        greeting.parse = SocksParse::Refused;
        return greeting;
    }
    if (data.size() < 2)
        return greeting;
    const qsizetype length = 2 + byteAt(data, 1);
    if (data.size() < length)
        return greeting;
    greeting.length = length;
    greeting.parse = SocksParse::Refused;
    for (qsizetype i = 2; i < length; ++i) {
        if (byteAt(data, i) == kNoPassword)
            greeting.parse = SocksParse::Complete;
    }
    return greeting;
}

SocksConnect parseSocksConnect(QByteArrayView data)
{
    SocksConnect request;
    if (data.size() < 4)
        return request;
    if (byteAt(data, 0) != kVersion || byteAt(data, 2) != 0) {
        request.parse = SocksParse::Refused;
        request.refusal = kGeneralFailure;
        return request;
    }
    if (byteAt(data, 1) != kConnect) {
        request.parse = SocksParse::Refused;
        request.refusal = kCommandNotSupported;
        return request;
    }
    qsizetype addressLength = 0;
    qsizetype addressStart = 4;
    switch (byteAt(data, 3)) {
    case kIPv4:
        addressLength = 4;
        break;
    case kIPv6:
        addressLength = 16;
        break;
    case kName:
        if (data.size() < 5)
            return request;
        addressLength = byteAt(data, 4);
        addressStart = 5;
        break;
    default:
        request.parse = SocksParse::Refused;
        request.refusal = kAddressTypeNotSupported;
        return request;
    }
    const qsizetype length = addressStart + addressLength + 2;
    if (data.size() < length)
        return request;
    const QByteArrayView address = data.sliced(addressStart, addressLength);
    if (byteAt(data, 3) == kIPv4) {
        request.host =
            QHostAddress(quint32(byteAt(address, 0)) << 24 | quint32(byteAt(address, 1)) << 16 |
                         quint32(byteAt(address, 2)) << 8 | quint32(byteAt(address, 3)))
                .toString();
    } else if (byteAt(data, 3) == kIPv6) {
        request.host = QHostAddress(reinterpret_cast<const quint8 *>(address.data())).toString();
    } else {
        request.host = QString::fromLatin1(address);
        if (request.host.isEmpty()) {
            request.parse = SocksParse::Refused;
            request.refusal = kHostUnreachable;
            return request;
        }
    }
    request.port = quint16(byteAt(data, length - 2) << 8 | byteAt(data, length - 1));
    request.length = length;
    request.parse = SocksParse::Complete;
    return request;
}

int relayDescriptorCap(quint64 softLimit)
{
    // A quarter of the process's limit at most: the engine, the program
    // and each relayed connection's socket on the engine's side need theirs.
    return int(std::min<quint64>(kMostDescriptors, softLimit / 4));
}

SocksRelay::SocksRelay(std::shared_ptr<ReachableHosts> reachable, SocksRelayLimits limits)
    : m_reachable(reachable), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("qfm-socks-relay"));
    auto *listener = new RelayListener(std::move(reachable), limits);
    m_listener = listener;
    listener->moveToThread(m_thread.get());
    m_thread->start();
    QMetaObject::invokeMethod(
        listener, [this, listener] { m_port = listener->listen(); }, Qt::BlockingQueuedConnection);
    // The page is left on the windows' thread; its connections end on the
    // relay's.
    m_reachable->setLeftWatcher([listener] {
        QMetaObject::invokeMethod(
            listener, [listener] { listener->endLeft(); }, Qt::QueuedConnection);
    });
}

SocksRelay::~SocksRelay()
{
    m_reachable->setLeftWatcher({});
    // The listener and its connections belong to the relay's thread: they
    // go there, before the thread ends.
    QMetaObject::invokeMethod(
        m_listener, [listener = m_listener] { delete listener; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

} // namespace qfm
