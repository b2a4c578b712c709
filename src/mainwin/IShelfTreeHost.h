#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

namespace qfm {

/// What the bookshelf tree's events need of the main window: the browser
/// pane, the address box, the menu items (addressed by key) and two
/// commands. The main window implements it; tests script it.
class IShelfTreeHost {
public:
    virtual ~IShelfTreeHost() = default;

    /// Stops the current download and shows a page: a local file path or a
    /// web address.
    virtual void showPage(const QString &address) = 0;
    /// The address of the page on screen; empty when there is none.
    virtual QString shownAddress() const = 0;
    /// Makes the browser pane visible.
    virtual void showBrowser() = 0;

    /// The address box's entries, in order, and adding one at the end.
    virtual QStringList addressEntries() const = 0;
    virtual void addAddressEntry(const QString &address) = 0;

    /// Menu items by key ("mnuDelete", "mnuPrint", "mnuBookshelf", ...).
    virtual bool isMenuItemEnabled(const QString &key) const = 0;
    virtual void setMenuItemEnabled(const QString &key, bool enabled) = 0;
    virtual void setMenuItemVisible(const QString &key, bool visible) = 0;
    /// Shows the menu `key` ("mnuBookshelf2", "mnuAction2", "mnuAction3") as
    /// a context menu at a screen position and returns when it has closed.
    virtual void popupMenu(const QString &key, const QPoint &globalPos) = 0;

    /// The delete command on the selected node.
    virtual void deleteSelected() = 0;
    /// The zip-import dialog with an archive dropped on the tree.
    virtual void importZip(const QString &file) = 0;
};

} // namespace qfm
