/*
 * Carries out delete, rename and remove-from-list on the bookshelf tree's selected node. Each
 * command first sorts the node with isShelfNode and isWebNode, and checks the editor lock through
 * refusedForEditor before touching a folder. Commands that prompt check the lock a second time
 * afterwards. Disk changes are bounded by localShelfFolders: deletion passes those folders to
 * removeFolderInside, and a folder rename must start and end strictly inside one of them. Changes
 * to the Bookshelves list are followed by SaveSettings, and tree changes go through ShelfTree so
 * its key index is marked for rebuilding.
 */
#include "mainwin/ShelfFileCommands.h"

#include "core/BookLock.h"
#include "mainwin/IShelfTreeHost.h"
#include "mainwin/ShelfTree.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/FileSys.h"


#include <algorithm>
#include <QDir>
#include <QFileInfo>

namespace qfm {

namespace {

using Kind = MessageReporter::Kind;

} // namespace

ShelfFileCommands::ShelfFileCommands(AppState &app, ShelfTree &tree, IShelfTreeHost &host,
                                     NamePrompt prompt)
    : m_app(app), m_tree(tree), m_host(host), m_prompt(std::move(prompt))
{
}

QStringList ShelfFileCommands::localShelfFolders(const clsHash &shelves)
{
    QStringList folders;
    // Empty values and web addresses are skipped, so only folders on disk remain, in the list's
    // order.
    for (const QString &value : shelves.Values())
        if (!value.isEmpty() && !isWebAddress(value))
            folders << value;
    return folders;
}

bool ShelfFileCommands::isShelfNode(const ShelfNode &node)
{
    // A shelf is a top-level node other than the root "k0"; a null node fails the first test.
    return node && node.parent().isNull() && node.key() != QLatin1String("k0");
}

bool ShelfFileCommands::isWebNode(const ShelfNode &node)
{
    // Any one of three marks is enough: an "Auto" key, a web-address tag, or the "webbooks"
    // picture that a loaded web shelf gets.
    return ShelfNode::isWebNodeKey(node.key()) || isWebAddress(node.tag()) ||
           node.image() == QLatin1String("webbooks");
}

QString ShelfFileCommands::shelfKeyOf(const ShelfNode &node) const
{
    const clsHash &shelves = m_app.Bookshelves;
    // The quick case: the node's text is itself a list key and maps to the node's folder.
    if (shelves.contains(node.text()) && shelves.value(node.text()) == node.tag())
        return node.text();
    // A shelf stored under "web:" + name shows the name alone.
    for (int i = 0; i < shelves.count(); ++i)
        if (shelves.valueAt(i) == node.tag() &&
            ShelfTree::shelfDisplayName(shelves.keyAt(i)) == node.text())
            return shelves.keyAt(i);
    // Empty when no entry matches both the folder and the shown name; callers report this as
    // "notlisted".
    return {};
}

void ShelfFileCommands::mnuDelete_Click()
{
    const ShelfNode node = m_tree.selectedNode();
    const QString folder = node.tag();
    // Null nodes, nodes without a folder and the root end here without a message.
    if (!node || folder.isEmpty() || node.key() == QLatin1String("k0"))
        return;
    if (isShelfNode(node)) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("delshelf")), Kind::Warning);
        return;
    }
    if (isWebNode(node)) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("delweb")), Kind::Warning);
        return;
    }
    // A plain folder ("cfolder") that still has child nodes is refused with a message; books are
    // not held back by this test.
    if (node.image() == QLatin1String("cfolder") && node.hasChildren()) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("3001")));
        return;
    }
    // Checked before asking, so the user is not asked about a folder that cannot be deleted.
    if (refusedForEditor(folder))
        return;
    if (!m_app.reporter->askOkCancel(m_app.LangTexts.formatLangText(QStringLiteral("3007"), node.text())))
        return;
    // The question may have stood open while an editor took a book.
    if (refusedForEditor(folder))
        return;

    // Nothing of the folder may stay open in the browser pane.
    m_host.showPage(FileSys::join(m_app.ShelfFilesPath, QStringLiteral("blank.htm")));
    // Pending events run twice, so the pane's switch to the blank page is handled before the
    // folder is removed.
    yieldInCommand();
    yieldInCommand();
    // The local shelf folders are passed as the bounds that the removal must stay inside.
    if (const Status removed = FileSys::removeFolderInside(folder, localShelfFolders(m_app.Bookshelves));
        !removed) {
        m_app.reporter->show(QStringLiteral("mnuDelete: ") + removed.message(), Kind::Error);
        // A folder deleted in part shows what is left.
        if (!QFileInfo(folder).exists())
            m_tree.removeNode(node);
        return;
    }
    yieldInCommand();
    // The node goes only after a removal that reported success, and removeNode marks the tree's
    // key index for rebuilding.
    m_tree.removeNode(node);
}

void ShelfFileCommands::mnuRename_Click()
{
    const ShelfNode node = m_tree.selectedNode();
    // The same guards as delete: null nodes, the root and nodes without a folder are ignored.
    if (!node || node.key() == QLatin1String("k0") || node.tag().isEmpty())
        return;
    if (isWebNode(node)) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("renweb")), Kind::Warning);
        return;
    }
    // A shelf's rename changes its name in the list only.
    if (!isShelfNode(node) && refusedForEditor(node.tag()))
        return;
    // The trimmed text is both the prompt's default and the old name that renameShelf compares
    // against.
    const QString name = node.text().trimmed();
    // Without a prompt function, rename acts as if the user had cancelled.
    const std::optional<QString> typed = m_prompt ? m_prompt(name) : std::nullopt;
    if (!typed)
        return;
    const QString newName = typed->trimmed();
    // The trimmed name must pass isSafeComponent; the warning shows the text as it was typed.
    if (!FileSys::isSafeComponent(newName)) {
        m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("badname"), *typed),
                             Kind::Warning);
        return;
    }
    if (isShelfNode(node)) {
        // Shelves with any picture other than "books" are left unchanged after the prompt, with no
        // message.
        if (node.image() == QLatin1String("books"))
            renameShelf(node, name, newName);
        return;
    }
    renameFolder(node, newName);
}

void ShelfFileCommands::renameShelf(ShelfNode node, const QString &oldName, const QString &newName)
{
    // Both names are trimmed, so typing " Art " for a shelf shown as "Art" changes nothing and
    // saves nothing.
    if (newName == oldName)
        return;
    const QString key = shelfKeyOf(node);
    if (key.isEmpty()) {
        m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("notlisted"), oldName),
                             Kind::Warning);
        return;
    }
    // The name is the list's key: a name in use would replace that shelf.
    if (m_app.Bookshelves.contains(newName)) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("3121")), Kind::Warning);
        return;
    }
    // The folder is read before the old key is removed, and the entry is added back under the new
    // name with the same folder.
    const QString folder = m_app.Bookshelves.value(key);
    m_app.Bookshelves.remove(key);
    m_app.Bookshelves.Add(newName, folder);
    // Only the shown text changes; the node keeps its key and tag, so findNode still reaches it.
    node.setText(newName);
    // If saving fails, memory and the tree already show the new name, and only the message tells
    // the user.
    if (const Status saved = SaveSettings(m_app); !saved)
        m_app.reporter->show(QStringLiteral("Error in Rename function. ") + saved.message(), Kind::Error);
}

void ShelfFileCommands::renameFolder(ShelfNode node, const QString &newName)
{
    const QString folder = node.tag();
    // The parent is everything before the last "/"; e.g. "/s/Art/Old" gives "/s/Art", and a new
    // name "New" gives "/s/Art/New".
    const QString parent = folder.left(folder.lastIndexOf(QLatin1Char('/')));
    const QString newFolder = FileSys::join(parent, newName);
    const QStringList shelves = localShelfFolders(m_app.Bookshelves);
    const auto insideAShelf = [&shelves](const QString &path) {
        return std::any_of(shelves.begin(), shelves.end(),
                           [&path](const QString &shelf) { return FileSys::isStrictlyInside(path, shelf); });
    };
    // The old path must be an absolute, real directory, not a link, and both the old and the new
    // path must lie strictly inside some local shelf.
    if (!QDir::isAbsolutePath(folder) || QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir() ||
        !insideAShelf(folder) || !insideAShelf(newFolder)) {
        m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("notinshelf"), folder),
                             Kind::Warning);
        return;
    }
    // An existing target, or a link of that name even if it points nowhere, blocks the rename.
    if (QFileInfo::exists(newFolder) || QFileInfo(newFolder).isSymLink()) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("3006")));
        return;
    }
    // The prompt may have stood open while an editor took a book.
    if (refusedForEditor(folder))
        return;
    if (!QDir().rename(folder, newFolder)) {
        m_app.reporter->show(QStringLiteral("Error in Rename function. ") +
                                 m_app.LangTexts.formatLangText(QStringLiteral("renfail"), folder),
                             Kind::Error);
        return;
    }
    // The node is updated first; Redraw_Tree then rebuilds the whole tree from the list and the
    // disk.
    node.setText(newName);
    node.setTag(newFolder);
    // The main form is marked busy only while the redraw runs, and only when a main form exists.
    if (m_app.MainForm)
        m_app.MainForm->setBusy(true);
    m_tree.Redraw_Tree();
    if (m_app.MainForm)
        m_app.MainForm->setBusy(false);
}

bool ShelfFileCommands::refusedForEditor(const QString &folder)
{
    // The lock check covers the folder and the books below it; a failed status means an editor
    // holds one.
    const Status free = BookLock::checkNoEditor(folder);
    if (!free)
        m_app.reporter->show(free.message(), Kind::Warning);
    return !free;
}

void ShelfFileCommands::mnuRemove_Click()
{
    const ShelfNode node = m_tree.selectedNode();
    if (!isShelfNode(node))
        return;
    if (!m_app.reporter->askYesNo(m_app.LangTexts.formatLangText(QStringLiteral("3010"), node.text())))
        return;
    // After Yes, only shelves pictured "books" go on; others end here with nothing changed.
    if (node.image() != QLatin1String("books"))
        return;
    const QString key = shelfKeyOf(node);
    if (key.isEmpty()) {
        m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("notlisted"), node.text()),
                             Kind::Warning);
        return;
    }
    m_app.Bookshelves.remove(key);
    // The node leaves the tree before the list is saved; the folder on disk is not touched.
    m_tree.removeNode(node);
    if (const Status saved = SaveSettings(m_app); !saved)
        m_app.reporter->show(saved.message(), Kind::Error);
}

} // namespace qfm
