/*
 * Records each child widget's geometry as fractions of its parent's size, and later applies those
 * fractions to the parent's current size. PrepareClass must run first, while the form still has
 * the size it was built at. ResizeControls then walks the form's children again and places the
 * recorded ones.
 */
#include "core/windows/clsResizer.h"

namespace qfm {

void clsResizer::PrepareClass(QWidget *form)
{
    m_form = form;
    m_fractions.clear();
    if (!form)
        return;
    for (QWidget *control : form->findChildren<QWidget *>()) {
        const QWidget *container = control->parentWidget();
        // A container of zero width or height cannot give fractions, and child windows are not
        // placed inside their parent, so both are skipped.
        if (!container || container->width() <= 0 || container->height() <= 0 || control->isWindow())
            continue;
        const QRect g = control->geometry();
        const qreal w = container->width();
        const qreal h = container->height();
        // Example: a 100-wide control at x 50 in a 400-wide container records x 0.125 and width
        // 0.25. In an 800-wide container it comes back at x 100, width 200.
        m_fractions.insert(control, QRectF(g.x() / w, g.y() / h, g.width() / w, g.height() / h));
    }
}

void clsResizer::AddControlToIgnore(QWidget *control)
{
    m_ignored.insert(control);
}

void clsResizer::ResizeControls()
{
    if (!m_form)
        return;
    for (QWidget *control : m_form->findChildren<QWidget *>()) {
        const auto found = m_fractions.constFind(control);
        // Widgets created after PrepareClass have no entry and are left where they are.
        if (found == m_fractions.constEnd() || m_ignored.contains(control) || control->isHidden())
            continue;
        const QWidget *container = control->parentWidget();
        const qreal w = container->width();
        const qreal h = container->height();
        control->setGeometry(qRound(found->x() * w), qRound(found->y() * h), qRound(found->width() * w),
                             qRound(found->height() * h));
    }
}

} // namespace qfm
