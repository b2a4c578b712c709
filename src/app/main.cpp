#include "core/AppState.h"
#include "core/ProgramFolder.h"
#include "core/windows/QtMessageReporter.h"
#include "mainwin/AppMain.h"
#include "mainwin/frmMain.h"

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

    qfm::frmMain *mainForm = qfm::Main(app, qfm::createNetworkState());
    if (!mainForm)
        return 1;
    reporter.setParentWindow(mainForm);
    return application.exec();
}
