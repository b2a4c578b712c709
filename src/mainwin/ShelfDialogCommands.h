#pragma once

#include "core/AppState.h"
#include "publish/BookshelfOptionsForm.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qfm {

class IBrowserPane;
class IProgressWindow;
class ShelfTree;

/// The main window's commands that open the bookshelf dialogs: new
/// bookshelf, bookshelf options, web bookshelves, and the copy of template
/// files between shelves with its list of target shelves.
class ShelfDialogCommands {
public:
    using BrowserFactory = std::function<std::unique_ptr<IBrowserPane>(QWidget *parent)>;
    using ProgressSource = std::function<IProgressWindow &()>;

    /// `window` owns the dialogs; `browser` makes the template chooser's
    /// preview; `regenerate` republishes a shelf after its template changed;
    /// `progress` gives the progress window of the template copy.
    ShelfDialogCommands(AppState &app, ShelfTree &tree, QWidget *window, BrowserFactory browser,
                        RegenerateShelfFunction regenerate, ProgressSource progress);

    void mnuNewBookshelf_Click();
    void mnuBookshelfOptions_Click();
    void mnuWebBookshelves_Click();
    /// Spreads the selected shelf's template files to other shelves.
    void mnuWriteTemplates_Click();
    /// Spreads the program's default template files to shelves.
    void mnuCoyDefaultStylesheets_Click();

    /// Lets the user pick target shelves in the list window and copies the
    /// template files of `sourceFolder` into each, as a long operation with
    /// the progress window; the first failure is shown and ends the copy.
    void copyBookshelfTemplates(const QString &sourceFolder, const QString &sourceName);

    /// Shows the template chooser; the template chosen, nothing on Cancel.
    std::optional<QString> chooseTemplate();

    /// Replaces the list window (tests): gets the entries, returns the rows
    /// chosen or nothing on Cancel.
    void setTargetPicker(std::function<std::optional<QList<int>>(const QStringList &)> picker)
    {
        m_pickTargets = std::move(picker);
    }
    void setRegenerate(RegenerateShelfFunction regenerate) { m_regenerate = std::move(regenerate); }

private:
    std::optional<QList<int>> pickTargets(const QStringList &entries);

    AppState &m_app;
    ShelfTree &m_tree;
    QWidget *m_window;
    BrowserFactory m_browser;
    RegenerateShelfFunction m_regenerate;
    ProgressSource m_progress;
    std::function<std::optional<QList<int>>(const QStringList &)> m_pickTargets;
};

} // namespace qfm
