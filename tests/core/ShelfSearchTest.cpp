// The full-text search of the books' plain texts.
#include "core/ShelfSearch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qfm;

namespace {

class ShelfSearchTest : public ::testing::Test {
protected:
    // Writes the text as qframe.txt in a folder named after the book inside the temporary
    // directory. It returns a SearchBook with fixed shelf, type and category names.
    SearchBook book(const QString &name, const QByteArray &text)
    {
        const QString folder = dir.filePath(name);
        qfm::test::writeFile(folder + QStringLiteral("/qframe.txt"), text);
        return SearchBook{name, QStringLiteral("Shelf"), QStringLiteral("Type"), QStringLiteral("Cat"), folder};
    }
    QList<SearchHit> search(const QList<SearchBook> &books, const QString &text, bool pageMode, bool allWords)
    {
        QList<SearchHit> hits;
        // run must return true even when a book's folder is missing or its text is empty.
        EXPECT_TRUE(ShelfSearch(SearchRequest{text, pageMode, allWords}).run(books, hits));
        return hits;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ShelfSearchTest, FindsPagesAndBooksByAllWordsOrThePhrase)
{
    const QList<SearchBook> books{
        book(QStringLiteral("one"), "Open the menu\r\nPrinter and Page setup\r\nprint page now\r\n"),
        book(QStringLiteral("two"), "nothing here\nthe page to print\n"),
        book(QStringLiteral("empty"), ""),
        SearchBook{QStringLiteral("none"), {}, {}, {}, dir.filePath(QStringLiteral("missing"))},
        book(QStringLiteral("old"), "caf\xe9 print page\rlast"),  // Windows-1252, CR line ends
    };
    struct Case {
        const char *text;
        bool pageMode;
        bool allWords;
        QList<SearchHit> hits;
    };
    // A hit is a book index and a page. Pages are lines counted from 1, and whole-book mode
    // reports page 0. Matching ignores case and works on parts of words, so "Printer and Page" on
    // book 0's page 2 meets both words. The phrase case matches only the exact "print page" on
    // book 0's page 3 and book 4's page 1. The empty book and the missing folder give no hits.
    const Case cases[] = {
        {"print page", true, true, {{0, 2}, {0, 3}, {1, 2}, {4, 1}}},
        {"print  page", true, true, {{0, 2}, {0, 3}, {1, 2}, {4, 1}}},  // the empty word matches all
        {"print page", true, false, {{0, 3}, {4, 1}}},
        {"print page", false, true, {{0, 0}, {1, 0}, {4, 0}}},
        {"PAGE TO", false, false, {{1, 0}}},
        {"café", true, true, {{4, 1}}},
        {"absent", true, true, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search(books, QString::fromUtf8(c.text), c.pageMode, c.allWords), c.hits) << c.text;
}

TEST_F(ShelfSearchTest, PageModeSearchesTheFirstHundredPages)
{
    QByteArray text;
    for (int i = 1; i <= 150; ++i)
        text += (i == 100 || i == 120 ? "needle\n" : "hay\n");
    const QList<SearchBook> books{book(QStringLiteral("long"), text)};
    EXPECT_EQ(search(books, QStringLiteral("needle"), true, true), (QList<SearchHit>{{0, 100}}));
    EXPECT_EQ(search(books, QStringLiteral("needle"), false, true), (QList<SearchHit>{{0, 0}}));
}

TEST(ShelfSearch, ChecksTheTextAndNamesTheHitPage)
{
    // A text under three characters is too short, and the space in "a b" counts toward the three.
    EXPECT_EQ(ShelfSearch::checkText(QString()), ShelfSearch::Check::Empty);
    EXPECT_EQ(ShelfSearch::checkText(QStringLiteral("ab")), ShelfSearch::Check::TooShort);
    EXPECT_EQ(ShelfSearch::checkText(QStringLiteral("a b")), ShelfSearch::Check::Ok);

    const QString folder = QStringLiteral("/shelf/book");
    // Slide pages take a two-digit number, and page 0 is named as page 1. Text and picture pages
    // name a fixed file whatever the number. An empty type gives the book's folder itself.
    EXPECT_EQ(searchHitPage(folder, QStringLiteral("slidep"), 7), QStringLiteral("/shelf/book/slide07.htm"));
    EXPECT_EQ(searchHitPage(folder, QStringLiteral("slidep"), 12), QStringLiteral("/shelf/book/slide12.htm"));
    EXPECT_EQ(searchHitPage(folder, QStringLiteral("slidep"), 0), QStringLiteral("/shelf/book/slide01.htm"));
    EXPECT_EQ(searchHitPage(folder, QStringLiteral("textp"), 3), QStringLiteral("/shelf/book/qframe2.htm"));
    EXPECT_EQ(searchHitPage(folder, QStringLiteral("picp"), 3), QStringLiteral("/shelf/book/qframe.htm"));
    EXPECT_EQ(searchHitPage(folder, QString(), 3), folder);
}
