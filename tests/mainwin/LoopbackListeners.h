#pragma once

// TCP and UDP listeners on 127.0.0.1 for the tests of what a page can send:
// they keep whatever arrives, and tell when everything sent to them before
// a given moment has arrived.

#include "TestSupport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <memory>
#include <string>

namespace qfm::test {

class LoopbackListeners : public QObject {
public:
    LoopbackListeners()
    {
        m_tcp.listen(QHostAddress(QHostAddress::LocalHost), 0);
        m_udp.bind(QHostAddress(QHostAddress::LocalHost), 0);
        connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
                socket->setParent(this);
                if (m_tcpMark && socket->peerPort() == m_tcpMark->localPort()) {
                    m_tcpMarkArrived = true;
                    continue;
                }
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this,
                        [this, socket] { received += socket->readAll(); });
            }
        });
        connect(&m_udp, &QUdpSocket::readyRead, this, [this] {
            while (m_udp.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_udp.receiveDatagram();
                if (m_udpMark && datagram.senderPort() == m_udpMark->localPort()) {
                    m_udpMarkArrived = true;
                    continue;
                }
                received += datagram.data();
                ++datagrams;
            }
        });
    }

    bool isListening() const { return m_tcp.serverPort() != 0 && m_udp.localPort() != 0; }
    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 udpPort() const { return m_udp.localPort(); }

    /// `text` with "TCPPORT" and "UDPPORT" replaced by the listeners' ports.
    QByteArray fill(QByteArray text) const
    {
        return text.replace("TCPPORT", QByteArray::number(tcpPort()))
            .replace("UDPPORT", QByteArray::number(udpPort()));
    }

    /// Sends a mark of the test's own to both listeners (a connection and a
    /// datagram) and waits until both have arrived. A server takes its
    /// connections, and a socket its datagrams, in the order they came: once
    /// the marks are in, so is everything that reached the listeners before
    /// the call (a page that has made its attempts has nothing on the way).
    /// The marks count as nothing received.
    bool takeEverythingSentSoFar(int timeoutMs)
    {
        m_tcpMarkArrived = false;
        m_udpMarkArrived = false;
        m_tcpMark = std::make_unique<QTcpSocket>();
        m_udpMark = std::make_unique<QUdpSocket>();
        // Bound first, so each mark is known by its port when it arrives.
        if (!m_tcpMark->bind(QHostAddress(QHostAddress::LocalHost), 0) ||
            !m_udpMark->bind(QHostAddress(QHostAddress::LocalHost), 0))
            return false;
        m_tcpMark->connectToHost(QHostAddress(QHostAddress::LocalHost), tcpPort());
        m_udpMark->writeDatagram("mark", QHostAddress(QHostAddress::LocalHost), udpPort());
        return waitUntil([this] { return m_tcpMarkArrived && m_udpMarkArrived; }, timeoutMs);
    }

    bool reached() const { return connections > 0 || datagrams > 0; }

    /// Forgets what arrived so far, so that each page answers for itself.
    void reset()
    {
        connections = 0;
        datagrams = 0;
        received.clear();
    }

    std::string what() const
    {
        return std::to_string(connections) + " connections, " + std::to_string(datagrams) +
               " datagrams: " + received.left(200).toPercentEncoding(" /:?=&").toStdString();
    }

    int connections = 0;
    int datagrams = 0;
    QByteArray received;

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    std::unique_ptr<QTcpSocket> m_tcpMark;
    std::unique_ptr<QUdpSocket> m_udpMark;
    bool m_tcpMarkArrived = false;
    bool m_udpMarkArrived = false;
};

} // namespace qfm::test
