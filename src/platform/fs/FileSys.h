#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace qfm::FileSys {

/// Names of the subfolders of `folder`, sorted by name ignoring letter case
/// (hidden folders included; "." and ".." never).
QStringList subfolderNames(const QString &folder);

/// Names of the files of `folder`, sorted by name ignoring letter case.
/// `nameFilters` are wildcard patterns matched ignoring case ("*.xsl").
QStringList fileNames(const QString &folder, const QStringList &nameFilters = {});

/// The path of `name` inside `folder`: the exact name when it exists,
/// otherwise the first entry whose name differs only in letter case, otherwise
/// `folder` + "/" + `name` (which then does not exist).
QString resolveName(const QString &folder, const QString &name);

/// Whether a file or folder exists at `path` or at a name differing only in
/// the letter case of its last component.
bool existsIgnoringCase(const QString &path);

/// Whether an entry has exactly the name `path`, a symbolic link whose
/// target is gone too (a write there would not create a new name beside it).
bool entryExists(const QString &path);

/// The form of a folder path under which two spellings of one folder
/// compare equal: canonical as far as it exists, else absolute and clean.
QString folderKey(const QString &folder);

/// Copies every file and subfolder of `source` into `destination`, creating
/// it; existing files are replaced only when `overwrite` is true. Bytes are
/// copied as they are. The files of the program's writers (`isWriterName`)
/// are left out. Symbolic links are not followed: those in `source` are
/// left out, and `destination` or a folder below it that is a link fails
/// the copy, naming it, since the copy would land where it points.
Status copyFolder(const QString &source, const QString &destination, bool overwrite);

/// Whether a whole-file write waits for its data to reach the disk before
/// the rename. The author's own files (books, settings, pictures) do; pages
/// the program can generate again need not, where a sync per file costs
/// more than the whole page: after a crash such a file may be empty or old,
/// never a mix of both.
enum class Sync { ToDisk, No };

/// Whether a whole-file write replaces a file that already holds exactly
/// the new bytes. A run that makes thousands of pages again mostly makes
/// the pages it made before; creating and renaming a file costs the file
/// system far more than reading it. A kept file keeps its time.
enum class Unchanged { Replace, Keep };

/// Copies one file byte for byte, replacing the target when `overwrite`
/// as `writeFileAtomic` replaces it (synced). With `Unchanged::Keep` a
/// target that holds the source's bytes already is kept as it is.
Status copyFile(const QString &source, const QString &destination, bool overwrite,
                Unchanged unchanged = Unchanged::Replace);

/// Whether `path` names a regular file, not a link, that holds exactly
/// `bytes`: the test of `Unchanged::Keep`, for a writer that keeps the
/// file as `writeFileAtomic` would.
bool holdsBytes(const QString &path, const QByteArray &bytes);

/// Every whole-file write of the program: a temporary file in the same
/// folder, then a rename. A failed write leaves the old file as it was and
/// names the file. A symbolic link at `path` is replaced by the new file;
/// the file it points to is never written, nor kept with `Unchanged::Keep`
/// because it holds the bytes.
///
/// Given `replaced`, the entry that the new file replaces is not dropped
/// but kept, under the hidden temporary name the new file had (one of this
/// process: see `leftoverNames`), and its path is stored there for the
/// caller to remove when it suits (`FileRemover`). Some file systems spend
/// as long freeing a replaced file as writing the new one, and a run that
/// replaces thousands of pages should not wait for that before they are
/// all in place. A link is kept as the link. Empty when nothing was kept:
/// no entry there, nothing written, or a file system that cannot swap two
/// names (the old file is then dropped as without `replaced`).
Status writeFileAtomic(const QString &path, const QByteArray &bytes, Sync sync = Sync::ToDisk,
                       Unchanged unchanged = Unchanged::Replace, QString *replaced = nullptr);

/// One whole file written a piece at a time, by the rule of
/// `writeFileAtomic` (which writes through it), for a file too large to be
/// held in memory whole: the pieces go to a hidden temporary file beside
/// `path`, named as the program's writers name theirs (one of this
/// process: see `leftoverNames`), and `moveIntoPlace` renames it over the
/// target. Dropped before that, after a failure or a stop, the temporary
/// file goes and the old file stays as it was. A failed step drops it too
/// and names the file.
class PendingFile {
  public:
    explicit PendingFile(QString path);
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;
    ~PendingFile();

    /// Creates the temporary file.
    Status open();
    /// Small pieces are gathered and written together.
    Status write(const char *data, qsizetype size);
    /// What was written so far goes into the temporary file, to be read
    /// back while more may follow.
    Status flush();
    /// The data complete in the temporary file (on the disk with
    /// `Sync::ToDisk`) and the file closed, ready for the rename.
    Status finish(Sync sync);
    /// The target.
    const QString &path() const { return m_path; }
    /// The temporary file, which may be read back once `finish`ed.
    QString temporaryPath() const;
    /// Renames the temporary file over the target, see `writeFileAtomic`
    /// for `replaced`.
    Status moveIntoPlace(QString *replaced = nullptr);

  private:
    static constexpr qsizetype kWriteBuffer = 256 * 1024;

    Status fail(const QString &reason);
    void drop();

    QString m_path;
    QByteArray m_temporary;
    QByteArray m_buffer;
    int m_fd = -1;
    unsigned m_mode = 0644;
    /// An entry had the target's name when the file was opened.
    bool m_replaces = false;
};

/// Writes all `size` bytes at `data` to the open file `fd`, going on after
/// an interrupted or partial write. False on failure, with `errno` set
/// (ENOSPC when the system took no byte and named no error).
bool writeAll(int fd, const char *data, qsizetype size);

/// Syncs the entries of `folder` to disk: that the names created, renamed
/// or removed there hold after a power cut, in the order the caller syncs
/// them. A file's sync keeps its data, not its name; some file systems
/// (vfat on a USB stick) write names in no particular order. A file system
/// that cannot sync a folder passes; a failed sync fails, naming the folder.
Status syncFolder(const QString &folder);

/// Writes several whole files as one step: each is written completely to a
/// temporary file first (synced), and only then are they renamed into
/// place. A
/// failed write changes none of them; a rename that fails puts back the
/// files already replaced. A file that already holds exactly these bytes
/// is left as it is (its time too): rewriting it would only cost a sync.
Status writeFilesTogether(const QList<QPair<QString, QByteArray>> &files);

/// Renames `from` to `to` (in one file system), refusing when an entry of
/// that name exists, a dangling symbolic link too: nothing is ever
/// replaced. A link at `from` is renamed itself, never what it points to.
Status renameNoReplace(const QString &from, const QString &to);

/// The hidden name under which a step of this process keeps the file `name`
/// it removes until the step is final (so that the step can still put it
/// back); `n` tells apart several files of one name.
QString parkedName(const QString &name, int n);

/// Whether `name` is one made by `parkedName`, by any process.
bool isParkedName(const QString &name);

/// Whether `name` is one the program's writers make (a temporary file on
/// its way into place or a parked one, see `leftoverNames`), whether its
/// process has ended or still runs: such a file is half a write or an old
/// copy kept for an undo, never content, and nothing copies it elsewhere.
bool isWriterName(const QString &name);

/// The names of the files in `folder` (not below it) that the writers of a
/// process of the program that has ended left there when it ended mid-way:
/// the temporary files of the writers above and parked files
/// (`parkedName`), each named with its process. A file goes only when its
/// name is exactly one those writers make and no process of that number
/// runs: this process's own are still in use, those of another process at
/// work too, and a number taken since by another program counts as running.
/// No other file is named, however alike its name. Dangling links of such
/// a name are named too; folders never.
QStringList leftoverNames(const QString &folder);

/// Whether no process of number `pid` runs on this machine any more. A
/// process that has ended but was not yet waited for still counts as
/// running, and so does one that cannot be asked (another user's).
bool processEnded(qint64 pid);

/// Removes the files `leftoverNames` names in `folder`. A run calls it on
/// the folders it writes into before it writes there, so that what an
/// ended run left is never published. One that cannot be removed stays.
void removeLeftovers(const QString &folder);

/// Reads a whole file.
Status readFile(const QString &path, QByteArray &bytes);

/// Writes a text as UTF-16 little-endian with a byte-order mark (for the
/// files defined so), atomically.
Status writeUtf16LeWithBom(const QString &path, const QString &text);

/// True when the file begins with the UTF-16 little-endian byte-order mark.
bool isUtf16LeFile(const QString &path);

/// Gives the entry at `path` the present time as its modification time,
/// its bytes untouched. A symbolic link gets the time itself: what it
/// points to is never changed.
Status setModifiedNow(const QString &path);

/// Turns "\" into "/" in a path text.
QString toSlashes(const QString &path);

/// Joins a folder and a name with exactly one "/" between them.
QString join(const QString &folder, const QString &name);

/// The last component of a path ("" for "/"); trailing separators ignored.
QString lastComponent(const QString &path);

/// The components of a path, without empty ones ("/a//b/" gives a, b).
QStringList components(const QString &path);

/// True when `name` may serve as one file or folder name typed by a user:
/// trimmed, not empty, not "." or "..", no "/" or "\" and no control
/// characters.
bool isSafeComponent(const QString &name);

/// True when `path` (made absolute and canonical as far as it exists) lies
/// strictly inside `root`.
bool isStrictlyInside(const QString &path, const QString &root);

/// What `folderForWriting` does with a folder that is not there yet.
enum class Missing { Create, Leave };

/// A folder the program writes into inside a book folder ("thumbnails",
/// "highres", "final", "final/highres"): `folder` + "/" + `sub` in `path`.
/// Book folders come from anyone, and a subfolder that is a symbolic link
/// may lead anywhere, so every component of `sub` must be a real folder:
/// a symbolic link (even a dangling one) or a file there fails, naming it,
/// and nothing is created below it. Missing folders are made with
/// `Missing::Create`; with `Missing::Leave` they stay missing (the caller
/// then writes nothing there). `sub` holds plain names only.
Status folderForWriting(const QString &folder, const QString &sub, QString &path,
                        Missing missing = Missing::Create);

/// The first folder on the way from `folder` down through the components
/// of `sub` (`folder` itself not included) that is a symbolic link, even a
/// dangling one: what lies below it lies wherever the link points. Empty
/// when there is none.
QString linkOnPath(const QString &folder, const QString &sub);

/// A book folder the program writes into must lie strictly inside its
/// `shelf` once links are followed: a book folder that is a link out of
/// the shelf would take the book's lock, file, pictures and pages there.
/// Fails naming both folders otherwise.
Status bookFolderInShelf(const QString &book, const QString &shelf);

/// Deletes a folder with everything in it, only when `folder` is an absolute
/// path of an existing folder that is no symbolic link, whose canonical form
/// lies strictly inside one of `roots`. Links inside are removed, never
/// followed. Fails, deleting nothing, for any other path.
Status removeFolderInside(const QString &folder, const QStringList &roots);

} // namespace qfm::FileSys
