// Shared main of every test executable: creates the application object
// before the tests run. Windows are drawn offscreen unless the test run
// chose a platform (the X11 tests run under their own X server).
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
