// A named pipe in the place of a file, holding whoever reads it for as long
// as a test needs.
#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qfm::test {

/// Puts a named pipe in the place of the file `path` and holds whoever
/// opens it to read until `release`: then a thread of the test feeds the
/// reader the file's bytes, puts the file back in the pipe's place (later
/// readers find the file) and ends the read. It feeds the reader by itself
/// after `bound`, so that a program that reads the pipe on its main thread,
/// where the test's own checks would run, cannot hold the test for ever.
class PipeGate {
  public:
    PipeGate(const QString &path, const QString &spare, std::chrono::seconds bound)
        : m_path(QFile::encodeName(path)), m_spare(QFile::encodeName(spare)), m_bound(bound)
    {
        if (::rename(m_path.constData(), m_spare.constData()) != 0 ||
            ::mkfifo(m_path.constData(), 0600) != 0)
            return;
        m_bytes = readFile(spare);
        m_ready = true;
        m_feeder = std::thread([this] { feed(); });
    }

    ~PipeGate()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
        // A feeder that no reader came to waits in its open: a reader of
        // our own lets it go, and it feeds nothing.
        m_abandoned = true;
        if (m_feeder.joinable() && !m_opened) {
            const int reader = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
            m_feeder.join();
            if (reader >= 0)
                ::close(reader);
        } else if (m_feeder.joinable()) {
            m_feeder.join();
        }
    }

    PipeGate(const PipeGate &) = delete;
    PipeGate &operator=(const PipeGate &) = delete;

    bool isReady() const { return m_ready; }
    /// A reader has opened the pipe and waits for its bytes.
    bool holdsReader() const { return m_opened && !m_fed; }
    /// The reader has been fed and the file is back.
    bool fed() const { return m_fed; }

    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

  private:
    void feed()
    {
        // Blocks until a reader opens the pipe.
        const int writer = ::open(m_path.constData(), O_WRONLY);
        if (writer < 0)
            return;
        m_opened = true;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, m_bound, [this] { return m_released; });
        }
        qsizetype written = 0;
        while (!m_abandoned && written < m_bytes.size()) {
            const ssize_t n = ::write(writer, m_bytes.constData() + written,
                                      std::size_t(m_bytes.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        // The file back before the read ends: whatever reads it next finds
        // the file, not the pipe.
        (void)::rename(m_spare.constData(), m_path.constData());
        m_fed = true;
        ::close(writer);
    }

    const QByteArray m_path;
    const QByteArray m_spare;
    const std::chrono::seconds m_bound;
    QByteArray m_bytes;
    bool m_ready = false;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_fed{false};
    std::atomic<bool> m_abandoned{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::thread m_feeder;
};

} // namespace qfm::test
