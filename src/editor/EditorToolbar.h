#pragma once

#include "editor/NavigationState.h"
#include "editor/PressLine.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>
#include <optional>
#include <vector>

#include <QAction>
#include <QMenu>

class QToolBar;

namespace qfm {

struct AppState;

/// One button of the page editor's toolbar.
struct ToolbarButtonSpec {
    const char *key;
    const char *captionId;
    const char *tipId;    ///< empty: no tool tip
    const char *image;    ///< key of its picture
    bool hidden = false;  ///< hidden buttons stay enabled and answer their keys
    bool dropDown = false;
};

/// One item of a button's drop-down menu.
struct ToolbarMenuItemSpec {
    const char *button;
    const char *key;
    const char *textId;
    bool checkable = false;
};

/// One key of the editor window's key table: a key with exactly these
/// modifiers presses a button.
struct ToolbarKeySpec {
    Qt::KeyboardModifiers modifiers;
    int key;
    const char *button;
};

/// The page editor's toolbar, its drop-down menus and its key table, built
/// from tables. Buttons are addressed by key; a click (or a key of the key
/// table, or the hot key) runs the command registered for the button's key.
///
/// One command at a time: a press made while one runs (a key, the hot key,
/// a click, a page chosen from the page list) acts after it, in the order
/// of the presses (`PressLine`).
///
/// A key held down presses its button once: the presses the keyboard
/// repeats are dropped, so a held key never adds, deletes or replaces more
/// than one thing. Only a button given a repeat rule (moving among the
/// pages there are) follows the repeats, and only while its rule allows.
class EditorToolbar : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    /// The check items of the screenshot button show and change the
    /// program-wide capture options `OptSnapNext`, `OptArea` and `OptTop` of
    /// `app`; captions are its language texts.
    explicit EditorToolbar(AppState &app, QObject *parent = nullptr);
    ~EditorToolbar() override;

    static const std::vector<ToolbarButtonSpec> &buttons();
    static const std::vector<ToolbarMenuItemSpec> &menuItems();
    static const std::vector<ToolbarKeySpec> &keys();
    /// The button a key presses; empty for keys that press nothing.
    static QString buttonForKey(int key, Qt::KeyboardModifiers modifiers);

    /// Adds the buttons and drop-down menus to `toolbar` (once).
    void build(QToolBar *toolbar);

    /// Registers the command of a button key or of a drop-down item key
    /// ("undo", "crop", "resize"); an empty handler removes it.
    void setHandler(const QString &key, Handler handler);
    /// The command that a chosen page-list entry runs, with the page index
    /// from 0.
    void setGotoHandler(std::function<void(int)> handler) { m_gotoHandler = std::move(handler); }

    /// A click on a button: runs the command of its key (a key without one
    /// does nothing). A command never starts inside another: a press that
    /// arrives while another command runs, or while presses wait, waits
    /// behind them and acts once the command has ended.
    void buttonClick(const QString &key);
    /// True while a command of this toolbar runs.
    bool isCommandRunning() const { return m_line.isCommandRunning(); }
    /// True while presses wait for their turn.
    bool hasWaitingPresses() const { return m_line.hasWaiting(); }
    /// The window is closing: presses that wait are dropped, and no button,
    /// key or drop-down item starts a command any more (the close's own
    /// `runCommand` still runs).
    void endCommands();
    /// Runs `command` as one of this toolbar's commands: false (nothing
    /// run) while another runs.
    bool runCommand(const std::function<void()> &command);
    /// Lets a held key repeat the command of `key` while `mayRepeat`
    /// answers true; an empty rule makes it act once per press again.
    void setRepeatRule(const QString &key, std::function<bool()> mayRepeat);
    /// The key table: presses the button of `key` when it is enabled; a
    /// press the keyboard repeated (`autoRepeat`) only as its repeat rule
    /// allows. Both are judged when the press acts. True when the key
    /// belongs to the table (pressed or not).
    /// `time`: when it was pressed, in the window system's time.
    bool keyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false,
                 std::optional<quint32> time = std::nullopt);
    /// The global hot key, told as the toolkit reads it: the screenshot
    /// button, enabled or not, from the event loop, after the presses made
    /// before it (`time`: when it was pressed, in the window system's time).
    void hotKey(std::optional<quint32> time = std::nullopt);
    /// A drop-down item chosen: capture options, picture tools, page list
    /// (`position`: the entry's, from 1; a press like a click on a button).
    void menuItemClick(const QString &buttonKey, const QString &itemKey, int position);
    /// One of the program's message boxes went up (true) or was answered
    /// (false). Its event loop runs no command: a press made meanwhile (the
    /// hot key) acts once every box is answered, as after a command.
    void messageBox(bool up);

    bool isEnabled(const QString &key) const;
    void setEnabled(const QString &key, bool enabled);
    bool isVisible(const QString &key) const;
    bool isChecked(const QString &itemKey) const;

    /// Rebuilds the page list of the "next" button.
    void setGotoEntries(const QList<GotoEntry> &entries);
    QList<GotoEntry> gotoEntries() const { return m_gotoEntries; }

    QAction *action(const QString &key) const { return m_actions.value(key); }
    QMenu *menu(const QString &buttonKey) const { return m_menus.value(buttonKey); }

signals:
  /// A command starts.
  void commandStarted();
  /// The command that ran has ended (the window may act on a close it put
  /// off meanwhile).
  void commandEnded();

protected:
    /// Notes the time of a click on a button of the toolbar or an item of
    /// its drop-down menus.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncChecks();
    void press(const PressLine::Press &press);
    bool hasCommand(const PressLine::Press &press) const;
    /// Runs the command of a press whose turn has come, if it may still act.
    void act(const PressLine::Press &press);
    /// Runs the presses that wait, when no command runs.
    void runWaitingPresses();

    AppState &m_app;
    QPointer<QToolBar> m_toolbar;
    QHash<QString, QPointer<QAction>> m_actions;
    QHash<QString, QPointer<QMenu>> m_menus;
    QHash<QString, QPointer<QAction>> m_items;
    QHash<QString, Handler> m_handlers;
    QHash<QString, std::function<bool()>> m_repeatRules;
    QSet<QString> m_disabled;
    std::function<void(int)> m_gotoHandler;
    QList<GotoEntry> m_gotoEntries;
    PressLine m_line;
    bool m_runningWaiting = false;
    // The time of the click a button is making, while it makes it.
    std::optional<quint32> m_clickTime;
};

} // namespace qfm
