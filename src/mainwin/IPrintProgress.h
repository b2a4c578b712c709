#pragma once

#include <QString>

namespace qfm {

/// The print progress window as the printing commands drive it: a status
/// text, a progress bar and a Cancel button that sets the program-wide
/// cancel flag and closes the window (its close box does the same).
class IPrintProgress {
public:
    virtual ~IPrintProgress() = default;

    /// Shows the window without waiting, before the job first waits: it is
    /// then the only window that takes input.
    virtual void showWindow() = 0;
    virtual void setStatus(const QString &text) = 0;
    virtual void setBarVisible(bool visible) = 0;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual void setValue(int value) = 0;
    /// Closes the window at the end of a job.
    virtual void unload() = 0;
};

} // namespace qfm
