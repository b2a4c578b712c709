#include "platform/screen/Desktop.h"

#include "platform/base/CommandWait.h"
#include "platform/screen/UncoveredWatch.h"
#include "platform/screen/XcbReplies.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QWindow>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace qfm {

namespace {

QImage grabRect(const QRect &rect)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = rect.isEmpty() ? screen->geometry() : rect.intersected(screen->geometry());
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// How long a capture waits for the window manager to take the program's
// hidden windows off the screen: a busy machine can keep it from its work for
// a second or more, and a capture that outlasts this is given up.
constexpr int kSettleTimeoutMs = 5000;
// How often the X server is asked meanwhile.
constexpr int kSettlePollMs = 10;

// The program's top windows that it has hidden and that have a window on
// the X server.
QList<xcb_window_t> hiddenWindows()
{
    QList<xcb_window_t> windows;
    const auto all = QGuiApplication::topLevelWindows();
    for (const QWindow *window : all) {
        if (!window->isVisible() && window->handle())
            windows.append(xcb_window_t(window->winId()));
    }
    return windows;
}

// Tells when the toolkit has served every X event that reached the program
// before a given moment. The toolkit reads the X connection on a thread of
// its own and serves what it has read on the next pass of the event loop; a
// busy machine can keep that thread from reading for a while, so an event
// that has reached the connection is not yet served after a pass. A mark,
// an event the program sends itself, reaches the connection after every
// event before it, and the toolkit serves events in the order they came:
// once the mark is served, so is everything before it.
class ServedMark : public QAbstractNativeEventFilter {
public:
    explicit ServedMark(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t type)
        : m_c(connection), m_type(type)
    {
        // A window of our own that is never shown: an event sent to it with
        // no mask goes to the program that made it, and to nobody else.
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ServedMark() override
    {
        // The connection is the toolkit's and ends with the application.
        if (!QCoreApplication::instance())
            return;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
    }
    ServedMark(const ServedMark &) = delete;
    ServedMark &operator=(const ServedMark &) = delete;

    // Waits, serving all but the user's input, until every event that
    // reached the program before this call has been served; false when the
    // mark is not served within `timeoutMs`.
    bool waitForEarlierEvents(int timeoutMs)
    {
        const quint32 mark = ++m_sent;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_window;
        event.type = m_type;
        event.data.data32[0] = mark;
        xcb_send_event(m_c, 0, m_window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_c);
        return pollInCommand([&] { return m_served == mark; }, timeoutMs, kSettlePollMs);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (client->window != m_window || client->type != m_type)
            return false;
        m_served = client->data.data32[0];
        return true;
    }

private:
    xcb_connection_t *m_c;
    xcb_atom_t m_type;
    xcb_window_t m_window = XCB_NONE;
    quint32 m_sent = 0;
    quint32 m_served = 0;
};

class X11Desktop : public IDesktop {
public:
    X11Desktop(xcb_connection_t *connection, const QByteArray &displayName)
        : m_c(connection), m_uncovered(displayName)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_activeAtom = atom("_NET_ACTIVE_WINDOW");
        m_typeAtom = atom("_NET_WM_WINDOW_TYPE");
        m_dockAtom = atom("_NET_WM_WINDOW_TYPE_DOCK");
        m_clientListAtom = atom("_NET_CLIENT_LIST");
        m_served.emplace(m_c, m_root, atom("_QFM_SERVED_MARK"));
    }

    void watchUncovering() override
    {
        QList<UncoveredWatch::Window> shown;
        const auto all = QGuiApplication::topLevelWindows();
        for (const QWindow *window : all) {
            if (!window->isVisible() || !window->handle())
                continue;
            const auto id = xcb_window_t(window->winId());
            const xcb_window_t top = topOf(id);
            if (top != XCB_NONE)
                shown.append({id, top});
        }
        m_uncovered.begin(shown);
    }

    void endWatch() override { m_uncovered.end(); }

    Settled settle() override
    {
        // The toolkit sees its windows hidden as soon as the X server has
        // unmapped them, but the screen shows them until the window manager
        // has taken their frames away too, which a busy machine can delay
        // for a long time: the server itself is asked until neither is on
        // it. The frames are those found while the windows were still in
        // them; once a window is out of its frame it no longer leads there.
        // Without a window manager there are no frames and the unmaps alone
        // take the windows away. Then the screen keeps their pixels until
        // the windows they uncovered have drawn themselves again, which is
        // waited for too where the place was watched (`watchUncovering`).
        // A compositing manager shows the screen as it last drew it, which
        // may still be its picture from before the frames went: that is not
        // waited for.
        const QDeadlineTimer deadline(kSettleTimeoutMs, Qt::PreciseTimer);
        QSet<xcb_window_t> frames;
        bool framesGone = false;
        const bool off = pollInCommand(
            [&] {
                framesGone = hiddenOffScreen(frames);
                return framesGone && m_uncovered.redrawn(hiddenWindows());
            },
            kSettleTimeoutMs, kSettlePollMs);
        m_uncovered.end();
        if (!off)
            return framesGone ? Settled::NotRedrawn : Settled::FramesStayed;
        // The program's windows that the hidden ones uncovered (arrows,
        // markers, or any window of ours behind) were told to draw
        // themselves again before the last answer above. That drawing is
        // served, and the server has carried it out, before the screen is
        // read.
        if (!m_served->waitForEarlierEvents(int(deadline.remainingTime())))
            return Settled::NotRedrawn;
        roundTrip();
        return Settled::Yes;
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
        xcb::reply(m_c, xcb_get_input_focus_reply, xcb_get_input_focus(m_c));
    }

    // True when none of the program's hidden windows, nor a frame of one
    // of them (found now or kept in `frames` from an earlier look), is
    // viewable. Each answer comes after the server has handled every earlier
    // request of ours, the unmaps of the hidden windows included.
    bool hiddenOffScreen(QSet<xcb_window_t> &frames)
    {
        bool off = true;
        for (const xcb_window_t window : hiddenWindows()) {
            const xcb_window_t top = topOf(window);
            if (top != XCB_NONE && top != window)
                frames.insert(top);
            off = off && !isMapped(window);
        }
        for (const xcb_window_t frame : std::as_const(frames))
            off = off && !isMapped(frame);
        return off;
    }

    xcb_window_t topOf(xcb_window_t window) { return xcb::topOf(m_c, window); }

    xcb_atom_t atom(const char *name)
    {
        const auto answer = xcb::reply(m_c, xcb_intern_atom_reply,
                                       xcb_intern_atom(m_c, 0, uint16_t(qstrlen(name)), name));
        return answer ? answer->atom : XCB_NONE;
    }

    QList<xcb_window_t> windowListProperty(xcb_window_t window, xcb_atom_t property)
    {
        QList<xcb_window_t> list;
        const auto answer =
            xcb::reply(m_c, xcb_get_property_reply,
                       xcb_get_property(m_c, 0, window, property, XCB_ATOM_ANY, 0, 4096));
        if (!answer || answer->format != 32)
            return list;
        const auto *values =
            static_cast<const xcb_window_t *>(xcb_get_property_value(answer.get()));
        const int count = xcb_get_property_value_length(answer.get()) / 4;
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
        for (const xcb_window_t child : xcb::childrenOf(m_c, m_root)) {
            if (!list.contains(child))
                list.append(child);
        }
        return list;
    }

    bool isDock(xcb_window_t window)
    {
        return windowListProperty(window, m_typeAtom).contains(m_dockAtom);
    }

    // Viewable: mapped, and so are all its ancestors. A window that is gone
    // is not (and its error is no error of ours).
    bool isMapped(xcb_window_t window)
    {
        const auto attributes = xcb::reply(m_c, xcb_get_window_attributes_reply,
                                           xcb_get_window_attributes(m_c, window));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The window manager's frame around a client: its ancestor just below
    // the root, in root coordinates.
    QRect frameOf(xcb_window_t window)
    {
        const xcb_window_t top = topOf(window);
        if (top == XCB_NONE)
            return {};
        const auto geometry = xcb::reply(m_c, xcb_get_geometry_reply, xcb_get_geometry(m_c, top));
        if (!geometry)
            return {};
        const auto origin = xcb::reply(m_c, xcb_translate_coordinates_reply,
                                       xcb_translate_coordinates(m_c, top, m_root, 0, 0));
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
    std::optional<ServedMark> m_served;
    UncoveredWatch m_uncovered;
};

// Not on X11: the toolkit's screen grab, no docks, no active window.
class PlainDesktop : public IDesktop {
public:
    void watchUncovering() override {}
    void endWatch() override {}
    Settled settle() override
    {
        yieldInCommand();
        return Settled::Yes;
    }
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
        if (xcb_connection_t *connection = x11->connection()) {
            Display *display = x11->display();
            const QByteArray name = display ? QByteArray(DisplayString(display)) : QByteArray();
            return std::make_unique<X11Desktop>(connection, name);
        }
    }
    return std::make_unique<PlainDesktop>();
}

} // namespace qfm
