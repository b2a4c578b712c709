#pragma once

#include "platform/base/Allocator.h"
#include "platform/base/Status.h"

#include <QCoreApplication>
#include <QSize>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace qfm {

/// The memory that work on untrusted content (a shelf's templates, its
/// pictures) may hold at once in the whole process. Each piece of such work
/// reserves what it may take before it begins and gives it back when it
/// ends, so that however many threads work at once the sum stays within the
/// total: a budget per piece alone would let eight threads take eight times
/// as much.
///
/// A piece larger than the whole total fails at once. One that would fit
/// once others give theirs back waits for them, unless its thread holds a
/// reservation already: two threads that each held part and waited for
/// more would wait for ever, so such a thread fails instead. A waiter holds
/// nothing, and holders never wait on the budget. Nor does the main thread:
/// a wait there would stop the windows' painting outside the program's one
/// rule for waits (`CommandWait.h`), so a piece there that does not fit
/// fails as a holder's does.
class MemoryBudget {
  public:
    /// The most the process's total may be: what the largest template's
    /// budget (`XsltTransform::kMostMemoryBudget`) needs beside a picture of
    /// 16384 pixels square, and room for a template of the least budget on
    /// each of eleven threads at once. A smaller machine gets less (see
    /// `totalFor`).
    static constexpr qint64 kProcessTotal = qint64(3) << 30;

    /// The memory the process may count on: what the machine has, and the
    /// limit of the control group it runs in (a container, a service with
    /// a memory limit). 0 where it is not known or there is none.
    struct MachineMemory {
        qint64 installed = 0;
        qint64 groupLimit = 0;
    };

    /// The total of a process on a machine with `memory`: half of the
    /// smaller of what the machine has and what its control group may hold,
    /// and at most `kProcessTotal`. The budget counts only the work on a
    /// shelf's content; the program's windows, the web engine's page
    /// processes (a few hundred MB each), the desktop and the system live
    /// beside it, so a budget of the whole memory would reach swap or the
    /// out-of-memory killer before it said no, where half of it leaves them
    /// room on a machine of 4 GB. Nothing known gives `kProcessTotal`.
    static qint64 totalFor(const MachineMemory &memory);

    /// The machine's memory as `/proc/meminfo` says, and the least limit
    /// of the process's control group and the groups above it (version 2's
    /// `memory.max`, version 1's `memory.limit_in_bytes`), read under
    /// `root` (a test gives a folder of its own).
    static MachineMemory readMachineMemory(const QString &root = QStringLiteral("/"));

    /// The budget of the process, its total fitted to the machine
    /// (`totalFor`) when first asked for.
    static MemoryBudget &process();

    explicit MemoryBudget(qint64 total) : m_total(total) {}
    MemoryBudget(const MemoryBudget &) = delete;
    MemoryBudget &operator=(const MemoryBudget &) = delete;

    qint64 total() const
    {
        const std::lock_guard lock(m_mutex);
        return m_total;
    }
    /// Sets the total (tests run with a small one); waiters look again.
    void setTotal(qint64 total)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_total = total;
        }
        m_released.notify_all();
    }
    /// What is reserved now.
    qint64 reserved() const
    {
        const std::lock_guard lock(m_mutex);
        return m_reserved;
    }
    /// How many reservations wait for memory now.
    int waiting() const
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }

    /// A reservation at least this large gives its freed memory back to the
    /// system as it ends, whether or not other work waits.
    static constexpr qint64 kGiveBackFrom = qint64(32) << 20;

    /// Bytes of the budget held until it ends or is given back.
    class Reservation {
      public:
        Reservation() = default;
        ~Reservation() { release(); }
        Reservation(const Reservation &) = delete;
        Reservation &operator=(const Reservation &) = delete;

        qint64 bytes() const { return m_bytes; }
        void release()
        {
            if (m_budget) {
                // What the work freed is in the system's hands before the
                // next work it made wait begins, not only in this thread's
                // allocator; the work ends on the thread that reserved. A
                // small piece nobody waits for is left to the allocator: the
                // call walks the thread's whole heap.
                if (m_bytes >= kGiveBackFrom || (m_bytes > 0 && m_budget->waiting() > 0))
                    giveBackFreedMemory();
                m_budget->giveBack(m_bytes, *m_heldBy);
            }
            m_budget = nullptr;
            m_bytes = 0;
            m_heldBy.reset();
        }

      private:
        friend class MemoryBudget;
        MemoryBudget *m_budget = nullptr;
        qint64 m_bytes = 0;
        /// The count of the thread that reserved: a reservation given back
        /// on another thread, or after that thread ended, lowers that count.
        std::shared_ptr<std::atomic<int>> m_heldBy;
    };

    /// Reserves `bytes` into `into` (which gives back what it held first)
    /// for `what`, a name the failure shows: at once when they fit, after
    /// the others that hold the budget gave back enough when they would
    /// fit then (see the class), asking `stop` every so often meanwhile.
    /// Fails naming `what` when the bytes are more than the total, or when
    /// `stop` answers true first.
    Status reserve(qint64 bytes, Reservation &into, const QString &what,
                   const std::function<bool()> &stop = {})
    {
        into.release();
        bytes = std::max<qint64>(bytes, 0);
        std::unique_lock lock(m_mutex);
        const auto tooLarge = [&] {
            return Status::failure(
                QStringLiteral("%1 would take %2 MB of memory, more than the %3 MB that work on a "
                               "shelf may hold at once.")
                    .arg(what)
                    .arg((bytes + (1 << 20) - 1) >> 20)
                    .arg(m_total >> 20));
        };
        // No bytes always fit, even under a total set below what is held.
        while (bytes > 0 && m_reserved + bytes > m_total) {
            if (bytes > m_total)
                return tooLarge();
            if (*heldHere() > 0 || onMainThread())
                return Status::failure(
                    QStringLiteral("%1 would take %2 MB of memory, more than is left of the %3 MB "
                                   "that work on a shelf may hold at once.")
                        .arg(what)
                        .arg((bytes + (1 << 20) - 1) >> 20)
                        .arg(m_total >> 20));
            if (stop) {
                // The stop is the caller's, and may take its own locks or
                // take its time: asked outside the budget's lock, which
                // every reservation and every release of every thread waits
                // for meanwhile.
                lock.unlock();
                const bool stopped = stop();
                lock.lock();
                if (stopped)
                    return Status::failure(
                        QStringLiteral("%1 was stopped on request while it waited for memory.")
                            .arg(what));
                // Memory given back while the lock was left is not waited
                // for again.
                if (m_reserved + bytes <= m_total)
                    break;
            }
            // Woken when memory is given back; the stop is asked now and then.
            ++m_waiting;
            m_released.wait_for(lock, std::chrono::milliseconds(100));
            --m_waiting;
        }
        m_reserved += bytes;
        into.m_heldBy = heldHere();
        ++*into.m_heldBy;
        into.m_budget = this;
        into.m_bytes = bytes;
        return Status::success();
    }

    /// What reading a picture of `size` takes: every picture is read at
    /// four bytes a pixel at least, more when its format says so.
    static qint64 pictureBytes(QSize size, int bitsPerPixel = 32)
    {
        if (!size.isValid())
            return 0;
        return qint64(size.width()) * size.height() * (std::max(bitsPerPixel, 32) / 8);
    }

  private:
    void giveBack(qint64 bytes, std::atomic<int> &heldBy)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_reserved -= bytes;
        }
        --heldBy;
        m_released.notify_all();
    }

    /// The reservations the calling thread holds, of any budget.
    static const std::shared_ptr<std::atomic<int>> &heldHere()
    {
        thread_local const auto held = std::make_shared<std::atomic<int>>(0);
        return held;
    }

    static bool onMainThread()
    {
        const QCoreApplication *application = QCoreApplication::instance();
        return application && QThread::currentThread() == application->thread();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    qint64 m_total;
    qint64 m_reserved = 0;
    int m_waiting = 0;
};

} // namespace qfm
