#include "platform/web/ReachableHosts.h"

#include "platform/base/WebAddress.h"

#include <QHostAddress>
#include <QMutexLocker>

namespace qfm {

QString ReachableHosts::key(const QString &host, quint16 port)
{
    // One spelling per address: "::1" and "0:0::1", or a name in any
    // letter case, are the same place.
    QHostAddress address;
    const QString name = address.setAddress(host) ? address.toString() : host.toLower();
    return name + QLatin1Char(' ') + QString::number(port);
}

void ReachableHosts::add(const QUrl &url)
{
    if (!isWebAddress(url.toString()) || url.host().isEmpty())
        return;
    const int defaultPort =
        url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    const QString place = key(url.host(QUrl::FullyEncoded), quint16(url.port(defaultPort)));
    const QMutexLocker lock(&m_mutex);
    m_places.insert(place);
}

bool ReachableHosts::contains(const QString &host, quint16 port) const
{
    const QString place = key(host, port);
    const QMutexLocker lock(&m_mutex);
    return m_places.contains(place);
}

} // namespace qfm
