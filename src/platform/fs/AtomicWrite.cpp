#include "platform/fs/AtomicWrite.h"

#include "platform/fs/FileErrors.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/FolderSync.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qfm::FileSys {

namespace {

/// Files are copied and compared a piece of this size at a time.
constexpr qint64 kCopyPiece = 1 << 20;

/// Reads from `fd` until `size` bytes are in or the file ends: how many
/// were read, or -1 when reading fails.
qint64 readUpTo(int fd, char *data, qint64 size)
{
    qint64 total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, data + total, std::size_t(size - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

/// Whether `path` names a regular file, not a link, that holds exactly
/// `bytes`. Anything that cannot be read does not. A named pipe in a
/// book's folder must not hold the write up: it is opened without waiting
/// for a writer, and then passed over as no regular file.
bool holdsBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == bytes.size();
    if (same) {
        // One byte more than expected, to see the end where it should be.
        QByteArray held(bytes.size() + 1, Qt::Uninitialized);
        const qint64 total = readUpTo(fd, held.data(), held.size());
        same = total == bytes.size() &&
               std::memcmp(held.constData(), bytes.constData(), std::size_t(total)) == 0;
    }
    ::close(fd);
    return same;
}

/// Whether the file at `path` holds the bytes of `source` (open for
/// reading, at its start), as `holdsBytes` asks it, read a piece at a time
/// so that a large file is never held whole. `source` is back at its start
/// afterwards.
bool holdsBytesOf(const QByteArray &path, QFile &source)
{
    if (source.isSequential())
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == source.size();
    QByteArray held(kCopyPiece, Qt::Uninitialized);
    while (same) {
        const QByteArray piece = source.read(kCopyPiece);
        if (piece.isEmpty()) {
            // Both end here.
            same = source.error() == QFileDevice::NoError && readUpTo(fd, held.data(), 1) == 0;
            break;
        }
        same = readUpTo(fd, held.data(), piece.size()) == piece.size() &&
               std::memcmp(held.constData(), piece.constData(), std::size_t(piece.size())) == 0;
    }
    ::close(fd);
    return source.seek(0) && same;
}

} // namespace

bool holdsBytes(const QString &path, const QByteArray &bytes)
{
    return holdsBytes(QFile::encodeName(path), bytes);
}

Status writeFileAtomic(const QString &path, const QByteArray &bytes, Sync sync, Unchanged unchanged,
                       QString *replaced)
{
    if (replaced)
        replaced->clear();
    if (unchanged == Unchanged::Keep && holdsBytes(QFile::encodeName(path), bytes))
        return Status::success();
    PendingFile file(path);
    if (Status status = file.open(); !status)
        return status;
    if (Status status = file.write(bytes.constData(), bytes.size()); !status)
        return status;
    if (Status status = file.finish(sync); !status)
        return status;
    return file.moveIntoPlace(replaced);
}

Status copyFile(const QString &source, const QString &destination, bool overwrite,
                Unchanged unchanged)
{
    const QFileInfo sourceInfo(source);
    if (sourceInfo.isDir())
        return cannotRead(source, QStringLiteral("it is a folder, not a file."));
    const QFileInfo targetInfo(destination);
    if (entryExists(destination)) {
        if (!overwrite)
            return cannotWrite(destination, QStringLiteral("the file exists already."));
        // The file onto itself: nothing to do. A link to the source is no
        // copy, so it is replaced like any other link.
        if (!targetInfo.isSymLink() && sourceInfo.exists() &&
            sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
            return Status::success();
    }

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return cannotRead(source, in.errorString());
    if (unchanged == Unchanged::Keep && holdsBytesOf(QFile::encodeName(destination), in))
        return Status::success();
    PendingFile out(destination);
    if (Status status = out.open(); !status)
        return status;
    for (;;) {
        const QByteArray chunk = in.read(kCopyPiece);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return cannotRead(source, in.errorString());
            break;
        }
        if (Status status = out.write(chunk.constData(), chunk.size()); !status)
            return status;
    }
    if (Status status = out.finish(Sync::ToDisk); !status)
        return status;
    return out.moveIntoPlace();
}

Status writeFilesTogether(const QList<QPair<QString, QByteArray>> &allFiles)
{
    // What a rename replaces, to put it back should a later one fail; a
    // file that holds the new bytes already needs no rename at all.
    QList<QPair<QString, QByteArray>> files;
    QList<std::optional<QByteArray>> old;
    for (const auto &file : allFiles) {
        QByteArray bytes;
        // A link is replaced, never kept because its target holds these
        // bytes, and never put back: what it pointed to was not ours.
        const QFileInfo info(file.first);
        const bool readable = info.isFile() && !info.isSymLink() && readFile(file.first, bytes);
        if (readable && bytes == file.second)
            continue;
        files.append(file);
        old.append(readable ? std::optional<QByteArray>(bytes) : std::nullopt);
    }
    // Every file complete in its temporary file before any is renamed: a
    // full disk or a size limit stops the step while nothing has changed.
    // Uncommitted temporary files are removed when their objects go.
    std::vector<std::unique_ptr<PendingFile>> pending;
    for (const auto &[path, bytes] : files) {
        auto file = std::make_unique<PendingFile>(path);
        if (Status status = file->open(); !status)
            return status;
        if (Status status = file->write(bytes.constData(), bytes.size()); !status)
            return status;
        if (Status status = file->finish(Sync::ToDisk); !status)
            return status;
        pending.push_back(std::move(file));
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Status status = pending[i]->moveIntoPlace();
        if (status)
            continue;
        QStringList notRestored;
        for (std::size_t j = 0; j < i; ++j) {
            const QString &path = files.at(qsizetype(j)).first;
            const std::optional<QByteArray> &bytes = old.at(qsizetype(j));
            const bool restored = bytes ? bool(writeFileAtomic(path, *bytes)) : QFile::remove(path);
            if (!restored)
                notRestored << path;
        }
        if (!notRestored.isEmpty())
            status = Status::failure(status.message() +
                                     QStringLiteral(" These files could not be put back: %1")
                                         .arg(notRestored.join(QStringLiteral(", "))));
        return status;
    }
    // The renames are names in their folders, which a file's own sync does
    // not keep: without this a power cut can bring the earlier files back.
    // Each folder once, after the whole group.
    QStringList folders;
    for (const auto &file : std::as_const(files)) {
        if (const QString folder = QFileInfo(file.first).absolutePath(); !folders.contains(folder))
            folders.append(folder);
    }
    for (const QString &folder : std::as_const(folders)) {
        if (Status synced = syncFolder(folder); !synced)
            return synced;
    }
    return Status::success();
}

} // namespace qfm::FileSys
