// The commands that hand folders and files to the user's programs and show
// pages of the maker's site.
#include "mainwin/OutsideCommands.h"
#include "ShelfDialogFixture.h"

#include <QFile>
#include <QLocale>
#include <QStorageInfo>

using namespace qfm;

namespace {

class OutsideCommandsTest : public test::ShelfDialogFixture {
protected:
  /// `realEditor`: the desktop's text editor itself instead of a recorder.
  OutsideCommands commands(bool opens, bool online, bool realEditor = false)
  {
      OutsideCommandContext context{app,
                                    tree,
                                    host,
                                    [this, opens](const QString &file) {
                                        opened << file;
                                        return opens;
                                    },
                                    [online] { return online; },
                                    {}};
      if (!realEditor)
          context.textEditor = [this](const QString &file) {
              edited << file;
              return Status::success();
          };
      return OutsideCommands(std::move(context));
    }
    QStringList opened;
    QStringList edited;
};

// Sets environment variables for its lifetime, then puts them back.
class ScopedEnvironment {
  public:
    void set(const char *name, const QByteArray &value)
    {
        m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

  private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

TEST_F(OutsideCommandsTest, FoldersGoToTheFileManagerAndTextFilesToTheTextEditor)
{
    const QString shelf = path(QStringLiteral("My Shelf"));
    tree.selectNode(addShelf(QStringLiteral("Mine"), shelf));
    OutsideCommands c = commands(true, false);
    c.mnuBookshelfInExplorer_Click();
    c.mnuEditCSS_Click();
    c.mnuEditCSSXML_Click();
    c.mnuEditFeedback_Click();
    c.mnuEditIndex_Click();
    c.mnuEditQFConfig_Click();
    c.mnuEditProgramCSS_Click();
    EXPECT_EQ(opened, QStringList{shelf});
    EXPECT_EQ(edited, (QStringList{shelf + QStringLiteral("/qframe1.css"),
                                   shelf + QStringLiteral("/qfstyles.xml"),
                                   shelf + QStringLiteral("/feedback.htm"),
                                   shelf + QStringLiteral("/index.htm"), app.XmlConfig.path(),
                                   app.ShelfFilesPath + QStringLiteral("/qframe1.css")}));
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(OutsideCommandsTest, AnHtmlPageOpensInTheDesktopsTextEditorOrTheAuthorIsToldWhyNot)
{
    // Stand-ins on the path: the desktop's query answers with the entry
    // named in `answer`, and the editor writes down its arguments.
    const QString bin = path(QStringLiteral("bin dir"));
    const QString answer = path(QStringLiteral("answer.txt"));
    const QString queried = path(QStringLiteral("queried.txt"));
    const QString record = path(QStringLiteral("editor-arguments.txt"));
    const auto script = [](const QString &file, const QByteArray &body) {
        test::writeFile(file, "#!/bin/sh\n" + body);
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    script(bin + QStringLiteral("/xdg-mime"), "printf '%s\\n' \"$@\" > '" + queried.toUtf8() +
                                                  "'\n/bin/cat '" + answer.toUtf8() + "'\n");
    script(bin + QStringLiteral("/stub-editor"), "printf '%s\\n' \"$@\" > '" + record.toUtf8() +
                                                     ".part' && /bin/mv '" + record.toUtf8() +
                                                     ".part' '" + record.toUtf8() + "'\n");
    const QString applications = path(QStringLiteral("data/applications"));
    test::writeFile(applications + QStringLiteral("/stub-editor.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Stub\nExec=\"" + bin.toUtf8() +
                        "/stub-editor\" --new-window %F\n");
    test::writeFile(applications + QStringLiteral("/terminal-editor.desktop"),
                    "[Desktop Entry]\nType=Application\nExec=\"" + bin.toUtf8() +
                        "/stub-editor\" %F\nTerminal=true\n");
    ScopedEnvironment environment;
    environment.set("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
    environment.set("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
    environment.set("XDG_DATA_DIRS", path(QStringLiteral("no system data")).toUtf8());

    const QString shelf = path(QStringLiteral("My Shelf"));
    tree.selectNode(addShelf(QStringLiteral("Mine"), shelf));
    const QString page = shelf + QStringLiteral("/index.htm");
    test::writeFile(page, "<html><body>index</body></html>");

    // Refused: told why, and nothing else opens the page.
    struct Refusal {
        QByteArray answer;
        const char *why;
    };
    const Refusal refusals[] = {
        {"", "names no program for plain text"},
        {"gone.desktop\n", "was not found"},
        {"terminal-editor.desktop\n", "runs in a terminal"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.why);
        reporter.messages.clear();
        test::writeFile(answer, r.answer);
        commands(true, false, true).mnuEditIndex_Click();
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_TRUE(reporter.messages[0].text.startsWith(
            app.LangTexts.formatLangText(QStringLiteral("noeditor"), page)))
            << reporter.messages[0].text.toStdString();
        EXPECT_TRUE(reporter.messages[0].text.contains(QLatin1String(r.why)))
            << reporter.messages[0].text.toStdString();
    }
    EXPECT_EQ(test::readFile(queried), "query\ndefault\ntext/plain\n");
    EXPECT_FALSE(QFile::exists(record));

    reporter.messages.clear();
    test::writeFile(answer, "stub-editor.desktop\n");
    commands(true, false, true).mnuEditIndex_Click();
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(record); }))
        << "the editor did not start";
    EXPECT_EQ(test::readFile(record), "--new-window\n" + page.toUtf8() + "\n");
    EXPECT_TRUE(opened.isEmpty()) << "the page went to the program of its type";
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

TEST_F(OutsideCommandsTest, AProjectWithoutAProgramShowsTheSupplementalPageOnlyOnline)
{
    app.settings.siteURL = QStringLiteral("https://maker.example/");
    app.settings.lang = QStringLiteral("DE");
    tree.selectNode(addShelf(QStringLiteral("Mine"), path(QStringLiteral("Shelf"))));
    commands(false, false).mnuBookshelfXSLEdit_Click();
    EXPECT_TRUE(host.pages.isEmpty());
    EXPECT_EQ(reporter.messages.size(), 1);
    commands(false, true).mnuBookshelfXSLEdit_Click();
    EXPECT_EQ(host.pages, QStringList{QStringLiteral("https://maker.example/supplemental_programs.htm")});
    commands(false, true).mnuHTMLHelp_Click();
    EXPECT_EQ(host.pages.last(), QStringLiteral("https://maker.example/supplemental_programs.htm?lang=DE"));
    EXPECT_EQ(opened.last(), path(QStringLiteral("Shelf/qframes.hhp")));
    // The help project's command rebuilt the shelf's contents first.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Shelf/qframetoc.xml"))).isFile());
    commands(true, true).mnuEditProgramXSLT_Click();
    EXPECT_EQ(host.pages.size(), 2);
}

TEST_F(OutsideCommandsTest, HelpFileOrTheQuestionForTheDownloadPage)
{
    app.settings.siteURL = QStringLiteral("https://maker.example");
    reporter.answers = {false, true};
    commands(true, true).mnuHelpContents_Click();
    EXPECT_TRUE(host.pages.isEmpty());
    commands(true, true).mnuHelpContents_Click();
    EXPECT_EQ(host.pages, QStringList{QStringLiteral("https://maker.example/e/qfm/dlhelp.htm")});
    EXPECT_EQ(reporter.texts(), QStringList(2, text("noHelp")));
    EXPECT_TRUE(opened.isEmpty());

    test::writeFile(app.ProgramFolder + QStringLiteral("/qframes.chm"), "help");
    commands(true, true).mnuHelpContents_Click();
    EXPECT_EQ(opened, QStringList{app.ProgramFolder + QStringLiteral("/qframes.chm")});

    commands(true, true).mnuFeedback_Click();
    EXPECT_EQ(host.pages.last(), QStringLiteral("https://maker.example/component/option,com_facileforms/Itemid,72/"));
}

TEST(OutsideCommands, WebHelpFolderFollowsTheLanguage)
{
    const QString site = QStringLiteral("https://maker.example/");
    EXPECT_EQ(OutsideCommands::webHelpAddress(site, QStringLiteral("EN")),
              QStringLiteral("https://maker.example/e/qfhelp1.5/qfframetoc.htm"));
    EXPECT_EQ(OutsideCommands::webHelpAddress(site, QStringLiteral("DE")),
              QStringLiteral("https://maker.example/de/qfhelp1.5/qfframetoc.htm"));
    EXPECT_EQ(OutsideCommands::webHelpAddress(site, QStringLiteral("en")),
              QStringLiteral("https://maker.example/en/qfhelp1.5/qfframetoc.htm"));
    EXPECT_TRUE(OutsideCommands::webHelpAddress(QString(), QStringLiteral("EN")).isEmpty());
}

TEST(OutsideCommands, DiskSpaceNamesTheDriveWithGroupedNumbers)
{
    QTemporaryDir dir;
    const QString message = OutsideCommands::diskSpaceMessage(dir.path());
    const QStorageInfo storage(dir.path());
    EXPECT_TRUE(message.startsWith(QStringLiteral("This bookshelf is located on the ") + storage.rootPath() +
                                   QStringLiteral(" drive.\n\nFree space on this drive: ")));
    EXPECT_TRUE(message.contains(QLocale::system().toString(storage.bytesTotal())));
    EXPECT_TRUE(OutsideCommands::diskSpaceMessage(QString()).isEmpty());
}

} // namespace
