#pragma once

#include <QString>
#include <Qt>

class QTreeWidgetItem;

namespace qfm {

/// A node of the bookshelf tree seen through the fields every command reads:
/// key, text, tag (folder path or web address) and image (the node kind).
/// A plain handle over a `QTreeWidgetItem` that does not own it; a null
/// handle answers every question with an empty value.
///
/// Keys: "k0" the root, "k" + number a shelf, "-c1-...-c14:" + shelf key a
/// local folder or book, "Auto" + number a web folder or book.
class ShelfNode {
public:
    /// Where the fields live on the item (the text is column 0's text).
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TagRole,
        ImageRole,
        ExpandedImageRole,
    };

    ShelfNode() = default;
    ShelfNode(QTreeWidgetItem *item) : m_item(item) {}

    bool isNull() const { return m_item == nullptr; }
    explicit operator bool() const { return m_item != nullptr; }
    QTreeWidgetItem *item() const { return m_item; }
    bool operator==(const ShelfNode &other) const { return m_item == other.m_item; }

    QString key() const;
    QString text() const;
    QString tag() const;
    /// The node kind: "home", "books", "webbooks", "bookshelf2", "cfolder",
    /// "book1" or "lab".
    QString image() const;
    /// The picture shown while the node is expanded; empty means `image`.
    QString expandedImage() const;

    void setText(const QString &text);
    void setTag(const QString &tag);
    void setImage(const QString &image);
    void setExpandedImage(const QString &image);

    ShelfNode parent() const;
    ShelfNode firstChild() const;
    ShelfNode nextSibling() const;
    int childCount() const;
    bool hasChildren() const { return childCount() > 0; }
    bool isExpanded() const;

    /// Shows the picture that belongs to the node's kind and expanded state.
    void updateIcon();

    /// The tree's web nodes are told apart by this mark in their keys.
    static bool isWebNodeKey(const QString &key) { return key.contains(QLatin1String("Auto")); }
    /// Local folders and books have keys made of position counters.
    static bool isFolderNodeKey(const QString &key) { return key.startsWith(QLatin1Char('-')); }

private:
    friend class ShelfTree;
    void setKey(const QString &key);

    QTreeWidgetItem *m_item = nullptr;
};

} // namespace qfm
