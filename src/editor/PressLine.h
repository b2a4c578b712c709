#pragma once

#include <QString>
#include <QtGlobal>

#include <deque>
#include <optional>

namespace qfm {

/// The order in which the presses of the page editor's buttons and keys
/// act. One command at a time: a press made while a command runs, or while
/// other presses wait, waits behind them and acts once the command has
/// ended, once, in the order the presses were made. Whether a waiting press
/// may still act is judged when its turn comes, by the state the commands
/// before it left (a page key whose button is now disabled does nothing).
/// A key held through a command waits once: its repeats add no more turns.
/// A message box that is up outside a command holds the line as a command
/// does: the box runs an event loop of its own, and no press acts inside it.
class PressLine {
  public:
    enum class Kind {
        Click,   ///< a click on a button
        Key,     ///< a key of the key table
        HeldKey, ///< a press of a key of the key table that the keyboard repeated
        HotKey,  ///< the global hot key
    };
    struct Press {
        QString button;
        Kind kind;
        /// When it was pressed, in the window system's milliseconds (which
        /// wrap around); none where the window system does not say.
        std::optional<quint32> time = std::nullopt;
        /// A page chosen from the button's page list: its position there,
        /// from 1; 0 for a press of the button itself.
        int entry = 0;
    };

    /// A press arrives. True: it acts now (the caller runs it). False: it
    /// waits for its turn, or is dropped once the line is closed. The hot key
    /// is told from inside the toolkit's event handling, where no command may
    /// run: it always waits, and the caller serves the line from the event
    /// loop. The window system hands out the presses it read in one batch
    /// in an order of its own (the hot key as it is read, the other keys
    /// after the batch): a press that waits is filed by its time among the
    /// presses that wait with one. A repeat of a key whose press waits
    /// already is dropped.
    bool arrive(const Press &press);
    /// The press whose turn has come; none while a command runs or a
    /// message box is up.
    std::optional<Press> next();

    void commandStarted() { ++m_running; }
    void commandEnded() { --m_running; }
    bool isCommandRunning() const { return m_running > 0; }
    bool hasWaiting() const { return !m_waiting.empty(); }
    /// A message box went up; and it was answered.
    void boxShown() { ++m_boxes; }
    void boxAnswered() { --m_boxes; }

    /// The window is closing: waiting presses are dropped, and so is every
    /// press from now on.
    void close();
    bool isClosed() const { return m_closed; }

    /// Whether a press of `kind` acts when its turn comes: a key of the
    /// table only while its button is enabled, a repeated one only while the
    /// button's repeat rule lets it; the hot key and a click always.
    static bool mayAct(Kind kind, bool enabled, bool mayRepeat);
    /// Whether window system time `a` comes before `b`, across the wrap
    /// of the clock.
    static bool isEarlier(quint32 a, quint32 b) { return qint32(a - b) < 0; }
    /// The time of an input event, which the window system gives as 0 when
    /// it does not know it.
    static std::optional<quint32> timeOf(quint64 timestamp)
    {
        return timestamp == 0 ? std::nullopt : std::optional<quint32>(quint32(timestamp));
    }

  private:
    std::deque<Press> m_waiting;
    int m_running = 0;
    int m_boxes = 0;
    bool m_closed = false;
};

} // namespace qfm
