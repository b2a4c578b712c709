// The wait rule on a real X server: a key pressed while a command waits is
// not served during the wait, and it is served as soon as the wait is over,
// without any further event from the X server to wake the program.
#include "TestSupport.h"
#include "X11Waits.h"
#include "platform/base/CommandWait.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QRasterWindow>

#include <functional>

namespace {

using qfm::test::ServerMark;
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
                          {"pauses",
                           [](const auto &started, const auto &done) {
                               started();
                               while (!done())
                                   qfm::pauseInCommand(5);
                           }},
                          {"a poll", [](const auto &started, const auto &done) {
                               started();
                               qfm::pollInCommand(done, 30000, 5);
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
