/*
 * Runs one blocking GET through `QNetworkAccessManager`. It waits in a local `QEventLoop` until
 * the reply finishes, while a single-shot timer and two size checks can abort the reply early.
 * Flags set by these handlers choose the message afterwards, checked in this order: size, then
 * timeout, then network error. That way an abort caused by the cap or the timer is reported as
 * such, not as a plain transfer error.
 */
#include "mainwin/WebFetcher.h"

#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace qfm {

WebFetcher::WebFetcher()
{
    // Redirects are followed only when they do not lower security, so https to http is refused.
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Status WebFetcher::get(const QString &address, QByteArray &body)
{
    body.clear();
    if (!isWebAddress(address))
        return Status::failure(QStringLiteral("not a web address: %1").arg(address));
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return Status::failure(QStringLiteral("not a valid web address: %1").arg(address));

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    // Deleted here rather than with deleteLater(): the caller may run no
    // event loop of its own that would ever get round to it.
    const std::unique_ptr<QNetworkReply> reply(m_manager.get(request));

    bool timedOut = false;
    bool tooLarge = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // `abort()` ends the reply, which emits `finished` and quits the loop.
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        if (tooLarge)
            return;
        // Data is taken in as it arrives, so the cap is checked while reading; with the default
        // cap, a stream that passes 8388608 bytes is cut off and `body` emptied.
        body += reply->readAll();
        if (body.size() > m_maxBytes) {
            tooLarge = true;
            body.clear();
            reply->abort();
        }
    });
    // A server that announces too much is not waited for.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A `Content-Length` above the cap aborts the reply before any body is read; a missing
        // header leaves the check to `readyRead`.
        if (length.isValid() && length.toLongLong() > m_maxBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    timer.start(m_timeoutMs);
    // A reply that has already finished is not waited on.
    if (!reply->isFinished())
        waitInCommand(loop);
    timer.stop();

    if (tooLarge) {
        body.clear();
        return Status::failure(
            QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBytes));
    }
    if (timedOut) {
        body.clear();
        // The timeout is shown in seconds: 15000 ms reads as "15".
        return Status::failure(
            QStringLiteral("no answer within %1 seconds").arg(m_timeoutMs / 1000.0));
    }
    if (reply->error() != QNetworkReply::NoError) {
        body.clear();
        return Status::failure(reply->errorString());
    }
    // Bytes still unread when the reply finished are appended, and the cap is checked once more.
    body += reply->readAll();
    if (body.size() > m_maxBytes) {
        body.clear();
        return Status::failure(
            QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBytes));
    }
    return Status::success();
}

} // namespace qfm
