#include "book/PictureFiles.h"

#include "platform/base/MemoryBudget.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"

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

Status load(const QString &path, QImage &image, MemoryBudget::Reservation *held,
            const std::function<bool()> &stop)
{
    PictureReading::Options options;
    options.held = held;
    options.stop = stop;
    return load(path, image, options);
}

Status load(const QString &path, QImage &image, const PictureReading::Options &options)
{
    // Pictures come with shelves from anyone, and are read on every thread
    // of a run: the one rule decides what a picture is from its bytes and
    // counts what reading it takes before it is read.
    return PictureReading::read(path, image, options);
}

namespace {

/// An encoder's output, handed to the file a piece at a time: a picture's
/// encoded bytes can be as large as its pixels, and are never held whole.
class PendingDevice : public QIODevice {
  public:
    explicit PendingDevice(FileSys::PendingFile &file) : m_file(file)
    {
        open(QIODevice::WriteOnly);
    }
    const Status &status() const { return m_status; }

  protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_status)
            return -1;
        m_status = m_file.write(data, size);
        return m_status ? size : -1;
    }

  private:
    FileSys::PendingFile &m_file;
    Status m_status;
};

bool asPalette(const QByteArray &format, int bitsPerPixel)
{
    return bitsPerPixel == 8 && format == "png";
}

/// Encodes `image` into `file` (open), as `save` says.
Status encode(QImage image, FileSys::PendingFile &file, double qualityFactor, int bitsPerPixel,
              const PictureTexts &texts)
{
    const QByteArray format = formatOfName(file.path());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        image.setText(it.key(), it.value());
    if (asPalette(format, bitsPerPixel)) {
        image = toPalette8(image);
    } else if (image.format() != QImage::Format_RGB32) {
        // The writers take 32-bit pixels as they are and write 24 bits of
        // them; a picture of that depth or more held by nothing else is
        // converted in place, anything else is copied in 24 bits.
        if (image.depth() >= 32 && image.isDetached())
            image.convertTo(QImage::Format_RGB32);
        else
            image = image.convertToFormat(QImage::Format_RGB888);
    }
    PendingDevice device(file);
    QImageWriter writer(&device, format);
    if (format == "jpeg")
        writer.setQuality(qtJpegQuality(qualityFactor));
    if (!writer.write(image) && device.status())
        return Status::failure(writer.errorString() + QLatin1Char('.'));
    return device.status();
}

/// Writes `image` into `file` as `save` says, within the process's budget.
Status write(QImage image, FileSys::PendingFile &file, double qualityFactor, int bitsPerPixel,
             const PictureTexts &texts, FileSys::Sync sync)
{
    const QString &path = file.path();
    const QByteArray format = formatOfName(path);
    if (format.isEmpty())
        return Status::failure(
            QStringLiteral("The picture %1 has no picture extension (.png or .jpg).").arg(path));
    if (image.isNull())
        return Status::failure(
            QStringLiteral("The picture %1 could not be written: there is no picture.").arg(path));
    MemoryBudget::Reservation reserved;
    if (Status status = MemoryBudget::process().reserve(
            bytesToSave(image, path, bitsPerPixel, !texts.isEmpty()), reserved,
            QStringLiteral("Writing the picture %1").arg(path));
        !status)
        return status;
    Status written = file.open();
    if (written)
        written = encode(std::move(image), file, qualityFactor, bitsPerPixel, texts);
    if (written)
        written = file.finish(sync);
    if (!written)
        return Status::failure(
            QStringLiteral("The picture %1 could not be written: %2").arg(path, written.message()));
    return Status::success();
}

Status saveAs(QImage image, const QString &path, double qualityFactor, int bitsPerPixel,
              const PictureTexts &texts, FileSys::Sync sync)
{
    FileSys::PendingFile file(path);
    if (Status written = write(std::move(image), file, qualityFactor, bitsPerPixel, texts, sync);
        !written)
        return written;
    if (Status moved = file.moveIntoPlace(); !moved)
        return Status::failure(
            QStringLiteral("The picture %1 could not be written: %2").arg(path, moved.message()));
    return Status::success();
}

} // namespace

qint64 bytesToSave(const QImage &image, const QString &path, int bitsPerPixel, bool withTexts)
{
    if (image.isNull())
        return 0;
    qint64 bytes = 0;
    bool alone = image.isDetached();
    // Texts are set on the picture, which copies one that is shared.
    if (withTexts && !alone) {
        bytes += image.sizeInBytes();
        alone = true;
    }
    if (asPalette(formatOfName(path), bitsPerPixel)) {
        // The toolkit reduces from 32 bits, and brings other depths to 32
        // first.
        if (image.format() != QImage::Format_Indexed8)
            bytes += PictureReading::imageBytes(image.size(), QImage::Format_Indexed8) +
                     (image.depth() == 32
                          ? 0
                          : PictureReading::imageBytes(image.size(), QImage::Format_ARGB32));
    } else if (image.format() != QImage::Format_RGB32) {
        // See `encode`: converted in place, or copied in 24 bits.
        if (image.depth() >= 32 && alone)
            bytes += PictureReading::bytesToConvert(image.depth(), true, image.size());
        else
            bytes += PictureReading::imageBytes(image.size(), QImage::Format_RGB888);
    }
    return bytes;
}

QImage toPalette8(const QImage &image)
{
    if (image.format() == QImage::Format_Indexed8)
        return image;
    return image.convertToFormat(QImage::Format_Indexed8,
                                 Qt::ThresholdDither | Qt::AvoidDither | Qt::ThresholdAlphaDither);
}

Status save(QImage image, const QString &path, double qualityFactor, int bitsPerPixel,
            const PictureTexts &texts)
{
    return saveAs(std::move(image), path, qualityFactor, bitsPerPixel, texts,
                  FileSys::Sync::ToDisk);
}

Status saveRegenerable(QImage image, const QString &path, double qualityFactor, int bitsPerPixel)
{
    return saveAs(std::move(image), path, qualityFactor, bitsPerPixel, {}, FileSys::Sync::No);
}

Status savePending(QImage image, FileSys::PendingFile &file, double qualityFactor,
                   FileSys::Sync sync, int bitsPerPixel, const PictureTexts &texts)
{
    return write(std::move(image), file, qualityFactor, bitsPerPixel, texts, sync);
}

QSize sizeAtWidth(QSize size, int width)
{
    if (size.isEmpty() || width < 1)
        return size;
    return {width, std::max(1, int(std::lround(double(size.height()) * width / size.width())))};
}

qint64 bytesToScale(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty() || size == image.size())
        return 0;
    return PictureReading::bytesToMakeScalable(image) +
           PictureReading::imageBytes(size, QImage::Format_ARGB32_Premultiplied);
}

QImage scaledToWidth(QImage image, int width)
{
    if (image.isNull() || width < 1)
        return image;
    const QSize size = sizeAtWidth(image.size(), width);
    return PictureReading::scaledSmoothly(std::move(image), size);
}

QImage scaledToHeight(QImage image, int height)
{
    if (image.isNull() || height < 1)
        return image;
    const int width =
        std::max(1, int(std::lround(double(image.width()) * height / image.height())));
    return PictureReading::scaledSmoothly(std::move(image), QSize(width, height));
}

int thumbnailWidth(int size)
{
    // The thumbnail setting's own rule for sizes too small to show.
    return size < 10 ? 300 : size;
}

QImage thumbnailOf(QImage picture, int size)
{
    // A palette picture is resampled in full colour (see `scaledSmoothly`).
    return scaledToWidth(std::move(picture), thumbnailWidth(size));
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
