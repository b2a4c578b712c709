#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

namespace qfm {

/// Reads a document from a web server the program does not control: a web
/// bookshelf's table of contents or a web book's XML. The wait is bounded by
/// a timeout and the answer by a size cap; meanwhile the event loop keeps
/// running (timers, repaints), while user input waits until the read ends so
/// that no command can start on a half-built tree.
class WebFetcher {
public:
    static constexpr int DefaultTimeoutMs = 15000;
    static constexpr qint64 DefaultMaxBytes = 8 * 1024 * 1024;

    WebFetcher();

    /// Sends a GET request and waits for the whole answer. Fails, with a
    /// readable message, for anything but an http:// or https:// address,
    /// a transfer error or an HTTP error status, no answer within the timeout,
    /// and an answer larger than the cap.
    Status get(const QString &address, QByteArray &body);

    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    qint64 maxBytes() const { return m_maxBytes; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

private:
    QNetworkAccessManager m_manager;
    int m_timeoutMs = DefaultTimeoutMs;
    qint64 m_maxBytes = DefaultMaxBytes;
};

} // namespace qfm
