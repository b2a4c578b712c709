#include "mainwin/AppMain.h"

#include "core/CNetConnect.h"
#include "core/Procedures.h"
#include "core/windows/frmSplash.h"
#include "core/windows/frmTip.h"
#include "mainwin/frmMain.h"
#include "platform/base/CommandWait.h"

#include <exception>

namespace qfm {

frmMain *Main(AppState &app, std::unique_ptr<NetworkState> network,
              const frmMain::BrowserFactory &browser)
{
    std::unique_ptr<frmSplash1> splash;
    frmMain *mainForm = nullptr;
    try {
        app.OptSnapNext = true;
        app.OptTop = false;
        app.OptArea = false;
        app.AppTitle = QStringLiteral("Quillframe Maker");

        // Owned here, not deleted on close: the load step writes its status
        // into it even after a key press has closed it.
        splash = std::make_unique<frmSplash1>();
        splash->show();
        splash->raise();
        yieldAtStartup();

        mainForm = new frmMain(app, std::make_unique<CNetConnect>(std::move(network), QStringList()),
                               browser);
        mainForm->setAttribute(Qt::WA_DeleteOnClose);
        // A failure of the load step ends the start: the program has no
        // window to go on with.
        try {
            mainForm->load(*splash);
        } catch (const std::exception &e) {
            app.reporter->show(QStringLiteral("MainForm: ") + QString::fromLocal8Bit(e.what()),
                               MessageReporter::Kind::Error);
            delete mainForm;
            splash->close();
            return nullptr;
        }

        // Keep the splash up for about a second after the load step, asleep
        // on a timer while the windows stay alive.
        pauseAtStartup(1000);

        mainForm->showWindow();
        ShowTipsAtStart(app, mainForm);
        yieldAtStartup();
        splash->close();
        mainForm->refreshWindow();
    } catch (const std::exception &e) {
        app.reporter->show(QStringLiteral("Error in Main: ") + QString::fromLocal8Bit(e.what()),
                           MessageReporter::Kind::Error);
        // A loaded main window stays, shown so that it can be closed; the
        // splash does not outlive the start.
        if (splash)
            splash->close();
        if (mainForm && !mainForm->isVisible())
            mainForm->showWindow();
    }
    return mainForm;
}

} // namespace qfm
