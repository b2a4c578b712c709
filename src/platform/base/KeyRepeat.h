#pragma once

#include <QtGlobal>

namespace qfm {

/// Tells the presses that the keyboard repeats while a key is held from new
/// presses. The X server repeats a held key as a release and a press that
/// carry the very same time, so a press of a key at the time of that key's
/// release just before it is a repeat. (The toolkit's own repeat flag misses
/// some: it looks for the press only among the events it has already read
/// when the release arrives.)
class KeyRepeat {
public:
    /// `key` (an X key code) went up at the X server's `time`.
    void released(quint32 key, quint64 time)
    {
        m_key = key;
        m_time = time;
        m_released = true;
    }

    /// True when a press of `key` at `time` repeats a held key.
    bool isRepeat(quint32 key, quint64 time) const { return m_released && key == m_key && time == m_time; }

    void reset() { m_released = false; }

private:
    quint32 m_key = 0;
    quint64 m_time = 0;
    bool m_released = false;
};

} // namespace qfm
