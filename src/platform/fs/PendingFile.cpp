#include "platform/fs/PendingFile.h"

#include "platform/fs/FileErrors.h"
#include "platform/fs/Leftovers.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qfm::FileSys {

// Straight system calls: a run writes thousands of pages, and Qt's file
// classes ask the file system about a file several times each; and
// `QSaveFile` writes through a link into the file it points to.

namespace {

/// Six letters and digits, as `mkstemp` would put in place of "XXXXXX",
/// which is what tells the program's temporary files (`leftoverNames`).
QByteArray randomSuffix()
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char &letter : suffix)
        letter = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return suffix;
}

} // namespace

PendingFile::PendingFile(QString path) : m_path(std::move(path)) {}

PendingFile::~PendingFile()
{
    drop();
}

Status PendingFile::open()
{
    const QByteArray target = QFile::encodeName(m_path);
    struct stat existing {};
    // The entry itself, not what a link points to: a link is replaced,
    // and the file behind it keeps its bytes and its permissions.
    const bool exists = ::lstat(target.constData(), &existing) == 0;
    m_replaces = exists;
    if (exists && S_ISDIR(existing.st_mode))
        return cannotWrite(m_path, QStringLiteral("a folder has this name."));
    // A replaced file keeps its permissions; a new one gets those the
    // user's umask (or the folder's default ACL) gives any new file.
    m_keepsMode = exists && S_ISREG(existing.st_mode);
    m_mode = existing.st_mode & 07777;
    // Hidden, so that a listing of the folder never shows it as a page;
    // beside the target, so that the rename stays on one file system;
    // named with this process, so that one left by a process that ended
    // mid-write can be told from one still being written.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : target.left(slash);
    const QByteArray stem =
        folder + '/' + QFile::encodeName(temporaryPrefix()) + target.mid(slash + 1) + '.';
    // Not `mkostemp`, which makes the file 0600 whatever the umask: the
    // permissions of a new file are the system's to give, as to any file
    // opened with 0666.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        m_temporary = stem + randomSuffix();
        m_fd = ::open(m_temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
        if (m_fd < 0) {
            error = errno;
            continue;
        }
        // Before the first byte: the new content of a file only its owner
        // could read is never readable by others.
        if (m_keepsMode && ::fchmod(m_fd, m_mode) != 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        return Status::success();
    }
    m_temporary.clear();
    // A missing folder is the caller's mistake (callers create their
    // folders), so it is reported as such rather than created here.
    if (error == ENOENT || error == ENOTDIR) {
        const QString folderPath = QFileInfo(m_path).absolutePath();
        const QString reason = QFileInfo::exists(folderPath)
                                   ? QStringLiteral("\"%1\" is not a folder.")
                                   : QStringLiteral("the folder \"%1\" does not exist.");
        return cannotWrite(m_path, reason.arg(folderPath));
    }
    return cannotWrite(m_path, QString::fromLocal8Bit(std::strerror(error)));
}

Status PendingFile::write(const char *data, qsizetype size)
{
    // A piece that fills the buffer goes out with it, straight from where
    // it is: a whole file given at once is never copied.
    if (m_buffer.size() + size > kWriteBuffer) {
        if (Status status = flush(); !status)
            return status;
        if (size >= kWriteBuffer) {
            if (!writeAll(m_fd, data, size))
                return fail(QString::fromLocal8Bit(std::strerror(errno)));
            return Status::success();
        }
    }
    if (m_buffer.capacity() < kWriteBuffer)
        m_buffer.reserve(kWriteBuffer);
    m_buffer.append(data, size);
    return Status::success();
}

Status PendingFile::flush()
{
    if (m_buffer.isEmpty())
        return Status::success();
    const bool written = writeAll(m_fd, m_buffer.constData(), m_buffer.size());
    m_buffer.resize(0);
    if (!written)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return Status::success();
}

Status PendingFile::finish(Sync sync)
{
    if (Status status = flush(); !status)
        return status;
    m_buffer = QByteArray();
    // Writing took away any set-user or set-group bit.
    if (m_keepsMode && (m_mode & 07000) != 0 && ::fchmod(m_fd, m_mode) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // A file system that cannot sync (EINVAL, ENOTSUP) keeps the data
    // as any write does; a failed sync of data it did take means the
    // data may be lost.
    if (sync == Sync::ToDisk && ::fsync(m_fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return Status::success();
}

QString PendingFile::temporaryPath() const
{
    return QFile::decodeName(m_temporary);
}

Status PendingFile::moveIntoPlace(QString *replaced)
{
    const QByteArray target = QFile::encodeName(m_path);
    if (replaced && m_replaces) {
        // The entry is moved as it is, a link as the link: nothing is
        // followed.
        if (::renameat2(AT_FDCWD, m_temporary.constData(), AT_FDCWD, target.constData(),
                        RENAME_EXCHANGE) == 0) {
            *replaced = QFile::decodeName(std::exchange(m_temporary, QByteArray()));
            return Status::success();
        }
        // A file system that cannot swap, or an entry gone meanwhile:
        // the plain rename below, which keeps nothing.
        if (const int error = errno;
            error != EINVAL && error != ENOSYS && error != ENOTSUP && error != ENOENT)
            return fail(QString::fromLocal8Bit(std::strerror(error)));
    }
    if (std::rename(m_temporary.constData(), target.constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    m_temporary.clear();
    return Status::success();
}

Status PendingFile::fail(const QString &reason)
{
    drop();
    return cannotWrite(m_path, reason);
}

void PendingFile::drop()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
    m_buffer = QByteArray();
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace qfm::FileSys
