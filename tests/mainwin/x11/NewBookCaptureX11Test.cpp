// A new book from start to finish in the real program on an X server with a
// window manager, driven through the X server as a user would (xdotool sends
// its keys and clicks through XTest): Ctrl+N, the new-book dialog, the page
// editor with its imaging window, Ctrl+F11 while another program's window
// has the focus, typed page text and title, Next, a second capture, Finish.
#include "book/clsLab.h"
#include "capture/frmLEAD.h"
#include "core/Twips.h"
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/IHtmlEditor.h"
#include "editor/frmTutorialEdit.h"
#include "mainwin/AppMain.h"
#include "mainwin/BookCommands.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "BuiltProgram.h"
#include "NewBookDialog.h"
#include "OfflineMain.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

// Gives `widget` the keyboard focus in its active window and types `text`
// through the X server, then waits until the keys have arrived (they wait
// in our queue while xdotool runs); the empty text, or what went wrong.
QString typeInto(QWidget *widget, const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(widget);
    QWidget *window = widget->window();
    window->raise();
    window->activateWindow();
    if (!waitUntil([&] { return window->isActiveWindow(); }, 10000))
        return QStringLiteral("%1 is not the active window").arg(window->objectName());
    widget->setFocus(Qt::OtherFocusReason);
    if (!waitUntil([&] { return widget->hasFocus(); }, 5000))
        return QStringLiteral("%1 has no focus").arg(widget->objectName());
    if (!xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}))
        return QStringLiteral("xdotool type failed");
    if (edit && !waitUntil([&] { return edit->text() == text; }, 10000))
        return QStringLiteral("%1 holds \"%2\"").arg(widget->objectName(), edit->text());
    return {};
}

// Clicks the middle of `widget` through the X server.
bool clickInto(QWidget *widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

TEST(NewBookCaptureX11, NewBookWithTwoCapturedPagesIsWrittenPublishedAndShownInTheTree)
{
    QTemporaryDir dir;
    const test::ScopedHome home(dir.filePath(QStringLiteral("home")));
    // The assembled program folder, without the program itself and any
    // configuration of earlier runs.
    ASSERT_TRUE(test::copyBuiltProgramFolder(dir.path()));
    const QString shelf = dir.filePath(QStringLiteral("bookshelf_files_lib/quillframe default"));
    test::writeTestConfig(dir.path(), QStringLiteral("Samples"), shelf);

    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    app.ProgramFolder = dir.path();
    QPointer<frmMain> form = test::MainOffline(app);
    ASSERT_TRUE(form);
    ShelfTree &tree = form->shelfTree();
    for (const ShelfNode &node : tree.nodes())
        if (node.text() == QLatin1String("Samples"))
            tree.selectNode(node);
    form->raise();
    form->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return form->isActiveWindow(); }, 10000));

    // Ctrl+N; the dialog is filled in by typing while it runs modally.
    test::NewBookDialogFiller filler(
        {QStringLiteral("Samples"), QStringLiteral("Tools"), QStringLiteral("Office"),
         QStringLiteral("Tour"), QStringLiteral("Ann")},
        [](QLineEdit *field, const QString &text) { return typeInto(field, text); });
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")}));
    QPointer<frmTutorialEdit> editor;
    ASSERT_TRUE(waitUntil([&] {
        editor = form->books().editor();
        return editor && editor->isVisible() && editor->imagingForm().isVisible();
    })) << filler.problem.toStdString() << reporter.texts().join('\n').toStdString();
    ASSERT_TRUE(filler.filled);
    EXPECT_FALSE(form->isVisible());
    clsLab &book = *editor->CurrentLab();
    const QString bookFolder = FileSys::join(shelf, QStringLiteral("Tools/Office/Books/Tour"));
    ASSERT_EQ(QDir(book.labPath()).canonicalPath(), QDir(bookFolder).canonicalPath());
    // The imaging window stands below the editor.
    EXPECT_EQ(editor->imagingForm().frameGeometry().top(), editor->frameGeometry().bottom() + 1);
    // Without a change of display the imaging window is 3000 twips high.
    EXPECT_EQ(editor->imagingForm().height(), 3000 / kTwipsPerPixel);
    // Captures stay on their page.
    editor->toolbar().menuItemClick(QStringLiteral("screenshot"), QStringLiteral("opt_snext"), 0);
    ASSERT_FALSE(app.OptSnapNext);

    // Another program's window has the focus when Ctrl+F11 is pressed.
    QProcess other;
    other.start(QStringLiteral("xmessage"),
                {QStringLiteral("-geometry"), QStringLiteral("+900+700"), QStringLiteral("Another program")});
    ASSERT_TRUE(other.waitForStarted());
    const auto capture = [&](const QString &picture) {
        const bool focused = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--class"), QStringLiteral("Xmessage"),
                                      QStringLiteral("windowactivate"), QStringLiteral("--sync")});
        EXPECT_TRUE(focused);
        EXPECT_TRUE(waitUntil([] { return QApplication::activeWindow() == nullptr; }, 10000));
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F11")}));
        return waitUntil([&] {
            return QFile::exists(FileSys::join(bookFolder, picture)) && editor->isVisible() &&
                   editor->imagingForm().isVisible();
        });
    };
    const auto typePage = [&](const QString &text, const QString &title) {
        QWidget *page = editor->htmlEditor().widget();
        editor->raise();
        editor->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return editor->isActiveWindow(); }, 10000));
        EXPECT_TRUE(clickInto(page));
        EXPECT_TRUE(waitUntil([&] { return page->window()->isActiveWindow(); }, 10000));
        EXPECT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}));
        QString seen;
        EXPECT_TRUE(waitUntil([&] {
            const std::optional<QString> html = editor->htmlEditor().getHtml();
            seen = html.value_or(QStringLiteral("(no answer)"));
            return html && html->contains(text);
        })) << "the editor page did not take the typed text: " << seen.toStdString();
        auto *titleField = editor->findChild<QLineEdit *>(QStringLiteral("txtTitle"));
        titleField->clear();
        EXPECT_EQ(typeInto(titleField, title), QString());
        EXPECT_TRUE(waitUntil([&] { return titleField->text() == title; }));
    };

    ASSERT_TRUE(capture(QStringLiteral("pic01.png"))) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(book.CurrentPic(), QStringLiteral("pic01.png"));
    EXPECT_TRUE(QFile::exists(FileSys::join(bookFolder, QStringLiteral("thumbnails/pic01.png"))));
    EXPECT_EQ(editor->imagingWindow().LEAD1().size().isEmpty(), false);
    typePage(QStringLiteral("Open the Tools menu"), QStringLiteral("The first step"));

    editor->toolbar().buttonClick(QStringLiteral("next"));
    ASSERT_EQ(book.SlideIndex, 2);
    typePage(QStringLiteral("Choose Office settings"), QStringLiteral("The second step"));
    ASSERT_TRUE(capture(QStringLiteral("pic02.png"))) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(book.SlideIndex, 2);
    other.kill();
    other.waitForFinished();

    editor->toolbar().buttonClick(QStringLiteral("finish"));
    ASSERT_TRUE(waitUntil([&] { return !editor && form->isVisible(); }))
        << reporter.texts().join('\n').toStdString();

    QFile xml(FileSys::join(bookFolder, QStringLiteral("qframe.xml")));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(xml.readAll());
    for (const char *expected : {"Open the Tools menu", "The first step", "pic01.png", "Choose Office settings",
                                 "The second step", "pic02.png"})
        EXPECT_TRUE(written.contains(QLatin1String(expected))) << expected;
    EXPECT_LT(written.indexOf(QStringLiteral("The first step")), written.indexOf(QStringLiteral("The second step")));
    EXPECT_TRUE(QFile::exists(FileSys::join(bookFolder, QStringLiteral("slide01.htm"))));
    EXPECT_TRUE(QFile::exists(FileSys::join(bookFolder, QStringLiteral("slide02.htm"))));
    bool inTree = false;
    for (const ShelfNode &node : tree.nodes())
        if (node.text() == QLatin1String("Tour") && node.parent() && node.parent().parent() &&
            node.parent().parent().text() == QLatin1String("Office"))
            inTree = true;
    EXPECT_TRUE(inTree);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    form->close();
    waitUntil([&] { return !form; }, 10000);
}
