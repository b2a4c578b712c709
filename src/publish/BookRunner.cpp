#include "publish/BookRunner.h"

#include "core/CancelState.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WorkThreads.h"

#include <QEventLoop>

#include <algorithm>
#include <exception>

namespace qfm {

void BookMessages::replay(MessageReporter &reporter)
{
    for (const auto &[text, kind] : std::as_const(messages))
        reporter.show(text, kind);
    messages.clear();
}

bool BookMessages::reportsAnError() const
{
    return std::any_of(messages.cbegin(), messages.cend(),
                       [](const auto &message) { return message.second == Kind::Error; });
}

struct BookRunner::Slot {
    enum class State { HandedOut, Done, NotBegun };
    std::unique_ptr<BookTask> task;
    State state = State::HandedOut;
    /// Its work ran to its end on a worker: the book may have changed.
    bool worked = false;
    /// `ended` has heard of it.
    bool told = false;
};

BookRunner::BookRunner(const CancelState &cancel, int threads)
    : m_cancel(cancel),
      m_threads(std::max(1, threads > 0 ? threads : workThreads().maxThreadCount()))
{
}

BookRunner::~BookRunner() = default;

qsizetype BookRunner::run(qsizetype count, const Start &start, const Finish &finish,
                          const Ended &onEnded)
{
    m_ended = onEnded;
    // Enough books ahead that no thread runs dry while the main thread
    // ends one, and no more: every book handed out may begin.
    const qsizetype window = 2 * qsizetype(m_threads) - 1;
    qsizetype handed = 0;
    qsizetype ended = 0;
    while (ended < count) {
        while (!stopped() && !m_cancel.CancelFlag() && handed < count && handed - ended < window) {
            handOut(handed, start(handed));
            ++handed;
        }
        if (ended == handed)
            break;
        waitFor(ended);
        // A Cancel given meanwhile: the book waited for ends the run.
        if (m_cancel.CancelFlag())
            stopAt(ended);
        std::unique_ptr<BookTask> task;
        {
            const std::lock_guard lock(m_mutex);
            Slot &slot = *m_slots[std::size_t(ended)];
            if (slot.state == Slot::State::NotBegun)
                break;
            task = std::move(slot.task);
        }
        tellEnded(ended);
        const bool goOn = finish(*task);
        ++ended;
        if (!goOn || task->endsRun)
            stopAt(ended - 1);
        task.reset();
        // A book after this one may have ended the run on its thread; the
        // books before it are still ended.
        if (m_stopAt.load() < ended)
            break;
        yieldInLongOperation();
        if (m_cancel.CancelFlag()) {
            stopAt(ended - 1);
            break;
        }
    }

    // Nothing begins any more; books under way end whole before the run's
    // state they use goes away. One that ran to its end has changed its
    // files: it is ended too, so that the run reports every book it changed.
    m_closing = true;
    for (qsizetype index = ended; index < handed; ++index) {
        waitFor(index);
        std::unique_ptr<BookTask> task;
        {
            const std::lock_guard lock(m_mutex);
            Slot &slot = *m_slots[std::size_t(index)];
            if (slot.worked)
                task = std::move(slot.task);
        }
        if (task) {
            tellEnded(index);
            (void)finish(*task);
            ++ended;
        }
    }
    std::unique_lock lock(m_mutex);
    m_serversGone.wait(lock, [this] { return m_servers == 0; });
    m_slots.clear();
    m_endedSinceTold.clear();
    m_ended = nullptr;
    return ended;
}

void BookRunner::handOut(qsizetype index, std::unique_ptr<BookTask> task)
{
    const std::lock_guard lock(m_mutex);
    auto slot = std::make_unique<Slot>();
    const bool needsWorker = task->needsWorker;
    task->m_stopRequested = [this, index] { return !mayBegin(index); };
    slot->task = std::move(task);
    if (!needsWorker) {
        slot->state = Slot::State::Done;
        slot->worked = slot->task->changedAtStart;
    }
    m_slots.push_back(std::move(slot));
    if (!needsWorker)
        return;
    m_queue.push_back(index);
    if (m_servers < m_threads) {
        ++m_servers;
        // A server leaves the pool when the queue is empty, so that picture
        // work on the same pool is never kept waiting by idle servers.
        workThreads().start([this] { serve(); });
    }
}

void BookRunner::serve()
{
    for (;;) {
        qsizetype index = 0;
        BookTask *task = nullptr;
        std::unique_ptr<BookTask> notBegun;
        {
            // Taking a book and reading the stop are one step: a book taken
            // before a stop begins, one taken after it does not, whichever
            // thread gets on first.
            const std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                --m_servers;
                m_serversGone.notify_all();
                return;
            }
            index = m_queue.front();
            m_queue.pop_front();
            BookTask *queued = m_slots[std::size_t(index)]->task.get();
            if (queued->changedAtStart || mayBegin(index))
                task = queued;
            else
                notBegun = leave(index);
        }
        if (task) {
            try {
                task->work();
            } catch (const std::exception &error) {
                task->m_thrown = QString::fromLocal8Bit(error.what());
            } catch (...) {
                task->m_thrown = QStringLiteral("An unexpected error occurred.");
            }
            if (task->endsRun)
                stopAt(index);
        }
        bool awaited = false;
        bool tell = false;
        {
            const std::lock_guard lock(m_mutex);
            if (task && task->abandoned)
                notBegun = leave(index);
            else if (task) {
                m_slots[std::size_t(index)]->state = Slot::State::Done;
                m_slots[std::size_t(index)]->worked = true;
                // One call serves all the books that end before the main
                // thread gets to it.
                tell = m_ended && m_endedSinceTold.empty();
                m_endedSinceTold.push_back(index);
            }
            awaited = index == m_awaited;
        }
        if (tell)
            QMetaObject::invokeMethod(
                &m_waker, [this] { tellEnded(); }, Qt::QueuedConnection);
        // A book that is never ended goes here, on its own thread, beside
        // the others: a Cancel would otherwise wait while the main thread
        // lets them go one after another.
        notBegun.reset();
        // Only the book the main thread waits for wakes it; it finds the
        // others done when their turn comes.
        if (awaited)
            wake();
    }
}

std::unique_ptr<BookTask> BookRunner::leave(qsizetype index)
{
    Slot &slot = *m_slots[std::size_t(index)];
    slot.state = Slot::State::NotBegun;
    return std::move(slot.task);
}

bool BookRunner::mayBegin(qsizetype index) const
{
    return !m_closing && !m_cancel.CancelFlag() && index <= m_stopAt.load();
}

void BookRunner::stopAt(qsizetype index)
{
    qsizetype current = m_stopAt.load();
    while (index < current && !m_stopAt.compare_exchange_weak(current, index)) {
    }
}

bool BookRunner::isDone(qsizetype index)
{
    const std::lock_guard lock(m_mutex);
    const bool done = m_slots[std::size_t(index)]->state != Slot::State::HandedOut;
    m_awaited = done ? -1 : index;
    return done;
}

void BookRunner::waitFor(qsizetype index)
{
    while (!isDone(index)) {
        QEventLoop loop;
        m_loop = &loop;
        // A worker that ended meanwhile has already called; its call found
        // no loop, and the check above or this one sees its book done.
        if (!isDone(index))
            waitInLongOperation(loop);
        m_loop = nullptr;
    }
}

void BookRunner::tellEnded(qsizetype index)
{
    std::vector<qsizetype> indexes;
    {
        const std::lock_guard lock(m_mutex);
        indexes.swap(m_endedSinceTold);
        if (index >= 0)
            indexes.push_back(index);
        std::erase_if(indexes, [this](qsizetype book) {
            // Told already, or ended before the slots went at the run's end.
            if (std::size_t(book) >= m_slots.size() || m_slots[std::size_t(book)]->told)
                return true;
            m_slots[std::size_t(book)]->told = true;
            return false;
        });
    }
    if (m_ended) {
        for (const qsizetype book : indexes)
            m_ended(book);
    }
}

void BookRunner::wake()
{
    QMetaObject::invokeMethod(
        &m_waker,
        [this] {
            if (m_loop)
                m_loop->quit();
        },
        Qt::QueuedConnection);
}

} // namespace qfm
