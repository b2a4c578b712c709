// The book's folder fields from a book folder path or a tree node, and the
// shelf's picture limits.
#include "BookTestSupport.h"

using namespace qfm;
using qfm::test::BookFixture;
using qfm::test::FakeShelfOptions;

namespace {

// The six fields that SetLabelsByTag and SetLabels fill, in the order of the cases' field lists.
QStringList folderFields(const clsLab &book)
{
    return {book.Version,     book.TopDir,        book.LabType,
            book.LabCategory, book.CurrentFormat, book.LabName};
}

} // namespace

// The last four components are type, category, format folder and book name, after a last "final"
// has been taken off into Version. A format folder "Books" gives "Book", while "books" and "Labs"
// give "Lab". TopDir is the folder above them, ending in a slash: "/s/Main/" even where the path
// doubles a slash.
TEST(clsLabLabels, SetLabelsByTagSplitsTheBookFolder)
{
    struct Case {
        const char *path;
        const char *shelf;  // the shelf the caller names
        // Version, TopDir, type, category, format, name; empty when refused
        QStringList fields;
        const char *pathAfter;
        // clang-format off
    } cases[] = {
        {"/s/Main/Software/Editors/Books/Intro", "/s/Main",
         {"", "/s/Main/", "Software", "Editors", "Book", "Intro"}, "/s/Main/Software/Editors/Books/Intro"},
        {"/s/Main/Software/Editors/Books/Intro/final", "/s/Main/",
         {"final", "/s/Main/", "Software", "Editors", "Book", "Intro"}, "/s/Main/Software/Editors/Books/Intro"},
        {"/s/Main/Software/Editors/Books/Intro/final/", "/s/Main",
         {"final", "/s/Main/", "Software", "Editors", "Book", "Intro"}, "/s/Main/Software/Editors/Books/Intro"},
        // A book may be called "final"; its own final copy lies below it.
        {"/s/Main/Software/Editors/Books/final", "/s/Main",
         {"", "/s/Main/", "Software", "Editors", "Book", "final"}, "/s/Main/Software/Editors/Books/final"},
        {"/s/Main/Software/Editors/Books/final/final", "/s/Main",
         {"final", "/s/Main/", "Software", "Editors", "Book", "final"}, "/s/Main/Software/Editors/Books/final"},
        {"/s/Main/Software/Editors/books/Intro", "/s/Main",
         {"", "/s/Main/", "Software", "Editors", "Lab", "Intro"}, "/s/Main/Software/Editors/books/Intro"},
        // Only the last component makes a book final.
        {"/s/Main/Software/Editors/Labs/finalreport", "/s/Main",
         {"", "/s/Main/", "Software", "Editors", "Lab", "finalreport"}, "/s/Main/Software/Editors/Labs/finalreport"},
        {"/final/Software/Editors/Books/Intro", "/final",
         {"", "/final/", "Software", "Editors", "Book", "Intro"}, "/final/Software/Editors/Books/Intro"},
        {"/s/Main/Software/Editors/Books/Final", "/s/Main",
         {"", "/s/Main/", "Software", "Editors", "Book", "Final"}, "/s/Main/Software/Editors/Books/Final"},
        {"/s//Main/Software/Editors/Books/A1 Intro/", "/s/Main",
         {"", "/s/Main/", "Software", "Editors", "Book", "A1 Intro"}, "/s//Main/Software/Editors/Books/A1 Intro/"},
        // A caller without a shelf leaves the path to decide.
        {"/s/Main/Software/Editors/Books/Intro/final", "dummy",
         {"final", "/s/Main/", "Software", "Editors", "Book", "Intro"}, "/s/Main/Software/Editors/Books/Intro"},
        {"/Software/Editors/Books/Intro", "", {"", "/", "Software", "Editors", "Book", "Intro"}, "/Software/Editors/Books/Intro"},
        {"Software/Editors/Books/Intro", "", {"", "", "Software", "Editors", "Book", "Intro"}, "Software/Editors/Books/Intro"},
        {"/Editors/Books/Intro", "", {}, "/Editors/Books/Intro"},
        {"/Editors/Books/Intro/final", "", {}, "/Editors/Books/Intro/final"},
        {"", "", {}, ""},
        // Below a named shelf only books and their final copies are books.
        {"/s/Main/Software/Editors/Books", "/s/Main", {}, "/s/Main/Software/Editors/Books"},
        {"/s/Main/Software/Editors/Books/Intro/Extra", "/s/Main", {}, "/s/Main/Software/Editors/Books/Intro/Extra"},
        {"/s/Main/Software/Editors/Books/Intro/final/final", "/s/Main", {}, "/s/Main/Software/Editors/Books/Intro/final/final"},
    };
    // clang-format on
    for (const Case &c : cases) {
        BookFixture fixture;
        clsLab book(fixture.app);
        // A marker value: success clears bookshelfPath, and a refusal leaves it.
        book.bookshelfPath = QStringLiteral("old");
        QString path = QString::fromUtf8(c.path);
        // The path is passed by reference. A last "final" and any trailing slash are cut from it;
        // other paths come back as given, with doubled and trailing slashes kept.
        const Status status = book.SetLabelsByTag(path, QString::fromUtf8(c.shelf));
        EXPECT_EQ(path, QString::fromUtf8(c.pathAfter)) << c.path;
        if (c.fields.isEmpty()) {
            EXPECT_FALSE(status.ok()) << c.path;
            // A refusal fills none of the six fields.
            EXPECT_EQ(folderFields(book), QStringList(6)) << c.path;
            EXPECT_EQ(book.bookshelfPath, QStringLiteral("old")) << c.path;
            ASSERT_EQ(fixture.reporter.messages.size(), 1) << c.path;
            // One message, carrying the method's error prefix.
            EXPECT_TRUE(fixture.reporter.messages[0].text.startsWith(
                QStringLiteral("SetLabelsByTag Error: ")));
            continue;
        }
        EXPECT_TRUE(status.ok()) << c.path;
        EXPECT_EQ(folderFields(book), c.fields) << c.path;
        // Success leaves bookshelfPath empty.
        EXPECT_TRUE(book.bookshelfPath.isEmpty()) << c.path;
        EXPECT_TRUE(fixture.reporter.messages.isEmpty()) << c.path;
    }
}

TEST(clsLabLabels, SetLabelsByTagNeverClearsVersion)
{
    BookFixture fixture;
    clsLab book(fixture.app);
    QString finalPath = QStringLiteral("/s/T/C/Books/Intro/final");
    // The first path sets Version to "final".
    ASSERT_TRUE(book.SetLabelsByTag(finalPath, QStringLiteral("/s")).ok());
    QString draftPath = QStringLiteral("/s/T/C/Books/Other");
    // The second path has no final, yet Version stays "final": the call sets it but never clears
    // it.
    ASSERT_TRUE(book.SetLabelsByTag(draftPath, QStringLiteral("/s")).ok());
    EXPECT_EQ(book.Version, QStringLiteral("final"));
    // The other fields still follow the second path.
    EXPECT_EQ(book.LabName, QStringLiteral("Other"));
}

// Settings that are too small, such as 50 by 50 with a thumbnail of 20, are raised to 640 by 640
// with 300, both in VidDisplay and in the settings. Other settings change only VidDisplay, filling
// what the shelf leaves out.
TEST(clsLabLabels, SetLabelsLoadsTheShelfLimits)
{
    struct Case {
        const char *name;
        QHash<QString, QString> options;
        std::int16_t settingWidth, settingHeight, settingThumb;
        // capture settings: width, height, thumbnail size as read
        std::int16_t maxWidth, maxHeight, thumbRead;
        // program settings afterwards
        std::int16_t afterWidth, afterHeight, afterThumb;
        // clang-format off
    } cases[] = {
        {"shelf limits", {{"thumbnailHeight", "120"}, {"maxImageWidth", "800"}, {"maxImageHeight", "600"}},
         1024, 768, 150, 800, 600, 120, 1024, 768, 150},
        {"no options", {}, 1024, 768, 150, 1024, 768, 300, 1024, 768, 150},
        {"small settings", {}, 50, 50, 20, 640, 640, 300, 640, 640, 300},
        // Stored as 5, which the capture settings read as 300.
        {"tiny thumbnails", {{"thumbnailHeight", "5"}}, 1024, 768, 150, 1024, 768, 300, 1024, 768, 150},
        {"truth values", {{"maxImageWidth", "True"}, {"maxImageHeight", "False"}}, 900, 700, 150, 900, 700, 300, 900, 700, 150},
        {"rounded", {{"maxImageWidth", "99.6"}, {"maxImageHeight", "150.5"}}, 900, 700, 150, 100, 150, 300, 900, 700, 150},
    };
    // clang-format on
    for (const Case &c : cases) {
        BookFixture fixture;
        FakeShelfOptions options;
        options.values = c.options;
        fixture.app.settings.maxWidth = c.settingWidth;
        fixture.app.settings.maxHeight = c.settingHeight;
        fixture.app.settings.thumbnailHeight = c.settingThumb;
        // The options given to the book supply the shelf's values.
        clsLab book(fixture.app, &options);
        // The node's path, name and shelf.
        const BookTreeNode node{QStringLiteral("/s/Main/Software/Editors/Books/Intro"),
                                QStringLiteral("Intro"), QStringLiteral("/s/Main")};
        ASSERT_TRUE(book.SetLabels(node).ok())
            << c.name << fixture.reporter.texts().join('\n').toStdString();

        EXPECT_EQ(folderFields(book),
                  (QStringList{QString(), QStringLiteral("/s/Main/"), QStringLiteral("Software"),
                               QStringLiteral("Editors"), QStringLiteral("Book"),
                               QStringLiteral("Intro")}))
            << c.name;
        // The options are asked about the shelf folder with its trailing slash.
        EXPECT_EQ(options.folders.value(0), QStringLiteral("/s/Main/")) << c.name;
        clsVidDisplay &vid = fixture.app.VidDisplay;
        // With shelf limits, VidDisplay takes 800 by 600 and 120 while the settings stay as they
        // were. Without options it takes the settings' size, but the thumbnail reads 300, not the
        // settings' 150.
        EXPECT_EQ(vid.maxWidth, c.maxWidth) << c.name;
        // "True" and "False" are not taken as sizes, so the settings' 900 by 700 apply. "99.6" and
        // "150.5" round to 100 and 150, a half going to the even neighbour.
        EXPECT_EQ(vid.maxHeight, c.maxHeight) << c.name;
        EXPECT_EQ(vid.thumbnailHeight(), c.thumbRead) << c.name;
        // The program settings change only in the "small settings" case.
        EXPECT_EQ(fixture.app.settings.maxWidth, c.afterWidth) << c.name;
        EXPECT_EQ(fixture.app.settings.maxHeight, c.afterHeight) << c.name;
        EXPECT_EQ(fixture.app.settings.thumbnailHeight, c.afterThumb) << c.name;
    }
}

TEST(clsLabLabels, SetLabelsOnFinalCopiesAndBooksCalledFinal)
{
    const struct {
        const char *tag;
        const char *version;
        const char *name;
    } cases[] = {
        {"/s/Main/Software/Editors/Books/Intro/final", "final", "Intro"},
        {"/s/Main/Software/Editors/Books/final", "", "final"},
        {"/s/Main/Software/Editors/Books/final/final", "final", "final"},
    };
    for (const auto &c : cases) {
        BookFixture fixture;
        clsLab book(fixture.app);
        // The shelf comes with a trailing slash and the node's name is "node", yet the book name
        // comes from the path.
        ASSERT_TRUE(book.SetLabels({QString::fromUtf8(c.tag), QStringLiteral("node"),
                                    QStringLiteral("/s/Main/")})
                        .ok())
            << c.tag << fixture.reporter.texts().join('\n').toStdString();
        // As with SetLabelsByTag, only a last component "final" below a book becomes Version. A
        // book called final gets an empty Version, and its own final copy gets both.
        EXPECT_EQ(folderFields(book),
                  (QStringList{QLatin1String(c.version), QStringLiteral("/s/Main/"),
                               QStringLiteral("Software"), QStringLiteral("Editors"),
                               QStringLiteral("Book"), QLatin1String(c.name)}))
            << c.tag;
    }
}

// Every case must fail without touching the folder fields or the limits. The cases are nodes above
// a book or too deep, a book under a shelf other than the node's, and options that are no number
// or, as 40000, beyond the 16-bit range of the limits.
TEST(clsLabLabels, SetLabelsRefusesWhatIsNoBookAndChangesNothing)
{
    struct Case {
        const char *name;
        BookTreeNode node;
        QHash<QString, QString> options;
        // clang-format off
    } cases[] = {
        {"shelf node", {QStringLiteral("/s/Main"), QStringLiteral("Main"), QString()}, {}},
        {"category node", {QStringLiteral("/s/Main/Software/Editors"), QStringLiteral("Editors"), QString()}, {}},
        {"format node, whose fourth ancestor is the tree's root",
         {QStringLiteral("/s/Main/Software/Editors/Books"), QStringLiteral("Books"), QString()}, {}},
        {"book folder one level too deep",
         {QStringLiteral("/s/Main/Software/Editors/Books/Intro/Extra"), QStringLiteral("Extra"), QStringLiteral("/s/Main")}, {}},
        {"final copy of a final copy",
         {QStringLiteral("/s/Main/Software/Editors/Books/Intro/final/final"), QStringLiteral("final"), QStringLiteral("/s/Main")}, {}},
        {"book of another shelf",
         {QStringLiteral("/s/Main/Software/Editors/Books/Intro"), QStringLiteral("Intro"), QStringLiteral("/s/Other")}, {}},
        {"option that is no number",
         {QStringLiteral("/s/Main/Software/Editors/Books/Intro"), QStringLiteral("Intro"), QStringLiteral("/s/Main")},
         {{"maxImageHeight", "wide"}}},
        {"option too large",
         {QStringLiteral("/s/Main/Software/Editors/Books/Intro"), QStringLiteral("Intro"), QStringLiteral("/s/Main")},
         {{"maxImageWidth", "40000"}}},
    };
    // clang-format on
    for (const Case &c : cases) {
        BookFixture fixture;
        FakeShelfOptions options;
        options.values = c.options;
        // Marker values: after a refusal these still hold 1 and 2, so no limit was loaded, even
        // where only an option was wrong.
        fixture.app.VidDisplay.maxWidth = 1;
        fixture.app.settings.maxWidth = 2;
        clsLab book(fixture.app, &options);
        EXPECT_FALSE(book.SetLabels(c.node).ok()) << c.name;
        // None of the folder fields is kept, even in the option cases, whose paths are sound.
        EXPECT_EQ(folderFields(book), QStringList(6)) << c.name;
        EXPECT_EQ(fixture.app.VidDisplay.maxWidth, 1) << c.name;
        EXPECT_EQ(fixture.app.settings.maxWidth, 2) << c.name;
        ASSERT_EQ(fixture.reporter.messages.size(), 1) << c.name;
        // One message, carrying SetLabels' prefix about the folder structure, whatever the cause.
        EXPECT_TRUE(fixture.reporter.messages[0].text.startsWith(
            QStringLiteral("SetLabels Error: (Folder structure incorrect?) ")))
            << c.name;
    }
}
