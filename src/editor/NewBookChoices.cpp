/*
 * Answers the new-book dialog's questions from a flat copy of the bookshelf tree: which shelves
 * exist, which one to preselect, and which type and category folders lie under a shelf. Nodes are
 * addressed by index and linked by parent index, so every walk is a scan over `nodes` or a climb
 * through parents. Shelves are recognised by the image "books" and matched by node text, while
 * folders are named by the last part of their tag.
 */
#include "editor/NewBookChoices.h"

namespace qfm {

QString NewBookTree::lastPathPart(const QString &tag)
{
    // lastIndexOf gives -1 when neither separator occurs, so mid(0) returns the whole tag; "a\b/c"
    // yields "c".
    const qsizetype at = std::max(tag.lastIndexOf(QLatin1Char('/')), tag.lastIndexOf(QLatin1Char('\\')));
    return tag.mid(at + 1);
}

QList<int> NewBookTree::children(int node) const
{
    QList<int> result;
    // A negative node has no children, even though top-level nodes store parent -1.
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.at(i).parent == node && node >= 0)
            result << i;
    return result;
}

int NewBookTree::ancestor(int node, int levels) const
{
    // The climb stops at -1, so asking for more levels than exist gives -1 instead of reading out
    // of range.
    for (int i = 0; i < levels && node >= 0; ++i)
        node = nodes.at(node).parent;
    return node;
}

QStringList NewBookChoices::shelfNames() const
{
    QStringList names;
    for (const NewBookTree::Node &node : m_tree.nodes)
        if (node.image == QLatin1String("books") && node.text != QLatin1String("xHelp"))
            names << node.text;
    return names;
}

QString NewBookChoices::preselectedShelf(const QString &mainShelfName) const
{
    const QStringList listed = shelfNames();
    const auto listedOr = [&listed](const QString &name) { return listed.contains(name) ? name : QString(); };
    const int selected = m_tree.selected;
    // A selection outside the node list counts as none.
    if (selected < 0 || selected >= m_tree.nodes.size())
        return listedOr(mainShelfName);
    const NewBookTree::Node &node = m_tree.nodes.at(selected);
    if (node.text == QLatin1String("Help") || node.image == QLatin1String("webbooks") ||
        node.image == QLatin1String("home"))
        return listedOr(mainShelfName);
    if (node.image == QLatin1String("books"))
        return listedOr(node.tag.contains(QLatin1String("http://")) ? mainShelfName : node.text);
    if (node.image == QLatin1String("lab") || node.image == QLatin1String("book1")) {
        // A lab or book1 node is taken to sit four levels below its shelf node.
        const int shelf = m_tree.ancestor(selected, 4);
        if (shelf >= 0 && m_tree.nodes.at(shelf).text != QLatin1String("Help"))
            return listedOr(m_tree.nodes.at(shelf).text);
        return listedOr(mainShelfName);
    }
    // A folder inside a shelf: the nearest of parent, grandparent and
    // great-grandparent whose last path part names a listed shelf; the last
    // successful try stays.
    QString choice;
    for (int levels = 1; levels <= 3; ++levels) {
        const int up = m_tree.ancestor(selected, levels);
        if (up < 0)
            break;
        const QString name = NewBookTree::lastPathPart(m_tree.nodes.at(up).tag);
        if (listed.contains(name))
            choice = name;
    }
    return choice;
}

int NewBookChoices::shelfNode(const QString &shelfName) const
{
    for (int i = 0; i < m_tree.nodes.size(); ++i)
        if (m_tree.nodes.at(i).text == shelfName && m_tree.nodes.at(i).image == QLatin1String("books"))
            return i;
    // -1 when no books node has that text; `children(-1)` then gives an empty list.
    return -1;
}

QStringList NewBookChoices::typeFolders(const QString &shelfName) const
{
    QStringList types;
    for (int child : m_tree.children(shelfNode(shelfName)))
        types << NewBookTree::lastPathPart(m_tree.nodes.at(child).tag);
    return types;
}

QStringList NewBookChoices::categoryFolders(const QString &shelfName, const QString &type) const
{
    QStringList categories;
    // An empty type matches no folder.
    if (type.isEmpty())
        return categories;
    for (int i = 0; i < m_tree.nodes.size(); ++i) {
        const NewBookTree::Node &node = m_tree.nodes.at(i);
        // Only a type folder whose parent's text is the shelf name counts; the first such folder
        // is used and the scan stops.
        if (NewBookTree::lastPathPart(node.tag) != type || node.parent < 0 ||
            m_tree.nodes.at(node.parent).text != shelfName)
            continue;
        for (int child : m_tree.children(i))
            categories << NewBookTree::lastPathPart(m_tree.nodes.at(child).tag);
        break;
    }
    return categories;
}

} // namespace qfm
