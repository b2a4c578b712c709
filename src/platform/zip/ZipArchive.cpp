/*
 * Reads zip archives through libzip, unpacks them into an empty folder, and packs a folder tree
 * into a new archive. A ZipArchive owns one read-only zip_t: entries() turns libzip's stats into
 * ZipEntry records, checkZipEntries vets their names, kinds, sizes, duplicates and files standing
 * where folders are needed, and extractAll runs both before writing each entry through writeEntry,
 * which shares one running byte budget across all entries. Any failure while unpacking empties the
 * destination again. createFromFolder walks the tree with Packer in a fixed sorted order, skipping
 * links, writer files, the archive itself and left-out names, and discards the new archive when
 * anything fails.
 */
#include "platform/zip/ZipArchive.h"

#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace qfm {

namespace {

const QChar kSlash = QLatin1Char('/');

// Builds a temporary zip_error_t from a bare libzip code and frees it before returning; used where
// no zip_t holds the error, as after a failed zip_open or zip_fclose.
QString libzipMessage(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// libzip takes char paths, so the name is encoded the way Qt encodes file names for the local file
// system.
QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Catches C0 controls and DEL by code, and every other Unicode control character (the C1 range) by
// category.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
}

/// The name without its trailing "/" (folders), as the path it unpacks to.
QString targetPath(const ZipEntry &entry)
{
    // Empty parts are dropped, so the folder "docs/" and the file "docs" give the same path, which
    // is how checkZipEntries sees them as one target.
    return entry.components().join(kSlash);
}

// Closes a libzip file when its handle goes out of scope; writeEntry releases it before the end to
// read the close's code itself.
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Both paths must be canonical; an empty path means it could not be resolved and is refused. The
// appended slash keeps a sibling from passing: with root "/a/out", "/a/out/x" is inside but
// "/a/outer" is not; root "/" already ends in one.
bool isCanonicalInside(const QString &path, const QString &root, bool orSame)
{
    if (path.isEmpty())
        return false;
    if (path == root)
        return orSame;
    return path.startsWith(root == QLatin1String("/") ? root : root + kSlash);
}

/// Removes everything inside `root` (which stays). Links are removed, never
/// followed.
void emptyFolder(const QString &root)
{
    // Hidden and system entries are listed too, so nothing unpacked survives a failed extraction.
    const QFileInfoList children = QDir(root).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &child : children) {
        // A link to a folder is removed as a file, so removeRecursively never descends into what
        // it points to.
        if (child.isDir() && !child.isSymLink())
            QDir(child.filePath()).removeRecursively();
        else
            QFile::remove(child.filePath());
    }
}

// Unix external attributes keep the file mode in their upper 16 bits; masked with S_IFMT they give
// the type. A type of 0 or a regular file, and every entry from another system, falls through to
// the name: a trailing slash marks a folder. A folder that declares bytes counts as Other.
ZipEntry::Kind kindOf(zip_t *archive, zip_uint64_t index, const QString &name, std::int64_t size)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
        const mode_t type = mode_t(attributes >> 16) & S_IFMT;
        if (type == S_IFLNK)
            return ZipEntry::Kind::SymbolicLink;
        if (type == S_IFDIR)
            return size == 0 ? ZipEntry::Kind::Folder : ZipEntry::Kind::Other;
        if (type != 0 && type != S_IFREG)
            return ZipEntry::Kind::Other;
    }
    if (name.endsWith(kSlash))
        return size == 0 ? ZipEntry::Kind::Folder : ZipEntry::Kind::Other;
    return ZipEntry::Kind::File;
}

// The empty text for files and folders means accepted; checkZipEntries tests for it.
QString kindRefusal(ZipEntry::Kind kind)
{
    switch (kind) {
    case ZipEntry::Kind::SymbolicLink:
        return QStringLiteral("is a symbolic link");
    case ZipEntry::Kind::Other:
        return QStringLiteral("is neither a file nor a folder");
    case ZipEntry::Kind::File:
    case ZipEntry::Kind::Folder:
        break;
    }
    return {};
}

Status refuse(const QString &name, const QString &why)
{
    return Status::failure(QStringLiteral("The archive entry \"%1\" %2.").arg(name, why));
}

// --- packing ---------------------------------------------------------------

struct Packer {
    // The archive is borrowed: Packer never closes it. `added` is mutable because the adding
    // methods are const, and createFromFolder reads it to notice an archive with no entries.
    zip_t *archive = nullptr;
    QString skip;  // the archive's own absolute path
    QStringList leaveOut; // names of files never packed
    mutable int added = 0;

    // Appends libzip's last error of the archive to the caller's message.
    Status fail(const QString &what) const
    {
        return Status::failure(
            QStringLiteral("%1: %2").arg(what, QString::fromUtf8(zip_strerror(archive))));
    }

    Status addFolder(const QString &name) const
    {
        // Folder entries are stored with a trailing slash; names are flagged as UTF-8.
        if (zip_dir_add(archive, (name + kSlash).toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
            return fail(QStringLiteral("Cannot add the folder \"%1\"").arg(name));
        ++added;
        return Status::success();
    }

    Status addFile(const QString &path, const QString &name) const
    {
        // Offset 0 and length -1 take the whole file; libzip reads its bytes when the archive is
        // closed, not here.
        zip_source_t *source = zip_source_file(archive, nativePath(path).constData(), 0, -1);
        if (!source)
            return fail(QStringLiteral("Cannot read \"%1\"").arg(path));
        const zip_int64_t index =
            zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // A source that zip_file_add refused still belongs to the caller and must be freed; once
        // added, the archive owns it.
        if (index < 0) {
            zip_source_free(source);
            return fail(QStringLiteral("Cannot add \"%1\"").arg(name));
        }
        // Deflate is asked for explicitly; flags 0 keep libzip's default compression level.
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
            return fail(QStringLiteral("Cannot compress \"%1\"").arg(name));
        ++added;
        return Status::success();
    }

    /// `prefix` is the stored name of `folder` ("" for the base folder).
    Status addTree(const QString &folder, const QString &prefix) const
    {
        QDir dir(folder);
        if (!dir.isReadable())
            return Status::failure(QStringLiteral("Cannot list the folder \"%1\".").arg(folder));
        QFileInfoList children = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        // Stable order, so the same folder gives the same archive.
        std::sort(children.begin(), children.end(), [](const QFileInfo &a, const QFileInfo &b) {
            // Case-insensitive order first, code units breaking ties, so the order is total: "b",
            // "B", "a" sort as "a", "B", "b".
            const int folded = QString::compare(a.fileName(), b.fileName(), Qt::CaseInsensitive);
            return folded != 0 ? folded < 0 : a.fileName() < b.fileName();
        });
        for (const QFileInfo &child : std::as_const(children)) {
            // A link could carry files from anywhere on the disk into the
            // archive; devices and pipes have no bytes worth keeping. A
            // writer's file is half a write or an old copy, never content.
            if (child.isSymLink() || FileSys::isWriterName(child.fileName()))
                continue;
            // Stored names always use "/" and are relative to the base folder.
            const QString name =
                prefix.isEmpty() ? child.fileName() : prefix + kSlash + child.fileName();
            if (child.isDir()) {
                // A folder gets its own entry before its contents, so empty folders are kept in
                // the archive.
                if (Status status = addFolder(name); !status)
                    return status;
                if (Status status = addTree(child.filePath(), name); !status)
                    return status;
            } else if (child.isFile() && child.absoluteFilePath() != skip &&
                       !leaveOut.contains(child.fileName())) {
                // `skip` is the canonical path of the archive being written, which may lie inside
                // the packed tree; left-out names match files by name at any depth, while folders
                // of that name are still packed.
                if (Status status = addFile(child.filePath(), name); !status)
                    return status;
            }
        }
        return Status::success();
    }
};

} // namespace

QStringList ZipEntry::components() const
{
    // Empty parts are skipped, so a trailing slash adds no component.
    return name.split(kSlash, Qt::SkipEmptyParts);
}

// Each rule fails with a message naming the entry, so an archive is refused on its first bad name.
Status checkZipEntryName(const QString &name)
{
    if (name.isEmpty())
        return Status::failure(QStringLiteral("An archive entry has no name."));
    if (name.startsWith(kSlash))
        return refuse(name, QStringLiteral("has an absolute path"));
    // "C:x" is refused, while "Cx" or a colon later in the name passes this rule.
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        return refuse(name, QStringLiteral("begins with a drive letter"));
    if (name.contains(QLatin1Char('\\')))
        return refuse(name, QStringLiteral("contains a backslash"));
    if (std::any_of(name.begin(), name.end(), isControl))
        return refuse(name, QStringLiteral("contains a control character"));
    // Only one trailing slash is dropped, so "a//" leaves "a/" whose empty last part is refused,
    // as "a//b" is.
    QString path = name;
    if (path.endsWith(kSlash))
        path.chop(1);
    const QStringList parts = path.split(kSlash);
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return refuse(name, QStringLiteral("has an empty, \".\" or \"..\" path component"));
    }
    return Status::success();
}

Status checkZipEntries(const QList<ZipEntry> &entries, const ZipLimits &limits)
{
    // Counted before any name is checked, so a huge list is refused without further work.
    if (entries.size() > limits.maxEntries)
        return Status::failure(QStringLiteral("The archive holds %1 entries; at most %2 are allowed.")
                                   .arg(entries.size())
                                   .arg(limits.maxEntries));
    std::int64_t total = 0;
    QHash<QString, ZipEntry::Kind> targets;
    for (const ZipEntry &entry : entries) {
        if (Status status = checkZipEntryName(entry.name); !status)
            return status;
        if (const QString why = kindRefusal(entry.kind); !why.isEmpty())
            return refuse(entry.name, why);
        if (entry.encrypted)
            return refuse(entry.name, QStringLiteral("is encrypted"));
        if (!entry.supportedMethod)
            return refuse(entry.name, QStringLiteral("uses an unsupported compression method"));
        // Comparing with what is left rather than adding avoids overflow; the -1 that entries()
        // gives an unrepresentable size is refused here too. With a limit of 100 and 60 counted,
        // an entry of 50 fails since 50 > 40.
        if (entry.size < 0 || entry.size > limits.maxTotalBytes - total)
            return Status::failure(
                QStringLiteral("The archive unpacks to more than %1 bytes.").arg(limits.maxTotalBytes));
        total += entry.size;
        // Keyed without the trailing slash, so a file and a folder of the same path are caught as
        // stored twice.
        const QString target = targetPath(entry);
        if (targets.contains(target))
            return refuse(entry.name, QStringLiteral("is stored twice"));
        targets.insert(target, entry.kind);
    }
    // A file standing where another entry needs a folder would make the
    // unpacking fail half way.
    for (const ZipEntry &entry : entries) {
        // A second pass, because a file may come after the entries that lie below it.
        const QStringList parts = entry.components();
        QString ancestor;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            ancestor = i == 0 ? parts[0] : ancestor + kSlash + parts[i];
            // For "a/b/c" the ancestors "a" and "a/b" are checked; one not stored at all counts as
            // a folder, since unpacking creates missing parents.
            if (targets.value(ancestor, ZipEntry::Kind::Folder) != ZipEntry::Kind::Folder)
                return refuse(entry.name, QStringLiteral("lies below a file of the same archive"));
        }
    }
    return Status::success();
}

ZipArchive::~ZipArchive()
{
    // A moved-from archive holds no handle, so close does nothing for it.
    close();
}

// The source is left closed with a null handle, so its destructor releases nothing.
ZipArchive::ZipArchive(ZipArchive &&other) noexcept
    : m_zip(std::exchange(other.m_zip, nullptr)), m_path(std::move(other.m_path))
{
}

ZipArchive &ZipArchive::operator=(ZipArchive &&other) noexcept
{
    if (this != &other) {
        // This archive's handle is released before the other's is taken.
        close();
        m_zip = std::exchange(other.m_zip, nullptr);
        m_path = std::move(other.m_path);
    }
    return *this;
}

Status ZipArchive::open(const QString &path)
{
    // A failed open therefore leaves no archive open.
    close();
    if (QFileInfo(path).isDir())
        return Status::failure(QStringLiteral("\"%1\" is a folder, not a zip archive.").arg(path));
    int code = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks of the archive's directory.
    m_zip = zip_open(nativePath(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip)
        return Status::failure(libzipMessage(code));
    m_path = path;
    return Status::success();
}

void ZipArchive::close()
{
    // Read-only: there is nothing to write back.
    if (m_zip)
        zip_discard(m_zip);
    // The handle and path are cleared even when nothing was open.
    m_zip = nullptr;
    m_path.clear();
}

Status ZipArchive::entries(QList<ZipEntry> &out, std::int64_t maxEntries) const
{
    out.clear();
    if (!m_zip)
        return Status::failure(QStringLiteral("No archive is open."));
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count < 0)
        return Status::failure(QString::fromUtf8(zip_strerror(m_zip)));
    // Checked before reserving, so a huge declared count allocates nothing.
    if (count > maxEntries)
        return Status::failure(QStringLiteral("The archive holds %1 entries; at most %2 are allowed.")
                                   .arg(count)
                                   .arg(maxEntries));
    out.reserve(qsizetype(count));
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, i, 0, &stat) != 0)
            return Status::failure(QString::fromUtf8(zip_strerror(m_zip)));
        ZipEntry entry;
        // A missing name becomes empty, which checkZipEntryName refuses.
        entry.name = QString::fromUtf8(stat.name ? stat.name : "");
        // A size beyond the signed range counts as too large, not as small.
        entry.size = (stat.valid & ZIP_STAT_SIZE)
                         ? (stat.size > zip_uint64_t(INT64_MAX) ? -1 : std::int64_t(stat.size))
                         : 0;
        // Encrypted only when libzip reports a method and it is not "none".
        entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                          stat.encryption_method != ZIP_EM_NONE;
        // An unreported method counts as supported; reading the entry then fails in libzip if it
        // is not.
        entry.supportedMethod = !(stat.valid & ZIP_STAT_COMP_METHOD) ||
                                zip_compression_method_supported(stat.comp_method, 0);
        // The size is passed so a folder that declares bytes becomes Other.
        entry.kind = kindOf(m_zip, i, entry.name, entry.size);
        out.append(entry);
    }
    return Status::success();
}

Status ZipArchive::extractAll(const QString &folder, const ZipLimits &limits,
                              const QStringList &leaveOut) const
{
    if (!m_zip)
        return Status::failure(QStringLiteral("No archive is open."));
    const QFileInfo info(folder);
    // The root is canonical so that the canonical paths of created folders can be compared with
    // it, even when `folder` is reached through a link.
    const QString root = info.canonicalFilePath();
    if (root.isEmpty() || !info.isDir())
        return Status::failure(QStringLiteral("The folder \"%1\" does not exist.").arg(folder));
    // Required because a failure empties the root, which would otherwise delete what was there
    // before.
    if (!QDir(root).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return Status::failure(QStringLiteral("The folder \"%1\" is not empty.").arg(folder));

    QList<ZipEntry> list;
    if (Status status = entries(list, limits.maxEntries); !status)
        return status;
    if (Status status = checkZipEntries(list, limits); !status)
        return status;

    // Shared by every writeEntry call, it counts the bytes actually read, against entries that
    // unpack to more than their headers say.
    std::int64_t budget = limits.maxTotalBytes;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ZipEntry &entry = list[i];
        const QStringList parts = entry.components();
        // A left-out name matches any component, so a left-out folder skips everything below it.
        if (std::any_of(parts.begin(), parts.end(),
                        [&leaveOut](const QString &part) { return leaveOut.contains(part); }))
            continue;
        Status status;
        if (entry.kind == ZipEntry::Kind::Folder) {
            const QString target = root + kSlash + targetPath(entry);
            if (!QDir().mkpath(target))
                status = Status::failure(QStringLiteral("Cannot create the folder \"%1\".").arg(target));
            else if (!isCanonicalInside(QFileInfo(target).canonicalFilePath(), root, false))
                status = refuse(entry.name, QStringLiteral("leads outside the destination folder"));
        } else {
            // The list was built in libzip's index order, so `i` is the entry's libzip index.
            status = writeEntry(zip_uint64_t(i), entry, root, budget);
        }
        if (!status) {
            // Everything already unpacked is removed before the failure is reported.
            emptyFolder(root);
            return status;
        }
    }
    return Status::success();
}

// Takes the archive's `index`; `budget` is decreased by the bytes written and carries over to
// later entries.
Status ZipArchive::writeEntry(std::uint64_t index, const ZipEntry &entry, const QString &root,
                              std::int64_t &budget) const
{
    const QStringList parts = entry.components();
    QString parent = root;
    // Parents are created here as well, since an archive need not store its folders as entries.
    if (parts.size() > 1) {
        parent = root + kSlash + parts.mid(0, parts.size() - 1).join(kSlash);
        if (!QDir().mkpath(parent))
            return Status::failure(QStringLiteral("Cannot create the folder \"%1\".").arg(parent));
    }
    // `orSame` lets a file lie directly in the root; a parent resolving elsewhere through a link
    // is refused before anything is written.
    if (!isCanonicalInside(QFileInfo(parent).canonicalFilePath(), root, true))
        return refuse(entry.name, QStringLiteral("leads outside the destination folder"));

    const QString target = parent + kSlash + parts.last();
    // NewOnly creates the file exclusively: an existing name, a link
    // included, is never written through.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Status::failure(
            QStringLiteral("Cannot create \"%1\": %2").arg(target, out.errorString()));

    ZipFileHandle in(zip_fopen_index(m_zip, index, 0));
    if (!in)
        return Status::failure(QStringLiteral("Cannot unpack \"%1\": %2")
                                   .arg(entry.name, QString::fromUtf8(zip_strerror(m_zip))));
    std::int64_t written = 0;
    // Entries are copied through a 64 KiB buffer, never whole into memory.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t got = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0)
            return Status::failure(QStringLiteral("Cannot unpack \"%1\": %2")
                                       .arg(entry.name, QString::fromUtf8(zip_file_strerror(in.get()))));
        if (got == 0)
            break;
        // Checked before writing: with a declared size of 10, 8 written and 5 read, the entry is
        // refused.
        if (got > entry.size - written)
            return refuse(entry.name, QStringLiteral("unpacks to more bytes than it declares"));
        if (got > budget)
            return Status::failure(QStringLiteral("The archive unpacks to more bytes than allowed."));
        written += got;
        budget -= got;
        if (out.write(buffer.constData(), got) != got)
            return Status::failure(
                QStringLiteral("Cannot write \"%1\": %2").arg(target, out.errorString()));
    }
    // The handle is released so it is not closed twice, and the close's own code is checked.
    if (const int code = zip_fclose(in.release()); code != 0)
        return Status::failure(
            QStringLiteral("Cannot unpack \"%1\": %2").arg(entry.name, libzipMessage(code)));
    // Reached after the read ends; an entry cut short is refused rather than kept.
    if (written != entry.size)
        return refuse(entry.name, QStringLiteral("is shorter than it declares"));

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The modification time is restored only when the archive records one; a failure to set it is
    // ignored.
    if (zip_stat_index(m_zip, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_MTIME))
        out.setFileTime(QDateTime::fromSecsSinceEpoch(stat.mtime), QFileDevice::FileModificationTime);
    out.close();
    // Closing flushes the file, so a write error can appear only now.
    if (out.error() != QFileDevice::NoError)
        return Status::failure(QStringLiteral("Cannot write \"%1\": %2").arg(target, out.errorString()));
    return Status::success();
}

Status ZipArchive::createFromFolder(const QString &archivePath, const QString &baseFolder,
                                    const QString &subfolder, const QStringList &leaveOut)
{
    const QFileInfo baseInfo(baseFolder);
    const QString base = baseInfo.canonicalFilePath();
    if (base.isEmpty() || !baseInfo.isDir())
        return Status::failure(QStringLiteral("The folder \"%1\" does not exist.").arg(baseFolder));
    // Each component of `subfolder` must pass FileSys::isSafeComponent, which keeps the start
    // inside the base.
    const QStringList parts = subfolder.split(kSlash, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!FileSys::isSafeComponent(part))
            return Status::failure(QStringLiteral("\"%1\" is not a folder below \"%2\".").arg(subfolder, baseFolder));
    }
    const QString prefix = parts.join(kSlash);
    const QString start = prefix.isEmpty() ? base : base + kSlash + prefix;
    // The stored names follow the path as written, so no link may stand on
    // the way to what is packed.
    const QFileInfo startInfo(start);
    // The canonical path must equal the one built, so no link and no "." part lies on the way to
    // the packed folder.
    if (!startInfo.isDir() || startInfo.canonicalFilePath() != start)
        return Status::failure(QStringLiteral("The folder \"%1\" does not exist.").arg(start));

    const QFileInfo archiveInfo(archivePath);
    // Canonical, so `skip` matches the canonical child paths of the canonical base.
    const QString archiveFolder = archiveInfo.absoluteDir().canonicalPath();
    if (archiveFolder.isEmpty())
        return Status::failure(
            QStringLiteral("The folder of \"%1\" does not exist.").arg(archivePath));

    int code = 0;
    // libzip writes the archive to a temporary file and renames it when it
    // closes, so an existing archive stays whole until the new one is done.
    zip_t *archive =
        zip_open(nativePath(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return Status::failure(
            QStringLiteral("Cannot create \"%1\": %2").arg(archivePath, libzipMessage(code)));

    Packer packer{archive, archiveFolder + kSlash + archiveInfo.fileName(), leaveOut};
    // Only the subfolder's own entry is stored; its ancestors get no entries of their own.
    Status status = prefix.isEmpty() ? Status::success() : packer.addFolder(prefix);
    if (status)
        status = packer.addTree(start, prefix);
    // libzip removes an archive left without entries, so an empty folder
    // would silently give no archive at all.
    if (status && packer.added == 0)
        status = Status::failure(QStringLiteral("The folder \"%1\" holds nothing to pack.").arg(start));
    if (!status) {
        // Discarding writes nothing, so an existing archive at that path is left as it was.
        zip_discard(archive);
        return status;
    }
    // On a failed close the archive is still open and must still be discarded.
    if (zip_close(archive) != 0) {
        status = Status::failure(QStringLiteral("Cannot write \"%1\": %2")
                                     .arg(archivePath, QString::fromUtf8(zip_strerror(archive))));
        zip_discard(archive);
        return status;
    }
    return Status::success();
}

} // namespace qfm
