/*
 * Tests the startup helpers and the view-command address helpers. The helpers covered are pruning
 * shelf entries with short values, renaming "Tutorials" format folders to "Books" on disk,
 * building the start page URL, mapping a book page to the page of another view, and finding a
 * page's copy in the book's final folder. Each test builds its input as temporary folders or
 * literal addresses, then compares the result with an expected table or value.
 */
#include "mainwin/ShelfStartup.h"
#include "mainwin/ViewCommands.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace qfm;

// Values of two characters or fewer ("C:", "/x", empty) are dropped, while "/abc" and "/srv/books"
// stay; the surviving keys keep their insertion order.
TEST(ShelfStartup, PruneShelvesDropsShortValues)
{
    clsHash shelves;
    shelves.Add(QStringLiteral("a"), QStringLiteral("C:"));
    shelves.Add(QStringLiteral("b"), QStringLiteral("/srv/books"));
    shelves.Add(QStringLiteral("c"), QStringLiteral("/x"));
    shelves.Add(QStringLiteral("d"), QStringLiteral("/abc"));
    shelves.Add(QStringLiteral("e"), QString());
    PruneShelves(shelves);
    EXPECT_EQ(shelves.Keys(), (QStringList{"b", "d"}));
}

// The format level is the third folder below the shelf (Type/Cat/<format>). A rename happens there
// only when the name is exactly "Tutorials", no "Books" sibling exists, and no folder on the way
// starts with "_".
TEST(ShelfStartup, TutorialsBecomeBooksOnlyAtTheFormatLevel)
{
    QTemporaryDir dir;
    const QString shelf = dir.filePath(QStringLiteral("shelf"));
    const QStringList made = {
        "Type/Cat/Tutorials/Book",          // renamed
        "Type/Both/Tutorials/Old",          // kept: "Books" stands beside it
        "Type/Both/Books/New",
        "Type/Cat2/tutorials/Book",         // kept: other letter case
        "_support/Cat/Tutorials/Book",      // kept: below a "_" folder
        "Tutorials/Cat/Books/Book",         // kept: not the format level
        "Type/Cat3/Books/Tutorials",        // kept: a book named so
    };
    for (const QString &path : made)
        ASSERT_TRUE(QDir().mkpath(shelf + QLatin1Char('/') + path));
    RenameTutorialsFolders(shelf);
    // Each renamed folder must exist under its new name, and its old path must be gone.
    const std::pair<const char *, bool> expected[] = {
        {"Type/Cat/Books/Book", true},
        {"Type/Cat/Tutorials", false},
        {"Type/Both/Tutorials/Old", true},
        {"Type/Both/Books/New", true},
        {"Type/Cat2/tutorials/Book", true},
        {"_support/Cat/Tutorials/Book", true},
        {"Tutorials/Cat/Books/Book", true},
        {"Type/Cat3/Books/Tutorials", true},
    };
    for (const auto &[path, exists] : expected)
        EXPECT_EQ(QFileInfo::exists(shelf + QLatin1Char('/') + QLatin1String(path)), exists) << path;

    // The template library holds one sample shelf per template.
    const QString library = dir.filePath(QStringLiteral("bookshelf_files_lib"));
    // Each template sample shelf sits one folder deeper ("plain"), so the format level passed is
    // 4: plain=1, Type=2, Cat=3, Tutorials=4.
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/plain/Type/Cat/Tutorials/Book")));
    RenameTutorialsFolders(library, 4);
    EXPECT_TRUE(QFileInfo::exists(library + QStringLiteral("/plain/Type/Cat/Books/Book")));
    // A URL names no local folder; the call must return without touching the disk.
    RenameTutorialsFolders(QStringLiteral("http://example.org/shelf"));  // nothing to do
}

TEST(ShelfStartup, StartPageCarriesTheVersion)
{
    // The site URL is used as given, trailing slash included; the query carries major.minor as
    // vernum and the patch number as rev.
    EXPECT_EQ(startPageUrl(QStringLiteral("https://site.example/")),
              QStringLiteral("https://site.example/qfm_start.htm?type=qf&vernum=%1.%2&rev=%3")
                  .arg(QFM_VERSION_MAJOR)
                  .arg(QFM_VERSION_MINOR)
                  .arg(QFM_VERSION_PATCH));
    // An empty site gives an empty address rather than a bare page name.
    EXPECT_TRUE(startPageUrl(QString()).isEmpty());
}

// The text view maps to qframe2.htm, the slide view to slide01.htm and the picture view to
// qframe.htm. Pages outside a book folder give no address.
TEST(ViewCommands, BookPagesFollowTheView)
{
    struct Case {
        const char *address;
        // The table holds references, so the objects returned by textView() and the others must
        // outlive the loop.
        const PageViewKind &view;
        const char *expected;  // nullptr: the page stays
    } cases[] = {
        {"file:///s/T/C/Books/MyBook/slide03.htm", textView(), "file:///s/T/C/Books/MyBook/qframe2.htm"},
        {"file:///s/T/C/Books/MyBook/qframe.htm", slideView(), "file:///s/T/C/Books/MyBook/slide01.htm"},
        {"http://host/shelf/Book/qframe2.htm", pictureView(), "http://host/shelf/Book/qframe.htm"},
        {"file:///prog/bookshelf_files/blank.htm", textView(), nullptr},
        {"file:///s/index.htm", textView(), nullptr},
        // The default shelf folder "qframes" and a folder named "slides" are
        // no book pages.
        {"file:///home/u/Documents/qframes/index.htm", textView(), nullptr},
        {"file:///home/u/slides/qframes/B/slide02.htm", pictureView(),
         "file:///home/u/slides/qframes/B/qframe.htm"},
        {"file:///home/u/slides/contents.htm", pictureView(), nullptr},
    };
    for (const Case &c : cases) {
        const auto result = viewPageAddress(QString::fromLatin1(c.address), c.view);
        // A null expected value means the returned optional must be empty.
        if (c.expected)
            EXPECT_EQ(result.value_or(QString()), QString::fromLatin1(c.expected)) << c.address;
        else
            EXPECT_FALSE(result.has_value()) << c.address;
    }
}

// For http addresses "Final" is put before the file name. For local files the test expects the
// folder's spelling on disk ("final") where it exists, else "Final". Other schemes such as about:
// give nullopt.
TEST(ViewCommands, FinalVersionIsTheSamePageInTheBooksFinalFolder)
{
    QTemporaryDir shelf;
    const QString book = shelf.path() + QStringLiteral("/T/C/Books/MyBook");
    ASSERT_TRUE(QDir().mkpath(book + QStringLiteral("/final")));
    ASSERT_TRUE(QDir().mkpath(shelf.path() + QStringLiteral("/Other")));
    struct Case {
        QUrl address;
        std::optional<QUrl> expected;
    } cases[] = {
        {QUrl(QStringLiteral("http://host/shelf/MyBook/slide01.htm")),
         QUrl(QStringLiteral("http://host/shelf/MyBook/Final/slide01.htm"))},
        // On this machine the folder as it is spelt on disk.
        {QUrl::fromLocalFile(book + QStringLiteral("/slide03.htm")),
         QUrl::fromLocalFile(book + QStringLiteral("/final/slide03.htm"))},
        {QUrl::fromLocalFile(shelf.path() + QStringLiteral("/Other/qframe.htm")),
         QUrl::fromLocalFile(shelf.path() + QStringLiteral("/Other/Final/qframe.htm"))},
        {QUrl(QStringLiteral("about:blank")), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toString().toStdString());
        EXPECT_EQ(finalVersionAddress(c.address), c.expected);
    }
}
