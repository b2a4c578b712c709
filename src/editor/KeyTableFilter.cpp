#include "editor/KeyTableFilter.h"

#include "editor/EditorToolbar.h"
#include "editor/PressLine.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace qfm {

KeyTableFilter::KeyTableFilter(QObject &owner, std::function<bool(const QWindow *)> isOwnWindow,
                               EditorToolbar &toolbar)
    : QObject(&owner), m_isOwnWindow(std::move(isOwnWindow)), m_toolbar(toolbar)
{
    qApp->installEventFilter(this);
}

bool KeyTableFilter::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::KeyRelease)
        return false;
    // Keys count as the window system hands them out, in the order they were
    // made. The editor page hands a key it did not use back to its window
    // later, after the keys that followed it: an old release taken in then
    // would hide the repeat after the latest one, and a press would be
    // judged a second time.
    if (!event->spontaneous())
        return false;
    // The window's own platform window receives a key first, then the
    // widget with the focus; a popup or dialog has a window of its own.
    const QWindow *window = nullptr;
    if (watched->isWidgetType())
        window = static_cast<QWidget *>(watched)->window()->windowHandle();
    else if (watched->isWindowType())
        window = static_cast<QWindow *>(watched);
    if (!window)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!press) {
        // Wherever the toolkit has the focus meanwhile: the focus can pass
        // between the editor's windows as a page changes, and the toolkit
        // learns of it after the X server has sent the keys their way. A
        // release and a press of one key at one time are a repeat in
        // whichever of the windows they arrive.
        if (m_isOwnWindow(window))
            m_repeat.released(key->nativeScanCode(), key->timestamp());
        return false;
    }
    if (EditorToolbar::buttonForKey(key->key(), key->modifiers()).isEmpty() ||
        !pressedHere(*key, window))
        return false;
    const bool repeated =
        key->isAutoRepeat() || m_repeat.isRepeat(key->nativeScanCode(), key->timestamp());
    return m_toolbar.keyDown(key->key(), key->modifiers(), repeated,
                             PressLine::timeOf(key->timestamp()));
}

bool KeyTableFilter::pressedHere(const QKeyEvent &key, const QWindow *deliveredTo)
{
    // An open menu holds the keyboard while it is open.
    if (QApplication::activePopupWidget())
        return false;
    if (const std::optional<QWindow *> origin =
            m_origins.windowOf(key.nativeScanCode(), key.timestamp()))
        return m_isOwnWindow(*origin);
    // Where the window system does not tell, the focus is all there is.
    return deliveredTo == QGuiApplication::focusWindow() && m_isOwnWindow(deliveredTo);
}

} // namespace qfm
