// The editor window with its imaging window, drawn offscreen: the imaging
// window opens below the editor and follows its moves, and closing the
// editor unloads the imaging window and the overlays and puts back a display
// mode switched for capturing; a picture file dropped on the imaging window
// updates the page.
#include "book/clsLab.h"
#include "capture/frmLEAD.h"
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/FakeHtmlEditor.h"
#include "EditorTestSupport.h"
#include "editor/frmTutorialEdit.h"
#include "overlays/ArrowWindow.h"
#include "platform/display/FakeDisplayModes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>

using namespace qfm;

namespace {

// What every editor window here stands in: the program state with its
// recording reporter and the built program folder, a folder for the book,
// and the main window's stand-in.
struct EditorScene {
    // The fields' order matters: each test unpacks the scene with a structured binding in this
    // order. Declared first, the temporary folder is removed last, after the program state that
    // wrote into it.
    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    test::TestMainHost host;

    EditorScene()
    {
        // The reporter lives in the same scene as the state, so the pointer stays good for the
        // whole test. The tests read its messages to see what the program told the author.
        app.reporter = &reporter;
        // The program folder comes from the QFM_BUILT_PROGRAM_DIR definition the build passes in.
        app.ProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);
    }
};

} // namespace

TEST(EditorWindow, ImagingWindowStandsBelowAndCloseUndoesTheCaptureSetUp)
{
    // The desktop mode is in force, and the list also holds 800 x 600. That lets the switch to low
    // resolution below find a mode to change to.
    const DisplayMode desktop{1280, 1024, 24, 60};
    FakeDisplayModes display;
    display.inForce = desktop;
    display.list = {desktop, {800, 600, 24, 60}};
    EditorScene scene;
    auto &[dir, app, reporter, host] = scene;
    // Gives the display object the fake, so mode changes only set display.inForce, which the test
    // then checks.
    app.VidDisplay.Class_Initialize(&display);
    clsLab book(app);
    ASSERT_TRUE(test::placeTourBook(book, dir.path()));

    // The factory hands the editor a fake HTML editor. The QPointer turns null once the window is
    // deleted, which the waits after closing rely on.
    QPointer<frmTutorialEdit> editor =
        new frmTutorialEdit(app, book, host, [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); });
    ASSERT_TRUE(editor->load());
    editor->move(30, 20);
    editor->showWithImagingWindow();
    frmLEAD &lead = editor->imagingForm();
    EXPECT_TRUE(lead.isVisible());
    // QRect's bottom is its last row (top + height - 1), so the row just below the editor's frame
    // is bottomLeft() plus one.
    EXPECT_EQ(lead.frameGeometry().topLeft(), editor->frameGeometry().bottomLeft() + QPoint(0, 1));
    editor->move(70, 40);
    EXPECT_EQ(lead.frameGeometry().topLeft(), editor->frameGeometry().bottomLeft() + QPoint(0, 1));
    // The imaging window moved by the author takes the editor along.
    lead.move(100, 700);
    // Moving the imaging window to (100, 700) puts the editor's bottom edge on the row above 700.
    EXPECT_EQ(editor->frameGeometry().bottomLeft() + QPoint(0, 1), QPoint(100, 700));

    // Switches the display to 800 x 600, as a capture mode does, so the close has a mode to put
    // back.
    app.VidDisplay.lowRes = QStringLiteral("800");
    app.VidDisplay.ChangeToLow(0, reporter, app.LangTexts);
    ASSERT_EQ(display.inForce, (DisplayMode{800, 600, 24, 60}));
    QPointer<ArrowWindow> arrow = ShowFloatingArrow(OverlayContext{&app, nullptr});
    ASSERT_TRUE(arrow);

    // The window goes away from the event loop, not inside this call, hence the waits that follow.
    editor->mnuExit_Click();
    ASSERT_TRUE(test::waitUntil([&] { return !editor; }));
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(display.inForce, desktop);
    EXPECT_TRUE(app.VidDisplay.InInitialState);
    EXPECT_TRUE(test::waitUntil([&] { return OpenOverlays().isEmpty(); }));
    // On failure, prints every text the reporter received.
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

TEST(EditorWindow, DroppedPictureGivesThePageTheBookCopyrightTheFieldShows)
{
    EditorScene scene;
    auto &[dir, app, reporter, host] = scene;
    // Maps the id "cr1" to its text; the book stores only the id, and the field shows the text.
    app.CopyrightTexts.Add(QStringLiteral("cr1"), QStringLiteral("All rights reserved."));
    clsLab book(app);
    ASSERT_TRUE(test::placeTourBook(book, dir.path()));
    book.BookCopyright = QStringLiteral("cr1");
    QPointer<frmTutorialEdit> editor =
        new frmTutorialEdit(app, book, host, [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); });
    ASSERT_TRUE(editor->load());
    editor->showWithImagingWindow();
    auto *field = editor->findChild<QLineEdit *>(QStringLiteral("txtCopyright"));
    ASSERT_TRUE(field);
    ASSERT_EQ(field->text(), QStringLiteral("All rights reserved."));
    // Gives the page a different notice first, so the drop's effect on the page can be seen.
    ASSERT_TRUE(book.setCurrentCopyright(QStringLiteral("an older notice")));

    const QString dropped = dir.filePath(QStringLiteral("beach.png"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(dropped));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    frmLEAD &lead = editor->imagingForm();
    // The drag enters first: the application hands a drop only to the
    // window that took the drag.
    QDragEnterEvent enter(lead.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&lead, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(lead.rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&lead, &drop);
    ASSERT_TRUE(drop.isAccepted());

    // The page takes its title from the file's base name, without the extension.
    EXPECT_EQ(book.CurrentTitle(), QStringLiteral("beach"));
    EXPECT_EQ(book.CurrentCopyright(), field->text());
    editor->mnuExit_Click();
    ASSERT_TRUE(test::waitUntil([&] { return !editor; }));
}

TEST(EditorWindow, CloseArrivingWhileACommandRunsWaitsUntilItHasEnded)
{
    EditorScene scene;
    auto &[dir, app, reporter, host] = scene;
    clsLab book(app);
    ASSERT_TRUE(test::placeTourBook(book, dir.path()));
    FakeHtmlEditor *html = nullptr;
    // The window owns the fake; `html` is only a pointer for reaching it during the test.
    QPointer<frmTutorialEdit> editor = new frmTutorialEdit(app, book, host, [&html](QWidget *) {
        auto fake = std::make_unique<FakeHtmlEditor>();
        html = fake.get();
        return fake;
    });
    ASSERT_TRUE(editor->load());
    editor->showWithImagingWindow();
    html->html = QStringLiteral("<p>First page.</p>");

    // The close box, as the window manager's close would arrive while Next
    // waits for the editor's text.
    bool askedInside = true;
    bool closedInside = true;
    // The hook clears itself before closing, so it fires only on the first read of the editor's
    // text.
    html->duringRead = [&] {
        html->duringRead = nullptr;
        editor->close();
        // Records whether message 3147 was already reported at that moment, that is, inside Next.
        askedInside = reporter.contains(QStringLiteral("3147"));
        closedInside = host.closed > 0;
    };
    // The one answer the reporter gives to the question the close asks.
    reporter.answers = {true};
    editor->toolbar().buttonClick(QStringLiteral("next"));
    EXPECT_FALSE(askedInside);
    EXPECT_FALSE(closedInside);
    // Next ended normally and reached page 2, even though the close arrived while it ran.
    EXPECT_EQ(book.SlideIndex, 2);

    // Once Next has ended, the close goes on: the question, then the book is
    // written and the window closes.
    ASSERT_TRUE(test::waitUntil([&] { return !editor; }));
    EXPECT_TRUE(reporter.contains(QStringLiteral("3147")));
    EXPECT_EQ(host.closed, 1);
    // The book file holds the first page's text, so it was written after Next had read it.
    EXPECT_TRUE(test::readFile(book.labPath() + QStringLiteral("qframe.xml")).contains("First page."));
}

TEST(EditorWindow, BookThatDoesNotReadIsRefusedWithItsFileNamed)
{
    EditorScene scene;
    auto &[dir, app, reporter, host] = scene;
    clsLab book(app);
    ASSERT_TRUE(test::placeTourBook(book, dir.path()));
    const QString file = book.labPath() + QStringLiteral("qframe.xml");
    // Well-formed XML, but slideSeconds holds "x" and not a number.
    const QByteArray pages = "<quillframe><slideSeconds>x</slideSeconds><pages><page><title>One</title>"
                             "</page></pages></quillframe>";
    test::writeFile(file, pages);

    QPointer<frmTutorialEdit> editor =
        new frmTutorialEdit(app, book, host, [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); });
    // load() fails, then the window closes itself from the event loop; the host hears of the close
    // once.
    EXPECT_FALSE(editor->load());
    ASSERT_TRUE(test::waitUntil([&] { return !editor; }));
    EXPECT_EQ(host.closed, 1);
    ASSERT_EQ(reporter.messages.size(), 1) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.messages.first().text.contains(file));
    // The refused file is left byte for byte as it was.
    EXPECT_EQ(test::readFile(file), pages);
}

TEST(EditorWindow, BookIsLockedAgainstASecondEditorUntilTheFirstCloses)
{
    EditorScene scene;
    auto &[dir, app, reporter, host] = scene;
    // Two book objects placed on the same folder, so the second one stands for the same book
    // opened again.
    clsLab first(app), second(app);
    ASSERT_TRUE(test::placeTourBook(first, dir.path()));
    ASSERT_TRUE(test::placeTourBook(second, dir.path()));
    const auto open = [&](clsLab &book) {
        return QPointer<frmTutorialEdit>(
            new frmTutorialEdit(app, book, host, [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); }));
    };

    QPointer<frmTutorialEdit> editor = open(first);
    ASSERT_TRUE(editor->load());
    QPointer<frmTutorialEdit> refused = open(second);
    // While the first editor holds the book, the second load is refused, and only one message is
    // reported.
    EXPECT_FALSE(refused->load());
    ASSERT_TRUE(test::waitUntil([&] { return !refused; }));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages.first().text.contains(QStringLiteral("already open in an editor")))
        << reporter.messages.first().text.toStdString();

    editor->mnuExit_Click();
    ASSERT_TRUE(test::waitUntil([&] { return !editor; }));
    // Once the first editor has closed, the same book object opens without a message.
    QPointer<frmTutorialEdit> next = open(second);
    EXPECT_TRUE(next->load());
    next->mnuExit_Click();
    ASSERT_TRUE(test::waitUntil([&] { return !next; }));
    EXPECT_EQ(reporter.messages.size(), 1) << reporter.texts().join('\n').toStdString();
}
