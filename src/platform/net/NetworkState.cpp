#include "platform/net/NetworkState.h"

namespace qfm {

ConnectionState connectionStateFrom(QNetworkInformation::Reachability reachability,
                                    QNetworkInformation::TransportMedium medium)
{
    using Reachability = QNetworkInformation::Reachability;

    ConnectionState state;
    switch (reachability) {
    case Reachability::Unknown:
        return {true, ConnectionState::Lan};
    case Reachability::Disconnected:
        state.connected = false;
        break;
    case Reachability::Local:
    case Reachability::Site:
    case Reachability::Online:
        state.connected = true;
        break;
    }

    if (medium == QNetworkInformation::TransportMedium::Cellular) {
        state.flags = ConnectionState::Modem;
        // A mobile link that does not reach the internet is what the dial-up
        // world called a busy modem: the probe has to find out.
        if (reachability != Reachability::Online)
            state.flags |= ConnectionState::ModemBusy;
    } else {
        state.flags = ConnectionState::Lan;
    }
    return state;
}

QNetworkInformation *QtNetworkState::backend()
{
    // Loading talks to the system bus, so do it once and only when the
    // connection is first asked for, not at program start.
    if (!m_loadTried && !QNetworkInformation::instance()) {
        m_loadTried = true;
        if (!QNetworkInformation::loadDefaultBackend())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    return QNetworkInformation::instance();
}

ConnectionState QtNetworkState::connectionState()
{
    QNetworkInformation *info = backend();
    if (!info)
        return {true, ConnectionState::Lan};
    const auto medium = info->supports(QNetworkInformation::Feature::TransportMedium)
                            ? info->transportMedium()
                            : QNetworkInformation::TransportMedium::Unknown;
    return connectionStateFrom(info->reachability(), medium);
}

std::unique_ptr<NetworkState> createNetworkState()
{
    return std::make_unique<QtNetworkState>();
}

} // namespace qfm
