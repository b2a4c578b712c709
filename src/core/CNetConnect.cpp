#include "core/CNetConnect.h"

#include <utility>

namespace qfm {

CNetConnect::CNetConnect(NetworkState &state, QStringList knownTestSites, int probeTimeoutMs)
    : m_state(&state), m_knownTestSites(std::move(knownTestSites))
{
    m_probe.setTimeoutMs(probeTimeoutMs);
}

CNetConnect::CNetConnect(std::unique_ptr<NetworkState> state, QStringList knownTestSites,
                         int probeTimeoutMs)
    : m_ownedState(std::move(state)), m_state(m_ownedState.get()),
      m_knownTestSites(std::move(knownTestSites))
{
    Q_ASSERT(m_state);
    m_probe.setTimeoutMs(probeTimeoutMs);
}

bool CNetConnect::Connected()
{
    Refresh();
    return m_connected;
}

int CNetConnect::ConnectMode()
{
    Refresh();
    return m_mode;
}

QString CNetConnect::ConnectModeDesc()
{
    Refresh();
    return m_modeDesc;
}

void CNetConnect::Refresh()
{
    const ConnectionState state = m_state->connectionState();
    m_connected = state.connected;
    m_mode = state.flags;

    // The flags are looked at in this order because a modem can be up
    // together with a LAN adapter; a modem that is up and idle is trusted.
    if (m_mode & ConnectionState::Modem) {
        m_modeDesc = QStringLiteral("Modem");
        if (m_mode & ConnectionState::ModemBusy) {
            m_modeDesc = QStringLiteral("Modem (Busy)");
            m_connected = ProbeTestSites(state.connected);
        }
    } else if (m_mode & ConnectionState::Lan) {
        // Being on a LAN says nothing about the internet behind it.
        m_modeDesc = QStringLiteral("LAN");
        m_connected = ProbeTestSites(state.connected);
    } else if (m_mode & ConnectionState::Proxy) {
        m_modeDesc = QStringLiteral("Proxy Server");
        m_connected = ProbeTestSites(state.connected);
    }
}

bool CNetConnect::SystemConnected()
{
    return m_state->connectionState().connected;
}

bool CNetConnect::ProbeTestSites(bool systemConnected)
{
    // Without a site to ask there is nothing better than the system's word.
    if (m_knownTestSites.isEmpty())
        return systemConnected;
    for (const QString &site : std::as_const(m_knownTestSites)) {
        if (m_probe.reach(site))
            return true;
    }
    return false;
}

bool CNetConnect::Dial(int /*flags*/)
{
    return false;
}

bool CNetConnect::HangUp()
{
    return false;
}

QString CNetConnect::GetInetResponseText(int code) const
{
    if (!m_probe.lastResponseText().isEmpty())
        return m_probe.lastResponseText();
    return QStringLiteral("Error Code %1 not defined.").arg(code);
}

} // namespace qfm
