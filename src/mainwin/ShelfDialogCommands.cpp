/*
 * Opens the main window's bookshelf dialogs and runs the copy of template files between shelves.
 * The new-bookshelf and options dialogs both get chooseTemplate as their template picker, so the
 * chooser with its browser preview is built only when one of them asks. Both template commands
 * lead into copyBookshelfTemplates. It lists the target shelves, lets pickTargets choose rows (the
 * list window, or a replacement set for tests), and then copies inside a cancel operation with a
 * busy pointer and the progress window. Failures reach the user through the application's
 * reporter.
 */
#include "mainwin/ShelfDialogCommands.h"

#include "core/IMainWindow.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/ShelfFileCommands.h"
#include "mainwin/ShelfTree.h"
#include "mainwin/frmBookshelfList.h"
#include "mainwin/frmBookshelfOptions.h"
#include "mainwin/frmNewBookshelf.h"
#include "mainwin/frmSelectTemplate.h"
#include "mainwin/frmWebBookshelves.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"
#include "publish/CopyTemplateFiles.h"
#include "publish/ShelfTemplateCopy.h"

#include <exception>
#include <memory>

namespace qfm {

ShelfDialogCommands::ShelfDialogCommands(AppState &app, ShelfTree &tree, QWidget *window,
                                         BrowserFactory browser, RegenerateShelfFunction regenerate,
                                         ProgressSource progress)
    : m_app(app), m_tree(tree), m_window(window), m_browser(std::move(browser)),
      m_regenerate(std::move(regenerate)), m_progress(std::move(progress))
{
}

std::optional<QString> ShelfDialogCommands::chooseTemplate()
{
    frmSelectTemplate chooser(m_app, m_browser, m_window);
    // An accepted dialog with an empty choice counts as Cancel, so callers get either nothing or a
    // non-empty template name.
    if (chooser.exec() != QDialog::Accepted || chooser.chosenTemplate().isEmpty())
        return std::nullopt;
    return chooser.chosenTemplate();
}

void ShelfDialogCommands::mnuNewBookshelf_Click()
{
    // The lambda captures this; exec is modal and returns before this method does, so the command
    // object outlives every call the dialog makes.
    frmNewBookshelf dialog(m_app, m_tree, [this] { return chooseTemplate(); }, m_window);
    dialog.setTemplateName(QString(), QStringLiteral("quillframe default"));
    dialog.exec();
}

void ShelfDialogCommands::mnuBookshelfOptions_Click()
{
    const ShelfNode node = m_tree.selectedNode();
    const QString folder = node.tag();
    // Only top-level shelf nodes with a local folder have options to show; web shelves and other
    // nodes end here without a message.
    if (!ShelfFileCommands::isShelfNode(node) || isWebAddress(folder))
        return;
    const auto failed = [this](const QString &why) {
        m_app.reporter->show(QStringLiteral("Error in retrieving bookshelf options: ") + why,
                             MessageReporter::Kind::Error);
    };
    // The dialog is built inside the try, so a throw while reading the options or filling the
    // dialog is reported before anything is shown; exec runs outside the try.
    std::unique_ptr<frmBookshelfOptions> dialog;
    try {
        const BookshelfOptionsView options = ReadBookshelfOptions(m_app, folder);
        if (!options.fileRead) {
            failed(options.fileRead.message());
            return;
        }
        dialog = std::make_unique<frmBookshelfOptions>(
            m_app, [this] { return chooseTemplate(); }, m_regenerate, m_window);
        dialog->showOptions(node.text(), folder, options);
    } catch (const std::exception &e) {
        failed(QString::fromLocal8Bit(e.what()));
        return;
    }
    dialog->exec();
}

void ShelfDialogCommands::mnuWebBookshelves_Click()
{
    // Without an owner, as the program always showed it.
    frmWebBookshelves dialog(m_app);
    dialog.exec();
}

void ShelfDialogCommands::mnuWriteTemplates_Click()
{
    // The node is not marked as open for editing: that mark would keep the
    // tree from reloading the shelf afterwards.
    const ShelfNode node = m_tree.selectedNode();
    // Only a node pictured "books" with a local folder serves as a source; any other selection
    // does nothing.
    if (node.image() == QLatin1String("books") && !isWebAddress(node.tag()))
        copyBookshelfTemplates(node.tag(), node.text());
}

void ShelfDialogCommands::mnuCoyDefaultStylesheets_Click()
{
    // The source is the program's own shelf files folder, and its name in the target list comes
    // from the language text "pdft".
    copyBookshelfTemplates(ShelfFilesFolder(m_app), m_app.GetLangText(QStringLiteral("pdft")));
}

std::optional<QList<int>> ShelfDialogCommands::pickTargets(const QStringList &entries)
{
    // A picker set by tests replaces the list window and skips the yield and the cancel check
    // below.
    if (m_pickTargets)
        return m_pickTargets(entries);
    frmBookshelfList list(m_app, entries, m_window);
    const bool accepted = list.exec() == QDialog::Accepted;
    // Pending events run after the modal list closes; a cancel raised meanwhile is caught by the
    // flag test and ends the command as if the user had pressed Cancel.
    yieldInCommand();
    if (!accepted || m_app.cancel.CancelFlag())
        return std::nullopt;
    return list.selectedRows();
}

void ShelfDialogCommands::copyBookshelfTemplates(const QString &sourceFolder, const QString &sourceName)
{
    const QList<TemplateCopyTarget> targets = TemplateCopyTargets(m_app, sourceFolder, sourceName);
    QStringList entries;
    for (const TemplateCopyTarget &target : targets)
        entries << target.name;
    const std::optional<QList<int>> chosen = pickTargets(entries);
    if (!chosen)
        return;
    QList<TemplateCopyTarget> chosenTargets;
    // Rows outside the target list are dropped; e.g. rows {0, 5} with three targets keep only
    // target 0, and if no row survives nothing is copied.
    for (const int row : *chosen) {
        if (row >= 0 && row < targets.size())
            chosenTargets.append(targets.at(row));
    }
    if (chosenTargets.isEmpty())
        return;
    // When begin gives nothing, the copy does not start; the operation object lives to the end of
    // the method, so the copy and its error report run inside it.
    const auto operation = m_app.cancel.begin();
    if (!operation)
        return;
    Status copied;
    {
        // The busy pointer lives in this inner scope only, so it is gone before any error message
        // appears.
        const BusyPointer busy(m_app.MainForm);
        copied = CopyShelfTemplates(sourceFolder, sourceName, chosenTargets, m_progress());
    }
    if (!copied)
        m_app.reporter->show(copied.message(), MessageReporter::Kind::Error);
}

} // namespace qfm
