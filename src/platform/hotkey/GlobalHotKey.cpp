#include "platform/hotkey/GlobalHotKey.h"

#include "platform/hotkey/X11KeyGrab.h"

#include <QCoreApplication>

#include <X11/keysym.h>

namespace qfm {

GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent) {}

GlobalHotKey::~GlobalHotKey()
{
    release();
}

bool GlobalHotKey::grabControlFunctionKey(int functionKey)
{
    release();
    m_failure.clear();
    const x11keys::Connection x = x11keys::connection();
    if (!x.connection) {
        m_failure = QStringLiteral("The global hot key needs an X11 display.");
        return false;
    }
    if (functionKey < 1 || functionKey > 24) {
        m_failure = QStringLiteral("No such function key.");
        return false;
    }
    const quint32 keycode = x11keys::keycodeOf(x, XK_F1 + functionKey - 1);
    if (keycode == 0) {
        m_failure = QStringLiteral("The keyboard has no F%1 key.").arg(functionKey);
        return false;
    }
    const unsigned modifiers = XCB_MOD_MASK_CONTROL;
    if (!x11keys::grab(x, keycode, quint16(modifiers))) {
        m_failure =
            QStringLiteral("Ctrl+F%1 is already taken by another program.").arg(functionKey);
        return false;
    }
    m_keycode = keycode;
    m_modifiers = modifiers;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void GlobalHotKey::release()
{
    if (m_keycode == 0)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    x11keys::ungrab(x11keys::connection(), m_keycode, quint16(m_modifiers));
    m_keycode = 0;
    m_repeat.reset();
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // While the key's grab is active the event may name one of our own
    // windows rather than the root.
    const auto *key = m_keycode == 0 ? nullptr : x11keys::keyEvent(eventType, message);
    if (!key || key->detail != m_keycode)
        return false;
    const bool ours = x11keys::significantModifiers(key->state) == m_modifiers;
    if ((key->response_type & ~0x80) == XCB_KEY_RELEASE) {
        m_repeat.released(key->detail, key->time);
        return ours;
    }
    // A key held down acts once.
    if (!ours || m_repeat.isRepeat(key->detail, key->time))
        return ours;
    // Told at once, with its time: the keys the toolkit read with it reach
    // the windows after the whole batch, whether pressed before it or after.
    emit pressed(key->time);
    return true;
}

} // namespace qfm
