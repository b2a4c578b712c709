#pragma once

#include "platform/base/Status.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// libzip's handle, kept out of this header's users.
struct zip;

namespace qfm {

/// What an archive may unpack at most. An archive over a limit is refused
/// before anything is written; the byte limit also holds while writing, so
/// an entry that unpacks to more than it declared cannot get past it.
struct ZipLimits {
    std::int64_t maxEntries = 10000;
    std::int64_t maxTotalBytes = std::int64_t(4) << 30;
};

/// One member of an archive, as its central directory describes it.
struct ZipEntry {
    enum class Kind { File, Folder, SymbolicLink, Other };

    /// The stored name, decoded (UTF-8, or CP437 for archives that do not
    /// flag their names); folders keep their trailing "/".
    QString name;
    Kind kind = Kind::File;
    /// Unpacked size as the archive states it.
    std::int64_t size = 0;
    bool encrypted = false;
    bool supportedMethod = true;

    /// The name's components ("a/b/" gives a, b).
    QStringList components() const;
};

/// Checks one stored name: not empty, relative (no leading "/" and no drive
/// letter), no backslash, no control character, and every component a plain
/// name (not empty, ".", or "..").
Status checkZipEntryName(const QString &name);

/// Checks a whole entry list before anything is written: the count, every
/// name, the kinds (files and folders only, no symbolic links or devices),
/// encryption and compression method, the declared total size, and that no
/// two entries land on the same path and no file stands where another entry
/// needs a folder.
Status checkZipEntries(const QList<ZipEntry> &entries, const ZipLimits &limits);

/// A zip archive opened read-only through libzip; the handle is released
/// when the object goes. Creating an archive is the static
/// `createFromFolder`.
class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;
    ZipArchive(ZipArchive &&other) noexcept;
    ZipArchive &operator=(ZipArchive &&other) noexcept;

    /// Opens an existing archive read-only, with libzip's consistency checks.
    /// A file that is not a zip archive fails with libzip's message.
    Status open(const QString &path);
    bool isOpen() const { return m_zip != nullptr; }
    void close();
    const QString &path() const { return m_path; }

    /// The entries in archive order. Refuses to list more than `maxEntries`.
    Status entries(QList<ZipEntry> &out, std::int64_t maxEntries = ZipLimits{}.maxEntries) const;

    /// Unpacks every entry below `folder`, which must exist and be empty:
    /// callers unpack into a fresh folder and move the result into place.
    /// All entries are checked first (`checkZipEntries`), so a refused
    /// archive writes nothing; every target's canonical path is checked to
    /// lie under `folder`; files are created new, never through an existing
    /// name. When anything fails part way, `folder` is emptied again.
    /// An entry with a component named in `leaveOut` is not unpacked, nor
    /// anything below it.
    Status extractAll(const QString &folder, const ZipLimits &limits = {},
                      const QStringList &leaveOut = {}) const;

    /// Creates `archivePath` (replacing a file of that name only when the new
    /// archive is complete) holding the folder `baseFolder/subfolder` with
    /// every file and folder below it, each stored under its path relative
    /// to `baseFolder` with "/" separators; files are deflated. Symbolic
    /// links are left out. An empty `subfolder` packs all of `baseFolder`.
    /// The archive itself is never packed into itself, nor a file whose
    /// name is in `leaveOut`.
    static Status createFromFolder(const QString &archivePath, const QString &baseFolder,
                                   const QString &subfolder = {}, const QStringList &leaveOut = {});

private:
    Status writeEntry(std::uint64_t index, const ZipEntry &entry, const QString &root,
                      std::int64_t &budget) const;

    zip *m_zip = nullptr;
    QString m_path;
};

} // namespace qfm
