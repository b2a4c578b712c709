#pragma once

#include <QString>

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
