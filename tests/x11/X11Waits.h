#pragma once

// Waits of the x11 tests for what the X server, the window manager and the
// program have done, rather than for a time.

#include "TestSupport.h"
#include "platform/hotkey/GlobalHotKey.h"
#include "platform/hotkey/X11KeyGrab.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPoint>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace qfm::test {

/// Where the X server has the top-left corner of `window`'s inside. The
/// toolkit learns it from the window manager's notices, later.
inline std::optional<QPoint> serverPosition(const QWidget *window)
{
    const x11keys::Connection x = x11keys::connection();
    if (!x.connection || !window->windowHandle())
        return std::nullopt;
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        x.connection,
        xcb_translate_coordinates(x.connection, xcb_window_t(window->winId()), x.root, 0, 0),
        nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint at(reply->dst_x, reply->dst_y);
    std::free(reply);
    return at;
}

/// True while the X server shows `window`: it and every window it lies in
/// are mapped. The toolkit learns of a hide or a show later.
inline bool serverShows(const QWidget *window)
{
    const x11keys::Connection x = x11keys::connection();
    if (!x.connection || !window->windowHandle())
        return false;
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        x.connection, xcb_get_window_attributes(x.connection, xcb_window_t(window->winId())),
        nullptr);
    const bool shows = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return shows;
}

/// True while the X server has the keyboard's focus in the X window
/// `target` (or a window inside it): keys pressed now go there.
inline bool serverFocusIn(xcb_window_t target)
{
    const x11keys::Connection x = x11keys::connection();
    if (!x.connection)
        return false;
    xcb_get_input_focus_reply_t *focus =
        xcb_get_input_focus_reply(x.connection, xcb_get_input_focus(x.connection), nullptr);
    xcb_window_t at = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    while (at != XCB_NONE && at != XCB_INPUT_FOCUS_POINTER_ROOT && at != x.root) {
        if (at == target)
            return true;
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, at), nullptr);
        at = tree ? tree->parent : XCB_NONE;
        std::free(tree);
    }
    return false;
}

/// True while the X server has the keyboard's focus in `window` (or a
/// window inside it). The toolkit can report a window active before the
/// server has moved the focus to it.
inline bool serverFocusIn(const QWidget *window)
{
    return window->windowHandle() && serverFocusIn(xcb_window_t(window->winId()));
}

/// True when the toolkit has `window` where the X server has it.
inline bool placeKnown(const QWidget *window)
{
    return window->isVisible() && serverPosition(window) == window->geometry().topLeft();
}

/// Counts the events of one type that reach `watched` while it lives.
class EventCounter : public QObject {
  public:
    EventCounter(QObject *watched, QEvent::Type type, int &count) : m_type(type), m_count(count)
    {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++m_count;
        return false;
    }

  private:
    QEvent::Type m_type;
    int &m_count;
};

/// Counts the presses of one key that reach the program, the ones the X
/// server repeats included: seen before any other filter, taken by none.
class PressCounter : public QAbstractNativeEventFilter {
  public:
    /// `keysym`: the X key symbol of the key, such as XK_n.
    explicit PressCounter(quint32 keysym) : m_keycode(x11keys::keycodeOf(x11keys::connection(), keysym))
    {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~PressCounter() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const xcb_key_press_event_t *key = x11keys::keyEvent(type, message);
        if (m_keycode && key && (key->response_type & ~0x80) == XCB_KEY_PRESS && key->detail == m_keycode)
            ++presses;
        return false;
    }

    int presses = 0;

  private:
    quint32 m_keycode;
};

/// Holds `keys` down through the X server until `counter` has seen more
/// than `presses` presses (the server repeats a held key), then lets them
/// go. False when the key did not repeat so often or xdotool failed.
inline bool holdKey(const QString &keys, const PressCounter &counter, int presses)
{
    if (!xdotool({QStringLiteral("keydown"), keys}))
        return false;
    const bool repeated = waitUntil([&] { return counter.presses > presses; }, 60000);
    return xdotool({QStringLiteral("keyup"), keys}) && repeated;
}

/// A key of the test's own, Ctrl+F12, grabbed wherever the focus is and
/// kept from every window. Pressed through the X server after the keys
/// under test, it reaches the program after them, and the program takes it
/// in after them: once it has, every earlier press has started its command
/// or waits in the program's line of presses.
class LastKey {
  public:
    LastKey()
    {
        m_grabbed = m_key.grabControlFunctionKey(12);
        // Counted from the event loop, once the keys read before it have
        // been handed out.
        QObject::connect(&m_key, &GlobalHotKey::pressed, &m_key, [this] { ++m_served; }, Qt::QueuedConnection);
    }

    /// Presses the key and serves events until the program has taken it in
    /// and `atRest` answers true.
    bool pressAndWait(const std::function<bool()> &atRest, int ms = 30000)
    {
        if (!m_grabbed || !xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F12")}))
            return false;
        const int pressed = ++m_pressed;
        return waitUntil([&] { return m_served == pressed && atRest(); }, ms);
    }

  private:
    GlobalHotKey m_key;
    bool m_grabbed = false;
    int m_pressed = 0;
    int m_served = 0;
};

/// A change of one of the window's properties, which the X server reports
/// back like any event: it comes after every event the server sent before.
/// Once it has arrived, so have the keys and clicks sent before it, even
/// those a wait inside a command sets aside.
class ServerMark : public QAbstractNativeEventFilter {
  public:
    explicit ServerMark(const QWindow &window) : m_window(xcb_window_t(window.winId()))
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_connection = x11 ? x11->connection() : nullptr;
        if (!m_connection)
            return;
        const char name[] = "_QFM_TEST_MARK";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (reply) {
            m_atom = reply->atom;
            std::free(reply);
        }
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~ServerMark() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }

    bool isAvailable() const { return m_atom != 0; }

    void set()
    {
        ++m_sent;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atom,
                            XCB_ATOM_CARDINAL, 32, 1, &m_sent);
        xcb_flush(m_connection);
    }
    bool arrived() const { return m_seen == m_sent; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (type == "xcb_generic_event_t" &&
            (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
            // One notice for each change, in order.
            if (change->window == m_window && change->atom == m_atom)
                ++m_seen;
        }
        return false;
    }

  private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window;
    xcb_atom_t m_atom = 0;
    quint32 m_sent = 0;
    quint32 m_seen = 0;
};

} // namespace qfm::test
