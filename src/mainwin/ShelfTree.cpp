/*
 * Builds and keeps the bookshelf tree in a QTreeWidget from the application's Bookshelves list:
 * local shelves by walking their folders on disk, web shelves by fetching and reading a
 * table-of-contents XML. Nodes are found by key through m_index. addNode updates that map
 * directly, and findNode rebuilds it lazily once model signals or removeNode have marked it stale.
 * Redraw_Tree saves and rereads the settings, clears the widget and refills every shelf;
 * ReinitShelfNode refills one shelf and is skipped while m_editKey is set. The flags m_redrawing
 * and m_changingTree stop a nested redraw and keep the tree's own insertions from marking the
 * index stale.
 */
#include "mainwin/ShelfTree.h"

#include "mainwin/OrderingPrefix.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/FileSys.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

namespace qfm {

namespace {

const QString kRootKey = QStringLiteral("k0");

/// Sets a flag for the lifetime of a scope.
class FlagGuard {
public:
    // The old value is saved and put back on destruction, so nested guards on one flag leave it as
    // they found it.
    explicit FlagGuard(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = m_old; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

/// A name from a web server as one segment of an address: whatever it
/// holds (blanks, quotes, markup, "/", "?") cannot change where it points.
QString addressSegment(const QString &name)
{
    // Everything but unreserved characters is percent-encoded; e.g. "a b/c" becomes "a%20b%2Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

bool hasAnyAttribute(const XmlElement &element)
{
    // The XPath "self::*[@*]" selects the element itself only when it has at least one attribute.
    return !element.selectElements(QStringLiteral("self::*[@*]")).isEmpty();
}

bool holdsFile(const QString &folder, const QString &name)
{
    return QFileInfo(FileSys::resolveName(folder, name)).isFile();
}

int scanBookFolders(const QString &folder, QSet<QString> &visited)
{
    // A folder reached a second time (through a symbolic link) counts once;
    // a link that points back up would otherwise never end the walk.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty()) {
        if (visited.contains(canonical))
            return 0;
        visited.insert(canonical);
    }
    // A folder holding "thumbnails" counts as one book and is not searched further.
    if (QFileInfo(FileSys::resolveName(folder, QStringLiteral("thumbnails"))).isDir())
        return 1;
    const QStringList subfolders = FileSys::subfolderNames(folder);
    // A folder without subfolders also counts as one; e.g. a folder Art with two empty subfolders
    // Oils and Ink gives 2.
    if (subfolders.isEmpty())
        return 1;
    int count = 0;
    // Subfolders whose names begin with "_" add nothing, and neither does anything below them.
    for (const QString &name : subfolders)
        if (!name.startsWith(QLatin1Char('_')))
            count += scanBookFolders(FileSys::join(folder, name), visited);
    return count;
}

} // namespace

ShelfTree::ShelfTree(AppState &app, QTreeWidget *tree, QObject *parent)
    : QObject(parent), m_app(app), m_tree(tree)
{
    Q_ASSERT(tree);
    if (m_tree->objectName().isEmpty())
        m_tree->setObjectName(QStringLiteral("tvTreeView"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);

    // The icon follows expansion, so a folder swaps between its closed and open pictures.
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *item) { ShelfNode(item).updateIcon(); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem *item) { ShelfNode(item).updateIcon(); });

    // Other commands (delete, rename) change the tree directly; the key
    // look-up is rebuilt after any change it did not make itself.
    QAbstractItemModel *model = m_tree->model();
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { markIndexStale(); });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { markIndexStale(); });
    // Insertions made by addNode, under m_changingTree, have already updated the index.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_changingTree)
            markIndexStale();
    });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                // An empty role list means any data may have changed, the key included.
                if (!m_changingTree && (roles.isEmpty() || roles.contains(ShelfNode::KeyRole)))
                    markIndexStale();
            });
}

// ------------------------------------------------------------ node collection

void ShelfTree::markIndexStale()
{
    m_indexStale = true;
}

void ShelfTree::rebuildIndex() const
{
    m_index.clear();
    // Pre-order walk of the whole tree; when two nodes share a key, the first in tree order wins.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString key = ShelfNode(*it).key();
        if (!key.isEmpty() && !m_index.contains(key))
            m_index.insert(key, *it);
    }
    m_indexStale = false;
}

ShelfNode ShelfTree::addNode(ShelfNode relative, const QString &key, const QString &text,
                             const QString &image)
{
    // A key already in the tree gives a null node and adds nothing; a node with an empty key is
    // added but findNode cannot reach it.
    if (!key.isEmpty() && findNode(key))
        return {};
    // The guard keeps the rowsInserted and dataChanged handlers from marking the index stale for
    // this insertion.
    const FlagGuard changing(m_changingTree);
    auto *item = new QTreeWidgetItem;
    ShelfNode node(item);
    // The fields are set before the item joins the tree, so the model sends no signals for them.
    node.setKey(key);
    node.setText(text);
    node.setImage(image);
    // A null relative makes a top-level node.
    if (relative)
        relative.item()->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    if (!key.isEmpty())
        m_index.insert(key, item);
    return node;
}

ShelfNode ShelfTree::findNode(const QString &key) const
{
    if (key.isEmpty())
        return {};
    if (m_indexStale)
        rebuildIndex();
    return m_index.value(key);
}

bool ShelfTree::removeNode(const QString &key)
{
    const ShelfNode node = findNode(key);
    if (!node)
        return false;
    removeNode(node);
    return true;
}

void ShelfTree::removeNode(ShelfNode node)
{
    if (node)
        delete node.item(); // takes its descendants along and leaves the tree
    // Marked stale even for a null node; the next findNode rebuilds the map.
    markIndexStale();
}

void ShelfTree::clear()
{
    m_tree->clear();
    // The map is emptied directly, so the next lookup needs no rebuild walk.
    m_index.clear();
    m_indexStale = false;
}

ShelfNode ShelfTree::selectedNode() const
{
    // A null node when nothing is current.
    return m_tree->currentItem();
}

void ShelfTree::selectNode(ShelfNode node)
{
    m_tree->setCurrentItem(node.item());
}

QList<ShelfNode> ShelfTree::nodes() const
{
    QList<ShelfNode> all;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        all.append(*it);
    return all;
}

// -------------------------------------------------------------------- filling

ShelfNode ShelfTree::addRootNode()
{
    return addNode({}, kRootKey, m_app.GetLangText(QStringLiteral("home")), QStringLiteral("home"));
}

ShelfNode ShelfTree::addShelfNode(const QString &key, const QString &shelfName,
                                  const QString &value)
{
    // The "web:" prefix is dropped from the shown name, while the full name stays the list's key.
    ShelfNode shelf = addNode({}, key, shelfDisplayName(shelfName), QStringLiteral("books"));
    shelf.setTag(value);
    return shelf;
}

void ShelfTree::fillShelfNode(ShelfNode shelf)
{
    if (!shelf)
        return;
    // The tag decides the filling: a web address loads the shelf's table of contents, anything
    // else is walked as a folder.
    const QString value = shelf.tag();
    if (isWebAddress(value)) {
        LoadWebShelf(shelf, value);
    } else {
        // Counters start at zero for each shelf; the keys of different shelves still differ by
        // their ":" + shelf key ending.
        PositionCounters counters{};
        AddShelfFolderNodes(shelf.key(), shelf, value, 1, counters);
    }
}

QString ShelfTree::shelfDisplayName(const QString &shelfName)
{
    // e.g. "web:Library" is shown as "Library".
    return shelfName.startsWith(QLatin1String("web:")) ? shelfName.mid(4) : shelfName;
}

QString ShelfTree::nextShelfKey() const
{
    // Only top-level keys of the form "k" + digits count; e.g. k0, k1 and k4 give "k5".
    static const QRegularExpression shelfKey(QStringLiteral("^k(\\d+)$"));
    qint64 highest = 0;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QRegularExpressionMatch m = shelfKey.match(ShelfNode(m_tree->topLevelItem(i)).key());
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).toLongLong());
    }
    return QStringLiteral("k%1").arg(highest + 1);
}

void ShelfTree::Redraw_Tree()
{
    // The yields below let a command run that may ask for another refresh;
    // the one under way already shows the newest list.
    if (m_redrawing)
        return;
    // The flag stays set through every yield below and is restored when the method returns.
    const FlagGuard redrawing(m_redrawing);

    // Shelves added in this run live only in memory until they are saved;
    // reading the file without saving first would drop them.
    if (const Status saved = SaveSettings(m_app); !saved) {
        // When saving fails, the file is not reread and the list in memory is used as it stands.
        m_app.reporter->show(QStringLiteral("Refresh: ") + saved.message(),
                             MessageReporter::Kind::Error);
    } else {
        clsHash settingsRead;
        // A file that does not read back leaves the list in memory as it is.
        m_app.XmlConfig.ReadConfig(settingsRead, m_app.Bookshelves);
    }

    clear();
    addRootNode();
    // A copy is walked, so a command run during the yields that changes m_app.Bookshelves does not
    // disturb this loop.
    const clsHash shelves = m_app.Bookshelves;
    for (int i = 0; i < shelves.count(); ++i) {
        yieldInCommand();
        // Shelf keys follow list position, k1 for the first entry, so they change when entries are
        // removed or reordered.
        ShelfNode shelf =
            addShelfNode(QStringLiteral("k%1").arg(i + 1), shelves.keyAt(i), shelves.valueAt(i));
        fillShelfNode(shelf);
    }
    // Nothing stays current or selected after a refresh.
    m_tree->setCurrentItem(nullptr);
    m_tree->clearSelection();
}

QString ShelfTree::getBookshelfPath() const
{
    const ShelfNode selected = selectedNode();
    // e.g. a selected node tagged "/s/Art" gives "/s/Art/"; with nothing selected the result is
    // empty.
    return selected ? selected.tag() + QLatin1Char('/') : QString();
}

QString ShelfTree::folderNodeKey(const PositionCounters &counters, const QString &shelfKey)
{
    QString key;
    // Every level from 1 to MaxDepth is written, zeros included; e.g. counters 2, 1, then zeros,
    // for shelf k3 give "-2-1-0...:k3".
    for (int j = 1; j <= MaxDepth; ++j)
        key += QLatin1Char('-') + QString::number(counters[j]);
    return key + QLatin1Char(':') + shelfKey;
}

void ShelfTree::AddShelfFolderNodes(const QString &shelfKey, ShelfNode node, const QString &folder,
                                    int level, PositionCounters &counters)
{
    // Each walk starts with an empty list of the folders on its path.
    QStringList onPath;
    addFolderNodes(shelfKey, node, folder, level, counters, onPath);
}

void ShelfTree::addFolderNodes(const QString &shelfKey, ShelfNode node, const QString &folder,
                               int level, PositionCounters &counters, QStringList &onPath)
{
    if (!node)
        return;
    // The tag is set first, so even a node whose walk ends just below (web, generated book,
    // unreadable folder) knows its folder.
    node.setTag(folder);
    if (isWebAddress(folder))
        return;
    // A book whose pages were generated is a leaf; its picture folders are
    // of no interest in the tree.
    if (holdsFile(folder, QStringLiteral("lab.htm")) ||
        holdsFile(folder, QStringLiteral("qframe.htm")))
        return;
    const QFileInfo info(folder);
    // An unreadable folder is reported on its own, and the walk goes on with its siblings.
    if (folder.isEmpty() || !info.isDir() || !info.isReadable() || !info.isExecutable()) {
        m_app.reporter->show(QStringLiteral("Error in loading tree file: ") + folder,
                             MessageReporter::Kind::Error);
        return;
    }

    // Compared in lower case, so "Labs" and "LABS" both make lab nodes below them.
    const QString folderName = FileSys::lastComponent(folder).toLower();
    const bool labsParent = folderName == QLatin1String("labs");
    const bool booksParent = folderName == QLatin1String("books");
    // A link back up the path would repeat the walk below it without end,
    // and several such links make the tree grow exponentially.
    onPath.append(info.canonicalFilePath());
    // k counts the visible subfolders, which gives each one its position among its siblings.
    int k = 0;
    for (const QString &name : FileSys::subfolderNames(folder)) {
        if (name.startsWith(QLatin1Char('_')))
            continue;
        const QString subfolder = FileSys::join(folder, name);
        const QFileInfo link(subfolder);
        // Only links are checked against the path; a link to a folder on the current path is
        // skipped.
        if (link.isSymLink() && onPath.contains(link.canonicalFilePath()))
            continue;
        // Deeper counters are reset for each subfolder so its descendants count from 1 again; this
        // happens before the dot test, so hidden folders reset them too.
        for (int j = level + 1; j <= MaxDepth; ++j)
            counters[j] = 0;
        // Folders whose names begin with "." take no position.
        if (name.startsWith(QLatin1Char('.')))
            continue;
        ++k;
        // Past MaxDepth a folder gets no node and nothing below it is walked, though it still
        // takes a position in k.
        if (level > MaxDepth)
            continue; // deeper than a key can tell
        counters[level] = k;
        const QString key = folderNodeKey(counters, shelfKey);
        // A node that already has this key is reused rather than added again.
        ShelfNode child = findNode(key);
        if (!child) {
            const QString text = m_app.settings.displayTitles ? withoutOrderingPrefix(name) : name;
            // Subfolders of a "labs" folder become labs, those of a "books" folder become books,
            // and all others plain folders.
            const QString image = labsParent    ? QStringLiteral("lab")
                                  : booksParent ? QStringLiteral("book1")
                                                : QStringLiteral("cfolder");
            child = addNode(node, key, text, image);
            if (image == QLatin1String("cfolder"))
                child.setExpandedImage(QStringLiteral("ofolder"));
        }
        // The walk recurses into reused nodes too, which sets their tag again.
        addFolderNodes(shelfKey, child, subfolder, level + 1, counters, onPath);
    }
    // Popped, so sibling branches do not see this folder as one on their path.
    onPath.removeLast();
}

void ShelfTree::SetShelfNodeIcons()
{
    static const QStringList formatFolders{QStringLiteral("Labs"), QStringLiteral("Books"),
                                           QStringLiteral("Tutorials")};
    // Each node of the tree is checked, following first children three levels down: node, then
    // type, then category, then format.
    for (ShelfNode node : nodes()) {
        const ShelfNode first = node.firstChild();
        const ShelfNode second = first.firstChild();
        const ShelfNode format = second.firstChild();
        if (!format)
            continue;
        // The format node's shown text is compared, so a Labs, Books or Tutorials folder makes the
        // node a shelf whose picture depends on whether its first book is on the web.
        if (formatFolders.contains(format.text())) {
            const ShelfNode book = format.firstChild();
            const QString image = book && isWebAddress(book.tag()) ? QStringLiteral("webbooks")
                                                                   : QStringLiteral("books");
            node.setImage(image);
            node.setExpandedImage(image);
        } else if (format.hasChildren()) {
            // Otherwise a third-level node with children makes the node "bookshelf2"; its expanded
            // picture is left as it was.
            node.setImage(QStringLiteral("bookshelf2"));
        }
    }
}

void ShelfTree::ReinitShelfNode(const QString &shelfKey, const QString &shelfName)
{
    // While an edit node is set, the shelf is not refilled and nothing is reported.
    if (!m_editKey.isEmpty())
        return;
    ShelfNode shelf = findNode(shelfKey);
    if (!shelf) {
        m_app.reporter->show(
            QStringLiteral("Error in tree reinit: the tree has no bookshelf \"%1\"").arg(shelfKey),
            MessageReporter::Kind::Error);
        return;
    }
    if (!m_app.Bookshelves.contains(shelfName)) {
        m_app.reporter->show(
            QStringLiteral("Error in tree reinit: the bookshelves list has no \"%1\"")
                .arg(shelfName),
            MessageReporter::Kind::Error);
        return;
    }
    // firstChild is read again after each removal until the shelf has none.
    while (const ShelfNode child = shelf.firstChild())
        removeNode(child);
    PositionCounters counters{};
    // Refilled from the list's folder for shelfName, which can differ from the node's current tag.
    AddShelfFolderNodes(shelfKey, shelf, m_app.Bookshelves.value(shelfName), 1, counters);
    // Icons are recomputed for the whole tree, not only this shelf.
    SetShelfNodeIcons();
}

QString ShelfTree::findShelfNodeKey(const QString &shelfName, const QString &shelfFolder) const
{
    // The first match in tree order; empty when none matches.
    for (const ShelfNode &node : nodes())
        if (node.text() == shelfName && node.tag() == shelfFolder)
            return node.key();
    return {};
}

int ShelfTree::ScanThumbnailFolders(const QString &folder)
{
    // A fresh visited set, so each scan counts on its own.
    QSet<QString> visited;
    return scanBookFolders(folder, visited);
}

// -------------------------------------------------------------- web shelves

void ShelfTree::LoadWebShelf(ShelfNode node, const QString &url)
{
    // While offline nothing is fetched and the node keeps its picture.
    if (!node || !m_app.IsOnline)
        return;
    // base gets a trailing "/"; an address without ".xml" gets "/qframetoc.xml" appended, while
    // one containing ".xml" is fetched as it is.
    const QString base = url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
    const QString tocUrl =
        url.contains(QLatin1String(".xml")) ? url : url + QStringLiteral("/qframetoc.xml");

    QByteArray bytes;
    Status loaded = m_fetcher.get(tocUrl, bytes);
    XmlDocument toc;
    if (loaded)
        loaded = toc.loadBytes(bytes);
    // The node is pictured "webbooks" even when loading fails.
    node.setImage(QStringLiteral("webbooks"));
    if (!loaded) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("errweb")) + QStringLiteral(":  ") +
                                 tocUrl + QStringLiteral(" : \n") + loaded.message(),
                             MessageReporter::Kind::Warning);
        return;
    }
    for (const XmlNode &child : toc.root().childNodes()) {
        // The first failing entry stops the loading, and the nodes already added stay in the tree.
        if (const Status added = AddWebBookNodes(child, node, base); !added) {
            m_app.reporter->show(QStringLiteral("Unable to load remote bookshelf: \n") + tocUrl +
                                     QStringLiteral(": ") + added.message(),
                                 MessageReporter::Kind::Warning);
            return;
        }
    }
}

Status ShelfTree::AddWebBookNodes(const XmlNode &node, ShelfNode parent, const QString &base)
{
    const XmlElement element = node.toElement();
    // Non-elements and elements without attributes are skipped with success, together with
    // everything inside them.
    if (element.isNull() || !hasAnyAttribute(element))
        return Status::success();

    const QString autoKey = QStringLiteral("Auto%1");
    // An element with alias or name is a folder: alias, when present, is the shown text, and name
    // is the address segment it adds.
    if (element.hasAttribute(QStringLiteral("alias")) ||
        element.hasAttribute(QStringLiteral("name"))) {
        const QString label = element.hasAttribute(QStringLiteral("alias"))
                                  ? element.attribute(QStringLiteral("alias"))
                                  : element.attribute(QStringLiteral("name"));
        if (!element.hasAttribute(QStringLiteral("name")))
            return Status::failure(
                QStringLiteral("the folder \"%1\" has no name attribute").arg(label));
        const QString name = element.attribute(QStringLiteral("name"));
        // m_lastAutoKey is not reset by clear, so Auto keys stay unique across redraws and across
        // web shelves.
        ShelfNode folder = addNode(parent, autoKey.arg(++m_lastAutoKey),
                                   withoutOrderingPrefix(label), QStringLiteral("cfolder"));
        folder.setTag(parent.tag() + QLatin1Char('/') + addressSegment(name));
        for (const XmlNode &child : element.childNodes())
            if (const Status added = AddWebBookNodes(child, folder, base); !added)
                return added;
        return Status::success();
    }

    if (element.name() != QLatin1String("qframe"))
        return Status::success(); // neither folder nor book: not shown, nor what it holds
    const XmlElement aliasElement = element.firstChildElement(QStringLiteral("alias"));
    const XmlElement titleElement = element.firstChildElement(QStringLiteral("title"));
    if (aliasElement.isNull() || titleElement.isNull())
        return Status::failure(
            QStringLiteral("a book has no %1 element")
                .arg(aliasElement.isNull() ? QStringLiteral("alias") : QStringLiteral("title")));
    const QString alias = withoutOrderingPrefix(aliasElement.text());
    const QString title = titleElement.text();
    // The alias is shown when the parent's tag is a web address, the title otherwise.
    const QString text = isWebAddress(parent.tag()) ? alias : title;
    // Short titles name a book folder right below the shelf's address.
    const QString folder = title.size() >= 5 ? parent.tag() + QLatin1Char('/') : base;
    ShelfNode book = addNode(parent, autoKey.arg(++m_lastAutoKey), text, QStringLiteral("book1"));
    book.setTag(folder + addressSegment(title) + QStringLiteral("/slide01.htm"));
    return Status::success();
}

// --------------------------------------------------------- the book in edit

void ShelfTree::setEditNode(ShelfNode node)
{
    // Setting a null node empties the key, which lets ReinitShelfNode refill shelves again.
    m_editKey = node.key();
}

ShelfNode ShelfTree::editNode() const
{
    // Looked up by key, so after a redraw the key may lead to another node or to none.
    return findNode(m_editKey);
}

} // namespace qfm
