/*
 * Records, under one mutex, which host-and-port places each live asker has requested, each stamped
 * with a rising counter. `newAsker` must come before `add`; `leave` drops that asker's stamps and
 * notifies the watcher; `askedBefore` compares a place's stamps with a mark taken from `now`.
 */
#include "platform/web/ReachableHosts.h"

#include "platform/base/WebAddress.h"

#include <QHostAddress>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace qfm {

QString ReachableHosts::key(const QString &host, quint16 port)
{
    // One spelling per address: "::1" and "0:0::1", or a name in any
    // letter case, are the same place.
    QHostAddress address;
    // Example: "Example.COM" and port 443 give "example.com 443".
    const QString name = address.setAddress(host) ? address.toString() : host.toLower();
    return name + QLatin1Char(' ') + QString::number(port);
}

ReachableHosts::Asker ReachableHosts::newAsker()
{
    const QMutexLocker lock(&m_mutex);
    m_askers.insert(++m_lastAsker);
    return m_lastAsker;
}

void ReachableHosts::add(const QUrl &url, Asker asker)
{
    if (!isWebAddress(url.toString()) || url.host().isEmpty())
        return;
    const int defaultPort =
        url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    const QString place = key(url.host(QUrl::FullyEncoded), quint16(url.port(defaultPort)));
    const QMutexLocker lock(&m_mutex);
    // A left page's last requests reach nothing: what they would open
    // outlives the page.
    if (!m_askers.contains(asker))
        return;
    QHash<Asker, quint64> &askers = m_places[place];
    // Only the first request stamps the asker, so a repeated one keeps the earlier moment for
    // `askedBefore`.
    if (!askers.contains(asker))
        askers.insert(asker, ++m_clock);
}

void ReachableHosts::leave(Asker asker)
{
    const QMutexLocker lock(&m_mutex);
    // An unknown or already left asker changes nothing and the watcher is not called.
    if (!m_askers.remove(asker))
        return;
    for (auto place = m_places.begin(); place != m_places.end();) {
        place->remove(asker);
        place = place->isEmpty() ? m_places.erase(place) : std::next(place);
    }
    if (m_leftWatcher)
        m_leftWatcher();
}

quint64 ReachableHosts::now() const
{
    const QMutexLocker lock(&m_mutex);
    return m_clock;
}

bool ReachableHosts::askedBefore(const QString &host, quint16 port, quint64 mark) const
{
    const QString place = key(host, port);
    const QMutexLocker lock(&m_mutex);
    const auto found = m_places.constFind(place);
    if (found == m_places.constEnd())
        return false;
    // A stamp after the mark does not count: mark 5, stamp 7 gives false.
    return std::any_of(found->cbegin(), found->cend(),
                       [mark](quint64 asked) { return asked <= mark; });
}

void ReachableHosts::setLeftWatcher(std::function<void()> watcher)
{
    const QMutexLocker lock(&m_mutex);
    m_leftWatcher = std::move(watcher);
}

} // namespace qfm
