#pragma once

#include "mainwin/IPrintProgress.h"

#include <QPointer>

class QWidget;

namespace qfm {

struct AppState;
class frmPrint;

/// The print progress window for one printing job. The window is made at
/// the job's first use (clearing the cancel flag) and reached only through
/// a guarded pointer: once Cancel or the close box has closed it, the job's
/// later updates go nowhere and do not make it again, so the cancel stands
/// until the job ends.
class PrintProgressWindow : public IPrintProgress {
public:
    PrintProgressWindow(AppState &app, QWidget *parent);
    ~PrintProgressWindow() override;
    PrintProgressWindow(const PrintProgressWindow &) = delete;
    PrintProgressWindow &operator=(const PrintProgressWindow &) = delete;

    void showWindow() override;
    void setStatus(const QString &text) override;
    void setBarVisible(bool visible) override;
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    void unload() override;

    /// The window while it is open; null before its first use and after it
    /// closed.
    frmPrint *window() const;

private:
    /// The window, made at the job's first use; null once it has closed.
    frmPrint *loaded();

    AppState &m_app;
    QWidget *m_parent;
    QPointer<frmPrint> m_window;
    bool m_made = false;
};

} // namespace qfm
