#pragma once

#include "platform/base/KeyRepeat.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>
#include <QtGlobal>

#include <deque>
#include <optional>

namespace qfm {

/// Tells in which of the program's windows a key press was made: the window
/// the X server reported it on, which held the keyboard's focus (or its grab,
/// as an open menu does) at the moment of the press. The toolkit hands a key
/// to the window that has the focus when it delivers the key, and a key
/// pressed during a command is delivered only after it, when another window
/// may have the focus.
///
/// It notes each press as the toolkit reads it from the X server; a key
/// event delivered later is matched by its key code and time. A key held
/// down is one press, however long the keyboard repeats it: its repeats are
/// judged by the window it was first pressed in. Under another window
/// system it notes nothing and every answer is "unknown".
class KeyOrigins : public QAbstractNativeEventFilter {
  public:
    KeyOrigins();
    ~KeyOrigins() override;
    KeyOrigins(const KeyOrigins &) = delete;
    KeyOrigins &operator=(const KeyOrigins &) = delete;

    /// The top-level window the press of X key code `keycode` at the X
    /// server's `time` was made in: null when it was none of the program's
    /// windows (or that window is gone); nothing when the press was not
    /// noted (a key event the program made itself) or was made in a window
    /// the toolkit does not know. Asked again for the same press, it gives
    /// the same answer.
    std::optional<QWindow *> windowOf(quint32 keycode, quint64 time);

    /// Notes a press; `window` is the top-level window it was made in, or
    /// nothing when that window is not known. A press that repeats a held
    /// key (`KeyRepeat`) joins that key's first press and keeps its window.
    void pressed(quint32 keycode, quint64 time, std::optional<QWindow *> window);
    /// Notes a release, which tells the repeats of a held key.
    void released(quint32 keycode, quint64 time);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

  private:
    struct Press {
        quint32 keycode;
        quint32 time;
        /// The time of its latest repeat while held; its own time when none.
        quint32 lastRepeat;
        QPointer<QWindow> window;
        bool known;
    };
    /// Presses in the order they were read; those before the last one asked
    /// for will not be asked for any more.
    std::deque<Press> m_presses;
    KeyRepeat m_repeat;
    bool m_installed = false;
};

} // namespace qfm
