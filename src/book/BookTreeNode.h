#pragma once

#include <QString>

namespace qfm {

/// What `clsLab::SetLabels` needs of the selected node of the bookshelf
/// tree, so that the book model never touches the tree widget.
struct BookTreeNode {
    /// The node's tag: for a book node, the book folder.
    QString tag;
    /// The node's display text (named in failure messages).
    QString text;
    /// The tag of the node's fourth ancestor, which is the shelf node when
    /// the node is a book; empty when the node has no fourth ancestor.
    QString shelfTag;
};

} // namespace qfm
