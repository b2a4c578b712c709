#pragma once

#include "core/AppState.h"
#include "core/ZipFiles.h"
#include "mainwin/ShelfNode.h"
#include "mainwin/WebFetcher.h"
#include "platform/xml/XmlDocument.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <array>

class QTreeWidget;

namespace qfm {

/// Position counters of a shelf walk: entry i (1 to 14; entry 0 unused) is
/// the 1-based position of the folder at depth i below the shelf folder among
/// its listed siblings, 0 below the current folder. A folder node's key is
/// made of them, so a folder keeps its key from one walk to the next.
using PositionCounters = std::array<int, 15>;

/// The bookshelf tree `tvTreeView`: a root node for the start page, one node
/// per bookshelf, and below a local shelf its folders as they are on disk
/// (type, category, format, book), below a web shelf the folders and books
/// of its table of contents. Owns the node look-up by key and the procedures
/// that fill and refresh the tree. Shows no window of its own: failures go to
/// `AppState::reporter`.
class ShelfTree : public QObject, public IShelfTree {
    Q_OBJECT
public:
    /// Depth below a shelf folder down to which folders are shown.
    static constexpr int MaxDepth = 14;

    /// Takes over the look of `tree` (one column, no header) and gives it the
    /// object name "tvTreeView" when it has none. `tree` must outlive this.
    ShelfTree(AppState &app, QTreeWidget *tree, QObject *parent = nullptr);

    QTreeWidget *widget() const { return m_tree; }

    // ---- the node collection

    /// Adds a node: top level when `relative` is null, else its last child.
    /// Refused (a null node comes back) when `key` is not empty and already
    /// in the tree. The node's picture follows `image`.
    ShelfNode addNode(ShelfNode relative, const QString &key, const QString &text,
                      const QString &image);
    /// The node with that key; null when there is none.
    ShelfNode findNode(const QString &key) const;
    /// Removes a node with its descendants; false when there was none.
    bool removeNode(const QString &key);
    void removeNode(ShelfNode node);
    /// Removes every node.
    void clear();
    ShelfNode selectedNode() const;
    void selectNode(ShelfNode node);
    /// Every node, parents before their children, siblings in order.
    QList<ShelfNode> nodes() const;

    // ---- filling

    /// The root node: key "k0", the language text "home", image "home".
    ShelfNode addRootNode();
    /// A top-level shelf node with image "books"; `value` (folder or web
    /// address) becomes its tag. Null when the key is taken.
    ShelfNode addShelfNode(const QString &key, const QString &shelfName, const QString &value);
    /// Fills a shelf node from its tag: walks a local folder, or reads a web
    /// bookshelf.
    void fillShelfNode(ShelfNode shelf);
    /// The text a shelf is shown under: its name less a leading "web:".
    static QString shelfDisplayName(const QString &shelfName);
    /// A key for a shelf added now: "k" + one more than the highest shelf
    /// number in the tree, so that it never repeats a key still in use.
    QString nextShelfKey() const;

    /// Empties and refills the whole tree from the bookshelves list. The list
    /// in memory is saved to the configuration file first and then read back
    /// from it, so no shelf added in this run is lost. Nothing ends selected.
    void Redraw_Tree();

    /// The selected node's tag followed by "/"; empty with nothing selected.
    QString getBookshelfPath() const;

    /// Adds below `node` the nodes of the local folder `folder`, recursively.
    /// `level` is the depth of `folder`'s subfolders (1 for a shelf folder);
    /// the caller sets `counters` 1 to 14 to 0 before walking a shelf.
    /// Subfolders are taken sorted by name ignoring case; names starting with
    /// "_" or "." are skipped; a folder holding "qframe.htm" or "lab.htm" is
    /// a leaf. A node whose key is already in the tree stays as it is. A
    /// symbolic link to a folder already on the path from the shelf down is
    /// not followed.
    void AddShelfFolderNodes(const QString &shelfKey, ShelfNode node, const QString &folder,
                             int level, PositionCounters &counters);

    /// Gives every node that heads the standard shelf structure (three levels
    /// of first children down to a "Books", "Labs" or "Tutorials" folder) the
    /// picture "books", or "webbooks" when its first book is on the web; a
    /// node whose chain ends elsewhere in a folder with children gets
    /// "bookshelf2".
    void SetShelfNodeIcons();

    /// Rebuilds the nodes of one local shelf (after a book was made or
    /// unpacked into it). Does nothing while a book is open for editing
    /// (`editNode`).
    void ReinitShelfNode(const QString &shelfKey, const QString &shelfName) override;

    /// The key of the first node whose text is `shelfName` and whose tag is
    /// `shelfFolder`; empty when there is none (the zip import's look-up).
    QString findShelfNodeKey(const QString &shelfName, const QString &shelfFolder) const override;

    /// The number of book folders at or below `folder`: 1 for a folder
    /// holding "thumbnails" or no subfolders, else the sum over its
    /// subfolders whose names do not start with "_".
    static int ScanThumbnailFolders(const QString &folder);

    /// The key of a local folder node.
    static QString folderNodeKey(const PositionCounters &counters, const QString &shelfKey);

    // ---- web bookshelves

    /// Fills the shelf node from the web bookshelf at `url` (its table of
    /// contents "qframetoc.xml"). Nothing happens offline. The node becomes
    /// "webbooks" once the server was asked, readable answer or not.
    void LoadWebShelf(ShelfNode node, const QString &url);
    /// Adds the node of one item of a table of contents below `parent`, with
    /// its descendants. Names are shown as plain text and percent-encoded
    /// where they become part of an address. Fails for a folder item without
    /// a `name` and a book item without `alias` or `title`.
    Status AddWebBookNodes(const XmlNode &element, ShelfNode parent, const QString &base);

    /// The reader of web bookshelves (its timeout and size cap).
    WebFetcher &webFetcher() { return m_fetcher; }

    // ---- the book open in the page editor

    /// While set, `ReinitShelfNode` leaves the tree alone.
    void setEditNode(ShelfNode node);
    void clearEditNode() { m_editKey.clear(); }
    ShelfNode editNode() const;

private:
    /// The walk of `AddShelfFolderNodes`; `onPath` holds the canonical paths
    /// of `folder`'s ancestors down from the shelf.
    void addFolderNodes(const QString &shelfKey, ShelfNode node, const QString &folder, int level,
                        PositionCounters &counters, QStringList &onPath);
    void markIndexStale();
    void rebuildIndex() const;

    AppState &m_app;
    QTreeWidget *m_tree;
    WebFetcher m_fetcher;
    mutable QHash<QString, QTreeWidgetItem *> m_index;
    mutable bool m_indexStale = false;
    bool m_changingTree = false;
    bool m_redrawing = false;
    int m_lastAutoKey = 0;
    QString m_editKey;
};

} // namespace qfm
