/*
 * Forwards each print-progress call to a `frmPrint` that is made lazily on first use and is held
 * through a `QPointer`, so a deleted window reads as null. `m_made` keeps a closed window from
 * being made again during the job. `unload`, which the destructor also runs, closes a window that
 * is still open and resets both members, so the next job's first call makes a fresh window.
 */
#include "mainwin/PrintProgressWindow.h"

#include "core/windows/WindowProcedures.h"
#include "editor/frmPrint.h"

#include <QLabel>
#include <QProgressBar>

namespace qfm {

PrintProgressWindow::PrintProgressWindow(AppState &app, QWidget *parent) : m_app(app), m_parent(parent) {}

PrintProgressWindow::~PrintProgressWindow()
{
    unload();
}

frmPrint *PrintProgressWindow::window() const
{
    // Null both before the first use and once the window has closed or been deleted.
    return m_window && !m_window->isClosed() ? m_window.data() : nullptr;
}

frmPrint *PrintProgressWindow::loaded()
{
    if (!m_made) {
        m_made = true;
        m_window = new frmPrint(m_app, m_parent);
    }
    // A window that the user has closed stays closed for the rest of the job.
    if (!m_window || m_window->isClosed())
        return nullptr;
    return m_window;
}

void PrintProgressWindow::showWindow()
{
    if (frmPrint *window = loaded()) {
        window->show();
        window->raise();
    }
}

void PrintProgressWindow::setStatus(const QString &text)
{
    if (frmPrint *window = loaded())
        ShowStatusLine(*window->Label1, text);
}

void PrintProgressWindow::setBarVisible(bool visible)
{
    if (frmPrint *window = loaded())
        window->ProgressBar1->setVisible(visible);
}

void PrintProgressWindow::setRange(int minimum, int maximum)
{
    if (frmPrint *window = loaded())
        window->ProgressBar1->setRange(minimum, maximum);
}

void PrintProgressWindow::setValue(int value)
{
    if (frmPrint *window = loaded())
        window->ProgressBar1->setValue(value);
}

void PrintProgressWindow::unload()
{
    // Only an open window is unloaded; clearing `m_made` lets the next job's first call build a
    // new window.
    if (m_window && !m_window->isClosed())
        m_window->unload();
    m_window = nullptr;
    m_made = false;
}

} // namespace qfm
