#pragma once

#include <QNetworkAccessManager>
#include <QString>

namespace qfm {

/// Finds out whether a web site answers: sends a HEAD request and waits for
/// the answer, at most a timeout, in a nested event loop that leaves user
/// input queued. Any HTTP answer counts, even an error status: the server
/// was reached, which is all the connection check wants to know.
class HttpProbe {
public:
    static constexpr int DefaultTimeoutMs = 5000;

    HttpProbe();

    /// True when `address` is an http:// or https:// address (letter case of
    /// the scheme ignored); nothing else is ever probed.
    static bool isProbeable(const QString &address);

    /// Sends the request and waits; true when the server answered in time.
    bool reach(const QString &address);

    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    /// The status of the last probe's answer, such as "200 OK" or
    /// "404 Not Found"; empty when the last probe got no answer.
    const QString &lastResponseText() const { return m_lastResponseText; }

private:
    QNetworkAccessManager m_manager;
    int m_timeoutMs = DefaultTimeoutMs;
    QString m_lastResponseText;
};

} // namespace qfm
