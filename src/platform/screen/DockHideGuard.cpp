/*
 * Hides the docks shown when the guard is made, and shows those same docks again when it ends.
 */
#include "platform/screen/Desktop.h"

namespace qfm {

DockHideGuard::DockHideGuard(IDesktop &desktop, bool hide) : m_desktop(desktop)
{
    if (!hide)
        return;
    m_hidden = desktop.shownDocks();
    if (!m_hidden.isEmpty())
        desktop.setDocksShown(m_hidden, false);
}

DockHideGuard::~DockHideGuard()
{
    // Empty when `hide` was false or no dock was shown, so nothing is shown again.
    if (!m_hidden.isEmpty())
        m_desktop.setDocksShown(m_hidden, true);
}

} // namespace qfm
