#pragma once

#include "platform/base/Status.h"

#include <QImage>
#include <QString>

#include <functional>

namespace qfm {

/// The screen capture and the page picture files. Works on the pictures of
/// the imaging window and the one `clsVidDisplay`. The program uses
/// `CaptureService`; tests use `FakeCaptureService`.
///
/// Page picture files are "pic" + two-digit page number + ".png" or ".jpg"
/// in the book folder, with a thumbnail of the same name in `thumbnails/`
/// and a full-size copy in `highres/`; every file is written in the format
/// its name says, atomically.
class ICaptureService {
public:
    virtual ~ICaptureService() = default;

    /// The program's windows are about to be hidden for a capture: the
    /// screen behind them is watched from now on, so that the capture waits
    /// until it has drawn itself there again.
    virtual void aboutToHideWindows() = 0;
    /// Takes the screen (or the clipboard's bitmap, when it holds one) into
    /// `LEAD1` and writes the page picture `p` + `f` with its thumbnail and
    /// full-size copy. `p` is the book folder; `Filetype` has no effect;
    /// `snaptype` not 0 takes the active top window instead of the whole
    /// screen. The taskbar is hidden meanwhile when set and always shown
    /// again. One capture at a time: a call during a capture fails at once.
    virtual Status SnapAndSave(const QString &p, const QString &f, const QString &Filetype,
                               int snaptype) = 0;
    /// Writes the three files of the picture now in `LEAD1` (after an area
    /// capture put it there).
    virtual Status processLEADImage(const QString &folderPath, const QString &fileName) = 0;

    /// After an edit: the full-size copy of the working copy, when set.
    virtual Status savePNGHighRes() = 0;
    virtual Status saveJPGHighRes() = 0;
    /// After an edit: the PNG page picture from the working copy.
    virtual Status savePNGOnly() = 0;
    /// After an edit: the JPEG page picture from `LEAD1` with its stamps.
    virtual Status saveJPGOnly() = 0;

    /// True from the start of a capture until it ended.
    virtual bool isCapturing() const = 0;

    /// Starts an area capture: the user marks a rectangle on the screen;
    /// `done` then gets the picture of that area, or a null picture when the
    /// user gave up. False (and `done` is never called) when no capture
    /// could start.
    virtual bool startAreaCapture(std::function<void(const QImage &)> done) = 0;
    /// Ends a running area capture at once: its `done` gets a null picture
    /// and a new capture can start. Nothing happens when none runs.
    virtual void cancelAreaCapture() = 0;
};

} // namespace qfm
