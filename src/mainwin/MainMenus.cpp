/*
 * Builds the main window's menu bar and context menus from one static table and sends every click
 * through one key-based dispatcher. buildMainMenus walks the table once: it creates a QMenu for
 * each title, context root and submenu and a QAction for each command or separator, and records
 * them by key. Triggered commands and the opening of menu-bar titles both end in
 * UniMenu1_ItemClick. It looks up the row's dispatch kind and runs the handler registered with
 * setHandler. The state accessors then work on the recorded actions by key.
 */
#include "mainwin/MainMenus.h"

#include "mainwin/ViewCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QWidget>

namespace qfm {

namespace {

using K = MenuItemKind;
using D = MenuDispatch;

// Menu-bar titles have no parent and dispatch to fixActionMenu when their drop-down is about to
// show.
constexpr MenuItemSpec title(const char *key, const char *captionId)
{
    return {key, "", captionId, K::Title, D::FixActionMenu};
}

// Context-menu roots are top-level items that never show in the menu bar.
constexpr MenuItemSpec context(const char *key, const char *captionId)
{
    // The seventh field is hidden, so the root's menu action is invisible; the menu itself is
    // reached only through popupContextMenu.
    return {key, "", captionId, K::Context, D::None, "", true};
}

constexpr MenuItemSpec submenu(const char *key, const char *parent, const char *captionId)
{
    return {key, parent, captionId, K::Submenu, D::None};
}

constexpr MenuItemSpec command(const char *key, const char *parent, const char *captionId,
                               const char *shortcut = "")
{
    return {key, parent, captionId, K::Command, D::Handler, shortcut};
}

// An item that is present but has no command behind it.
constexpr MenuItemSpec inactive(const char *key, const char *parent, const char *captionId)
{
    return {key, parent, captionId, K::Command, D::None};
}

constexpr MenuItemSpec separator(const char *key, const char *parent)
{
    // Setting literalCaption keeps the "-" from being looked up as a message id. The hand-written
    // lineh1 row leaves it false and so looks its caption up.
    return {key, parent, "-", K::Separator, D::None, "", false, false, true};
}

constexpr MenuItemSpec hidden(MenuItemSpec row)
{
    row.hidden = true;
    return row;
}

constexpr MenuItemSpec checked(MenuItemSpec row)
{
    row.checked = true;
    return row;
}

// Turns a Handler row into Nothing: its click counts as recognised but runs no handler, and
// setHandler refuses it.
constexpr MenuItemSpec runsNothing(MenuItemSpec row)
{
    row.dispatch = D::Nothing;
    return row;
}

// Order matters: a parent row must come before its items, because addToParent finds the parent's
// menu by key as each row is built. spec returns the first row with a given key.
const std::vector<MenuItemSpec> kMenuTable = {
    title("mnuAction", "10"),
    command("mnuNewTutorial", "mnuAction", "new", "Ctrl+N"),
    separator("lineqf1", "mnuAction"),
    command("mnuFind", "mnuAction", "find", "Ctrl+F"),
    separator("lineqf7", "mnuAction"),
    command("mnuExit", "mnuAction", "exit"),

    title("mnuBookshelf", "bks"),
    command("mnuNewBookshelf", "mnuBookshelf", "new"),
    separator("linebks1", "mnuBookshelf"),
    command("mnuWebBookshelves", "mnuBookshelf", "wbks"),

    context("mnuBookshelf2", "bks"),
    command("mnuMakeTOC", "mnuBookshelf2", "1021"),
    command("mnuBookshelfPrintTOC", "mnuBookshelf2", "1023"),
    command("mnuBookshelfInExplorer", "mnuBookshelf2", "1015"),
    command("mnuConvert", "mnuBookshelf2", "1027"),
    command("mnuRegenerateWeb", "mnuBookshelf2", "1035"),
    separator("linebks3", "mnuBookshelf2"),
    command("mnuBookshelfOptions", "mnuBookshelf2", "opt"),
    separator("linebks4", "mnuBookshelf2"),
    submenu("mnuBookshelfAdvanced2", "mnuBookshelf2", "adv"),
    command("mnuRenameBookshelf", "mnuBookshelfAdvanced2", "ren"),
    command("mnuRemove", "mnuBookshelfAdvanced2", "1026"),
    command("mnuHTMLHelp", "mnuBookshelfAdvanced2", "1028"),
    command("mnuRegenAllThumbnails", "mnuBookshelfAdvanced2", "regenthumb"),
    command("mnuRegenBookPDFs", "mnuBookshelfAdvanced2", "allpdf"),
    command("mnuRegenBookshelfPDF", "mnuBookshelfAdvanced2", "bkspdf"),
    command("mnuDiskSpace", "mnuBookshelfAdvanced2", "1025"),
    submenu("mnuBookshelfEdit2", "mnuBookshelfAdvanced2", "1029"),
    command("mnuEditIndex", "mnuBookshelfEdit2", "1030"),
    command("mnuEditFeedback", "mnuBookshelfEdit2", "1031"),
    command("mnuEditCSS", "mnuBookshelfEdit2", "1032"),
    command("mnuEditCSSXML", "mnuBookshelfEdit2", "editCSSXML"),
    command("mnuBookshelfXSLEdit", "mnuBookshelfEdit2", "1033"),
    runsNothing(command("mnuRemoveLogo", "mnuBookshelfEdit2", "refr")),
    command("mnuWriteTemplates", "mnuBookshelfAdvanced2", "bksedt"),

    title("mnuTools", "tool"),
    command("mnuToolsOptions", "mnuTools", "opt"),
    hidden(command("mnuRefreshTree", "mnuTools", "1038")),
    submenu("mnuAdvanced", "mnuTools", "adv"),
    hidden(command("mnuEditQFConfig", "mnuAdvanced", "1039")),
    hidden(command("mnuQFViewFolder", "mnuAdvanced", "1040")),
    command("mnuEditProgramCSS", "mnuAdvanced", "1041"),
    command("mnuEditProgramXSLT", "mnuAdvanced", "1042"),
    command("mnuCoyDefaultStylesheets", "mnuAdvanced", "1043"),
    command("mnuLanguage", "mnuAdvanced", "1044"),
    command("mnuRegenerateTemplates", "mnuAdvanced", "trgn"),

    title("mnuView", "view"),
    command("mnuTextPage", "mnuView", "1047"),
    command("mnuPicPage", "mnuView", "1048"),
    checked(command("mnuSlideView", "mnuView", "1049")),

    title("mnuHelp", "help"),
    command("mnuWebHelp", "mnuHelp", "webhelp"),
    command("mnuFeedback", "mnuHelp", "feedback"),
    command("mnuHelpContents", "mnuHelp", "1051", "F1"),
    {"lineh1", "mnuHelp", "-", K::Separator, D::None},
    command("mnuHelpAbout", "mnuHelp", "abt"),

    context("mnuAction2", "10"),
    command("mnuDelete", "mnuAction2", "del"),
    command("mnuRename", "mnuAction2", "ren"),
    hidden(inactive("mnuCopyQuillframe", "mnuAction2", "copy")),
    hidden(inactive("mnuPasteQuillframe", "mnuAction2", "pste")),
    command("mnuPrint", "mnuAction2", "prnt"),
    command("mnuRegenerate", "mnuAction2", "1013"),
    command("mnuzip", "mnuAction2", "zip"),
    command("mnuViewQuillFrame", "mnuAction2", "1015"),
    hidden(command("mnuBookOptions", "mnuAction2", "opt")),
    separator("lineqf5", "mnuAction2"),
    submenu("mnuAdvancedQframe2", "mnuAction2", "adv"),
    command("mnuRegenerateThumbnails", "mnuAdvancedQframe2", "regenthumb"),
    command("mnuRemoveLabelFromOneQframe", "mnuAdvancedQframe2", "refr"),
    command("mnuRegenPDF", "mnuAdvancedQframe2", "regenpdf"),
    separator("lineqf6", "mnuAction2"),
    command("mnuEdit", "mnuAction2", "edit"),
    hidden(command("mnuEdit2", "mnuAction2", "edit2")),

    context("mnuAction3", "10"),
    command("mnuDelete2", "mnuAction3", "del"),
    command("mnuRename2", "mnuAction3", "ren"),
};

// The view items carry the check marks that their commands set.
bool isViewItem(const QString &key)
{
    // A linear search over the page view kinds; a key matches only when it equals a view's menuKey
    // exactly.
    for (const PageViewKind *view : pageViewKinds())
        if (key == QLatin1String(view->menuKey))
            return true;
    return false;
}

// A key without modifiers (F1) also answers with Shift, Ctrl or Alt held,
// so help comes whatever the user holds; combinations answer only as
// written.
QList<QKeySequence> shortcutsOf(const MenuItemSpec &row)
{
    const QKeySequence primary =
        QKeySequence::fromString(QString::fromLatin1(row.shortcut), QKeySequence::PortableText);
    QList<QKeySequence> keys{primary};
    // For example, "F1" yields F1, Shift+F1, Ctrl+F1 and Alt+F1, while "Ctrl+N" yields only
    // Ctrl+N.
    if (primary.count() == 1 && primary[0].keyboardModifiers() == Qt::NoModifier) {
        const Qt::Key key = primary[0].key();
        for (const Qt::KeyboardModifier modifier :
             {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
            keys.append(QKeySequence(QKeyCombination(modifier, key)));
    }
    return keys;
}

} // namespace

MainMenus::MainMenus(const LanguageTexts &texts, QWidget *window, QObject *parent)
    : QObject(parent), m_texts(texts), m_window(window)
{
}

MainMenus::~MainMenus() = default;

const std::vector<MenuItemSpec> &MainMenus::table()
{
    return kMenuTable;
}

const MenuItemSpec *MainMenus::spec(const QString &key)
{
    for (const MenuItemSpec &row : kMenuTable)
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

QMenu *MainMenus::newMenu(const MenuItemSpec &row, const QString &caption)
{
    // Titles belong to the menu bar, submenus to their parent menu, context
    // menus to the window (they pop up as windows of their own).
    QWidget *owner = m_window;
    // Without a menu bar, a title falls back to the window as owner. A submenu's owner is its
    // parent menu, which must already be built by this point.
    if (row.kind == K::Title && m_menuBar)
        owner = m_menuBar;
    else if (row.kind == K::Submenu)
        owner = menu(QString::fromLatin1(row.parent));
    auto *created = new QMenu(caption, owner);
    created->setObjectName(QString::fromLatin1(row.key));
    created->setProperty("qfmTranslated", true);
    // The menu action also takes the key as its object name, like the command actions.
    created->menuAction()->setObjectName(QString::fromLatin1(row.key));
    return created;
}

void MainMenus::addToParent(const MenuItemSpec &row, QAction *action, QMenu *submenu)
{
    const QString parent = QString::fromLatin1(row.parent);
    // Rows without a parent are titles and context roots. Only titles join the menu bar, and only
    // when one was given; context roots stay unattached and pop up through popupContextMenu.
    if (parent.isEmpty()) {
        if (row.kind == K::Title && m_menuBar)
            m_menuBar->addMenu(submenu);
        return;
    }
    QMenu *parentMenu = menu(parent);
    Q_ASSERT_X(parentMenu, "MainMenus", "a parent row comes before its items");
    // With assertions off, a missing parent leaves the item unattached.
    if (!parentMenu)
        return;
    if (submenu)
        parentMenu->addMenu(submenu);
    else
        parentMenu->addAction(action);
}

void MainMenus::buildMainMenus(QMenuBar *menuBar)
{
    // A non-empty item table means the menus were already built, so a second call changes nothing.
    if (!m_items.isEmpty())
        return;
    // Stored before the loop because newMenu and addToParent both read it.
    m_menuBar = menuBar;
    for (const MenuItemSpec &row : kMenuTable) {
        const QString key = QString::fromLatin1(row.key);
        // Rows from the separator helper keep the literal "-"; every other row looks up its
        // message id.
        const QString caption = row.literalCaption
                                    ? QString::fromLatin1(row.captionId)
                                    : m_texts.GetLangText(QString::fromLatin1(row.captionId));
        QAction *action = nullptr;
        QMenu *submenu = nullptr;
        switch (row.kind) {
        case K::Title:
        case K::Context:
        case K::Submenu:
            submenu = newMenu(row, caption);
            // The menu action goes into m_items too, so item() and the state setters work by key
            // on titles, submenus and context roots.
            action = submenu->menuAction();
            m_menus.insert(key, submenu);
            // Only titles react to opening; submenus and context roots dispatch nothing when
            // shown.
            if (row.kind == K::Title)
                connect(submenu, &QMenu::aboutToShow, this,
                        [this, key] { UniMenu1_ItemClick(key); });
            break;
        case K::Command:
        case K::Separator: {
            // A command is owned by its parent menu, or by this object when no parent menu is
            // found.
            QObject *owner = menu(QString::fromLatin1(row.parent));
            // A separator that a language gives a real caption shows that text.
            const bool line = row.kind == K::Separator && caption == QLatin1String("-");
            // A separator with a text is drawn as a labelled section, so the
            // "-" stays out of the action.
            action = new QAction(line ? QString() : caption, owner ? owner : this);
            action->setObjectName(key);
            action->setSeparator(line);
            // An empty shortcut string leaves the action without shortcuts.
            if (*row.shortcut)
                action->setShortcuts(shortcutsOf(row));
            if (row.kind == K::Command) {
                // Only view items are checkable, so the row's checked flag takes effect only on
                // them; on mnuSlideView it sets the first check.
                action->setCheckable(isViewItem(key));
                action->setChecked(row.checked);
                // The action is captured so that onTriggered can read its object name as the key.
                connect(action, &QAction::triggered, this,
                        [this, action](bool isChecked) { onTriggered(action, isChecked); });
            }
            break;
        }
        }
        // Hiding comes after creation so that any kind, context roots included, can start
        // invisible.
        if (row.hidden)
            action->setVisible(false);
        m_items.insert(key, action);
        addToParent(row, action, submenu);
    }
}

void MainMenus::onTriggered(QAction *action, bool isChecked)
{
    // Qt flips a checkable item before the click arrives; the check marks
    // belong to the commands, so the flip is undone.
    if (action->isCheckable()) {
        // The blocker keeps the restored state from emitting toggled or changed, so nothing
        // observes the flip or its undo.
        const QSignalBlocker block(action);
        action->setChecked(!isChecked);
    }
    // The key is the action's object name, set to the row key at build time.
    UniMenu1_ItemClick(action->objectName());
}

bool MainMenus::setHandler(const QString &key, Handler handler)
{
    const MenuItemSpec *row = spec(key);
    // Only Handler rows accept a handler: for example, mnuRemoveLogo (Nothing) and
    // mnuCopyQuillframe (None) are refused.
    if (!row || row->dispatch != D::Handler)
        return false;
    if (handler)
        m_handlers.insert(key, std::move(handler));
    else
        m_handlers.remove(key);
    return true;
}

bool MainMenus::UniMenu1_ItemClick(const QString &key)
{
    const MenuItemSpec *row = spec(key);
    if (!row)
        return false;
    // None answers false, just as an unknown key does. Nothing and FixActionMenu answer true, and
    // Handler answers true whether or not a handler is registered.
    switch (row->dispatch) {
    case D::None:
        return false;
    case D::Nothing:
        return true;
    case D::FixActionMenu:
        fixActionMenu();
        return true;
    case D::Handler:
        // A copy: the command may replace its own handler while it runs.
        if (const Handler handler = m_handlers.value(key); handler)
            handler();
        return true;
    }
    // Reached only for a dispatch value outside the enum.
    return false;
}

QAction *MainMenus::item(const QString &key) const
{
    // The QPointer yields null once the window has deleted the action, and the hash yields null
    // for an unknown key.
    return m_items.value(key);
}

QMenu *MainMenus::menu(const QString &key) const
{
    return m_menus.value(key);
}

void MainMenus::popupContextMenu(const QString &rootKey, const QPoint &globalPos)
{
    const MenuItemSpec *row = spec(rootKey);
    QMenu *popup = menu(rootKey);
    // Only context roots pop up; a title or submenu key, or a key not yet built, shows nothing.
    if (!row || row->kind != K::Context || !popup)
        return;
    popup->exec(globalPos);
}

bool MainMenus::isChecked(const QString &key) const
{
    const QAction *action = item(key);
    return action && action->isChecked();
}

void MainMenus::setChecked(const QString &key, bool isChecked)
{
    // Items that are not checkable ignore the call, so only view items can be checked from
    // outside.
    if (QAction *action = item(key); action && action->isCheckable())
        action->setChecked(isChecked);
}

bool MainMenus::isEnabled(const QString &key) const
{
    const QAction *action = item(key);
    return action && action->isEnabled();
}

void MainMenus::setEnabled(const QString &key, bool enabled)
{
    if (QAction *action = item(key))
        action->setEnabled(enabled);
}

bool MainMenus::isVisible(const QString &key) const
{
    const QAction *action = item(key);
    return action && action->isVisible();
}

void MainMenus::setVisible(const QString &key, bool visible)
{
    if (QAction *action = item(key))
        action->setVisible(visible);
}

void MainMenus::checkPageView(const QString &pageView)
{
    // Each view item is checked exactly when its pageView matches, so an unknown page view clears
    // every one of them.
    for (const PageViewKind *view : pageViewKinds())
        setChecked(QString::fromLatin1(view->menuKey), pageView == QLatin1String(view->pageView));
}

void MainMenus::setPageEditorOpen(bool open)
{
    // Only the program options item changes; no other item depends on the editor state.
    setEnabled(QStringLiteral("mnuToolsOptions"), !open);
}

} // namespace qfm
