#include "platform/pdf/PdfPictures.h"

#include <cairo.h>

#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qfm::pdf {

namespace {

/// A picture file read through a device that asks the run's stop before
/// each read: a decoder in the middle of a large picture ends at its next
/// read once the stop answers true.
class StoppableFile : public QIODevice {
  public:
    StoppableFile(const QString &path, const std::function<bool()> &stopped)
        : m_file(path), m_stopped(stopped)
    {
    }

    bool openFile()
    {
        return m_file.open(QIODevice::ReadOnly) &&
               open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    QString fileError() const { return m_file.errorString(); }
    bool wasStopped() const { return m_wasStopped; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }
    bool seek(qint64 position) override
    {
        return QIODevice::seek(position) && m_file.seek(position);
    }

  protected:
    qint64 readData(char *data, qint64 most) override
    {
        if (m_wasStopped || (m_stopped && m_stopped())) {
            m_wasStopped = true;
            return -1;
        }
        return m_file.read(data, most);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

  private:
    QFile m_file;
    const std::function<bool()> &m_stopped;
    bool m_wasStopped = false;
};

Status stoppedFailure()
{
    return Status::failure(QStringLiteral("The PDF file was not made: stopped."));
}

Status unreadable(const QString &file, const QString &reason)
{
    return Status::failure(QStringLiteral("The picture %1 cannot be read: %2").arg(file, reason));
}

QString reading(const QString &file)
{
    return QStringLiteral("Reading the picture %1").arg(file);
}

Status notAPicture(const QString &file)
{
    return Status::failure(
        QStringLiteral("The picture %1 is neither a PNG nor a JPEG picture.").arg(file));
}

void freeBytes(void *data)
{
    delete static_cast<QByteArray *>(data);
}

Status tooLarge(const QString &file)
{
    return Status::failure(QStringLiteral("The picture %1 is too large.").arg(file));
}

/// A surface of one pixel that shows JPEG data to cairo, which puts the
/// data into the file as it is and never asks for the surface's pixels:
/// nothing of the picture is decoded, whatever size it says it has.
Status surfaceOfJpeg(const QString &file, QByteArray &&data, cairo_surface_t *&surface)
{
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return tooLarge(file);
    auto *held = new QByteArray(std::move(data));
    if (cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG,
                                    reinterpret_cast<const unsigned char *>(held->constData()),
                                    static_cast<unsigned long>(held->size()), freeBytes,
                                    held) != CAIRO_STATUS_SUCCESS) {
        delete held;
        return tooLarge(file);
    }
    return Status::success();
}

/// What decoding a picture of `size` takes besides the surface it ends in.
/// PNG data is decoded at its header's size and format; scaling a picture
/// in any format but the two cairo draws converts it to one of four bytes
/// a pixel first, or eight for pictures of sixteen bits a channel. JPEG
/// data is decoded at a reduced size, but a progressive file's decoder
/// holds two bytes for each of up to four components of every pixel
/// meanwhile.
qint64 decodingBytes(const QByteArray &format, QSize size, QImage::Format pixels)
{
    if (format == "jpeg")
        return 4 * MemoryBudget::pictureBytes(size);
    const int bits =
        pixels == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(pixels).bitsPerPixel();
    const qint64 copy =
        pixels == QImage::Format_RGB32 || pixels == QImage::Format_ARGB32_Premultiplied
            ? 0
            : MemoryBudget::pictureBytes(size, bits == 16 || bits == 64 ? 64 : 32);
    return MemoryBudget::pictureBytes(size, bits) + copy;
}

/// Decodes `device` (of `format`) into a surface of `pictureSizeForPage`.
Status decodedSurface(const QString &file, StoppableFile &device, const QByteArray &format,
                      QSizeF points, const std::function<bool()> &stopped,
                      MemoryBudget::Reservation &reserved, cairo_surface_t *&surface)
{
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return unreadable(file, reader.errorString());
    const QSize target = pictureSizeForPage(size, points);
    // The picture at its drawn size: scaled, converted for cairo, copied
    // into the surface, and the rows cairo makes of it when its page is
    // shown.
    const qint64 bytes =
        decodingBytes(format, size, reader.imageFormat()) + 5 * MemoryBudget::pictureBytes(target);
    if (Status status = MemoryBudget::process().reserve(bytes, reserved, reading(file), stopped);
        !status)
        return status;
    if (format == "jpeg" && target != size)
        reader.setScaledSize(target);
    QImage image;
    const bool read = reader.read(&image);
    if (device.wasStopped())
        return stoppedFailure();
    if (!read || image.isNull())
        return unreadable(file, reader.errorString());
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool alpha = image.hasAlphaChannel();
    image = std::move(image).convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied
                                                   : QImage::Format_RGB32);
    surface = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                         image.width(), image.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return tooLarge(file);
    cairo_surface_flush(surface);
    unsigned char *rows = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(rows + qsizetype(row) * stride, image.constScanLine(row),
                    size_t(image.width()) * 4);
    cairo_surface_mark_dirty(surface);
    return Status::success();
}

} // namespace

QByteArray pictureFormatOf(QIODevice &device)
{
    const QByteArray head = device.read(8);
    if (!device.seek(0))
        return {};
    if (head == QByteArray("\x89PNG\r\n\x1a\n", 8))
        return QByteArrayLiteral("png");
    if (head.startsWith("\xff\xd8"))
        return QByteArrayLiteral("jpeg");
    return {};
}

std::optional<JpegFrame> jpegFrameOf(const QByteArray &data)
{
    const auto byte = [&data](qsizetype at) { return uchar(data[at]); };
    if (data.size() < 4 || byte(0) != 0xff || byte(1) != 0xd8)
        return std::nullopt;
    qsizetype at = 2;
    while (at + 4 <= data.size() && byte(at) == 0xff) {
        const uchar marker = byte(at + 1);
        const qsizetype length = byte(at + 2) << 8 | byte(at + 3);
        // Markers without a segment (and fill bytes) have no place before
        // the frame header.
        if (marker == 0x00 || marker == 0x01 || marker == 0xff ||
            (marker >= 0xd0 && marker <= 0xd9) || length < 2 || at + 2 + length > data.size())
            return std::nullopt;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (length < 8)
                return std::nullopt;
            JpegFrame header;
            header.size = QSize(byte(at + 7) << 8 | byte(at + 8), byte(at + 5) << 8 | byte(at + 6));
            header.components = byte(at + 9);
            if (header.size.isEmpty() ||
                (header.components != 1 && header.components != 3 && header.components != 4))
                return std::nullopt;
            return header;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

QSize pictureSizeForPage(QSize pixels, QSizeF points)
{
    const double width = std::ceil(std::max(0.0, points.width()) * kPicturePixelsPerPoint);
    const double height = std::ceil(std::max(0.0, points.height()) * kPicturePixelsPerPoint);
    if (pixels.width() <= width && pixels.height() <= height)
        return pixels;
    const double factor = std::min(width / pixels.width(), height / pixels.height());
    return QSize(std::max(1, int(std::lround(pixels.width() * factor))),
                 std::max(1, int(std::lround(pixels.height() * factor))));
}

Status pdfPictureSize(const QString &file, QSize &size)
{
    size = QSize();
    QFile device(file);
    if (!device.open(QIODevice::ReadOnly))
        return unreadable(file, device.errorString());
    const QByteArray format = pictureFormatOf(device);
    if (format.isEmpty())
        return notAPicture(file);
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    const QSize read = reader.size();
    if (!reader.canRead() || !read.isValid() || read.isEmpty())
        return unreadable(file, reader.errorString());
    size = read;
    return Status::success();
}

PdfPictureSurface::~PdfPictureSurface()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

Status loadPdfPicture(const QString &file, QSizeF points, const std::function<bool()> &stopped,
                      PdfPictureSurface &into)
{
    StoppableFile device(file, stopped);
    if (!device.openFile())
        return unreadable(file, device.fileError());
    const QByteArray format = pictureFormatOf(device);
    if (device.wasStopped())
        return stoppedFailure();
    if (format.isEmpty())
        return notAPicture(file);

    if (format == "jpeg") {
        // The file's bytes, held until the page is shown, and a surface of
        // one pixel.
        const qint64 size = device.size();
        if (Status status =
                MemoryBudget::process().reserve(size + 64, into.m_reserved, reading(file), stopped);
            !status)
            return status;
        QByteArray data;
        data.reserve(size);
        while (data.size() < size) {
            const QByteArray part = device.read(std::min<qint64>(size - data.size(), 1 << 20));
            if (part.isEmpty())
                break;
            data += part;
        }
        if (device.wasStopped())
            return stoppedFailure();
        if (data.size() != size)
            return unreadable(file, device.fileError());
        if (jpegFrameOf(data))
            return surfaceOfJpeg(file, std::move(data), into.m_surface);
        data = QByteArray();
        if (!device.seek(0))
            return unreadable(file, device.fileError());
    }
    return decodedSurface(file, device, format, points, stopped, into.m_reserved, into.m_surface);
}

} // namespace qfm::pdf
