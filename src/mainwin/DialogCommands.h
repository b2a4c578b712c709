#pragma once

#include "core/AppState.h"

#include <QObject>

#include <memory>

class QWidget;

namespace qfm {

class BookPrinting;
class IBrowserPane;
class IPrinterDialog;
class IShelfTreeHost;
class MainMenus;
class SearchCommand;
class ShelfTree;

/// The main window's commands that open the core's dialogs or print: the
/// options dialog, the language editor, the about box, the search and
/// printing a book or a shelf's contents page.
class DialogCommands : public QObject {
    Q_OBJECT
public:
    DialogCommands(AppState &app, ShelfTree &tree, IShelfTreeHost &host, IBrowserPane &browser,
                   QWidget *window);
    ~DialogCommands() override;

    /// Registers the commands with the menus.
    void wire(MainMenus &menus);

    void mnuToolsOptions_Click();
    void mnuLanguage_Click();
    void mnuHelpAbout_Click();
    /// Prints the selected book.
    void printBook();
    /// Prints the selected shelf's contents page.
    void mnuBookshelfPrintTOC_Click();

    SearchCommand &search() const { return *m_search; }
    /// Replaces the printer dialog (tests choose a PDF file).
    void setPrinterDialog(std::unique_ptr<IPrinterDialog> dialog);

private:

    AppState &m_app;
    ShelfTree &m_tree;
    IBrowserPane &m_browser;
    QWidget *m_window;
    std::unique_ptr<SearchCommand> m_search;
    std::unique_ptr<IPrinterDialog> m_printerDialog;
};

} // namespace qfm
