// The X server's answers as the program takes them: each reply owned and
// freed with the C library's `free`, the error of a request about a window
// that may be gone dropped, and the walks over the window tree.
#pragma once

#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qfm::xcb {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

/// A reply of the X server, freed when it goes.
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

/// The reply to the request `cookie`, taken with `take` (the request's
/// `xcb_..._reply`); null when the server answered with an error, which is
/// dropped: a window asked about may be gone by the time it is asked.
template <typename Take, typename Cookie> auto reply(xcb_connection_t *c, Take take, Cookie cookie)
{
    xcb_generic_error_t *error = nullptr;
    using T = std::remove_pointer_t<decltype(take(c, cookie, &error))>;
    Reply<T> answer(take(c, cookie, &error));
    std::free(error);
    return answer;
}

/// The children of `window`, bottom to top; none when it is gone.
inline QList<xcb_window_t> childrenOf(xcb_connection_t *c, xcb_window_t window)
{
    const auto tree = reply(c, xcb_query_tree_reply, xcb_query_tree(c, window));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

/// The ancestor of `window` just below the root (the window manager's frame
/// around it, or the window itself when it has none); none when the window
/// is gone.
inline xcb_window_t topOf(xcb_connection_t *c, xcb_window_t window)
{
    xcb_window_t top = window;
    for (;;) {
        const auto tree = reply(c, xcb_query_tree_reply, xcb_query_tree(c, top));
        if (!tree)
            return XCB_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            return top;
        top = tree->parent;
    }
}

/// The event mask this connection has selected on `window`; none when the
/// window is gone.
inline uint32_t eventMaskOf(xcb_connection_t *c, xcb_window_t window)
{
    const auto attributes =
        reply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, window));
    return attributes ? attributes->your_event_mask : uint32_t(XCB_EVENT_MASK_NO_EVENT);
}

} // namespace qfm::xcb
