/*
 * Gives books worked on other threads their own copy of the program state, replays their kept
 * messages, and runs a fixed set of worker threads that take tasks from one queue. All shared
 * state (queue, finished set, closing flag) sits under one mutex. The main thread calls `submit`
 * (or `markFinished` for a task that needs no worker) and later `wait` for that same task, which
 * returns once the task's pointer is in the finished set and removes it from there.
 */
#include "publish/BookWorkers.h"

#include "core/AppState.h"
#include "platform/base/CommandWait.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace qfm {

void CopyBookState(const AppState &from, AppState &to)
{
    to.AppTitle = from.AppTitle;
    to.AppName = from.AppName;
    to.ConfigFileName = from.ConfigFileName;
    to.LibraryFolderName = from.LibraryFolderName;
    to.ShelfFilesFolderName = from.ShelfFilesFolderName;
    to.ProgramFolder = from.ProgramFolder;
    to.ShelfFilesPath = from.ShelfFilesPath;
    to.MainShelfName = from.MainShelfName;
    to.PageView = from.PageView;
    to.MainForm = from.MainForm;
    to.reporter = from.reporter;
    to.Bookshelves = from.Bookshelves;
    to.LangTexts = from.LangTexts;
    to.CopyrightTexts = from.CopyrightTexts;
    to.VidDisplay = from.VidDisplay;
    to.sed = from.sed;
    to.settings = from.settings;
    to.cancel = from.cancel;
    to.IsOnline = from.IsOnline;
    to.RegenPictures = from.RegenPictures;
    to.MakePDFs = from.MakePDFs;
    to.OptSnapNext = from.OptSnapNext;
    to.OptTop = from.OptTop;
    to.OptArea = from.OptArea;
    to.NavMode = from.NavMode;
    to.SlidePageCount = from.SlidePageCount;
    to.NumArrowDir = from.NumArrowDir;
    to.RotateArrow = from.RotateArrow;
    to.ArrowColor = from.ArrowColor;
    to.ArrowLeft = from.ArrowLeft;
    to.ArrowTop = from.ArrowTop;
}

void BookMessages::replay(MessageReporter &reporter)
{
    for (const auto &[text, kind] : std::as_const(messages))
        reporter.show(text, kind);
    messages.clear();
}

BookWorkers::BookWorkers(int count)
{
    // A count of 0 or less takes the core count, and `max` keeps at least one thread; for example,
    // 0 on an eight-core machine gives 8 threads.
    const int threads = std::max(1, count > 0 ? count : QThread::idealThreadCount());
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { serve(); });
}

BookWorkers::~BookWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, so a worker between checking its condition and sleeping cannot miss
        // the wake-up.
        m_closing = true;
    }
    m_wake.notify_all();
    // `serve` returns only once the queue is empty, so tasks still queued are worked before each
    // join returns.
    for (std::thread &thread : m_threads)
        thread.join();
}

void BookWorkers::submit(BookTask *task)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(task);
    }
    m_wake.notify_one();
}

void BookWorkers::markFinished(BookTask *task)
{
    const std::lock_guard lock(m_mutex);
    m_finished.insert(task);
}

void BookWorkers::wait(BookTask *task)
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // The condition is checked before any sleep, so a task already finished (or marked
            // finished) returns at once; erasing it lets the same pointer be submitted again.
            if (m_done.wait_for(lock, std::chrono::milliseconds(20),
                                [&] { return m_finished.contains(task); })) {
                m_finished.erase(task);
                return;
            }
        }
        // The lock is released before yielding, so workers can record finished tasks while the
        // main thread serves its events.
        yieldInLongOperation();
    }
}

void BookWorkers::serve()
{
    for (;;) {
        BookTask *task = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            task = m_queue.front();
            m_queue.pop_front();
        }
        // The work runs outside the lock, so the threads work in parallel; the task is not touched
        // by the main thread until it is in the finished set.
        task->work();
        {
            const std::lock_guard lock(m_mutex);
            m_finished.insert(task);
        }
        // Several tasks may be awaited in turn, and each waiter checks its own task, so all are
        // woken.
        m_done.notify_all();
    }
}

} // namespace qfm
