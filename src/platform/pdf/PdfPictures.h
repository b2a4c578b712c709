#pragma once

#include "platform/base/MemoryBudget.h"
#include "platform/base/Status.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

typedef struct _cairo_surface cairo_surface_t;

namespace qfm::pdf {

/// The size in pixels of the picture `file`, read by the program's picture
/// rule (`PictureReading::readHeader`). Fails, naming the file, when it
/// cannot be read or is neither PNG nor JPEG data, whatever its name says.
Status pdfPictureSize(const QString &file, QSize &size);

/// What the frame header of JPEG data says.
struct JpegFrame {
    QSize size;
    int components = 0;
};

/// The frame of JPEG data that a PDF file holds as it is: data laid out as
/// the standard lays it out, the start of the image, then whole marker
/// segments up to the first frame header, of one, three or four
/// components. Nothing for other data (bytes between segments, fill bytes,
/// data cut short): cairo, which reads the frame its own way, could take
/// such data for another picture or none.
std::optional<JpegFrame> jpegFrameOf(const QByteArray &data);

/// The pixels a picture drawn into a page needs at most for each point it
/// is drawn: 300 to the inch, what print takes.
constexpr double kPicturePixelsPerPoint = 300.0 / 72.0;

/// The size in pixels at which a picture of `pixels` is drawn `points`
/// large: its own, or, when that is more than `kPicturePixelsPerPoint`
/// needs, that much, keeping its proportions.
QSize pictureSizeForPage(QSize pixels, QSizeF points);

/// A picture made ready to be drawn into a PDF page, holding what that
/// takes of the process's memory budget: cairo keeps what a page draws
/// until the page is shown, so it is let go of after that.
class PdfPictureSurface {
  public:
    PdfPictureSurface() = default;
    ~PdfPictureSurface();
    PdfPictureSurface(const PdfPictureSurface &) = delete;
    PdfPictureSurface &operator=(const PdfPictureSurface &) = delete;

    /// The surface to paint, scaled to the size the picture is drawn.
    cairo_surface_t *surface() const { return m_surface; }

  private:
    friend Status loadPdfPicture(const QString &file, QSizeF points,
                                 const std::function<bool()> &stopped, PdfPictureSurface &into);
    MemoryBudget::Reservation m_reserved;
    cairo_surface_t *m_surface = nullptr;
};

/// Makes the picture `file` ready to be drawn `points` large, whatever its
/// name, header or container says. JPEG data a PDF file holds as it is
/// (`jpegFrameOf`) goes in as it is, never decoded. A PNG picture, and JPEG
/// data laid out otherwise, is decoded and drawn at `pictureSizeForPage`;
/// JPEG data is decoded at a reduced size already. What reading, scaling
/// and drawing take is reserved from `MemoryBudget::process()` first,
/// waiting while other work holds it; a picture that would pass the budget
/// fails, naming the file, as does one that is neither PNG nor JPEG data.
/// `stopped` is asked while it waits and while the file is read: true
/// ends it there, failing.
Status loadPdfPicture(const QString &file, QSizeF points, const std::function<bool()> &stopped,
                      PdfPictureSurface &into);

} // namespace qfm::pdf
