#include "core/PictureSize.h"

#include "platform/base/MemoryBudget.h"
#include "platform/picture/PictureReading.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace qfm {

QSize readPictureSize(const QString &path, QString &error)
{
    // A file that cannot be opened gets the reader's own words for it.
    if (const int fd =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            error = QStringLiteral("Not a picture file");
            return {};
        }
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            ::close(fd);
        PictureReading::Header header;
        if (file.isOpen() && PictureReading::sniff(file, header) && header.size.isValid())
            return header.size;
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
