#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRect>
#include <QRegion>

#include <xcb/xcb.h>

namespace qfm {

/// Watches the places on the screen where the program's windows were, from
/// just before they are hidden until whatever they uncovered has drawn
/// itself there again.
///
/// Without a compositing manager the X server leaves a window's pixels on
/// the screen when it goes, until the windows it uncovered draw there: the
/// server itself for a window with a background, the program that owns it
/// for one without, at that program's own pace (a busy machine can hold it
/// up for seconds). The screen's damage, as the server reports it with the
/// moment each window went, tells which pixels have been drawn since. A
/// compositing manager keeps every window's picture and draws the screen
/// from them; the screen is not watched then.
///
/// It has an X connection of its own, so that what it asks never changes
/// what the toolkit negotiated on its connection, and what it is told comes
/// in the order the server did it.
class UncoveredWatch {
  public:
    /// A window of the program, and the window around it just below the
    /// root (the window manager's frame, or the window itself).
    struct Window {
        xcb_window_t window = XCB_NONE;
        xcb_window_t top = XCB_NONE;
    };

    /// Connects to the display `displayName` (the default one when empty).
    /// Without the damage extension nothing is ever watched.
    explicit UncoveredWatch(const QByteArray &displayName);
    ~UncoveredWatch();
    UncoveredWatch(const UncoveredWatch &) = delete;
    UncoveredWatch &operator=(const UncoveredWatch &) = delete;

    /// Starts a watch of the places of `windows` as they are shown now:
    /// the part of each top window that no window above it covers. What is
    /// drawn on the screen from here on counts. Returns once the server has
    /// started it, so that it comes before any request made after.
    void begin(const QList<Window> &windows);
    /// True when each watched window among `hidden` is off the screen, its
    /// top window too, and every pixel of its place that no window still
    /// on the screen covers has been drawn since it went. True at once
    /// when nothing is watched. Meant to be asked again and again.
    bool redrawn(const QList<xcb_window_t> &hidden);
    /// Ends the watch.
    void end();

  private:
    struct Watched {
        Window window;
        QRect place;
        // The windows above it when the watch began.
        QList<xcb_window_t> above;
        // Off the screen, and what was drawn since it went.
        bool gone = false;
        QRegion drawn;
    };

    bool compositing();
    void takeEvents();
    void dropEvents();
    void restoreMask(xcb_window_t window, uint32_t mask);

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    /// The screen's size when the watch began.
    QRect m_screen;
    quint32 m_damage = 0;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_compositorAtom = XCB_NONE;
    QList<Watched> m_watched;
    /// The windows this connection selected their moves and unmaps on, with
    /// the mask it had selected there before.
    QHash<xcb_window_t, uint32_t> m_selected;
};

} // namespace qfm
