// The editor window with its imaging window, drawn offscreen: the imaging
// window opens below the editor and follows its moves, and closing the
// editor unloads the imaging window and the overlays and puts back a display
// mode switched for capturing.
#include "book/clsLab.h"
#include "capture/frmLEAD.h"
#include "core/AppState.h"
#include "editor/FakeHtmlEditor.h"
#include "EditorTestSupport.h"
#include "editor/frmTutorialEdit.h"
#include "overlays/ArrowWindow.h"
#include "platform/display/DisplayModes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

using namespace qfm;

namespace {


} // namespace

TEST(EditorWindow, ImagingWindowStandsBelowAndCloseUndoesTheCaptureSetUp)
{
    const DisplayMode desktop{1280, 1024, 24, 60};
    FakeDisplayModes display;
    display.inForce = desktop;
    display.list = {desktop, {800, 600, 24, 60}};
    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    app.ProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);
    app.VidDisplay.Class_Initialize(&display);
    clsLab book(app);
    ASSERT_TRUE(test::placeTourBook(book, dir.path()));
    test::TestMainHost host;

    QPointer<frmTutorialEdit> editor =
        new frmTutorialEdit(app, book, host, [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); });
    ASSERT_TRUE(editor->load());
    editor->move(30, 20);
    editor->showWithImagingWindow();
    frmLEAD &lead = editor->imagingForm();
    EXPECT_TRUE(lead.isVisible());
    EXPECT_EQ(lead.frameGeometry().topLeft(), editor->frameGeometry().bottomLeft() + QPoint(0, 1));
    editor->move(70, 40);
    EXPECT_EQ(lead.frameGeometry().topLeft(), editor->frameGeometry().bottomLeft() + QPoint(0, 1));
    // The imaging window moved by the author takes the editor along.
    lead.move(100, 700);
    EXPECT_EQ(editor->frameGeometry().bottomLeft() + QPoint(0, 1), QPoint(100, 700));

    app.VidDisplay.lowRes = QStringLiteral("800");
    app.VidDisplay.ChangeToLow(0, reporter, app.LangTexts);
    ASSERT_EQ(display.inForce, (DisplayMode{800, 600, 24, 60}));
    QPointer<ArrowWindow> arrow = ShowFloatingArrow(OverlayContext{&app, nullptr});
    ASSERT_TRUE(arrow);

    editor->mnuExit_Click();
    ASSERT_TRUE(test::waitUntil([&] { return !editor; }));
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(display.inForce, desktop);
    EXPECT_TRUE(app.VidDisplay.InInitialState);
    EXPECT_TRUE(test::waitUntil([&] { return OpenOverlays().isEmpty(); }));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

TEST(EditorWindow, BookThatDoesNotReadIsRefusedWithItsFileNamed)
{
    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    app.ProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);
    clsLab book(app);
    ASSERT_TRUE(test::placeTourBook(book, dir.path()));
    const QString file = book.labPath() + QStringLiteral("qframe.xml");
    const QByteArray pages = "<quillframe><slideSeconds>x</slideSeconds><pages><page><title>One</title>"
                             "</page></pages></quillframe>";
    test::writeFile(file, pages);
    test::TestMainHost host;

    QPointer<frmTutorialEdit> editor =
        new frmTutorialEdit(app, book, host, [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); });
    EXPECT_FALSE(editor->load());
    ASSERT_TRUE(test::waitUntil([&] { return !editor; }));
    EXPECT_EQ(host.closed, 1);
    ASSERT_EQ(reporter.messages.size(), 1) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.messages.first().text.contains(file));
    EXPECT_EQ(test::readFile(file), pages);
}

TEST(EditorWindow, BookIsLockedAgainstASecondEditorUntilTheFirstCloses)
{
    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    app.ProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);
    clsLab first(app), second(app);
    ASSERT_TRUE(test::placeTourBook(first, dir.path()));
    ASSERT_TRUE(test::placeTourBook(second, dir.path()));
    test::TestMainHost host;
    const auto open = [&](clsLab &book) {
        return QPointer<frmTutorialEdit>(
            new frmTutorialEdit(app, book, host, [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); }));
    };

    QPointer<frmTutorialEdit> editor = open(first);
    ASSERT_TRUE(editor->load());
    QPointer<frmTutorialEdit> refused = open(second);
    EXPECT_FALSE(refused->load());
    ASSERT_TRUE(test::waitUntil([&] { return !refused; }));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages.first().text.contains(QStringLiteral("already open in an editor")))
        << reporter.messages.first().text.toStdString();

    editor->mnuExit_Click();
    ASSERT_TRUE(test::waitUntil([&] { return !editor; }));
    QPointer<frmTutorialEdit> next = open(second);
    EXPECT_TRUE(next->load());
    next->mnuExit_Click();
    ASSERT_TRUE(test::waitUntil([&] { return !next; }));
    EXPECT_EQ(reporter.messages.size(), 1) << reporter.texts().join('\n').toStdString();
}
