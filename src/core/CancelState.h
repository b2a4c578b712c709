#pragma once

#include "core/AfterWork.h"

#include <atomic>
#include <memory>

namespace qfm {

/// The program-wide cancel request of long operations, and the guard that
/// keeps a second long operation from starting while one runs and yields.
class CancelState {
public:
    /// Held for the length of a long operation; ends it when destroyed.
    class Operation {
    public:
        explicit Operation(CancelState &state) : m_state(state) {}
        ~Operation() { m_state.m_running = false; }
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

    private:
        CancelState &m_state;
    };

    /// Starts a long operation with the flag cleared; null while another
    /// runs. Work an operation left behind it (`afterWork`) ends first: the
    /// new one waits for it inside its command.
    std::unique_ptr<Operation> begin();

    /// What the last long operation left to go on after its window.
    AfterWork &afterWork() { return m_afterWork; }

    bool CancelFlag() const { return m_flag; }
    /// A Cancel button, or the close box of a progress window.
    void cancel() { m_flag = true; }
    /// Clears the flag (a progress or list window that loads).
    void clear() { m_flag = false; }
    /// Activation of the main window: clears the flag unless an operation
    /// runs, so that a Cancel given during it is not lost.
    void mainWindowActivated();

    bool isRunning() const { return m_running; }

private:
    // Read by the workers of a long operation when they take a book.
    std::atomic<bool> m_flag{false};
    bool m_running = false;
    AfterWork m_afterWork;
};

} // namespace qfm
