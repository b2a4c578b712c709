// The main window's PDF commands on a shelf of the sample book, through the
// menus, with the real progress window (offscreen).
#include "mainwin/PdfCommands.h"

#include "PdfFacts.h"
#include "SampleShelf.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "mainwin/MainMenus.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "publish/windows/frmSendToProgress.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

namespace qfm {
namespace {

// Adds a two-book sample shelf to the inherited fixture, which supplies `app`, `dir` and
// `reporter`. Member order matters: `tree` needs `app` and `widget`, `menus` needs `window`, and
// `commands` reaches `progress` through a callback, so `progress` must be constructed first and
// destroyed last.
class PdfCommandsTest : public test::SampleShelfTest {
protected:
    // The books sit under different top categories. The tree is filled from disk before any test
    // looks up nodes, and the commands are wired to the menus only after the menus are built, so
    // that menu clicks reach them.
    void SetUp() override
    {
        shelf = dir.path() + QStringLiteral("/Sample Shelf");
        for (const QString &book : {QStringLiteral("A1 Start/B1 First/Books/A1 Book One"),
                                    QStringLiteral("A2 More/B1 Third/Books/Book Two")})
            books.append(test::addSampleBook(shelf, book));
        // Only the first book's category is numbered, consistent with the shelf PDF's single
        // outline entry "Start".
        shelfNode = tree.addShelfNode(QStringLiteral("k1"), QStringLiteral("Sample Shelf"), shelf);
        tree.fillShelfNode(shelfNode);
        menus.buildMainMenus(nullptr);
        commands.wire(menus);
    }

    // Returns a null node when no tag matches, which ASSERT_TRUE(book) catches.
    ShelfNode nodeWithTag(const QString &tag) const
    {
        for (const ShelfNode &node : tree.nodes())
            if (node.tag() == tag)
                return node;
        return {};
    }

    QString shelf;
    QStringList books;
    QTreeWidget widget;
    ShelfTree tree{app, &widget};
    ShelfNode shelfNode;
    QWidget window;
    MainMenus menus{app.LangTexts, &window};
    frmSendToProgress progress{app, [](const QString &) {}};
    // The callback hands out the fixture's one progress window, so the shelf test can inspect its
    // buttons after the command has run.
    PdfCommands commands{app, tree, [this]() -> IProgressWindow & { return progress; }};
};

TEST_F(PdfCommandsTest, BookCommandWritesTheSelectedBooksPdf)
{
    // Each path from addSampleBook is used with a trailing separator (see "qframe.pdf" appended
    // directly), while node tags hold the folder without it, so one character is chopped.
    QString folder = books[0];
    folder.chop(1);
    const ShelfNode book = nodeWithTag(folder);
    ASSERT_TRUE(book);
    tree.selectNode(book);
    EXPECT_TRUE(menus.UniMenu1_ItemClick(QStringLiteral("mnuRegenPDF")));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    const test::PdfFacts facts = test::inspectPdf(books[0] + QStringLiteral("qframe.pdf"));
    EXPECT_TRUE(facts.checkPassed) << facts.checkOutput.toStdString();
    // Five pages, but the last page reads "Page 4 of 4": the first page is left out of the
    // numbering. pageTexts is indexed from 0, so index 4 is that last page.
    EXPECT_EQ(facts.pages, 5);
    EXPECT_EQ(facts.info.value("Title"), QStringLiteral("Book One"));
    EXPECT_EQ(facts.outlines.size(), 4);
    EXPECT_TRUE(facts.pageTexts.value(4).contains(QLatin1String("Page 4 of 4")));
    EXPECT_FALSE(QFileInfo::exists(books[1] + QStringLiteral("qframe.pdf")));

    // A node that is no book writes nothing.
    reporter.messages.clear();
    // Selects the book's parent node, which is not a book, so the same menu item must report
    // "SetLabels Error" and write no PDF.
    tree.selectNode(book.parent());
    EXPECT_TRUE(menus.UniMenu1_ItemClick(QStringLiteral("mnuRegenPDF")));
    EXPECT_TRUE(reporter.contains(QStringLiteral("SetLabels Error")));
    EXPECT_FALSE(QFileInfo::exists(books[0] + QStringLiteral("Books/qframe.pdf")));
}

TEST_F(PdfCommandsTest, BookCommandKeepsThePdfOfABookFileThatDoesNotRead)
{
    // An unterminated book file that cannot be read. The earlier PDF must survive byte for byte,
    // and the failure must be reported with the "Create PDF: " prefix.
    test::writeFile(books[0] + QStringLiteral("qframe.xml"), "<quillframe><pages><page>");
    test::writeFile(books[0] + QStringLiteral("qframe.pdf"), "earlier");
    QString folder = books[0];
    folder.chop(1);
    tree.selectNode(nodeWithTag(folder));
    EXPECT_TRUE(menus.UniMenu1_ItemClick(QStringLiteral("mnuRegenPDF")));
    EXPECT_EQ(test::readFile(books[0] + QStringLiteral("qframe.pdf")), QByteArray("earlier"));
    EXPECT_TRUE(reporter.texts().join('\n').contains(QStringLiteral("Create PDF: ")))
        << reporter.texts().join('\n').toStdString();
}

TEST_F(PdfCommandsTest, ShelfCommandWritesTheShelfPdfAndEnablesOk)
{
    tree.selectNode(shelfNode);
    EXPECT_TRUE(menus.UniMenu1_ItemClick(QStringLiteral("mnuRegenBookshelfPDF")));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    const test::PdfFacts facts = test::inspectPdf(FileSys::join(shelf, QStringLiteral("qframes.pdf")));
    EXPECT_TRUE(facts.checkPassed) << facts.checkOutput.toStdString();
    // Title, contents, then per book its subcategory page, title page and 4 pages.
    EXPECT_EQ(facts.pages, 2 + 2 * 6);
    ASSERT_EQ(facts.outlines.size(), 1);
    EXPECT_EQ(facts.outlines[0].title, QStringLiteral("Start"));
    EXPECT_EQ(facts.outlines[0].kids.size(), 3);
    // Index 13, counted from 0, is the 14th and last page.
    EXPECT_TRUE(facts.pageTexts.value(13).contains(QLatin1String("Page 14 of 14")));

    // After a shelf run the window stays open for the user: OK is enabled and Cancel is disabled.
    auto *ok = progress.findChild<QPushButton *>(QStringLiteral("btnOK"));
    auto *cancel = progress.findChild<QPushButton *>(QStringLiteral("btnCancel"));
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
}

} // namespace
} // namespace qfm
