#include "platform/net/HttpProbe.h"

#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace qfm {

HttpProbe::HttpProbe()
{
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

bool HttpProbe::isProbeable(const QString &address)
{
    return isWebAddress(address);
}

bool HttpProbe::reach(const QString &address)
{
    m_lastResponseText.clear();
    if (!isProbeable(address))
        return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;

    QNetworkRequest request(url);
    // A cached answer would say nothing about the connection now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Deleted here rather than with deleteLater(): the caller may run no
    // event loop of its own that would ever get round to it.
    const std::unique_ptr<QNetworkReply> reply(m_manager.head(request));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    timer.start(m_timeoutMs);
    if (!reply->isFinished())
        waitInCommand(loop);
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool reached = status.isValid();
    if (reached) {
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        m_lastResponseText = QString::number(status.toInt());
        if (!reason.isEmpty())
            m_lastResponseText += QLatin1Char(' ') + reason;
    }
    return reached;
}

} // namespace qfm
