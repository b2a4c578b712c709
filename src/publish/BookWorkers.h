#pragma once

#include "core/MessageReporter.h"

#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace qfm {

struct AppState;

/// Copies the program state a book's publishing reads, for a book worked
/// on by another thread: everything but the configuration file, which
/// publishing never touches.
void CopyBookState(const AppState &from, AppState &to);

/// Keeps what a book's work shows, to be shown on the main thread when the
/// book's turn comes. Questions are never asked there; they get No.
class BookMessages : public MessageReporter {
public:
    void show(const QString &text, Kind kind) override { messages.append({text, kind}); }
    bool askOkCancel(const QString &) override { return false; }
    bool askYesNo(const QString &) override { return false; }

    /// Shows the kept messages through `reporter`, in order, and forgets them.
    void replay(MessageReporter &reporter);

    QList<QPair<QString, Kind>> messages;
};

/// A piece of work for one book, done on a worker thread.
class BookTask {
public:
    virtual ~BookTask() = default;
    virtual void work() = 0;
};

/// Worker threads that work on the books handed to them, for a run that
/// finishes the books on the main thread in its own order. A task belongs
/// to its worker from the moment it is taken until it is finished; the
/// main thread reads its results only after `wait` said so.
class BookWorkers {
public:
    /// `count` threads; the number of cores when 0.
    explicit BookWorkers(int count);
    ~BookWorkers();
    BookWorkers(const BookWorkers &) = delete;
    BookWorkers &operator=(const BookWorkers &) = delete;

    /// The threads' number.
    int size() const { return int(m_threads.size()); }

    void submit(BookTask *task);
    /// A task that needs no worker counts as finished at once.
    void markFinished(BookTask *task);
    /// Waits until the task is finished, serving the main thread's events
    /// meanwhile, so that a progress window's Cancel stays clickable.
    void wait(BookTask *task);

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<BookTask *> m_queue;
    std::set<BookTask *> m_finished;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

} // namespace qfm
