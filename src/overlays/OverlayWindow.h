#pragma once

#include "overlays/IOverlayHost.h"

#include <QWidget>

class QMenu;

namespace qfm {

struct AppState;

/// What every overlay window is given: the program-wide state and the page
/// editor that owns the overlays (none in tools and tests).
struct OverlayContext {
    AppState *app = nullptr;
    IOverlayHost *host = nullptr;
};

/// A borderless, always-on-top window cut to a shape, dragged with the left
/// button and offering its popup menu on the right button. Overlays are
/// found among the program's windows by their object name (the form name).
class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    /// True once the window was unloaded: it is no longer one of the overlays,
    /// even before it is deleted.
    bool isUnloaded() const { return m_unloaded; }

    /// Unloads this window alone.
    void unload();

protected:
    OverlayWindow(const OverlayContext &context, const QString &formName);

    /// The menu a right press pops up.
    virtual QMenu *popupMenu() = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    /// Gives the window its shape; pixels outside it are neither drawn nor hit.
    void setShape(const QRegion &region);

    OverlayContext m_context;

private:
    bool m_unloaded = false;
};

/// The arrows and numbered markers that are open, shown or hidden.
QList<OverlayWindow *> OpenOverlays();

/// Unloads every arrow and every numbered marker; the list is taken before
/// the first window goes.
void UnloadOverlays();

} // namespace qfm
