#pragma once

#include "core/LanguageTexts.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace qfm {

/// What an item of the main window's menus is.
enum class MenuItemKind {
    Title,     ///< a title of the menu bar
    Context,   ///< the root of a context menu of the bookshelf tree (never in the menu bar)
    Submenu,   ///< an item that opens a submenu
    Command,   ///< an item that runs a command
    Separator, ///< a separator line
};

/// What a click on an item runs.
enum class MenuDispatch {
    None,          ///< nothing: the key matches no command
    Handler,       ///< the command the owner registered for the key
    FixActionMenu, ///< the menu-bar titles: `fixActionMenu`, which does nothing
    Nothing,       ///< the key is recognised and runs nothing on purpose
};

/// One row of the menu table. Rows are in the order of addition, which is
/// also the display order within each parent.
struct MenuItemSpec {
    const char *key;       ///< object name of the item's action; unique
    const char *parent;    ///< key of the parent item; empty for a top-level item
    const char *captionId; ///< message id of the caption ("-" for separators)
    MenuItemKind kind;
    MenuDispatch dispatch;
    const char *shortcut = ""; ///< portable key sequence text, e.g. "Ctrl+N"
    bool hidden = false;
    bool checked = false;
    /// Most separators carry a literal "-"; one looks its caption up (and
    /// shows that text should a language ever give it one).
    bool literalCaption = false;
};

/// The menu bar and the three context menus of the main window, built from
/// one table. Every item is a `QAction` whose object name is its key; a
/// click on any item, in the menu bar or a context menu, reaches
/// `UniMenu1_ItemClick`, which runs the command the owner registered for the
/// key. Shortcuts live on the actions only, so each fires once.
class MainMenus : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    /// `window` owns the context menus and answers their shortcuts; the
    /// captions come from `texts` once, when the menus are built.
    MainMenus(const LanguageTexts &texts, QWidget *window, QObject *parent = nullptr);
    ~MainMenus() override;

    /// Every item of the main window's menus, in order of addition.
    static const std::vector<MenuItemSpec> &table();
    /// The row of a key; null for a key not in the table (exact letter case).
    static const MenuItemSpec *spec(const QString &key);

    /// Adds every item: the menu-bar titles to `menuBar`, the context menus
    /// as popups owned by the window. Built menus are marked "qfmTranslated"
    /// so that the form translation leaves their captions alone. Builds
    /// once; a second call adds nothing.
    void buildMainMenus(QMenuBar *menuBar);

    /// Registers the command run for `key`. Keys whose row has no command
    /// of the owner are refused (false). An empty handler removes one.
    bool setHandler(const QString &key, Handler handler);

    /// Runs the command of the item `key` (exact letter case) and tells
    /// whether the key is one the dispatcher knows. A command key without a
    /// registered handler runs nothing.
    bool UniMenu1_ItemClick(const QString &key);

    /// The command of the menu-bar titles: nothing.
    void fixActionMenu() {}

    /// The action of an item: its own action, or the menu action of a title,
    /// submenu or context menu. Null before the build or for an unknown key.
    QAction *item(const QString &key) const;
    /// The drop-down of a title, submenu or context menu.
    QMenu *menu(const QString &key) const;

    /// Shows a context menu (`mnuBookshelf2`, `mnuAction2`, `mnuAction3`) at
    /// a global position and waits until it closes; the chosen item's
    /// command runs through the dispatcher before this returns. Other keys
    /// show nothing.
    void popupContextMenu(const QString &rootKey, const QPoint &globalPos);

    // Item states, by key. Unknown keys read as false and change nothing.
    // A hidden item reads as disabled; shown again, it has its own enabled
    // state back.
    bool isChecked(const QString &key) const;
    void setChecked(const QString &key, bool checked);
    bool isEnabled(const QString &key) const;
    void setEnabled(const QString &key, bool enabled);
    bool isVisible(const QString &key) const;
    void setVisible(const QString &key, bool visible);

    /// Checks exactly the view item of a page view ("slidep", "textp",
    /// "picp"): `mnuTextPage`, `mnuSlideView` and `mnuPicPage` in that order.
    void checkPageView(const QString &pageView);
    /// The program options command is unavailable while the page editor is
    /// open.
    void setPageEditorOpen(bool open);
    /// The Delete key of the tree deletes only while this holds.
    bool deleteAllowed() const { return isEnabled(QStringLiteral("mnuDelete")); }

private:
    QMenu *newMenu(const MenuItemSpec &row, const QString &caption);
    void addToParent(const MenuItemSpec &row, QAction *action, QMenu *submenu);
    void onTriggered(QAction *action, bool checked);

    const LanguageTexts &m_texts;
    QWidget *m_window;
    QMenuBar *m_menuBar = nullptr;
    // The window owns the menus; these go null when it deletes them.
    QHash<QString, QPointer<QAction>> m_items;
    QHash<QString, QPointer<QMenu>> m_menus;
    QHash<QString, Handler> m_handlers;
};

} // namespace qfm
