#pragma once

#include "core/AppState.h"
#include "mainwin/ShelfNode.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qfm {

class IShelfTreeHost;
class ShelfTree;

/// The commands that change books, folders and shelves on disk and in the
/// bookshelf tree: delete, rename and remove a shelf from the list. Each
/// works on the tree's selected node and reports through the program's
/// reporter.
///
/// Names typed by the user are one path component; nothing is deleted
/// outside a configured local shelf, a shelf itself is never deleted (it is
/// removed from the list instead), and web nodes are left alone. A folder
/// that holds a book an editor has open is neither renamed nor deleted.
class ShelfFileCommands {
public:
    /// Asks for a new name, showing the current one; nothing when the user
    /// cancels.
    using NamePrompt = std::function<std::optional<QString>(const QString &current)>;

    ShelfFileCommands(AppState &app, ShelfTree &tree, IShelfTreeHost &host, NamePrompt prompt);

    /// Deletes the selected book or folder after asking. Refuses the root,
    /// shelves, web nodes and anything not strictly inside a local shelf.
    void mnuDelete_Click();
    /// Renames the selected shelf (its name in the list) or book or folder
    /// (its folder on disk).
    void mnuRename_Click();
    /// Takes the selected local shelf off the bookshelves list; its folder
    /// stays on disk.
    void mnuRemove_Click();

    /// The folders of the local shelves of the list.
    static QStringList localShelfFolders(const clsHash &shelves);
    /// Whether a node is a shelf node (a top-level node other than the root).
    static bool isShelfNode(const ShelfNode &node);
    /// Whether a node belongs to a web bookshelf.
    static bool isWebNode(const ShelfNode &node);

private:
    void renameShelf(ShelfNode node, const QString &oldName, const QString &newName);
    void renameFolder(ShelfNode node, const QString &newName);
    /// Shows the lock's message and answers true when an editor, here or in
    /// another instance of the program, holds a book at or below `folder`:
    /// a folder is neither renamed nor deleted under an editor.
    bool refusedForEditor(const QString &folder);
    /// The list's key of a shelf node; empty when the list has none.
    QString shelfKeyOf(const ShelfNode &node) const;

    AppState &m_app;
    ShelfTree &m_tree;
    IShelfTreeHost &m_host;
    NamePrompt m_prompt;
};

} // namespace qfm
