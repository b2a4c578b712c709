#pragma once

namespace qfm {

/// From now on the process makes a new UDP socket only while the room the
/// descriptor watch last left it (`setSocketRoom`) lasts; a new TCP socket
/// uses that room up too, but is never refused. A page's peer connections
/// bind UDP sockets in this process (the engine's network service runs
/// here) as fast as its script asks, faster than the watch looks, and near
/// the limit the engine ends the program; a refused socket only fails that
/// connection. The check is one atomic count: nothing is listed.
void capUdpSockets();

/// No room is counted: while no page from outside is watched.
constexpr long kUnlimitedSocketRoom = 1L << 40;

/// The sockets the process may still make until the next look.
void setSocketRoom(long room);

/// Takes room for one socket: false when sockets are capped and none is
/// left.
bool takeSocketRoom();

} // namespace qfm
