// The commands that hand folders and files to the user's programs and show
// pages of the maker's site.
#include "mainwin/OutsideCommands.h"
#include "ShelfDialogFixture.h"

#include <QFile>
#include <QLocale>
#include <QStorageInfo>

using namespace qfm;

namespace {

// Collects every file handed to the opener in `opened` and every file handed to the text editor in
// `edited`, so each test can compare the hand-offs, in order, with the paths it expects.
class OutsideCommandsTest : public test::ShelfDialogFixture {
protected:
    /// `editor`: what the text editor answers.
    OutsideCommands commands(bool opens, bool online, Status editor = Status::success())
    {
        // Each call builds a fresh OutsideCommands from three callbacks: the file opener, the
        // online check and the text editor. Their answers are captured by value, so a test can
        // change them from one command to the next.
        return OutsideCommands({app, tree, host,
                                [this, opens](const QString &file) {
                                    // The file is recorded before the answer is returned, so a
                                    // failed open still shows which file was tried.
                                    opened << file;
                                    return opens;
                                },
                                [online] { return online; },
                                [this, editor](const QString &file) {
                                    edited << file;
                                    return editor;
                                }});
    }
    QStringList opened;
    QStringList edited;
};

TEST_F(OutsideCommandsTest, FoldersGoToTheFileManagerAndTextFilesToTheTextEditor)
{
    const QString shelf = path(QStringLiteral("My Shelf"));
    tree.selectNode(addShelf(QStringLiteral("Mine"), shelf));
    // Offline, and the opener succeeds: the shelf folder goes to the opener and each edit command
    // goes to the editor callback.
    OutsideCommands c = commands(true, false);
    c.mnuBookshelfInExplorer_Click();
    c.mnuEditCSS_Click();
    c.mnuEditCSSXML_Click();
    c.mnuEditFeedback_Click();
    c.mnuEditIndex_Click();
    c.mnuEditQFConfig_Click();
    c.mnuEditProgramCSS_Click();
    EXPECT_EQ(opened, QStringList{shelf});
    // Six edit commands give six entries, in click order. The last two lie outside the shelf: the
    // config file and the program's own stylesheet.
    EXPECT_EQ(edited, (QStringList{shelf + QStringLiteral("/qframe1.css"),
                                   shelf + QStringLiteral("/qfstyles.xml"),
                                   shelf + QStringLiteral("/feedback.htm"),
                                   shelf + QStringLiteral("/index.htm"), app.XmlConfig.path(),
                                   app.ShelfFilesPath + QStringLiteral("/qframe1.css")}));
    // A successful editor answer reports nothing.
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(OutsideCommandsTest, APageTheTextEditorCannotOpenTellsTheAuthorWhy)
{
    const QString shelf = path(QStringLiteral("My Shelf"));
    tree.selectNode(addShelf(QStringLiteral("Mine"), shelf));
    const QString page = shelf + QStringLiteral("/index.htm");
    // The editor's failure text is appended after a blank line to the localized "noeditor"
    // message, which is formatted with the page path.
    commands(true, false, Status::failure(QStringLiteral("it runs in a terminal.")))
        .mnuEditIndex_Click();
    EXPECT_EQ(edited, QStringList{page});
    // A failed editor does not fall back to the opener.
    EXPECT_TRUE(opened.isEmpty()) << "the page went to the program of its type";
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_EQ(reporter.messages[0].text,
              app.LangTexts.formatLangText(QStringLiteral("noeditor"), page) +
                  QStringLiteral("\n\nit runs in a terminal."));
}

TEST_F(OutsideCommandsTest, AProjectWithoutAProgramShowsTheSupplementalPageOnlyOnline)
{
    app.settings.siteURL = QStringLiteral("https://maker.example/");
    app.settings.lang = QStringLiteral("DE");
    tree.selectNode(addShelf(QStringLiteral("Mine"), path(QStringLiteral("Shelf"))));
    // The opener fails and the program is offline, so no page is shown and one message is reported
    // instead.
    commands(false, false).mnuBookshelfXSLEdit_Click();
    EXPECT_TRUE(host.pages.isEmpty());
    EXPECT_EQ(reporter.messages.size(), 1);
    // Online, the supplemental page is shown. The site's trailing slash is not doubled, and this
    // command adds no lang query.
    commands(false, true).mnuBookshelfXSLEdit_Click();
    EXPECT_EQ(host.pages, QStringList{QStringLiteral("https://maker.example/supplemental_programs.htm")});
    // The help project command adds the language as a query and still hands the project file to
    // the opener.
    commands(false, true).mnuHTMLHelp_Click();
    EXPECT_EQ(host.pages.last(), QStringLiteral("https://maker.example/supplemental_programs.htm?lang=DE"));
    EXPECT_EQ(opened.last(), path(QStringLiteral("Shelf/qframes.hhp")));
    // The help project's command rebuilt the shelf's contents first.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Shelf/qframetoc.xml"))).isFile());
    // When the opener succeeds, no page is shown, so the count stays at two.
    commands(true, true).mnuEditProgramXSLT_Click();
    EXPECT_EQ(host.pages.size(), 2);
}

TEST_F(OutsideCommandsTest, HelpFileOrTheQuestionForTheDownloadPage)
{
    app.settings.siteURL = QStringLiteral("https://maker.example");
    // The answers are used in order: the first question is declined and the second is accepted.
    reporter.answers = {false, true};
    // There is no qframes.chm in ProgramFolder yet, so the noHelp question is asked. Answering no
    // shows nothing.
    commands(true, true).mnuHelpContents_Click();
    EXPECT_TRUE(host.pages.isEmpty());
    commands(true, true).mnuHelpContents_Click();
    // A site address without a trailing slash still gets exactly one slash before the path.
    EXPECT_EQ(host.pages, QStringList{QStringLiteral("https://maker.example/e/qfm/dlhelp.htm")});
    EXPECT_EQ(reporter.texts(), QStringList(2, text("noHelp")));
    EXPECT_TRUE(opened.isEmpty());

    // Once the help file exists, it goes to the opener and no further question is asked.
    test::writeFile(app.ProgramFolder + QStringLiteral("/qframes.chm"), "help");
    commands(true, true).mnuHelpContents_Click();
    EXPECT_EQ(opened, QStringList{app.ProgramFolder + QStringLiteral("/qframes.chm")});

    commands(true, true).mnuFeedback_Click();
    EXPECT_EQ(host.pages.last(), QStringLiteral("https://maker.example/component/option,com_facileforms/Itemid,72/"));
}

TEST(OutsideCommands, WebHelpFolderFollowsTheLanguage)
{
    const QString site = QStringLiteral("https://maker.example/");
    // Only the exact code "EN" becomes the folder "e". Other codes appear lowercased, so "DE"
    // gives "de" and "en" stays "en".
    EXPECT_EQ(OutsideCommands::webHelpAddress(site, QStringLiteral("EN")),
              QStringLiteral("https://maker.example/e/qfhelp1.5/qfframetoc.htm"));
    EXPECT_EQ(OutsideCommands::webHelpAddress(site, QStringLiteral("DE")),
              QStringLiteral("https://maker.example/de/qfhelp1.5/qfframetoc.htm"));
    EXPECT_EQ(OutsideCommands::webHelpAddress(site, QStringLiteral("en")),
              QStringLiteral("https://maker.example/en/qfhelp1.5/qfframetoc.htm"));
    // An empty site address gives an empty help address.
    EXPECT_TRUE(OutsideCommands::webHelpAddress(QString(), QStringLiteral("EN")).isEmpty());
}

TEST(OutsideCommands, DiskSpaceNamesTheDriveWithGroupedNumbers)
{
    QTemporaryDir dir;
    // The message names the storage root holding the path. It prints the total bytes in the system
    // locale's grouping, e.g. 1,000,000 in an English locale.
    const QString message = OutsideCommands::diskSpaceMessage(dir.path());
    const QStorageInfo storage(dir.path());
    EXPECT_TRUE(message.startsWith(QStringLiteral("This bookshelf is located on the ") + storage.rootPath() +
                                   QStringLiteral(" drive.\n\nFree space on this drive: ")));
    EXPECT_TRUE(message.contains(QLocale::system().toString(storage.bytesTotal())));
    // An empty path gives an empty message.
    EXPECT_TRUE(OutsideCommands::diskSpaceMessage(QString()).isEmpty());
}

} // namespace
