// The real main window on an X server: Ctrl+F searches the sample book and
// a double-click on the hit shows its page; the book printed to a PDF file
// through the printer dialog's "Print to file"; Cancel in the progress
// window stops after the page being printed.
#include "core/AppState.h"
#include "core/windows/frmSearchResults.h"
#include "mainwin/AppMain.h"
#include "mainwin/DialogCommands.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/MainMenus.h"
#include "mainwin/SearchCommand.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "BuiltProgram.h"
#include "OfflineMain.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace qfm;
using qfm::test::waitUntil;

namespace {

// Path of the sample book under the shelf folder; joined with the shelf, it finds the folder whose
// slide04.htm proves the copied templates hold the whole book.
const char *const kBook = "Sample Topic/Sample Subtopic/Books/Sample Quillframe";

// Delivers a press and a release straight to `target` through sendEvent, so the keys skip the
// window system and reach the widget whether or not it has the focus.
void key(QWidget *target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void doubleClick(QTreeWidget *list, QTreeWidgetItem *item)
{
    // Item views take mouse events on their viewport, so the point is the item's centre in
    // viewport coordinates and the events go there.
    const QPoint at = list->visualItemRect(item).center();
    const QPoint global = list->viewport()->mapToGlobal(at);
    // Qt's order for a real double-click is press, release, double-click, release; without the
    // first pair the view never sees a plain click before the double one.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // A release leaves no button held, so it carries NoButton as the held buttons; the other
        // events carry LeftButton.
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    }
}

QString pdfText(const QString &file)
{
    QProcess process;
    // With "-" as the output file, pdftotext writes the text to standard output. If the tool is
    // missing or takes over 60 seconds, whatever output exists is returned, possibly empty, so the
    // text checks fail instead of hanging.
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfinfoPages(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {file});
    process.waitForFinished(60000);
    // pdfinfo prints a line like "Pages:          6"; mid(6) drops the six characters of "Pages:",
    // leaving 6 after trimming.
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    // Without a "Pages:" line, as for a missing file, the result is -1 and never matches a real
    // count.
    return -1;
}

// Answers the printer dialog as a user would: "Print to file" with a file
// name and, when asked, a page range.
void answerPrintDialog(const QString &file, int from = 0, int to = 0)
{
    // The printer dialog is modal and runs its own event loop, so only a timer firing inside that
    // loop can answer it; it lives on the heap because this function returns before the dialog
    // opens.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, file, from, to] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        // Until the printer dialog is the active modal widget, each 50 ms tick does nothing.
        if (!dialog)
            return;
        timer->stop();
        // deleteLater, because the timer is still running this slot.
        timer->deleteLater();
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        // There is no break, so of several entries with "PDF" in their name the last one is
        // chosen.
        if (printers)
            for (int i = 0; i < printers->count(); ++i)
                if (printers->itemText(i).contains(QLatin1String("PDF")))
                    printers->setCurrentIndex(i);
        // Each control is looked up by its object name; one that is not found is skipped, and the
        // dialog is still accepted.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
            name->setText(file);
        // The default `from` of 0 leaves the range alone, so the whole book prints.
        if (from > 0) {
            if (auto *range = dialog->findChild<QRadioButton *>(QStringLiteral("printRange")))
                range->setChecked(true);
            if (auto *first = dialog->findChild<QSpinBox *>(QStringLiteral("from")))
                first->setValue(from);
            if (auto *last = dialog->findChild<QSpinBox *>(QStringLiteral("to")))
                last->setValue(to);
        }
        // Accepting returns the print command's dialog call, and printing goes on with these
        // settings.
        dialog->accept();
    });
    timer->start(50);
}

} // namespace

TEST(SearchAndPrintX11, CtrlFFindsTheSampleBookAndItPrintsToAPdfFile)
{
    QTemporaryDir dir;
    const qfm::test::ScopedHome home(dir.filePath(QStringLiteral("home")));
    ASSERT_TRUE(qfm::test::copyBuiltTemplates(dir.path()));
    const QString shelf = dir.filePath(QStringLiteral("bookshelf_files_lib/quillframe default"));
    const QString bookFolder = FileSys::join(shelf, QLatin1String(kBook));
    // Checked before anything else relies on the copied templates.
    ASSERT_TRUE(QFile::exists(bookFolder + QStringLiteral("/slide04.htm")));
    qfm::test::writeTestConfig(dir.path(), QStringLiteral("Samples"), shelf);

    AppState app;
    qfm::test::RecordingReporter reporter;
    app.reporter = &reporter;
    app.ProgramFolder = dir.path();
    QPointer<frmMain> form = test::MainOffline(app);
    ASSERT_TRUE(form);
    form->activateWindow();
    // The result is not asserted: the test goes on even if the window never becomes active.
    waitUntil([&] { return form->isActiveWindow(); }, 10000);

    // Ctrl+F, a word of the sample book's second page, Enter.
    QString searched;
    // The search dialog is modal, so the Ctrl+F below may not return until it closes; this timer,
    // firing inside the dialog's loop, types the words and presses Enter.
    QTimer typer;
    QObject::connect(&typer, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QLatin1String("frmSearch"))
            return;
        typer.stop();
        auto *text = dialog->findChild<QLineEdit *>(QStringLiteral("txtSearch"));
        text->setText(QStringLiteral("numbered markers"));
        searched = text->text();
        key(text, Qt::Key_Return);
    });
    typer.start(50);
    // The key goes where a user's key would arrive, to the focused widget, and to the form itself
    // when nothing has the focus.
    key(form->focusWidget() ? form->focusWidget() : form.data(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] {
        frmSearchResults *results = form->dialogCommands().search().resultsWindow();
        return results && results->isVisible();
    })) << "Ctrl+F showed no results";
    typer.stop();
    EXPECT_EQ(searched, QStringLiteral("numbered markers"));
    QTreeWidget *list = form->dialogCommands().search().resultsWindow()->list();
    // A single hit: column 0 names the book and column 4 holds "2", the page the words are on,
    // which the double-click below must open as slide02.htm.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Sample Quillframe"));
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("2"));
    doubleClick(list, list->topLevelItem(0));
    EXPECT_TRUE(waitUntil([&] {
        return !form->browser().busy() && form->browser().address().path().endsWith(QStringLiteral("/slide02.htm"));
    })) << form->browser().address().toString().toStdString();
    form->dialogCommands().search().resultsWindow()->close();

    // Print the book, title and contents pages included, to a PDF file.
    ShelfTree &tree = form->shelfTree();
    ShelfNode book;
    // Of several nodes with this text the last wins; `book` stays empty, and the assert fails,
    // when none matches.
    for (const ShelfNode &node : tree.nodes())
        if (node.text() == QLatin1String("Sample Quillframe"))
            book = node;
    ASSERT_TRUE(book);
    tree.selectNode(book);
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    answerPrintDialog(pdf);
    // The print command opens the dialog answered above and returns only after the job ends, so
    // the PDF is complete when its pages are counted.
    form->menus().item(QStringLiteral("mnuPrint"))->trigger();
    // Six pages: the title and contents pages plus the book's four slides. The reporter's texts
    // are shown on failure.
    EXPECT_EQ(pdfinfoPages(pdf), 6) << reporter.texts().join('\n').toStdString();
    const QString text = pdfText(pdf);
    for (const char *expected : {"four-page tour", "Every book begins", "steps aside", "one idea per page",
                                 "straight from the disk"})
        EXPECT_TRUE(text.contains(QLatin1String(expected), Qt::CaseInsensitive)) << expected;

    // Cancel while the second slide prints: nothing after it.
    reporter.answers = {false};
    QString statusAtCancel;
    bool upAfterCancel = false;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QLatin1String("frmPrint") || !window->isVisible())
                continue;
            auto *status = window->findChild<QLabel *>(QStringLiteral("Label1"));
            // The trailing space keeps "slide 2" from also matching a status such as "slide 20".
            if (status && status->text().contains(QLatin1String("slide 2 "))) {
                statusAtCancel = status->text();
                canceller.stop();
                window->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
                // The slide in hand still prints: the window stays and holds
                // the input until the job has stopped.
                upAfterCancel = window->isVisible();
            }
        }
    });
    // Polls every 5 ms so that the status is caught while the second slide is still printing.
    canceller.start(5);
    const QString cancelled = dir.filePath(QStringLiteral("cancelled.pdf"));
    answerPrintDialog(cancelled);
    form->menus().item(QStringLiteral("mnuPrint"))->trigger();
    // Stopped here too, in case the cancel was never reached.
    canceller.stop();
    EXPECT_EQ(statusAtCancel, QStringLiteral("Status: Printing slide 2 of 4"));
    EXPECT_TRUE(upAfterCancel) << "the window went while the job printed on";
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->objectName() == QLatin1String("frmPrint") && window->isVisible())
            << "the job's end leaves no print window";
    // Two pages: the slide finished before Cancel and the one in hand when it came.
    EXPECT_EQ(pdfinfoPages(cancelled), 2);
    const QString slides = pdfText(cancelled);
    EXPECT_TRUE(slides.contains(QLatin1String("steps aside")));
    EXPECT_FALSE(slides.contains(QLatin1String("four-page tour"))) << "no title page";
    EXPECT_FALSE(slides.contains(QLatin1String("one idea per page"))) << "nothing after the cancel";

    form->close();
    // Lets the events from the close run before `app`, the reporter and the temporary folder go
    // out of scope.
    QCoreApplication::processEvents();
}
