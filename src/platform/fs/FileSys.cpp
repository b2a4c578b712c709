#include "platform/fs/FileSys.h"

#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileErrors.h"
#include "platform/fs/Leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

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

/// What a plain listing of a folder names.
enum class Entries { Files, Folders, NotFolders, All };

/// Whether a listing of `kind` names an entry of the directory entry type
/// `type` (one a link leads to).
bool takes(Entries kind, unsigned char type)
{
    switch (kind) {
    case Entries::Files:
        return type == DT_REG;
    case Entries::Folders:
        return type == DT_DIR;
    case Entries::NotFolders:
        return type != DT_DIR;
    case Entries::All:
        return true;
    }
    return false;
}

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
        if (takes(kind, type))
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

void sortNames(QStringList &names)
{
    std::sort(names.begin(), names.end(), nameLess);
}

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

QStringList nonFolderNames(const QString &folder)
{
    QStringList names = plainListing(folder, Entries::NotFolders);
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
