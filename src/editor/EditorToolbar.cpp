/*
 * Builds the page editor's toolbar from three static tables (buttons, drop-down items, keys) and
 * turns every click, table key, hot key and page-list choice into a `PressLine::Press` handed to
 * `press`. `m_line` decides whether a press acts at once or waits. `act` judges the enabled state
 * and repeat rule only when the press's turn comes, then runs the registered handler through
 * `runCommand`. When that command ends, `runCommand` drains the waiting presses. `build` must run
 * before menus, items or checks exist; handlers come from `setHandler` and `setGotoHandler`.
 */
#include "editor/EditorToolbar.h"

#include "core/AppState.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <utility>

namespace qfm {

// Rows are key, caption text id, tip text id, picture key, hidden, drop-down. "next" drops down
// the page list, "photo" the picture tools, "screenshot" the capture options; the hidden buttons
// still answer their keys.
const std::vector<ToolbarButtonSpec> &EditorToolbar::buttons()
{
    static const std::vector<ToolbarButtonSpec> table{
        {"prev", "pback", "mprv", "prev"},
        {"next", "pnext", "mnxt", "next", false, true},
        {"insert", "ins", "inss", "ins"},
        {"delete", "del", "dels", "del"},
        {"photo", "photo", "", "pic", false, true},
        {"video", "video", "", "film", true},
        {"videolink", "vidlink", "", "film", true},
        {"screenshot", "snap", "ssht", "screen", false, true},
        {"screenshotnext", "snapnext", "snxt", "screennext", true},
        {"arrow", "arrow", "farr", "arrow"},
        {"finish", "finish", "fedt", "finish"},
    };
    return table;
}

// Rows are owning button, item key, text id, checkable. A row whose button has no drop-down is
// skipped by `build`; the checkable rows mirror the `AppState` capture options through
// `syncChecks`.
const std::vector<ToolbarMenuItemSpec> &EditorToolbar::menuItems()
{
    static const std::vector<ToolbarMenuItemSpec> table{
        {"screenshot", "opt_snext", "snapnext_l", true},
        {"photo", "undo", "undo"},
        {"photo", "crop", "crop"},
        {"photo", "resize", "rsze"},
        {"screenshot", "opt_area", "areasnap", true},
        {"screenshot", "opt_top", "top", true},
    };
    return table;
}

// Several rows may press one button: Shift+F11, Alt+P and Alt+X all press "screenshotnext".
// Modifiers must match exactly, so Alt+Shift+A presses nothing.
const std::vector<ToolbarKeySpec> &EditorToolbar::keys()
{
    static const std::vector<ToolbarKeySpec> table{
        {Qt::ShiftModifier, Qt::Key_F11, "screenshotnext"},
        {Qt::ShiftModifier, Qt::Key_F10, "screenshot"},
        {Qt::AltModifier, Qt::Key_A, "arrow"},
        {Qt::AltModifier, Qt::Key_B, "prev"},
        {Qt::AltModifier, Qt::Key_D, "delete"},
        {Qt::AltModifier, Qt::Key_F, "finish"},
        {Qt::AltModifier, Qt::Key_I, "insert"},
        {Qt::AltModifier, Qt::Key_K, "videolink"},
        {Qt::AltModifier, Qt::Key_N, "next"},
        {Qt::AltModifier, Qt::Key_P, "screenshotnext"},
        {Qt::AltModifier, Qt::Key_S, "screenshot"},
        {Qt::AltModifier, Qt::Key_V, "video"},
        {Qt::AltModifier, Qt::Key_X, "screenshotnext"},
    };
    return table;
}

// Linear scan, first match wins. For example, Alt plus the keypad flag is compared as Alt alone.
QString EditorToolbar::buttonForKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag says where a key is, not how it was pressed.
    modifiers &= ~Qt::KeypadModifier;
    for (const ToolbarKeySpec &row : keys())
        if (row.key == key && row.modifiers == modifiers)
            return QLatin1String(row.button);
    return {};
}

namespace {

// Pictures come from the running application style; an unknown picture key falls back to the plain
// file icon.
QIcon iconFor(const QString &image)
{
    static const QHash<QString, QStyle::StandardPixmap> pictures{
        {QStringLiteral("prev"), QStyle::SP_ArrowBack},
        {QStringLiteral("next"), QStyle::SP_ArrowForward},
        {QStringLiteral("ins"), QStyle::SP_FileDialogNewFolder},
        {QStringLiteral("del"), QStyle::SP_TrashIcon},
        {QStringLiteral("pic"), QStyle::SP_DirOpenIcon},
        {QStringLiteral("film"), QStyle::SP_MediaPlay},
        {QStringLiteral("screen"), QStyle::SP_ComputerIcon},
        {QStringLiteral("screennext"), QStyle::SP_MediaSeekForward},
        {QStringLiteral("arrow"), QStyle::SP_ArrowLeft},
        {QStringLiteral("finish"), QStyle::SP_DialogSaveButton},
    };
    return QApplication::style()->standardIcon(pictures.value(image, QStyle::SP_FileIcon));
}

} // namespace

EditorToolbar::EditorToolbar(AppState &app, QObject *parent) : QObject(parent), m_app(app)
{
}

EditorToolbar::~EditorToolbar() = default;

// Ignored on a second call or a null toolbar. Buttons come first so their drop-down menus exist
// before the item rows look them up.
void EditorToolbar::build(QToolBar *toolbar)
{
    if (m_toolbar || !toolbar)
        return;
    m_toolbar = toolbar;
    toolbar->setObjectName(QStringLiteral("asxToolbar1"));
    toolbar->setProperty("qfmTranslated", true);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolbarButtonSpec &row : buttons()) {
        const QString key = QLatin1String(row.key);
        QString caption = m_app.GetLangText(QLatin1String(row.captionId));
        if (key == QLatin1String("prev"))
            caption.prepend(QStringLiteral("     "));
        else if (key == QLatin1String("screenshotnext"))
            caption += QStringLiteral("+ ");
        auto *action = new QAction(iconFor(QLatin1String(row.image)), caption, toolbar);
        action->setObjectName(key);
        // An empty tip id skips the text lookup, and an empty tip falls back to the caption.
        QString tip = *row.tipId ? m_app.GetLangText(QLatin1String(row.tipId)) : QString();
        if (key == QLatin1String("screenshot"))
            tip += QStringLiteral(" (Ctrl-F11)");
        action->setToolTip(tip.isEmpty() ? caption : tip);
        if (row.dropDown) {
            auto *menu = new QMenu(toolbar);
            menu->setObjectName(key + QStringLiteral("Menu"));
            menu->setProperty("qfmTranslated", true);
            // Filters on the menu and on the button let `eventFilter` note the release that makes
            // the click.
            menu->installEventFilter(this);
            action->setMenu(menu);
            m_menus.insert(key, menu);
        }
        toolbar->addAction(action);
        // `widgetForAction` only has a widget once the action has been added, hence after
        // `addAction`.
        if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action))) {
            if (row.dropDown)
                button->setPopupMode(QToolButton::MenuButtonPopup);
            button->installEventFilter(this);
        }
        action->setVisible(!row.hidden);
        // The key is captured by value, so each action presses its own button.
        connect(action, &QAction::triggered, this, [this, key] { buttonClick(key); });
        m_actions.insert(key, action);
    }
    for (const ToolbarMenuItemSpec &row : menuItems()) {
        const QString button = QLatin1String(row.button);
        const QString key = QLatin1String(row.key);
        QMenu *menu = m_menus.value(button);
        if (!menu)
            continue;
        QAction *item = menu->addAction(m_app.GetLangText(QLatin1String(row.textId)));
        item->setObjectName(key);
        item->setCheckable(row.checkable);
        // The position passed is 0, which only the "next" branch reads.
        connect(item, &QAction::triggered, this, [this, button, key] { menuItemClick(button, key, 0); });
        m_items.insert(key, item);
    }
    syncChecks();
}

// Items not built yet are skipped, so calling this before `build` changes nothing.
void EditorToolbar::syncChecks()
{
    const auto check = [this](const char *key, bool on) {
        if (QAction *item = m_items.value(QLatin1String(key)))
            item->setChecked(on);
    };
    check("opt_snext", m_app.OptSnapNext);
    check("opt_area", m_app.OptArea);
    check("opt_top", m_app.OptTop);
}

void EditorToolbar::setHandler(const QString &key, Handler handler)
{
    if (handler)
        m_handlers.insert(key, std::move(handler));
    else
        m_handlers.remove(key);
}

// Returns false without touching the line when a command already runs. Once started it returns
// true, even when the toolbar is destroyed midway. In that case nothing after the destruction
// touches members. `commandEnded` is told to the line before the drain, so waiting presses find no
// command running.
bool EditorToolbar::runCommand(const std::function<void()> &command)
{
    if (m_line.isCommandRunning())
        return false;
    m_line.commandStarted();
    // The toolbar may go with its window while the command runs.
    const QPointer<EditorToolbar> alive(this);
    emit commandStarted();
    if (!alive)
        return true;
    command();
    if (!alive)
        return true;
    m_line.commandEnded();
    emit commandEnded();
    if (alive)
        runWaitingPresses();
    return true;
}

// `m_runningWaiting` stops re-entry: a command run from the loop calls this again through
// `runCommand`, and that inner call returns at once so the outer loop takes the next press.
void EditorToolbar::runWaitingPresses()
{
    // One at a time, each as a command of its own; presses that arrive
    // meanwhile join the end of the line.
    if (m_runningWaiting)
        return;
    m_runningWaiting = true;
    const QPointer<EditorToolbar> alive(this);
    // Ends when the line hands out no more presses.
    while (const std::optional<PressLine::Press> next = m_line.next()) {
        act(*next);
        if (!alive)
            return;
    }
    m_runningWaiting = false;
}

void EditorToolbar::endCommands()
{
    m_line.close();
}

// A positive entry marks a page-list choice, which needs the go-to handler; any other press needs
// a handler for its button key.
bool EditorToolbar::hasCommand(const PressLine::Press &press) const
{
    return press.entry > 0 ? bool(m_gotoHandler) : m_handlers.contains(press.button);
}

// Presses with no command are dropped before they enter the line. A hot key that must wait gets a
// drain queued through the event loop, since it can arrive outside any command that would drain
// it.
void EditorToolbar::press(const PressLine::Press &press)
{
    if (!hasCommand(press))
        return;
    if (m_line.arrive(press))
        act(press);
    else if (press.kind == PressLine::Kind::HotKey)
        QMetaObject::invokeMethod(this, &EditorToolbar::runWaitingPresses, Qt::QueuedConnection);
}

void EditorToolbar::act(const PressLine::Press &press)
{
    // A repeat is only allowed for a held key whose rule exists and answers true at this moment.
    const std::function<bool()> rule = m_repeatRules.value(press.button);
    const bool mayRepeat = press.kind == PressLine::Kind::HeldKey && rule && rule();
    if (!PressLine::mayAct(press.kind, isEnabled(press.button), mayRepeat))
        return;
    if (press.entry > 0) {
        // The list may have been made again while the press waited.
        if (press.entry > m_gotoEntries.size() || !m_gotoHandler)
            return;
        const std::function<void(int)> handler = m_gotoHandler;
        // The handler is copied locally, so the reference in the lambda stays valid even if
        // `m_gotoHandler` is replaced while it runs.
        runCommand([&handler, index = press.entry - 1] { handler(index); });
        return;
    }
    // A copy: the command may close the window that owns this toolbar.
    const Handler handler = m_handlers.value(press.button);
    if (handler)
        runCommand(handler);
}

bool EditorToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // A button or menu item clicks as the mouse button is let go, inside
    // that event: a release that made no click leaves its time to nothing
    // after it.
    if (event->type() == QEvent::MouseButtonRelease) {
        m_clickTime = PressLine::timeOf(static_cast<QMouseEvent *>(event)->timestamp());
        // Queued reset: the time lasts only until control returns to the event loop, so a click
        // made inside this release can still take it.
        QMetaObject::invokeMethod(this, [this] { m_clickTime.reset(); }, Qt::QueuedConnection);
    }
    // Never consumes the event.
    return QObject::eventFilter(watched, event);
}

void EditorToolbar::buttonClick(const QString &key)
{
    // `std::exchange` clears the time, so one release serves at most one click.
    press({key, PressLine::Kind::Click, std::exchange(m_clickTime, std::nullopt)});
}

void EditorToolbar::hotKey(std::optional<quint32> time)
{
    press({QStringLiteral("screenshot"), PressLine::Kind::HotKey, time});
}

// Going up only tells the line; the drain waits for the answer.
void EditorToolbar::messageBox(bool up)
{
    if (up) {
        m_line.boxShown();
        return;
    }
    m_line.boxAnswered();
    // From the event loop: what showed the box goes on first.
    QMetaObject::invokeMethod(this, &EditorToolbar::runWaitingPresses, Qt::QueuedConnection);
}

void EditorToolbar::setRepeatRule(const QString &key, std::function<bool()> mayRepeat)
{
    if (mayRepeat)
        m_repeatRules.insert(key, std::move(mayRepeat));
    else
        m_repeatRules.remove(key);
}

// Returns true for every table key, even when the press is then dropped, so the caller can swallow
// the key.
bool EditorToolbar::keyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat,
                            std::optional<quint32> time)
{
    const QString button = buttonForKey(key, modifiers);
    if (button.isEmpty())
        return false;
    press({button, autoRepeat ? PressLine::Kind::HeldKey : PressLine::Kind::Key, time});
    return true;
}

void EditorToolbar::menuItemClick(const QString &buttonKey, const QString &itemKey, int position)
{
    // After `endCommands`, no drop-down item acts, not even a capture option.
    if (m_line.isClosed())
        return;
    if (buttonKey == QLatin1String("screenshot")) {
        // Area and top capture are exclusive only when turned on. For example, with OptArea on,
        // choosing opt_top sets OptTop and clears OptArea; turning either off leaves the other as
        // it was.
        if (itemKey == QLatin1String("opt_top")) {
            m_app.OptTop = !m_app.OptTop;
            if (m_app.OptTop)
                m_app.OptArea = false;
        } else if (itemKey == QLatin1String("opt_area")) {
            m_app.OptArea = !m_app.OptArea;
            if (m_app.OptArea)
                m_app.OptTop = false;
        } else if (itemKey == QLatin1String("opt_snext")) {
            m_app.OptSnapNext = !m_app.OptSnapNext;
        }
        syncChecks();
    } else if (buttonKey == QLatin1String("next")) {
        // Position 0 comes from the table items and is ignored; position n becomes a click press
        // with entry n.
        if (position >= 1)
            press({buttonKey, PressLine::Kind::Click, std::exchange(m_clickTime, std::nullopt),
                   position});
    } else if (buttonKey == QLatin1String("photo")) {
        // The picture tools act as their own keys, so they need handlers registered under "undo",
        // "crop" and "resize".
        if (itemKey == QLatin1String("undo") || itemKey == QLatin1String("crop") ||
            itemKey == QLatin1String("resize"))
            buttonClick(itemKey);
    }
}

bool EditorToolbar::isEnabled(const QString &key) const
{
    // Kept apart from the action, which counts itself disabled while hidden.
    return (m_actions.contains(key) || m_items.contains(key)) && !m_disabled.contains(key);
}

// A key found among the buttons wins over an item of the same key. Unknown keys are ignored and
// never recorded as disabled.
void EditorToolbar::setEnabled(const QString &key, bool enabled)
{
    // A button, or an item of a drop-down ("undo").
    QAction *action = m_actions.contains(key) ? m_actions.value(key) : m_items.value(key);
    if (!action)
        return;
    if (enabled)
        m_disabled.remove(key);
    else
        m_disabled.insert(key);
    action->setEnabled(enabled);
}

// Only buttons are looked up here; an item key or an unknown key gives false.
bool EditorToolbar::isVisible(const QString &key) const
{
    const QAction *action = m_actions.value(key);
    return action && action->isVisible();
}

// Only drop-down items are looked up here.
bool EditorToolbar::isChecked(const QString &itemKey) const
{
    const QAction *item = m_items.value(itemKey);
    return item && item->isChecked();
}

void EditorToolbar::setGotoEntries(const QList<GotoEntry> &entries)
{
    // Stored even without a menu, so `act` bounds-checks against the latest list.
    m_gotoEntries = entries;
    QMenu *menu = m_menus.value(QStringLiteral("next"));
    if (!menu)
        return;
    menu->clear();
    for (int i = 0; i < entries.size(); ++i) {
        QAction *item = menu->addAction(entries.at(i).text);
        item->setObjectName(entries.at(i).key);
        item->setEnabled(entries.at(i).enabled);
        // Captured as 1-based, the form `menuItemClick` expects.
        const int position = i + 1;
        connect(item, &QAction::triggered, this,
                [this, position] { menuItemClick(QStringLiteral("next"), QString(), position); });
    }
}

} // namespace qfm
