#pragma once

#include "platform/base/MemoryBudget.h"
#include "platform/base/Status.h"
#include "platform/picture/PictureReading.h"

#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

typedef struct _cairo_surface cairo_surface_t;

namespace qfm::pdf {

/// The size in pixels of the picture `file` as a page shows it (turned as
/// its EXIF orientation says), read by the program's picture rule
/// (`PictureReading::readHeader`). Fails, naming the file, when it cannot
/// be read, whatever its name says, or when reading it whole would take
/// more than the whole memory budget (`PictureReading::withinBudget`).
Status pdfPictureSize(const QString &file, QSize &size);

/// Whether a PDF file holds the JPEG picture of `header` as it is: its
/// segments laid out as the standard lays them out, so that cairo, which
/// walks them its own way, finds the same frame as the picture reading,
/// and of one, three or four components. Other data is decoded.
bool heldAsItIs(const PictureReading::Header &header);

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

    /// The surface to paint, as the picture is stored; drawn into the
    /// picture's place turned by `orientation`.
    cairo_surface_t *surface() const { return m_surface; }
    /// The EXIF orientation (1 to 8) that turns the stored picture as a
    /// page shows it; 1 draws it as it is.
    int orientation() const { return m_orientation; }

  private:
    friend Status loadPdfPicture(const QString &file, QSizeF points,
                                 const std::function<bool()> &stopped, PdfPictureSurface &into);
    MemoryBudget::Reservation m_reserved;
    cairo_surface_t *m_surface = nullptr;
    int m_orientation = 1;
};

/// Makes the picture `file` ready to be drawn `points` large (as a page
/// shows it), whatever its name, header or container says, reading it
/// through one descriptor that the picture reading opens
/// (`PictureReading::openRegular`). JPEG data a PDF file holds as it is
/// (`heldAsItIs`) goes in as it is, never decoded. Other pictures (PNG,
/// BMP, JPEG data laid out otherwise) are read by the picture reading at
/// `pictureSizeForPage`; JPEG data is decoded at a reduced size already.
/// What reading, scaling and drawing take is reserved from
/// `MemoryBudget::process()` first, waiting while other work holds it. A
/// picture that would pass the budget, read as it is drawn or read whole
/// (`PictureReading::withinBudget`: a PDF's reader reads it whole), fails,
/// naming the file, as does one that is no picture. `stopped` is asked
/// while it waits and while the file is read: true ends it there, failing.
Status loadPdfPicture(const QString &file, QSizeF points, const std::function<bool()> &stopped,
                      PdfPictureSurface &into);

} // namespace qfm::pdf
