#include "core/AppState.h"
#include "core/ProgramFolder.h"
#include "core/windows/QtMessageReporter.h"
#include "mainwin/AppMain.h"
#include "mainwin/frmMain.h"
#include "platform/display/DisplayModes.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char **argv)
{
    // The browser engine's sandbox refuses to start for the root user.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillframe Maker"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(QFM_VERSION_MAJOR).arg(QFM_VERSION_MINOR).arg(QFM_VERSION_PATCH));

    qfm::AppState app;
    qfm::QtMessageReporter reporter(QStringLiteral("Quillframe Maker"));
    app.reporter = &reporter;
    app.ProgramFolder = qfm::resolveProgramFolder();

    // The display modes for capturing. A display switched for a capture
    // goes back when the program quits or is ended by a signal.
    const std::unique_ptr<qfm::IDisplayModes> displayModes = qfm::createDisplayModes();
    app.VidDisplay.Class_Initialize(displayModes.get());
    const auto restoreDisplay = [&app] {
        if (!app.VidDisplay.InInitialState)
            app.VidDisplay.ChangeToDefault(qfm::AppState::silentReporter);
    };
    const qfm::SignalRestoreGuard signalGuard(restoreDisplay);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, restoreDisplay);

    qfm::frmMain *mainForm = qfm::Main(app, qfm::createNetworkState());
    if (!mainForm)
        return 1;
    reporter.setParentWindow(mainForm);
    return application.exec();
}
