#include "platform/screen/UncoveredWatch.h"

#include "platform/screen/XcbReplies.h"

#include <xcb/damage.h>

#include <algorithm>
#include <cstdlib>

namespace qfm {

namespace {

// What the server answered of a window: where it is, and whether it is on
// the screen and can be drawn in (a window that only takes input covers
// nothing).
struct Place {
    QRect rect;
    bool shown = false;
    bool drawable = false;
};

// The places of `windows`, asked at once and answered in one go. A window
// that is gone is not shown.
QList<Place> placesOf(xcb_connection_t *c, const QList<xcb_window_t> &windows)
{
    QList<xcb_get_geometry_cookie_t> geometries;
    QList<xcb_get_window_attributes_cookie_t> attributes;
    for (const xcb_window_t window : windows) {
        geometries.append(xcb_get_geometry(c, window));
        attributes.append(xcb_get_window_attributes(c, window));
    }
    QList<Place> places;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const auto geometry = xcb::reply(c, xcb_get_geometry_reply, geometries[i]);
        const auto attribute = xcb::reply(c, xcb_get_window_attributes_reply, attributes[i]);
        Place place;
        if (geometry) {
            const int border = geometry->border_width;
            place.rect = QRect(geometry->x, geometry->y, geometry->width + 2 * border,
                               geometry->height + 2 * border);
        }
        if (attribute) {
            place.shown = attribute->map_state == XCB_MAP_STATE_VIEWABLE;
            place.drawable = attribute->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
        }
        places.append(place);
    }
    return places;
}

} // namespace

UncoveredWatch::UncoveredWatch(const QByteArray &displayName)
{
    int screenNumber = 0;
    xcb_connection_t *c =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    // The extension takes requests only once its version is agreed.
    xcb::Reply<xcb_damage_query_version_reply_t> version;
    if (damage && damage->present)
        version = xcb::reply(
            c, xcb_damage_query_version_reply,
            xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION));
    if (!version) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    // A compositing manager holds this selection while it runs.
    const QByteArray compositor = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const auto atom = xcb::reply(
        c, xcb_intern_atom_reply,
        xcb_intern_atom(c, 0, uint16_t(compositor.size()), compositor.constData()));
    m_compositorAtom = atom ? atom->atom : XCB_NONE;
    m_damageEvent = damage->first_event;
    m_c = c;
}

UncoveredWatch::~UncoveredWatch()
{
    if (!m_c)
        return;
    end();
    xcb_disconnect(m_c);
}

void UncoveredWatch::begin(const QList<Window> &windows)
{
    end();
    if (!m_c || windows.isEmpty() || compositing())
        return;
    // Every rectangle drawn on the screen from here on is told, in the order
    // the server drew it; so is each move of a top window and the moment it
    // goes (or comes back), among them.
    m_damage = xcb_generate_id(m_c);
    xcb_damage_create(m_c, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // The screen as it is now: another program may have changed its size
    // since the last watch.
    const auto root = xcb::reply(m_c, xcb_get_geometry_reply, xcb_get_geometry(m_c, m_root));
    if (!root) {
        end();
        return;
    }
    m_screen = QRect(0, 0, root->width, root->height);
    // Selected before the stacking is read, so that no move or unmap after
    // it goes untold; taken back from the windows that are not watched.
    for (const Window &window : windows) {
        if (m_selected.contains(window.top))
            continue;
        const uint32_t found = xcb::eventMaskOf(m_c, window.top);
        const uint32_t structure[] = {found | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_change_window_attributes(m_c, window.top, XCB_CW_EVENT_MASK, structure);
        m_selected.insert(window.top, found);
    }
    const QList<xcb_window_t> stack = xcb::childrenOf(m_c, m_root);
    if (stack.isEmpty()) {
        end();
        return;
    }
    const QList<Place> places = placesOf(m_c, stack);
    for (const Window &window : windows) {
        const qsizetype at = stack.indexOf(window.top);
        if (at < 0 || !places[at].shown)
            continue;
        Watched watched;
        watched.window = window;
        watched.place = places[at].rect;
        for (qsizetype i = at + 1; i < stack.size(); ++i) {
            if (places[i].shown && places[i].drawable)
                watched.above.append(stack[i]);
        }
        m_watched.append(watched);
    }
    if (m_watched.isEmpty()) {
        end();
        return;
    }
    for (auto it = m_selected.begin(); it != m_selected.end();) {
        const bool watched = std::any_of(m_watched.cbegin(), m_watched.cend(),
                                         [&](const Watched &w) { return w.window.top == it.key(); });
        if (watched) {
            ++it;
            continue;
        }
        restoreMask(it.key(), it.value());
        it = m_selected.erase(it);
    }
}

void UncoveredWatch::restoreMask(xcb_window_t window, uint32_t mask)
{
    const uint32_t values[] = {mask};
    xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, values);
}

bool UncoveredWatch::redrawn(const QList<xcb_window_t> &hidden)
{
    if (m_watched.isEmpty())
        return true;
    takeEvents();
    bool all = true;
    for (Watched &watched : m_watched) {
        if (!hidden.contains(watched.window.window))
            continue;
        if (!watched.gone) {
            all = false;
            continue;
        }
        // Where a window still shown covers its place, nothing needs to be
        // drawn.
        const QList<Place> abovePlaces = placesOf(m_c, watched.above);
        QRegion needed(watched.place.intersected(m_screen));
        for (const Place &place : abovePlaces) {
            if (place.shown && place.drawable)
                needed -= place.rect;
        }
        if (!needed.subtracted(watched.drawn).isEmpty())
            all = false;
    }
    return all;
}

void UncoveredWatch::end()
{
    if (m_c && m_damage) {
        xcb_damage_destroy(m_c, m_damage);
        for (auto it = m_selected.cbegin(); it != m_selected.cend(); ++it)
            restoreMask(it.key(), it.value());
        xcb_flush(m_c);
        dropEvents();
    }
    m_damage = 0;
    m_selected.clear();
    m_watched.clear();
}

bool UncoveredWatch::compositing()
{
    if (m_compositorAtom == XCB_NONE)
        return false;
    const auto owner = xcb::reply(m_c, xcb_get_selection_owner_reply,
                                  xcb_get_selection_owner(m_c, m_compositorAtom));
    return owner && owner->owner != XCB_NONE;
}

void UncoveredWatch::takeEvents()
{
    xcb_flush(m_c);
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
            const auto *damage = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
            const QRect area(damage->area.x, damage->area.y, damage->area.width,
                             damage->area.height);
            for (Watched &watched : m_watched)
                watched.drawn += area;
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            // A window still moving into place when the watch began (a
            // window manager placing it) goes from where it stands then.
            const auto *moved = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            const int border = moved->border_width;
            for (Watched &watched : m_watched) {
                if (watched.window.top == moved->window)
                    watched.place = QRect(moved->x, moved->y, moved->width + 2 * border,
                                          moved->height + 2 * border);
            }
        } else if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY ||
                   type == XCB_MAP_NOTIFY) {
            // The three events have the window in the same place.
            const xcb_window_t window =
                reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
            for (Watched &watched : m_watched) {
                if (watched.window.top != window)
                    continue;
                // What was drawn before the window went (or came back) was
                // drawn on the window itself or its frame. A window that is
                // destroyed while shown goes first, and is told so.
                if (type != XCB_DESTROY_NOTIFY)
                    watched.drawn = QRegion();
                watched.gone = type != XCB_MAP_NOTIFY;
            }
        }
        std::free(event);
    }
}

void UncoveredWatch::dropEvents()
{
    // What was told of a watch that has ended (and the errors of requests
    // without an answer).
    xcb_flush(m_c);
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_c))
        std::free(event);
}

} // namespace qfm
