#include "platform/hotkey/FocusKeeper.h"

#include "platform/hotkey/X11KeyGrab.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace qfm {

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Where the X server has the keyboard's focus now; none when it is
// nowhere or follows the pointer.
xcb_window_t serverFocus(const x11keys::Connection &x)
{
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(x.connection, xcb_get_input_focus(x.connection), nullptr));
    if (!reply || reply->focus == XCB_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return XCB_NONE;
    return reply->focus;
}

// The window itself, then each window it lies in, up to the root.
QList<xcb_window_t> windowAndParents(const x11keys::Connection &x, xcb_window_t window)
{
    QList<xcb_window_t> chain;
    while (window != XCB_NONE && window != x.root && !chain.contains(window)) {
        chain.append(window);
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, window), nullptr));
        window = tree ? tree->parent : XCB_NONE;
    }
    return chain;
}

} // namespace

FocusKeeper::FocusKeeper(QObject *parent) : QObject(parent)
{
    // The X server reports every move of the focus to the window that had
    // it; the toolkit passes it on as a change of its focus window.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { releaseUnlessKept(); });
}

FocusKeeper::~FocusKeeper()
{
    release();
}

QWindow *FocusKeeper::window() const
{
    return m_window.get();
}

bool FocusKeeper::keepFocusOf(const QList<QWindow *> &windows)
{
    const x11keys::Connection x = x11keys::connection();
    if (!x.connection)
        return false;
    const QList<xcb_window_t> focus = windowAndParents(x, serverFocus(x));
    const auto holds = [&focus](const QWindow *window) {
        return window && window->handle() && focus.contains(xcb_window_t(window->winId()));
    };
    if (m_keeping && holds(m_window.get()))
        return true;
    if (!std::any_of(windows.begin(), windows.end(), holds)) {
        release();
        return false;
    }
    if (!m_window) {
        m_window = std::make_unique<QWindow>();
        // Not framed, not placed and never focused by the window manager,
        // and wholly outside the screen: it is in no picture of the screen.
        m_window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        m_window->setGeometry(-10, -10, 1, 1);
        m_window->setTitle(QStringLiteral("qfm-focus-keeper"));
    }
    // Mapped at once (no window manager stands between), focused, and only
    // then are the windows unmapped: the X server handles the requests in
    // this order, so no key can fall between them.
    m_window->show();
    xcb_set_input_focus(x.connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(m_window->winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(x.connection);
    m_keeping = true;
    return true;
}

void FocusKeeper::releaseUnlessKept()
{
    if (!m_keeping)
        return;
    // The toolkit may still be passing on focus moves from before the focus
    // was kept: the X server says where it is now.
    const x11keys::Connection x = x11keys::connection();
    if (x.connection && serverFocus(x) == xcb_window_t(m_window->winId()))
        return;
    release();
}

void FocusKeeper::release()
{
    m_keeping = false;
    if (m_window)
        m_window->hide();
}

} // namespace qfm
