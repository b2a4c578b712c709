/*
 * Carries out the main window's book commands and hosts the page editor they open. The editing
 * commands build a clsLab in m_book from the selected shelf node, may run a dialog whose accept
 * callback applies the capture resolution and calls loadEditor, and then size and present the
 * editor. loadEditor makes the single frmTutorialEdit, hands it the book lock and ties the release
 * of m_book to the editor window's destruction. When the editor closes it calls editorClosed
 * through IEditorMainHost, which clears m_editor, reselects the book in the tree and shows the
 * main window again. Because m_editor is a QPointer, it reads null once the editor has been
 * deleted.
 */
#include "mainwin/BookCommands.h"

#include "core/BookLock.h"
#include "book/BookTreeNode.h"
#include "book/clsLab.h"
#include "capture/frmLEAD.h"
#include "core/AppState.h"
#include "core/Twips.h"
#include "core/ZipFiles.h"
#include "editor/frmEdit.h"
#include "editor/frmNewLab.h"
#include "mainwin/frmMain.h"
#include "mainwin/frmQframeOptions.h"
#include "mainwin/MainMenus.h"
#include "mainwin/ShelfTree.h"
#include "mainwin/ShelfTreeController.h"
#include "platform/base/CommandWait.h"
#include "platform/desktop/DesktopLauncher.h"
#include "platform/fs/FileSys.h"
#include "publish/ShelfOptions.h"

#include <QTreeWidgetItem>
#include <QUrl>

namespace qfm {

namespace {

// Walks up `levels` parents and stops at the first null node, which it returns. A node with only
// two ancestors, asked for four, yields null.
ShelfNode ancestor(ShelfNode node, int levels)
{
    for (int i = 0; i < levels && node; ++i)
        node = node.parent();
    return node;
}

} // namespace

BookCommands::BookCommands(AppState &app, frmMain &main, ShelfTree &tree, ShelfTreeController &controller,
                           MainMenus &menus, frmTutorialEdit::EditorFactory editorFactory)
    : m_app(app), m_main(main), m_tree(tree), m_controller(controller), m_menus(menus),
      m_editorFactory(std::move(editorFactory))
{
}

BookCommands::~BookCommands()
{
    // The editor must not call back into a main window that is going.
    if (m_editor) {
        // Copied and cleared before the delete, so that anything the editor's destruction reaches
        // already sees no open editor.
        frmTutorialEdit *editor = m_editor;
        m_editor = nullptr;
        delete editor;
    }
}

BookTreeNode BookCommands::bookTreeNode(ShelfNode node)
{
    BookTreeNode result;
    result.tag = node.tag();
    result.text = node.text();
    // The shelf is taken to be the ancestor four levels up; a shallower node gets the tag of a
    // null node.
    result.shelfTag = ancestor(node, 4).tag();
    return result;
}

// Flattens the tree in m_tree.nodes() order, and each entry stores the index of its parent in that
// same order, or -1 at the top. For example, nodes [A, B under A, C under B] give parents -1, 0,
// 1. When no node is selected, `selected` keeps its default.
NewBookTree BookCommands::newBookTree() const
{
    NewBookTree tree;
    const QList<ShelfNode> nodes = m_tree.nodes();
    const ShelfNode selected = m_tree.selectedNode();
    for (const ShelfNode &node : nodes) {
        const ShelfNode parent = node.parent();
        tree.nodes.append({node.text(), node.tag(), node.image(), parent ? int(nodes.indexOf(parent)) : -1});
        if (node == selected)
            tree.selected = int(tree.nodes.size() - 1);
    }
    return tree;
}

// Enforces the one-editor rule for the commands: an open editor is brought to the front, and true
// tells the caller to stop.
bool BookCommands::editorAlreadyOpen()
{
    if (!m_editor)
        return false;
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
    return true;
}

void BookCommands::mnuNewTutorial_Click()
{
    if (editorAlreadyOpen())
        return;
    m_book = std::make_unique<clsLab>(m_app);
    m_book->CurrentFormat = QStringLiteral("Book");
    if (!m_tree.selectedNode()) {
        m_app.reporter->show(QStringLiteral("mnuNewTutorialClick: no bookshelf or book is selected."),
                             MessageReporter::Kind::Error);
        return;
    }
    frmNewLab::Resolution chosen = frmNewLab::Resolution::NoChange;
    // The callback runs while the dialog is still open, and false means the resolution was not
    // applied and no editor was made. `chosen` is captured by reference because the window sizes
    // depend on it after exec returns.
    frmNewLab dialog(m_app, *m_book, newBookTree(), [this, &chosen](frmNewLab::Resolution resolution) {
        chosen = resolution;
        const ShelfOptionValue highRes = GetShelfOption(m_book->TopDir, QStringLiteral("saveHighRes"));
        // A missing or non-boolean option counts as false here, whereas mnuEdit2_Click refuses
        // such an option.
        m_app.VidDisplay.saveHighRes = highRes.toBool().value_or(false);
        if (!applyResolution(resolution))
            return false;
        m_tree.clearEditNode();
        loadEditor();
        return true;
    }, &m_main);
    // The dialog ends before the main window hides and the editor shows.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // No editor means the callback never loaded one (dialog cancelled or resolution refused), so
    // the book object has no user and is dropped.
    if (!m_editor) {
        m_book.reset();
        return;
    }
    if (accepted) {
        sizeEditorWindows(NewBookWindowSizes(chosen));
        presentEditor(true);
    }
}

// A null node returned from here tells the caller to stop. Every null return made after m_book was
// created also resets m_book.
ShelfNode BookCommands::prepareSelectedBook()
{
    if (editorAlreadyOpen())
        return {};
    const ShelfNode node = m_tree.selectedNode();
    if (!node)
        return {};
    m_book = std::make_unique<clsLab>(m_app);
    m_book->CurrentFormat = QStringLiteral("Book");
    // SetLabels shows its own failure.
    if (!m_book->SetLabels(bookTreeNode(node))) {
        m_book.reset();
        return {};
    }
    std::int16_t thumbnailHeight = 0;
    const ShelfOptionValue height = GetShelfOption(m_book->TopDir, QStringLiteral("thumbnailHeight"));
    // Only a text option is parsed, and any other kind leaves the height at 0. For example, the
    // text "120.6" becomes 121 after rounding.
    if (height.isText()) {
        bool ok = false;
        const double value = height.toText().toDouble(&ok);
        if (!ok) {
            m_app.reporter->show(QStringLiteral("The bookshelf option thumbnailHeight is not a number: ") +
                                     height.toText(),
                                 MessageReporter::Kind::Error);
            m_book.reset();
            return {};
        }
        thumbnailHeight = std::int16_t(qRound(value));
    }
    m_app.VidDisplay.setThumbnailHeight(thumbnailHeight);
    return node;
}

bool BookCommands::applyResolution(frmNewLab::Resolution resolution)
{
    return applyCaptureResolution(m_app, resolution);
}

void BookCommands::mnuEdit_Click()
{
    const ShelfNode node = prepareSelectedBook();
    if (!node)
        return;
    // The dialog writes the book file: a book that an editor holds, here or
    // in another instance of the program, is refused before the dialog
    // reads it, and no editor can take the book while the dialog is open.
    // The editor that OK opens keeps the lock.
    BookLock lock;
    // A failed Status converts to false, and its message explains the refusal.
    if (const Status locked = lock.lock(node.tag()); !locked) {
        m_app.reporter->show(locked.message(), MessageReporter::Kind::Warning);
        m_book.reset();
        return;
    }
    // Marks the node being edited. Until clearEditNode runs (in editorClosed or on the early
    // return below), shelf refreshes and zip imports are held off.
    m_tree.setEditNode(node);
    // The book-properties dialog saves the book's fields and opens the
    // editor; the main window hides once the dialog has gone.
    frmEdit::Resolution chosen = frmEdit::Resolution::NoChange;
    // `lock` is captured by reference and moves into the editor only when the callback reaches
    // loadEditor. Otherwise it stays in this function's scope.
    frmEdit dialog(m_app, *m_book, node.tag(), [this, &chosen, &lock](frmEdit::Resolution resolution) {
        chosen = resolution;
        if (!applyResolution(resolution))
            return false;
        loadEditor(std::move(lock));
        return true;
    }, &m_main);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!m_editor) {
        // With no editor made, editorClosed will never run, so the edit mark is cleared here.
        m_tree.clearEditNode();
        m_book.reset();
        return;
    }
    if (accepted) {
        sizeEditorWindows(BookPropertiesWindowSizes(chosen));
        presentEditor(true);
    }
}

// Opens the editor directly, with no dialog and no lock taken, and leaves the main window visible.
void BookCommands::mnuEdit2_Click()
{
    const ShelfNode node = prepareSelectedBook();
    if (!node)
        return;
    const std::optional<bool> highRes = GetShelfOption(m_book->TopDir, QStringLiteral("saveHighRes")).toBool();
    // An empty optional means the option is neither True nor False, and the command refuses to
    // guess.
    if (!highRes) {
        m_app.reporter->show(QStringLiteral("The bookshelf option saveHighRes is not True or False."),
                             MessageReporter::Kind::Error);
        m_book.reset();
        return;
    }
    m_app.VidDisplay.saveHighRes = *highRes;
    m_tree.setEditNode(node);
    if (loadEditor())
        presentEditor(false);
}

void BookCommands::mnuBookOptions_Click()
{
    const ShelfNode node = m_tree.selectedNode();
    if (!node)
        return;
    // The options file lies in the book folder: a folder of the shelf that
    // no editor holds.
    const QString shelf = ancestor(node, 4).tag();
    // The options dialog writes inside the book folder, so the book must be a folder of its shelf
    // and must not be held by any editor.
    if (const Status inside = FileSys::bookFolderInShelf(node.tag(), shelf); !inside) {
        m_app.reporter->show(inside.message(), MessageReporter::Kind::Error);
        return;
    }
    if (const Status free = BookLock::checkNoEditor(node.tag()); !free) {
        m_app.reporter->show(free.message(), MessageReporter::Kind::Warning);
        return;
    }
    frmQframeOptions dialog(m_app, node.tag(), shelf, &m_main);
    dialog.exec();
}

void BookCommands::mnuzip_Click()
{
    const ShelfNode node = m_tree.selectedNode();
    if (!node)
        return;
    const QString shelf = ancestor(node, 4).tag();
    QString archive;
    if (const Status zipped = ZipBook(m_app.LangTexts, shelf, node.tag(), node.text(), &archive); !zipped) {
        m_app.reporter->show(zipped.message(), MessageReporter::Kind::Error);
        return;
    }
    // Opens the shelf folder, where the archive was written, with the desktop's handler for local
    // folders.
    DesktopLauncher::openUrl(QUrl::fromLocalFile(shelf));
}

bool BookCommands::loadEditor(BookLock lock)
{
    // One editor at a time: two would share, and free, one book.
    if (m_editor)
        return false;
    auto *editor = new frmTutorialEdit(m_app, *m_book, *this, m_editorFactory);
    // Set before load, so the one-editor check above and editorAlreadyOpen already see this editor
    // even while it loads.
    m_editor = editor;
    editor->session().takeLock(std::move(lock));
    // The book goes when its window has gone, not while the window still
    // uses it (and not when a later command has made another book current).
    const clsLab *book = m_book.get();
    // m_main is the connection's context, so the handler is dropped if the main window goes first.
    // The pointer comparison keeps a closing editor from freeing a different book that a later
    // command made current.
    QObject::connect(editor, &QObject::destroyed, &m_main, [this, book] {
        if (m_book.get() == book)
            m_book.reset();
    });
    return editor->load();
}

void BookCommands::sizeEditorWindows(const EditorWindowSizes &sizes)
{
    // Sizes arrive in twips and are divided into pixels. A width of zero or less keeps the current
    // width, but the imaging height is always applied. The caller must already have an editor.
    if (sizes.editorWidth > 0)
        m_editor->resize(sizes.editorWidth / kTwipsPerPixel, m_editor->height());
    frmLEAD &imaging = m_editor->imagingForm();
    imaging.resizeWindow(QSize(sizes.imagingWidth > 0 ? sizes.imagingWidth / kTwipsPerPixel : imaging.width(),
                               sizes.imagingHeight / kTwipsPerPixel));
}

void BookCommands::presentEditor(bool hideMainWindow)
{
    if (!m_editor)
        return;
    if (hideMainWindow)
        m_main.hide();
    m_editor->showWithImagingWindow();
}

bool BookCommands::closeEditorForShutdown()
{
    if (!m_editor)
        return true;
    m_editor->close();
    // The editor may refuse the close (for example, when asked to save, the author keeps it open).
    // The result is true when the editor is gone, which the QPointer shows as null, or at least
    // hidden.
    return !m_editor || !m_editor->isVisible();
}

bool BookCommands::isMainWindowVisible() const
{
    return m_main.isVisible();
}

void BookCommands::showPageInMainWindow(const QString &file)
{
    m_main.showPage(file);
}

void BookCommands::setProgramOptionsEnabled(bool enabled)
{
    // The options are enabled exactly when the page editor is not open, hence the inversion.
    m_menus.setPageEditorOpen(!enabled);
}

void BookCommands::editorClosed(clsLab &book)
{
    m_editor = nullptr;
    // A main window left in the normal state comes back maximized; minimized or already maximized
    // states are kept.
    if (m_main.windowState() == Qt::WindowNoState)
        m_main.setWindowState(Qt::WindowMaximized);
    yieldInCommand();

    // The book's shelf is read again for a new book only (a book opened
    // from its node keeps its node).
    for (const ShelfNode &node : m_tree.nodes()) {
        // Matches the shelf node whose folder the book's TopDir names with a trailing slash. For
        // example, tag "/books/lab1" matches TopDir "/books/lab1/".
        if (!node.tag().isEmpty() && node.tag() + QLatin1Char('/') == book.TopDir) {
            m_tree.ReinitShelfNode(node.key(), node.text());
            break;
        }
    }
    if (ShelfNode first = m_tree.findNode(QStringLiteral("k1")))
        first.item()->setExpanded(true);

    // The node marked at the start of the edit is preferred. Otherwise, the first node with the
    // book's name and at least three ancestors is used, and its three ancestor levels are expanded
    // so it can be shown.
    ShelfNode target = m_tree.editNode();
    if (!target) {
        for (const ShelfNode &node : m_tree.nodes()) {
            if (node.text() == book.LabName && ancestor(node, 3)) {
                for (int levels = 3; levels >= 1; --levels)
                    ancestor(node, levels).item()->setExpanded(true);
                target = node;
                break;
            }
        }
    }
    if (target) {
        m_tree.selectNode(target);
        m_app.NavMode = 1;
        // Runs the same handler as a click, so the main window shows the reselected book.
        m_controller.tvTreeView_NodeClick(target);
    }
    // Later shelf refreshes and zip imports work again.
    m_tree.clearEditNode();
    m_main.showWindow();
}

} // namespace qfm
