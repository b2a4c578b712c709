#pragma once

#include "core/AppState.h"
#include "mainwin/IShelfTreeHost.h"
#include "mainwin/ShelfNode.h"
#include "mainwin/WebFetcher.h"

#include <QObject>
#include <QPoint>

class QMimeData;

namespace qfm {

class ShelfTree;

/// The bookshelf tree's mouse, key, click and drop events. `NavMode` in
/// `AppState` records how the user last pointed: 1 a left click or Enter
/// (show the node's page), 2 a right click on a node or Esc (show its context
/// menu), 5 a right click on empty space (nothing).
class ShelfTreeController : public QObject {
    Q_OBJECT
public:
    /// Watches the tree's widget; `tree` and `host` must outlive this.
    ShelfTreeController(AppState &app, ShelfTree &tree, IShelfTreeHost &host,
                        QObject *parent = nullptr);

    /// Shows the page that belongs to `node` (see `pageForNode`) and sets
    /// `SlidePageCount` for a book. The page editor calls it too, after
    /// setting `NavMode` to 1.
    void tvTreeView_NodeClick(ShelfNode node);

    /// With `NavMode` 2, shows the context menu of the selected node's kind:
    /// the shelf menu for "books", the folder menu for a local "cfolder", the
    /// book menu for "book1" and "lab" (the latter without Exit, New book and
    /// Find).
    void showTreePopup(const QPoint &globalPos);

    /// A mouse button went down at `pos` (viewport coordinates): selects the
    /// node there, sets `NavMode` and offers the context menu.
    void mouseDown(Qt::MouseButton button, const QPoint &pos);
    /// Delete, Enter and Esc on the tree; false for other keys.
    bool keyDown(int key);
    /// Files dropped on the tree: a zip archive goes to the import dialog;
    /// anything else is refused with a message.
    void dropped(const QMimeData *data);

    /// The reader of web books' XML (timeout and size cap).
    WebFetcher &webFetcher() { return m_fetcher; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint popupPosition() const;
    QString blankPage() const;
    int countWebBookPages(const QString &address);

    AppState &m_app;
    ShelfTree &m_tree;
    IShelfTreeHost &m_host;
    WebFetcher m_fetcher;
};

} // namespace qfm
