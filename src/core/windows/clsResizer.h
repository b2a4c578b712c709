#pragma once

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QWidget>

namespace qfm {

/// Keeps the controls of a window in proportion when the window changes
/// size: each control's place is recorded as fractions of its container's
/// size and applied again to the container's current size.
class clsResizer {
public:
    /// Records every control of `form` (its descendant widgets).
    void PrepareClass(QWidget *form);
    /// A control that is never moved.
    void AddControlToIgnore(QWidget *control);
    /// Places every recorded, visible control that is not ignored.
    void ResizeControls();

private:
    QPointer<QWidget> m_form;
    QHash<QWidget *, QRectF> m_fractions;
    QSet<QWidget *> m_ignored;
};

} // namespace qfm
