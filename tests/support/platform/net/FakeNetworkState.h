#pragma once

#include "platform/net/NetworkState.h"

namespace qfm {

/// A connection state the test sets by hand.
class FakeNetworkState : public NetworkState {
public:
    FakeNetworkState() = default;
    explicit FakeNetworkState(ConnectionState state) : m_state(state) {}

    ConnectionState connectionState() override
    {
        ++m_queries;
        return m_state;
    }
    void setState(ConnectionState state) { m_state = state; }
    /// How many times the state was asked for.
    int queries() const { return m_queries; }

private:
    ConnectionState m_state{true, ConnectionState::Lan};
    int m_queries = 0;
};

} // namespace qfm
