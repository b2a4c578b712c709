#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>

class QRubberBand;

namespace qfm {

/// The area capture: a full-screen window that shows a picture of the
/// screen; the user drags a rectangle with the left button and the part of
/// the picture under it is handed to `done`. Escape or a click without a
/// drag hands over a null picture. The overlay closes and deletes itself.
class AreaCaptureOverlay : public QWidget {
    Q_OBJECT
public:
    AreaCaptureOverlay(QImage screen, std::function<void(const QImage &)> done);
    ~AreaCaptureOverlay() override;

    /// The part of `screen` the drag from `from` to `to` marks (either
    /// direction); empty when it has no width or height.
    static QRect markedArea(const QPoint &from, const QPoint &to, const QSize &screen);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(const QImage &picture);

    QImage m_screen;
    std::function<void(const QImage &)> m_done;
    QRubberBand *m_band = nullptr;
    QPoint m_start;
    bool m_dragging = false;
};

} // namespace qfm
