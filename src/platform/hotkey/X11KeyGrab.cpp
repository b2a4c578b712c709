/*
 * Helpers over the toolkit's own X connection, used by the hot-key classes. `connection` fetches
 * that connection from Qt's X11 native interface. `grab` and `ungrab` request a key on the root
 * window once per combination of CapsLock and NumLock, so a lock left on does not stop the match.
 * `significantModifiers` strips those same two bits from an event's state, so it compares equal to
 * the grabbed mask whichever locks are on.
 */
#include "platform/hotkey/X11KeyGrab.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <cstdlib>

namespace qfm::x11keys {

namespace {

// NumLock and CapsLock (Lock) must not keep a key from matching.
constexpr quint16 kNumLock = XCB_MOD_MASK_2;
// Mod2 is taken as NumLock; e.g. Ctrl becomes Ctrl, Ctrl|Lock, Ctrl|Mod2 and Ctrl|Lock|Mod2.
constexpr quint16 kIgnored[] = {0, XCB_MOD_MASK_LOCK, kNumLock, XCB_MOD_MASK_LOCK | kNumLock};

} // namespace

Connection connection()
{
    Connection result;
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app || !app->display() || !app->connection())
        return result;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(app->connection())).data;
    if (!screen)
        return result;
    result.display = app->display();
    result.connection = app->connection();
    result.root = screen->root;
    return result;
}

quint32 keycodeOf(const Connection &x, quint32 keysym)
{
    return x.display ? XKeysymToKeycode(static_cast<Display *>(x.display), KeySym(keysym)) : 0;
}

bool grab(const Connection &x, quint32 keycode, quint16 modifiers)
{
    if (!x.connection || keycode == 0)
        return false;
    bool taken = false;
    for (quint16 extra : kIgnored) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            x.connection, 1, x.root, uint16_t(modifiers | extra),
            xcb_keycode_t(keycode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Each grab is checked at once, one round trip per request; any error, such as another
        // client holding that combination, marks the whole key as taken.
        if (xcb_generic_error_t *error = xcb_request_check(x.connection, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    // All or nothing: the combinations that did succeed are released again, so no partial grab
    // remains.
    if (taken)
        ungrab(x, keycode, modifiers);
    return !taken;
}

void ungrab(const Connection &x, quint32 keycode, quint16 modifiers)
{
    if (!x.connection || keycode == 0)
        return;
    for (quint16 extra : kIgnored)
        xcb_ungrab_key(x.connection, xcb_keycode_t(keycode), x.root, uint16_t(modifiers | extra));
    // The ungrab requests are unchecked, so they are flushed to send them now.
    xcb_flush(x.connection);
}

const xcb_key_press_event_t *keyEvent(const QByteArray &eventType, void *message)
{
    if (eventType != "xcb_generic_event_t")
        return nullptr;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client; it is masked off so such key events count
    // too.
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return nullptr;
    return static_cast<const xcb_key_press_event_t *>(message);
}

quint16 significantModifiers(quint16 state)
{
    return quint16(state & ~(XCB_MOD_MASK_LOCK | kNumLock));
}

} // namespace qfm::x11keys
