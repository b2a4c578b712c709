#include "core/BookLock.h"

#include "platform/fs/FileSys.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>

namespace qfm {

namespace {

/// The canonical form of a folder as far as it exists, for comparing.
QString sameFolderKey(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

/// Tries the lock file of `bookFolder`: on success `file` holds the lock.
Status tryLock(const QString &bookFolder, std::unique_ptr<QLockFile> &file)
{
    const QString path = FileSys::join(bookFolder, BookLock::fileName());
    file = std::make_unique<QLockFile>(path);
    // An editor holds its book for hours: only a holder that is gone makes
    // a lock stale, never its age.
    file->setStaleLockTime(0);
    if (file->tryLock(0))
        return Status::success();
    if (file->error() != QLockFile::LockFailedError)
        return Status::failure(
            QStringLiteral("The book %1 cannot be opened for editing: its lock file %2 cannot be "
                           "made (is the folder read-only?).")
                .arg(bookFolder, path));
    qint64 pid = 0;
    QString host, program;
    file->getLockInfo(&pid, &host, &program);
    return Status::failure(
        QStringLiteral("The book %1 is already open in an editor (%2, process %3 on host %4). "
                       "Close it there first.\r\n\r\nIf that program no longer runs on %4, "
                       "delete the lock file %5.")
            .arg(bookFolder, program.isEmpty() ? QStringLiteral("unknown program") : program,
                 QString::number(pid), host.isEmpty() ? QStringLiteral("unknown") : host, path));
}

/// Whether an editor holds the book `bookFolder`, whose folder holds a lock
/// file: the lock is tried and let go at once.
Status checkLockFile(const QString &bookFolder)
{
    std::unique_ptr<QLockFile> probe;
    const Status tried = tryLock(bookFolder, probe);
    if (tried) {
        probe->unlock();
        return tried;
    }
    // A lock file in a folder that takes none (made read-only since) may
    // be anyone's: only a holder that can be seen refuses the command.
    return probe->error() == QLockFile::LockFailedError ? tried : Status::success();
}

} // namespace

BookLock::BookLock() = default;

BookLock::~BookLock()
{
    unlock();
}

BookLock::BookLock(BookLock &&other) noexcept
    : m_file(std::move(other.m_file)), m_folder(std::move(other.m_folder))
{
    other.m_folder.clear();
}

BookLock &BookLock::operator=(BookLock &&other) noexcept
{
    if (this != &other) {
        unlock();
        m_file = std::move(other.m_file);
        m_folder = std::move(other.m_folder);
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
    std::unique_ptr<QLockFile> file;
    if (Status locked = tryLock(bookFolder, file); !locked)
        return locked;
    m_file = std::move(file);
    m_folder = sameFolderKey(bookFolder);
    return Status::success();
}

void BookLock::unlock()
{
    if (m_file)
        m_file->unlock();
    m_file.reset();
    m_folder.clear();
}

bool BookLock::isLocked() const
{
    return m_file && m_file->isLocked();
}

bool BookLock::holds(const QString &bookFolder) const
{
    return isLocked() && m_folder == sameFolderKey(bookFolder);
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
