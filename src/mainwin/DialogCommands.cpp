/*
 * Starts the main window's dialog and printing commands from its menus. wire binds menu names to
 * the handlers here, and the search is delegated to SearchCommand. Each print command builds a
 * progress window and a BookPrinting for its own run, with the printer dialog that
 * setPrinterDialog can replace. The object is parented to the window and is destroyed with it.
 */
#include "mainwin/DialogCommands.h"

#include "core/windows/frmAbout.h"
#include "core/windows/frmLanguage.h"
#include "core/windows/frmOptions.h"
#include "mainwin/BookPrinting.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/IPrinterDialog.h"
#include "mainwin/MainMenus.h"
#include "mainwin/PrintProgressWindow.h"
#include "mainwin/SearchCommand.h"
#include "mainwin/ShelfTree.h"

namespace qfm {

DialogCommands::DialogCommands(AppState &app, ShelfTree &tree, IShelfTreeHost &host, IBrowserPane &browser,
                               QWidget *window)
    : QObject(window), m_app(app), m_tree(tree), m_browser(browser), m_window(window),
      m_search(std::make_unique<SearchCommand>(app, tree, host, window)),
      m_printerDialog(std::make_unique<QtPrinterDialog>(window))
{
}

DialogCommands::~DialogCommands() = default;

void DialogCommands::wire(MainMenus &menus)
{
    // The handlers capture `this`, which stays valid for as long as the window that owns this
    // object.
    menus.setHandler(QStringLiteral("mnuToolsOptions"), [this] { mnuToolsOptions_Click(); });
    menus.setHandler(QStringLiteral("mnuLanguage"), [this] { mnuLanguage_Click(); });
    menus.setHandler(QStringLiteral("mnuHelpAbout"), [this] { mnuHelpAbout_Click(); });
    menus.setHandler(QStringLiteral("mnuFind"), [this] { m_search->mnuFind_Click(); });
    menus.setHandler(QStringLiteral("mnuPrint"), [this] { printBook(); });
    menus.setHandler(QStringLiteral("mnuBookshelfPrintTOC"), [this] { mnuBookshelfPrintTOC_Click(); });
}

void DialogCommands::setPrinterDialog(std::unique_ptr<IPrinterDialog> dialog)
{
    m_printerDialog = std::move(dialog);
}

void DialogCommands::mnuToolsOptions_Click()
{
    frmOptions dialog(m_app, m_window);
    dialog.exec();
}

void DialogCommands::mnuLanguage_Click()
{
    // Shown without an owner, as a window of its own.
    frmLanguage editor(m_app);
    editor.exec();
}

void DialogCommands::mnuHelpAbout_Click()
{
    frmAbout about(m_app, m_window);
    about.exec();
}

namespace {

// The shelf a node belongs to: its top-level ancestor.
ShelfNode shelfOf(ShelfNode node)
{
    while (node && node.parent())
        node = node.parent();
    return node;
}

} // namespace

void DialogCommands::printBook()
{
    const ShelfNode book = m_tree.selectedNode();
    // A node with an empty tag has no folder to print.
    if (!book || book.tag().isEmpty())
        return;
    // The progress window and BookPrinting live only for this call, and printing runs to its end
    // inside it.
    PrintProgressWindow progress(m_app, m_window);
    BookPrinting printing(m_app, m_browser, progress, *m_printerDialog);
    // The book's tag is its folder, and the shelf's tag is its shelf folder.
    printing.printBook(book.tag(), shelfOf(book).tag());
}

void DialogCommands::mnuBookshelfPrintTOC_Click()
{
    const ShelfNode shelf = m_tree.selectedNode();
    if (!shelf || shelf.tag().isEmpty())
        return;
    PrintProgressWindow progress(m_app, m_window);
    BookPrinting printing(m_app, m_browser, progress, *m_printerDialog);
    printing.printShelfContents(shelf.tag(), shelf.text());
}

} // namespace qfm
