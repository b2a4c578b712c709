// Delete, rename and remove on the bookshelf tree: what changes on disk, in
// the list and in the tree, and what is refused without touching anything.
#include "mainwin/ShelfFileCommands.h"
#include "ShelfDialogFixture.h"

#include <QFile>

using namespace qfm;
using qfm::test::snapshot;

namespace {

// The shelf holds two books, Alpha and Beta, and a Topic/Empty folder with a file. A second shelf
// and a file outside both shelves show that commands touch nothing beyond their target. The web
// shelf is only in the list and has no tree node.
class ShelfFileCommandsTest : public test::ShelfDialogFixture {
protected:
    void SetUp() override
    {
        ShelfDialogFixture::SetUp();
        shelf = path(QStringLiteral("home/Shelf"));
        other = path(QStringLiteral("home/Other"));
        test::writeFile(shelf + QStringLiteral("/Topic/Cat/Books/Alpha/qframe.htm"), "alpha");
        test::writeFile(shelf + QStringLiteral("/Topic/Cat/Books/Beta/qframe.htm"), "beta");
        test::writeFile(shelf + QStringLiteral("/Topic/Empty/readme.txt"), "x");
        test::writeFile(other + QStringLiteral("/keep.txt"), "other shelf");
        test::writeFile(path(QStringLiteral("home/outside.txt")), "outside");
        shelfNode = addShelf(QStringLiteral("Shelf"), shelf);
        addShelf(QStringLiteral("Other"), other);
        // Gives the rename test a name that is already in use but belongs to no local folder.
        app.Bookshelves.Add(QStringLiteral("web:Remote"), QStringLiteral("https://example.invalid/shelf"));
    }

    // Builds fresh commands for each call. The prompt records the name it was offered in
    // `prompted` and returns `typed`, where nullopt stands for the user cancelling.
    ShelfFileCommands commands(std::optional<QString> typed = std::nullopt)
    {
        return ShelfFileCommands(app, tree, host, [this, typed](const QString &current) {
            prompted << current;
            return typed;
        });
    }

    // ASSERT_FALSE in a void helper only returns from the helper, so a missing node also leaves
    // the selection unchanged.
    void select(const QString &folder)
    {
        const ShelfNode node = nodeOf(folder);
        ASSERT_FALSE(node.isNull()) << folder.toStdString();
        tree.selectNode(node);
    }

    QString shelf;
    QString other;
    ShelfNode shelfNode;
    QStringList prompted;
};

TEST_F(ShelfFileCommandsTest, DeleteAsksAndRemovesOnlyTheBookFolder)
{
    const QString alpha = shelf + QStringLiteral("/Topic/Cat/Books/Alpha");
    select(alpha);
    auto before = snapshot(path(QStringLiteral("home")));

    // Each mnuDelete_Click asks one question. The first is answered no and must leave the tree on
    // disk untouched, and the second is answered yes. Messages are not cleared in between, so
    // reporter.texts() ends with two entries.
    reporter.answers = {false};
    commands().mnuDelete_Click();
    EXPECT_TRUE(QFileInfo(alpha).isDir());
    EXPECT_EQ(snapshot(path(QStringLiteral("home"))), before);

    reporter.answers = {true};
    commands().mnuDelete_Click();
    EXPECT_FALSE(QFileInfo::exists(alpha));
    EXPECT_TRUE(nodeOf(alpha).isNull());
    // After the deletion the host shows the blank page.
    EXPECT_TRUE(host.pages.last().endsWith(QStringLiteral("blank.htm")));
    // The expected snapshot is the earlier one minus the Alpha entries, which proves that only
    // that folder went.
    before.removeIf([](const auto &entry) {
        return entry.key().startsWith(QStringLiteral("Shelf/Topic/Cat/Books/Alpha"));
    });
    EXPECT_EQ(snapshot(path(QStringLiteral("home"))), before);
    // Both questions named the book.
    EXPECT_EQ(reporter.texts(), QStringList(2, app.LangTexts.formatLangText(QStringLiteral("3007"),
                                                                            QStringLiteral("Alpha"))));
}

TEST_F(ShelfFileCommandsTest, DeleteRefusesShelvesFolderWithChildrenAndWhatLiesOutsideAShelf)
{
    // A book node whose folder is a link to a folder outside every shelf.
    const QString linked = shelf + QStringLiteral("/Topic/Cat/Books/Linked");
    ASSERT_TRUE(QFile::link(other, linked));
    // A folder node whose tag points outside (edited list, stale node).
    ShelfNode stray = tree.addNode(shelfNode, QStringLiteral("-9-0-0-0-0-0-0-0-0-0-0-0-0-0:k1"),
                                   QStringLiteral("Stray"), QStringLiteral("book1"));
    // The stray node's tag is the home folder, which contains both shelves but lies outside every
    // shelf.
    stray.setTag(path(QStringLiteral("home")));
    ShelfNode relative = tree.addNode(shelfNode, QStringLiteral("-8-0-0-0-0-0-0-0-0-0-0-0-0-0:k1"),
                                      QStringLiteral("Relative"), QStringLiteral("book1"));
    // A relative tag, which does not name a folder under a shelf by itself.
    relative.setTag(QStringLiteral("Topic"));
    // The web shelf and its book exist only as tree nodes whose tags are addresses.
    ShelfNode web = tree.addNode({}, QStringLiteral("k9"), QStringLiteral("Remote"), QStringLiteral("webbooks"));
    web.setTag(QStringLiteral("https://example.invalid/shelf"));
    ShelfNode webBook = tree.addNode(web, QStringLiteral("Auto1"), QStringLiteral("Web Book"), QStringLiteral("book1"));
    webBook.setTag(QStringLiteral("https://example.invalid/shelf/T/C/Books/B"));
    const ShelfNode linkedNode = tree.addNode(shelfNode, QStringLiteral("-7-0-0-0-0-0-0-0-0-0-0-0-0-0:k1"),
                                              QStringLiteral("Linked"), QStringLiteral("book1"));
    ShelfNode(linkedNode).setTag(linked);

    struct Case {
        ShelfNode node;
        // A shelf or web shelf gets "delshelf", a web book "delweb", and a folder with children
        // "3001". The other cases need only a text starting with "mnuDelete: ".
        const char *message; // expected message id; nullptr: a failure text
    } cases[] = {
        {shelfNode, "delshelf"},
        {web, "delshelf"},
        {webBook, "delweb"},
        {nodeOf(shelf + QStringLiteral("/Topic")), "3001"},
        {stray, nullptr},
        {relative, nullptr},
        {linkedNode, nullptr},
    };
    const auto before = snapshot(path(QStringLiteral("home")));
    for (const Case &c : cases) {
        reporter.messages.clear();
        // With no preset answer every question is answered OK, so a refusal cannot come from a
        // "no" answer.
        reporter.answers.clear(); // every question answered OK
        tree.selectNode(c.node);
        commands().mnuDelete_Click();
        // The snapshot covers the whole home folder, including Other and the outside file, so a
        // delete that followed the link or the stray tag would show up here.
        EXPECT_EQ(snapshot(path(QStringLiteral("home"))), before) << c.node.text().toStdString();
        // The node must still be in the tree after a refused delete.
        EXPECT_FALSE(c.node.isNull());
        ASSERT_FALSE(reporter.messages.isEmpty()) << c.node.text().toStdString();
        if (c.message)
            EXPECT_EQ(reporter.messages.last().text, text(c.message)) << c.node.text().toStdString();
        else
            EXPECT_TRUE(reporter.messages.last().text.startsWith(QStringLiteral("mnuDelete: ")))
                << reporter.messages.last().text.toStdString();
    }
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("/keep.txt")).isFile());
}

TEST_F(ShelfFileCommandsTest, RenameTakesOneNameThatIsFree)
{
    const QString alpha = shelf + QStringLiteral("/Topic/Cat/Books/Alpha");
    struct Case {
        const char *typed;
        // Names containing a separator, "..", or nothing but blanks give "badname". The sibling's
        // name "Beta" and the book's own name "Alpha" give "3006". Each expected text has "{01}"
        // replaced by what was typed.
        const char *message; // nullptr: renamed
    } cases[] = {
        {"../Escaped", "badname"},
        {"/", "badname"},
        {"", "badname"},
        {"   ", "badname"},
        {"a/b", "badname"},
        {"..", "badname"},
        {"Beta", "3006"},
        {"Alpha", "3006"},
    };
    const auto before = snapshot(path(QStringLiteral("home")));
    for (const Case &c : cases) {
        // Selected again in every round, in case a refused rename changed the selection.
        select(alpha);
        reporter.messages.clear();
        commands(QString::fromUtf8(c.typed)).mnuRename_Click();
        EXPECT_EQ(snapshot(path(QStringLiteral("home"))), before) << c.typed;
        // Exactly one message per refusal, and the disk is unchanged.
        ASSERT_EQ(reporter.messages.size(), 1) << c.typed;
        EXPECT_EQ(reporter.messages.first().text,
                  QString(text(c.message)).replace(QStringLiteral("{01}"), QString::fromUtf8(c.typed)))
            << c.typed;
    }

    // Cancel changes nothing and says nothing.
    select(alpha);
    reporter.messages.clear();
    commands(std::nullopt).mnuRename_Click();
    EXPECT_TRUE(reporter.messages.isEmpty());
    EXPECT_EQ(snapshot(path(QStringLiteral("home"))), before);

    select(alpha);
    // "  Gamma Book " is trimmed to "Gamma Book", as the folder checked below shows. The prompt
    // was offered the current name "Alpha".
    commands(QStringLiteral("  Gamma Book ")).mnuRename_Click();
    EXPECT_EQ(prompted.last(), QStringLiteral("Alpha"));
    EXPECT_FALSE(QFileInfo::exists(alpha));
    EXPECT_EQ(test::readFile(shelf + QStringLiteral("/Topic/Cat/Books/Gamma Book/qframe.htm")), "alpha");
    // The tree was rebuilt from the disk.
    EXPECT_FALSE(nodeOf(shelf + QStringLiteral("/Topic/Cat/Books/Gamma Book")).isNull());
}

TEST_F(ShelfFileCommandsTest, RenamingAShelfToAUsedNameKeepsBothShelves)
{
    // Copied so that every refused rename can be compared with the whole list as it was.
    const clsHash before = app.Bookshelves;
    // "Other" is a local shelf with a tree node, and "web:Remote" is only in the list. Both must
    // be refused with "3121", and the node keeps its name.
    for (const char *used : {"Other", "web:Remote"}) {
        tree.selectNode(shelfNode);
        reporter.messages.clear();
        commands(QString::fromLatin1(used)).mnuRename_Click();
        EXPECT_EQ(app.Bookshelves, before) << used;
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_EQ(reporter.messages.first().text, text("3121"));
        EXPECT_EQ(shelfNode.text(), QStringLiteral("Shelf"));
    }

    tree.selectNode(shelfNode);
    // Renaming a shelf changes only its key in the list: the key now maps to the same folder, and
    // the folder itself stays where it was.
    commands(QStringLiteral("Renamed")).mnuRename_Click();
    EXPECT_EQ(shelfNode.text(), QStringLiteral("Renamed"));
    EXPECT_EQ(app.Bookshelves.value(QStringLiteral("Renamed")), shelf);
    EXPECT_FALSE(app.Bookshelves.contains(QStringLiteral("Shelf")));
    EXPECT_EQ(app.Bookshelves.value(QStringLiteral("Other")), other);
    EXPECT_TRUE(QFileInfo(shelf).isDir());
    // Saved at once.
    clsHash settings, saved;
    // Reading the configuration file back proves that the new name was written at once, not only
    // held in memory.
    ASSERT_EQ(app.XmlConfig.ReadConfig(settings, saved), clsXMLConfig::ReadResult::Read);
    EXPECT_EQ(saved.value(QStringLiteral("Renamed")), shelf);
}

TEST_F(ShelfFileCommandsTest, RemoveTakesTheShelfOffTheListAndLeavesItsFolder)
{
    const auto before = snapshot(path(QStringLiteral("home")));
    tree.selectNode(shelfNode);
    // The question is answered no, so both the list entry and the "k1" node must stay.
    reporter.answers = {false};
    commands().mnuRemove_Click();
    EXPECT_TRUE(app.Bookshelves.contains(QStringLiteral("Shelf")));
    EXPECT_FALSE(tree.findNode(QStringLiteral("k1")).isNull());

    reporter.answers = {true};
    commands().mnuRemove_Click();
    EXPECT_FALSE(app.Bookshelves.contains(QStringLiteral("Shelf")));
    EXPECT_TRUE(app.Bookshelves.contains(QStringLiteral("Other")));
    EXPECT_TRUE(tree.findNode(QStringLiteral("k1")).isNull());
    // Removing a shelf leaves its folder and everything under it exactly as before.
    EXPECT_EQ(snapshot(path(QStringLiteral("home"))), before);
    clsHash settings, saved;
    ASSERT_EQ(app.XmlConfig.ReadConfig(settings, saved), clsXMLConfig::ReadResult::Read);
    // The removal is written to the configuration file as well.
    EXPECT_FALSE(saved.contains(QStringLiteral("Shelf")));
}

} // namespace
