// The new-bookshelf dialog: what it refuses, and what its OK makes.
#include "mainwin/frmNewBookshelf.h"
#include "mainwin/NewBookshelf.h"
#include "ShelfDialogFixture.h"
#include "platform/xml/XmlDocument.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace qfm;

namespace {

using NewBookshelfTest = test::ShelfDialogFixture;

// Each case makes CreateBookshelf return false. After each one the test checks that the shelf
// list, the tree and the whole temporary folder are as they were before the loop. It also checks
// that the last reported message is the case's text with {01} replaced by the name.
TEST_F(NewBookshelfTest, RefusalsChangeNothing)
{
    // This folder holds a file but no options.xml, unlike the empty and existing folders that the
    // last test accepts.
    test::writeFile(path(QStringLiteral("busy/notes.txt")), "someone's files");
    // A plain file given as the folder.
    test::writeFile(path(QStringLiteral("a-file")), "x");
    // Registers the name "Taken" so that a new shelf with that name collides with it.
    app.Bookshelves.Add(QStringLiteral("Taken"), path(QStringLiteral("taken")));
    struct Case {
        QString folder;
        QString name;
        const char *message;
        // The reporter's answer to the "Create Folder" question. It defaults to yes, so every case
        // but the last gets past the question and reaches its own refusal.
        bool createAnswer = true;
    } cases[] = {
        {QStringLiteral("  "), QStringLiteral("Name"), "3014"},
        {path(QStringLiteral("new")), QString(), "3015"},
        {path(QStringLiteral("new")), QStringLiteral("   "), "3015"},
        {path(QStringLiteral("new")), QStringLiteral("a/b"), "badname"},
        {path(QStringLiteral("new")), QStringLiteral(".."), "badname"},
        {QStringLiteral("shelf/sub"), QStringLiteral("Name"), "3016"},
        {QStringLiteral("/a"), QStringLiteral("Name"), "3017"},
        {path(QStringLiteral("new")), QStringLiteral("Taken"), "3121"},
        {path(QStringLiteral("busy")), QStringLiteral("Name"), "3020"},
        {path(QStringLiteral("a-file")), QStringLiteral("Name"), "folder1"},
        {path(QStringLiteral("missing/deeper")), QStringLiteral("Name"), "folder1"},
        // Cancel in the "Create Folder" question: no message after it.
        {path(QStringLiteral("new")), QStringLiteral("Name"), nullptr, false},
    };
    // A copy of the list, compared after each case, so a shelf added and then left behind would
    // show.
    const clsHash shelves = app.Bookshelves;
    // A snapshot of every file and folder under the temporary directory. A folder made before a
    // refusal, such as "new" after a yes to the question, would make it differ.
    const auto before = test::snapshot(dir.path());
    for (const Case &c : cases) {
        // Cleared for each case, so that messages.last() belongs to this case alone.
        reporter.messages.clear();
        reporter.answers = {c.createAnswer};
        // The folder and name under test, an empty third field and false.
        EXPECT_FALSE(CreateBookshelf(app, tree, {c.folder, c.name, QString(), false}))
            << c.folder.toStdString() << " / " << c.name.toStdString();
        EXPECT_EQ(app.Bookshelves, shelves);
        // The tree keeps the single node it starts with.
        EXPECT_EQ(tree.nodes().size(), 1);
        EXPECT_EQ(test::snapshot(dir.path()), before) << c.folder.toStdString();
        // Every refusal reports something, even the Cancel case, whose one message is the question
        // itself.
        ASSERT_FALSE(reporter.messages.isEmpty());
        // A null message marks the Cancel case, where only the question may have been shown.
        if (c.message)
            EXPECT_EQ(reporter.messages.last().text,
                      QString(text(c.message)).replace(QStringLiteral("{01}"), c.name))
                << c.folder.toStdString() << " / " << c.name.toStdString();
        else
            EXPECT_EQ(reporter.messages.size(), 1);
    }
}

TEST_F(NewBookshelfTest, OkThroughTheDialogMakesTheShelf)
{
    // Set to zero so that the later checks for 300, in the options file and in the app's settings,
    // show the shelf did not keep this value.
    app.settings.thumbnailHeight = 0;
    // Expected back unchanged as maxHRWidth in the new shelf's options.
    app.settings.maxHRWidth = 800;
    const QString folder = path(QStringLiteral("Paper Shelf"));
    // The chooser that btnChange calls; it always answers with the same template name.
    frmNewBookshelf dialog(app, tree, [] { return std::optional<QString>(QStringLiteral("quillframe paper")); });
    // The folder is padded with spaces, yet the list and the tree below hold it without them.
    dialog.findChild<QLineEdit *>(QStringLiteral("text1_0"))->setText(QStringLiteral(" ") + folder + QStringLiteral(" "));
    dialog.findChild<QLineEdit *>(QStringLiteral("text1_1"))->setText(QStringLiteral("Paper"));
    dialog.findChild<QCheckBox *>(QStringLiteral("chkSaveHighRes"))->setChecked(true);
    dialog.findChild<QPushButton *>(QStringLiteral("btnChange"))->click();
    EXPECT_EQ(dialog.templateName(), QStringLiteral("quillframe paper"));
    // Command1_0 is the dialog's OK button.
    dialog.findChild<QPushButton *>(QStringLiteral("Command1_0"))->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The folder did not exist, so the only message is the question that asks to create it.
    EXPECT_EQ(reporter.texts(), QStringList{app.LangTexts.formatLangText(QStringLiteral("3018"), folder)});
    EXPECT_EQ(reporter.messages.first().title, QStringLiteral("Create Folder"));
    // The list, the configuration file and the tree.
    EXPECT_EQ(app.Bookshelves.value(QStringLiteral("Paper")), folder);
    clsHash settings, saved;
    // Reads the configuration back from disk, so a shelf kept only in memory would fail here.
    ASSERT_EQ(app.XmlConfig.ReadConfig(settings, saved), clsXMLConfig::ReadResult::Read);
    EXPECT_EQ(saved.value(QStringLiteral("Paper")), folder);
    // The new shelf gets the first key.
    const ShelfNode node = tree.findNode(QStringLiteral("k1"));
    EXPECT_EQ(node.text(), QStringLiteral("Paper"));
    EXPECT_EQ(node.tag(), folder);
    EXPECT_EQ(node.image(), QStringLiteral("books"));
    // The options file.
    XmlDocument options;
    ASSERT_TRUE(options.load(folder + QStringLiteral("/options.xml")));
    // Reads the text of the first child element of the options root that has the given name.
    const auto option = [&options](const char *name) {
        return options.root().firstChildElement(QLatin1String(name)).text();
    };
    EXPECT_EQ(option("bookshelfName"), QStringLiteral("Paper"));
    EXPECT_EQ(option("templateName"), QStringLiteral("quillframe paper"));
    EXPECT_EQ(option("saveHighRes"), QStringLiteral("True"));
    EXPECT_EQ(option("feedback"), QStringLiteral("False"));
    EXPECT_EQ(option("maxImageWidth"), QStringLiteral("640"));
    EXPECT_EQ(option("maxImageHeight"), QStringLiteral("480"));
    EXPECT_EQ(option("thumbnailHeight"), QStringLiteral("300"));
    EXPECT_EQ(option("maxHRWidth"), QStringLiteral("800"));
    EXPECT_EQ(option("imgCompression"), QStringLiteral("2"));
    EXPECT_EQ(app.settings.thumbnailHeight, 300);
    // The chosen template's files, byte for byte, and the shared resources.
    const QString paper = app.ProgramFolder + QStringLiteral("/bookshelf_files_lib/quillframe paper");
    // Every file of the chosen template must reach the shelf byte for byte, except the three
    // handled on their own.
    for (const QString &name : FileSys::fileNames(paper)) {
        // The shelf's own options, and the variants its full-size choice picks.
        if (name == QLatin1String("options.xml") || name == QLatin1String("qframe1.css") ||
            name == QLatin1String("custom.htm"))
            continue;
        EXPECT_EQ(test::readFile(FileSys::join(folder, name)), test::readFile(FileSys::join(paper, name)))
            << name.toStdString();
    }
    // With the full-size choice checked, the shelf's qframe1.css is the template's print variant.
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/qframe1.css")),
              test::readFile(paper + QStringLiteral("/qframe1.print.css")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/_resources")).isDir());
}

TEST_F(NewBookshelfTest, AnEmptyFolderOrAnExistingShelfIsTakenAndTheKeyIsNew)
{
    // A shelf key in use beyond the list's count (after removals).
    tree.addShelfNode(QStringLiteral("k5"), QStringLiteral("Old"), path(QStringLiteral("old")));
    // An empty folder is accepted as it stands, with no question.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("empty"))));
    // A folder that already holds options.xml and a book is taken as an existing shelf.
    test::writeFile(path(QStringLiteral("existing/options.xml")), "<options><description>kept</description></options>");
    test::writeFile(path(QStringLiteral("existing/T/C/Books/B/qframe.htm")), "book");

    EXPECT_TRUE(CreateBookshelf(app, tree, {path(QStringLiteral("empty")), QStringLiteral("Empty"), {}, false}));
    EXPECT_TRUE(CreateBookshelf(app, tree, {path(QStringLiteral("existing")), QStringLiteral("Existing"), {}, false}));
    // Both folders exist, so no "Create Folder" question or other message appears.
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    // The keys continue after k5, the highest key in the tree, as k6 and k7.
    EXPECT_EQ(tree.findNode(QStringLiteral("k6")).text(), QStringLiteral("Empty"));
    const ShelfNode existing = tree.findNode(QStringLiteral("k7"));
    EXPECT_EQ(existing.text(), QStringLiteral("Existing"));
    // The existing shelf's node is filled with nodes for the book already in the folder.
    EXPECT_TRUE(existing.hasChildren());
    // The default templates; the shelf's own options stay as they were.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("empty/qfx_slide.xsl"))).isFile());
    XmlDocument options;
    ASSERT_TRUE(options.load(path(QStringLiteral("existing/options.xml"))));
    EXPECT_EQ(options.root().firstChildElement(QStringLiteral("description")).text(), QStringLiteral("kept"));
}

} // namespace
