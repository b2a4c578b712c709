#pragma once

#include "capture/ICaptureService.h"

#include <QPointer>

#include <functional>

namespace qfm {

struct AppState;
class IClipboard;
class IDesktop;
class PictureFileSet;
class PictureSurface;
class clsLab;
struct PagePictures;

/// What the capture service works with.
struct CaptureContext {
    AppState &app;
    /// The imaging window's pictures.
    PagePictures &pictures;
    IDesktop &desktop;
    IClipboard &clipboard;
    /// The book being edited (the savers work on its current page).
    std::function<clsLab *()> currentLab;
};

/// The screen capture and the page picture files, over the settings of the
/// one `clsVidDisplay` and the program settings `snapWait` and `logo`.
class CaptureService : public ICaptureService {
public:
    explicit CaptureService(CaptureContext context);
    ~CaptureService() override;

    void aboutToHideWindows() override;
    Status SnapAndSave(const QString &p, const QString &f, const QString &Filetype,
                       int snaptype) override;
    Status processLEADImage(const QString &folderPath, const QString &fileName) override;
    Status savePNGHighRes() override;
    Status saveJPGHighRes() override;
    Status savePNGOnly() override;
    Status saveJPGOnly() override;
    bool isCapturing() const override { return m_capturing; }
    bool startAreaCapture(std::function<void(const QImage &)> done) override;
    void cancelAreaCapture() override;

    /// Draws the caption (the `logo` setting) into the top-right corner of
    /// `picture` at font size `size`: white text on a band of RGB(6, 136,
    /// 168) edged in RGB(190, 190, 190). A blank setting draws nothing.
    void StampCaption(int size, PictureSurface &picture) const;

private:
    Status takePicture(int snaptype, bool &fromClipboard);
    Status saveHighRes();
    /// Adds to `files` the removal of the full-size copy of `fileName` in
    /// the book folder `folderPath`'s `highres` subfolder, when there is one.
    static Status staleHighRes(const QString &folderPath, const QString &fileName,
                               PictureFileSet &files);
    /// The current page's picture file in the book folder, or in its
    /// subfolder `sub` (made when missing); fails for a page without a
    /// picture name and for a name that is no file name inside the book.
    Status pagePictureFile(const QString &sub, QString &path) const;

    CaptureContext m_context;
    bool m_capturing = false;
    QPointer<QObject> m_areaOverlay;
};

} // namespace qfm
