#include "platform/pdf/PdfPictures.h"

#include "platform/picture/PictureReading.h"

#include <cairo.h>

#include <QBuffer>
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

void freeBytes(void *data)
{
    delete static_cast<QByteArray *>(data);
}

Status tooLarge(const QString &file)
{
    return Status::failure(QStringLiteral("The picture %1 is too large.").arg(file));
}

/// The bytes of the JPEG file open in `device`, read a megabyte at a time
/// and asking `stopped` before each. They are counted in `reserved` first.
Status readJpegData(const QString &file, QFile &device, const std::function<bool()> &stopped,
                    MemoryBudget::Reservation &reserved, QByteArray &data)
{
    const qint64 size = device.size();
    if (Status status = MemoryBudget::process().reserve(
            size + 64, reserved, QStringLiteral("Reading the picture %1").arg(file), stopped);
        !status)
        return status;
    if (!device.seek(0))
        return unreadable(file, device.errorString());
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

/// The picture open in `device` (whose header `header` is, as far as its
/// bytes say one) read at `pictureSizeForPage` into a surface cairo draws,
/// as it is stored. Reading it is the picture rule's; besides that the
/// budget holds the picture converted for cairo, its copy in the surface
/// and the rows cairo makes of it when the page is shown.
Status decodedSurface(const QString &file, QFile &device, const PictureReading::Header &header,
                      QSizeF points, const std::function<bool()> &stopped,
                      MemoryBudget::Reservation &reserved, cairo_surface_t *&surface)
{
    PictureReading::Options options;
    if (header.size.isValid()) {
        options.scaledTo = pictureSizeForPage(header.size, points);
        options.alsoNeeds = PictureReading::bytesToMakeScalable(header, options.scaledTo) +
                            3 * PictureReading::imageBytes(options.scaledTo, QImage::Format_RGB32);
    }
    options.held = &reserved;
    options.stop = stopped;
    QImage image;
    if (Status status = PictureReading::read(file, device, image, options); !status)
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

bool heldAsItIs(const PictureReading::Header &header)
{
    return header.format == "jpeg" && header.plainSegments && header.size.isValid() &&
           (header.components == 1 || header.components == 3 || header.components == 4);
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
    if (Status status = PictureReading::readHeader(file, header); !status)
        return status;
    if (Status fits = PictureReading::withinBudget(file, header); !fits)
        return fits;
    size = PictureReading::shownSize(header);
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
    // One descriptor for all that follows: a name swapped meanwhile for
    // another file, or for a pipe that would hold this thread, is never
    // opened.
    QFile device;
    if (Status opened = PictureReading::openRegular(file, device); !opened)
        return opened;
    PictureReading::Header header;
    if (PictureReading::sniff(device, header) && header.size.isValid()) {
        // Even a picture that goes in as it is: a reader of the PDF file
        // reads it whole.
        if (Status fits = PictureReading::withinBudget(file, header); !fits)
            return fits;
        into.m_orientation = header.orientation;
    } else {
        // The picture reading says what it is not.
        header = PictureReading::Header();
    }
    if (heldAsItIs(header)) {
        // The file's bytes, held until the page is shown, and a surface of
        // one pixel, if the bytes read are still such data.
        QByteArray data;
        if (Status status = readJpegData(file, device, stopped, into.m_reserved, data); !status)
            return status;
        QBuffer held(&data);
        held.open(QIODevice::ReadOnly);
        PictureReading::Header read;
        if (PictureReading::sniff(held, read) && heldAsItIs(read) && read.size == header.size &&
            read.orientation == header.orientation) {
            held.close();
            return surfaceOfJpeg(file, std::move(data), into.m_surface);
        }
        held.close();
        data = QByteArray();
        into.m_reserved.release();
    }
    const QSizeF stored =
        PictureReading::turnsAQuarter(into.m_orientation) ? points.transposed() : points;
    return decodedSurface(file, device, header, stored, stopped, into.m_reserved, into.m_surface);
}

} // namespace qfm::pdf
