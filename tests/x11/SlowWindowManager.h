#pragma once

// A window manager slowed on purpose: the x11 tests' window manager
// (started by run-under-x11.sh, which names its process) stopped, as a
// loaded machine can keep it from its work, and let go again.

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/types.h>

namespace qfm::test {

/// Stops the window manager for as long as it lives, or until `resume()`.
class StoppedWindowManager {
  public:
    StoppedWindowManager()
        : m_pid(pid_t(qEnvironmentVariableIntValue("QFM_TEST_WINDOW_MANAGER_PID")))
    {
        if (m_pid <= 0)
            return;
        for (int attempt = 0; attempt < 5 && !m_stopped; ++attempt) {
            if (::kill(m_pid, SIGSTOP) != 0)
                return;
            // A signal takes effect a moment after it was sent.
            m_stopped = waitUntil([this] { return state() == 'T'; }, 10000) && serverAnswers();
            if (!m_stopped) {
                ::kill(m_pid, SIGCONT);
                waitUntil([this] { return state() != 'T'; }, 10000);
            }
        }
    }
    ~StoppedWindowManager() { resume(); }
    StoppedWindowManager(const StoppedWindowManager &) = delete;
    StoppedWindowManager &operator=(const StoppedWindowManager &) = delete;

    /// False when there was no window manager to stop (the test does not
    /// run under run-under-x11.sh).
    bool stopped() const { return m_stopped; }

    void resume()
    {
        if (m_stopped)
            ::kill(m_pid, SIGCONT);
        m_stopped = false;
    }

  private:
    // A window manager stopped while it holds the X server to itself would
    // leave every other client waiting: another client must get an answer.
    static bool serverAnswers()
    {
        QProcess probe;
        probe.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")});
        if (probe.waitForFinished(10000))
            return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
        probe.kill();
        probe.waitForFinished();
        return false;
    }

    // The process's state letter, as the kernel reports it.
    char state() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray line = stat.readAll();
        const qsizetype name = line.lastIndexOf(')');
        return name >= 0 && name + 2 < line.size() ? line.at(name + 2) : 0;
    }

    pid_t m_pid;
    bool m_stopped = false;
};

/// Lets a program held back go (`release`: a stopped window manager, a
/// window that does not draw) once `hidden` has held for `lateMs`
/// milliseconds without a break, as seen from the event loop: from inside a
/// capture's wait, after its windows went. Half a second is more than the
/// toolkit ever needs to see its own windows hidden.
class LateRelease {
  public:
    LateRelease(std::function<void()> release, std::function<bool()> hidden, int lateMs = 500)
    {
        QObject::connect(&m_tick, &QTimer::timeout,
                         [this, release = std::move(release), hidden = std::move(hidden), lateMs] {
                             if (!hidden()) {
                                 m_since.invalidate();
                                 return;
                             }
                             if (!m_since.isValid())
                                 m_since.start();
                             else if (m_since.elapsed() >= lateMs) {
                                 release();
                                 released = true;
                                 m_tick.stop();
                             }
                         });
        m_tick.start(10);
    }

    bool released = false;

  private:
    QTimer m_tick;
    QElapsedTimer m_since;
};

/// The window of `window`'s on the X server just below the root: the window
/// manager's frame around it, or the window itself when it has none. Its
/// place on the screen and whether it is on it.
struct ServerFrame {
    QRect rect;
    bool viewable = false;
};

inline ServerFrame serverFrame(const QWindow &window)
{
    xcb_connection_t *c =
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t top = xcb_window_t(window.winId());
    ServerFrame frame;
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree)
            return frame;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            break;
        top = parent;
    }
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr);
    if (geometry) {
        const int border = geometry->border_width;
        frame.rect = QRect(geometry->x, geometry->y, geometry->width + 2 * border,
                           geometry->height + 2 * border);
    }
    frame.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(geometry);
    std::free(attributes);
    return frame;
}

} // namespace qfm::test
