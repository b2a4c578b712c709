#pragma once

#include "core/MessageReporter.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

class QEventLoop;

namespace qfm {

class CancelState;

/// Keeps what a book's work shows, to be shown on the main thread when the
/// book's turn comes. Questions are never asked there; they get No.
class BookMessages : public MessageReporter {
public:
    void show(const QString &text, Kind kind) override { messages.append({text, kind}); }
    bool askOkCancel(const QString &) override { return false; }
    bool askYesNo(const QString &) override { return false; }

    /// Shows the kept messages through `reporter`, in order, and forgets them.
    void replay(MessageReporter &reporter);

    /// One of the kept messages reports an error: the work did not do all
    /// it should have, whatever its result says.
    bool reportsAnError() const;

    QList<QPair<QString, Kind>> messages;
};

/// One book of a run over many books. The main thread sets it up and ends
/// it; in between, when it has work, one worker thread does that work. A
/// book abandoned or not begun is destroyed on a worker thread, before the
/// run returns.
class BookTask {
public:
    virtual ~BookTask() = default;

    /// The book's work on a worker thread. Whatever it throws becomes the
    /// book's failure (`thrown`), so one book can never end the program.
    virtual void work() = 0;

    /// Set up so that no worker is needed (a book that failed on the main
    /// thread already, or that has nothing to do there).
    bool needsWorker = true;
    /// Set up when its setting up changed the book already (its pictures
    /// were made again): it can no longer be left as it was, so it begins
    /// and ends whole whatever stops the run, and is ended as a book that
    /// ran (see the rule of a stop).
    bool changedAtStart = false;
    /// Set by `work` when the book's failure ends the whole run: no book
    /// after it begins from then on.
    bool endsRun = false;
    /// Set by `work` when it stopped because `stopRequested` said so,
    /// leaving the book as it was: the book counts as not begun.
    bool abandoned = false;

    /// Whether the run has stopped before this book could end (a Cancel, or
    /// an earlier book that ended the run); `work` may ask it between its
    /// steps and leave the book as it was, so that a Cancel is served at
    /// once. Any thread may ask.
    bool stopRequested() const
    {
        return !changedAtStart && m_stopRequested && m_stopRequested();
    }

    /// Whether the run has stopped, also for a book its setting up changed
    /// already: such a book still ends whole, but a step that nothing else
    /// of it needs (its PDF) may be left out, so that a Cancel need not wait
    /// for it. Any thread may ask.
    bool runStopped() const { return m_stopRequested && m_stopRequested(); }

    /// What `work` threw, as a sentence; empty when it threw nothing.
    const QString &thrown() const { return m_thrown; }

private:
    friend class BookRunner;
    QString m_thrown;
    std::function<bool()> m_stopRequested;
};

/// Runs the books of a long operation (a regeneration, a web export) on the
/// program's work threads (`workThreads`, never Qt's global pool) and ends
/// each on the main thread in the order of the walk, so that messages and
/// the counts come as they would one book at a time.
///
/// The rule of a stop, so that what a run makes and says does not depend
/// on the number of cores:
/// - A book begins only when the runner hands it out, and the runner hands
///   out at most `2 * threads - 1` books beyond the last one ended.
/// - The run stops on a Cancel (the flag of `cancel`) and on a book whose
///   end says so (`finish` returns false, or its work set `endsRun`). From
///   then on no book begins: a worker reads the stop in the same step as it
///   takes a book (under the runner's lock), and a book handed out but not
///   begun is left as it is.
/// - The stop point is the book that ended the run, or on a Cancel the book
///   the main thread was waiting for (ended when it had begun and was not
///   abandoned). Books before it are ended; books after it that were
///   already under way are abandoned where their work allows (see
///   `BookTask::stopRequested`) or end whole on their threads. A book that
///   ended whole there has changed what it works on, so it is ended after
///   the others, in order (its `finish` no longer decides anything); the
///   rest are left as if they had never been handed out.
/// - A book its setting up changed already (`changedAtStart`) is under way
///   from then on: it begins whatever stops the run, its work is never told
///   to stop, and it is ended as one that ran whole.
/// - The runner returns only when no worker works on a book of the run.
///
/// Books end on their threads in any order; `onEnded` hears of each book that
/// will be ended as soon as its work is over (so a window can follow them),
/// always before its `finish`.
class BookRunner {
public:
    using Start = std::function<std::unique_ptr<BookTask>(qsizetype index)>;
    using Finish = std::function<bool(BookTask &task)>;
    using Ended = std::function<void(qsizetype index)>;

    /// `threads` books at most at once; the pool's size when 0.
    BookRunner(const CancelState &cancel, int threads);
    ~BookRunner();
    BookRunner(const BookRunner &) = delete;
    BookRunner &operator=(const BookRunner &) = delete;

    /// Runs books 0 to `count` - 1: `start` sets a book up on the main
    /// thread when its turn to be handed out comes, `finish` ends it there
    /// in order and says whether the run goes on. `onEnded`, when given, is
    /// called on the main thread once for every book that `finish` will
    /// end, in the order their work ends, before that book's `finish`; a
    /// book abandoned or never begun is not heard of. Returns the number
    /// of books ended (those ended after a stop included).
    qsizetype run(qsizetype count, const Start &start, const Finish &finish,
                  const Ended &onEnded = {});

    /// Whether the run stopped before its last book (Cancel, or a book
    /// that ended it).
    bool stopped() const { return m_stopAt.load() != kNoStop; }

private:
    struct Slot;
    static constexpr qsizetype kNoStop = std::numeric_limits<qsizetype>::max();

    void handOut(qsizetype index, std::unique_ptr<BookTask> task);
    void serve();
    /// Marks a book as not begun and hands its task over; under the lock.
    std::unique_ptr<BookTask> leave(qsizetype index);
    bool mayBegin(qsizetype index) const;
    void stopAt(qsizetype index);
    bool isDone(qsizetype index);
    void waitFor(qsizetype index);
    void wake();
    /// Tells `m_ended` of the books whose work ended since it last heard,
    /// and of book `index` (0 or more) that had no work; on the main thread.
    void tellEnded(qsizetype index = -1);

    const CancelState &m_cancel;
    const int m_threads;
    std::atomic<qsizetype> m_stopAt{kNoStop};
    /// The run has ended: nothing begins any more.
    std::atomic<bool> m_closing{false};

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::deque<qsizetype> m_queue;
    int m_servers = 0;
    /// The book the main thread waits for, -1 when none: the worker that
    /// ends it wakes the main thread.
    qsizetype m_awaited = -1;
    /// Books whose work ended, not yet told to `m_ended`.
    std::vector<qsizetype> m_endedSinceTold;
    Ended m_ended;
    std::condition_variable m_serversGone;

    /// Lives on the main thread; workers reach it by queued calls only.
    QObject m_waker;
    QEventLoop *m_loop = nullptr;
};

} // namespace qfm
