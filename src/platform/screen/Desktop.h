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

    /// The program is about to hide its windows for a picture of the
    /// screen: their places are watched from now on, so that `settle` can
    /// wait until whatever they uncover has drawn itself there.
    virtual void watchUncovering() = 0;
    /// Waits until none of the program's hidden windows, nor a window
    /// manager's frame around one of them, is on the screen, and the
    /// windows they uncovered have drawn themselves again (those of other
    /// programs where their places were watched). False when the screen
    /// still shows one after a few seconds: a picture of the screen would
    /// show the program itself.
    [[nodiscard]] virtual bool settle() = 0;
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
