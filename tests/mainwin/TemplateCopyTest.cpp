// Spreading a shelf's template files to other shelves, with the program's
// progress window (offscreen).
#include "ShelfDialogFixture.h"
#include "mainwin/ShelfDialogCommands.h"
#include "publish/ShelfTemplateCopy.h"
#include "publish/windows/frmSendToProgress.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace qfm;

namespace {

// Source holds five top-level files and one file in a subfolder, and Target already has its own
// qfstyles.xml; the shelves are registered as Source, a web shelf and Target, in that order.
class TemplateCopyTest : public test::ShelfDialogFixture {
protected:
    void SetUp() override
    {
        ShelfDialogFixture::SetUp();
        source = path(QStringLiteral("Source"));
        target = path(QStringLiteral("Target"));
        // A mix of names and extensions: only the lower-case .xml, .xsl and .css files are
        // expected to reach a target, while notes.txt, Upper.XSL and the subfolder stay behind.
        for (const char *name : {"qfstyles.xml", "qfx_slide.xsl", "qframe1.normal.css", "notes.txt", "Upper.XSL"})
            test::writeFile(FileSys::join(source, QLatin1String(name)), QByteArray("source ") + name);
        test::writeFile(source + QStringLiteral("/sub/deep.xsl"), "deep");
        test::writeFile(target + QStringLiteral("/qfstyles.xml"), "target styles");
        app.Bookshelves.Add(QStringLiteral("Source"), source);
        // A web shelf is not a local folder, so it never appears among the target shelves offered.
        app.Bookshelves.Add(QStringLiteral("web:Remote"), QStringLiteral("https://remote.example/"));
        app.Bookshelves.Add(QStringLiteral("Target"), target);
    }

    QString source;
    QString target;
    QStringList opened;
    // Records each folder the progress window is asked to open; the last test checks that OK opens
    // none.
    frmSendToProgress progress{app, [this](const QString &folder) { opened << folder; }};
    // The commands reach the progress window through this factory, so each copy uses the fixture's
    // window and its controls can be inspected.
    ShelfDialogCommands commands{app, tree, nullptr,
                                 {},  {},   [this]() -> IProgressWindow & { return progress; }};

    template <typename T> T *control(const char *name)
    {
        // EXPECT rather than ASSERT, because this helper returns a value; callers check the result
        // for null themselves.
        T *found = progress.findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
};

TEST_F(TemplateCopyTest, TheListOffersTheProgramFolderAndTheOtherLocalShelves)
{
    const auto names = [](const QList<TemplateCopyTarget> &targets) {
        QStringList result;
        for (const TemplateCopyTarget &t : targets)
            result << t.name;
        return result;
    };
    // The shelf being copied from is left out of the list. Copying from the program folder drops
    // the program's own entry, and the web shelf is never offered.
    EXPECT_EQ(names(TemplateCopyTargets(app, source, QStringLiteral("Source"))),
              (QStringList{text("pdft"), QStringLiteral("Target")}));
    EXPECT_EQ(names(TemplateCopyTargets(app, app.ShelfFilesPath, text("pdft"))),
              (QStringList{QStringLiteral("Source"), QStringLiteral("Target")}));
}

TEST_F(TemplateCopyTest, ChosenShelvesGetTheTemplateKindsOfTheTopFolder)
{
    // A newer copy in the target stays; an older one is replaced.
    test::writeFile(target + QStringLiteral("/qfx_slide.xsl"), "author's newer slide");
    QFile newer(target + QStringLiteral("/qfx_slide.xsl"));
    ASSERT_TRUE(newer.open(QIODevice::ReadWrite));
    // A day newer than the source, so the copy must leave it alone.
    ASSERT_TRUE(newer.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    newer.close();
    test::writeFile(target + QStringLiteral("/qframe1.normal.css"), "older css");
    QFile older(target + QStringLiteral("/qframe1.normal.css"));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    // A day older than the source, so the copy must replace it.
    ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    older.close();

    QStringList offered;
    commands.setTargetPicker([&offered](const QStringList &entries) {
        offered = entries;
        // The picker's indexes refer to the offered list, where 0 is the program folder and 1 is
        // Target, so only Target is chosen.
        return std::optional<QList<int>>(QList<int>{1});
    });
    commands.copyBookshelfTemplates(source, QStringLiteral("Source"));

    EXPECT_EQ(offered, (QStringList{text("pdft"), QStringLiteral("Target")}));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(test::readFile(target + QStringLiteral("/qfstyles.xml")), "source qfstyles.xml");
    EXPECT_EQ(test::readFile(target + QStringLiteral("/qfx_slide.xsl")), "author's newer slide");
    EXPECT_EQ(test::readFile(target + QStringLiteral("/qframe1.normal.css")), "source qframe1.normal.css");
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/notes.txt")));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/Upper.XSL")));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/sub")));
    // The program's templates were not chosen.
    EXPECT_NE(test::readFile(app.ShelfFilesPath + QStringLiteral("/qfstyles.xml")), "source qfstyles.xml");
}

TEST_F(TemplateCopyTest, CancelOrNoChoiceCopiesNothingAndAFailureIsShown)
{
    const auto before = test::snapshot(dir.path());
    // The first answer stands for a cancelled picker and the second for one closed with nothing
    // chosen.
    for (const std::optional<QList<int>> &answer : {std::optional<QList<int>>(), std::optional<QList<int>>(QList<int>{})}) {
        commands.setTargetPicker([&answer](const QStringList &) { return answer; });
        commands.copyBookshelfTemplates(source, QStringLiteral("Source"));
        EXPECT_EQ(test::snapshot(dir.path()), before);
        EXPECT_FALSE(progress.isVisible()) << "nothing to copy, nothing to show";
    }
    EXPECT_TRUE(reporter.messages.isEmpty());

    // Without this file the copy to Target fails, which shows up as a single reported message
    // while Target's own qfstyles.xml is left unchanged.
    QFile::remove(source + QStringLiteral("/qfstyles.xml"));
    commands.setTargetPicker([](const QStringList &) { return std::optional<QList<int>>(QList<int>{1}); });
    commands.copyBookshelfTemplates(source, QStringLiteral("Source"));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages.first().text.startsWith(QStringLiteral("Copying files from Source to Target: ")));
    EXPECT_EQ(test::readFile(target + QStringLiteral("/qfstyles.xml")), "target styles");
    EXPECT_FALSE(progress.isVisible()) << "the failure is shown with the copy's window closed";
    EXPECT_FALSE(app.cancel.isRunning());
}

TEST_F(TemplateCopyTest, TheProgressWindowFollowsTheTargetsAndEndsWithOk)
{
    // What the window says as each target begins.
    QStringList steps;
    auto *bar = control<QProgressBar>("ProgressBar1");
    auto *status = control<QLabel>("Label1");
    auto *ok = control<QPushButton>("btnOK");
    auto *cancel = control<QPushButton>("btnCancel");
    ASSERT_TRUE(bar && status && ok && cancel);
    // Values of 0 or less, such as a reset, are ignored, so one line is logged as each target
    // starts, recording the buttons and the running flag at that point.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        if (value > 0)
            steps << QStringLiteral("%1/%2 %3 (ok %4, cancel %5, running %6)")
                         .arg(value)
                         .arg(bar->maximum())
                         .arg(status->text())
                         .arg(ok->isEnabled())
                         .arg(cancel->isEnabled())
                         .arg(app.cancel.isRunning());
    });
    commands.setTargetPicker([](const QStringList &) {
        return std::optional<QList<int>>(QList<int>{0, 1});
    });
    commands.copyBookshelfTemplates(source, QStringLiteral("Source"));

    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(
        steps,
        (QStringList{
            QStringLiteral("1/2 Copying files from Source to %1 (ok 0, cancel 1, running 1)")
                .arg(text("pdft")),
            QStringLiteral("2/2 Copying files from Source to Target (ok 0, cancel 1, running 1)"),
        }));
    EXPECT_EQ(test::readFile(app.ShelfFilesPath + QStringLiteral("/qfstyles.xml")),
              "source qfstyles.xml");
    EXPECT_EQ(test::readFile(target + QStringLiteral("/qfstyles.xml")), "source qfstyles.xml");
    // Left up at the end for the user to close with OK, which opens nothing.
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Copying bookshelf XSLT and CSS files..."));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(app.cancel.isRunning());
    // OK closes the window without opening any folder.
    ok->click();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TemplateCopyTest, TheListOfTargetShelvesIsTitledWithoutTheMenusKeyMark)
{
    // The list's title is the menu caption "&Bookshelf".
    ASSERT_TRUE(text("bks").contains(QLatin1Char('&')));
    QString title;
    QTimer closer;
    // copyBookshelfTemplates blocks in the modal shelf list, so the timer catches that list, reads
    // its title and rejects it, which also ends the copy.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *list = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!list || list->objectName() != QLatin1String("frmBookshelfList"))
            return;
        closer.stop();
        title = list->windowTitle();
        list->reject();
    });
    closer.start(10);
    commands.copyBookshelfTemplates(source, QStringLiteral("Source"));
    EXPECT_EQ(title, QStringLiteral("Bookshelf"));
}

} // namespace
