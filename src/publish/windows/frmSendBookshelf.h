#pragma once

#include "publish/IProgressWindow.h"
#include "publish/WebExport.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace qfm {

struct AppState;

/// The web-export window: shown modally by the main window's export
/// command, it runs the export of `shelfNode` once, when it is first
/// shown, with its status line and bar, and is closed with OK when the
/// export has ended. Cancel, and closing the window, ask the export to
/// stop after the book it is on; while the export runs the window stays up
/// until it has ended.
class frmSendBookshelf : public QDialog, public IProgressWindow {
    Q_OBJECT
public:
    explicit frmSendBookshelf(AppState &app, QWidget *parent = nullptr);

    // Set by the opener before the window is shown.
    ExportNode shelfNode;
    bool exportOption = false;
    bool runOnActivate = false;
    bool useShortUrls = false;

    /// What the export of this opening did.
    const WebExportResult &result() const { return m_result; }

    // IProgressWindow: the export's view of the window.
    void showProgress(const QString &caption) override;
    void setStatus(const QString &text) override;
    void setMaximum(int maximum) override;
    int maximum() const override;
    void setValue(int value) override;
    int value() const override;
    void setResultFolder(const QString &folder) override;
    void finish() override;
    void closeProgress() override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void Form_Load();
    void runExport();
    void btnCancel_Click();

    AppState &m_app;
    QLabel *Label1;
    QLabel *Label2;
    QProgressBar *ProgressBar1;
    QProgressBar *prgStatus;
    QStatusBar *stbProgress;
    QListWidget *lstConnectionInfo;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    WebExportResult m_result;
    bool m_started = false;
};

} // namespace qfm
