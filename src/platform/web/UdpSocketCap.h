#pragma once

namespace qfm {

/// From now on the process makes a new UDP socket only while the room the
/// descriptor watch last left it (`setSocketRoom`) lasts, and a new TCP
/// socket until a little past it; each uses the room up, and so does each
/// client the relay takes, which takes none past it (`takeSocketRoom`).
/// A page's peer connections bind UDP sockets in this process (the
/// engine's network service runs here), and their TURN connections
/// through the relay hold three descriptors each, as fast as its script
/// asks, faster than the watch looks; near the limit the engine ends the
/// program. A refused socket only fails that connection. The check is one
/// atomic count: nothing is listed.
void capUdpSockets();

/// No room is counted: while no page from outside is watched.
constexpr long kUnlimitedSocketRoom = 1L << 40;

/// The sockets the process may still make until the next look.
void setSocketRoom(long room);

/// Takes room for one socket: false when sockets are capped and none is
/// left, not even `past` sockets beyond it.
bool takeSocketRoom(long past = 0);

} // namespace qfm
