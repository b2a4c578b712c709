#pragma once

#include "platform/net/HttpProbe.h"
#include "platform/net/NetworkState.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qfm {

/// The connection check: asks the system how it is connected and, where that
/// answer cannot be trusted, whether one of the known test sites answers.
/// With an empty list of test sites nothing is probed and the system's answer
/// stands.
class CNetConnect {
public:
    /// Uses `state` without owning it; it must outlive this object.
    CNetConnect(NetworkState &state, QStringList knownTestSites,
                int probeTimeoutMs = HttpProbe::DefaultTimeoutMs);
    /// Owns its network state.
    CNetConnect(std::unique_ptr<NetworkState> state, QStringList knownTestSites,
                int probeTimeoutMs = HttpProbe::DefaultTimeoutMs);

    /// Refreshes and tells whether the internet can be reached.
    bool Connected();
    /// Refreshes and returns the connection flags (ConnectionState::Modem...).
    int ConnectMode();
    /// Refreshes and returns the kind of connection as text: "Modem",
    /// "Modem (Busy)", "LAN" or "Proxy Server".
    QString ConnectModeDesc();

    /// Asks the system again and, unless a modem that is not busy carries the
    /// connection, lets a probe of the test sites decide. Without any flag
    /// the system's answer stands and the mode text keeps its last value.
    void Refresh();

    /// The system's own answer whether it is connected, without any probe.
    bool SystemConnected();

    /// The addresses probed in order; the first that answers is enough.
    const QStringList &KnownTestSites() const { return m_knownTestSites; }
    void KnownTestSites(const QStringList &sites) { m_knownTestSites = sites; }

    int probeTimeoutMs() const { return m_probe.timeoutMs(); }
    void setProbeTimeoutMs(int ms) { m_probe.setTimeoutMs(ms); }

    /// Would open a dial-up connection. Linux offers no automatic dial-up to
    /// an application, so this always fails, even when already connected.
    bool Dial(int flags = 0);
    /// Would close a dial-up connection; always fails for the same reason.
    bool HangUp();

    /// The status text of the last probe's server answer ("200 OK"), or
    /// "Error Code <code> not defined." when the last probe got none.
    QString GetInetResponseText(int code) const;

private:
    /// Whether a test site answers; `systemConnected` when there is none.
    bool ProbeTestSites(bool systemConnected);

    std::unique_ptr<NetworkState> m_ownedState;
    NetworkState *m_state;
    QStringList m_knownTestSites;
    HttpProbe m_probe;
    bool m_connected = false;
    int m_mode = 0;
    QString m_modeDesc;
};

} // namespace qfm
