#pragma once

#include "overlays/ArrowForms.h"
#include "overlays/OverlayWindow.h"

#include <QImage>

class QAction;
class QLineEdit;
class QMenu;

namespace qfm {

/// An arrow placed on the screen before a capture: the arrow's picture cut
/// to its outline, with a label typed on its shaft. It turns clockwise in
/// steps of 45 degrees by replacing itself with the next form.
class ArrowWindow : public OverlayWindow {
    Q_OBJECT
public:
    /// Creates and loads an arrow of a form of the table (nullptr for another
    /// name). The window is not shown yet.
    static ArrowWindow *create(const OverlayContext &context, const QString &formName);

    const ArrowFormInfo &form() const { return *m_form; }
    QLineEdit *label() const { return m_text1; }

    /// Replaces this arrow by the next form clockwise at the same top-left
    /// corner, with an empty label; returns the new arrow.
    ArrowWindow *rotate();

protected:
    QMenu *popupMenu() override { return m_menu; }
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ArrowWindow(const OverlayContext &context, const ArrowFormInfo &form);
    void load();
    /// Ctrl+R rotates and Ctrl+X closes; with any other modifiers nothing.
    void applyKeyRule(const QKeyEvent *event);

    const ArrowFormInfo *m_form;
    QImage m_picture;
    QLineEdit *m_text1 = nullptr;
    QMenu *m_menu = nullptr;
};

/// A new arrow with a label font of 30 points, as both creators make it.
ArrowWindow *CreateArrow(const OverlayContext &context, const QString &formName);

/// The page editor's floating-arrow command: an arrow pointing left, half
/// the screen less 1200 x 800 twips from the top-left corner, shown.
ArrowWindow *ShowFloatingArrow(const OverlayContext &context);

/// Before a capture: the label boxes of the arrows on the screen stop taking
/// input, so no text caret shows in the picture. Their text stays as drawn.
void DisableArrowLabels();
/// After a capture: the label boxes of the arrows take input again.
void EnableArrowLabels();

} // namespace qfm
