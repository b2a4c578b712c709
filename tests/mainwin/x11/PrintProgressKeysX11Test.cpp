// The print progress window on a real X server: Escape typed into it, as a
// user would, stops the job just as Cancel and the close box do.
#include "core/AppState.h"
#include "editor/frmPrint.h"
#include "mainwin/PrintProgressWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QProcess>

using namespace qfm;
using qfm::test::waitUntil;

TEST(PrintProgressKeysX11, EscapeStopsTheJobAndClosesTheWindow)
{
    AppState app;
    PrintProgressWindow progress(app, nullptr);
    progress.showWindow();
    progress.setStatus(QStringLiteral("Status: Printing slide 1 of 3"));
    QPointer<frmPrint> window = progress.window();
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }, 10000));
    ASSERT_FALSE(app.cancel.CancelFlag());

    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(xdotool.waitForFinished(30000) && xdotool.exitCode() == 0);

    ASSERT_TRUE(waitUntil([&] { return !window || !window->isVisible(); }, 10000)) << "Escape did not reach the window";
    EXPECT_TRUE(app.cancel.CancelFlag()) << "the window closed, the job prints on";
    EXPECT_EQ(progress.window(), nullptr);
    // The job's next update does not bring the window back.
    progress.setValue(2);
    progress.showWindow();
    EXPECT_EQ(progress.window(), nullptr);
    EXPECT_TRUE(app.cancel.CancelFlag());
}
