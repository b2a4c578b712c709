#include "platform/fs/FileSys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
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

/// An entry exists under this exact name, even a symbolic link whose target
/// is gone (a write there would not create a new name beside it).
bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

/// One step of `resolveName`: `name` is a single component.
QString resolveComponent(const QString &folder, const QString &name)
{
    const QString exact = join(folder, name);
    if (entryExists(exact) || name == QLatin1String(".") || name == QLatin1String(".."))
        return exact;
    QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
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

Status cannotWrite(const QString &path, const QString &reason)
{
    return Status::failure(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
}

Status cannotRead(const QString &path, const QString &reason)
{
    return Status::failure(QStringLiteral("Cannot read \"%1\": %2").arg(path, reason));
}

/// Opens the temporary file behind `file`. A missing folder is the
/// caller's mistake (callers create their folders), so it is reported as
/// such rather than created here.
Status openAtomic(QSaveFile &file)
{
    const QFileInfo info(file.fileName());
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        const QString reason = QFileInfo::exists(folder)
                                   ? QStringLiteral("\"%1\" is not a folder.")
                                   : QStringLiteral("the folder \"%1\" does not exist.");
        return cannotWrite(file.fileName(), reason.arg(folder));
    }
    if (info.isDir())
        return cannotWrite(file.fileName(), QStringLiteral("a folder has this name."));
    // Unbuffered: through Qt's write buffer a short write (a full disk, a
    // file size limit) is lost without an error and commit() still
    // succeeds, replacing the old file with a cut-off one. Unbuffered, the
    // short count comes back from write() where writeAll sees it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return cannotWrite(file.fileName(), file.errorString());
    return Status::success();
}

/// On failure the temporary file is dropped, so the old file stays.
Status writeAll(QSaveFile &file, const QByteArray &bytes)
{
    const qint64 written = file.write(bytes);
    if (written == bytes.size())
        return Status::success();
    const QString reason =
        written < 0 ? file.errorString()
                    : QStringLiteral("only %1 of %2 bytes could be written; the disk may be full.")
                          .arg(written)
                          .arg(bytes.size());
    file.cancelWriting();
    return cannotWrite(file.fileName(), reason);
}

Status commitAtomic(QSaveFile &file)
{
    if (!file.commit())
        return cannotWrite(file.fileName(), file.errorString());
    return Status::success();
}

Status copyTree(const QString &source, const QString &destination, bool overwrite)
{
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
        if (entry.isSymLink())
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
    QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    sortNames(names);
    return names;
}

QStringList fileNames(const QString &folder, const QStringList &nameFilters)
{
    // Without QDir::CaseSensitive the wildcard patterns ignore case.
    QStringList names =
        QDir(folder).entryList(nameFilters, QDir::Files | QDir::Hidden, QDir::NoSort);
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

Status copyFile(const QString &source, const QString &destination, bool overwrite)
{
    const QFileInfo sourceInfo(source);
    if (sourceInfo.isDir())
        return cannotRead(source, QStringLiteral("it is a folder, not a file."));
    const QFileInfo targetInfo(destination);
    if (entryExists(destination)) {
        if (!overwrite)
            return cannotWrite(destination, QStringLiteral("the file exists already."));
        // Streaming a file onto itself would read what it is replacing.
        if (sourceInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
            return Status::success();
    }

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return cannotRead(source, in.errorString());
    QSaveFile out(destination);
    if (Status status = openAtomic(out); !status)
        return status;
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return cannotRead(source, in.errorString());
            break;
        }
        if (Status status = writeAll(out, chunk); !status)
            return status;
    }
    return commitAtomic(out);
}

Status writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (Status status = openAtomic(file); !status)
        return status;
    if (Status status = writeAll(file, bytes); !status)
        return status;
    return commitAtomic(file);
}

Status writeRegenerableFile(const QString &path, const QByteArray &bytes)
{
    // Straight system calls: a run writes thousands of pages, and Qt's
    // file classes ask the file system about a page several times each.
    const QByteArray target = QFile::encodeName(path);
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return cannotWrite(path, QStringLiteral("a folder has this name."));
    const auto folderMissing = [&path] {
        return cannotWrite(path, QStringLiteral("the folder \"%1\" does not exist.")
                                     .arg(QFileInfo(path).absolutePath()));
    };
    // A hidden temporary name beside the target, so that the rename stays on
    // one file system and a listing of the folder never shows it as a page.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    QByteArray temporary = folder + "/." + target.mid(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return folderMissing();
        return cannotWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    const auto fail = [&](const QString &reason) {
        ::close(fd);
        ::unlink(temporary.constData());
        return cannotWrite(path, reason);
    };
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (written == 0)
            return fail(QStringLiteral("the disk may be full."));
        data += written;
        left -= written;
    }
    // The page is as readable as a file the program creates anew; an
    // existing file keeps its permissions.
    const mode_t mode = exists ? (existing.st_mode & 0777) : 0644;
    if (::fchmod(fd, mode) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return cannotWrite(path, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (std::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return cannotWrite(path, QString::fromLocal8Bit(std::strerror(error)));
    }
    return Status::success();
}

Status writeFilesTogether(const QList<QPair<QString, QByteArray>> &allFiles)
{
    // What a rename replaces, to put it back should a later one fail; a
    // file that holds the new bytes already needs no rename at all.
    QList<QPair<QString, QByteArray>> files;
    QList<std::optional<QByteArray>> old;
    for (const auto &file : allFiles) {
        QByteArray bytes;
        const bool readable = QFileInfo(file.first).isFile() && readFile(file.first, bytes);
        if (readable && bytes == file.second)
            continue;
        files.append(file);
        old.append(readable ? std::optional<QByteArray>(bytes) : std::nullopt);
    }
    // Every file complete in its temporary file before any is renamed: a
    // full disk or a size limit stops the step while nothing has changed.
    // Uncommitted temporary files are removed when their objects go.
    std::vector<std::unique_ptr<QSaveFile>> pending;
    for (const auto &[path, bytes] : files) {
        auto file = std::make_unique<QSaveFile>(path);
        if (Status status = openAtomic(*file); !status)
            return status;
        if (Status status = writeAll(*file, bytes); !status)
            return status;
        pending.push_back(std::move(file));
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Status status = commitAtomic(*pending[i]);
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
            QStringLiteral("\"%1\" does not lie inside a bookshelf; nothing was deleted.").arg(folder));
    // QDir removes links inside without following them.
    if (!QDir(canonical).removeRecursively())
        return Status::failure(
            QStringLiteral("\"%1\" could not be deleted completely.").arg(folder));
    return Status::success();
}

} // namespace qfm::FileSys
