// A book that a page editor holds is neither edited a second time, renamed
// nor deleted: the main window's commands refuse it, and every folder that
// holds it, with the lock's message, before they show a window of their
// own or change anything; a free book goes on as usual.
#include "BuiltProgram.h"
#include "ShelfDialogFixture.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "core/BookLock.h"
#include "mainwin/AppMain.h"
#include "mainwin/BookCommands.h"
#include "mainwin/FakeBrowserPane.h"
#include "mainwin/ShelfFileCommands.h"
#include "mainwin/ShelfTree.h"
#include "platform/net/FakeNetworkState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace qfm;

namespace {

const QByteArray kBookFile =
    "<?xml version=\"1.0\"?><quillframe><pages><page><text><span id=\"pagetext\">"
    "<![CDATA[one]]></span></text><picture>[Empty]</picture></page></pages></quillframe>";

class HeldBookCommands : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyBuiltProgramFolder(dir.path()));
        shelf = dir.filePath(QStringLiteral("Shelf"));
        for (const char *book : {"Tour", "Walk"})
            test::writeFile(books + QLatin1String(book) + QStringLiteral("/qframe.xml"), kBookFile);
        test::writeTestConfig(dir.path(), QStringLiteral("Shelf"), shelf);
        app.reporter = &reporter;
        app.ProgramFolder = dir.path();
        auto network = std::make_unique<FakeNetworkState>();
        network->setState({false, 0});
        form = Main(app, std::move(network),
                    [](QWidget *) { return std::make_unique<FakeBrowserPane>(); });
        ASSERT_TRUE(form);
        // A window a command shows is noted and closed, so that a command
        // that should have refused ends all the same.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown << dialog->objectName();
                dialog->reject();
            }
        });
        closer.start(20);
    }

    void TearDown() override
    {
        closer.stop();
        if (form)
            form->close();
    }

    void select(const QString &folder)
    {
        for (const ShelfNode &node : form->shelfTree().nodes())
            if (node.tag() == folder)
                return form->shelfTree().selectNode(node);
        FAIL() << "no node for " << folder.toStdString();
    }

    QTemporaryDir dir;
    const test::ScopedHome home{dir.filePath(QStringLiteral("home"))};
    QString shelf;
    QString books = dir.filePath(QStringLiteral("Shelf/Tools/Office/Books/"));
    AppState app;
    test::RecordingReporter reporter;
    QPointer<frmMain> form;
    QTimer closer;
    QStringList shown;
};

} // namespace

TEST_F(HeldBookCommands, EditRenameAndDeleteRefuseABookAnEditorHolds)
{
    // The page editor of this instance has "Tour" open.
    BookLock editor;
    ASSERT_TRUE(editor.lock(books + QStringLiteral("Tour")).ok());
    const QString lockFile = books + QStringLiteral("Tour/") + BookLock::fileName();

    const auto edit = [this] { form->books().mnuEdit_Click(); };
    const auto rename = [this] { form->fileCommands().mnuRename_Click(); };
    const auto remove = [this] { form->fileCommands().mnuDelete_Click(); };
    const struct {
        const char *name;
        QString folder;
        std::function<void()> command;
        bool held;
        const char *window; // what the command shows when it goes on
    } cases[] = {
        {"Edit Book on the held book", books + QStringLiteral("Tour"), edit, true, "frmEdit"},
        {"Rename of the held book", books + QStringLiteral("Tour"), rename, true, "frmPrompt1"},
        {"Rename of the format folder that holds it", books.chopped(1), rename, true, "frmPrompt1"},
        {"Rename of the category that holds it", dir.filePath(QStringLiteral("Shelf/Tools/Office")),
         rename, true, "frmPrompt1"},
        {"Delete of the held book", books + QStringLiteral("Tour"), remove, true, nullptr},
        {"Edit Book on a free book", books + QStringLiteral("Walk"), edit, false, "frmEdit"},
        {"Rename of a free book", books + QStringLiteral("Walk"), rename, false, "frmPrompt1"},
        {"Delete of a free book", books + QStringLiteral("Walk"), remove, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.folder);
        reporter.messages.clear();
        reporter.answers = {false}; // a Delete that asks is told no
        shown.clear();
        const auto before = test::snapshot(shelf);

        c.command();
        // A refused command has shown its message and nothing else.
        EXPECT_EQ(test::snapshot(shelf), before);
        if (c.held) {
            const QStringList texts = reporter.texts();
            EXPECT_EQ(texts.size(), 1) << texts.join('\n').toStdString();
            EXPECT_TRUE(texts.value(0).contains(QStringLiteral("already open in an editor")))
                << texts.value(0).toStdString();
            EXPECT_TRUE(texts.value(0).contains(books + QStringLiteral("Tour")));
            EXPECT_EQ(shown, QStringList());
        } else {
            EXPECT_FALSE(reporter.contains(QStringLiteral("already open in an editor")))
                << reporter.texts().join('\n').toStdString();
            if (c.window)
                EXPECT_EQ(shown, QStringList(QLatin1String(c.window)));
            else
                EXPECT_TRUE(reporter.contains(QStringLiteral("Walk")));
        }
        // The editor keeps its book.
        EXPECT_TRUE(editor.isLocked());
        EXPECT_TRUE(QFileInfo::exists(lockFile));
        EXPECT_FALSE(BookLock().lock(books + QStringLiteral("Tour")).ok());
    }
}
