/*
 * Builds the main window from its parts and drives start-up and shutdown. The constructor creates
 * the browser pane, the tree, the menus and the command objects, hands them references to the
 * shared AppState, the tree and this window, and registers the window as MainForm. load() must
 * follow: it reads the configuration, builds the menus and wires their keys to the command
 * objects, orders the bookshelf list into tree nodes and shows the first page. setBusy and
 * closeEvent share m_busyDepth and m_closePending, so a close asked for during a long operation
 * waits until the last busy level ends.
 */
#include "mainwin/frmMain.h"

#include "core/Twips.h"
#include "core/windows/FormTranslator.h"
#include "core/windows/frmPrompt2.h"
#include "mainwin/BookCommands.h"
#include "mainwin/clsBrowserEvents.h"
#include "mainwin/DialogCommands.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/MainMenus.h"
#include "mainwin/MainPane.h"
#include "mainwin/OutputCommands.h"
#include "mainwin/PdfCommands.h"
#include "mainwin/OutsideCommands.h"
#include "mainwin/ShelfDialogCommands.h"
#include "mainwin/ShelfFileCommands.h"
#include "mainwin/ShelfStartup.h"
#include "mainwin/ShelfTree.h"
#include "mainwin/ShelfTreeController.h"
#include "mainwin/ViewCommands.h"
#include "mainwin/WebEngineBrowserPane.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/FileSys.h"
#include "platform/web/DescriptorWatch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QInputDialog>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace qfm {

namespace {

// How often a close that waits for a long operation without an hourglass
// pointer looks again whether the operation has ended.
constexpr int kCloseRetryMs = 100;

} // namespace

frmMain::frmMain(AppState &app, std::unique_ptr<CNetConnect> net, const BrowserFactory &browser)
    : QMainWindow(nullptr), m_app(app), m_net(std::move(net))
{
    setObjectName(QStringLiteral("frmMain"));
    // An empty factory falls back to the web engine pane; the factory is kept because
    // ShelfDialogCommands is also given it to make panes of its own.
    m_browserFactory = browser ? browser : [this](QWidget *parent) -> std::unique_ptr<IBrowserPane> {
        return std::make_unique<WebEngineBrowserPane>(
            WebEngineBrowserPane::programPageAccess(m_app), parent);
    };
    // The pane comes first because the browser events, the main pane, the output commands and the
    // dialog commands all hold references to it.
    m_browser = m_browserFactory(this);
    m_browserEvents = std::make_unique<clsBrowserEvents>(m_app, *m_browser);
    m_pane = new MainPane(*m_browser, *m_browserEvents, this);
    setCentralWidget(m_pane);
    m_treeWidget = new QTreeWidget;
    m_pane->setTreeView(m_treeWidget);
    m_tree = std::make_unique<ShelfTree>(m_app, m_treeWidget);
    m_treeController = std::make_unique<ShelfTreeController>(m_app, *m_tree, *this);
    m_menus = new MainMenus(m_app.LangTexts, this, this);
    m_output = std::make_unique<OutputCommands>(m_app, *m_tree, *m_browser, this);
    m_books = std::make_unique<BookCommands>(m_app, *this, *m_tree, *m_treeController, *m_menus);
    // The progress window is fetched through m_output each time it is needed, not stored, so the
    // PDF commands always use the output commands' current one.
    m_pdf = std::make_unique<PdfCommands>(m_app, *m_tree,
                                          [this]() -> IProgressWindow & { return m_output->progress(); });
    m_fileCommands = std::make_unique<ShelfFileCommands>(
        m_app, *m_tree, *this, [this](const QString &current) -> std::optional<QString> {
            // Rename prompt: gives nullopt when cancelled, otherwise the edited text, even if
            // unchanged or empty.
            QInputDialog prompt(this);
            prompt.setObjectName(QStringLiteral("frmPrompt1"));
            prompt.setLabelText(m_app.GetLangText(QStringLiteral("rename")));
            prompt.setTextValue(current);
            if (prompt.exec() != QDialog::Accepted)
                return std::nullopt;
            return prompt.textValue();
        });
    // A shelf whose template changed is regenerated as its command does it.
    m_shelfDialogs = std::make_unique<ShelfDialogCommands>(
        m_app, *m_tree, this, m_browserFactory,
        [this](const QString &folder, const QString &name) {
            return m_output->regenerateShelf(folder, name);
        },
        [this]() -> IProgressWindow & { return m_output->progress(); });
    // The online test is asked afresh each time it runs; a missing connection object counts as
    // offline.
    m_outside = std::make_unique<OutsideCommands>(OutsideCommandContext{
        m_app, *m_tree, *this, {}, [this] { return m_net && m_net->Connected(); }, {}});
    m_dialogCommands = new DialogCommands(m_app, *m_tree, *this, *m_browser, this);
    // The program let the pages from outside go to keep its descriptors:
    // the user hears why they went blank.
    connect(&WebViewFactory::descriptorWatch(), &DescriptorWatch::pagesStopped, this,
            [this](long, long ceiling) {
                // Only the ceiling from the signal goes into the message; the first value is
                // ignored.
                m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("pgfds"),
                                                                    QString::number(ceiling)),
                                     MessageReporter::Kind::Warning);
            });
    // Registered only after every part exists, so code reaching the window through MainForm finds
    // it complete.
    m_app.MainForm = this;
}

frmMain::~frmMain()
{
    // The editor and the controller work on the tree; they go before the
    // widgets do.
    m_books.reset();
    m_treeController.reset();
    m_pdf.reset();
    m_output.reset();
    // Another window may have taken the slot meanwhile; only this window's own registration is
    // cleared.
    if (m_app.MainForm == this)
        m_app.MainForm = nullptr;
}

void frmMain::load(StartupStatus &status)
{
    CoreStartup core(m_app);
    core.readConfiguration();
    core.loadLanguageTexts();
    core.reportConfigurationProblems();
    // Menus are built after the language texts are loaded and before wireCommands, which attaches
    // handlers to the menu keys.
    m_menus->buildMainMenus(menuBar());
    wireCommands();
    core.setFolderNames();

    PruneShelves(m_app.Bookshelves);
    for (const QString &folder : m_app.Bookshelves.Values())
        RenameTutorialsFolders(folder);
    RenameTutorialsFolders(FileSys::join(m_app.ProgramFolder, m_app.ShelfFilesFolderName + QStringLiteral("_lib")), 4);
    // Entries stored under these translated names are dropped; fillTree adds the default shelves
    // back through addDefaultShelf with their current folders.
    for (const char *id : {"mybk", "mnbk"}) {
        yieldInCommand();
        m_app.Bookshelves.remove(m_app.GetLangText(QString::fromLatin1(id)));
    }

    core.setMainShelfName(status);
    core.setAppName();
    // Everything above runs on each call; the rest of load runs only on the first.
    if (m_loaded)
        return;
    m_loaded = true;
    m_startPageUrl = startPageUrl(m_app.settings.siteURL);

    if (m_net && !m_app.settings.siteURL.isEmpty())
        m_net->KnownTestSites(QStringList{m_app.settings.siteURL});
    // The system's answer decides only the status text; the full check,
    // which may probe the maker's site, runs once, and later steps read
    // `IsOnline`.
    const bool systemConnected = m_net && m_net->SystemConnected();
    core.checkConnection(status, systemConnected, [this] { return m_net && m_net->Connected(); });
    yieldInCommand();
    TranslateForm(this, m_app.LangTexts);
    setWindowTitle(m_app.AppName);
    placeWindow();
    m_app.PageView = QStringLiteral("slidep");
    status.showStatus(m_app.GetLangText(QStringLiteral("inmf")));
    yieldInCommand();

    fillTree(status);
    core.setShelfFilesPath();
    // Online with a start page, the site is shown; otherwise the blank page under the shelf files
    // path that setShelfFilesPath has just set.
    showPage(m_app.IsOnline && !m_startPageUrl.isEmpty()
                 ? m_startPageUrl
                 : FileSys::join(m_app.ShelfFilesPath, QStringLiteral("blank.htm")));
    yieldInCommand();
    // Offline, the second node in the tree's order is selected instead; with fewer than two nodes
    // the selection made by fillTree stays.
    if (!m_app.IsOnline) {
        const QList<ShelfNode> all = m_tree->nodes();
        if (all.size() > 1)
            m_tree->selectNode(all.at(1));
    }
    update();
}

// Node keys run k1, k2 and so on in the order added, counted through n, which addDefaultShelf also
// advances; k0 is never made here because n is incremented before use, yet it is the key selected
// at the end.
void frmMain::fillTree(StartupStatus &status)
{
    QFont treeFont = m_treeWidget->font();
    treeFont.setPointSize(10);
    m_treeWidget->setFont(treeFont);
    m_tree->addRootNode();
    status.showStatus(m_app.GetLangText(QStringLiteral("lstm")));
    int n = 0;

    // Web shelves first, then the two default shelves, then the others.
    const clsHash configured = m_app.Bookshelves;
    // The loops read the copy taken above, since addDefaultShelf writes to m_app.Bookshelves
    // during the fill. Example: a list of A as a web address, B as a local folder and the personal
    // shelf gives A as k1, the shared default as k2, the personal default as k3 and B as k4.
    for (int i = 0; i < configured.count(); ++i) {
        yieldInCommand();
        if (!isWebAddress(configured.valueAt(i)))
            continue;
        ShelfNode node = m_tree->addShelfNode(QStringLiteral("k%1").arg(++n), configured.keyAt(i),
                                              configured.valueAt(i));
        m_tree->fillShelfNode(node);
    }

    // The shared default shelf lives in the common application data folder, or in the program
    // folder when the system gives none.
    QString shared = getSpecialFolderPath(SpecialFolder::CommonAppData);
    shared = FileSys::join(shared.isEmpty() ? m_app.ProgramFolder : shared, m_app.LibraryFolderName);
    addDefaultShelf(status, n, QStringLiteral("clbs"), m_app.MainShelfName, shared,
                    QStringLiteral("Local Bookshelf"), QStringLiteral("Default Local Bookshelf"));
    const QString documents = getSpecialFolderPath(SpecialFolder::Personal);
    // Without a documents folder, the personal shelf falls back to MyBooks in the program folder.
    const QString personal = documents.isEmpty()
                                 ? FileSys::join(m_app.ProgramFolder, QStringLiteral("MyBooks"))
                                 : FileSys::join(documents, m_app.LibraryFolderName);
    const QString mybk = m_app.GetLangText(QStringLiteral("mybk"));
    addDefaultShelf(status, n, QStringLiteral("mbs"), mybk, personal, mybk,
                    QStringLiteral("Default Bookshelf"));

    status.showStatus(m_app.GetLangText(QStringLiteral("obs")));
    for (int i = 0; i < configured.count(); ++i) {
        const QString &key = configured.keyAt(i);
        // Skips the two default shelves, already added, and the web shelves added by the first
        // loop.
        if (key == m_app.MainShelfName || key == mybk || isWebAddress(configured.valueAt(i)))
            continue;
        yieldInCommand();
        ShelfNode node = m_tree->addShelfNode(QStringLiteral("k%1").arg(++n), key, configured.valueAt(i));
        m_tree->fillShelfNode(node);
    }

    m_tree->selectNode(m_tree->findNode(QStringLiteral("k0")));
    m_tree->SetShelfNodeIcons();
}

void frmMain::addDefaultShelf(StartupStatus &status, int &n, const QString &statusId,
                              const QString &name, const QString &folder,
                              const QString &optionsName, const QString &description)
{
    status.showStatus(m_app.GetLangText(statusId));
    // A folder that cannot be prepared is only warned about; the node is still added and listed.
    if (const Status prepared = prepareDefaultShelf(m_app, folder, optionsName, description);
        !prepared)
        m_app.reporter->show(prepared.message(), MessageReporter::Kind::Warning);
    ShelfNode node = m_tree->addShelfNode(QStringLiteral("k%1").arg(++n), name, folder);
    // Writes the list entry, so the default shelf is listed under this name with this folder.
    m_app.Bookshelves.set(name, folder);
    m_tree->fillShelfNode(node);
}

void frmMain::wireCommands()
{
    m_menus->setHandler(QStringLiteral("mnuExit"), [this] { close(); });
    m_menus->setHandler(QStringLiteral("mnuRefreshTree"), [this] { m_tree->Redraw_Tree(); });
    m_output->wire(*m_menus);
    m_menus->setHandler(QStringLiteral("mnuNewTutorial"), [this] { m_books->mnuNewTutorial_Click(); });
    m_menus->setHandler(QStringLiteral("mnuEdit"), [this] { m_books->mnuEdit_Click(); });
    m_menus->setHandler(QStringLiteral("mnuEdit2"), [this] { m_books->mnuEdit2_Click(); });
    m_menus->setHandler(QStringLiteral("mnuBookOptions"), [this] { m_books->mnuBookOptions_Click(); });
    m_menus->setHandler(QStringLiteral("mnuzip"), [this] { m_books->mnuzip_Click(); });
    m_pdf->wire(*m_menus);
    for (const PageViewKind *view : pageViewKinds())
        m_menus->setHandler(QLatin1String(view->menuKey), [this, view] { showView(*view); });

    // Shorthand that registers a handler under a Latin-1 key; being generic, it takes each lambda
    // in its own type.
    const auto on = [this](const char *key, auto handler) {
        m_menus->setHandler(QLatin1String(key), handler);
    };
    ShelfFileCommands *files = m_fileCommands.get();
    // Several menu keys share one handler, as mnuDelete and mnuDelete2 both delete.
    for (const char *key : {"mnuDelete", "mnuDelete2"})
        on(key, [files] { files->mnuDelete_Click(); });
    for (const char *key : {"mnuRename", "mnuRename2", "mnuRenameBookshelf"})
        on(key, [files] { files->mnuRename_Click(); });
    on("mnuRemove", [files] { files->mnuRemove_Click(); });

    ShelfDialogCommands *dialogs = m_shelfDialogs.get();
    on("mnuNewBookshelf", [dialogs] { dialogs->mnuNewBookshelf_Click(); });
    on("mnuBookshelfOptions", [dialogs] { dialogs->mnuBookshelfOptions_Click(); });
    on("mnuWebBookshelves", [dialogs] { dialogs->mnuWebBookshelves_Click(); });
    on("mnuWriteTemplates", [dialogs] { dialogs->mnuWriteTemplates_Click(); });
    on("mnuCoyDefaultStylesheets", [dialogs] { dialogs->mnuCoyDefaultStylesheets_Click(); });

    OutsideCommands *outside = m_outside.get();
    // Each menu key maps to a member function of OutsideCommands; the loop below binds each one to
    // the single outside object.
    const std::pair<const char *, void (OutsideCommands::*)()> outsideCommands[] = {
        {"mnuBookshelfInExplorer", &OutsideCommands::mnuBookshelfInExplorer_Click},
        {"mnuViewQuillFrame", &OutsideCommands::mnuViewQuillFrame_Click},
        {"mnuQFViewFolder", &OutsideCommands::mnuQFViewFolder_Click},
        {"mnuEditCSS", &OutsideCommands::mnuEditCSS_Click},
        {"mnuEditCSSXML", &OutsideCommands::mnuEditCSSXML_Click},
        {"mnuEditFeedback", &OutsideCommands::mnuEditFeedback_Click},
        {"mnuEditIndex", &OutsideCommands::mnuEditIndex_Click},
        {"mnuEditProgramCSS", &OutsideCommands::mnuEditProgramCSS_Click},
        {"mnuEditQFConfig", &OutsideCommands::mnuEditQFConfig_Click},
        {"mnuBookshelfXSLEdit", &OutsideCommands::mnuBookshelfXSLEdit_Click},
        {"mnuEditProgramXSLT", &OutsideCommands::mnuEditProgramXSLT_Click},
        {"mnuDiskSpace", &OutsideCommands::mnuDiskSpace_Click},
        {"mnuHelpContents", &OutsideCommands::mnuHelpContents_Click},
        {"mnuWebHelp", &OutsideCommands::mnuWebHelp_Click},
        {"mnuFeedback", &OutsideCommands::mnuFeedback_Click},
        {"mnuHTMLHelp", &OutsideCommands::mnuHTMLHelp_Click},
    };
    // command is copied into the lambda through an init-capture, because structured bindings
    // cannot be captured directly before C++20.
    for (const auto &[key, command] : outsideCommands)
        on(key, [outside, command = command] { (outside->*command)(); });
    m_dialogCommands->wire(*m_menus);
}

void frmMain::showView(const PageViewKind &view)
{
    // The menu check and PageView change even when no new address results; the page reloads only
    // when viewPageAddress returns one.
    m_menus->checkPageView(QLatin1String(view.pageView));
    yieldInCommand();
    m_app.PageView = QLatin1String(view.pageView);
    if (const auto address = viewPageAddress(m_browser->address().toString(), view))
        showPage(*address);
}

void frmMain::mnuFinalVersion_Click()
{
    yieldInCommand();
    const QUrl shown = m_browser->address();
    const std::optional<QUrl> final = finalVersionAddress(shown);
    // A page without a final-version address is reported and left shown.
    if (!final) {
        m_app.reporter->show(QStringLiteral("Final Version button click: the page on screen has no folder: ") +
                                 shown.toString(),
                             MessageReporter::Kind::Error);
        return;
    }
    m_browser->navigate(*final);
}

void frmMain::placeWindow()
{
    // Without a primary screen the window keeps its current size and place.
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Nearly the whole screen: a small margin at the sides and room below
    // for the system's panels.
    const QRect area = screen->availableGeometry();
    // Twips are turned into pixels by integer division. With 15 twips per pixel the margin is
    // 25/15+1 = 2 pixels.
    const int margin = 25 / kTwipsPerPixel + 1;
    const int width = std::max(area.width() - 2 * margin, 640);
    // With 15 twips per pixel and an area 1040 high this gives 1040-26-0 = 1014; the result is
    // never below 480, as the width is never below 640.
    const int height = std::max(area.height() - 400 / kTwipsPerPixel - 10 / kTwipsPerPixel, 480);
    // move() places the frame, so the title bar stays on the screen.
    resize(width, height);
    move(area.x() + margin, area.y() + 10 / kTwipsPerPixel);
}

void frmMain::applyTreeFont()
{
    const QString text = m_app.GetLangText(QStringLiteral("TFSZE"));
    bool ok = false;
    const double size = text.toDouble(&ok);
    QFont font = m_treeWidget->font();
    // A positive number sets that size; the exact text BLANK (TFSZE) gives 9.75; any other text
    // leaves the font as it is.
    if (ok && size > 0)
        font.setPointSizeF(size);
    else if (text == QLatin1String("BLANK (TFSZE)"))
        font.setPointSizeF(9.75);
    else
        return;
    m_treeWidget->setFont(font);
}

void frmMain::showWindow()
{
    show();
    raise();
    activateWindow();
}

void frmMain::refreshWindow()
{
    update();
}

QRectF frmMain::geometryTwips() const
{
    const QRect g = frameGeometry();
    // Each part of the frame geometry, position and size alike, is multiplied into twips.
    return QRectF(g.x() * kTwipsPerPixel, g.y() * kTwipsPerPixel, g.width() * kTwipsPerPixel,
                  g.height() * kTwipsPerPixel);
}

void frmMain::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void frmMain::setBusy(bool busy)
{
    // Each busy call pushes an override cursor and deepens the count; each release pops one
    // cursor.
    if (busy) {
        ++m_busyDepth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    QApplication::restoreOverrideCursor();
    // The count cannot go below zero. When it reaches zero with a close pending, the close is
    // posted through a zero-delay timer, so it runs after the caller has returned and not inside
    // the operation still unwinding.
    if (m_busyDepth > 0 && --m_busyDepth == 0 && m_closePending)
        QTimer::singleShot(0, this, &QWidget::close);
}

void frmMain::showPage(const QString &address)
{
    // Any page still loading is stopped before the new address is loaded.
    m_browser->stop();
    m_browser->navigateTo(address);
}

QString frmMain::shownAddress() const
{
    return m_browser->address().toString();
}

void frmMain::showBrowser()
{
    m_browser->widget()->show();
}

QStringList frmMain::addressEntries() const
{
    QStringList entries;
    const QComboBox *box = m_pane->addressBox();
    // Entries come back in the address box's order.
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

void frmMain::addAddressEntry(const QString &address)
{
    m_pane->addressBox()->addItem(address);
}

bool frmMain::isMenuItemEnabled(const QString &key) const
{
    return m_menus->isEnabled(key);
}

void frmMain::setMenuItemEnabled(const QString &key, bool enabled)
{
    m_menus->setEnabled(key, enabled);
}

void frmMain::setMenuItemVisible(const QString &key, bool visible)
{
    m_menus->setVisible(key, visible);
}

void frmMain::popupMenu(const QString &key, const QPoint &globalPos)
{
    m_menus->popupContextMenu(key, globalPos);
}

void frmMain::deleteSelected()
{
    // Goes through the menu's own click handling, so the delete acts as the menu command does.
    m_menus->UniMenu1_ItemClick(QStringLiteral("mnuDelete"));
}

void frmMain::importZip(const QString &file)
{
    // Modal: returns only once the import prompt has closed.
    frmPrompt2 dialog(m_app, *m_tree, file, this);
    dialog.exec();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // A long operation yields to the message loop and still uses this
    // window; closing now would delete the window under it. It is asked to
    // stop, and the close follows once it has.
    if (m_busyDepth > 0 || m_app.cancel.isRunning()) {
        m_app.cancel.cancel();
        m_closePending = true;
        // With no busy level left, nothing will call setBusy(false) to finish the close, so it
        // retries every kCloseRetryMs until the running operation has stopped.
        if (m_busyDepth == 0)
            QTimer::singleShot(kCloseRetryMs, this, &QWidget::close);
        event->ignore();
        return;
    }
    // An open page editor asks whether to save its book first; the author
    // may keep it open, and then the program goes on.
    if (!m_unloaded && !m_books->closeEditorForShutdown()) {
        event->ignore();
        return;
    }
    // m_unloaded makes this run once; a later close only closes without saving again.
    if (!m_unloaded) {
        m_unloaded = true;
        yieldInCommand();
        if (const Status saved = SaveSettings(m_app); !saved)
            m_app.reporter->show(QStringLiteral("Main Form Unload: ") +
                                     m_app.LangTexts.formatLangText(QStringLiteral("cfgsave"),
                                                                    m_app.XmlConfig.path()) +
                                     QLatin1Char('\n') + saved.message(),
                                 MessageReporter::Kind::Error);
        // Other visible top-level windows are closed before this one goes.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != this && window->isVisible())
                window->close();
        // Contents still being made after a run stop before they write, and
        // the shelf keeps the ones it had; their writes, once begun, end.
        m_app.cancel.afterWork().stop();
    }
    event->accept();
}

void frmMain::changeEvent(QEvent *event)
{
    // Only a change that leaves this window active runs the Activate step; the base class still
    // handles every event.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activated();
    QMainWindow::changeEvent(event);
}

void frmMain::activated()
{
    m_app.cancel.mainWindowActivated();
    // Lays the panes out again at the splitter's current position.
    m_pane->SizeControls(m_pane->splitterPosition());
    applyTreeFont();
}

} // namespace qfm
