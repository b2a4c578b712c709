#pragma once

namespace qfm {

/// From now on the process makes a new UDP socket only while the room the
/// descriptor watch last left it (`setSocketRoom`) lasts past what the
/// relay may still take (`reserveForRelay`); a new TCP socket uses that
/// room up too, and is refused only while the relay is full
/// (`setRelayFull`). A page's peer connections bind UDP
/// sockets in this process (the engine's network service runs here) as
/// fast as its script asks, faster than the watch looks, and near the
/// limit the engine ends the program; a refused socket only fails that
/// connection. The check is one atomic count: nothing is listed.
void capUdpSockets();

/// No room is counted: while no page from outside is watched.
constexpr long kUnlimitedSocketRoom = 1L << 40;

/// The sockets the process may still make until the next look.
void setSocketRoom(long room);

/// Takes room for one socket: false when sockets are capped and none is
/// left.
bool takeSocketRoom();

/// The relay's connections may take `change` descriptors more (fewer, when
/// negative) than before. That part of the room is never a UDP socket's:
/// the engine's TCP connections all go through the relay, and a burst of
/// UDP sockets that came first would otherwise leave the relay's
/// connections (three descriptors each) to take the process past its
/// ceiling, up to its limit.
void reserveForRelay(long change);

/// What the relay's connections may still take of the room.
long relayReserveLeft();

/// The relay takes no client now (`full`), and would close one at once:
/// meanwhile, while the room is counted, a new TCP socket (the engine's
/// all go through the relay) is refused instead of being made only to be
/// turned away. A page asking for thousands would otherwise hold the
/// engine's ends of those on their way out by the hundred, past the
/// ceiling.
void setRelayFull(bool full);

/// A socket of the relay's own: made however full the relay is (its share
/// holds it), and using the room up as any other.
int relaySocket(int domain, int type, int protocol);

/// Whether a UDP socket was refused since `forgetUdpRefusals`: a page
/// asked for more than the room past the relay's share.
bool udpSocketsRefused();
void forgetUdpRefusals();

} // namespace qfm
