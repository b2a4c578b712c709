#pragma once

#include "platform/base/KeyRepeat.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <Qt>

#include <functional>

class QWindow;

namespace qfm {

/// Keys of a window (or of a few windows that work as one) that count
/// however the keyboard's focus moves: a press that reaches the window,
/// and, while the grab is on, a press made wherever the focus is, on
/// another window of any program or nowhere while the window is hidden. Each press counts once: a
/// key held down is one press however long the keyboard repeats it (`KeyRepeat`), and a press
/// grabbed while the window had the focus brings the key's repeats and release with it wherever the
/// focus goes meanwhile. Under another window system (Wayland, offscreen) it does nothing and
/// `isAvailable` is false.
class WindowKeyGrab : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    /// A key: a letter (`Qt::Key_A` to `Qt::Key_Z`) or a function key, with
    /// exactly these modifiers (Shift, Ctrl, Alt, Meta).
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
    };

    /// `isOwnWindow` tells the top-level windows the keys belong to (their
    /// platform windows may be made anew while the program runs).
    WindowKeyGrab(std::function<bool(QWindow *)> isOwnWindow, const QList<Key> &keys,
                  QObject *parent = nullptr);
    ~WindowKeyGrab() override;

    bool isAvailable() const { return !m_keys.isEmpty(); }

    /// Takes the keys from every other window, or gives them back. A key
    /// another program holds stays with it.
    void setGrabbed(bool grabbed);
    bool isGrabbed() const { return m_grabbed; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    /// A key was pressed: once per press, in the order of the presses, also
    /// for presses made while the program was busy.
    void pressed(int key, Qt::KeyboardModifiers modifiers);

private:
    struct Grabbed {
        Key key;
        quint32 keycode;
        quint16 modifiers;
    };
    bool belongsToWindow(quint32 windowId) const;

    std::function<bool(QWindow *)> m_isOwnWindow;
    QList<Grabbed> m_keys;
    quint32 m_root = 0;
    bool m_grabbed = false;
    KeyRepeat m_repeat;
};

} // namespace qfm
