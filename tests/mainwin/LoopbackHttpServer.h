#pragma once

// A small HTTP server on 127.0.0.1 for the tests of web bookshelves: serves
// fixed pages by path (".htm" as HTML, ".js" as a script, anything else as
// XML), or accepts connections and never answers.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace qfm::test {

class LoopbackHttpServer : public QObject {
public:
    enum class Mode { Answer, NeverAnswer };

    LoopbackHttpServer()
    {
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    bool isListening() const { return m_server.isListening(); }
    /// "http://127.0.0.1:<port>", without a trailing slash.
    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }

    /// Serves `body` at `path` (as sent on the request line, percent-encoded).
    void setPage(const QString &path, const QByteArray &body) { m_pages.insert(path, body); }
    void setMode(Mode mode) { m_mode = mode; }

    /// The paths asked for, in order.
    const QStringList &requests() const { return m_requests; }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            auto *buffer = new QByteArray;
            QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> requestLine =
                    buffer->left(buffer->indexOf("\r\n")).split(' ');
                const QString path =
                    requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
                m_requests.append(path);
                buffer->clear();
                if (m_mode == Mode::NeverAnswer)
                    return;
                respond(socket, path);
            });
        }
    }

    void respond(QTcpSocket *socket, const QString &path)
    {
        const bool found = m_pages.contains(path);
        const QByteArray body = found ? m_pages.value(path) : QByteArray("not found");
        QByteArray answer = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        const QByteArray type = path.endsWith(QLatin1String(".htm"))  ? "text/html"
                                : path.endsWith(QLatin1String(".js")) ? "text/javascript"
                                                                      : "text/xml";
        answer += "Content-Type: " + type + "\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body;
        socket->write(answer);
        socket->flush();
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, QByteArray> m_pages;
    QStringList m_requests;
    Mode m_mode = Mode::Answer;
};

} // namespace qfm::test
