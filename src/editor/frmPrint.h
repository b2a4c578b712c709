#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qfm {

struct AppState;

/// The print progress window: a status text, a progress bar and Cancel,
/// application-modal, kept above other windows and shown without waiting. Making it clears the
/// program-wide cancel flag. Cancel, Escape and the close box set the flag;
/// while a job runs the window stays until the job ends it, otherwise they
/// close the window, which then deletes itself, so the printing job reaches
/// it only through a guarded pointer.
class frmPrint : public QDialog {
    Q_OBJECT
public:
    explicit frmPrint(AppState &app, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    /// Closes the window at the end of a job, without a cancel.
    void unload();
    /// True once the window has closed (it is deleted soon after).
    bool isClosed() const { return m_closed; }

    /// Escape: the same as Cancel.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    /// Cancel, Escape and the close box stop the job; the job's own end
    /// does not.
    void closing();

    AppState &m_app;
    bool m_unloading = false;
    bool m_closed = false;
    QPushButton *Command1 = nullptr;
};

} // namespace qfm
