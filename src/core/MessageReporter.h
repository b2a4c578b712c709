#pragma once

#include <QString>

#include <functional>
#include <utility>

class QObject;

namespace qfm {

/// Every message box of the program goes through this interface: the
/// program shows message boxes, tests record what would have been shown.
/// Texts are plain text.
class MessageReporter {
public:
    enum class Kind { Information, Warning, Error };

    virtual ~MessageReporter() = default;

    /// A message with an OK button only.
    virtual void show(const QString &text, Kind kind = Kind::Information) = 0;
    /// A question with OK and Cancel; true for OK.
    virtual bool askOkCancel(const QString &text) = 0;
    /// A question with Yes and No; true for Yes.
    virtual bool askYesNo(const QString &text) = 0;
    /// A message under a title of its own instead of the program's.
    virtual void showTitled(const QString &title, const QString &text,
                            Kind kind = Kind::Information)
    {
        (void)title;
        show(text, kind);
    }
    /// A question with OK and Cancel under a title of its own; true for OK.
    virtual bool askOkCancelTitled(const QString &title, const QString &text)
    {
        (void)title;
        return askOkCancel(text);
    }
    /// While `window` is shown, every message and question stands above it
    /// and takes the focus (the page editor, which may stay above all other
    /// windows while the main window is hidden); null ends that.
    virtual void setOwnerWindow(QObject *window) { (void)window; }

    /// `watcher` is told as each box of this reporter goes up (true) and as
    /// it is answered (false). A box runs an event loop of its own until it
    /// is answered, and what the user set going before it (the page editor's
    /// hot key) must not act inside it. One watcher at a time; an empty one
    /// ends that.
    void setBoxWatcher(std::function<void(bool up)> watcher) { m_boxWatcher = std::move(watcher); }

  protected:
    /// Tells the watcher that a box is up while it lives: made around a
    /// box's event loop. The watcher told of the box hears its answer.
    class BoxUp {
      public:
        explicit BoxUp(const MessageReporter &reporter) : m_watcher(reporter.m_boxWatcher)
        {
            if (m_watcher)
                m_watcher(true);
        }
        ~BoxUp()
        {
            if (m_watcher)
                m_watcher(false);
        }
        BoxUp(const BoxUp &) = delete;
        BoxUp &operator=(const BoxUp &) = delete;

      private:
        std::function<void(bool)> m_watcher;
    };

  private:
    std::function<void(bool)> m_boxWatcher;
};

/// Shows nothing and answers every question with its negative choice; for
/// code that runs before a real reporter exists.
class SilentReporter : public MessageReporter {
public:
    void show(const QString &, Kind) override {}
    bool askOkCancel(const QString &) override { return false; }
    bool askYesNo(const QString &) override { return false; }
};

} // namespace qfm
