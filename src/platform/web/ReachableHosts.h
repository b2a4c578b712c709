#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>

namespace qfm {

/// The places (host and port) that the request filters let the program's
/// web pages reach. The filters add to it; the engine's relay connects to
/// nothing else, so a socket the filters never see (a WebRTC one) finds
/// no way out. Safe to use from any thread.
class ReachableHosts {
  public:
    /// Adds the host and port of a web address (the scheme's port when it
    /// names none); anything else adds nothing.
    void add(const QUrl &url);
    /// Whether `host` (a name or an address, as a SOCKS client names it)
    /// and `port` were added.
    bool contains(const QString &host, quint16 port) const;

  private:
    static QString key(const QString &host, quint16 port);

    mutable QMutex m_mutex;
    QSet<QString> m_places;
};

} // namespace qfm
