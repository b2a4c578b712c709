#pragma once

#include "platform/base/Status.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace qfm {

class PictureSurface;
struct PagePictures;

/// The public flags of the imaging window; all start false.
struct ImagingFlags {
    /// The next picture-loaded step fits the picture into the size limits
    /// and finishes it (thumbnail, stamps, save).
    bool resizeFlag = false;
    /// While true, a move of the imaging window moves the editor above it.
    bool moveOKFlag = false;
    /// While true, neither window moves the other.
    bool unhookFlag = false;
    /// The next picture-loaded step makes the picture the page's JPEG
    /// picture.
    bool dropFlag = false;
    /// The crop tool is armed.
    bool Cropping = false;
    /// Second region mode; nothing sets it.
    bool Redeye = false;
};

/// The imaging window `frmLEAD` as the page editor and the picture commands
/// use it: the window below the editor that holds the current page's
/// picture. The program uses `frmLEAD`; tests use `FakeImagingWindow`.
class IImagingWindow {
public:
    virtual ~IImagingWindow() = default;

    // The window.

    /// Shows the window without waiting.
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    virtual bool isWindowVisible() const = 0;
    /// The window's frame on the screen, in pixels.
    virtual QRect frame() const = 0;
    /// Moves the frame's top-left corner to `topLeft` (the paired move with
    /// the editor follows the flags).
    virtual void moveWindow(const QPoint &topLeft) = 0;
    /// Gives the window a size, in pixels.
    virtual void resizeWindow(const QSize &size) = 0;
    /// Unload step: stops the paired moves and the file drop, closes the
    /// window. The pictures stay for the next book.
    virtual void unload() = 0;

    /// The public flags.
    virtual ImagingFlags &flags() = 0;

    // The pictures.

    virtual PagePictures &pictures() = 0;
    /// The shown picture `LEAD1` (also in `pictures()`).
    virtual PictureSurface &LEAD1() = 0;
    /// The working copy `LEAD2`.
    virtual PictureSurface &LEAD2() = 0;
    /// Shows or hides the picture control `LEAD1`.
    virtual void setPictureVisible(bool visible) = 0;
    virtual bool isPictureVisible() const = 0;
    /// Arms the crop pointer (the cross) or puts back the default pointer.
    virtual void setCropPointer(bool cross) = 0;
    /// The region selected on `LEAD1`, in its picture's pixels; empty when
    /// there is none.
    virtual QRect region() const = 0;

    // Video pages.

    /// Shows the video-size panel with the two sizes and puts the picture
    /// below it; hides the picture controls.
    virtual void showVideoPanel(const QString &width, const QString &height) = 0;
    /// Hides the video-size panel and the browser and shows the picture at
    /// the top of the window.
    virtual void showPictureArea() = 0;
    /// Shows or hides the browser that plays a page's video.
    virtual void setBrowserVisible(bool visible) = 0;

    // Picture procedures.

    /// Before an edit: the working copy becomes the undo copy and is put
    /// back into `LEAD1` (no larger than `LEAD1` was); undo is enabled.
    virtual void setupEffect() = 0;
    /// The undo copy back into `LEAD1` and `LEAD2`, fitted and saved.
    virtual void undo() = 0;
    /// Finishing step: thumbnail, watermark and caption stamps, save.
    virtual void watermark() = 0;
    /// Disarms the mouse tools.
    virtual void clearFlags() = 0;
    /// Does nothing (the file drop calls it).
    virtual void ViewSnap() = 0;

    /// Loads a picture file into `LEAD1` and runs the picture-loaded step
    /// with the flags as they are (the get-picture command sets `dropFlag`
    /// and `resizeFlag` first). A file that cannot be read is reported and
    /// leaves the pictures as they were.
    virtual Status loadPicture(const QString &file) = 0;
    /// A picture file dropped on the picture: `LEAD1` shows it and, for a
    /// name of at least four characters, it becomes the page's picture.
    virtual void dropFile(const QString &file) = 0;
};

} // namespace qfm
