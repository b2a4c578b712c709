#include "platform/fs/FileSys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtEndian>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qfm::FileSys {

namespace {

constexpr QChar kSlash = u'/';

/// Ignoring case first; names equal but for case then in a fixed order, so
/// that a listing never depends on the order the file system returned.
bool nameLess(const QString &a, const QString &b)
{
    if (const int c = QString::compare(a, b, Qt::CaseInsensitive); c != 0)
        return c < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void sortNames(QStringList &names)
{
    std::sort(names.begin(), names.end(), nameLess);
}

/// What a plain listing of a folder names.
enum class Entries { Files, Folders, All };

/// The names of a folder's entries of one kind, hidden ones included, as
/// the toolkit's listing names them (links count as what they lead to; a
/// dangling link, a pipe or a device is neither a file nor a folder), in
/// no order. A run over a shelf lists every book folder several times, and
/// the toolkit's listing asks the file system about every entry it meets.
QStringList plainListing(const QString &folder, Entries kind)
{
    QStringList names;
    DIR *dir = ::opendir(folder.isEmpty() ? "." : QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = entry->d_type;
        if (kind != Entries::All && (type == DT_LNK || type == DT_UNKNOWN)) {
            struct stat info {};
            if (::fstatat(fd, name, &info, 0) != 0)
                continue;
            type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (kind == Entries::All || type == (kind == Entries::Files ? DT_REG : DT_DIR))
            names.append(QFile::decodeName(name));
    }
    ::closedir(dir);
    return names;
}

/// One step of `resolveName`: `name` is a single component.
QString resolveComponent(const QString &folder, const QString &name)
{
    const QString exact = join(folder, name);
    if (entryExists(exact) || name == QLatin1String(".") || name == QLatin1String(".."))
        return exact;
    QStringList entries = plainListing(folder, Entries::All);
    sortNames(entries);
    for (const QString &entry : std::as_const(entries)) {
        if (QString::compare(entry, name, Qt::CaseInsensitive) == 0)
            return join(folder, entry);
    }
    return exact;
}

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(kSlash))
        path.chop(1);
    return path;
}

/// The absolute path with every existing component resolved through
/// symbolic links, and the components that do not exist yet appended as
/// written. Empty when the path cannot be settled safely: a ".." after a
/// missing component (the system itself cannot resolve it, and lexical
/// clean-up would guess) or a symbolic link whose target is gone (a write
/// through it would land wherever it points).
QString canonicalForm(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir::currentPath() + kSlash + path;
    // A path that exists settles in one step, as the walk below would settle
    // it; the walk asks the file system about every prefix, which a run over
    // thousands of pages cannot afford for every path it checks.
    if (const QString whole = QFileInfo(absolute).canonicalFilePath(); !whole.isEmpty())
        return whole;

    QString existing = QStringLiteral("/");
    QStringList missing;
    for (const QString &part : components(absolute)) {
        if (part == QLatin1String("."))
            continue;
        if (!missing.isEmpty()) {
            if (part == QLatin1String(".."))
                return {};
            missing.append(part);
            continue;
        }
        if (part == QLatin1String("..")) {
            // `existing` is canonical, so its parent is the real parent.
            const qsizetype cut = existing.lastIndexOf(kSlash);
            existing = cut <= 0 ? QStringLiteral("/") : existing.left(cut);
            continue;
        }
        const QString candidate = join(existing, part);
        const QFileInfo info(candidate);
        if (info.exists()) {
            existing = info.canonicalFilePath();
            if (existing.isEmpty())
                return {};
        } else if (info.isSymLink()) {
            return {};
        } else {
            missing.append(part);
        }
    }
    return missing.isEmpty() ? existing : join(existing, missing.join(kSlash));
}

/// Both paths canonical already.
bool isCanonicalInside(const QString &path, const QString &root, bool orSame)
{
    if (path.isEmpty() || root.isEmpty())
        return false;
    if (path == root)
        return orSame;
    if (root == QLatin1String("/"))
        return true;
    return path.startsWith(root + kSlash);
}

/// The names under which this program's writers keep a file of their own
/// on its way into place (`PendingFile`: the target's name and the six
/// letters or digits of `mkostemp`) or out of it (`parkedName`: a count
/// from 1 and the file's name). Both carry the process as `getpid` writes
/// it, so that what a process left when it ended can be told from what
/// another one is still at work on.
const QRegularExpression &temporaryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\.qfm-([1-9]\d{0,9})-.+\.[A-Za-z0-9]{6}$)"));
    return pattern;
}

const QRegularExpression &parkedPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\.qfm-removed-([1-9]\d{0,9})-[1-9]\d*-.+$)"));
    return pattern;
}

/// The process named in `name` when it is a file name the program's
/// writers make; 0 when it is none.
qint64 writerProcessOf(const QString &name)
{
    for (const QRegularExpression *pattern : {&temporaryPattern(), &parkedPattern()}) {
        const QRegularExpressionMatch match = pattern->match(name);
        if (match.hasMatch()) {
            // A number no process can have is none of the program's.
            const qint64 pid = match.captured(1).toLongLong();
            return pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
        }
    }
    return 0;
}

/// Whether `name` is a file name the program's writers make and the
/// process named in it has ended.
bool isLeftoverName(const QString &name)
{
    const qint64 pid = writerProcessOf(name);
    return pid != 0 && processEnded(pid);
}

QString temporaryPrefix()
{
    return QStringLiteral(".qfm-%1-").arg(::getpid());
}

Status cannotWrite(const QString &path, const QString &reason)
{
    return Status::failure(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
}

Status cannotRead(const QString &path, const QString &reason)
{
    return Status::failure(QStringLiteral("Cannot read \"%1\": %2").arg(path, reason));
}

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

/// Whether the folder holds an entry whose name begins with `prefix`;
/// true when it cannot be listed, so that the caller looks closer.
bool holdsNameStarting(const QByteArray &folder, const char *prefix)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return true;
    const std::size_t length = std::strlen(prefix);
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix, length) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

Status copyTree(const QString &source, const QString &destination, bool overwrite)
{
    if (QFileInfo(destination).isSymLink())
        return Status::failure(
            QStringLiteral("The folder %1 is a symbolic link; nothing is written through it.")
                .arg(destination));
    if (!QDir().mkpath(destination))
        return Status::failure(QStringLiteral("Cannot create the folder \"%1\".").arg(destination));
    const QDir dir(source);
    if (!dir.isReadable())
        return cannotRead(source, QStringLiteral("the folder cannot be listed."));

    QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return nameLess(a.fileName(), b.fileName());
    });
    for (const QFileInfo &entry : std::as_const(entries)) {
        // Links could lead out of the tree or round in a circle; devices,
        // pipes and sockets have no bytes to copy.
        if (entry.isSymLink() || isWriterName(entry.fileName()))
            continue;
        const QString target = join(destination, entry.fileName());
        if (entry.isDir()) {
            if (Status status = copyTree(entry.filePath(), target, overwrite); !status)
                return status;
        } else if (entry.isFile()) {
            if (!overwrite && entryExists(target))
                continue;
            if (Status status = copyFile(entry.filePath(), target, true); !status)
                return status;
        }
    }
    return Status::success();
}

} // namespace

QStringList subfolderNames(const QString &folder)
{
    QStringList names = plainListing(folder, Entries::Folders);
    sortNames(names);
    return names;
}

QStringList fileNames(const QString &folder, const QStringList &nameFilters)
{
    QStringList names = plainListing(folder, Entries::Files);
    if (!nameFilters.isEmpty()) {
        // Whole names, ignoring case, as the toolkit's listing matches them.
        QList<QRegularExpression> patterns;
        for (const QString &filter : nameFilters)
            patterns.append(QRegularExpression::fromWildcard(filter, Qt::CaseInsensitive));
        names.removeIf([&patterns](const QString &name) {
            return std::none_of(patterns.cbegin(), patterns.cend(),
                                [&name](const QRegularExpression &pattern) {
                                    return pattern.match(name).hasMatch();
                                });
        });
    }
    sortNames(names);
    return names;
}

QString resolveName(const QString &folder, const QString &name)
{
    // A name with several components ("pages/Index.htm") is resolved one
    // component at a time, each exact first.
    const QStringList parts = components(name);
    if (parts.isEmpty())
        return join(folder, name);
    QString path = folder;
    for (const QString &part : parts)
        path = resolveComponent(path, part);
    return path;
}

bool existsIgnoringCase(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path))
        return true;
    const QFileInfo info(withoutTrailingSlashes(path));
    if (info.fileName().isEmpty())
        return false;
    return QFileInfo::exists(resolveComponent(info.path(), info.fileName()));
}

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString folderKey(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

Status copyFolder(const QString &source, const QString &destination, bool overwrite)
{
    if (!QFileInfo(source).isDir())
        return cannotRead(source, QStringLiteral("there is no folder of this name."));
    // The copy would otherwise list its own new folders and never end.
    if (isCanonicalInside(canonicalForm(destination), canonicalForm(source), true))
        return Status::failure(QStringLiteral("Cannot copy the folder \"%1\" into itself (\"%2\").")
                                   .arg(source, destination));
    return copyTree(source, destination, overwrite);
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

// ---- PendingFile -----------------------------------------------------------
//
// Straight system calls: a run writes thousands of pages, and Qt's file
// classes ask the file system about a file several times each; and
// `QSaveFile` writes through a link into the file it points to.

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
    // A page is as readable as a file the program creates anew; a
    // replaced file keeps its permissions.
    m_mode = exists && S_ISREG(existing.st_mode) ? (existing.st_mode & 07777) : 0644;
    // Hidden, so that a listing of the folder never shows it as a page;
    // beside the target, so that the rename stays on one file system;
    // named with this process, so that one left by a process that ended
    // mid-write can be told from one still being written.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : target.left(slash);
    m_temporary =
        folder + '/' + QFile::encodeName(temporaryPrefix()) + target.mid(slash + 1) + ".XXXXXX";
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd >= 0)
        return Status::success();
    const int error = errno;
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
    if (::fchmod(m_fd, m_mode) != 0)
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

Status syncFolder(const QString &folder)
{
    const auto failed = [&folder](int error) {
        return Status::failure(QStringLiteral("The folder \"%1\" could not be synced to disk: %2")
                                   .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
    };
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    // As with a file: a file system that cannot sync keeps the names as
    // any change does.
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = errno;
    ::close(fd);
    return error == 0 ? Status::success() : failed(error);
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
    return Status::success();
}

Status renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return Status::success();
    int error = errno;
    // A file system that cannot refuse by itself: looked at first, which
    // only a second writer in the same folder could race.
    if (error == EINVAL || error == ENOSYS) {
        if (entryExists(to))
            error = EEXIST;
        else if (std::rename(source.constData(), target.constData()) == 0)
            return Status::success();
        else
            error = errno;
    }
    if (error == EEXIST)
        return Status::failure(
            QStringLiteral("%1 cannot be renamed to %2: that name is taken.").arg(from, to));
    return Status::failure(QStringLiteral("%1 cannot be renamed to %2: %3")
                               .arg(from, to, QString::fromLocal8Bit(std::strerror(error))));
}

QString parkedName(const QString &name, int n)
{
    return QStringLiteral(".qfm-removed-%1-%2-").arg(::getpid()).arg(n) + name;
}

bool isParkedName(const QString &name)
{
    return parkedPattern().match(name).hasMatch();
}

bool isWriterName(const QString &name)
{
    return writerProcessOf(name) != 0;
}

QStringList leftoverNames(const QString &folder)
{
    // Asked for every book folder a run reads or writes, and almost always
    // there is nothing: one plain pass over the names settles that.
    if (!holdsNameStarting(QFile::encodeName(folder), ".qfm-"))
        return {};
    QStringList names = QDir(folder).entryList(
        {QStringLiteral(".qfm-*")}, QDir::Files | QDir::System | QDir::Hidden, QDir::NoSort);
    names.removeIf([](const QString &name) { return !isLeftoverName(name); });
    sortNames(names);
    return names;
}

bool processEnded(qint64 pid)
{
    if (pid <= 0)
        return false;
    // A number no process can have (read from a file from anywhere) names
    // none that runs; cut to a process number it could name them all.
    if (pid > std::numeric_limits<pid_t>::max())
        return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void removeLeftovers(const QString &folder)
{
    for (const QString &name : leftoverNames(folder))
        QFile::remove(join(folder, name));
}

Status readFile(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    if (QFileInfo(path).isDir())
        return cannotRead(path, QStringLiteral("it is a folder, not a file."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannotRead(path, file.errorString());
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        return cannotRead(path, file.errorString());
    }
    return Status::success();
}

Status writeUtf16LeWithBom(const QString &path, const QString &text)
{
    QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    char *out = bytes.data() + 2;
    for (const QChar c : text) {
        qToLittleEndian<char16_t>(c.unicode(), out);
        out += 2;
    }
    return writeFileAtomic(path, bytes);
}

bool isUtf16LeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) == QByteArrayLiteral("\xFF\xFE");
}

Status setModifiedNow(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::utimensat(AT_FDCWD, name.constData(), nullptr, AT_SYMLINK_NOFOLLOW) != 0)
        return cannotWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
    return Status::success();
}

QString toSlashes(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), kSlash);
    return result;
}

QString join(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    qsizetype end = folder.size();
    while (end > 0 && folder[end - 1] == kSlash)
        --end;
    qsizetype start = 0;
    while (start < name.size() && name[start] == kSlash)
        ++start;
    return folder.left(end) + kSlash + name.mid(start);
}

QString lastComponent(const QString &path)
{
    const QStringList parts = components(path);
    return parts.isEmpty() ? QString() : parts.last();
}

QStringList components(const QString &path)
{
    return path.split(kSlash, Qt::SkipEmptyParts);
}

bool isSafeComponent(const QString &name)
{
    if (name.isEmpty() || name != name.trimmed())
        return false;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A lone surrogate cannot be written as a file name in UTF-8 at all.
    if (!name.isValidUtf16())
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == kSlash || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
    });
}

bool isStrictlyInside(const QString &path, const QString &root)
{
    return isCanonicalInside(canonicalForm(path), canonicalForm(root), false);
}

QString linkOnPath(const QString &folder, const QString &sub)
{
    QString path = folder;
    for (const QString &name : components(sub)) {
        path = join(path, name);
        if (QFileInfo(path).isSymLink())
            return path;
    }
    return {};
}

Status bookFolderInShelf(const QString &book, const QString &shelf)
{
    if (isStrictlyInside(book, shelf))
        return Status::success();
    return Status::failure(
        QStringLiteral(
            "The book folder %1 leads outside the bookshelf folder %2; nothing is written there.")
            .arg(book, shelf));
}

Status folderForWriting(const QString &folder, const QString &sub, QString &path, Missing missing)
{
    path = folder;
    const QStringList names = components(sub);
    if (names.isEmpty())
        return Status::failure(QStringLiteral("No subfolder of %1 was named.").arg(folder));
    for (const QString &name : names) {
        if (!isSafeComponent(name))
            return Status::failure(
                QStringLiteral("\"%1\" is not a folder name inside %2.").arg(name, folder));
        path = join(path, name);
        const QFileInfo info(path);
        if (info.isSymLink())
            return Status::failure(
                QStringLiteral("The folder %1 is a symbolic link; nothing is written through it.")
                    .arg(path));
        if (info.isDir())
            continue;
        if (info.exists())
            return Status::failure(QStringLiteral("%1 is a file, not a folder.").arg(path));
        if (missing == Missing::Leave)
            continue;
        if (!QDir().mkdir(path))
            return Status::failure(QStringLiteral("The folder %1 could not be created.").arg(path));
    }
    return Status::success();
}

Status removeFolderInside(const QString &folder, const QStringList &roots)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return Status::failure(QStringLiteral("\"%1\" is not a full folder path.").arg(folder));
    if (info.isSymLink() || !info.isDir())
        return Status::failure(QStringLiteral("\"%1\" is not a folder.").arg(folder));
    const QString canonical = info.canonicalFilePath();
    const bool inside = std::any_of(roots.begin(), roots.end(), [&](const QString &root) {
        return !root.isEmpty() && QDir::isAbsolutePath(root) && isStrictlyInside(canonical, root);
    });
    if (canonical.isEmpty() || !inside)
        return Status::failure(
            QStringLiteral("\"%1\" does not lie inside a bookshelf; nothing was deleted.")
                .arg(folder));
    // QDir removes links inside without following them.
    if (!QDir(canonical).removeRecursively())
        return Status::failure(
            QStringLiteral("\"%1\" could not be deleted completely.").arg(folder));
    return Status::success();
}

} // namespace qfm::FileSys
