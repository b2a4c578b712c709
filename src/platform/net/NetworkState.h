#pragma once

#include <QNetworkInformation>

#include <memory>

namespace qfm {

/// The system's answer to "are we online, and how": a yes/no plus the kind
/// of connection as a combination of the flag constants below. The numbers
/// are those the program has always stored and compared, so keep them.
struct ConnectionState {
    static constexpr int Modem = 1;
    static constexpr int Lan = 2;
    static constexpr int Proxy = 4;
    static constexpr int ModemBusy = 8;

    bool connected = false;
    int flags = 0;

    bool operator==(const ConnectionState &) const = default;
};

/// Where the connection check asks the system about its connection.
class NetworkState {
public:
    virtual ~NetworkState() = default;

    /// The system's current connection state.
    virtual ConnectionState connectionState() = 0;
};

/// Maps what QNetworkInformation reports onto the program's connection
/// state. An unknown reachability counts as a LAN connection, so that the
/// probe of the test site decides instead of a guess of the system.
ConnectionState connectionStateFrom(QNetworkInformation::Reachability reachability,
                                    QNetworkInformation::TransportMedium medium);

/// Connection state from Qt's network information backend (NetworkManager
/// on Debian). Without a backend the state is "LAN", again leaving the
/// decision to the probe.
class QtNetworkState : public NetworkState {
public:
    ConnectionState connectionState() override;

private:
    QNetworkInformation *backend();

    bool m_loadTried = false;
};

/// The backend the program uses; the one place that chooses it.
std::unique_ptr<NetworkState> createNetworkState();

} // namespace qfm
