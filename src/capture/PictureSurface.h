#pragma once

#include "platform/base/MemoryBudget.h"
#include "platform/base/Status.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace qfm {

namespace FileSys {
class PendingFile;
}

/// One picture the program works on: the page picture as shown, its working
/// copy, the undo copy and the scratch pictures are each one of these. It
/// holds a `QImage` and offers every picture operation the capture and the
/// imaging window need, in pixels. Copies are independent pictures.
///
/// Picture comments travel with the picture into the files it saves.
class PictureSurface {
public:
    /// How `resize` finds the new pixels.
    enum class ResizeMethod { Plain, Resample, Bicubic };

    /// Comment numbers of the saved file.
    static constexpr int CommentPictureBy = 0;
    static constexpr int CommentCopyright = 1;
    static constexpr int CommentProgram = 9;

    PictureSurface() = default;
    explicit PictureSurface(QImage image) : m_image(std::move(image)) {}

    /// True when the surface holds a picture.
    bool hasPicture() const { return !m_image.isNull(); }
    const QImage &image() const { return m_image; }
    /// Replaces the picture (keeps the comments).
    void setImage(QImage image);
    /// The picture of another surface, pixels and comments.
    void copyFrom(const PictureSurface &other);
    /// Removes the picture.
    void clear();

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QSize size() const { return m_image.size(); }

    /// Reads a picture file at its stored depth, by the program's one rule
    /// for pictures (`PictureFiles::load`). What the picture and the work
    /// on it take (it copied once for the edits and once more while one is
    /// made) stays reserved from the process's budget while this surface,
    /// or one it is copied to, holds it or a picture made from it: a
    /// picture that does not fit beside the rest fails, naming it. A
    /// failure leaves the picture as it was.
    Status load(const QString &file);
    /// Writes the picture in the format its file name names (".png" or
    /// ".jpg"/".jpeg", any case) with 8 (palette) or 24 bits per pixel,
    /// atomically and synced. `qualityFactor` is the program's JPEG quality
    /// factor, 2 (best) to 255; PNG files ignore it.
    Status save(const QString &file, int bitsPerPixel, double qualityFactor) const;
    /// As `save`, into `file` beside its target, ready for its
    /// `moveIntoPlace`.
    Status savePending(FileSys::PendingFile &file, int bitsPerPixel, double qualityFactor) const;
    /// Width and height of a picture file without reading its pixels and
    /// without touching any surface, from what its bytes are (see
    /// `PictureReading::readHeader`).
    static Status fileInformation(const QString &file, QSize &size);

    /// Resamples the picture; a side of 0 follows the other side in the
    /// picture's proportions. Nothing happens without a picture or when both
    /// sides are 0 or below.
    void resize(int width, int height, ResizeMethod method = ResizeMethod::Resample);
    /// Cuts the picture to `rect` (clipped to the picture). An empty result
    /// leaves the picture as it was and answers false.
    bool trim(const QRect &rect);
    /// Reduces the picture to an 8-bit palette, without dithering.
    void reduceColours8();

    /// The width in pixels of `text` drawn with `font` on this picture.
    int textWidth(const QString &text, const QFont &font) const;
    /// Draws `text` left-aligned into `box`, in `colour`, clipped to the box.
    void drawText(const QRect &box, const QString &text, const QFont &font, const QColor &colour);
    /// Draws a box filled with `fill` and edged with `edge`.
    void drawBox(const QRect &box, const QColor &fill, const QColor &edge);
    /// Blends `other` under this picture's pixels at (0, 0): the result is
    /// the average of the two where they overlap.
    void underlay(const PictureSurface &other);
    /// Puts `source` into `dest` of this picture with the opacity
    /// `value` / 255.
    void combine(const QRect &dest, const PictureSurface &source, int value);

    /// The picture's text comment `index` (empty when not set).
    QString comment(int index) const;
    void setComment(int index, const QString &text);

    /// Called after every change of the picture (a display repaints).
    std::function<void()> changed;

    /// The caption font: "Verdana" when installed, else the system's sans
    /// font, at `pointSize`.
    static QFont captionFont(double pointSize, const QString &family = QStringLiteral("Verdana"));

private:
    void notify();
    /// The comments as the picture files store them.
    QMap<QString, QString> texts() const;

    QImage m_image;
    QMap<int, QString> m_comments;
    /// The budget a loaded picture holds, shared with the surfaces it is
    /// copied to, until each of them loads another or is cleared.
    std::shared_ptr<MemoryBudget::Reservation> m_counted;
};

} // namespace qfm
