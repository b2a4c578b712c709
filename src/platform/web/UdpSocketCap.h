#pragma once

namespace qfm {

/// From now on the process refuses a new UDP socket while it holds a few
/// more descriptors than its ceiling (`descriptorCeiling`). A page's peer
/// connections bind UDP sockets in this process (the engine's network
/// service runs here) as fast as its script asks, faster than the
/// descriptor watch looks, and near the limit the engine ends the program;
/// a refused socket only fails that connection. Nothing else of the
/// program needs a new UDP socket at such a moment.
void capUdpSockets();

} // namespace qfm
