#include "publish/ShelfOptions.h"

#include "PublishTestSupport.h"
#include "platform/xml/XmlDocument.h"
#include "publish/XSLTTransform.h"

#include <QFileInfo>

namespace qfm {
namespace {

class ShelfOptionsTest : public test::PublishTest {
  protected:
    ShelfOptionsTest()
    {
        shelf = path(QStringLiteral("shelf"));
        QDir().mkpath(shelf);
        app.CopyrightTexts.Add(QStringLiteral("c1"),
                               QStringLiteral("Copyright 2026 All Rights Reserved"));
        app.CopyrightTexts.Add(QStringLiteral("c2"), QStringLiteral("Public domain"));
    }

    /// The settings the new-bookshelf dialog writes for a fresh shelf.
    static ShelfOptionFields newShelf()
    {
        // Fields left unset keep their defaults. The default saveHighRes comes out as "False" in
        // the file.
        ShelfOptionFields fields;
        fields.bookshelfName = QStringLiteral("Pottery");
        fields.templateName = QStringLiteral("quillframe default");
        fields.maxImageWidth = 640;
        fields.maxImageHeight = 480;
        fields.thumbnailHeight = 300;
        fields.maxHRWidth = 1600;
        fields.imgCompression = 2;
        return fields;
    }

    void writeOptions(const ShelfOptionFields &fields)
    {
        // A failed ASSERT here returns only from this helper, not from the calling test.
        const Status status = WriteShelfOptions(app, shelf, fields);
        ASSERT_TRUE(status) << status.message().toStdString();
    }

    // Returns the root's child element names in document order. A load failure is flagged by the
    // EXPECT and yields an empty list.
    QStringList keys() const
    {
        XmlDocument doc;
        EXPECT_TRUE(doc.load(shelf + QStringLiteral("/options.xml")));
        QStringList names;
        for (const XmlElement &element : doc.root().childElements())
            names << element.name();
        return names;
    }

    QString text(const QString &key) const
    {
        XmlDocument doc;
        EXPECT_TRUE(doc.load(shelf + QStringLiteral("/options.xml")));
        // A missing key yields an empty string, just as an empty element does.
        return doc.root().firstChildElement(key).text();
    }

    QString shelf;
};

// This is the exact order in which WriteShelfOptions writes its keys. Tests compare whole lists
// against it, so reordering the writer breaks them.
const QStringList kWrittenKeys = {
    QStringLiteral("saveHighRes"),    QStringLiteral("feedback"),
    QStringLiteral("bookshelfName"),  QStringLiteral("description"),
    QStringLiteral("author"),         QStringLiteral("copyright"),
    QStringLiteral("bookshelfURL"),   QStringLiteral("homeURL"),
    QStringLiteral("copyrightOwner"), QStringLiteral("copyrightYear"),
    QStringLiteral("templateName"),   QStringLiteral("maxImageHeight"),
    QStringLiteral("maxImageWidth"),  QStringLiteral("thumbnailHeight"),
    QStringLiteral("maxHRWidth"),     QStringLiteral("imgCompression"),
    QStringLiteral("adsense")};

TEST_F(ShelfOptionsTest, NewShelfHoldsEveryKeyInFixedOrder)
{
    writeOptions(newShelf());
    EXPECT_EQ(keys(), kWrittenKeys);
    // The declaration stands on its own line, directly followed by the options root.
    EXPECT_TRUE(
        read(QStringLiteral("shelf/options.xml")).startsWith("<?xml version=\"1.0\"?>\n<options>"));
    // Width and height arrive in the opposite order of the file's.
    EXPECT_EQ(text(QStringLiteral("maxImageHeight")), QStringLiteral("480"));
    EXPECT_EQ(text(QStringLiteral("maxImageWidth")), QStringLiteral("640"));
    // The truth value is written capitalized, and adsense is present even though its value is
    // empty.
    EXPECT_EQ(text(QStringLiteral("saveHighRes")), QStringLiteral("False"));
    EXPECT_EQ(text(QStringLiteral("bookshelfName")), QStringLiteral("Pottery"));
    EXPECT_EQ(text(QStringLiteral("adsense")), QString());
}

TEST_F(ShelfOptionsTest, RewriteMovesWrittenKeysBehindOtherKeys)
{
    writeOptions(newShelf());
    // SetShelfOption appends a key that is not yet in the file at the end.
    ASSERT_TRUE(SetShelfOption(shelf, QStringLiteral("bookPDFs"), QStringLiteral("true")));
    EXPECT_EQ(keys().last(), QStringLiteral("bookPDFs"));

    writeOptions(newShelf());
    // A rewrite keeps unknown keys and their values but moves all written keys behind them. The
    // result is bookPDFs first, followed by the fixed list.
    EXPECT_EQ(keys(), QStringList{QStringLiteral("bookPDFs")} + kWrittenKeys);
    EXPECT_EQ(text(QStringLiteral("bookPDFs")), QStringLiteral("true"));
}

TEST_F(ShelfOptionsTest, EmptyValuesClearWhatWasStored)
{
    ShelfOptionFields fields = newShelf();
    fields.description = QStringLiteral("Glazes and kilns");
    fields.homeURL = QStringLiteral("https://example.org/");
    fields.copyright = QStringLiteral("Public domain");
    writeOptions(fields);
    EXPECT_EQ(GetShelfOption(shelf, QStringLiteral("description")).toText(), fields.description);

    // Clearing a field writes an empty element rather than keeping the old value, and
    // GetShelfOption reads that empty element as false.
    fields.description.clear();
    fields.homeURL.clear();
    fields.templateName.clear();
    writeOptions(fields);
    for (const QString &key : {QStringLiteral("description"), QStringLiteral("homeURL"),
                               QStringLiteral("templateName")}) {
        EXPECT_EQ(text(key), QString()) << key.toStdString();
        EXPECT_TRUE(GetShelfOption(shelf, key).isFalse()) << key.toStdString();
    }
}

TEST_F(ShelfOptionsTest, CopyrightIsStoredAsTheIdOfAKnownText)
{
    struct Step {
        QString copyright;
        QString storedId;
    };
    const Step steps[] = {
        {QStringLiteral("Public domain"), QStringLiteral("c2")},
        {QStringLiteral("A text no language lists"), QStringLiteral("c2")}, // id kept
        {QStringLiteral("Copyright 2026 All Rights Reserved"), QStringLiteral("c1")},
        {QString(), QStringLiteral("c1")}, // id kept
    };
    for (const Step &step : steps) {
        ShelfOptionFields fields = newShelf();
        fields.copyright = step.copyright;
        writeOptions(fields);
        EXPECT_EQ(text(QStringLiteral("copyright")), step.storedId) << step.copyright.toStdString();
    }
}

TEST_F(ShelfOptionsTest, UnreadableFileIsReplacedByTheWrittenKeys)
{
    // A file that cannot be parsed answers false for every key. Writing then replaces it with only
    // the written keys.
    write(QStringLiteral("shelf/options.xml"), "<options><saveHighRes>True</save");
    EXPECT_TRUE(GetShelfOption(shelf, QStringLiteral("saveHighRes")).isFalse());
    writeOptions(newShelf());
    EXPECT_EQ(keys(), kWrittenKeys);
}

TEST_F(ShelfOptionsTest, StyleVariantsFollowTheFullSizeChoice)
{
    struct Case {
        bool saveHighRes;
        QStringList variants; // present in the shelf
        QByteArray css;       // qframe1.css afterwards
        QByteArray custom;    // custom.htm afterwards
    };
    // When saveHighRes is true, qframe1.css and custom.htm are overwritten with the print and
    // hi-res variants. When it is false, the normal and lo-res variants are used. A variant that
    // is absent leaves its active file untouched.
    const Case cases[] = {
        {true,
         {QStringLiteral("qframe1.print.css"), QStringLiteral("qframe1.normal.css"),
          QStringLiteral("custom.hi-res.htm"), QStringLiteral("custom.lo-res.htm")},
         "qframe1.print.css",
         "custom.hi-res.htm"},
        {false,
         {QStringLiteral("qframe1.print.css"), QStringLiteral("qframe1.normal.css"),
          QStringLiteral("custom.hi-res.htm"), QStringLiteral("custom.lo-res.htm")},
         "qframe1.normal.css",
         "custom.lo-res.htm"},
        // A missing variant leaves the active file as it was.
        {true, {QStringLiteral("qframe1.print.css")}, "qframe1.print.css", "active"},
        {false, {}, "active", "active"},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh shelf, so files copied in one case cannot carry over into
        // the next.
        QDir(shelf).removeRecursively();
        write(QStringLiteral("shelf/qframe1.css"), "active");
        write(QStringLiteral("shelf/custom.htm"), "active");
        for (const QString &variant : c.variants)
            write(QStringLiteral("shelf/") + variant, variant.toUtf8());
        // The application's setting starts opposite to the choice, so the check at the end proves
        // that the write copies the choice into it.
        app.VidDisplay.saveHighRes = !c.saveHighRes;

        ShelfOptionFields fields = newShelf();
        fields.saveHighRes = c.saveHighRes;
        writeOptions(fields);

        const std::string label = c.variants.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(read(QStringLiteral("shelf/qframe1.css")), c.css) << label;
        EXPECT_EQ(read(QStringLiteral("shelf/custom.htm")), c.custom) << label;
        EXPECT_EQ(app.VidDisplay.saveHighRes, c.saveHighRes);
    }
}

TEST_F(ShelfOptionsTest, GetShelfOptionReadsTruthValuesOnlyWhenExact)
{
    write(QStringLiteral("shelf/options.xml"),
          "<?xml version=\"1.0\"?><options><a>True</a><b>False</b><c></c><d>true</d><e>0</e>"
          "<f>quillframe default</f></options>");
    struct Case {
        const char *key;
        ShelfOptionValue expected;
    };
    // Only the exact "True" and "False" become truth values, and "true" stays text. An empty
    // element, a missing key and an empty key all read as false.
    const Case cases[] = {
        {"a", ShelfOptionValue::truth(true)},
        {"b", ShelfOptionValue::truth(false)},
        {"c", ShelfOptionValue::truth(false)},
        {"d", ShelfOptionValue::text(QStringLiteral("true"))},
        {"e", ShelfOptionValue::text(QStringLiteral("0"))},
        {"f", ShelfOptionValue::text(QStringLiteral("quillframe default"))},
        {"missing", ShelfOptionValue::truth(false)},
        {"", ShelfOptionValue::truth(false)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetShelfOption(shelf, QString::fromLatin1(c.key)), c.expected) << c.key;
}

TEST_F(ShelfOptionsTest, GetShelfOptionFindsNothingOutsideALocalOptionsFile)
{
    write(QStringLiteral("other/options.xml"), "<settings><a>True</a></settings>");
    // Each folder gives false for a different reason. The cases are an empty path, web addresses,
    // a missing folder, a file whose root is not options, and a folder with no file.
    const QString folders[] = {
        QString(),
        QStringLiteral("http://example.org/shelf"),
        QStringLiteral("https://example.org/shelf"),
        path(QStringLiteral("missing")),
        path(QStringLiteral("other")), // not an options document
        shelf,                         // no options file
    };
    for (const QString &folder : folders)
        EXPECT_TRUE(GetShelfOption(folder, QStringLiteral("a")).isFalse()) << folder.toStdString();
}

/// A shelf's options file holding every key that publishing and the book
/// model read, and what each reader is to find in it.
const char kPublishedKeys[] =
    "<?xml version=\"1.0\"?>\n<ROOT><bookshelfName>Pottery</bookshelfName>"
    "<saveHighRes>True</saveHighRes><feedback>true</feedback><adsense>0</adsense>"
    "<bookPDFs>False</bookPDFs><templateName>quillframe default</templateName>"
    "<thumbnailHeight>160</thumbnailHeight><maxImageWidth>800</maxImageWidth>"
    "<maxImageHeight>600</maxImageHeight><maxHRWidth>1600</maxHRWidth>"
    "<homeURL> https://example.org/ </homeURL><bookshelfURL>javascript:x</bookshelfURL>"
    "<description>Clay and <b>glaze</b></description><author>Ann</author>"
    "<copyright>c1</copyright><copyrightYear>2024</copyrightYear><copyrightOwner/></ROOT>\n";

// value is what GetShelfOption returns. bookText and text are what the two text readers return for
// the same key.
struct PublishedKey {
    const char *key;
    ShelfOptionValue value;
    /// As the book model sees it: False as an empty text.
    const char *bookText;
    /// The element's text as it stands, read by element name.
    const char *text;
};

// The description's inner markup is dropped, so the reader sees only "Clay and glaze". Spaces
// around homeURL are kept. bookPDFs reads False as truth(false), which the book model sees as
// empty text, yet its element text is "False". imgCompression is absent from the file, so every
// reader finds nothing.
const PublishedKey kPublishedValues[] = {
    {"bookshelfName", ShelfOptionValue::text(QStringLiteral("Pottery")), "Pottery", "Pottery"},
    {"saveHighRes", ShelfOptionValue::truth(true), "True", "True"},
    {"feedback", ShelfOptionValue::text(QStringLiteral("true")), "true", "true"},
    {"adsense", ShelfOptionValue::text(QStringLiteral("0")), "0", "0"},
    {"bookPDFs", ShelfOptionValue::truth(false), "", "False"},
    {"templateName", ShelfOptionValue::text(QStringLiteral("quillframe default")),
     "quillframe default", "quillframe default"},
    {"thumbnailHeight", ShelfOptionValue::text(QStringLiteral("160")), "160", "160"},
    {"maxImageWidth", ShelfOptionValue::text(QStringLiteral("800")), "800", "800"},
    {"maxImageHeight", ShelfOptionValue::text(QStringLiteral("600")), "600", "600"},
    {"maxHRWidth", ShelfOptionValue::text(QStringLiteral("1600")), "1600", "1600"},
    {"homeURL", ShelfOptionValue::text(QStringLiteral(" https://example.org/ ")),
     " https://example.org/ ", " https://example.org/ "},
    {"bookshelfURL", ShelfOptionValue::text(QStringLiteral("javascript:x")), "javascript:x",
     "javascript:x"},
    {"description", ShelfOptionValue::text(QStringLiteral("Clay and glaze")), "Clay and glaze",
     "Clay and glaze"},
    {"author", ShelfOptionValue::text(QStringLiteral("Ann")), "Ann", "Ann"},
    {"copyright", ShelfOptionValue::text(QStringLiteral("c1")), "c1", "c1"},
    {"copyrightYear", ShelfOptionValue::text(QStringLiteral("2024")), "2024", "2024"},
    {"copyrightOwner", ShelfOptionValue::truth(false), "", ""},
    {"imgCompression", ShelfOptionValue::truth(false), "", ""},
};

TEST_F(ShelfOptionsTest, EveryReaderOfAShelfFindsWhatItsFileHolds)
{
    const QByteArray options = QByteArray(kPublishedKeys).replace("ROOT", "options");
    write(QStringLiteral("plain/options.xml"), options);
    // The mixed-case file name must be found too.
    write(QStringLiteral("cased/Options.XML"), options);
    // Not an options document: its keys are no options, but the texts read
    // by element name are still found.
    write(QStringLiteral("other/options.xml"),
          QByteArray(kPublishedKeys).replace("ROOT", "settings"));
    // This folder exists but has no options file, so no reader finds anything.
    write(QStringLiteral("bare/qframe1.css"), "");

    struct Folder {
        const char *name;
        bool options; // the keys read as options
        bool texts;   // the texts read by element name
    };
    const Folder folders[] = {
        {"plain", true, true},
        {"cased", true, true},
        {"other", false, true},
        {"bare", false, false},
    };
    for (const Folder &f : folders) {
        // Each folder is tried both with and without a trailing slash, and both forms must answer
        // alike.
        for (const QString &folder :
             {path(QLatin1String(f.name)), path(QLatin1String(f.name)) + QLatin1Char('/')}) {
            // The readers publishing has: a run's shared one, one kept for a
            // command, and one made for a single question.
            TemplateCache run;
            const ShelfOptionsSnapshot command;
            const IShelfOptions *readers[] = {&run.options(), &command};
            for (const PublishedKey &k : kPublishedValues) {
                const QString key = QLatin1String(k.key);
                const std::string label = folder.toStdString() + " " + k.key;
                // When the file does not count as options, every key reads as false and as empty
                // book text.
                const ShelfOptionValue value = f.options ? k.value : ShelfOptionValue::truth(false);
                const QString bookText = f.options ? QString::fromUtf8(k.bookText) : QString();
                const QString element = f.texts ? QString::fromUtf8(k.text) : QString();
                EXPECT_EQ(GetShelfOption(folder, key), value) << label;
                for (const IShelfOptions *reader : readers) {
                    EXPECT_EQ(reader->value(folder, key), value) << label;
                    EXPECT_EQ(reader->GetShelfOption(folder, key), bookText) << label;
                    EXPECT_EQ(reader->elementText(folder, key), element) << label;
                }
            }
        }
    }
}

TEST_F(ShelfOptionsTest, ASnapshotAnswersFromTheFileAsFirstRead)
{
    write(QStringLiteral("shelf/options.xml"),
          "<options><saveHighRes>True</saveHighRes><author>Ann</author></options>");
    // A snapshot keeps what it read first for a folder.
    const ShelfOptionsSnapshot snapshot;
    ASSERT_TRUE(snapshot.value(shelf, QStringLiteral("saveHighRes")).isTrue());

    write(QStringLiteral("shelf/options.xml"),
          "<options><saveHighRes>False</saveHighRes><author>Bob</author></options>");
    // After the file changes, the same snapshot still answers from the first content. A direct
    // GetShelfOption and a new snapshot both see the new file.
    EXPECT_TRUE(snapshot.value(shelf, QStringLiteral("saveHighRes")).isTrue());
    EXPECT_EQ(snapshot.elementText(shelf, QStringLiteral("author")), QStringLiteral("Ann"));
    EXPECT_TRUE(GetShelfOption(shelf, QStringLiteral("saveHighRes")).isFalse());
    EXPECT_EQ(ShelfOptionsSnapshot().elementText(shelf, QStringLiteral("author")),
              QStringLiteral("Bob"));
}

TEST_F(ShelfOptionsTest, SetShelfOptionChangesOnlyAnExistingOptionsFile)
{
    // With no options file, SetShelfOption refuses rather than creating one, and it also refuses a
    // web address.
    EXPECT_FALSE(SetShelfOption(shelf, QStringLiteral("imgCompression"), QStringLiteral("40")));
    EXPECT_FALSE(QFileInfo::exists(shelf + QStringLiteral("/options.xml")));
    EXPECT_FALSE(SetShelfOption(QStringLiteral("http://example.org/shelf"),
                                QStringLiteral("imgCompression"), QStringLiteral("40")));

    writeOptions(newShelf());
    const QByteArray before = read(QStringLiteral("shelf/options.xml"));
    // Not an element name: refused rather than written into the file.
    EXPECT_FALSE(SetShelfOption(shelf, QStringLiteral("two words"), QStringLiteral("x")));
    EXPECT_FALSE(SetShelfOption(shelf, QStringLiteral("a<b"), QStringLiteral("x")));
    EXPECT_EQ(read(QStringLiteral("shelf/options.xml")), before);

    EXPECT_TRUE(SetShelfOption(shelf, QStringLiteral("imgCompression"), QStringLiteral("40")));
    // Markup characters in a value are stored escaped and read back exactly as given.
    EXPECT_TRUE(SetShelfOption(shelf, QStringLiteral("bookPDFs"), QStringLiteral("<true> & more")));
    EXPECT_EQ(keys(), kWrittenKeys + QStringList{QStringLiteral("bookPDFs")});
    EXPECT_EQ(text(QStringLiteral("imgCompression")), QStringLiteral("40"));
    EXPECT_EQ(GetShelfOption(shelf, QStringLiteral("bookPDFs")).toText(),
              QStringLiteral("<true> & more"));
}

TEST(ShelfOptionValue, ConvertsToTruthValueLikeTheOptionsDialogExpects)
{
    struct Case {
        ShelfOptionValue value;
        std::optional<bool> expected;
    };
    // Truth values pass through unchanged. The text "true" or "false" matches in any case. Numeric
    // text is true unless zero, so "-2.5" is true. Any other text, including "nan", has no truth
    // value.
    const Case cases[] = {
        {ShelfOptionValue::truth(true), true},
        {ShelfOptionValue::truth(false), false},
        {ShelfOptionValue::text(QStringLiteral("true")), true},
        {ShelfOptionValue::text(QStringLiteral("FALSE")), false},
        {ShelfOptionValue::text(QStringLiteral("1")), true},
        {ShelfOptionValue::text(QStringLiteral("-2.5")), true},
        {ShelfOptionValue::text(QStringLiteral("0")), false},
        {ShelfOptionValue::text(QStringLiteral("yes")), std::nullopt},
        {ShelfOptionValue::text(QStringLiteral("nan")), std::nullopt},
        {ShelfOptionValue::text(QStringLiteral("<script>")), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value.toBool(), c.expected) << c.value.toText().toStdString();
}

} // namespace
} // namespace qfm
