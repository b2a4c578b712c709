#pragma once

#include "capture/IImagingWindow.h"
#include "capture/PagePictures.h"

#include <QStringList>

namespace qfm {

/// An imaging window for tests: holds real pictures, records the procedures
/// called (by name, in order) and keeps its window state in plain members.
class FakeImagingWindow : public IImagingWindow {
public:
    void showWindow() override;
    void hideWindow() override;
    bool isWindowVisible() const override { return visible; }
    QRect frame() const override { return windowFrame; }
    void moveWindow(const QPoint &topLeft) override;
    void resizeWindow(const QSize &size) override;
    void unload() override;

    ImagingFlags &flags() override { return imagingFlags; }

    PagePictures &pictures() override { return pagePictures; }
    PictureSurface &LEAD1() override { return pagePictures.LEAD1; }
    PictureSurface &LEAD2() override { return pagePictures.LEAD2; }
    void setPictureVisible(bool value) override { pictureVisible = value; }
    bool isPictureVisible() const override { return pictureVisible; }
    void setCropPointer(bool cross) override { crossPointer = cross; }
    QRect region() const override { return selectedRegion; }

    void showVideoPanel(const QString &width, const QString &height) override;
    void showPictureArea() override;
    void setBrowserVisible(bool value) override { browserVisible = value; }

    void setupEffect() override { calls.append(QStringLiteral("setupEffect")); }
    void undo() override { calls.append(QStringLiteral("undo")); }
    void watermark() override { calls.append(QStringLiteral("watermark")); }
    void clearFlags() override;
    void ViewSnap() override { calls.append(QStringLiteral("ViewSnap")); }

    /// Loads the file into `LEAD1` (a failure is returned) and records
    /// "loadPicture:" + the file.
    Status loadPicture(const QString &file) override;
    /// Records "dropFile:" + the file.
    void dropFile(const QString &file) override;

    PagePictures pagePictures;
    ImagingFlags imagingFlags;
    QRect windowFrame{0, 0, 560, 133};
    bool visible = false;
    bool unloaded = false;
    bool pictureVisible = true;
    bool crossPointer = false;
    QRect selectedRegion;
    bool videoPanelVisible = false;
    bool browserVisible = false;
    QString videoWidth;
    QString videoHeight;
    /// The procedures called, in order.
    QStringList calls;
};

} // namespace qfm
