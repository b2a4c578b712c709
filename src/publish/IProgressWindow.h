#pragma once

#include <QString>

namespace qfm {

/// What a long shelf operation needs of its progress window: a status line,
/// a bar from 0 to a maximum, and the end of the run. The window's Cancel
/// button and close box set the program-wide cancel flag; the operation
/// reads the flag, never the window. A fake records the calls in tests.
class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;

    /// Shows the window without waiting, with its caption; the bar at 0,
    /// OK disabled and Cancel enabled. Shown before the operation first
    /// yields: it is then the only window that takes input.
    virtual void showProgress(const QString &caption) = 0;
    /// The status line.
    virtual void setStatus(const QString &text) = 0;
    /// The bar's range, from 0 to `maximum`.
    virtual void setMaximum(int maximum) = 0;
    virtual int maximum() const = 0;
    virtual void setValue(int value) = 0;
    virtual int value() const = 0;
    /// The folder OK opens in the file browser; empty opens nothing.
    virtual void setResultFolder(const QString &folder) = 0;
    /// The work has ended: OK enabled, Cancel disabled; the window stays
    /// until the user presses OK.
    virtual void finish() = 0;
    /// Closes the window (a run that was cancelled).
    virtual void closeProgress() = 0;
};

} // namespace qfm
