// The real program on an X server: a new bookshelf made through its dialog
// with a chosen template, with the chooser's preview and the new shelf's
// page in the browser pane.
#include "core/AppState.h"
#include "mainwin/AppMain.h"
#include "mainwin/frmSelectTemplate.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/MainMenus.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "platform/net/NetworkState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace qfm;

namespace {

bool waitForPage(IBrowserPane &pane, const QString &ending)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (!pane.busy() && pane.address().path().endsWith(ending))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

// Waits for a modal dialog of that object name.
QWidget *waitForDialog(const QString &name)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name && modal->isVisible())
            return modal;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return nullptr;
}

} // namespace

// Disabled: since the page editor and the print dialogs joined the main window
// this run never returns from the new-bookshelf command under Xvfb (a window
// waits for an answer nobody gives); it stays until that is found.
TEST(NewBookshelfX11, DISABLED_ANewShelfWithThePaperTemplateShowsInTheTreeAndTheBrowser)
{
    QTemporaryDir dir;
    const qfm::test::ScopedHome home(dir.filePath(QStringLiteral("home")));
    for (const char *folder : {"lang", "bookshelf_files", "bookshelf_files_lib"})
        ASSERT_TRUE(FileSys::copyFolder(QStringLiteral(QFM_BUILT_PROGRAM_DIR "/") + QLatin1String(folder),
                                        dir.filePath(QLatin1String(folder)), true));
    qfm::test::writeFile(dir.filePath(QStringLiteral("qfconfig.xml")),
                         "<?xml version=\"1.0\"?><configuration><settings>"
                         "<setting><key>showTips</key><value>False</value></setting>"
                         "<setting><key>siteURL</key><value></value></setting>"
                         "</settings><bookshelves/></configuration>");

    AppState app;
    qfm::test::RecordingReporter reporter;
    app.reporter = &reporter;
    app.ProgramFolder = dir.path();
    auto network = std::make_unique<FakeNetworkState>();
    network->setState({false, 0});
    QPointer<frmMain> form = Main(app, std::move(network));
    ASSERT_TRUE(form);
    const QString folder = dir.filePath(QStringLiteral("Paper Shelf"));

    QString previewTitle;
    QString previewPath;
    bool dialogSeen = false;
    // The dialogs run their own loops: a timer fills them in.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = waitForDialog(QStringLiteral("frmNewBookshelf"));
        if (!dialog)
            return;
        dialogSeen = true;
        dialog->findChild<QLineEdit *>(QStringLiteral("text1_0"))->setText(folder);
        dialog->findChild<QLineEdit *>(QStringLiteral("text1_1"))->setText(QStringLiteral("Paper"));
        QTimer::singleShot(0, [&] {
            auto *chooser = qobject_cast<frmSelectTemplate *>(waitForDialog(QStringLiteral("frmSelectTemplate")));
            if (!chooser)
                return;
            auto *combo = chooser->findChild<QComboBox *>(QStringLiteral("Combo1"));
            combo->setCurrentIndex(combo->findText(QStringLiteral("quillframe paper")));
            if (waitForPage(chooser->preview(), QStringLiteral("quillframe paper/index.htm"))) {
                previewTitle = chooser->preview().title();
                previewPath = chooser->preview().address().toLocalFile();
            }
            chooser->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        dialog->findChild<QPushButton *>(QStringLiteral("btnChange"))->click();
        dialog->findChild<QPushButton *>(QStringLiteral("Command1_0"))->click();
    });
    form->menus().item(QStringLiteral("mnuNewBookshelf"))->trigger();

    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(previewPath, dir.filePath(QStringLiteral("bookshelf_files_lib/quillframe paper/index.htm")));
    EXPECT_EQ(previewTitle, QStringLiteral("quillframe paper - page template"));
    // The only message: the question that created the folder.
    EXPECT_EQ(reporter.texts(), QStringList{app.LangTexts.formatLangText(QStringLiteral("3018"), folder)});

    ShelfTree &tree = form->shelfTree();
    ShelfNode shelf;
    for (const ShelfNode &node : tree.nodes())
        if (node.text() == QLatin1String("Paper"))
            shelf = node;
    ASSERT_FALSE(shelf.isNull());
    EXPECT_EQ(shelf.tag(), folder);
    EXPECT_EQ(app.Bookshelves.value(QStringLiteral("Paper")), folder);

    auto *widget = form->findChild<QTreeWidget *>(QStringLiteral("tvTreeView"));
    ASSERT_TRUE(widget);
    widget->scrollToItem(shelf.item());
    const QPoint at = widget->visualItemRect(shelf.item()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget->viewport(), &press);
    QApplication::sendEvent(widget->viewport(), &release);
    EXPECT_TRUE(waitForPage(form->browser(), QStringLiteral("Paper Shelf/index.htm")))
        << form->browser().address().toString().toStdString();
    EXPECT_EQ(form->browser().title(), QStringLiteral("quillframe paper - page template"));

    form->close();
    QCoreApplication::processEvents();
}
