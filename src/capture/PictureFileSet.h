#pragma once

#include "platform/base/Status.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qfm {

namespace FileSys {
class PendingFile;
}
class PictureSurface;

/// The files of one page picture (the picture, its thumbnail, its full-size
/// copy), changed together: each new file is written beside its place and
/// a file that is to go is only noted, and nothing the page shows changes
/// until `moveIntoPlace`. Dropped before that, or when that fails, the
/// files stay as they were. The move is one journaled step of the book
/// folder (`clsFileMoves`): a process ended half way through it leaves a
/// journal by which the book's next opening puts every file back.
class PictureFileSet {
  public:
    /// The files are all in `bookFolder` or its picture folders.
    explicit PictureFileSet(QString bookFolder);
    ~PictureFileSet();
    PictureFileSet(const PictureFileSet &) = delete;
    PictureFileSet &operator=(const PictureFileSet &) = delete;

    /// Writes `picture` for `path` (see `PictureSurface::save`), synced,
    /// beside it.
    Status write(const PictureSurface &picture, const QString &path, int bitsPerPixel,
                 double qualityFactor);
    /// Notes that the file `path` goes.
    void remove(const QString &path);
    /// Puts every written file in its place and removes the noted ones,
    /// all or none of them.
    Status moveIntoPlace();

  private:
    QString m_folder;
    std::vector<std::unique_ptr<FileSys::PendingFile>> m_written;
    QStringList m_removed;
};

} // namespace qfm
