#pragma once

#include <QList>
#include <QObject>

#include <memory>

class QWindow;

namespace qfm {

/// Keeps the keyboard with the program while it hides its own focused
/// windows for a moment (a capture hides the page editor to read the screen
/// behind it). The X server takes the focus from a window it unmaps, and a
/// key pressed next goes to whatever the window manager focuses then, or to
/// no window at all: a key the author pressed for the program just after
/// the capture key would be lost. While it keeps the focus, the focus is in
/// a window of the program's own that shows nothing (it stands outside the
/// screen and no window manager frames it), so the presses made meanwhile
/// reach the program. It lets go as soon as the focus moves on: the window
/// manager focuses one of the shown windows again, or the author turns to
/// another program, whose keys stay its own.
///
/// Under another window system it keeps nothing.
class FocusKeeper : public QObject {
  public:
    explicit FocusKeeper(QObject *parent = nullptr);
    ~FocusKeeper() override;

    /// Takes the focus when the X server has it in one of `windows` (or a
    /// window inside one); to be called just before they hide. True when it
    /// keeps the focus now.
    bool keepFocusOf(const QList<QWindow *> &windows);
    /// True while the focus is kept.
    bool isKeeping() const { return m_keeping; }
    /// The window that takes the focus meanwhile: the program's own, and so
    /// are the presses made in it. Null until the focus was first kept.
    QWindow *window() const;
    /// Lets go at once (the windows close).
    void release();

  private:
    /// Lets go unless the X server still has the focus in the keeping window.
    void releaseUnlessKept();

    std::unique_ptr<QWindow> m_window;
    bool m_keeping = false;
};

} // namespace qfm
