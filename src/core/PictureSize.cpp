#include "core/PictureSize.h"

#include "platform/base/MemoryBudget.h"
#include "platform/picture/PictureReading.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace qfm {

QSize readPictureSize(const QString &path, QString &error)
{
    // A file that cannot be opened gets the reader's own words for it; a
    // pipe or a folder is no picture (and a pipe would hold the reader up).
    QFile file;
    if (PictureReading::openRegular(path, file)) {
        PictureReading::Header header;
        if (PictureReading::sniff(file, header) && header.size.isValid())
            return header.size;
    } else if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        error = QStringLiteral("Not a picture file");
        return {};
    }

    QImageReader reader(path);
    const QSize read = reader.size();
    if (!read.isValid())
        error = reader.errorString();
    return read;
}

void allowLargePictures()
{
    QImageReader::setAllocationLimit(
        int(std::min<qint64>(kPictureReadLimitMB, MemoryBudget::process().total() >> 20)));
}

} // namespace qfm
