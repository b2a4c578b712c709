#include "platform/fs/FileRemover.h"

#include <QFile>

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace qfm {

namespace {

/// The queue and its thread, for the life of the process.
class Remover {
  public:
    Remover() = default;
    Remover(const Remover &) = delete;
    Remover &operator=(const Remover &) = delete;

    /// At the program's end, once the queue is empty.
    ~Remover()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(const QStringList &paths)
    {
        {
            const std::lock_guard lock(m_mutex);
            for (const QString &path : paths)
                m_queue.push_back(QFile::encodeName(path));
            // A thread of its own, never one of Qt's pool: Qt's painting
            // waits for a thread of that pool.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { serve(); });
        }
        m_wake.notify_one();
    }

  private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_closing; });
            if (m_queue.empty())
                return;
            const QByteArray path = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            ::unlink(path.constData());
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue;
    bool m_closing = false;
    std::thread m_thread;
};

Remover &remover()
{
    static Remover instance;
    return instance;
}

} // namespace

void FileRemover::remove(const QStringList &paths)
{
    if (!paths.isEmpty())
        remover().add(paths);
}

} // namespace qfm
