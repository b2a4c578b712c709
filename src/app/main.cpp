#include "core/AppState.h"
#include "core/PictureSize.h"
#include "core/ProgramFolder.h"
#include "core/windows/QtMessageReporter.h"
#include "mainwin/AppMain.h"
#include "mainwin/frmMain.h"
#include "platform/base/Allocator.h"
#include "platform/base/CommandWait.h"
#include "platform/base/DescriptorLimit.h"
#include "platform/display/DisplayModes.h"

#include <QApplication>

#include <QEventLoop>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

// The toolkit learns of a change of screen size from the X server's notice,
// which may come after the change itself: windows placed before it would
// take the old size.
void waitForScreenSize(const QSize &size)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screen->geometry().size() == size)
        return;
    QEventLoop loop;
    QObject::connect(screen, &QScreen::geometryChanged, &loop, [&loop, size](const QRect &geometry) {
        if (geometry.size() == size)
            loop.quit();
    });
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    qfm::waitInCommand(loop);
}

} // namespace

int main(int argc, char **argv)
{
    qfm::raiseDescriptorLimit();
    // The browser engine's sandbox refuses to start for the root user. The
    // engine then reports it as the user's choice, so the reason comes first.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("Running as root: the web engine's sandbox is off, as it cannot run as root.\n", stderr);
    }
    // The web engine reports its graphics set-up and start parameters (some
    // 25 lines) at every start, which on a terminal reads like an error.
    // Rules of the user's own (QT_LOGGING_RULES, QT_LOGGING_CONF) come after
    // these and still show it when asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qfm::giveBackMemoryOfEndedThreads();
    QApplication application(argc, argv);
    qfm::allowLargePictures();
    QApplication::setApplicationName(QStringLiteral("Quillframe Maker"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(QFM_VERSION_MAJOR).arg(QFM_VERSION_MINOR).arg(QFM_VERSION_PATCH));

    qfm::AppState app;
    qfm::QtMessageReporter reporter(QStringLiteral("Quillframe Maker"));
    app.reporter = &reporter;
    app.ProgramFolder = qfm::resolveProgramFolder();

    // The display modes for capturing. A display switched for a capture
    // goes back when the program quits or is ended by a signal, and at the
    // next start when the program was ended without that chance. The way
    // back comes before the main window takes its size from the screen.
    const std::unique_ptr<qfm::IDisplayModes> displayModes = qfm::createDisplayModes();
    const QString displayRecord =
        qfm::configFilePath(app.ProgramFolder, QStringLiteral("qfdisplaymode.txt"));
    app.VidDisplay.Class_Initialize(displayModes.get(), displayRecord);
    if (const qfm::Status restored = app.VidDisplay.RestoreRecordedMode(); !restored)
        reporter.show(restored.message(), qfm::MessageReporter::Kind::Warning);
    if (qfm::DisplayMode now; displayModes->current(now))
        waitForScreenSize(QSize(now.width, now.height));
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
