#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QString>

namespace qfm {

/// Keeps a second page editor away from a book while one edits it, in this
/// instance of the program or any other: a lock file in the book folder
/// that names the holder's process and host (in the layout of the
/// toolkit's lock files, so that either reads the other's). A lock left
/// behind by a process of this host that no longer runs is taken over; a
/// lock of another host is never guessed stale, since its process cannot
/// be seen from here.
///
/// The holder keeps the file open with an advisory lock on it, which the
/// system lets go when the process ends however it ends; the file appears
/// with its holder already written in it. So the lock file is not synced
/// to disk (a run over a shelf takes the lock of every book): a lock file
/// that a power cut left empty is one whose holder is gone.
///
/// Every command that writes into a book folder or moves or removes it
/// respects the lock: it holds the lock itself while it works on one book,
/// or asks `checkNoEditor` before it changes a folder that may hold books.
class BookLock {
public:
    BookLock();
    /// Releases the lock.
    ~BookLock();
    BookLock(const BookLock &) = delete;
    BookLock &operator=(const BookLock &) = delete;
    /// The lock goes with the object: a command that took it hands it on
    /// to the editor it opens.
    BookLock(BookLock &&other) noexcept;
    BookLock &operator=(BookLock &&other) noexcept;

    /// The lock file's name inside the book folder.
    static QString fileName();

    /// Takes the lock of `bookFolder` (releasing one held before). Fails,
    /// naming the book, the holder's process and host and the lock file,
    /// when another editor holds it, and when the folder takes no lock file.
    Status lock(const QString &bookFolder);
    /// Releases the lock (nothing when none is held).
    void unlock();
    bool isLocked() const;
    /// Whether this object holds the lock of `bookFolder`.
    bool holds(const QString &bookFolder) const;

    /// Whether the lock of `bookFolder` is held by this process, through
    /// any object.
    static bool heldByThisProcess(const QString &bookFolder);

    /// Fails with the message of `lock` when an editor, of this instance of
    /// the program or another, holds the book `folder` or a book in a folder
    /// below it. For commands that move or remove a folder, which cannot
    /// keep a lock inside it across the change. Symbolic links below the
    /// folder are not followed; a folder that is itself a link is checked
    /// where it leads, as the shelf takes a linked book folder for the book
    /// it leads to. A lock whose holder is gone is cleared on the way.
    static Status checkNoEditor(const QString &folder);

private:
  /// The lock file, open while the lock is held; -1 otherwise.
  int m_fd = -1;
  QByteArray m_path;
  QString m_folder;
};

} // namespace qfm
