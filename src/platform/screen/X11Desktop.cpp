#include "platform/screen/Desktop.h"

#include "platform/base/CommandWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qfm {

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

QImage grabRect(const QRect &rect)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = rect.isEmpty() ? screen->geometry() : rect.intersected(screen->geometry());
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// True while a window the program has hidden is still on the screen.
bool hiddenWindowShown()
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (const QWindow *window : windows) {
        if (!window->isVisible() && window->isExposed())
            return true;
    }
    return false;
}

class X11Desktop : public IDesktop {
public:
    explicit X11Desktop(xcb_connection_t *connection) : m_c(connection)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_activeAtom = atom("_NET_ACTIVE_WINDOW");
        m_typeAtom = atom("_NET_WM_WINDOW_TYPE");
        m_dockAtom = atom("_NET_WM_WINDOW_TYPE_DOCK");
        m_clientListAtom = atom("_NET_CLIENT_LIST");
    }

    void settle() override
    {
        // A round trip: the server has handled every earlier request (the
        // unmaps of our windows) when the answer arrives.
        roundTrip();
        QDeadlineTimer deadline(200);
        yieldInCommand();
        while (hiddenWindowShown() && !deadline.hasExpired())
            yieldInCommand();
        // Our windows that the hidden ones uncovered (arrows, markers) are
        // told to draw themselves again once the window manager has taken
        // the frames away: that drawing is served, and carried out by the
        // server, before the screen is read.
        roundTrip();
        yieldInCommand();
        roundTrip();
    }

    QImage grabScreen(const QSize &size) override
    {
        return grabRect(size.isEmpty() ? QRect() : QRect(QPoint(0, 0), size));
    }

    QImage grabActiveWindow() override
    {
        const xcb_window_t active = windowProperty(m_root, m_activeAtom);
        if (active == XCB_NONE)
            return grabRect({});
        const QRect frame = frameOf(active);
        return grabRect(frame.isEmpty() ? QRect() : frame);
    }

    QList<quint32> shownDocks() override
    {
        QList<quint32> docks;
        for (const xcb_window_t window : candidates()) {
            if (isDock(window) && isMapped(window))
                docks.append(window);
        }
        return docks;
    }

    void setDocksShown(const QList<quint32> &docks, bool shown) override
    {
        for (const quint32 window : docks) {
            if (shown)
                xcb_map_window(m_c, window);
            else
                xcb_unmap_window(m_c, window);
        }
        xcb_flush(m_c);
        roundTrip();
    }

  private:
    void roundTrip()
    {
        Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    xcb_atom_t atom(const char *name)
    {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(name)), name), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    QList<xcb_window_t> windowListProperty(xcb_window_t window, xcb_atom_t property)
    {
        QList<xcb_window_t> list;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, property, XCB_ATOM_ANY, 0, 4096), nullptr));
        if (!reply || reply->format != 32)
            return list;
        const auto *values = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        for (int i = 0; i < count; ++i)
            list.append(values[i]);
        return list;
    }

    xcb_window_t windowProperty(xcb_window_t window, xcb_atom_t property)
    {
        const QList<xcb_window_t> list = windowListProperty(window, property);
        return list.isEmpty() ? XCB_NONE : list.first();
    }

    // The managed windows and the root's children: a dock may be either.
    QList<xcb_window_t> candidates()
    {
        QList<xcb_window_t> list = windowListProperty(m_root, m_clientListAtom);
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr));
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                if (!list.contains(children[i]))
                    list.append(children[i]);
            }
        }
        return list;
    }

    bool isDock(xcb_window_t window)
    {
        return windowListProperty(window, m_typeAtom).contains(m_dockAtom);
    }

    bool isMapped(xcb_window_t window)
    {
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            m_c, xcb_get_window_attributes(m_c, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The window manager's frame around a client: its ancestor just below
    // the root, in root coordinates.
    QRect frameOf(xcb_window_t window)
    {
        xcb_window_t top = window;
        for (;;) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_c, xcb_query_tree(m_c, top), nullptr));
            if (!tree || tree->parent == m_root || tree->parent == XCB_NONE)
                break;
            top = tree->parent;
        }
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, top), nullptr));
        if (!geometry)
            return {};
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, top, m_root, 0, 0), nullptr));
        if (!origin)
            return {};
        const int border = geometry->border_width;
        return QRect(origin->dst_x - border, origin->dst_y - border,
                     geometry->width + 2 * border, geometry->height + 2 * border);
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_activeAtom = XCB_NONE;
    xcb_atom_t m_typeAtom = XCB_NONE;
    xcb_atom_t m_dockAtom = XCB_NONE;
    xcb_atom_t m_clientListAtom = XCB_NONE;
};

// Not on X11: the toolkit's screen grab, no docks, no active window.
class PlainDesktop : public IDesktop {
public:
    void settle() override { yieldInCommand(); }
    QImage grabScreen(const QSize &size) override
    {
        return grabRect(size.isEmpty() ? QRect() : QRect(QPoint(0, 0), size));
    }
    QImage grabActiveWindow() override { return grabRect({}); }
    QList<quint32> shownDocks() override { return {}; }
    void setDocksShown(const QList<quint32> &, bool) override {}
};

} // namespace

std::unique_ptr<IDesktop> createDesktop()
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                            : nullptr) {
        if (xcb_connection_t *connection = x11->connection())
            return std::make_unique<X11Desktop>(connection);
    }
    return std::make_unique<PlainDesktop>();
}

} // namespace qfm
