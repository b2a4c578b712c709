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

/// Shows the hourglass pointer of the main window (when there is one) for
/// its own lifetime, so that every way out of a long step restores it.
class BusyPointer {
public:
    explicit BusyPointer(IMainWindow *window) : m_window(window)
    {
        if (m_window)
            m_window->setBusy(true);
    }
    ~BusyPointer()
    {
        if (m_window)
            m_window->setBusy(false);
    }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    IMainWindow *m_window;
};

} // namespace qfm
