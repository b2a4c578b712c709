#pragma once

#include "capture/IImagingWindow.h"
#include "capture/ImagingSteps.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace qfm {

struct AppState;
class CropTool;
class ICaptureService;
class IPageEditorHost;

/// The imaging window: stands below the page editor and shows the current
/// page's picture (`LEAD1`), or, for a video page, the video-size panel
/// (`Picture1`) above the browser that plays it. Accepts a picture file
/// dropped on it. The work is done by `ImagingSteps`.
class frmLEAD : public QWidget, public IImagingWindow {
    Q_OBJECT
public:
    /// `pictures` are shared with the capture service.
    frmLEAD(AppState &app, PagePictures &pictures, IPageEditorHost &editor,
            ICaptureService &capture, QWidget *parent = nullptr);
    ~frmLEAD() override;

    /// Places the browser that plays page videos (object name
    /// "WebBrowser1") in the window.
    void setBrowserWidget(QWidget *browser);
    ImagingSteps &steps() { return m_steps; }
    CropTool &cropTool() { return *m_crop; }

    void showWindow() override;
    void hideWindow() override;
    bool isWindowVisible() const override { return isVisible(); }
    QRect frame() const override { return frameGeometry(); }
    void moveWindow(const QPoint &topLeft) override;
    void resizeWindow(const QSize &size) override;
    void unload() override;

    ImagingFlags &flags() override { return m_steps.flags; }

    PagePictures &pictures() override { return m_steps.pictures; }
    PictureSurface &LEAD1() override { return m_steps.pictures.LEAD1; }
    PictureSurface &LEAD2() override { return m_steps.pictures.LEAD2; }
    void setPictureVisible(bool visible) override;
    bool isPictureVisible() const override;
    void setCropPointer(bool cross) override;
    QRect region() const override;

    void showVideoPanel(const QString &width, const QString &height) override;
    void showPictureArea() override;
    void setBrowserVisible(bool visible) override;

    void setupEffect() override { m_steps.setupEffect(); }
    void undo() override { m_steps.undo(); }
    void watermark() override { m_steps.watermark(); }
    void clearFlags() override { m_steps.clearFlags(); }
    void ViewSnap() override {}
    Status loadPicture(const QString &file) override { return m_steps.loadPicture(file); }
    void dropFile(const QString &file) override { m_steps.fileDropped(file); }

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void layoutControls();

    ImagingSteps m_steps;
    std::unique_ptr<CropTool> m_crop;
    IPageEditorHost &m_editor;
    QWidget *m_picture = nullptr;       // LEAD1
    QScrollArea *m_pictureArea = nullptr; // scrolls LEAD1 when it is larger than the window
    QWidget *m_panel = nullptr;    // Picture1
    QLineEdit *m_txtWidth = nullptr;
    QLineEdit *m_txtHeight = nullptr;
    QPointer<QWidget> m_browser;
};

} // namespace qfm
