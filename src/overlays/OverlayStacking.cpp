#include "overlays/OverlayStacking.h"

#include "overlays/OverlayWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qfm {

namespace {

// Watches the application's events for those of one window. The raise waits
// for the event loop: the window manager raises a clicked window before the
// click reaches us, and ours must come after it.
class OverlayKeeper : public QObject {
public:
    explicit OverlayKeeper(QWidget *window) : QObject(window), m_window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // The second press of a double click comes as a double click alone.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::WindowActivate && type != QEvent::Show)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != m_window || m_pending)
            return false;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            RaiseOverlays();
        });
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_pending = false;
};

} // namespace

void RaiseOverlays()
{
    for (OverlayWindow *overlay : OpenOverlays())
        if (overlay->isVisible())
            overlay->raise();
}

void KeepOverlaysAbove(QWidget *window)
{
    if (window)
        new OverlayKeeper(window);
}

} // namespace qfm
