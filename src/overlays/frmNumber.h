#pragma once

#include "overlays/OverlayWindow.h"

#include <QColor>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;

namespace qfm {

/// A numbered marker placed on the screen before a capture: a coloured
/// square with one character and a pointer on one of its sides. All markers
/// share the pointer direction and the colour last chosen.
class frmNumber : public OverlayWindow {
    Q_OBJECT
public:
    /// Creates and loads a marker; it is not shown yet.
    explicit frmNumber(const OverlayContext &context);

    QLabel *label() const { return m_label1; }
    QColor backgroundColor() const { return m_background; }
    /// The pointer direction this marker was built with.
    QString direction() const { return m_direction; }

    /// Rebuilds the marker with the shared direction turned one step
    /// clockwise, keeping its number and place.
    void rotate();
    /// Chooses a colour word for this marker and for markers made later.
    void chooseColor(const QString &word);
    /// Closes every marker and starts the editor's numbering again.
    void closeAll();

protected:
    QMenu *popupMenu() override { return m_options; }
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void load();
    void ApplyColor();

    QLabel *m_label1 = nullptr;
    QMenu *m_options = nullptr;
    QAction *m_red = nullptr;
    QColor m_background{255, 0, 0};
    QString m_direction;
};

/// The page editor's floating-number command: a marker centred on the
/// screen, numbered `count` when the count is below 10, shown.
frmNumber *ShowFloatingNumber(const OverlayContext &context, int count);

} // namespace qfm
