/*
 * Holds a lock file on one book folder for as long as the object keeps it: `lock` first lets go of
 * any lock already held, then tries once without waiting, and keeps the `QLockFile` only when it
 * was taken. `unlock` and the destructor let it go, so a book stays locked exactly while its
 * `BookLock` holds `m_file`.
 */
#include "book/BookLock.h"

#include "platform/fs/FileSys.h"

#include <QLockFile>

namespace qfm {

BookLock::BookLock() = default;

BookLock::~BookLock()
{
    unlock();
}

QString BookLock::fileName()
{
    return QStringLiteral(".qframe.lock");
}

Status BookLock::lock(const QString &bookFolder)
{
    unlock();
    const QString path = FileSys::join(bookFolder, fileName());
    auto file = std::make_unique<QLockFile>(path);
    // An editor holds its book for hours: only a holder that is gone makes
    // a lock stale, never its age.
    file->setStaleLockTime(0);
    // A wait of 0 tries once and returns at once, so a busy book fails straight away and the
    // editor does not hang.
    if (file->tryLock(0)) {
        m_file = std::move(file);
        return Status::success();
    }
    // Any error other than `LockFailedError` means the file itself could not be made. Another
    // holder is not the cause then, so the message names the folder instead.
    if (file->error() != QLockFile::LockFailedError)
        return Status::failure(
            QStringLiteral("The book %1 cannot be opened for editing: its lock file %2 cannot be "
                           "made (is the folder read-only?).")
                .arg(bookFolder, path));
    qint64 pid = 0;
    QString host, program;
    // The holder's facts come from the lock file. An empty program or host is named "unknown" so
    // the message never leaves a gap.
    file->getLockInfo(&pid, &host, &program);
    return Status::failure(
        QStringLiteral("The book %1 is already open in an editor (%2, process %3 on host %4). "
                       "Close it there first.\r\n\r\nIf that program no longer runs on %4, "
                       "delete the lock file %5.")
            .arg(bookFolder, program.isEmpty() ? QStringLiteral("unknown program") : program,
                 QString::number(pid), host.isEmpty() ? QStringLiteral("unknown") : host, path));
}

void BookLock::unlock()
{
    if (m_file)
        m_file->unlock();
    m_file.reset();
}

bool BookLock::isLocked() const
{
    // False both when no lock was ever taken and after `unlock`, since `m_file` is then null.
    return m_file && m_file->isLocked();
}

} // namespace qfm
