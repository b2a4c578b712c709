#pragma once

#include "platform/base/KeyRepeat.h"
#include "platform/hotkey/KeyOrigins.h"

#include <QObject>

#include <functional>

class QKeyEvent;
class QWindow;

namespace qfm {

class EditorToolbar;

/// Hands the key presses of the editor's windows to its key table, wherever
/// the focus is inside them (the editor page's view takes keys on an object
/// of its own), and tells which presses the keyboard repeated, which a
/// shortcut does not. A table key goes no further. A key acts only when it
/// was pressed in one of the editor's windows, judged by where it was
/// pressed, not by where the focus is when it is handed out: a key pressed
/// during a command is handed out after it, maybe after a capture that hid
/// the editor. A dialog or message box of the editor, an open drop-down menu
/// and every other program keep theirs.
class KeyTableFilter : public QObject {
  public:
    /// Watches every key of the program while `owner` lives;
    /// `isOwnWindow` tells the editor's windows.
    KeyTableFilter(QObject &owner, std::function<bool(const QWindow *)> isOwnWindow,
                   EditorToolbar &toolbar);

    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    bool pressedHere(const QKeyEvent &key, const QWindow *deliveredTo);

    std::function<bool(const QWindow *)> m_isOwnWindow;
    EditorToolbar &m_toolbar;
    KeyRepeat m_repeat;
    KeyOrigins m_origins;
};

} // namespace qfm
