#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QString>

namespace qfm::FileSys {

/// Whether a whole-file write waits for its data to reach the disk before
/// the rename. The author's own files (books, settings, pictures) do; pages
/// the program can generate again need not, where a sync per file costs
/// more than the whole page: after a crash such a file may be empty or old,
/// never a mix of both.
enum class Sync { ToDisk, No };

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
    /// The permissions of the regular file replaced, which the new one
    /// keeps (`m_keepsMode`).
    unsigned m_mode = 0;
    bool m_keepsMode = false;
    /// An entry had the target's name when the file was opened.
    bool m_replaces = false;
};

/// Writes all `size` bytes at `data` to the open file `fd`, going on after
/// an interrupted or partial write. False on failure, with `errno` set
/// (ENOSPC when the system took no byte and named no error).
bool writeAll(int fd, const char *data, qsizetype size);

} // namespace qfm::FileSys
