#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <functional>
#include <thread>

namespace qfm {

// The program's one rule for waits inside a command.
//
// A command that has to wait (for the editor page's answer, a window's load,
// a worker thread, the X server) keeps serving timers, network and paint
// events, but never the user's keys and clicks: those stay queued and arrive
// after the command has ended. So a second click, a held key or a queued
// shortcut can never start another command inside the first one.
//
// The only waits that take user input are the yields of a long operation
// with a progress window, between its steps (between the books of a
// regeneration, a web export or the shelf PDF, the pages of a print job,
// the files of picture work): its Cancel and close box must stay
// clickable. The publishing steps within a book follow the rule above. `CancelState::begin()`
// keeps a second long operation from starting meanwhile. The start-up splash,
// which a key press closes, waits with input too; no command runs yet then.

/// The flags of every wait made inside a command.
inline constexpr QEventLoop::ProcessEventsFlags kCommandWaitFlags = QEventLoop::ExcludeUserInputEvents;

namespace detail {

// The toolkit sets aside the keys and clicks it reads during such a wait and
// hands them out on its next pass that takes input; but its X11 event loop
// makes that pass only when something wakes it, a new event from the X
// server or a posted one. A key pressed during a command could sit there
// until the mouse next moves. A wake after each wait makes the first pass
// after the command serve it.
inline void serveSetAsideInput()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

} // namespace detail

/// One yield inside a command: everything but the user's input is served.
inline void yieldInCommand()
{
    QCoreApplication::processEvents(kCommandWaitFlags);
    detail::serveSetAsideInput();
}

/// Runs `loop` until it quits, serving everything but the user's input.
inline int waitInCommand(QEventLoop &loop)
{
    const int result = loop.exec(kCommandWaitFlags);
    detail::serveSetAsideInput();
    return result;
}

namespace detail {

inline void pause(int ms, QEventLoop::ProcessEventsFlags flags)
{
    QEventLoop loop;
    // Precise: a coarse timer, which Qt picks for longer waits, may end
    // them early.
    QTimer::singleShot(std::max(ms, 0), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(flags);
}

/// Runs `work` on a thread of its own while `wait` serves the calling
/// thread; whatever `work` throws is thrown here once it has ended. Never a
/// thread of Qt's pools: Qt's painting waits for those.
inline void runOnOwnThread(const std::function<void()> &work, int (*wait)(QEventLoop &))
{
    QEventLoop loop;
    std::exception_ptr thrown;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        // Queued: the loop may not have begun yet, and it lives on the
        // waiting thread.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    wait(loop);
    worker.join();
    if (thrown)
        std::rethrow_exception(thrown);
}

} // namespace detail

/// Runs `work` on a thread of its own and waits for it inside a command:
/// the window repaints and timers fire meanwhile, the user's keys and
/// clicks wait for the command's end. `work` touches no window and shows
/// nothing; what it has to say is kept and shown once this returns.
inline void runInCommand(const std::function<void()> &work)
{
    detail::runOnOwnThread(work, waitInCommand);
}

/// A pause of `ms` milliseconds inside a command (a capture's delay).
inline void pauseInCommand(int ms)
{
    detail::pause(ms, kCommandWaitFlags);
    detail::serveSetAsideInput();
}

/// Waits inside a command until `done` holds, for a state that sends the
/// program no signal of its own (another program's windows on the X
/// server): `done` is asked at once and then again every `everyMs`
/// milliseconds, serving everything but the user's input in between.
/// False when it still does not hold after `timeoutMs`.
inline bool pollInCommand(const std::function<bool()> &done, int timeoutMs, int everyMs)
{
    QDeadlineTimer deadline(std::max(timeoutMs, 0), Qt::PreciseTimer);
    bool held = done();
    while (!held && !deadline.hasExpired()) {
        detail::pause(int(std::min<qint64>(everyMs, deadline.remainingTime())), kCommandWaitFlags);
        held = done();
    }
    detail::serveSetAsideInput();
    return held;
}

/// One yield between the steps of a long operation (between the books of a
/// regeneration or a web export, the pages of a print job, the pictures of
/// picture work). Its progress window, the only window that takes input
/// while it runs, keeps its Cancel and close box; the guard of
/// `CancelState::begin()` keeps any other long operation from starting.
inline void yieldInLongOperation()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

/// Runs `loop` until it quits between the steps of a long operation (the
/// wait for a worker thread's result), with the input rule of
/// `yieldInLongOperation`.
inline int waitInLongOperation(QEventLoop &loop)
{
    return loop.exec(QEventLoop::AllEvents);
}

/// Runs `work` on a thread of its own and waits for it between the steps
/// of a long operation, with the input rule of `yieldInLongOperation`: its
/// Cancel stays clickable, and `work` is to watch the cancel flag.
inline void runInLongOperation(const std::function<void()> &work)
{
    detail::runOnOwnThread(work, waitInLongOperation);
}

/// One yield of the start-up, while the splash is up and before the main
/// window takes commands: a key press on the splash closes it.
inline void yieldAtStartup()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

/// The start-up's pause of `ms` milliseconds with the splash up, with the
/// input rule of `yieldAtStartup`.
inline void pauseAtStartup(int ms)
{
    detail::pause(ms, QEventLoop::AllEvents);
}

} // namespace qfm
