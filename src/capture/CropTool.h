#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include <functional>
#include <optional>

namespace qfm {

class IPageEditorHost;
class ImagingSteps;

/// The band between the point where a button went down and the point it
/// reached: the smaller coordinates as its corner, the distances as its size.
QRect CropBand(const QPoint &start, const QPoint &end);

/// Where a crop cuts the shown picture and the working copy, in their own
/// pixels.
struct CropRects {
    QRect shown;    ///< in `LEAD1`'s picture
    QRect working;  ///< in `LEAD2`'s picture
};

/// The crop of a band drawn over the shown picture: `display` is where the
/// picture of `shownSize` is shown (so the band is scaled by picture size
/// over display size), and the working copy of `workingSize` is cut at the
/// same part, scaled by its size over the shown picture's. Every value is in
/// whole pixels. No crop (nullopt) for a band under one pixel in either
/// direction, a band outside the display, or pictures without size.
std::optional<CropRects> CropRectangles(const QRect &band, const QRect &display, const QSize &shownSize,
                                        const QSize &workingSize);

/// The crop tool of the imaging window over its shown picture `LEAD1`: once
/// armed (`Cropping`), a left-button drag marks a band and the release of
/// any button crops the shown picture and the working copy to it, saves the
/// page through the finishing step and lets the editor show the page again.
/// A band under one pixel (a click) crops nothing; either way the tool is
/// disarmed by the release.
class CropTool {
public:
    CropTool(ImagingSteps &steps, IPageEditorHost &editor);

    /// Where the shown picture is drawn, in the coordinates of the mouse
    /// events; by default the picture at its own size at (0, 0).
    std::function<QRect()> displayRect;
    /// Puts the cross or the default pointer on the picture.
    std::function<void(bool cross)> setCropPointer;
    /// The band's frame appeared, moved or went.
    std::function<void()> changed;

    void mouseDown(Qt::MouseButton button, const QPoint &at);
    void mouseMove(Qt::MouseButtons buttons, const QPoint &at);
    void mouseUp(Qt::MouseButton button, const QPoint &at);

    /// The band marked so far (the picture's selected region) and whether
    /// its frame is shown.
    QRect region() const { return m_region; }
    bool regionFrameVisible() const { return m_frameVisible; }

private:
    bool applyCrop(const QRect &band);

    ImagingSteps &m_steps;
    IPageEditorHost &m_editor;
    QPoint m_start;
    QRect m_region;
    bool m_frameVisible = false;
};

} // namespace qfm
