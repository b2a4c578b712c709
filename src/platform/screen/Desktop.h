#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace qfm {

/// The screen as the capture sees it: pictures of the screen and of the
/// active top window, and the desktop's dock windows (taskbars, panels).
/// The program uses the X11 backend; tests use `FakeDesktop`.
class IDesktop {
public:
    virtual ~IDesktop() = default;

    /// What `settle` found.
    enum class Settled {
        /// The screen shows none of the program's windows.
        Yes,
        /// A hidden window, or the window manager's frame around one, was
        /// still on the screen.
        FramesStayed,
        /// The windows were gone, but what they uncovered was not drawn
        /// again (a program behind that does not answer).
        NotRedrawn,
    };

    /// The program is about to hide its windows for a picture of the
    /// screen: their places are watched from now on, so that `settle` can
    /// wait until whatever they uncover has drawn itself there. The watch
    /// lasts until `settle` or `endWatch`.
    virtual void watchUncovering() = 0;
    /// Ends a watch `watchUncovering` started, when one runs.
    virtual void endWatch() = 0;
    /// Waits until none of the program's hidden windows, nor a window
    /// manager's frame around one of them, is on the screen, and the
    /// windows they uncovered have drawn themselves again (those of other
    /// programs where their places were watched), then ends the watch.
    /// Anything but `Yes` when the screen still shows one after a few
    /// seconds: a picture of the screen would show the program itself.
    [[nodiscard]] virtual Settled settle() = 0;
    /// The screen from its top-left corner, `size` pixels large (the whole
    /// screen when `size` is empty or larger than the screen). Null on
    /// failure.
    virtual QImage grabScreen(const QSize &size) = 0;
    /// The active top window with its frame, or the whole screen when no
    /// window is active. Null on failure.
    virtual QImage grabActiveWindow() = 0;
    /// The dock windows now shown on the screen.
    virtual QList<quint32> shownDocks() = 0;
    /// Hides or shows windows again.
    virtual void setDocksShown(const QList<quint32> &docks, bool shown) = 0;
};

/// The backend for this session: X11 when the program runs on it, else one
/// that grabs through the toolkit only and knows no docks.
std::unique_ptr<IDesktop> createDesktop();

/// Ends the desktop's watch of the uncovered places however the scope that
/// took the picture is left.
class UncoveringWatchEnd {
public:
    explicit UncoveringWatchEnd(IDesktop &desktop) : m_desktop(desktop) {}
    ~UncoveringWatchEnd() { m_desktop.endWatch(); }
    UncoveringWatchEnd(const UncoveringWatchEnd &) = delete;
    UncoveringWatchEnd &operator=(const UncoveringWatchEnd &) = delete;

private:
    IDesktop &m_desktop;
};

/// Hides the desktop's docks for its lifetime and shows them again when it
/// ends, however the scope is left.
class DockHideGuard {
public:
    /// Hides the docks when `hide`; else does nothing.
    DockHideGuard(IDesktop &desktop, bool hide);
    ~DockHideGuard();
    DockHideGuard(const DockHideGuard &) = delete;
    DockHideGuard &operator=(const DockHideGuard &) = delete;

private:
    IDesktop &m_desktop;
    QList<quint32> m_hidden;
};

} // namespace qfm
