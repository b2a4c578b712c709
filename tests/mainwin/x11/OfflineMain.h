// The program as the x11 tests start it: on a machine that is offline, so
// that no start page is fetched.
#pragma once

#include "mainwin/AppMain.h"
#include "platform/net/FakeNetworkState.h"

#include <memory>

namespace qfm::test {

/// `Main` with a network that says it is offline.
inline frmMain *MainOffline(AppState &app)
{
    auto network = std::make_unique<FakeNetworkState>();
    network->setState({false, 0});
    return Main(app, std::move(network));
}

} // namespace qfm::test
