/*
 * Reads and writes the node fields kept in column 0 of a QTreeWidgetItem: key, tag and both
 * pictures under the ShelfNode roles, and the text as the column's text. Each accessor checks for
 * a null item first, so a null handle gives empty strings, zero and null nodes, and its setters do
 * nothing. Changing either picture recomputes the icon through updateIcon.
 */
#include "mainwin/ShelfNode.h"

#include "mainwin/TreeIcons.h"

#include <QTreeWidget>

namespace qfm {

namespace {

QString field(const QTreeWidgetItem *item, int role)
{
    // A role that holds no data converts to an empty string.
    return item ? item->data(0, role).toString() : QString();
}

} // namespace

QString ShelfNode::key() const
{
    return field(m_item, KeyRole);
}

QString ShelfNode::text() const
{
    return m_item ? m_item->text(0) : QString();
}

QString ShelfNode::tag() const
{
    return field(m_item, TagRole);
}

QString ShelfNode::image() const
{
    return field(m_item, ImageRole);
}

QString ShelfNode::expandedImage() const
{
    return field(m_item, ExpandedImageRole);
}

void ShelfNode::setKey(const QString &key)
{
    if (m_item)
        m_item->setData(0, KeyRole, key);
}

void ShelfNode::setText(const QString &text)
{
    if (m_item)
        m_item->setText(0, text);
}

void ShelfNode::setTag(const QString &tag)
{
    if (m_item)
        m_item->setData(0, TagRole, tag);
}

void ShelfNode::setImage(const QString &image)
{
    if (!m_item)
        return;
    m_item->setData(0, ImageRole, image);
    updateIcon();
}

void ShelfNode::setExpandedImage(const QString &image)
{
    if (!m_item)
        return;
    m_item->setData(0, ExpandedImageRole, image);
    updateIcon();
}

ShelfNode ShelfNode::parent() const
{
    return m_item ? m_item->parent() : nullptr;
}

ShelfNode ShelfNode::firstChild() const
{
    return m_item && m_item->childCount() > 0 ? m_item->child(0) : nullptr;
}

ShelfNode ShelfNode::nextSibling() const
{
    if (!m_item)
        return {};
    if (QTreeWidgetItem *up = m_item->parent()) {
        const int i = up->indexOfChild(m_item);
        // The next child of the same parent, or a null node after the last one.
        return i + 1 < up->childCount() ? up->child(i + 1) : nullptr;
    }
    // Top-level items have no parent item, so their next sibling comes from the tree widget's
    // top-level list; an item in no tree has none.
    QTreeWidget *tree = m_item->treeWidget();
    if (!tree)
        return {};
    const int i = tree->indexOfTopLevelItem(m_item);
    return i + 1 < tree->topLevelItemCount() ? tree->topLevelItem(i + 1) : nullptr;
}

int ShelfNode::childCount() const
{
    return m_item ? m_item->childCount() : 0;
}

bool ShelfNode::isExpanded() const
{
    return m_item && m_item->isExpanded();
}

void ShelfNode::updateIcon()
{
    if (!m_item)
        return;
    const QString expanded = expandedImage();
    // The expanded picture is used only while the node is open and only if one is set; e.g. a
    // "cfolder" with "ofolder" shows "ofolder" when open.
    const QString shown = isExpanded() && !expanded.isEmpty() ? expanded : image();
    m_item->setIcon(0, treeIcon(shown));
}

} // namespace qfm
