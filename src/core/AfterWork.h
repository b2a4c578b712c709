#pragma once

#include <functional>
#include <memory>

namespace qfm {

/// Work that a long operation leaves to go on after its window has ended
/// (the contents of a shelf whose regeneration was cancelled), on a thread
/// of the program's own (`workThreads`), while the author goes on. One at a
/// time. Whatever would write what it writes waits for it first (`wait`,
/// which the long-operation guard calls); the program's close stops it
/// (`stop`), which the work reads between its steps and answers by leaving
/// what it writes as it was.
class AfterWork {
  public:
    /// Asked by the work between its steps: true once it is to stop.
    using Stopped = std::function<bool()>;
    using Work = std::function<void(const Stopped &stopped)>;

    AfterWork();
    /// Stops the work and waits for its end.
    ~AfterWork();
    AfterWork(const AfterWork &) = delete;
    AfterWork &operator=(const AfterWork &) = delete;

    /// Starts `work` once the work before it has ended. `ended` runs on the
    /// main thread when it has ended (at the first pass of the event loop
    /// after, or in `wait`), unless it was stopped.
    void start(Work work, std::function<void()> ended);
    /// Whether work has been started and its end not yet taken in.
    bool running() const;
    /// Waits inside a command (`waitInCommand`: the windows paint, the
    /// user's input waits) until the work has ended and its `ended` has run.
    void wait();
    /// Asks the work to stop at its next step, without waiting.
    void requestStop();
    /// Asks the work to stop and waits for its end as `wait` does (without
    /// an application, by blocking): the program's close. Its `ended` does
    /// not run.
    void stop();

  private:
    struct Run;
    std::shared_ptr<Run> m_run;
};

} // namespace qfm
