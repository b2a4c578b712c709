#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qfm::FileSys {

/// Names of the subfolders of `folder`, sorted by name ignoring letter case
/// (hidden folders included; "." and ".." never).
QStringList subfolderNames(const QString &folder);

/// Names of the files of `folder`, sorted by name ignoring letter case.
/// `nameFilters` are wildcard patterns matched ignoring case ("*.xsl").
QStringList fileNames(const QString &folder, const QStringList &nameFilters = {});

/// Names of the entries of `folder` that are no folder (links counted as
/// what they lead to; a dangling link is none), sorted as `fileNames`: its
/// files, and also its named pipes, devices and sockets, which reading
/// meets under a file's name.
QStringList nonFolderNames(const QString &folder);

/// Sorts names as the listings above do: ignoring letter case, and names
/// that differ only in case in a fixed order.
void sortNames(QStringList &names);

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

/// Renames `from` to `to` (in one file system), refusing when an entry of
/// that name exists, a dangling symbolic link too: nothing is ever
/// replaced. A link at `from` is renamed itself, never what it points to.
Status renameNoReplace(const QString &from, const QString &to);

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
