#pragma once

#include "publish/IProgressWindow.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qfm {

struct AppState;

/// The progress window of long shelf operations (regeneration, the shelf
/// PDF, the template copy, the pictures of a book): a status line, a bar,
/// OK and Cancel. Shown without waiting, application-modal and kept above
/// other windows. Cancel and the close box
/// set the program-wide cancel flag; while the work runs the window stays
/// up until the work closes or finishes it. OK (also Return), enabled when
/// the work has ended, closes the window and opens the result folder when
/// one was set.
class frmSendToProgress : public QWidget, public IProgressWindow {
    Q_OBJECT
public:
    using FolderOpener = std::function<void(const QString &folder)>;

    /// `openFolder` opens a folder in the file browser (the desktop's file
    /// browser when empty).
    explicit frmSendToProgress(AppState &app, FolderOpener openFolder = {},
                               QWidget *parent = nullptr);

    // IProgressWindow
    void showProgress(const QString &caption) override;
    void setStatus(const QString &text) override;
    void setMaximum(int maximum) override;
    int maximum() const override;
    void setValue(int value) override;
    int value() const override;
    void setResultFolder(const QString &folder) override;
    void finish() override;
    void closeProgress() override;

    const QString &resultFolder() const { return m_resultFolder; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void btnOK_Click();
    void btnCancel_Click();

    AppState &m_app;
    FolderOpener m_openFolder;
    QLabel *Label1;
    QProgressBar *ProgressBar1;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QString m_resultFolder;
    bool m_closingByProgram = false;
};

} // namespace qfm
