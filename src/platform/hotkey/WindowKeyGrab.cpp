/*
 * Turns the chosen letters and function keys into X key codes and modifier masks once, at
 * construction, then watches every native X key event for them. `setGrabbed` takes or gives back
 * root-window grabs for all of them at once. `nativeEventFilter` accepts a match reported on the
 * root or on a window that `isOwnWindow` claims, and drops the keyboard's repeats through
 * `KeyRepeat`. It emits `pressed` later, from the event loop. With no X connection, or no key the
 * keyboard has, the list stays empty, no filter is installed and every call does nothing.
 */
#include "platform/hotkey/WindowKeyGrab.h"

#include "platform/hotkey/X11KeyGrab.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <X11/keysym.h>

namespace qfm {

namespace {

// Letters map to the lower-case key symbols, e.g. `Qt::Key_C` gives `XK_a + 2`; any other key
// gives 0.
quint32 keysymOf(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + quint32(key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + quint32(key - Qt::Key_F1);
    return 0;
}

// Alt is read as Mod1 and Meta as Mod4; any other Qt modifier is dropped, so a key naming one
// matches with the rest alone.
quint16 x11Modifiers(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

} // namespace

WindowKeyGrab::WindowKeyGrab(std::function<bool(QWindow *)> isOwnWindow, const QList<Key> &keys,
                             QObject *parent)
    : QObject(parent), m_isOwnWindow(std::move(isOwnWindow))
{
    const x11keys::Connection x = x11keys::connection();
    if (!x.connection)
        return;
    m_root = x.root;
    // A key the keyboard lacks is left out, so `isAvailable` is true once any one key resolves.
    for (const Key &key : keys)
        if (const quint32 keycode = x11keys::keycodeOf(x, keysymOf(key.key)))
            m_keys.append({key, keycode, x11Modifiers(key.modifiers)});
    if (!m_keys.isEmpty())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowKeyGrab::~WindowKeyGrab()
{
    setGrabbed(false);
    // Removed only when the constructor installed it, which it did exactly when `m_keys` is not
    // empty.
    if (!m_keys.isEmpty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void WindowKeyGrab::setGrabbed(bool grabbed)
{
    // A call with the state already held sends no requests.
    if (grabbed == m_grabbed || m_keys.isEmpty())
        return;
    m_grabbed = grabbed;
    const x11keys::Connection x = x11keys::connection();
    for (const Grabbed &key : std::as_const(m_keys)) {
        // Reported on the root wherever the focus is, also on another
        // window of ours.
        if (grabbed)
            x11keys::grab(x, key.keycode, key.modifiers, false);
        else
            x11keys::ungrab(x, key.keycode, key.modifiers);
    }
}

bool WindowKeyGrab::belongsToWindow(quint32 windowId) const
{
    if (!m_isOwnWindow)
        return false;
    // The event's X window is looked up among the windows that have a platform window, then
    // climbed to its top-level window, since the key may be reported on a child; an unknown id is
    // not ours.
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->handle() == nullptr || window->winId() != windowId)
            continue;
        while (window->parent())
            window = window->parent();
        return m_isOwnWindow(window);
    }
    return false;
}

bool WindowKeyGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const auto *key = x11keys::keyEvent(eventType, message);
    if (!key)
        return false;
    // Every candidate with the key code is scanned: `known` says the key is ours under some
    // modifiers, so a release is noted even after a modifier went up first, while `match` needs
    // the exact modifiers.
    const Grabbed *match = nullptr;
    bool known = false;
    const quint16 modifiers = x11keys::significantModifiers(key->state);
    for (const Grabbed &candidate : std::as_const(m_keys)) {
        if (candidate.keycode != key->detail)
            continue;
        known = true;
        if (candidate.modifiers == modifiers)
            match = &candidate;
    }
    // Only the root (through the grab) and the window itself: the window's
    // dialogs and other windows keep their keys.
    if (!known || (key->event != m_root && !belongsToWindow(key->event)))
        return false;
    if ((key->response_type & ~0x80) == XCB_KEY_RELEASE) {
        // Whatever modifiers are still down: the key itself went up.
        m_repeat.released(key->detail, key->time);
        return false;
    }
    if (!match)
        return false;
    // A repeat is still swallowed, so it reaches no window, but it is not emitted again.
    if (m_repeat.isRepeat(key->detail, key->time))
        return true;
    // The command runs from the event loop, not inside the event filter.
    const Key pressedKey = match->key;
    QMetaObject::invokeMethod(
        this, [this, pressedKey] { emit pressed(pressedKey.key, pressedKey.modifiers); },
        Qt::QueuedConnection);
    return true;
}

} // namespace qfm
