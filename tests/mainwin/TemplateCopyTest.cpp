// Spreading a shelf's template files to other shelves.
#include "mainwin/ShelfDialogCommands.h"
#include "publish/ShelfTemplateCopy.h"
#include "ShelfDialogFixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QTimer>

using namespace qfm;

namespace {

class TemplateCopyTest : public test::ShelfDialogFixture {
protected:
    void SetUp() override
    {
        ShelfDialogFixture::SetUp();
        source = path(QStringLiteral("Source"));
        target = path(QStringLiteral("Target"));
        for (const char *name : {"qfstyles.xml", "qfx_slide.xsl", "qframe1.normal.css", "notes.txt", "Upper.XSL"})
            test::writeFile(FileSys::join(source, QLatin1String(name)), QByteArray("source ") + name);
        test::writeFile(source + QStringLiteral("/sub/deep.xsl"), "deep");
        test::writeFile(target + QStringLiteral("/qfstyles.xml"), "target styles");
        app.Bookshelves.Add(QStringLiteral("Source"), source);
        app.Bookshelves.Add(QStringLiteral("web:Remote"), QStringLiteral("https://remote.example/"));
        app.Bookshelves.Add(QStringLiteral("Target"), target);
    }

    QString source;
    QString target;
};

TEST_F(TemplateCopyTest, TheListOffersTheProgramFolderAndTheOtherLocalShelves)
{
    const auto names = [](const QList<TemplateCopyTarget> &targets) {
        QStringList result;
        for (const TemplateCopyTarget &t : targets)
            result << t.name;
        return result;
    };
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
    ASSERT_TRUE(newer.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    newer.close();
    test::writeFile(target + QStringLiteral("/qframe1.normal.css"), "older css");
    QFile older(target + QStringLiteral("/qframe1.normal.css"));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    older.close();

    ShelfDialogCommands commands(app, tree, nullptr, {}, {});
    QStringList offered;
    commands.setTargetPicker([&offered](const QStringList &entries) {
        offered = entries;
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
    ShelfDialogCommands commands(app, tree, nullptr, {}, {});
    for (const std::optional<QList<int>> &answer : {std::optional<QList<int>>(), std::optional<QList<int>>(QList<int>{})}) {
        commands.setTargetPicker([&answer](const QStringList &) { return answer; });
        commands.copyBookshelfTemplates(source, QStringLiteral("Source"));
        EXPECT_EQ(test::snapshot(dir.path()), before);
    }
    EXPECT_TRUE(reporter.messages.isEmpty());

    QFile::remove(source + QStringLiteral("/qfstyles.xml"));
    commands.setTargetPicker([](const QStringList &) { return std::optional<QList<int>>(QList<int>{1}); });
    commands.copyBookshelfTemplates(source, QStringLiteral("Source"));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages.first().text.startsWith(QStringLiteral("Copying files from Source to Target: ")));
    EXPECT_EQ(test::readFile(target + QStringLiteral("/qfstyles.xml")), "target styles");
}

TEST_F(TemplateCopyTest, TheListOfTargetShelvesIsTitledWithoutTheMenusKeyMark)
{
    // The list's title is the menu caption "&Bookshelf".
    ASSERT_TRUE(text("bks").contains(QLatin1Char('&')));
    ShelfDialogCommands commands(app, tree, nullptr, {}, {});
    QString title;
    QTimer closer;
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
