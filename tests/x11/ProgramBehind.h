#pragma once

// A window of another program that takes the keyboard like any program's
// window: an X client of its own (a connection and a thread that reads it)
// with a framed window the window manager may focus, which records every key
// pressed in it.

#include "ForeignWindow.h"

#include <QRect>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qfm::test {

class ProgramBehind {
  public:
    struct Key {
        quint32 keycode;
        quint16 modifiers;
    };

    /// A window at `rect` (where the window manager lets it), shown.
    explicit ProgramBehind(QRect rect)
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(rect.x()),
                          int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const char title[] = "program behind";
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                            8, sizeof title - 1, title);
        // WM_HINTS: the keyboard is wanted.
        const uint32_t hints[9] = {1u, 1u};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS, 32, 9, hints);
        xcb_map_window(m_c, m_window);
        xcb_flush(m_c);
        m_reader = std::thread([this] { read(); });
    }
    ~ProgramBehind() { endOtherClient(m_c, m_window, m_reader, XCB_ATOM_NOTICE); }
    ProgramBehind(const ProgramBehind &) = delete;
    ProgramBehind &operator=(const ProgramBehind &) = delete;

    bool valid() const { return m_reader.joinable(); }
    xcb_window_t window() const { return m_window; }

    /// True once the window manager has framed the window and it shows.
    bool framed() const
    {
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_window), nullptr);
        const bool inFrame = tree && tree->parent != tree->root;
        std::free(tree);
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_window), nullptr);
        const bool shows = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return inFrame && shows;
    }

    /// Takes the keyboard, as a program does when the author turns to it.
    void takeFocus()
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }

    /// The keys pressed in the window so far, in order.
    std::vector<Key> keys() const
    {
        const std::lock_guard lock(m_mutex);
        return m_keys;
    }

  private:
    void read()
    {
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_c)) {
            const auto type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS) {
                const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
                const std::lock_guard lock(m_mutex);
                m_keys.push_back({key->detail, key->state});
            }
            const bool end = type == XCB_CLIENT_MESSAGE &&
                             reinterpret_cast<const xcb_client_message_event_t *>(event)->type ==
                                 XCB_ATOM_NOTICE;
            std::free(event);
            if (end)
                return;
        }
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_window = XCB_NONE;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::vector<Key> m_keys;
};

} // namespace qfm::test
