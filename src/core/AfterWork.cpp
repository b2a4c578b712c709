#include "core/AfterWork.h"

#include "platform/base/CommandWait.h"
#include "platform/base/WorkThreads.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace qfm {

struct AfterWork::Run {
    std::atomic<bool> stopRequested{false};
    std::mutex mutex;
    std::condition_variable endedCondition;
    bool done = false;
    /// The loops of the `wait`s on the main thread (one inside another when
    /// a wait serves what waits too), told when the work ends.
    std::vector<QEventLoop *> waiting;
    /// Main thread only: the end has been taken in (or given up at a stop).
    bool taken = false;
    std::function<void()> ended;

    bool isDone()
    {
        const std::lock_guard lock(mutex);
        return done;
    }

    /// On the main thread, once: what the work has to say.
    void takeEnd()
    {
        if (taken)
            return;
        taken = true;
        if (ended)
            ended();
        ended = nullptr;
    }
};

AfterWork::AfterWork() = default;

AfterWork::~AfterWork()
{
    stop();
}

void AfterWork::start(Work work, std::function<void()> ended)
{
    wait();
    auto run = std::make_shared<Run>();
    run->ended = std::move(ended);
    m_run = run;
    workThreads().start([run, work = std::move(work)] {
        try {
            work([&run] { return run->stopRequested.load(); });
        } catch (...) {
            // Work that throws has ended all the same; what it wrote was
            // written whole or not at all.
        }
        {
            const std::lock_guard lock(run->mutex);
            run->done = true;
            for (QEventLoop *loop : run->waiting)
                QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        run->endedCondition.notify_all();
        // Its end is taken in on the main thread, also when nobody waits.
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [run] { run->takeEnd(); }, Qt::QueuedConnection);
    });
}

bool AfterWork::running() const
{
    return m_run && !m_run->taken;
}

void AfterWork::wait()
{
    const std::shared_ptr<Run> run = m_run;
    if (!run)
        return;
    if (!run->taken) {
        QEventLoop loop;
        bool ended = false;
        {
            const std::lock_guard lock(run->mutex);
            ended = run->done;
            if (!ended)
                run->waiting.push_back(&loop);
        }
        if (!ended) {
            waitInCommand(loop);
            const std::lock_guard lock(run->mutex);
            std::erase(run->waiting, &loop);
        }
        run->takeEnd();
    }
    if (m_run == run)
        m_run.reset();
}

void AfterWork::requestStop()
{
    if (m_run)
        m_run->stopRequested = true;
}

void AfterWork::stop()
{
    if (!m_run)
        return;
    m_run->stopRequested = true;
    // What it would have shown is of no use once the program closes.
    m_run->ended = nullptr;
    // The program's close waits as every command does, the windows
    // painting; without a loop to serve (the state outliving the
    // application), the thread simply waits.
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && application->thread() == QThread::currentThread()) {
        wait();
        return;
    }
    const std::shared_ptr<Run> run = std::move(m_run);
    std::unique_lock lock(run->mutex);
    run->endedCondition.wait(lock, [&run] { return run->done; });
    lock.unlock();
    run->taken = true;
}

} // namespace qfm
