#include "platform/hotkey/GlobalHotKey.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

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
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_keycode == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    const unsigned state = press->state & ~(XCB_MOD_MASK_LOCK | kNumLock);
    if (press->detail != m_keycode || state != m_modifiers)
        return false;
    // The command runs from the event loop, not inside the event filter.
    QMetaObject::invokeMethod(this, &GlobalHotKey::activated, Qt::QueuedConnection);
    return true;
}

} // namespace qfm
