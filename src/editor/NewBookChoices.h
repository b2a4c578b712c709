#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qfm {

/// The bookshelf tree as the new-book dialog sees it: every node in tree
/// order with its text, tag, kind (image) and parent.
struct NewBookTree {
    struct Node {
        QString text;
        QString tag;
        QString image;
        int parent = -1; ///< index of the parent node; -1 at the top
    };
    QList<Node> nodes;
    int selected = -1; ///< the node selected when the command ran; -1 for none

    /// The last component of a tag (after its last "/" or "\").
    static QString lastPathPart(const QString &tag);
    /// The indexes of a node's children, in order.
    QList<int> children(int node) const;
    /// The node `levels` levels up; -1 when there is none.
    int ancestor(int node, int levels) const;
};

/// The lists and choices of the new-book dialog, read from the tree.
class NewBookChoices {
public:
    explicit NewBookChoices(NewBookTree tree) : m_tree(std::move(tree)) {}

    /// The local shelves, in tree order ("xHelp" left out; web shelves and
    /// the root are never "books" nodes).
    QStringList shelfNames() const;
    /// The shelf to preselect for the node selected when the dialog opened;
    /// `mainShelfName` stands for the root, "Help", web shelves and no node.
    /// Empty when the choice names no listed shelf (the first one stays).
    QString preselectedShelf(const QString &mainShelfName) const;
    /// The shelf's type folders (the last path parts of its children's tags).
    QStringList typeFolders(const QString &shelfName) const;
    /// The category folders of a type folder of the shelf.
    QStringList categoryFolders(const QString &shelfName, const QString &type) const;

private:
    int shelfNode(const QString &shelfName) const;

    NewBookTree m_tree;
};

} // namespace qfm
