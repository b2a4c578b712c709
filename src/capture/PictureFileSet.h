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
/// files stay as they were.
class PictureFileSet {
  public:
    PictureFileSet();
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
    /// one after the other with nothing between them. When one cannot be
    /// moved or removed, those done are put back.
    Status moveIntoPlace();

  private:
    std::vector<std::unique_ptr<FileSys::PendingFile>> m_written;
    QStringList m_removed;
};

} // namespace qfm
