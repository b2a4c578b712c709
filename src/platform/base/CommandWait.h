#pragma once

#include <QCoreApplication>
#include <QEventLoop>

namespace qfm {

// The program's one rule for waits inside a command.
//
// A command that has to wait (for the editor page's answer, a window's load,
// a worker thread, the X server) keeps serving timers, network and paint
// events, but never the user's keys and clicks: those stay queued and arrive
// after the command has ended. So a second click, a held key or a queued
// shortcut can never start another command inside the first one.
//
// The only waits that take user input are those of a long operation with a
// progress window (its Cancel must be clickable); `CancelState::begin()`
// keeps a second long operation from starting meanwhile, and the windows
// behind the progress window are disabled while it runs.

/// The flags of every wait made inside a command.
inline constexpr QEventLoop::ProcessEventsFlags kCommandWaitFlags = QEventLoop::ExcludeUserInputEvents;

/// One yield inside a command: everything but the user's input is served.
inline void yieldInCommand()
{
    QCoreApplication::processEvents(kCommandWaitFlags);
}

/// Runs `loop` until it quits, serving everything but the user's input.
inline int waitInCommand(QEventLoop &loop)
{
    return loop.exec(kCommandWaitFlags);
}

} // namespace qfm
