#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>

namespace qfm {

/// The places (host and port) that the request filters let the program's
/// web pages still shown reach. The filters add to it; the engine's relay
/// connects to nothing else, so a socket the filters never see (a WebRTC
/// one) finds no way out. A page's places go when the page is left, so
/// nothing it started (a request the engine lets outlive the page, a
/// connection that is never answered) keeps a connection the next page
/// needs. Safe to use from any thread.
class ReachableHosts {
  public:
    /// Who asks for places: a page, until the user leaves it (or it goes
    /// to another page).
    using Asker = quint64;

    /// A new asker, whose places count until it is left.
    Asker newAsker();
    /// Adds, for `asker`, the host and port of a web address (the scheme's
    /// port when it names none); anything else adds nothing, and so does
    /// an asker that was left.
    void add(const QUrl &url, Asker asker);
    /// `asker` asks for nothing more: a place no other asker asked for is
    /// no longer reachable, and the watcher hears of it.
    void leave(Asker asker);

    /// A mark of this moment, for `askedBefore`.
    quint64 now() const;
    /// Whether an asker not left had asked for the place of `host` (a name
    /// or an address, as a SOCKS client names it) and `port` when `now`
    /// answered `mark`: a connection opened then may be that asker's. One
    /// asked for again only later, after the earlier askers were left,
    /// is not.
    bool askedBefore(const QString &host, quint16 port, quint64 mark) const;

    /// Called, on the thread that leaves, each time an asker is left;
    /// nothing: none. It runs with the places locked, so it only hands the
    /// news on.
    void setLeftWatcher(std::function<void()> watcher);

  private:
    static QString key(const QString &host, quint16 port);

    mutable QMutex m_mutex;
    // Each place's askers, with the moment each first asked for it.
    QHash<QString, QHash<Asker, quint64>> m_places;
    QSet<Asker> m_askers;
    Asker m_lastAsker = 0;
    quint64 m_clock = 0;
    std::function<void()> m_leftWatcher;
};

} // namespace qfm
