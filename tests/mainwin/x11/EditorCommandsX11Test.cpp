// The page editor's commands in the real program on an X server with a
// window manager, driven through the X server as a user would (xdotool
// sends its keys and clicks through XTest): a burst of Next and a held
// Alt+N over an eight-page book, a text cleared before Finish, a double
// click on a dialog's OK, the close question of an editor that stays
// above all other windows, and Next onto a page whose picture carries texts
// built to take memory.
#include "book/clsLab.h"
#include "capture/IImagingWindow.h"
#include "capture/PictureSurface.h"
#include "core/AppState.h"
#include "core/windows/QtMessageReporter.h"
#include "editor/EditorToolbar.h"
#include "editor/IHtmlEditor.h"
#include "editor/frmTutorialEdit.h"
#include "mainwin/AppMain.h"
#include "mainwin/BookCommands.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "BuiltProgram.h"
#include "HostilePictures.h"
#include "OfflineMain.h"
#include "ProcessStatus.h"
#include "TestSupport.h"
#include "X11Waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/keysym.h>

#include <functional>
#include <iostream>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

const int kPages = 8;

QString pageText(int page)
{
    return QStringLiteral("<p>Text of page %1</p>").arg(page);
}

// Moves the pointer to the middle of `widget` and clicks `count` times.
bool clickInto(QWidget *widget, int count = 1)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                    QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("1")});
}

// The page editors that exist (shown or not).
QList<frmTutorialEdit *> editors()
{
    QList<frmTutorialEdit *> found;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *editor = qobject_cast<frmTutorialEdit *>(window))
            found << editor;
    return found;
}

// The windows the window manager stacks, bottom first.
QList<WId> stackingOrder()
{
    QProcess process;
    process.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    process.waitForFinished(10000);
    const QString output = QString::fromLatin1(process.readAllStandardOutput());
    QList<WId> order;
    const qsizetype hash = output.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return order;
    for (const QString &item : output.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        order << WId(item.trimmed().toULongLong(nullptr, 16));
    return order;
}

// Every page's stored text, the current page unchanged.
QStringList pageTexts(clsLab &book)
{
    const std::int16_t kept = book.SlideIndex;
    QStringList texts;
    for (int page = 1; page <= book.MaxCount(); ++page) {
        book.SlideIndex = std::int16_t(page);
        texts << book.CurrentText();
    }
    book.SlideIndex = kept;
    return texts;
}

// The program on a shelf that holds the eight-page book "Tour" (Tools,
// Office), started from a copy of the assembled program folder.
class ProgramX11 : public ::testing::Test {
protected:
    void start(MessageReporter &reporter)
    {
        home = std::make_unique<test::ScopedHome>(dir.filePath(QStringLiteral("home")));
        ASSERT_TRUE(test::copyBuiltProgramFolder(dir.path()));
        shelf = dir.filePath(QStringLiteral("bookshelf_files_lib/quillframe default"));
        test::writeTestConfig(dir.path(), QStringLiteral("Samples"), shelf,
                              "<setting><key>captureAlwaysOnTop</key><value>True</value></setting>");
        writeBook();

        app.reporter = &reporter;
        app.ProgramFolder = dir.path();
        form = test::MainOffline(app);
        ASSERT_TRUE(form);
        form->raise();
        form->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return form->isActiveWindow(); }, 10000));
    }

    void writeBook()
    {
        AppState writer;
        clsLab book(writer);
        placeTour(book);
        ASSERT_TRUE(QDir().mkpath(book.labPath()));
        for (int page = 1; page <= kPages; ++page) {
            book.GoToSlide(std::int16_t(page));
            book.setCurrentText(pageText(page));
            book.setCurrentTitle(QStringLiteral("Page %1").arg(page));
        }
        ASSERT_TRUE(book.LabToXMLFile().ok());
    }

    // Points `book` at "Tour" on the shelf.
    void placeTour(clsLab &book) const
    {
        book.TopDir = shelf + QLatin1Char('/');
        book.LabType = QStringLiteral("Tools");
        book.LabCategory = QStringLiteral("Office");
        book.CurrentFormat = QStringLiteral("Book");
        book.LabName = QStringLiteral("Tour");
    }

    bool select(const QString &text)
    {
        ShelfTree &tree = form->shelfTree();
        for (const ShelfNode &node : tree.nodes()) {
            if (node.text() == text) {
                tree.selectNode(node);
                return true;
            }
        }
        return false;
    }

    // Opens "Tour" straight in the editor and gives its page the focus.
    frmTutorialEdit *openTour()
    {
        if (!select(QStringLiteral("Tour")))
            return nullptr;
        form->books().mnuEdit2_Click();
        frmTutorialEdit *editor = form->books().editor();
        if (!editor || !waitUntil([&] { return editor->isVisible(); }))
            return nullptr;
        QWidget *page = editor->htmlEditor().widget();
        editor->raise();
        editor->activateWindow();
        // A click in the page gives it the keyboard under any window manager,
        // once the toolkit knows where the window manager put the window.
        if (!waitUntil([&] { return test::placeKnown(editor); }, 10000) || !clickInto(page) ||
            !waitUntil([&] { return page->window()->isActiveWindow() && QApplication::focusWidget() &&
                                    page->isAncestorOf(QApplication::focusWidget()); },
                       10000))
            return nullptr;
        return editor;
    }

    void closeEditors()
    {
        for (frmTutorialEdit *editor : editors())
            editor->mnuExit_Click();
        waitUntil([] { return editors().isEmpty(); }, 10000);
    }

    void TearDown() override
    {
        if (form) {
            closeEditors();
            form->close();
            waitUntil([&] { return !form; }, 10000);
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<test::ScopedHome> home;
    QString shelf;
    test::RecordingReporter reporter;
    QtMessageReporter boxes{QStringLiteral("Quillframe Maker")};
    AppState app;
    QPointer<frmMain> form;
    test::LastKey lastKey;
};

} // namespace

TEST_F(ProgramX11, BurstOfNextAndHeldNextKeepEveryPagesText)
{
    start(reporter);
    QPointer<frmTutorialEdit> editor = openTour();
    ASSERT_TRUE(editor) << reporter.texts().join('\n').toStdString();
    clsLab &book = *editor->CurrentLab();
    ASSERT_EQ(book.MaxCount(), kPages);
    ASSERT_EQ(book.SlideIndex, 1);
    QStringList expected;
    for (int page = 1; page <= kPages; ++page)
        expected << pageText(page);
    ASSERT_EQ(pageTexts(book), expected);
    const auto idle = [&] { return !editor->toolbar().isCommandRunning(); };

    // Four quick Alt+N: four moves, one after the other.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("25"), QStringLiteral("alt+n"),
                         QStringLiteral("alt+n"), QStringLiteral("alt+n"), QStringLiteral("alt+n")}));
    ASSERT_TRUE(waitUntil([&] { return book.SlideIndex == 5 && idle(); })) << "on page " << book.SlideIndex;
    EXPECT_EQ(pageTexts(book), expected);
    // Read from the page, which a loaded machine can keep from answering a
    // while.
    std::optional<QString> shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = editor->htmlEditor().getHtml();
        return shown && shown->contains(QStringLiteral("Text of page 5"));
    })) << shown.value_or(QString()).toStdString();

    // Alt+N held down until the X server has repeated it more often than
    // the pages left: the key moves over the book's pages and stops on the
    // last one; a held key appends no page. Settled once the program has
    // taken in every press and the last command has ended.
    test::PressCounter counter(XK_n);
    ASSERT_TRUE(test::holdKey(QStringLiteral("alt+n"), counter, 2 * kPages))
        << "the X server did not repeat the held key: " << counter.presses << " presses";
    ASSERT_TRUE(lastKey.pressAndWait(idle));
    EXPECT_EQ(book.SlideIndex, kPages) << "the held key stopped early or appended pages";
    EXPECT_EQ(pageTexts(book), expected);
    EXPECT_FALSE(reporter.contains(QStringLiteral("errread"))) << reporter.texts().join('\n').toStdString();
}

TEST_F(ProgramX11, TextClearedBeforeFinishIsPublishedEmpty)
{
    start(reporter);
    QPointer<frmTutorialEdit> editor = openTour();
    ASSERT_TRUE(editor) << reporter.texts().join('\n').toStdString();
    ASSERT_TRUE(editor->htmlEditor().isReady()) << reporter.texts().join('\n').toStdString();
    clsLab &book = *editor->CurrentLab();
    const QString bookFile = book.labPath() + QStringLiteral("qframe.xml");

    // Next, everything selected and deleted, Finish.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+n")}));
    ASSERT_TRUE(waitUntil([&] { return book.SlideIndex == 2 && !editor->toolbar().isCommandRunning(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("ctrl+a"),
                         QStringLiteral("Delete")}));
    // Asked again until the page answers: one ask alone may wait as long as
    // the program's own wait for an answer.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<QString> shown = editor->htmlEditor().getHtml();
        return shown && !shown->contains(QStringLiteral("page 2"));
    }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+f")}));
    ASSERT_TRUE(waitUntil([&] { return !editor; }, 60000)) << reporter.texts().join('\n').toStdString();

    const QByteArray saved = test::readFile(bookFile);
    EXPECT_FALSE(saved.contains("Text of page 2")) << "the cleared text came back";
    EXPECT_TRUE(saved.contains("Text of page 1"));
    EXPECT_TRUE(saved.contains("Text of page 3"));
    EXPECT_FALSE(reporter.contains(QStringLiteral("errread"))) << reporter.texts().join('\n').toStdString();
}

TEST_F(ProgramX11, DoubleClickOnADialogsOkOpensOneEditor)
{
    // The book-properties dialog and the new-book dialog: the second click
    // arrives while the editor loads.
    struct Case {
        const char *dialog;
        const char *ok;
        const char *node;
        std::function<void(BookCommands &)> command;
        std::function<void(QWidget *)> fill;
    };
    const Case cases[] = {
        {"frmEdit", "Command1", "Tour", [](BookCommands &books) { books.mnuEdit_Click(); }, [](QWidget *) {}},
        {"frmNewLab", "Command1_0", "Samples", [](BookCommands &books) { books.mnuNewTutorial_Click(); },
         [](QWidget *dialog) {
             dialog->findChild<QComboBox *>(QStringLiteral("cboType"))->setEditText(QStringLiteral("Tools"));
             dialog->findChild<QComboBox *>(QStringLiteral("cboCategory"))->setEditText(QStringLiteral("Garden"));
             dialog->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("Walk"));
             dialog->findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("Ann"));
         }},
    };
    start(reporter);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        ASSERT_TRUE(select(QLatin1String(c.node)));
        bool clicked = false;
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || dialog->objectName() != QLatin1String(c.dialog) || !dialog->isActiveWindow())
                return;
            clicker.stop();
            c.fill(dialog);
            auto *ok = dialog->findChild<QPushButton *>(QLatin1String(c.ok));
            clicked = ok && clickInto(ok, 2);
            if (!clicked)
                static_cast<QDialog *>(dialog)->reject();
        });
        clicker.start(50);
        QTimer::singleShot(0, form, [&] { c.command(form->books()); });
        ASSERT_TRUE(waitUntil([&] {
            frmTutorialEdit *editor = form->books().editor();
            return clicked && editor && editor->isVisible() && !QApplication::activeModalWidget();
        })) << reporter.texts().join('\n').toStdString();
        // Once the program has taken in every click (and a key pressed after
        // them), whatever the second click reached has acted.
        ASSERT_TRUE(lastKey.pressAndWait([] { return !QApplication::activeModalWidget(); }));
        EXPECT_EQ(editors().size(), 1);
        closeEditors();
        ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    }
}

TEST_F(ProgramX11, CloseQuestionStandsAboveTheEditorAndTakesAClick)
{
    start(boxes);
    boxes.setParentWindow(form);
    ASSERT_TRUE(app.VidDisplay.AlwaysOnTop);
    ASSERT_TRUE(select(QStringLiteral("Tour")));

    // The book-properties dialog opens the editor and hides the main window.
    QTimer okPresser;
    QObject::connect(&okPresser, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QLatin1String("frmEdit"))
            return;
        okPresser.stop();
        dialog->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    });
    okPresser.start(50);
    QTimer::singleShot(0, form, [&] { form->books().mnuEdit_Click(); });
    QPointer<frmTutorialEdit> editor;
    ASSERT_TRUE(waitUntil([&] {
        editor = form->books().editor();
        return editor && editor->isVisible() && !form->isVisible();
    }));
    // Over the middle of the screen, where a box of the hidden main window
    // would stand.
    editor->move(240, 150);
    editor->raise();
    editor->activateWindow();
    const QPoint centre = editor->screen()->geometry().center();
    ASSERT_TRUE(waitUntil([&] { return editor->isActiveWindow() && editor->frameGeometry().contains(centre); }, 10000))
        << editor->isActiveWindow() << " " << editor->frameGeometry().x() << "," << editor->frameGeometry().y();
    clsLab &book = *editor->CurrentLab();
    const QString bookFile = book.labPath() + QStringLiteral("qframe.xml");
    const QString typed = QStringLiteral("Typed before the close box");
    ASSERT_TRUE(editor->htmlEditor().setHtml(QStringLiteral("<p>%1</p>").arg(typed)));

    // The question: found, checked, answered by a click on its OK; a box
    // that the click did not reach is given up after a while.
    bool above = false;
    bool focused = false;
    bool clicked = false;
    QString problem = QStringLiteral("no question was shown");
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QMessageBox *box = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<QMessageBox *>(window); candidate && candidate->isVisible())
                box = candidate;
        if (!box)
            return;
        answerer.stop();
        problem.clear();
        const QPointer<QMessageBox> shown(box);
        focused = waitUntil([&] { return shown && QApplication::activeWindow() == shown; }, 5000);
        above = waitUntil([&] {
            const QList<WId> order = stackingOrder();
            return shown && order.contains(shown->winId()) && order.contains(editor->winId()) &&
                   order.indexOf(shown->winId()) > order.indexOf(editor->winId());
        }, 5000);
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        clicked = ok && clickInto(ok);
        if (!waitUntil([&] { return !shown || !shown->isVisible(); }, 5000)) {
            problem = QStringLiteral("the click did not answer the question");
            if (shown)
                shown->reject();
        }
    });
    answerer.start(50);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
    EXPECT_TRUE(waitUntil([&] { return !editor; }, 30000)) << problem.toStdString();
    answerer.stop();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(above);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(test::readFile(bookFile).contains(typed.toUtf8()));
}

TEST_F(ProgramX11, TypingAfterACaptureOrNextGoesIntoTheFieldThatHadIt)
{
    start(reporter);
    QPointer<frmTutorialEdit> editor = openTour();
    ASSERT_TRUE(editor) << reporter.texts().join('\n').toStdString();
    clsLab &book = *editor->CurrentLab();
    const QString bookFile = book.labPath() + QStringLiteral("qframe.xml");
    auto *title = editor->findChild<QLineEdit *>(QStringLiteral("txtTitle"));
    QWidget *text = editor->htmlEditor().widget();
    ASSERT_TRUE(title && text);
    const auto typedInto = [&](QWidget *field, const QString &word) {
        if (field == title)
            return title->text().contains(word);
        const std::optional<QString> shown = editor->htmlEditor().getHtml();
        return shown && shown->contains(word);
    };

    // In the title, then in the page's text: a word typed where the author
    // clicked, one after a capture (which moves on) and one after Next, each
    // typed as soon as the keyboard is back with the editor.
    struct Step {
        const char *keys;
        const char *word;
        int page;
    };
    for (QWidget *field : {static_cast<QWidget *>(title), text}) {
        const bool inTitle = field == title;
        SCOPED_TRACE(inTitle ? "title" : "text");
        const int first = book.SlideIndex;
        ASSERT_TRUE(clickInto(field));
        const Step steps[] = {{nullptr, inTitle ? "qwa" : "qwd", first},
                              {"ctrl+F11", inTitle ? "qwb" : "qwe", first + 1},
                              {"alt+n", inTitle ? "qwc" : "qwf", first + 2}};
        for (const Step &step : steps) {
            SCOPED_TRACE(step.word);
            if (step.keys) {
                ASSERT_TRUE(xdotool({QStringLiteral("key"), QLatin1String(step.keys)}));
            }
            ASSERT_TRUE(waitUntil([&] {
                return book.SlideIndex == step.page && !editor->toolbar().isCommandRunning() &&
                       !editor->toolbar().hasWaitingPresses() && test::serverFocusIn(editor);
            })) << "the editor did not come back with the keyboard on page "
                << step.page << ", on page " << book.SlideIndex << ": "
                << reporter.texts().join('\n').toStdString();
            ASSERT_TRUE(xdotool({QStringLiteral("type"), QLatin1String(step.word)}));
            EXPECT_TRUE(
                waitUntil([&] { return typedInto(field, QLatin1String(step.word)); }, 10000))
                << "the word did not reach the field";
        }
    }
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+f")}));
    ASSERT_TRUE(waitUntil([&] { return !editor; }, 60000))
        << reporter.texts().join('\n').toStdString();

    // Read back from the saved book: each word in its page's field only.
    AppState readerState;
    clsLab saved(readerState);
    placeTour(saved);
    ASSERT_EQ(saved.labPath() + QStringLiteral("qframe.xml"), bookFile);
    ASSERT_TRUE(saved.readLabFile().ok());
    const struct {
        int page;
        const char *word;
        bool inTitle;
    } expected[] = {{1, "qwa", true},  {2, "qwb", true},  {3, "qwc", true},
                    {3, "qwd", false}, {4, "qwe", false}, {5, "qwf", false}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.word);
        saved.GoToSlide(std::int16_t(e.page));
        const QString word = QLatin1String(e.word);
        EXPECT_EQ(saved.CurrentTitle().contains(word), e.inTitle)
            << saved.CurrentTitle().toStdString();
        EXPECT_EQ(saved.CurrentText().contains(word), !e.inTitle)
            << saved.CurrentText().toStdString();
    }
    EXPECT_FALSE(reporter.contains(QStringLiteral("errread")))
        << reporter.texts().join('\n').toStdString();
}

// Next, pressed through the X server, onto a page whose picture is a valid
// 64 x 64 PNG carrying 24 compressed texts that each inflate to almost
// 8 MB. The picture is read on the editor window's thread: the editor
// reaches the page and shows the picture, this process's peak memory rises
// by a small part of what the texts would take, and what the author then
// types into the page is in the saved book.
TEST_F(ProgramX11, NextOntoAPictureWithHugeTextsShowsItAndKeepsTheTypedText)
{
    constexpr int kTexts = 24;
    constexpr qint64 kTextsMb = kTexts * 8;
    start(reporter);
    {
        AppState writer;
        clsLab book(writer);
        placeTour(book);
        ASSERT_TRUE(book.readLabFile().ok());
        test::writePictureFile(book.labPath() + QStringLiteral("pic02.png"),
                               test::pngWithTexts(kTexts));
        book.GoToSlide(2);
        ASSERT_TRUE(book.setCurrentPic(QStringLiteral("pic02.png")).ok());
        ASSERT_TRUE(book.LabToXMLFile().ok());
    }
    QPointer<frmTutorialEdit> editor = openTour();
    ASSERT_TRUE(editor) << reporter.texts().join('\n').toStdString();
    clsLab &book = *editor->CurrentLab();
    const QString bookFile = book.labPath() + QStringLiteral("qframe.xml");
    ASSERT_EQ(book.SlideIndex, 1);
    const PictureSurface &shown = editor->imagingWindow().LEAD1();
    ASSERT_FALSE(shown.hasPicture());

    ASSERT_TRUE(test::resetPeakMemory()) << "the kernel does not let this process reset its peak";
    const qint64 before = test::processStatusKb("VmRSS:") >> 10;
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+n")}));
    ASSERT_TRUE(waitUntil([&] {
        return book.SlideIndex == 2 && !editor->toolbar().isCommandRunning() &&
               !editor->toolbar().hasWaitingPresses() && test::serverFocusIn(editor);
    })) << "on page " << book.SlideIndex << ": " << reporter.texts().join('\n').toStdString();
    const qint64 rise = (test::processStatusKb("VmHWM:") >> 10) - before;
    EXPECT_EQ(shown.size(), QSize(64, 64)) << reporter.texts().join('\n').toStdString();
    EXPECT_LT(rise, kTextsMb / 4) << "the texts would take " << kTextsMb << " MB";
    std::cout << "peak rise on Next: " << rise << " MB (texts " << kTextsMb << " MB)" << std::endl;

    // The keyboard is back in the page's text, where the author clicked.
    const QString typed = QStringLiteral("qwtexts");
    ASSERT_TRUE(xdotool({QStringLiteral("type"), typed}));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<QString> html = editor->htmlEditor().getHtml();
        return html && html->contains(typed);
    })) << "the typed text did not reach the page";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+f")}));
    ASSERT_TRUE(waitUntil([&] { return !editor; }, 60000))
        << reporter.texts().join('\n').toStdString();

    AppState readerState;
    clsLab saved(readerState);
    placeTour(saved);
    ASSERT_EQ(saved.labPath() + QStringLiteral("qframe.xml"), bookFile);
    ASSERT_TRUE(saved.readLabFile().ok());
    saved.GoToSlide(2);
    EXPECT_TRUE(saved.CurrentText().contains(typed)) << saved.CurrentText().toStdString();
    EXPECT_TRUE(saved.CurrentText().contains(QStringLiteral("Text of page 2")))
        << saved.CurrentText().toStdString();
    EXPECT_EQ(saved.CurrentPic(), QStringLiteral("pic02.png"));
    EXPECT_FALSE(reporter.contains(QStringLiteral("errread")))
        << reporter.texts().join('\n').toStdString();
}
