#pragma once

#include "core/AppState.h"
#include "core/CNetConnect.h"
#include "core/CoreStartup.h"
#include "core/IMainWindow.h"

#include <QLabel>
#include <QMainWindow>

#include <memory>

namespace qfm {

/// The main window. For now it carries the start-up and shutdown steps and a
/// plain page area; the bookshelf tree and browser pane come with their own
/// classes.
class frmMain : public QMainWindow, public IMainWindow {
    Q_OBJECT
public:
    /// `net` is the connection check the window keeps for the whole run.
    frmMain(AppState &app, std::unique_ptr<CNetConnect> net);
    ~frmMain() override;

    /// The load step: settings, language texts, names, connection check,
    /// translation, size and first page. `status` shows the progress.
    void load(StartupStatus &status);

    // IMainWindow
    void showWindow() override;
    void refreshWindow() override;
    QRectF geometryTwips() const override;
    void setCaption(const QString &caption) override;
    void setBusy(bool busy) override;

    /// The page shown in the page area (the start page or `blank.htm`).
    const QString &shownPage() const { return m_shownPage; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void sizeFromScreen();

    AppState &m_app;
    std::unique_ptr<CNetConnect> m_net;
    QLabel *m_page = nullptr;
    QString m_shownPage;
    bool m_unloaded = false;
};

} // namespace qfm
