#pragma once

#include <QRectF>
#include <QString>

namespace qfm {

/// What the core needs of the main window.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    /// Shows the window (modeless).
    virtual void showWindow() = 0;
    /// Repaints the window.
    virtual void refreshWindow() = 0;
    /// Position and size in twips, as the configuration file records them.
    virtual QRectF geometryTwips() const = 0;
    /// The window's caption.
    virtual void setCaption(const QString &caption) = 0;
    /// The hourglass pointer around long operations.
    virtual void setBusy(bool busy) = 0;
};

} // namespace qfm
