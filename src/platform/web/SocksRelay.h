#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

class QObject;
class QThread;

namespace qfm {

class ReachableHosts;

/// How far a SOCKS 5 client's opening message has come.
enum class SocksParse {
    /// More bytes are needed.
    Incomplete,
    /// Not a message this relay answers (another version, another
    /// command, no way in without a password); the answer says why.
    Refused,
    /// A whole message, `length` bytes long.
    Complete,
};

/// The greeting: the client's version and the ways it offers to sign in.
struct SocksGreeting {
    SocksParse parse = SocksParse::Incomplete;
    qsizetype length = 0;
};

/// Reads a greeting; complete only when it offers to come in without a
/// password.
SocksGreeting parseSocksGreeting(QByteArrayView data);

/// The request: where the client wants to go.
struct SocksConnect {
    SocksParse parse = SocksParse::Incomplete;
    qsizetype length = 0;
    /// A name or an address, as the client gave it.
    QString host;
    quint16 port = 0;
    /// The SOCKS answer code of a refused request.
    quint8 refusal = 0;
};

/// Reads a connect request (the only command the relay carries out).
SocksConnect parseSocksConnect(QByteArrayView data);

/// What a relay takes on at once and how long it waits.
struct SocksRelayLimits {
    /// The descriptors its connections may hold (a client and its far end
    /// count two); 0: `relayDescriptorCap` of the process's limit.
    int descriptors = 0;
    /// How long a client has for its greeting, its request and the far
    /// end's connect.
    int handshakeMs = 5000;
    /// How long a connection one side of which has finished sending may
    /// pass nothing before it is closed: a half-close is passed on, but
    /// neither end holds the other open for ever with it. Bytes that wait
    /// for an end stop this clock.
    int halfClosedMs = 10000;
    /// How long accepting pauses when the process has no descriptor left
    /// (unless a connection ends first).
    int acceptRetryMs = 1000;
    /// How long a client past the cap may wait for a connection to end
    /// before it is closed.
    int waitMs = 3000;
};

/// The descriptors a relay may hold in a process whose soft limit is
/// `softLimit`: well below it, for the engine and the program need theirs.
int relayDescriptorCap(quint64 softLimit);

/// The web engine's one way to the network: a SOCKS 5 relay on the
/// loopback address that connects only to places `reachable` holds and
/// carries the bytes both ways. The engine's page requests pass the
/// request filter first, which adds their places; its WebRTC sockets,
/// which no filter sees, find every other place closed. It runs on a
/// thread of its own, so neither the windows nor the engine wait for it.
/// A page cannot make it take the process's descriptors, nor those of
/// the engine's side (which are this process's too): it holds no more
/// connections than its cap; past it a few clients wait seconds at most
/// for one to end, and every other is closed at once, so the engine
/// reports the failure instead of holding its socket in a queue. What its
/// clients may still take (three descriptors a connection, the engine's
/// end among them) is kept out of the UDP sockets' reach
/// (`reserveForRelay`): a page's burst of UDP sockets that comes first
/// leaves its TURN connections over TCP no room to take the process past
/// its ceiling, and leaves the next page its connections. Once the
/// pages that asked for a place are all left, the connections to it that
/// they could have opened end at once (an answer cut short as a reset):
/// what a left page started, requests the engine lets outlive it among
/// them, holds none of the engine's few connections through its proxy,
/// which the next page needs. A handshake has seconds to end, and when the
/// process has no descriptor left it pauses instead of trying again and
/// again. An end that finishes sending is passed on as such, so the other
/// end can still answer; no byte the relay holds is thrown away: an end
/// that breaks is passed on as a reset, and a connection with bytes on
/// their way waits for their reader.
class SocksRelay {
  public:
    /// Becomes `reachable`'s watcher of the pages left, for its life.
    explicit SocksRelay(std::shared_ptr<ReachableHosts> reachable, SocksRelayLimits limits = {});
    /// Closes every connection and stops the thread.
    ~SocksRelay();
    SocksRelay(const SocksRelay &) = delete;
    SocksRelay &operator=(const SocksRelay &) = delete;

    /// The loopback port it listens on; 0 when it could not listen.
    quint16 port() const { return m_port; }

  private:
    std::shared_ptr<ReachableHosts> m_reachable;
    std::unique_ptr<QThread> m_thread;
    QObject *m_listener = nullptr;
    quint16 m_port = 0;
};

} // namespace qfm
