/*
 * These tests drive CoreStartup's steps against a temporary program folder that holds a small
 * English language file, and they check CancelState's protocol for long operations. The fixture
 * points AppState at that folder and at a recording reporter, so every message the startup reports
 * can be counted. Tests run readConfiguration, then loadLanguageTexts, then the later steps,
 * because reported messages are built from language texts such as "Bad {01}", whose placeholder
 * receives the configuration path. Problems found while reading are held back and reported once,
 * after the texts are loaded.
 */
#include "core/AppState.h"
#include "core/CancelState.h"
#include "core/CoreStartup.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qfm;

namespace {

// Records status texts and the font instead of showing them.
class NullStatus : public StartupStatus {
public:
    void showStatus(const QString &text) override { shown << text; }
    void setStatusFont(const QString &family, std::optional<int> size) override
    {
        fontFamily = family;
        fontSize = size;
    }
    QStringList shown;
    QString fontFamily;
    std::optional<int> fontSize;
};

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.ProgramFolder = dir.path();
        app.reporter = &reporter;
        // A language file with only the ids these tests read; a missing id would show up as its
        // id, as the last fixture test shows.
        qfm::test::writeFile(dir.filePath(QStringLiteral("lang/EN/program.xml")),
                             "<res><item id=\"appn\">Quillframe Maker</item><item id=\"mnbk\">My Shelf</item>"
                             "<item id=\"cfgbad\">Bad {01}</item><item id=\"cfgkeep\">Not kept {01}</item><item id=\"cfgval\">Invalid in {01}:</item>"
                             "<item id=\"uphf\">checking</item><item id=\"3009\">connected</item>"
                             "<item id=\"FONT\">DejaVu Sans</item><item id=\"FSZE\">x</item></res>");
        qfm::test::writeFile(dir.filePath(QStringLiteral("lang/EN/copyrights.xml")),
                             "<res><item id=\"cr1\">All rights reserved.</item></res>");
    }
    QString config() const { return dir.filePath(QStringLiteral("qfconfig.xml")); }

    QTemporaryDir dir;
    AppState app;
    qfm::test::RecordingReporter reporter;
};

} // namespace

TEST_F(Startup, UnreadableConfigurationIsKeptAsBadAndReported)
{
    // Cut-off XML that cannot be parsed.
    const QByteArray broken = "<configuration><settings><setting><key>lang</key>";
    qfm::test::writeFile(config(), broken);
    CoreStartup core(app);
    core.readConfiguration();
    core.loadLanguageTexts();
    core.reportConfigurationProblems();
    // The unreadable file is copied byte for byte beside the original with a ".bad" suffix.
    EXPECT_EQ(qfm::test::readFile(config() + QStringLiteral(".bad")), broken);
    EXPECT_TRUE(app.settings.showTips);
    EXPECT_EQ(app.settings.lang, QStringLiteral("EN"));
    ASSERT_EQ(reporter.messages.size(), 1);
    // "Bad {01}" with the configuration path filled in.
    EXPECT_EQ(reporter.messages[0].text, QStringLiteral("Bad ") + config());

    ASSERT_TRUE(SaveSettings(app));
    // Saving the settings later leaves the kept copy untouched.
    EXPECT_EQ(qfm::test::readFile(config() + QStringLiteral(".bad")), broken);
}

TEST_F(Startup, UnreadableConfigurationThatCannotBeCopiedIsNeverSavedOver)
{
    const QByteArray broken = "<configuration><settings><setting><key>lang</key>";
    qfm::test::writeFile(config(), broken);
    // A folder holding a file where the copy belongs: it cannot be replaced.
    qfm::test::writeFile(config() + QStringLiteral(".bad/inside"), "x");
    CoreStartup core(app);
    core.readConfiguration();
    core.loadLanguageTexts();
    core.reportConfigurationProblems();
    EXPECT_TRUE(app.settings.showTips);
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("Not kept ") + config()))
        << reporter.messages[0].text.toStdString();

    const Status saved = SaveSettings(app);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(saved.message().contains(config())) << saved.message().toStdString();
    // The save is refused and names the file, so the unreadable original survives, since no copy
    // of it exists.
    EXPECT_EQ(qfm::test::readFile(config()), broken);
}

TEST_F(Startup, InvalidValuesAreReportedOnceAfterTheLanguageLoads)
{
    qfm::test::writeFile(config(),
                         "<configuration><settings><setting><key>maxWidth</key><value>x</value></setting>"
                         "<setting><key>maxHeight</key><value>y</value></setting></settings>"
                         "<bookshelves><bookshelf><key>S</key><value>/s</value></bookshelf></bookshelves>"
                         "</configuration>");
    CoreStartup core(app);
    core.readConfiguration();
    // Nothing is reported before the language texts are loaded.
    EXPECT_TRUE(reporter.messages.isEmpty());
    core.loadLanguageTexts();
    core.reportConfigurationProblems();
    // The second call adds no message: problems are reported only once.
    core.reportConfigurationProblems();
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("Invalid in ") + config()));
    EXPECT_TRUE(reporter.messages[0].text.contains(QStringLiteral("maxHeight")));
    // Invalid values do not cost the valid parts of the file, nor do they mark the file as bad.
    EXPECT_EQ(app.Bookshelves.value(QStringLiteral("S")), QStringLiteral("/s"));
    EXPECT_FALSE(QFile::exists(config() + QStringLiteral(".bad")));
}

TEST_F(Startup, NamesTextsAndConnectionSteps)
{
    CoreStartup core(app);
    NullStatus status;
    core.readConfiguration();
    core.loadLanguageTexts();
    core.setFolderNames();
    core.setMainShelfName(status);
    core.setAppName();
    core.checkConnection(status, true, [] { return false; });
    core.setShelfFilesPath();

    EXPECT_EQ(app.ConfigFileName, QStringLiteral("qfconfig.xml"));
    EXPECT_EQ(app.LibraryFolderName, QStringLiteral("qframes"));
    EXPECT_EQ(app.ShelfFilesFolderName, QStringLiteral("bookshelf_files"));
    EXPECT_EQ(app.MainShelfName, QStringLiteral("My Shelf"));
    EXPECT_EQ(app.AppName, QStringLiteral("Quillframe Maker"));
    EXPECT_EQ(app.CopyrightTexts.value(QStringLiteral("cr1")), QStringLiteral("All rights reserved."));
    EXPECT_EQ(status.fontFamily, QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(status.fontSize.has_value());
    // These are the texts with ids uphf and 3009, shown in that order.
    EXPECT_EQ(status.shown, (QStringList{"checking", "connected"}));
    EXPECT_FALSE(app.IsOnline);
    EXPECT_EQ(app.ShelfFilesPath, dir.filePath(QStringLiteral("bookshelf_files")));
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(Startup, MissingLanguageFolderShowsIds)
{
    app.ProgramFolder = dir.filePath(QStringLiteral("empty"));
    CoreStartup core(app);
    core.readConfiguration();
    core.loadLanguageTexts();
    core.setAppName();
    // With no language folder, each text is its own id.
    EXPECT_EQ(app.AppName, QStringLiteral("appn"));
}

TEST(CancelState, ProtocolOfLongOperations)
{
    CancelState state;
    state.cancel();
    // begin returns a handle that is empty when refused; the operation lasts until the handle is
    // reset.
    auto op = state.begin();
    ASSERT_TRUE(op);
    EXPECT_FALSE(state.CancelFlag());         // an operation starts uncancelled
    EXPECT_FALSE(state.begin());              // and no second one starts meanwhile
    state.cancel();
    state.mainWindowActivated();
    EXPECT_TRUE(state.CancelFlag());          // the Cancel is not lost while it runs
    op.reset();
    state.mainWindowActivated();
    EXPECT_FALSE(state.CancelFlag());         // activation clears it afterwards
    EXPECT_TRUE(state.begin());
}
