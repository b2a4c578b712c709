#include "book/PictureFiles.h"

#include "platform/base/MemoryBudget.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace qfm::PictureFiles {

int qtJpegQuality(double factor)
{
    constexpr double best = 2, poorest = 255;
    const double clamped = std::clamp(std::isnan(factor) ? best : factor, best, poorest);
    // 2 -> 100 and 255 -> 1 on one straight line.
    return int(std::lround(100.0 - (clamped - best) * 99.0 / (poorest - best)));
}

QByteArray formatOfName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QByteArrayLiteral("jpeg");
    if (suffix == QLatin1String("png"))
        return QByteArrayLiteral("png");
    return {};
}

bool hasExtension(const QString &path, const QString &extension)
{
    return QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0;
}

Status load(const QString &path, QImage &image, MemoryBudget::Reservation *held)
{
    QImageReader reader(path);
    QImage read;
    // Pictures come with shelves from anyone, and are read on every thread
    // of a run: what reading takes, from the size the header declares, is
    // reserved from the process's budget first. The image read stays
    // counted while it is read, or for as long as the caller asks.
    MemoryBudget::Reservation own;
    MemoryBudget::Reservation &reserved = held ? *held : own;
    const QImage::Format format = reader.imageFormat();
    const qint64 bytes = MemoryBudget::pictureBytes(
        reader.size(),
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel());
    if (Status status = MemoryBudget::process().reserve(
            bytes, reserved, QStringLiteral("Reading the picture %1").arg(path));
        !status)
        return status;
    if (!reader.read(&read))
        return Status::failure(QStringLiteral("The picture %1 could not be read: %2.")
                                   .arg(path, reader.errorString()));
    image = std::move(read);
    return Status::success();
}

namespace {

Status encode(const QImage &image, const QString &path, double qualityFactor, int bitsPerPixel,
              QByteArray &bytes)
{
    const QByteArray format = formatOfName(path);
    if (format.isEmpty())
        return Status::failure(
            QStringLiteral("The picture %1 has no picture extension (.png or .jpg).").arg(path));
    if (image.isNull())
        return Status::failure(
            QStringLiteral("The picture %1 could not be written: there is no picture.").arg(path));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(qtJpegQuality(qualityFactor));
    const QImage pixels = (bitsPerPixel == 8 && format == "png")
                              ? toPalette8(image)
                              : image.convertToFormat(QImage::Format_RGB888);
    if (!writer.write(pixels))
        return Status::failure(QStringLiteral("The picture %1 could not be written: %2.")
                                   .arg(path, writer.errorString()));
    return Status::success();
}

} // namespace

QImage toPalette8(const QImage &image)
{
    if (image.format() == QImage::Format_Indexed8)
        return image;
    return image.convertToFormat(QImage::Format_Indexed8,
                                 Qt::ThresholdDither | Qt::AvoidDither | Qt::ThresholdAlphaDither);
}

Status save(const QImage &image, const QString &path, double qualityFactor, int bitsPerPixel)
{
    QByteArray bytes;
    if (Status encoded = encode(image, path, qualityFactor, bitsPerPixel, bytes); !encoded)
        return encoded;
    if (Status written = FileSys::writeFileAtomic(path, bytes); !written)
        return Status::failure(QStringLiteral("The picture %1 could not be written: %2")
                                   .arg(path, written.message()));
    return Status::success();
}

Status saveRegenerable(const QImage &image, const QString &path, double qualityFactor,
                       int bitsPerPixel)
{
    QByteArray bytes;
    if (Status encoded = encode(image, path, qualityFactor, bitsPerPixel, bytes); !encoded)
        return encoded;
    if (Status written = FileSys::writeFileAtomic(path, bytes, FileSys::Sync::No); !written)
        return Status::failure(QStringLiteral("The picture %1 could not be written: %2")
                                   .arg(path, written.message()));
    return Status::success();
}

Status savePending(const QImage &image, FileSys::PendingFile &file, double qualityFactor,
                   FileSys::Sync sync, int bitsPerPixel)
{
    QByteArray bytes;
    if (Status encoded = encode(image, file.path(), qualityFactor, bitsPerPixel, bytes); !encoded)
        return encoded;
    Status written = file.open();
    if (written)
        written = file.write(bytes.constData(), bytes.size());
    if (written)
        written = file.finish(sync);
    if (!written)
        return Status::failure(QStringLiteral("The picture %1 could not be written: %2")
                                   .arg(file.path(), written.message()));
    return Status::success();
}

QImage scaledToWidth(const QImage &image, int width)
{
    if (image.isNull() || width < 1)
        return image;
    const int height =
        std::max(1, int(std::lround(double(image.height()) * width / image.width())));
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage scaledToHeight(const QImage &image, int height)
{
    if (image.isNull() || height < 1)
        return image;
    const int width =
        std::max(1, int(std::lround(double(image.width()) * height / image.height())));
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage thumbnailOf(const QImage &picture, int size)
{
    // The thumbnail setting's own rule for sizes too small to show.
    if (size < 10)
        size = 300;
    // A palette picture is resampled in full colour.
    return scaledToWidth(picture.format() == QImage::Format_Indexed8
                             ? picture.convertToFormat(QImage::Format_RGB32)
                             : picture,
                         size);
}

bool isMediaDescriptor(const QString &pic)
{
    return pic.contains(QLatin1Char('{')) &&
           pic.contains(QLatin1String("vid:"), Qt::CaseInsensitive);
}

Status pageFile(const QString &folder, const QString &name, QString &path, Spelling spelling)
{
    path.clear();
    // Such names come from book files made elsewhere (a zip, a shared
    // folder); a crop of "../x.png" must not land beside the shelf.
    if (!FileSys::isSafeComponent(name))
        return Status::failure(
            QStringLiteral("The page picture \"%1\" is not a file name inside the book folder.")
                .arg(name));
    path = spelling == Spelling::AsOnDisk ? FileSys::resolveName(folder, name)
                                          : FileSys::join(folder, name);
    return Status::success();
}

} // namespace qfm::PictureFiles
