/*
 * Base of the arrow and marker overlays: a frameless, top-most tool window that is deleted once
 * closed. Its unloaded flag keeps it out of OpenOverlays from the moment it is unloaded or closed.
 * The overlays are found by scanning the top-level widgets for this class with an arrow or marker
 * name.
 */
#include "overlays/OverlayWindow.h"

#include "core/windows/WindowProcedures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace qfm {

OverlayWindow::OverlayWindow(const OverlayContext &context, const QString &formName)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), m_context(context)
{
    setObjectName(formName);
    setAttribute(Qt::WA_DeleteOnClose);
}

void OverlayWindow::unload()
{
    m_unloaded = true;
    close();
}

void OverlayWindow::closeEvent(QCloseEvent *event)
{
    // The flag is set here too, so a close that does not go through unload, such as one from the
    // window manager, also drops the window from the overlays.
    m_unloaded = true;
    QWidget::closeEvent(event);
}

void OverlayWindow::setShape(const QRegion &region)
{
    // An empty region leaves the window unmasked.
    if (!region.isEmpty())
        setMask(region);
}

void OverlayWindow::mousePressEvent(QMouseEvent *event)
{
    // Exactly one button: the left drags, the right pops up the menu; the
    // middle button or several at once do nothing.
    if (event->buttons() == Qt::LeftButton && event->button() == Qt::LeftButton) {
        DragForm(this);
    } else if (event->buttons() == Qt::RightButton && event->button() == Qt::RightButton) {
        // A menu action may close this window while the menu runs, so nothing touches the window
        // afterwards unless the guard still holds it.
        QPointer<OverlayWindow> self(this);
        popupMenu()->exec(event->globalPosition().toPoint());
        if (!self)
            return;
    }
    event->accept();
}

QList<OverlayWindow *> OpenOverlays()
{
    QList<OverlayWindow *> overlays;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *overlay = qobject_cast<OverlayWindow *>(widget);
        if (!overlay || overlay->isUnloaded())
            continue;
        const QString name = overlay->objectName();
        if (name.startsWith(QLatin1String("arrow")) || name == QLatin1String("frmNumber"))
            overlays.append(overlay);
    }
    return overlays;
}

void UnloadOverlays()
{
    const QList<OverlayWindow *> overlays = OpenOverlays();
    for (OverlayWindow *overlay : overlays)
        overlay->unload();
}

} // namespace qfm
