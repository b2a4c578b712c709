#pragma once

#include "capture/IImagingWindow.h"
#include "capture/PagePictures.h"

#include <QRect>
#include <QString>

#include <functional>

namespace qfm {

struct AppState;
class ICaptureService;
class IPageEditorHost;

/// The work of the imaging window without its widgets: the picture model
/// (shown picture, working copy, undo copy, scratch pictures), the public
/// flags, the edit frame (`setupEffect`, `undo`), the finishing step
/// (`watermark`), the picture-loaded step, the file drop, the video size
/// and the paired move with the editor. `frmLEAD` shows what it holds.
class ImagingSteps {
public:
    /// `pictures` are the imaging window's, shared with the capture service.
    ImagingSteps(AppState &app, PagePictures &pictures, IPageEditorHost &editor,
                 ICaptureService &capture);

    PagePictures &pictures;
    ImagingFlags flags;
    /// Shows or hides the shown picture (set by the window).
    std::function<void(bool)> setPictureVisible;

    /// Load step: the program's version goes into the picture comments.
    void formLoad();

    /// Before an edit: the working copy becomes the undo copy and goes back
    /// into `LEAD1`, no larger than `LEAD1` was; undo is enabled.
    void setupEffect();
    /// The undo copy back into `LEAD1` and `LEAD2`; `LEAD1` fitted into the
    /// size limits; the full-size copy and the page saved. Nothing happens
    /// while there is no undo copy.
    void undo();
    /// Thumbnail, watermark and caption stamps on `LEAD1`, then the save by
    /// the page picture's kind: the page picture and its full-size copy, each
    /// written even when the other fails. Failures before the save show
    /// "Watermark: ..."; the savers report their own.
    Status watermark();
    /// `Redeye` and `Cropping` off.
    void clearFlags();

    /// `file` into `LEAD1`, then the picture-loaded step. A file that cannot
    /// be read is reported ("Load Error: ..."); the flags are cleared and
    /// the pictures stay as they were.
    Status loadPicture(const QString &file);
    /// After a picture was loaded into `LEAD1`: a dropped or opened picture
    /// becomes the page's JPEG picture (`dropFlag`), and is fitted into the
    /// size limits and finished (`resizeFlag`).
    void pictureLoaded();
    /// A picture file dropped on `LEAD1`.
    void fileDropped(const QString &path);
    /// The "apply" button of the video-size panel. Sizes that are not whole
    /// numbers of pixels (or empty) are refused with a message ("vidsize")
    /// and nothing is stored.
    void applyVideoSize(const QString &width, const QString &height);
    /// The imaging window moved to `frame`: the editor follows above it.
    void windowMoved(const QRect &frame, bool visible);

private:
    void drawBottomText(const QString &text, double pointSize, const QString &family, int fromBottom);
    bool bitmapWatermark(const QString &topDir, QString &error);

    AppState &m_app;
    IPageEditorHost &m_editor;
    ICaptureService &m_capture;
};

} // namespace qfm
