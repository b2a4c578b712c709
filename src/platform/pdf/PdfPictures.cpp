#include "platform/pdf/PdfPictures.h"

#include "platform/picture/PictureReading.h"

#include <cairo.h>

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qfm::pdf {

namespace {

Status stoppedFailure()
{
    return Status::failure(QStringLiteral("The PDF file was not made: stopped."));
}

Status unreadable(const QString &file, const QString &reason)
{
    return Status::failure(QStringLiteral("The picture %1 cannot be read: %2").arg(file, reason));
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

/// The header of the picture `file`, read by the program's one picture
/// rule; a page takes PNG and JPEG pictures only.
Status pageHeader(const QString &file, PictureReading::Header &header)
{
    if (Status status = PictureReading::readHeader(file, header); !status)
        return status;
    if (header.format != "png" && header.format != "jpeg")
        return notAPicture(file);
    return Status::success();
}

/// The bytes of the JPEG file `file`, read a megabyte at a time and asking
/// `stopped` before each. They are counted in `reserved` first.
Status readJpegData(const QString &file, const std::function<bool()> &stopped,
                    MemoryBudget::Reservation &reserved, QByteArray &data)
{
    QFile device(file);
    if (!device.open(QIODevice::ReadOnly))
        return unreadable(file, device.errorString());
    const qint64 size = device.size();
    if (Status status = MemoryBudget::process().reserve(
            size + 64, reserved, QStringLiteral("Reading the picture %1").arg(file), stopped);
        !status)
        return status;
    data.reserve(size);
    while (data.size() < size) {
        if (stopped && stopped())
            return stoppedFailure();
        const QByteArray part = device.read(std::min<qint64>(size - data.size(), 1 << 20));
        if (part.isEmpty())
            break;
        data += part;
    }
    if (data.size() != size)
        return unreadable(file, device.errorString());
    return Status::success();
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

/// The picture of `header` read at `pictureSizeForPage` into a surface
/// cairo draws. Reading it is the picture rule's; besides that the budget
/// holds the picture converted for cairo, its copy in the surface and the
/// rows cairo makes of it when the page is shown.
Status decodedSurface(const QString &file, const PictureReading::Header &header, QSizeF points,
                      const std::function<bool()> &stopped, MemoryBudget::Reservation &reserved,
                      cairo_surface_t *&surface)
{
    PictureReading::Options options;
    options.scaledTo = pictureSizeForPage(header.size, points);
    options.alsoNeeds = PictureReading::bytesToMakeScalable(header, options.scaledTo) +
                        3 * PictureReading::imageBytes(options.scaledTo, QImage::Format_RGB32);
    options.held = &reserved;
    options.stop = stopped;
    QImage image;
    if (Status status = PictureReading::read(file, image, options); !status)
        return status;
    const bool alpha = image.hasAlphaChannel();
    image.convertTo(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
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
    PictureReading::Header header;
    if (Status status = pageHeader(file, header); !status)
        return status;
    size = header.size;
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
    if (stopped && stopped())
        return stoppedFailure();
    PictureReading::Header header;
    if (Status status = pageHeader(file, header); !status)
        return status;
    if (header.format == "jpeg") {
        // The file's bytes, held until the page is shown, and a surface of
        // one pixel.
        QByteArray data;
        if (Status status = readJpegData(file, stopped, into.m_reserved, data); !status)
            return status;
        if (jpegFrameOf(data))
            return surfaceOfJpeg(file, std::move(data), into.m_surface);
        data = QByteArray();
        into.m_reserved.release();
    }
    return decodedSurface(file, header, points, stopped, into.m_reserved, into.m_surface);
}

} // namespace qfm::pdf
