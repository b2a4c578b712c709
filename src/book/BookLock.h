#pragma once

#include "platform/base/Status.h"

#include <QString>

#include <memory>

class QLockFile;

namespace qfm {

/// Keeps a second page editor away from a book while one edits it, in this
/// instance of the program or any other: a lock file in the book folder
/// that names the holder's process and host. A lock left behind by a
/// process of this host that no longer runs is taken over; a lock of
/// another host is never guessed stale, since its process cannot be seen
/// from here.
class BookLock {
public:
    BookLock();
    /// Releases the lock.
    ~BookLock();
    BookLock(const BookLock &) = delete;
    BookLock &operator=(const BookLock &) = delete;

    /// The lock file's name inside the book folder.
    static QString fileName();

    /// Takes the lock of `bookFolder` (releasing one held before). Fails,
    /// naming the book, the holder's process and host and the lock file,
    /// when another editor holds it, and when the folder takes no lock file.
    Status lock(const QString &bookFolder);
    /// Releases the lock (nothing when none is held).
    void unlock();
    bool isLocked() const;

private:
    std::unique_ptr<QLockFile> m_file;
};

} // namespace qfm
