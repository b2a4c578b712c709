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
    app.OptSnapNext = true;
    app.OptTop = false;
    app.OptArea = false;
    app.AppTitle = QStringLiteral("Quillframe Maker");

    // Owned here, not deleted on close: the load step writes its status
    // into it even after a key press has closed it.
    const auto splash = std::make_unique<frmSplash1>();
    splash->show();
    splash->raise();
    yieldAtStartup();

    frmMain *mainForm = nullptr;
    try {
        mainForm = new frmMain(app, std::make_unique<CNetConnect>(std::move(network), QStringList()),
                               browser);
        mainForm->setAttribute(Qt::WA_DeleteOnClose);
        mainForm->load(*splash);
    } catch (const std::exception &e) {
        app.reporter->show(QStringLiteral("MainForm: ") + QString::fromLocal8Bit(e.what()),
                           MessageReporter::Kind::Error);
        delete mainForm;
        splash->close();
        return nullptr;
    }

    // Keep the splash up for about a second after the load step, asleep on
    // a timer while the windows stay alive.
    pauseAtStartup(1000);

    mainForm->showWindow();
    ShowTipsAtStart(app, mainForm);
    yieldAtStartup();
    splash->close();
    mainForm->refreshWindow();
    return mainForm;
}

} // namespace qfm
