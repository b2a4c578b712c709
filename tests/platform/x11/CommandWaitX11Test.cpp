// The wait rule on a real X server: a key pressed while a command waits is
// not served during the wait, and it is served as soon as the wait is over,
// without any further event from the X server to wake the program.
#include "TestSupport.h"
#include "platform/base/CommandWait.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QRasterWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace {

using qfm::test::waitUntil;

class KeyWindow : public QRasterWindow {
  public:
    int presses = 0;

  protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_A)
            ++presses;
    }
};

// A change of one of the window's properties, which the X server reports
// back like any event: it comes after every event the server sent before.
class ServerMark : public QAbstractNativeEventFilter {
  public:
    explicit ServerMark(const QWindow &window) : m_window(xcb_window_t(window.winId()))
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_connection = x11 ? x11->connection() : nullptr;
        if (!m_connection)
            return;
        const char name[] = "_QFM_TEST_MARK";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (reply) {
            m_atom = reply->atom;
            std::free(reply);
        }
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~ServerMark() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }

    bool isAvailable() const { return m_atom != 0; }

    void set()
    {
        ++m_sent;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atom,
                            XCB_ATOM_CARDINAL, 32, 1, &m_sent);
        xcb_flush(m_connection);
    }
    bool arrived() const { return m_seen == m_sent; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (type == "xcb_generic_event_t" &&
            (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
            if (change->window == m_window && change->atom == m_atom)
                m_seen = m_sent;
        }
        return false;
    }

  private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window;
    xcb_atom_t m_atom = 0;
    quint32 m_sent = 0;
    quint32 m_seen = 0;
};

} // namespace

TEST(CommandWaitX11, AKeyPressedDuringACommandsWaitIsServedWhenTheWaitEnds)
{
    struct Case {
        const char *name;
        // Waits inside a command until `done` answers true; `started` is
        // called from inside the wait.
        std::function<void(const std::function<void()> &started, const std::function<bool()> &done)>
            wait;
    };
    const Case cases[] = {{"a wait for an event",
                           [](const auto &started, const auto &done) {
                               QEventLoop loop;
                               QTimer check;
                               QObject::connect(&check, &QTimer::timeout, &loop, [&] {
                                   if (done())
                                       loop.quit();
                               });
                               check.start(5);
                               QTimer::singleShot(0, started);
                               qfm::waitInCommand(loop);
                           }},
                          {"pauses", [](const auto &started, const auto &done) {
                               started();
                               while (!done())
                                   qfm::pauseInCommand(5);
                           }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyWindow window;
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &window; }, 10000));
        ServerMark mark(window);
        ASSERT_TRUE(mark.isAvailable());

        // The key goes down and up while the command waits; the wait ends
        // once the X server has sent the program everything that came
        // before the mark.
        QProcess xdotool;
        bool pressed = false;
        c.wait(
            [&] {
                xdotool.start(QStringLiteral("xdotool"),
                              {QStringLiteral("key"), QStringLiteral("a")});
            },
            [&] {
                if (!pressed && xdotool.state() == QProcess::NotRunning) {
                    pressed = true;
                    mark.set();
                }
                return pressed && mark.arrived();
            });
        ASSERT_EQ(xdotool.exitCode(), 0);
        // A command often ends with a yield (its windows shown again).
        qfm::yieldInCommand();
        EXPECT_EQ(window.presses, 0) << "the key was served during the wait";

        // Nothing else comes from the X server now.
        EXPECT_TRUE(waitUntil([&] { return window.presses == 1; }, 10000))
            << "the key was not served";
    }
}
