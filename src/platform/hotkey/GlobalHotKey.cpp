#include "platform/hotkey/GlobalHotKey.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace qfm {

namespace {

struct X11Connection {
    Display *display = nullptr;
    xcb_connection_t *connection = nullptr;
};

X11Connection x11()
{
    X11Connection result;
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app)
        return result;
    result.display = app->display();
    result.connection = app->connection();
    return result;
}

// NumLock and CapsLock (Lock) must not keep the key from matching.
constexpr unsigned kNumLock = XCB_MOD_MASK_2;
constexpr unsigned kIgnored[] = {0, XCB_MOD_MASK_LOCK, kNumLock, XCB_MOD_MASK_LOCK | kNumLock};

// The X server's clock now: the time of a property change on a window of
// our own. Asked on a connection of its own, so that waiting for the answer
// neither takes nor holds back any of the toolkit's events.
std::optional<quint32> serverTime(Display *display)
{
    xcb_connection_t *connection = xcb_connect(DisplayString(display), nullptr);
    std::optional<quint32> time;
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t window = xcb_generate_id(connection);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(connection);
        // The server always answers a change of a watched property; a broken
        // connection ends the wait with no event.
        while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
            const bool changed = (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY;
            if (changed)
                time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            std::free(event);
            if (changed)
                break;
        }
        xcb_destroy_window(connection, window);
    }
    xcb_disconnect(connection);
    return time;
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent) {}

GlobalHotKey::~GlobalHotKey()
{
    release();
}

bool GlobalHotKey::grabControlFunctionKey(int functionKey)
{
    release();
    m_failure.clear();
    const X11Connection connection = x11();
    if (!connection.display || !connection.connection) {
        m_failure = QStringLiteral("The global hot key needs an X11 display.");
        return false;
    }
    if (functionKey < 1 || functionKey > 24) {
        m_failure = QStringLiteral("No such function key.");
        return false;
    }
    const KeyCode keycode = XKeysymToKeycode(connection.display, KeySym(XK_F1 + functionKey - 1));
    if (keycode == 0) {
        m_failure = QStringLiteral("The keyboard has no F%1 key.").arg(functionKey);
        return false;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection.connection)).data;
    if (!screen) {
        m_failure = QStringLiteral("The X display has no screen.");
        return false;
    }
    const unsigned modifiers = XCB_MOD_MASK_CONTROL;
    bool taken = false;
    for (unsigned extra : kIgnored) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(connection.connection, 1, screen->root, uint16_t(modifiers | extra), keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(connection.connection, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    m_keycode = keycode;
    m_modifiers = modifiers;
    m_window = screen->root;
    if (taken) {
        release();
        m_failure = QStringLiteral("Ctrl+F%1 is already taken by another program.").arg(functionKey);
        return false;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void GlobalHotKey::release()
{
    if (m_keycode == 0)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    const X11Connection connection = x11();
    if (connection.connection) {
        for (unsigned extra : kIgnored)
            xcb_ungrab_key(connection.connection, xcb_keycode_t(m_keycode), m_window, uint16_t(m_modifiers | extra));
        xcb_flush(connection.connection);
    }
    m_keycode = 0;
    m_repeat.reset();
}

void GlobalHotKey::ignoreEarlierPresses()
{
    const X11Connection connection = x11();
    if (m_keycode == 0 || !connection.display)
        return;
    if (const std::optional<quint32> now = serverTime(connection.display)) {
        m_ignoreUntil = *now;
        m_ignoring = true;
    }
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_keycode == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // A press and a release have the same layout. While the key's grab is
    // active the event may name one of our own windows rather than the root.
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    if (key->detail != m_keycode)
        return false;
    const bool ours = (key->state & ~(XCB_MOD_MASK_LOCK | kNumLock)) == m_modifiers;
    if (type == XCB_KEY_RELEASE) {
        m_repeat.released(key->detail, key->time);
        return ours;
    }
    // A key held down acts once.
    if (!ours || m_repeat.isRepeat(key->detail, key->time))
        return ours;
    // Server times wrap around; a press not later than the mark is dropped.
    if (m_ignoring && qint32(key->time - m_ignoreUntil) <= 0)
        return true;
    // The command runs from the event loop, not inside the event filter.
    QMetaObject::invokeMethod(this, &GlobalHotKey::activated, Qt::QueuedConnection);
    return true;
}

} // namespace qfm
