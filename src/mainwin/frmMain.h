#pragma once

#include "core/AppState.h"
#include "core/CNetConnect.h"
#include "core/CoreStartup.h"
#include "core/IMainWindow.h"
#include "mainwin/IShelfTreeHost.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QTreeWidget;

namespace qfm {

class BookCommands;
class clsBrowserEvents;
class DialogCommands;
class IBrowserPane;
class MainMenus;
class MainPane;
class OutputCommands;
class PdfCommands;
class OutsideCommands;
class ShelfDialogCommands;
class ShelfFileCommands;
class ShelfTree;
class ShelfTreeController;
struct PageViewKind;

/// The main window: the bookshelf tree, the browser pane with its address
/// box, and the menus. It carries the program's start-up (its load step)
/// and shutdown (saving the settings); the work of each part lives in its
/// own class.
class frmMain : public QMainWindow, public IMainWindow, public IShelfTreeHost {
    Q_OBJECT
public:
    using BrowserFactory = std::function<std::unique_ptr<IBrowserPane>(QWidget *parent)>;

    /// `net` is the connection check the window keeps for the whole run;
    /// `browser` makes the browser pane (the web engine when empty).
    frmMain(AppState &app, std::unique_ptr<CNetConnect> net, const BrowserFactory &browser = {});
    ~frmMain() override;

    /// The load step: settings, language texts, menus, the bookshelves list,
    /// connection check, translation, size, the tree with the default
    /// shelves, and the first page. `status` shows the progress.
    void load(StartupStatus &status);

    // IMainWindow
    void showWindow() override;
    void refreshWindow() override;
    QRectF geometryTwips() const override;
    void setCaption(const QString &caption) override;
    void setBusy(bool busy) override;

    // IShelfTreeHost
    void showPage(const QString &address) override;
    QString shownAddress() const override;
    void showBrowser() override;
    QStringList addressEntries() const override;
    void addAddressEntry(const QString &address) override;
    bool isMenuItemEnabled(const QString &key) const override;
    void setMenuItemEnabled(const QString &key, bool enabled) override;
    void setMenuItemVisible(const QString &key, bool visible) override;
    void popupMenu(const QString &key, const QPoint &globalPos) override;
    void deleteSelected() override;
    void importZip(const QString &file) override;

    /// The Activate step: clears the cancel flag (a Cancel given during a
    /// running long operation stays), lays the window out again and sets the
    /// tree's font. Runs whenever the window becomes the active window.
    void activated();

    /// Shows the final copy of the page on screen (the same page in the
    /// book's "Final" folder). No menu item carries it.
    void mnuFinalVersion_Click();

    ShelfTree &shelfTree() const { return *m_tree; }
    MainMenus &menus() const { return *m_menus; }
    IBrowserPane &browser() const { return *m_browser; }
    /// The regeneration, thumbnail and web-export commands.
    OutputCommands &outputCommands() const { return *m_output; }
    /// The book commands and the page editor they open.
    BookCommands &books() const { return *m_books; }
    ShelfDialogCommands &shelfDialogs() const { return *m_shelfDialogs; }
    ShelfFileCommands &fileCommands() const { return *m_fileCommands; }
    DialogCommands &dialogCommands() const { return *m_dialogCommands; }
    /// The start page on the maker's site.
    const QString &StartPageURL() const { return m_startPageUrl; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void wireCommands();
    void showView(const PageViewKind &view);
    void placeWindow();
    void fillTree(StartupStatus &status);
    /// `name` is the shelf's node text and list key; `optionsName` the
    /// name its new options file gets.
    void addDefaultShelf(StartupStatus &status, int &n, const QString &statusId, const QString &name,
                         const QString &folder, const QString &optionsName,
                         const QString &description);
    void applyTreeFont();

    AppState &m_app;
    std::unique_ptr<CNetConnect> m_net;
    std::unique_ptr<IBrowserPane> m_browser;
    std::unique_ptr<clsBrowserEvents> m_browserEvents;
    MainMenus *m_menus = nullptr;
    MainPane *m_pane = nullptr;
    QTreeWidget *m_treeWidget = nullptr;
    std::unique_ptr<ShelfTree> m_tree;
    std::unique_ptr<ShelfTreeController> m_treeController;
    std::unique_ptr<OutputCommands> m_output;
    std::unique_ptr<BookCommands> m_books;
    std::unique_ptr<PdfCommands> m_pdf;
    BrowserFactory m_browserFactory;
    std::unique_ptr<ShelfFileCommands> m_fileCommands;
    std::unique_ptr<ShelfDialogCommands> m_shelfDialogs;
    std::unique_ptr<OutsideCommands> m_outside;
    DialogCommands *m_dialogCommands = nullptr;
    QString m_startPageUrl;
    bool m_loaded = false;
    bool m_unloaded = false;
    /// Long steps under way that hold this window (the hourglass pointer).
    int m_busyDepth = 0;
    /// A close asked for while a long operation ran; it follows when the
    /// operation has ended.
    bool m_closePending = false;
};

} // namespace qfm
