/*
 * Tests writing and reading the configuration file. SaveSettings writes an AppState's settings,
 * video display options and bookshelves to the path set on its XmlConfig. The load helper reads
 * the file back with clsXMLConfig::ReadConfig and fills a SettingsTarget, either from the file or
 * with defaults, depending on the read result. The tests cover the round trip through
 * settingsTable, the file's layout and type marks, the stored password digest, the two kinds of
 * defaults, files that give no tables, value checks, problem reports, and a save that fails.
 */
#include "core/AppState.h"
#include "core/clsXMLConfig.h"
#include "core/PasswordDigest.h"
#include "core/Settings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qfm;

namespace {

QByteArray configWith(const QByteArray &settings, const QByteArray &shelves = "<bookshelves/>")
{
    // Builds a configuration document whose settings element holds the given entries, followed by
    // the shelves part, an empty bookshelves element by default.
    return "<?xml version=\"1.0\"?>\n<configuration>\n<settings>" + settings + "</settings>" +
           shelves + "</configuration>";
}

QByteArray item(const char *key, const char *value)
{
    // Key and value go into the XML unescaped, so callers pass only plain text.
    return QByteArray("<setting><key>") + key + "</key><value>" + value + "</value></setting>";
}

// Holds everything one read produces, so each test can check values, shelves, problems and the
// read result together.
struct Loaded {
    Settings settings;
    clsVidDisplay vid;
    clsHash shelves;
    QStringList problems;
    clsXMLConfig::ReadResult result;
};

Loaded load(const QString &path)
{
    Loaded l;
    clsXMLConfig config(path);
    clsHash file;
    // ReadConfig fills the raw key/value table and the shelves, and collects problems into
    // l.problems.
    l.result = config.ReadConfig(file, l.shelves, &l.problems);
    SettingsTarget target{l.settings, l.vid, {}};
    // Only a file that was read has its values applied, checked one by one with problems
    // collected. A missing or unreadable file takes the defaults instead.
    if (l.result == clsXMLConfig::ReadResult::Read)
        applySettings(file, target, &l.problems);
    else
        applyDefaultSettings(target);
    return l;
}

// Each test gets a fresh temporary directory, so the configuration file starts out absent.
class SettingsFile : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("qfconfig.xml")); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsFile, SaveThenReadGivesBackEveryReadSetting)
{
    AppState app;
    app.XmlConfig.setPath(path());
    Settings &s = app.settings;
    s.noiseWords = QStringLiteral("a an the");
    s.lang = QStringLiteral("DE");
    s.logo = QStringLiteral("logo.png");
    s.logoURL = QStringLiteral("http://example.org/");
    s.QFMNoticeFlag = true;
    // The watermark holds XML special characters, so the round trip checks that saving escapes
    // them and reading restores them.
    s.watermark = QStringLiteral("Draft <1> & \"2\"");
    s.maxWidth = 1024;
    s.maxHeight = 768;
    s.useWipe = true;
    s.introDuration = 3;
    s.picDuration = 5;
    s.fadeDuration = 2;
    s.redeyeThreshold = 40;
    s.redeyeColor = QStringLiteral("#102030");
    s.showTips = false;
    s.displayTitles = true;
    s.snapWait = 70000;
    s.siteURL = QStringLiteral("http://127.0.0.1:9/");
    app.VidDisplay.TaskBarAutoHide = true;
    app.VidDisplay.lowRes = QStringLiteral("800");
    app.VidDisplay.maxImageSize = QStringLiteral("800");
    app.VidDisplay.AlwaysOnTop = true;
    app.Bookshelves.Add(QStringLiteral("Shelf"), QStringLiteral("/home/a/shelf"));
    app.Bookshelves.Add(QStringLiteral("web:Remote"), QStringLiteral("http://example.org/shelf/"));
    ASSERT_TRUE(SaveSettings(app));

    const Loaded l = load(path());
    ASSERT_EQ(l.result, clsXMLConfig::ReadResult::Read);
    EXPECT_TRUE(l.problems.isEmpty()) << l.problems.join(';').toStdString();
    // The shelves are compared as a whole table, keys with the web: prefix included.
    EXPECT_EQ(l.shelves, app.Bookshelves);
    SettingsTarget saved{app.settings, app.VidDisplay, {}};
    // l is const, so the values read back are copied into non-const objects before a target is
    // built from them.
    Settings copy = l.settings;
    clsVidDisplay vid = l.vid;
    SettingsTarget reread{copy, vid, {}};
    for (const SettingSpec &spec : settingsTable()) {
        // Settings whose spec has readBack unset are not compared.
        if (!spec.readBack)
            continue;
        EXPECT_EQ(spec.get(reread), spec.get(saved)) << spec.key.toStdString();
    }
}

TEST_F(SettingsFile, FileLayoutMarksWebValuesAndDropsHandEditedKeys)
{
    qfm::test::writeFile(path(), configWith(item("thumbnailHeight", "120") + item("maxHRWidth", "900")));
    AppState app;
    app.XmlConfig.setPath(path());
    app.settings.logoURL = QStringLiteral("http://example.org/logo");
    app.Bookshelves.Add(QStringLiteral("web:Plain"), QStringLiteral("http://example.org/plain/"));
    app.Bookshelves.Add(QStringLiteral("web:Secure"), QStringLiteral("https://example.org/secure/"));
    app.Bookshelves.Add(QStringLiteral("Notes"), QStringLiteral("/home/a/notes on http://"));
    ASSERT_TRUE(SaveSettings(app));

    XmlDocument doc;
    ASSERT_TRUE(doc.load(path()));
    EXPECT_EQ(doc.root().name(), QStringLiteral("configuration"));
    const QList<XmlElement> lists = doc.root().childElements();
    // The root must hold exactly two lists, settings first and bookshelves second.
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0].name(), QStringLiteral("settings"));
    EXPECT_EQ(lists[1].name(), QStringLiteral("bookshelves"));
    EXPECT_EQ(doc.selectElement(QStringLiteral("//setting[key='logoURL']")).attribute(QStringLiteral("type")),
              QStringLiteral("web"));
    // The logoURL value is marked with type="web", while lang gets no type attribute at all.
    EXPECT_FALSE(doc.selectElement(QStringLiteral("//setting[key='lang']")).hasAttribute(QStringLiteral("type")));
    // Web shelves are told by their address, whichever of the two schemes
    // it has; a local folder is no web shelf.
    const std::pair<const char *, const char *> shelves[] = {
        {"web:Plain", "web"}, {"web:Secure", "web"}, {"Notes", ""}};
    for (const auto &[key, type] : shelves)
        EXPECT_EQ(doc.selectElement(QStringLiteral("//bookshelf[key='%1']").arg(QLatin1String(key)))
                      .attribute(QStringLiteral("type")),
                  QLatin1String(type))
            << key;
    EXPECT_TRUE(doc.selectElement(QStringLiteral("//setting[key='thumbnailHeight']")).isNull());
    // The first setting written is MainLeft, whatever order the old file had.
    EXPECT_EQ(doc.selectElement(QStringLiteral("//setting[1]/key")).text(), QStringLiteral("MainLeft"));
    // The file must begin with exactly this declaration.
    EXPECT_TRUE(qfm::test::readFile(path()).startsWith("<?xml version=\"1.0\"?>"));
}

TEST_F(SettingsFile, PasswordIsStoredAsSaltedDigest)
{
    AppState app;
    app.XmlConfig.setPath(path());
    app.settings.password = QStringLiteral("s3cret!");
    ASSERT_TRUE(SaveSettings(app));
    const QByteArray bytes = qfm::test::readFile(path());
    EXPECT_FALSE(bytes.contains("s3cret!"));
    XmlDocument doc;
    ASSERT_TRUE(doc.load(path()));
    const QString stored = doc.selectElement(QStringLiteral("//setting[key='password']/value")).text();
    EXPECT_TRUE(PasswordDigest::matches(QStringLiteral("s3cret!"), stored));
    EXPECT_FALSE(PasswordDigest::matches(QStringLiteral("s3cret"), stored));
    // Two digests of the same password differ, so the stored value cannot be rebuilt by calling
    // make again.
    EXPECT_NE(PasswordDigest::make(QStringLiteral("s3cret!")), stored);  // salted
    // An empty password gives an empty digest.
    EXPECT_TRUE(PasswordDigest::make(QString()).isEmpty());
}

TEST_F(SettingsFile, DefaultsDifferBetweenNoFileAndAbsentKeys)
{
    // With no file, the result is Missing and the defaults apply: tips and always-on-top on,
    // language EN, 640 by 480, no shelves.
    const Loaded none = load(path());
    EXPECT_EQ(none.result, clsXMLConfig::ReadResult::Missing);
    EXPECT_TRUE(none.settings.showTips);
    EXPECT_TRUE(none.vid.AlwaysOnTop);
    EXPECT_EQ(none.settings.lang, QStringLiteral("EN"));
    EXPECT_EQ(none.settings.maxWidth, 640);
    EXPECT_EQ(none.settings.maxHeight, 480);
    EXPECT_TRUE(none.shelves.isEmpty());

    qfm::test::writeFile(path(), configWith(item("lang", "FR")));
    const Loaded absent = load(path());
    EXPECT_EQ(absent.result, clsXMLConfig::ReadResult::Read);
    // A file that lacks a key leaves that boolean false, unlike the no-file defaults, while
    // maxWidth still falls back to 640.
    EXPECT_FALSE(absent.settings.showTips);
    EXPECT_FALSE(absent.vid.AlwaysOnTop);
    EXPECT_EQ(absent.settings.lang, QStringLiteral("FR"));
    EXPECT_EQ(absent.settings.maxWidth, 640);
}

TEST_F(SettingsFile, UnreadableFilesGiveNoTables)
{
    // Input that does not parse, input without a bookshelves list and input without a settings
    // list must each give Unreadable.
    const QList<QByteArray> files = {
        "<configuration><settings>",                                          // does not parse
        "<?xml version=\"1.0\"?><configuration><settings/></configuration>",  // no bookshelves
        "<?xml version=\"1.0\"?><configuration><bookshelves/></configuration>",
    };
    for (const QByteArray &content : files) {
        qfm::test::writeFile(path(), content);
        clsXMLConfig config(path());
        clsHash settings, shelves;
        // Both tables are filled beforehand so the test can show that an unreadable file leaves
        // their contents untouched.
        settings.Add(QStringLiteral("kept"), QStringLiteral("1"));
        shelves.Add(QStringLiteral("kept"), QStringLiteral("2"));
        EXPECT_EQ(config.ReadConfig(settings, shelves), clsXMLConfig::ReadResult::Unreadable)
            << content.toStdString();
        EXPECT_EQ(settings.count(), 1);
        EXPECT_EQ(shelves.count(), 1);
    }
}

TEST_F(SettingsFile, SizeLimitsAndLanguageAreValidated)
{
    // Width and height outside 100 to 10000, including zero and negatives, fall back to 640 and
    // 480. A language that is empty or looks like a path falls back to EN.
    struct Case {
        const char *width, *height, *lang;
        int expectWidth, expectHeight;
        const char *expectLang;
    } cases[] = {
        {"99", "480", "EN", 640, 480, "EN"},
        {"100", "100", "EN", 100, 100, "EN"},
        {"10000", "10000", "EN", 10000, 10000, "EN"},
        {"10001", "10001", "EN", 640, 480, "EN"},
        {"-5", "0", "", 640, 480, "EN"},
        {"800", "600", "../../etc", 800, 600, "EN"},
    };
    for (const Case &c : cases) {
        qfm::test::writeFile(path(), configWith(item("maxWidth", c.width) + item("maxHeight", c.height) +
                                                item("lang", c.lang)));
        const Loaded l = load(path());
        EXPECT_EQ(l.settings.maxWidth, c.expectWidth) << c.width;
        EXPECT_EQ(l.settings.maxHeight, c.expectHeight) << c.height;
        EXPECT_EQ(l.settings.lang, QString::fromLatin1(c.expectLang)) << c.lang;
    }
}

TEST_F(SettingsFile, BadEntriesAreReportedAndReplacedByDefaults)
{
    // Each entry breaks one rule: a non-numeric width, an overflowing snapWait, a non-boolean
    // showTips, an out-of-range introDuration, a setting with no value, a repeated lang, and a
    // repeated shelf key.
    qfm::test::writeFile(
        path(),
        configWith(item("maxWidth", "wide") + item("snapWait", "99999999999") + item("showTips", "maybe") +
                       item("useWipe", "1") + item("introDuration", "40000") +
                       "<setting><key>logo</key></setting>" + item("lang", "DE") + item("lang", "FR"),
                   "<bookshelves><bookshelf><key>A</key><value>/a</value></bookshelf>"
                   "<bookshelf><key>A</key><value>/b</value></bookshelf></bookshelves>"));
    const Loaded l = load(path());
    ASSERT_EQ(l.result, clsXMLConfig::ReadResult::Read);
    EXPECT_EQ(l.settings.maxWidth, 640);
    // The overflowing snapWait and the out-of-range introDuration both end up 0, and the first of
    // the two A shelves, "/a", is kept.
    EXPECT_EQ(l.settings.snapWait, 0);
    EXPECT_FALSE(l.settings.showTips);
    EXPECT_TRUE(l.settings.useWipe);  // a non-zero number is true
    EXPECT_EQ(l.settings.introDuration, 0);
    EXPECT_EQ(l.settings.lang, QStringLiteral("DE"));  // the first of two wins
    EXPECT_EQ(l.shelves.value(QStringLiteral("A")), QStringLiteral("/a"));
    const QString all = l.problems.join('\n');
    for (const char *key : {"maxWidth", "snapWait", "showTips", "introDuration", "lang", "without key or value"})
        EXPECT_TRUE(all.contains(QLatin1String(key))) << key << " in " << all.toStdString();
    // A valid value such as "1" for useWipe must not be reported.
    EXPECT_FALSE(all.contains(QLatin1String("useWipe")));
}

TEST_F(SettingsFile, FailedSaveIsReportedAndKeepsTheOldFile)
{
    const QByteArray old = configWith(item("lang", "DE"));
    qfm::test::writeFile(path(), old);
    AppState app;
    app.XmlConfig.setPath(path());
    Status saved;
    {
        // The old file fits under the limit; the new one, with every
        // setting, does not.
        qfm::test::FileSizeLimit limit(old.size() + 16);
        // active() is checked because the test means nothing if the cap could not be set.
        ASSERT_TRUE(limit.active());
        saved = SaveSettings(app);
    }
    EXPECT_FALSE(saved);
    // The message must name the file's path, and the old bytes must survive intact. A save that
    // emptied the file before writing would fail here.
    EXPECT_TRUE(saved.message().contains(path())) << saved.message().toStdString();
    EXPECT_EQ(qfm::test::readFile(path()), old);
}
