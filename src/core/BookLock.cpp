#include "core/BookLock.h"

#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"
#include "platform/fs/PendingFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qfm {

namespace {

/// What a lock file says of its holder: process, program, host, machine
/// and boot, one per line.
struct Holder {
    qint64 pid = 0;
    QString program;
    QString host;
    QByteArray machine;
    QByteArray boot;
};

QByteArray lockPath(const QString &bookFolder)
{
    return QFile::encodeName(FileSys::join(bookFolder, BookLock::fileName()));
}

/// The file name of the program process `pid` runs; empty when that cannot
/// be seen (another user's process), "/" when there is no such process.
QString programOf(qint64 pid)
{
    char target[PATH_MAX];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    if (length < 0)
        return errno == ENOENT ? QStringLiteral("/") : QString();
    QByteArray path(target, length);
    // A program replaced on disk since it started is still the program.
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return QFileInfo(QFile::decodeName(path)).fileName();
}

QByteArray contentsOfThisProcess()
{
    static const QByteArray rest =
        programOf(::getpid()).toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n' +
        QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
    return QByteArray::number(qint64(::getpid())) + '\n' + rest;
}

bool readHolder(const QByteArray &bytes, Holder &holder)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 3)
        return false;
    bool ok = false;
    // Whatever number it names, `processEnded` judges it.
    holder.pid = lines.at(0).toLongLong(&ok);
    if (!ok)
        return false;
    holder.program = QString::fromUtf8(lines.at(1));
    holder.host = QString::fromUtf8(lines.at(2));
    holder.machine = lines.value(3);
    holder.boot = lines.value(4);
    return true;
}

/// Whether the holder may still run. Only a process of this machine can be
/// seen to have ended; a lock of another machine always stands.
bool mayRun(const Holder &holder)
{
    bool sameMachine = holder.host.isEmpty() || holder.host == QSysInfo::machineHostName();
    const QByteArray machine = QSysInfo::machineUniqueId();
    if (!holder.machine.isEmpty() && !machine.isEmpty())
        sameMachine = holder.machine == machine;
    if (!sameMachine)
        return true;
    // Started before this machine last started.
    if (!holder.boot.isEmpty() && holder.boot != QSysInfo::bootUniqueId())
        return false;
    if (FileSys::processEnded(holder.pid))
        return false;
    // The number may have gone to another program since.
    const QString program = programOf(holder.pid);
    return program.isEmpty() || program == QFileInfo(holder.program).fileName();
}

bool sameFile(int fd, const QByteArray &path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

/// Makes the lock file `path` of `folder`, locked and holding this
/// process: its descriptor, or -1 with errno set (EEXIST when there is a
/// lock file already).
int makeLockFile(const QByteArray &folder, const QByteArray &path)
{
    const QByteArray contents = contentsOfThisProcess();
    // Written and locked before it has its name, so that nobody ever sees
    // it empty or unlocked while its holder lives.
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::flock(fd, LOCK_EX | LOCK_NB);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const bool written = FileSys::writeAll(fd, contents.constData(), contents.size());
        if (written && ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(),
                                AT_SYMLINK_FOLLOW) == 0)
            return fd;
        const int error = errno;
        ::close(fd);
        if (error == EEXIST) {
            errno = error;
            return -1;
        }
    }
    // A file system that cannot make a nameless file: the name first, then
    // the lock, then the holder. Another process may find the file empty
    // and unlocked for a moment and remove it as stale; then the name is no
    // longer this file, and the lock is somebody else's to take.
    fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return -1;
    ::flock(fd, LOCK_EX | LOCK_NB);
    const bool written = FileSys::writeAll(fd, contents.constData(), contents.size());
    int error = errno;
    const bool named = sameFile(fd, path);
    if (written && named)
        return fd;
    if (named)
        ::unlink(path.constData());
    else
        error = EEXIST;
    ::close(fd);
    errno = error;
    return -1;
}

/// What the lock file open as `fd` holds; false when it is no plain file
/// or cannot be read.
bool readLockFile(int fd, QByteArray &bytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    bytes.resize(4096);
    ssize_t got;
    do
        got = ::read(fd, bytes.data(), std::size_t(bytes.size()));
    while (got < 0 && errno == EINTR);
    bytes.truncate(got < 0 ? 0 : got);
    return got >= 0;
}

int openLockFile(const QByteArray &path)
{
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

enum class Found { Gone, Held };

/// Looks at the lock file `path` that is there already: removes it when its
/// holder is gone. `holder` gets what the file says.
Found removeIfStale(const QByteArray &path, Holder &holder)
{
    const int fd = openLockFile(path);
    if (fd < 0)
        return errno == ENOENT ? Found::Gone : Found::Held;
    // Its holder keeps it locked while it lives, whatever the file says.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    QByteArray bytes;
    const bool read = readLockFile(fd, bytes);
    const bool described = read && readHolder(bytes, holder);
    // Empty, it was left so by a power cut: its holder wrote it before it
    // had its name.
    const bool stale = !locked && (described ? !mayRun(holder) : read && bytes.isEmpty());
    if (stale && sameFile(fd, path))
        ::unlink(path.constData());
    ::close(fd);
    return stale ? Found::Gone : Found::Held;
}

enum class Taken { Locked, Held, CannotMake };

/// Tries the lock file of `bookFolder`: on success `fd` holds the lock.
Taken take(const QString &bookFolder, int &fd, Holder &holder)
{
    const QByteArray folder = QFile::encodeName(bookFolder);
    const QByteArray path = lockPath(bookFolder);
    // A stale lock is removed and the lock tried again; a bound, since
    // another process may be doing the same.
    for (int attempt = 0; attempt < 3; ++attempt) {
        fd = makeLockFile(folder, path);
        if (fd >= 0)
            return Taken::Locked;
        if (errno != EEXIST)
            return Taken::CannotMake;
        holder = {};
        if (removeIfStale(path, holder) == Found::Held)
            return Taken::Held;
    }
    return Taken::Held;
}

Status refusal(const QString &bookFolder, Taken taken, const Holder &holder)
{
    const QString path = FileSys::join(bookFolder, BookLock::fileName());
    if (taken == Taken::CannotMake)
        return Status::failure(
            QStringLiteral("The book %1 cannot be opened for editing: its lock file %2 cannot be "
                           "made (is the folder read-only?).")
                .arg(bookFolder, path));
    return Status::failure(
        QStringLiteral("The book %1 is already open in an editor (%2, process %3 on host %4). "
                       "Close it there first.\r\n\r\nIf that program no longer runs on %4, "
                       "delete the lock file %5.")
            .arg(bookFolder,
                 holder.program.isEmpty() ? QStringLiteral("unknown program") : holder.program,
                 QString::number(holder.pid),
                 holder.host.isEmpty() ? QStringLiteral("unknown") : holder.host, path));
}

void release(int fd, const QByteArray &path)
{
    // Only the file this lock made: one that replaced it is another's.
    if (sameFile(fd, path))
        ::unlink(path.constData());
    ::close(fd);
}

/// Whether an editor holds the book `bookFolder`, whose folder holds a lock
/// file: the lock is tried and let go at once.
Status checkLockFile(const QString &bookFolder)
{
    int fd = -1;
    Holder holder;
    const Taken taken = take(bookFolder, fd, holder);
    if (taken == Taken::Locked)
        release(fd, lockPath(bookFolder));
    // A lock file in a folder that takes none (made read-only since) may
    // be anyone's: only a holder that can be seen refuses the command.
    return taken == Taken::Held ? refusal(bookFolder, taken, holder) : Status::success();
}

} // namespace

BookLock::BookLock() = default;

BookLock::~BookLock()
{
    unlock();
}

BookLock::BookLock(BookLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)),
      m_folder(std::move(other.m_folder))
{
    other.m_path.clear();
    other.m_folder.clear();
}

BookLock &BookLock::operator=(BookLock &&other) noexcept
{
    if (this != &other) {
        unlock();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_folder = std::move(other.m_folder);
        other.m_path.clear();
        other.m_folder.clear();
    }
    return *this;
}

QString BookLock::fileName()
{
    return QStringLiteral(".qframe.lock");
}

Status BookLock::lock(const QString &bookFolder)
{
    unlock();
    int fd = -1;
    Holder holder;
    if (const Taken taken = take(bookFolder, fd, holder); taken != Taken::Locked)
        return refusal(bookFolder, taken, holder);
    m_fd = fd;
    m_path = lockPath(bookFolder);
    m_folder = FileSys::folderKey(bookFolder);
    return Status::success();
}

void BookLock::unlock()
{
    if (m_fd >= 0)
        release(std::exchange(m_fd, -1), m_path);
    m_path.clear();
    m_folder.clear();
}

bool BookLock::isLocked() const
{
    return m_fd >= 0;
}

bool BookLock::holds(const QString &bookFolder) const
{
    return isLocked() && m_folder == FileSys::folderKey(bookFolder);
}

bool BookLock::heldByThisProcess(const QString &bookFolder)
{
    const int fd = openLockFile(lockPath(bookFolder));
    if (fd < 0)
        return false;
    QByteArray bytes;
    Holder holder;
    const bool here = readLockFile(fd, bytes) && readHolder(bytes, holder) &&
                      holder.pid == qint64(::getpid()) &&
                      holder.host == QSysInfo::machineHostName();
    ::close(fd);
    return here;
}

Status BookLock::checkNoEditor(const QString &given)
{
    // A book folder that is a link is the book it leads to, as the shelf
    // takes it: an editor of that book holds it.
    const QFileInfo link(given);
    const QString folder = link.isSymLink() ? link.canonicalFilePath() : given;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return Status::success();
    if (QFileInfo::exists(FileSys::join(folder, fileName())))
        if (Status free = checkLockFile(folder); !free)
            return free;
    QDirIterator below(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (below.hasNext()) {
        const QString sub = below.next();
        if (!QFileInfo::exists(FileSys::join(sub, fileName())))
            continue;
        if (Status free = checkLockFile(sub); !free)
            return free;
    }
    return Status::success();
}

} // namespace qfm
