// Shared main of every test executable: creates the application object
// before the tests run. Windows are drawn offscreen unless the test run
// chose a platform (the X11 tests run under their own X server). Listing
// the tests makes no application object, so it needs no display: the
// build lists the X11 tests without an X server.
#include "TestSupport.h"
#include "core/PictureSize.h"
#include "platform/base/Allocator.h"
#include "platform/base/DescriptorLimit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>
#include <QtGlobal>

int main(int argc, char **argv)
{
    // The tests that start the program run with its limits, and every test
    // with its allocator's policy: the memory a test measures is what the
    // program would hold.
    qfm::raiseDescriptorLimit();
    qfm::giveBackMemoryOfEndedThreads();
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The browser engine's sandbox refuses to start for the root user.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The whole run works in a temporary folder that is also the user's
    // home: a relative path or a folder of the user that a test forgets to
    // move ends up there, never in the checkout or the real home. Made
    // before the application object, so it is removed after it.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        return 2;
    const qfm::test::ScopedHome home(scratch.filePath(QStringLiteral("home")));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    qfm::allowLargePictures();
    return RUN_ALL_TESTS();
}
