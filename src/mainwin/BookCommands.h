#pragma once

#include "core/BookLock.h"
#include "editor/frmTutorialEdit.h"
#include "editor/IEditorMainHost.h"
#include "editor/frmNewLab.h"
#include "editor/NewBookChoices.h"
#include "mainwin/ShelfNode.h"

#include <QPointer>

#include <memory>

namespace qfm {

struct AppState;
struct BookTreeNode;
class clsLab;
class frmMain;
class MainMenus;
class ShelfTree;
class ShelfTreeController;

/// The main window's book commands: a new book (Ctrl+N), editing a book in
/// the page editor, the book options and packing a book into a zip archive.
/// Owns the current book while the page editor works on it; one editor at a
/// time (a book command while it is open brings it to the front).
class BookCommands : public IEditorMainHost {
public:
    BookCommands(AppState &app, frmMain &main, ShelfTree &tree, ShelfTreeController &controller,
                 MainMenus &menus, frmTutorialEdit::EditorFactory editorFactory = {});
    ~BookCommands() override;

    void mnuNewTutorial_Click();
    void mnuEdit_Click();
    void mnuEdit2_Click();
    void mnuBookOptions_Click();
    void mnuzip_Click();

    /// The open page editor; null when none is open.
    frmTutorialEdit *editor() const { return m_editor; }
    /// The book the commands work on; null between commands.
    clsLab *currentBook() const { return m_book.get(); }

    /// Closes the page editor for the program's shutdown: it asks whether to
    /// save the book; false when the author kept it open.
    bool closeEditorForShutdown();

    /// The tree as the new-book dialog sees it.
    NewBookTree newBookTree() const;
    /// The fields of a tree node that the book model reads.
    static BookTreeNode bookTreeNode(ShelfNode node);

    // IEditorMainHost
    bool isMainWindowVisible() const override;
    void showPageInMainWindow(const QString &file) override;
    void setProgramOptionsEnabled(bool enabled) override;
    void editorClosed(clsLab &book) override;

private:
    bool editorAlreadyOpen();
    /// Makes the editor window on the current book and runs its load steps;
    /// the editor keeps `lock` when the command has taken the book's lock.
    bool loadEditor(BookLock lock = {});
    /// Gives the editor and its imaging window the sizes a dialog asks for.
    void sizeEditorWindows(const EditorWindowSizes &sizes);
    /// Shows the loaded editor (hiding the main window when asked).
    void presentEditor(bool hideMainWindow);
    /// A new book object from the selected book node, with the shelf's
    /// thumbnail height; null (and no book) when there is none to edit.
    ShelfNode prepareSelectedBook();
    /// The capture resolution chosen in a dialog: the display switched to
    /// it once the author agreed; false (nothing switched) when not.
    bool applyResolution(frmNewLab::Resolution resolution);

    AppState &m_app;
    frmMain &m_main;
    ShelfTree &m_tree;
    ShelfTreeController &m_controller;
    MainMenus &m_menus;
    frmTutorialEdit::EditorFactory m_editorFactory;
    std::unique_ptr<clsLab> m_book;
    QPointer<frmTutorialEdit> m_editor;
};

} // namespace qfm
