// The print progress window behind the printing commands: Cancel and the
// close box stop the job and close the window at once, the job's later
// updates do not bring it back, and the next job starts with the cancel
// flag cleared.
#include "core/AppState.h"
#include "editor/frmPrint.h"
#include "mainwin/PrintProgressWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QWidget>

using namespace qfm;

namespace {

void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int printWindows()
{
    int count = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmPrint"))
            ++count;
    return count;
}

} // namespace

TEST(PrintProgressWindow, CancelAndTheCloseBoxStopTheJobUntilTheNextOne)
{
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        AppState app;
        app.cancel.cancel(); // left over from an earlier job
        {
            PrintProgressWindow progress(app, nullptr);
            progress.setBarVisible(false); // loads the window, hidden
            EXPECT_FALSE(app.cancel.CancelFlag());
            progress.showWindow();
            progress.setRange(0, 5);
            progress.setValue(3);
            progress.setStatus(QStringLiteral("Status: Printing slide 3 of 5"));
            QPointer<frmPrint> window = progress.window();
            ASSERT_TRUE(window);
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->Label1->text(), QStringLiteral("Status: Printing slide 3 of 5"));
            EXPECT_EQ(window->ProgressBar1->value(), 3);

            if (closeBox)
                window->close();
            else
                window->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            EXPECT_TRUE(app.cancel.CancelFlag());
            EXPECT_FALSE(window && window->isVisible()) << "gone at once";
            EXPECT_EQ(progress.window(), nullptr);

            // The job goes on to its next test of the flag: its updates
            // neither reopen the window nor clear the flag.
            progress.setStatus(QStringLiteral("Status: Printing slide 4 of 5"));
            progress.showWindow();
            EXPECT_TRUE(app.cancel.CancelFlag());
            EXPECT_EQ(progress.window(), nullptr);
            deleteClosedWindows();
            EXPECT_FALSE(window);
            EXPECT_EQ(printWindows(), 0);
            progress.unload();

            // The next job loads the window again, with the flag cleared.
            progress.showWindow();
            EXPECT_FALSE(app.cancel.CancelFlag());
            ASSERT_NE(progress.window(), nullptr);
            EXPECT_TRUE(progress.window()->isVisible());
            progress.unload();
            EXPECT_FALSE(app.cancel.CancelFlag()) << "the job's own end is no cancel";
        }
        deleteClosedWindows();
        EXPECT_EQ(printWindows(), 0);
    }
}
