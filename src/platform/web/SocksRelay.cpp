#include "platform/web/SocksRelay.h"

#include "platform/web/ReachableHosts.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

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
constexpr qint64 kBufferBytes = 256 * 1024;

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

/// One client of the relay: the SOCKS exchange, then the bytes both ways
/// until either end closes.
class RelayedConnection : public QObject {
  public:
    RelayedConnection(QTcpSocket *client, std::shared_ptr<const ReachableHosts> reachable,
                      QObject *parent)
        : QObject(parent), m_client(client), m_reachable(std::move(reachable))
    {
        m_client->setParent(this);
        m_client->setReadBufferSize(kBufferBytes);
        connect(m_client, &QTcpSocket::readyRead, this, &RelayedConnection::onClientData);
        connect(m_client, &QTcpSocket::disconnected, this,
                [this] { onClosed(m_client, m_upstream); });
        onClientData();
    }

  private:
    enum class Step { Greeting, Request, Connecting, Relaying, Closing };

    void refuse(const QByteArray &reply)
    {
        m_step = Step::Closing;
        m_client->write(reply);
        m_client->disconnectFromHost();
    }

    void onClientData()
    {
        if (m_step == Step::Relaying) {
            pump(m_client, m_upstream);
            return;
        }
        if (m_step != Step::Greeting && m_step != Step::Request)
            return;
        m_opening += m_client->readAll();
        if (m_step == Step::Greeting) {
            const SocksGreeting greeting = parseSocksGreeting(m_opening);
            if (greeting.parse == SocksParse::Incomplete)
                return;
            if (greeting.parse == SocksParse::Refused) {
                refuse(twoBytes(kVersion, kNoAcceptableWay));
                return;
            }
            m_opening.remove(0, greeting.length);
            m_client->write(twoBytes(kVersion, kNoPassword));
            m_step = Step::Request;
        }
        const SocksConnect request = parseSocksConnect(m_opening);
        if (request.parse == SocksParse::Incomplete)
            return;
        if (request.parse == SocksParse::Refused) {
            refuse(answer(request.refusal));
            return;
        }
        if (!m_reachable->contains(request.host, request.port)) {
            refuse(answer(kNotAllowed));
            return;
        }
        // The engine waits for the answer before it sends more; whatever
        // came early goes on once connected.
        m_opening.remove(0, request.length);
        m_step = Step::Connecting;
        m_upstream = new QTcpSocket(this);
        m_upstream->setReadBufferSize(kBufferBytes);
        connect(m_upstream, &QTcpSocket::connected, this, &RelayedConnection::onUpstreamConnected);
        connect(m_upstream, &QTcpSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError error) {
                    if (m_step == Step::Connecting)
                        refuse(answer(error == QAbstractSocket::HostNotFoundError
                                          ? kHostUnreachable
                                          : kConnectionRefused));
                });
        connect(m_upstream, &QTcpSocket::disconnected, this,
                [this] { onClosed(m_upstream, m_client); });
        m_upstream->connectToHost(request.host, request.port);
    }

    void onUpstreamConnected()
    {
        if (m_step != Step::Connecting)
            return;
        m_step = Step::Relaying;
        m_client->write(answer(kSucceeded));
        m_upstream->write(m_opening);
        m_opening.clear();
        connect(m_upstream, &QTcpSocket::readyRead, this, [this] { pump(m_upstream, m_client); });
        connect(m_client, &QTcpSocket::bytesWritten, this, [this] { pump(m_upstream, m_client); });
        connect(m_upstream, &QTcpSocket::bytesWritten, this,
                [this] { pump(m_client, m_upstream); });
        pump(m_client, m_upstream);
        pump(m_upstream, m_client);
    }

    static void pump(QTcpSocket *from, QTcpSocket *to)
    {
        while (from->bytesAvailable() > 0 && to->bytesToWrite() < kBufferBytes) {
            const QByteArray bytes = from->read(kBufferBytes - to->bytesToWrite());
            if (bytes.isEmpty())
                break;
            to->write(bytes);
        }
    }

    // One end closed: what it sent still goes to the other end, which then
    // closes too; the connection goes when both have. A connection not yet
    // made is given up.
    void onClosed(QTcpSocket *closed, QTcpSocket *other)
    {
        const bool relaying = m_step == Step::Relaying;
        m_step = Step::Closing;
        if (relaying && other->state() == QAbstractSocket::ConnectedState) {
            other->write(closed->readAll());
            other->disconnectFromHost();
            return;
        }
        if (other)
            other->abort();
        deleteLater();
    }

    QTcpSocket *m_client;
    QTcpSocket *m_upstream = nullptr;
    std::shared_ptr<const ReachableHosts> m_reachable;
    Step m_step = Step::Greeting;
    QByteArray m_opening;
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

SocksRelay::SocksRelay(std::shared_ptr<const ReachableHosts> reachable)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("qfm-socks-relay"));
    m_server = new QTcpServer;
    m_server->moveToThread(m_thread.get());
    m_thread->start();
    QTcpServer *server = m_server;
    QMetaObject::invokeMethod(
        m_server,
        [server, reachable] {
            QObject::connect(server, &QTcpServer::newConnection, server, [server, reachable] {
                while (QTcpSocket *client = server->nextPendingConnection())
                    new RelayedConnection(client, reachable, server);
            });
            server->listen(QHostAddress(QHostAddress::LocalHost), 0);
        },
        Qt::BlockingQueuedConnection);
    m_port = m_server->serverPort();
}

SocksRelay::~SocksRelay()
{
    // The server and its connections belong to the relay's thread: they go
    // there, before the thread ends.
    QMetaObject::invokeMethod(
        m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

} // namespace qfm
