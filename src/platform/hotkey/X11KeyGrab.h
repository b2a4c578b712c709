#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdint>

namespace qfm::x11keys {

/// The toolkit's own X connection; null pieces under another window system.
struct Connection {
    void *display = nullptr; ///< Xlib's `Display *`
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
};

Connection connection();

/// The key code of X key symbol `keysym`; 0 when the keyboard has none.
quint32 keycodeOf(const Connection &x, quint32 keysym);

/// Grabs `keycode` with exactly `modifiers` on the root window, whatever
/// the NumLock and CapsLock states. True when every grab was taken; a key
/// another program holds is not grabbed at all. While one of our windows
/// has the focus, the presses are reported on it rather than on the root.
bool grab(const Connection &x, quint32 keycode, quint16 modifiers);
void ungrab(const Connection &x, quint32 keycode, quint16 modifiers);

/// The key press or release a native event filter was given; null for any
/// other event. A press and a release have the same layout.
const xcb_key_press_event_t *keyEvent(const QByteArray &eventType, void *message);

/// The modifiers of a key event without NumLock and CapsLock.
quint16 significantModifiers(quint16 state);

} // namespace qfm::x11keys
