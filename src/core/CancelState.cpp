#include "core/CancelState.h"

namespace qfm {

std::unique_ptr<CancelState::Operation> CancelState::begin()
{
    if (m_running)
        return nullptr;
    m_afterWork.wait();
    // The wait served events, though no input: look again.
    if (m_running)
        return nullptr;
    m_running = true;
    m_flag = false;
    return std::make_unique<Operation>(*this);
}

void CancelState::mainWindowActivated()
{
    if (!m_running)
        m_flag = false;
}

} // namespace qfm
