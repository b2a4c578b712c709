#include "platform/web/DescriptorWatch.h"

#include "platform/web/UdpSocketCap.h"

#include <algorithm>

namespace qfm {

DescriptorWatch::DescriptorWatch(Measure measure, int intervalMs, QObject *parent)
    : QObject(parent), m_measure(std::move(measure))
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DescriptorWatch::check);
}

void DescriptorWatch::hold(QObject *holder, std::function<int()> stop)
{
    leave(holder);
    m_holders.push_back({holder, std::move(stop), m_looks});
    connect(holder, &QObject::destroyed, this, [this, holder] { leave(holder); });
    // The page it showed before is left, and what that page made is freed
    // as the engine gets to it: the new page meanwhile has its
    // connections, as after the watch let pages go.
    if (m_leavesRoom) {
        m_freeing = true;
        setRoom(m_measure());
    }
    m_timer.start();
}

void DescriptorWatch::leaveSocketRoom()
{
    m_leavesRoom = true;
    if (m_timer.isActive())
        setRoom(m_measure());
}

void DescriptorWatch::setRoom(const DescriptorUse &use)
{
    if (!m_leavesRoom)
        return;
    // What the pages let go or left held is freed as the engine gets to
    // it: the next page meanwhile has its connections.
    if (m_freeing && use.open >= 0 && use.ceiling >= 0 && use.open >= use.ceiling) {
        setSocketRoom(kUnlimitedSocketRoom);
        return;
    }
    m_freeing = false;
    if (use.open < 0 || use.ceiling < 0)
        setSocketRoom(kUnlimitedSocketRoom);
    else
        setSocketRoom(std::max(0L, use.ceiling + kAboveCeiling - use.open));
}

void DescriptorWatch::leave(QObject *holder)
{
    std::erase_if(m_holders, [holder](const Holder &h) { return !h.object || h.object == holder; });
    if (holder)
        disconnect(holder, &QObject::destroyed, this, nullptr);
    if (m_holders.empty() && m_timer.isActive()) {
        m_timer.stop();
        if (m_leavesRoom)
            setSocketRoom(kUnlimitedSocketRoom);
    }
}

DescriptorUse DescriptorWatch::judged(DescriptorUse use) const
{
    // UDP sockets stop short of the ceiling by what the relay's
    // connections may still take (`reserveForRelay`): a page refused them
    // has brought the process to its ceiling as far as they go.
    if (m_leavesRoom && use.open >= 0 && udpSocketsRefused())
        use.open += relayReserveLeft();
    return use;
}

bool DescriptorWatch::check()
{
    ++m_looks;
    const DescriptorUse measured = m_measure();
    const DescriptorUse use = judged(measured);
    setRoom(measured);
    if (use.open < 0 || use.ceiling < 0 || use.open < use.ceiling) {
        if (m_leavesRoom)
            forgetUdpRefusals();
        m_overSince = 0;
        return false;
    }
    if (m_overSince == 0)
        m_overSince = m_looks;
    if (m_looks - m_overSince + 1 < kLooksOver)
        return false;
    const long began = m_overSince;
    m_overSince = 0;
    // Each lets its pages go and leaves the watch as it does.
    std::vector<Holder> blamed;
    for (const Holder &holder : m_holders)
        if (holder.object && holder.since < began)
            blamed.push_back(holder);
    int stopped = 0;
    for (const Holder &holder : blamed)
        if (holder.object)
            stopped += holder.stop();
    if (stopped == 0)
        return false;
    m_freeing = m_leavesRoom;
    if (m_freeing)
        setSocketRoom(kUnlimitedSocketRoom);
    emit pagesStopped(use.open, use.ceiling);
    return true;
}

} // namespace qfm
