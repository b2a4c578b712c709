/*
 * Turns a mouse drag over the shown picture into a crop of both the shown picture `LEAD1` and the
 * working copy `LEAD2`. `mouseDown` records the start point and hides any old frame. `mouseMove`
 * redraws the band while it is armed. `mouseUp` clears the frame, puts the pointer back and crops
 * through `applyCrop`, then lets the editor show the page and disarms the tool. `CropRectangles`
 * does the arithmetic that maps display coordinates to each picture's own pixels.
 */
#include "capture/CropTool.h"

#include "capture/IPageEditorHost.h"
#include "capture/ImagingSteps.h"
#include "platform/base/CommandWait.h"


#include <cmath>

namespace qfm {

QRect CropBand(const QPoint &start, const QPoint &end)
{
    return QRect(std::min(start.x(), end.x()), std::min(start.y(), end.y()), std::abs(end.x() - start.x()),
                 std::abs(end.y() - start.y()));
}

std::optional<CropRects> CropRectangles(const QRect &band, const QRect &display, const QSize &shownSize,
                                        const QSize &workingSize)
{
    // The display size and the shown size are divisors below, so an empty one must stop here; a
    // band under one pixel (a click) also ends here.
    if (band.width() < 1 || band.height() < 1 || display.width() < 1 || display.height() < 1 ||
        shownSize.isEmpty() || workingSize.isEmpty())
        return std::nullopt;
    // Only the part of the band over the picture counts, so the offsets below are never negative.
    const QRect clip = band.intersected(display);
    if (clip.isEmpty())
        return std::nullopt;

    // Exact ratios, rounded once at the end, so a large picture is cut
    // where the band lies however far from its corner.
    const double xr = double(shownSize.width()) / display.width();
    const double yr = double(shownSize.height()) / display.height();
    const double x = (clip.left() - display.left()) * xr;
    const double y = (clip.top() - display.top()) * yr;
    const double w = clip.width() * xr;
    const double h = clip.height() * yr;
    const double x2r = double(workingSize.width()) / shownSize.width();
    const double y2r = double(workingSize.height()) / shownSize.height();
    // Rounds the edges, not the size, and clamps the right and bottom edges to the picture so
    // rounding up never steps past it. Example: display (0,0,200,100), shown 400x200, working
    // 800x400, band (50,25,20,10) gives shown (100,50,40,20) and working (200,100,80,40).
    const auto rect = [](double left, double top, double width, double height, const QSize &bounds) {
        const int l = int(std::lround(left));
        const int t = int(std::lround(top));
        const int r = std::min(int(std::lround(left + width)), bounds.width());
        const int b = std::min(int(std::lround(top + height)), bounds.height());
        return QRect(l, t, r - l, b - t);
    };
    CropRects rects{rect(x, y, w, h, shownSize), rect(x * x2r, y * y2r, w * x2r, h * y2r, workingSize)};
    // A picture smaller than its display can round a thin band to zero width or height.
    if (rects.shown.isEmpty() || rects.working.isEmpty())
        return std::nullopt;
    return rects;
}

CropTool::CropTool(ImagingSteps &steps, IPageEditorHost &editor) : m_steps(steps), m_editor(editor) {}

void CropTool::mouseDown(Qt::MouseButton, const QPoint &at)
{
    // Any button records the start, so the band always starts at the last press.
    m_start = at;
    if (m_frameVisible) {
        m_frameVisible = false;
        if (changed)
            changed();
    }
}

void CropTool::mouseMove(Qt::MouseButtons buttons, const QPoint &at)
{
    // Only the left button held alone draws; left plus another button leaves the band as it was.
    if (buttons != Qt::LeftButton || !m_steps.flags.Cropping)
        return;
    m_region = CropBand(m_start, at);
    m_frameVisible = true;
    if (changed)
        changed();
}

void CropTool::mouseUp(Qt::MouseButton, const QPoint &at)
{
    if (!m_steps.flags.Cropping)
        return;
    if (m_steps.setPictureVisible)
        m_steps.setPictureVisible(false);
    const QRect band = CropBand(m_start, at);
    // The frame is cleared and `changed` fires before the crop, so the frame is not drawn over the
    // cropped picture.
    m_region = QRect();
    m_frameVisible = false;
    if (changed)
        changed();
    if (setCropPointer)
        setCropPointer(false);
    // Its result is not checked: a click crops nothing, but the page is still shown again and the
    // tool disarmed.
    applyCrop(band);
    yieldInCommand();
    // Shows the page's saved picture again, cropped or not, and the picture
    // control with it.
    m_editor.DisplayOldPic();
    if (m_steps.setPictureVisible)
        m_steps.setPictureVisible(true);
    // Disarmed last, whether or not anything was cropped.
    m_steps.flags.Cropping = false;
}

bool CropTool::applyCrop(const QRect &band)
{
    PictureSurface &lead1 = m_steps.pictures.LEAD1;
    PictureSurface &lead2 = m_steps.pictures.LEAD2;
    // Without `displayRect` the band is taken as already in `LEAD1`'s pixels.
    const QRect display = displayRect ? displayRect() : QRect(QPoint(0, 0), lead1.size());
    const std::optional<CropRects> rects = CropRectangles(band, display, lead1.size(), lead2.size());
    if (!rects)
        return false;
    // `LEAD2` is trimmed only after `LEAD1` succeeded, and the finishing step runs only when both
    // did.
    if (!lead1.trim(rects->shown) || !lead2.trim(rects->working))
        return false;
    // Its status is not used here; it reports its own failures.
    m_steps.watermark();
    return true;
}

} // namespace qfm
