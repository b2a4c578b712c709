#include "editor/PressLine.h"

#include <algorithm>
#include <iterator>

namespace qfm {

bool PressLine::arrive(const Press &press)
{
    if (m_closed)
        return false;
    // A key held through a long command would otherwise move on over pages
    // the user never saw once the command ends.
    if (press.kind == Kind::HeldKey &&
        std::any_of(m_waiting.begin(), m_waiting.end(),
                    [&press](const Press &waiting) { return waiting.button == press.button; }))
        return false;
    if (press.kind != Kind::HotKey && m_running == 0 && m_boxes == 0 && m_waiting.empty())
        return true;
    // Behind every waiting press made before it, or whose time is not
    // known.
    auto at = m_waiting.end();
    if (press.time) {
        while (at != m_waiting.begin()) {
            const Press &before = *std::prev(at);
            if (!before.time || !isEarlier(*press.time, *before.time))
                break;
            --at;
        }
    }
    m_waiting.insert(at, press);
    return false;
}

std::optional<PressLine::Press> PressLine::next()
{
    if (m_running > 0 || m_boxes > 0 || m_waiting.empty())
        return std::nullopt;
    Press press = m_waiting.front();
    m_waiting.pop_front();
    return press;
}

void PressLine::close()
{
    m_closed = true;
    m_waiting.clear();
}

bool PressLine::mayAct(Kind kind, bool enabled, bool mayRepeat)
{
    switch (kind) {
    case Kind::Click:
    case Kind::HotKey:
        return true;
    case Kind::Key:
        return enabled;
    case Kind::HeldKey:
        return enabled && mayRepeat;
    }
    return false;
}

} // namespace qfm
