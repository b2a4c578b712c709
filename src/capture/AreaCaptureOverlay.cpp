/*
 * Shows a frozen picture of the screen in a frameless topmost window and lets the user drag a
 * rectangle over it with the left button. The marked part, or a null picture for Escape, an empty
 * drag or destruction, goes to the callback. finish takes the callback out of m_done before
 * calling it, so the destructor hands over nothing further.
 */
#include "capture/AreaCaptureOverlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>
#include <cstdlib>

namespace qfm {

AreaCaptureOverlay::AreaCaptureOverlay(QImage screen, std::function<void(const QImage &)> done)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      m_screen(std::move(screen)), m_done(std::move(done))
{
    setObjectName(QStringLiteral("AreaCaptureOverlay"));
    // Closing deletes the overlay and so runs the destructor; by then finish has emptied m_done.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
    // The window starts at the origin, so widget coordinates are picture coordinates.
    setGeometry(QRect(QPoint(0, 0), m_screen.size()));
}

AreaCaptureOverlay::~AreaCaptureOverlay()
{
    // Closed without a choice (the program ended): no picture.
    if (m_done)
        std::exchange(m_done, nullptr)(QImage());
}

QRect AreaCaptureOverlay::markedArea(const QPoint &from, const QPoint &to, const QSize &screen)
{
    const QRect area(std::min(from.x(), to.x()), std::min(from.y(), to.y()),
                     std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    // A drag from (-10, 5) to (30, 25) on a 100x100 screen gives (0, 5) 30x20.
    return area.intersected(QRect(QPoint(0, 0), screen));
}

void AreaCaptureOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_screen);
}

void AreaCaptureOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_start = event->position().toPoint();
    m_dragging = true;
    m_band->setGeometry(QRect(m_start, QSize()));
    m_band->show();
}

void AreaCaptureOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        m_band->setGeometry(QRect(m_start, event->position().toPoint()).normalized());
}

void AreaCaptureOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    const QRect area = markedArea(m_start, event->position().toPoint(), m_screen.size());
    finish(area.isEmpty() ? QImage() : m_screen.copy(area));
}

void AreaCaptureOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        finish(QImage());
}

void AreaCaptureOverlay::finish(const QImage &picture)
{
    // Hidden first so the overlay is off screen while the callback runs.
    hide();
    if (auto done = std::exchange(m_done, nullptr))
        done(picture);
    close();
}

} // namespace qfm
