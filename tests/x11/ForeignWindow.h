#pragma once

// A window of another program that draws itself only when let: an X client
// of its own (a connection and a thread that reads it) with a window that
// has no background, so the X server leaves whatever was on the screen in
// its place until the client draws there, as a program kept from its work
// on a busy machine does.

#include <QRect>
#include <QRgb>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace qfm::test {

/// Ends another X client of a test: wakes its reader thread, which waits
/// for an event, with a message of its own (of `type`), waits for it to
/// end, then destroys its window and closes its connection. A client whose
/// reader never started only closes its connection.
inline void endOtherClient(xcb_connection_t *c, xcb_window_t window, std::thread &reader,
                           xcb_atom_t type = XCB_NONE)
{
    if (!reader.joinable()) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    xcb_client_message_event_t wake{};
    wake.response_type = XCB_CLIENT_MESSAGE;
    wake.format = 32;
    wake.window = window;
    wake.type = type;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&wake));
    xcb_flush(c);
    reader.join();
    xcb_destroy_window(c, window);
    xcb_disconnect(c);
}

class ForeignWindow {
  public:
    enum class Stacking {
        /// A desktop window: the window manager keeps it below every other
        /// window and never gives it the keyboard.
        Desktop,
        /// Above every window shown before it, out of the window manager's
        /// hands.
        OnTop,
    };

    /// A window filling `rect` with `colour`; shown, and drawn at once.
    ForeignWindow(QRect rect, QRgb colour, Stacking stacking = Stacking::Desktop) : m_rect(rect)
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, stacking == Stacking::OnTop,
                                   XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(rect.x()),
                          int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
        const xcb_atom_t desktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, type, XCB_ATOM_ATOM, 32, 1,
                            &desktop);
        // WM_HINTS: the keyboard is never wanted.
        const uint32_t hints[9] = {1u, 0u};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS, 32, 9, hints);
        m_gc = xcb_generate_id(m_c);
        const uint32_t foreground[] = {uint32_t(colour & 0xffffff)};
        xcb_create_gc(m_c, m_gc, m_window, XCB_GC_FOREGROUND, foreground);
        xcb_map_window(m_c, m_window);
        xcb_flush(m_c);
        m_reader = std::thread([this] { read(); });
    }
    ~ForeignWindow()
    {
        m_ending = true;
        endOtherClient(m_c, m_window, m_reader);
    }
    ForeignWindow(const ForeignWindow &) = delete;
    ForeignWindow &operator=(const ForeignWindow &) = delete;

    bool valid() const { return m_reader.joinable(); }
    xcb_window_t window() const { return m_window; }

    /// From now on the window is not drawn, whatever the server asks.
    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    /// Draws what was asked meanwhile, and everything asked from now on.
    void let()
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        if (m_asked)
            draw();
    }
    /// How many times the window was drawn.
    int drawn() const { return m_drawn; }

  private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return value;
    }

    void read()
    {
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_c)) {
            const bool exposed = (event->response_type & 0x7f) == XCB_EXPOSE;
            std::free(event);
            if (m_ending)
                return;
            if (!exposed)
                continue;
            const std::lock_guard lock(m_mutex);
            m_asked = true;
            if (!m_held)
                draw();
        }
    }

    // Called with the mutex held.
    void draw()
    {
        const xcb_rectangle_t all{0, 0, uint16_t(m_rect.width()), uint16_t(m_rect.height())};
        xcb_poly_fill_rectangle(m_c, m_window, m_gc, 1, &all);
        xcb_flush(m_c);
        m_asked = false;
        ++m_drawn;
    }

    QRect m_rect;
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_gcontext_t m_gc = XCB_NONE;
    std::thread m_reader;
    std::mutex m_mutex;
    std::atomic<bool> m_ending = false;
    std::atomic<int> m_drawn = 0;
    bool m_held = false;
    bool m_asked = false;
};

} // namespace qfm::test
