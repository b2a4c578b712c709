#include "platform/hotkey/KeyOrigins.h"

#include "platform/hotkey/X11KeyGrab.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>

#include <algorithm>

namespace qfm {

namespace {

// Presses the toolkit turns into no key event of ours (a key grabbed on the
// root window, one another filter took) are never asked for: only so many
// are kept. A held key is one of them, however long it repeats.
constexpr std::size_t kKeptPresses = 64;

// Whether X server time `time` lies from `first` to `last`, across the wrap
// of the clock.
bool within(quint32 time, quint32 first, quint32 last)
{
    return quint32(time - first) <= quint32(last - first);
}

std::optional<QWindow *> topLevelWindowOf(xcb_window_t id)
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (!window->handle() || xcb_window_t(window->winId()) != id)
            continue;
        while (window->parent())
            window = window->parent();
        return window;
    }
    return std::nullopt;
}

} // namespace

KeyOrigins::KeyOrigins()
{
    if (x11keys::connection().connection && QAbstractEventDispatcher::instance()) {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
        m_installed = true;
    }
}

KeyOrigins::~KeyOrigins()
{
    if (m_installed && QAbstractEventDispatcher::instance())
        QAbstractEventDispatcher::instance()->removeNativeEventFilter(this);
}

void KeyOrigins::pressed(quint32 keycode, quint64 time, std::optional<QWindow *> window)
{
    // A key held through a command repeats some twenty-five times a second
    // until the command ends: its repeats must not push its own first press,
    // or the presses before it, out of the kept ones.
    if (m_repeat.isRepeat(keycode, time)) {
        const auto held =
            std::find_if(m_presses.rbegin(), m_presses.rend(),
                         [keycode](const Press &press) { return press.keycode == keycode; });
        if (held != m_presses.rend()) {
            held->lastRepeat = quint32(time);
            return;
        }
    }
    m_presses.push_back(
        {keycode, quint32(time), quint32(time), window.value_or(nullptr), window.has_value()});
    if (m_presses.size() > kKeptPresses)
        m_presses.pop_front();
}

void KeyOrigins::released(quint32 keycode, quint64 time)
{
    m_repeat.released(keycode, time);
}

std::optional<QWindow *> KeyOrigins::windowOf(quint32 keycode, quint64 time)
{
    for (auto press = m_presses.begin(); press != m_presses.end(); ++press) {
        if (press->keycode != keycode || !within(quint32(time), press->time, press->lastRepeat))
            continue;
        // Key events come in the order of their presses: the ones before
        // this one are done with.
        m_presses.erase(m_presses.begin(), press);
        if (!m_presses.front().known)
            return std::nullopt;
        return m_presses.front().window.data();
    }
    return std::nullopt;
}

bool KeyOrigins::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const xcb_key_press_event_t *key = x11keys::keyEvent(eventType, message);
    if (!key)
        return false;
    if ((key->response_type & ~0x80) == XCB_KEY_PRESS)
        pressed(key->detail, key->time, topLevelWindowOf(key->event));
    else
        released(key->detail, key->time);
    return false;
}

} // namespace qfm
