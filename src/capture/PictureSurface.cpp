/*
 * Wraps one QImage with its numbered text comments and a shared memory reservation, and does the
 * picture work of the capture and imaging window: loading and saving through PictureFiles,
 * resizing, trimming, palette reduction, and drawing text, boxes and other pictures onto it. Every
 * method that changes the pixels goes through `setImage` or paints in place and then calls
 * `notify`, which runs the `changed` callback when one is set. Comments are kept by number and
 * turned into text keys only when a file is written. A loaded picture's reservation is shared by
 * every surface it is copied to.
 */
#include "capture/PictureSurface.h"

#include "book/PictureFiles.h"
#include "platform/picture/PictureReading.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qfm {

namespace {

// Text keys under which the comments are written into picture files.
QString commentKey(int index)
{
    // Numbers 0, 1 and 9 have named keys; any other number N is written as "CommentN", so 3
    // becomes "Comment3".
    switch (index) {
    case PictureSurface::CommentPictureBy:
        return QStringLiteral("Author");
    case PictureSurface::CommentCopyright:
        return QStringLiteral("Copyright");
    case PictureSurface::CommentProgram:
        return QStringLiteral("Software");
    default:
        return QStringLiteral("Comment%1").arg(index);
    }
}

} // namespace

void PictureSurface::setImage(QImage image)
{
    m_image = std::move(image);
    notify();
}

void PictureSurface::copyFrom(const PictureSurface &other)
{
    // A self-copy returns at once, without calling `changed`.
    if (&other == this)
        return;
    m_image = other.m_image;
    m_comments = other.m_comments;
    // The reservation is shared, not duplicated, so the budget stays held until the last surface
    // holding it loads another picture or is cleared.
    m_counted = other.m_counted;
    notify();
}

void PictureSurface::clear()
{
    // The comments stay; only the pixels and the reservation go.
    m_image = QImage();
    m_counted.reset();
    notify();
}

Status PictureSurface::load(const QString &file)
{
    // The header is read first so the extra memory the edits need is known before any pixels are
    // read.
    PictureReading::Header header;
    if (Status status = PictureReading::readHeader(file, header); !status)
        return status;
    // The edits copy the picture (a resized, trimmed or stamped one beside
    // the one kept for undo) and make another while they work.
    constexpr int kCopies = 2;
    auto counted = std::make_shared<MemoryBudget::Reservation>();
    PictureReading::Options options;
    // The extra bytes asked for beside the picture are what making it scalable takes plus two
    // 32-bit copies at the picture's size.
    options.alsoNeeds = PictureReading::bytesToMakeScalable(header) +
                        kCopies * PictureReading::imageBytes(header.size, QImage::Format_RGB32);
    options.held = counted.get();
    // Shown and edited as it is shown (a camera's photo turned as its
    // orientation says): what is saved from it keeps no orientation.
    options.upright = true;
    QImage read;
    if (Status status = PictureFiles::load(file, read, options); !status)
        return status;
    // The picture and its reservation replace the old ones only after a successful read, so a
    // failure leaves this surface untouched.
    m_counted = std::move(counted);
    setImage(std::move(read));
    return Status::success();
}

Status PictureSurface::save(const QString &file, int bitsPerPixel, double qualityFactor) const
{
    return PictureFiles::save(m_image, file, qualityFactor, bitsPerPixel, texts());
}

Status PictureSurface::savePending(FileSys::PendingFile &file, int bitsPerPixel,
                                   double qualityFactor) const
{
    return PictureFiles::savePending(m_image, file, qualityFactor, FileSys::Sync::ToDisk,
                                     bitsPerPixel, texts());
}

PictureFiles::PictureTexts PictureSurface::texts() const
{
    PictureFiles::PictureTexts texts;
    // Each numbered comment becomes one text entry under its file key.
    for (auto it = m_comments.cbegin(); it != m_comments.cend(); ++it)
        texts.insert(commentKey(it.key()), it.value());
    return texts;
}

Status PictureSurface::fileInformation(const QString &file, QSize &size)
{
    PictureReading::Header header;
    if (Status status = PictureReading::readHeader(file, header); !status)
        return status;
    size = PictureReading::shownSize(header);
    return Status::success();
}

void PictureSurface::resize(int width, int height, ResizeMethod method)
{
    // A side of 0 or below follows the other: a 400 x 300 picture resized to (200, 0) gets height
    // round(300 * 200 / 400) = 150, and never less than 1.
    if (m_image.isNull() || (width <= 0 && height <= 0))
        return;
    if (width <= 0)
        width = std::max(1, int(std::lround(double(m_image.width()) * height / m_image.height())));
    else if (height <= 0)
        height = std::max(1, int(std::lround(double(m_image.height()) * width / m_image.width())));
    // At the same size nothing is resampled and `changed` is not called.
    if (QSize(width, height) == m_image.size())
        return;
    if (method != ResizeMethod::Plain) {
        // A palette picture is resampled in full colour.
        setImage(PictureReading::scaledSmoothly(m_image, QSize(width, height)));
        return;
    }
    // The fast scaling works in 32-bit colour, so a palette picture is converted first.
    QImage source = m_image.format() == QImage::Format_Indexed8
                        ? m_image.convertToFormat(QImage::Format_RGB32)
                        : m_image;
    setImage(source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

bool PictureSurface::trim(const QRect &rect)
{
    // `normalized` turns a rectangle dragged up or left into one with positive sides before it is
    // clipped to the picture.
    const QRect inside = rect.normalized().intersected(m_image.rect());
    if (inside.isEmpty())
        return false;
    setImage(m_image.copy(inside));
    return true;
}

void PictureSurface::reduceColours8()
{
    if (m_image.isNull())
        return;
    setImage(PictureFiles::toPalette8(m_image));
}

int PictureSurface::textWidth(const QString &text, const QFont &font) const
{
    QFont onPicture(font);
    // Building the font for the image makes the measure use the picture's resolution rather than
    // the screen's; without a picture the font is measured as given.
    if (!m_image.isNull())
        onPicture = QFont(font, &m_image);
    return QFontMetrics(onPicture).horizontalAdvance(text);
}

namespace {

// Drawing needs a format QPainter can paint on; a palette picture becomes
// 32-bit first.
void makePaintable(QImage &image)
{
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

void PictureSurface::drawText(const QRect &box, const QString &text, const QFont &font,
                              const QColor &colour)
{
    if (m_image.isNull())
        return;
    // The conversion happens in place, so a palette picture stays 32-bit after drawing.
    makePaintable(m_image);
    {
        // The painter lives in its own block so it ends painting before `changed` is called.
        QPainter painter(&m_image);
        painter.setFont(font);
        painter.setPen(colour);
        painter.setClipRect(box);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    notify();
}

void PictureSurface::drawBox(const QRect &box, const QColor &fill, const QColor &edge)
{
    if (m_image.isNull() || box.isEmpty())
        return;
    makePaintable(m_image);
    {
        QPainter painter(&m_image);
        painter.setPen(Qt::NoPen);
        painter.fillRect(box, fill);
        painter.setPen(edge);
        painter.setBrush(Qt::NoBrush);
        // The edge is drawn on a rectangle one pixel smaller, so with a one-pixel pen it lies on
        // the box's last row and column rather than one past them.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    notify();
}

void PictureSurface::underlay(const PictureSurface &other)
{
    if (m_image.isNull() || !other.hasPicture())
        return;
    makePaintable(m_image);
    {
        QPainter painter(&m_image);
        // Drawing the other picture at half opacity over this one gives the average of the two
        // where they overlap; outside the overlap this picture is unchanged.
        painter.setOpacity(0.5);
        painter.drawImage(QPoint(0, 0), other.image());
    }
    notify();
}

void PictureSurface::combine(const QRect &dest, const PictureSurface &source, int value)
{
    if (m_image.isNull() || !source.hasPicture() || dest.isEmpty())
        return;
    makePaintable(m_image);
    {
        QPainter painter(&m_image);
        // The value is clamped to 0..255, so 128 gives an opacity of about 0.5.
        painter.setOpacity(std::clamp(value, 0, 255) / 255.0);
        // Source pixels are taken from the source's top-left corner at the size of `dest`, so
        // nothing is scaled.
        painter.drawImage(dest, source.image(), QRect(QPoint(0, 0), dest.size()));
    }
    notify();
}

QString PictureSurface::comment(int index) const
{
    return m_comments.value(index);
}

void PictureSurface::setComment(int index, const QString &text)
{
    // Setting a comment does not call `changed`; the text is used only when a file is written.
    m_comments.insert(index, text);
}

QFont PictureSurface::captionFont(double pointSize, const QString &family)
{
    // The family is looked up case-insensitively among the installed ones; otherwise the system's
    // general font is used.
    QFont font = QFontDatabase::families().contains(family, Qt::CaseInsensitive)
                     ? QFont(family)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(false);
    return font;
}

void PictureSurface::notify()
{
    if (changed)
        changed();
}

} // namespace qfm
