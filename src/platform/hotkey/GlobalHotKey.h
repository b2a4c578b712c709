#pragma once

#include "platform/base/KeyRepeat.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>

namespace qfm {

/// A key that reaches the program whichever window has the focus, also
/// while the program's own windows are hidden: a key grab on the X root
/// window for every NumLock and CapsLock combination. A key held down counts
/// once: the presses that the X server repeats while it is held are dropped
/// (`KeyRepeat`).
/// Under another window system (Wayland, offscreen) it does nothing and
/// `isActive` stays false.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit GlobalHotKey(QObject *parent = nullptr);
    ~GlobalHotKey() override;

    /// Grabs Ctrl + F-key `functionKey` (1 to 24). False when there is no X
    /// connection or the key is taken by another program; the reason is in
    /// `failure`.
    bool grabControlFunctionKey(int functionKey);
    /// Lets the key go again (also done on destruction).
    void release();

    bool isActive() const { return m_keycode != 0; }

    QString failure() const { return m_failure; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    /// The key was pressed: once per press, also for presses made while the
    /// program was busy. Emitted as the toolkit reads the press from the X
    /// server: before the keys read with it reach any window, whether they
    /// were pressed before it or after; `time`, the X server's, says where
    /// it stands among them. It comes from inside the toolkit's event
    /// handling, so a receiver notes the press and acts on it from the event
    /// loop.
    void pressed(quint32 time);

private:
    unsigned m_keycode = 0;
    unsigned m_modifiers = 0;
    KeyRepeat m_repeat;
    QString m_failure;
};

} // namespace qfm
