// Shared main of every test executable: creates the application object
// before the tests run. Windows are drawn offscreen unless the test run
// chose a platform (the X11 tests run under their own X server).
#include <gtest/gtest.h>

#include <QApplication>

#include <unistd.h>
#include <QtGlobal>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The browser engine's sandbox refuses to start for the root user.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
