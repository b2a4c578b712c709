// The book object's fields, page lists and navigation.
#include "BookTestSupport.h"

#include <QFile>

#include <functional>

using namespace qfm;
using qfm::test::addPage;
using qfm::test::BookFixture;

namespace {

// One page field, reached through its getter and setter.
struct Field {
    const char *name;
    // The macro wraps every getter's result in a QVariant before calling toString, so getters that
    // return QString and the size getters that return QVariant both come out as text.
    std::function<QString(clsLab &)> get;
    // Writes the field on the page at SlideIndex; the tests check the returned Status with ok().
    std::function<Status(clsLab &, const QString &)> set;
};

// Every getter answers a text here (the size items through QVariant).
// clang-format off
#define QFM_FIELD(name, getter, setter)                                        \
    Field{name, [](clsLab &b) { return QVariant(b.getter()).toString(); },     \
          [](clsLab &b, const QString &v) { return b.setter(v); }}
// clang-format on

const std::vector<Field> &pageFields()
{
    // Built once, on the first call, as a function-local static; every loop over the eleven page
    // fields runs in this order.
    static const std::vector<Field> fields = {
        QFM_FIELD("text", CurrentText, setCurrentText),
        QFM_FIELD("pic", CurrentPic, setCurrentPic),
        QFM_FIELD("width", CurrentMediaWidth, setCurrentMediaWidth),
        QFM_FIELD("height", CurrentMediaHeight, setCurrentMediaHeight),
        QFM_FIELD("author", CurrentAuthor, setCurrentAuthor),
        QFM_FIELD("sauthor", CurrentSAuthor, setCurrentSAuthor),
        QFM_FIELD("keywords", CurrentKeywords, setCurrentKeywords),
        QFM_FIELD("picLabel", currentPicLabel, setCurrentPicLabel),
        QFM_FIELD("cp", CurrentCopyright, setCurrentCopyright),
        QFM_FIELD("authoremail", CurrentAuthorEmail, setCurrentAuthorEmail),
        QFM_FIELD("title", CurrentTitle, setCurrentTitle),
    };
    // The reference stays valid after return because the vector is static.
    return fields;
}

#undef QFM_FIELD

// Starts from the fixture's book and appends pages one at a time with addPage; a count of zero
// returns the book exactly as makeBook gave it.
clsLab bookOfPages(BookFixture &fixture, int pages)
{
    clsLab book = fixture.makeBook();
    for (int i = 0; i < pages; ++i)
        addPage(book);
    return book;
}

} // namespace

// SlideIndex 0 stands for "no current page", which is why a new book also has a page count of
// zero.
TEST(clsLab, NewBookHasNoPagesAndSevenSecondsPerPage)
{
    BookFixture fixture;
    clsLab book(fixture.app);
    EXPECT_EQ(book.SlideIndex, 0);
    EXPECT_EQ(book.MaxCount(), 0);
    EXPECT_EQ(book.displaySecs(), 7);
    EXPECT_FALSE(book.AutoShoot);
    EXPECT_TRUE(book.Version.isEmpty());
}

// Stored values below three read as 7, and three or more read unchanged: 2, 0 and -5 give 7, while
// 3 and 45 come back as they are. The second read checks that the first read did not change the
// answer.
TEST(clsLab, DisplaySecsBelowThreeBecomesSevenAndStays)
{
    BookFixture fixture;
    const std::pair<std::int16_t, std::int16_t> cases[] = {
        {2, 7}, {3, 3}, {-5, 7}, {0, 7}, {45, 45}};
    for (const auto &[stored, read] : cases) {
        // Each case gets a new book so that one case's stored value cannot carry into the next.
        clsLab book(fixture.app);
        book.setDisplaySecs(stored);
        EXPECT_EQ(book.displaySecs(), read) << stored;
        EXPECT_EQ(book.displaySecs(), read) << stored << " (second read)";
    }
}

// The path joins TopDir, LabType, LabCategory, CurrentFormat with an "s" added, and LabName, each
// followed by a slash. "Book" becomes "Books" and "Lab" becomes "Labs". With an empty TopDir the
// path is relative.
TEST(clsLab, LabPathIsBuiltFromTheFolderFields)
{
    BookFixture fixture;
    clsLab book(fixture.app);
    book.LabType = QStringLiteral("Software");
    book.LabCategory = QStringLiteral("Editors");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("Intro");
    EXPECT_EQ(book.labPath(), QStringLiteral("Software/Editors/Books/Intro/"));
    book.TopDir = QStringLiteral("/shelves/Main/");
    EXPECT_EQ(book.labPath(), QStringLiteral("/shelves/Main/Software/Editors/Books/Intro/"));
    book.CurrentFormat = QStringLiteral("Lab");
    EXPECT_EQ(book.labPath(), QStringLiteral("/shelves/Main/Software/Editors/Labs/Intro/"));
}

// From an empty book, NextSlideNoSave appends the first page and moves SlideIndex from 0 to 1. The
// new page holds "[Empty]" in every field except width and height, which take the defaults set
// beforehand.
TEST(clsLab, AddedPageHoldsEmptyMarkersAndTheDefaultSize)
{
    BookFixture fixture;
    clsLab book(fixture.app);
    book.DefaultMediaWidth = QStringLiteral("400");
    book.DefaultMediaHeight = QStringLiteral("323");
    ASSERT_TRUE(book.NextSlideNoSave().ok());
    EXPECT_EQ(book.SlideIndex, 1);
    EXPECT_EQ(book.MaxCount(), 1);
    for (const Field &field : pageFields()) {
        // The name is a const char *, so it is wrapped in std::string to compare the text rather
        // than the pointer.
        const QString expected = field.name == std::string("width")    ? QStringLiteral("400")
                                 : field.name == std::string("height") ? QStringLiteral("323")
                                                                       : QStringLiteral("[Empty]");
        EXPECT_EQ(field.get(book), expected) << field.name;
    }
    // PageTitles also gains one "[Empty]" entry for the new page.
    EXPECT_EQ(book.PageTitles, QStringList{QStringLiteral("[Empty]")});
}

// Each case starts on page `from` of a three-page book. PrevSlide stops at page 1, and GoToSlide
// ignores zero and negative targets. A target past the end sets SlideIndex to that target but adds
// only one page, so GoToSlide(10) ends at index 10 with 4 pages.
TEST(clsLab, NavigationMovesAndGrowsByOnePage)
{
    struct Case {
        const char *name;
        int from; // page of a three-page book to start on
        std::function<void(clsLab &)> move;
        int index;
        int pages;
        // clang-format off
    } cases[] = {
        {"PrevSlide on page 1", 1, [](clsLab &b) { b.PrevSlide(); }, 1, 3},
        {"PrevSlide on page 3", 3, [](clsLab &b) { b.PrevSlide(); }, 2, 3},
        {"GoToSlide(0)", 2, [](clsLab &b) { b.GoToSlide(0); }, 2, 3},
        {"GoToSlide(-4)", 2, [](clsLab &b) { b.GoToSlide(-4); }, 2, 3},
        {"GoToSlide(1)", 3, [](clsLab &b) { b.GoToSlide(1); }, 1, 3},
        {"GoToSlide(4)", 1, [](clsLab &b) { b.GoToSlide(4); }, 4, 4},
        {"GoToSlide(10) adds one page", 1, [](clsLab &b) { b.GoToSlide(10); }, 10, 4},
        {"NextSlideNoSave inside", 1, [](clsLab &b) { EXPECT_TRUE(b.NextSlideNoSave().ok()); }, 2, 3},
        {"NextSlideNoSave past the end", 3, [](clsLab &b) { EXPECT_TRUE(b.NextSlideNoSave().ok()); }, 4, 4},
        {"NextSlide past the end", 3, [](clsLab &b) { EXPECT_TRUE(b.NextSlide().ok()); }, 4, 4},
    };
    // clang-format on
    for (const Case &c : cases) {
        // A new fixture and book for each case keep one case's moves from adding to the next.
        BookFixture fixture;
        clsLab book = bookOfPages(fixture, 3);
        // SlideIndex is set directly, as an int16, without going through any navigation method.
        book.SlideIndex = std::int16_t(c.from);
        c.move(book);
        EXPECT_EQ(book.SlideIndex, c.index) << c.name;
        EXPECT_EQ(book.MaxCount(), c.pages) << c.name;
    }
}

// Every page is written once, then pages 2 and 3 are written again. The read-back shows page 1
// untouched and the count still 3, so a setter replaces the entry in place, on the last page too,
// and never appends.
TEST(clsLab, SettersReplaceTheCurrentPageOnly)
{
    for (const Field &field : pageFields()) {
        BookFixture fixture;
        clsLab book = bookOfPages(fixture, 3);
        for (int page = 1; page <= 3; ++page) {
            book.SlideIndex = std::int16_t(page);
            ASSERT_TRUE(field.set(book, QStringLiteral("v%1").arg(page)).ok()) << field.name;
        }
        // The middle page, then the last one (the held page count).
        for (const int page : {2, 3}) {
            book.SlideIndex = std::int16_t(page);
            ASSERT_TRUE(field.set(book, QStringLiteral("new%1").arg(page)).ok()) << field.name;
        }
        QStringList read;
        for (int page = 1; page <= 3; ++page) {
            book.SlideIndex = std::int16_t(page);
            read << field.get(book);
        }
        EXPECT_EQ(read, (QStringList{QStringLiteral("v1"), QStringLiteral("new2"),
                                     QStringLiteral("new3")}))
            << field.name;
        EXPECT_EQ(book.MaxCount(), 3) << field.name;
    }
}

// Index 0, a negative index, and one past the last page (4) all make the setter fail. The book's
// description then has to match the snapshot taken before.
TEST(clsLab, SettersOutsideTheBookChangeNothing)
{
    for (const int index : {0, -1, 4}) {
        for (const Field &field : pageFields()) {
            BookFixture fixture;
            clsLab book = bookOfPages(fixture, 3);
            // describe gives a text snapshot of the book that is used for the before-and-after
            // comparison.
            const QStringList before = qfm::test::describe(book);
            book.SlideIndex = std::int16_t(index);
            EXPECT_FALSE(field.set(book, QStringLiteral("x")).ok())
                << field.name << " at " << index;
            // SlideIndex is put back to 3 before the second snapshot, so that the comparison does
            // not depend on the out-of-range index.
            book.SlideIndex = 3;
            EXPECT_EQ(qfm::test::describe(book), before) << field.name << " at " << index;
        }
    }
}

// After GoToSlide(10) the index is 10 while only 4 pages exist, so the current page has no entry.
// The getters split on this: text, title, cp and authoremail report failure with an empty text.
// sauthor, keywords and picLabel report success with "[Empty]". author has no flag and also
// answers "[Empty]".
TEST(clsLab, GettersPastTheEndAfterGoToSlide)
{
    BookFixture fixture;
    clsLab book = bookOfPages(fixture, 3);
    book.GoToSlide(10);
    ASSERT_EQ(book.MaxCount(), 4);

    struct Case {
        const char *name;
        std::function<QString(clsLab &, bool *)> get;
        bool ok;
        const char *value;
        // clang-format off
    } cases[] = {
        {"text", [](clsLab &b, bool *ok) { return b.CurrentText(ok); }, false, ""},
        {"title", [](clsLab &b, bool *ok) { return b.CurrentTitle(ok); }, false, ""},
        {"cp", [](clsLab &b, bool *ok) { return b.CurrentCopyright(ok); }, false, ""},
        {"authoremail", [](clsLab &b, bool *ok) { return b.CurrentAuthorEmail(ok); }, false, ""},
        {"sauthor", [](clsLab &b, bool *ok) { return b.CurrentSAuthor(ok); }, true, "[Empty]"},
        {"keywords", [](clsLab &b, bool *ok) { return b.CurrentKeywords(ok); }, true, "[Empty]"},
        {"picLabel", [](clsLab &b, bool *ok) { return b.currentPicLabel(ok); }, true, "[Empty]"},
        {"author", [](clsLab &b, bool *ok) { *ok = true; return b.CurrentAuthor(); }, true, "[Empty]"},
    };
    // clang-format on
    for (const Case &c : cases) {
        // ok starts as the opposite of the expected flag, so the check proves that the getter
        // really wrote it.
        bool ok = !c.ok;
        EXPECT_EQ(c.get(book, &ok), QString::fromLatin1(c.value)) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
    }
    // On this page the picture reads empty, the width is an invalid QVariant, and setters fail.
    EXPECT_TRUE(book.CurrentPic().isEmpty());
    EXPECT_FALSE(book.CurrentMediaWidth().isValid());
    EXPECT_FALSE(book.setCurrentTitle(QStringLiteral("lost")).ok());
    // Reading past the end adds no page.
    EXPECT_EQ(book.MaxCount(), 4);
}

// At index 0 the same getters behave differently from past the end. sauthor and keywords report
// failure, and author answers a null QString rather than "[Empty]".
TEST(clsLab, GettersBeforeTheFirstPage)
{
    BookFixture fixture;
    clsLab book = bookOfPages(fixture, 2);
    book.SlideIndex = 0;
    bool ok = true;
    EXPECT_TRUE(book.CurrentSAuthor(&ok).isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    book.CurrentKeywords(&ok);
    EXPECT_FALSE(ok);
    // The author answers an empty text rather than failing.
    EXPECT_EQ(book.CurrentAuthor(), QString());
}

// An empty width string reads back as DefaultMediaWidth, while a null QVariant height stays
// invalid instead of taking the default.
TEST(clsLab, EmptyMediaSizeReadsAsTheDefault)
{
    BookFixture fixture;
    clsLab book = bookOfPages(fixture, 1);
    book.DefaultMediaWidth = QStringLiteral("400");
    book.DefaultMediaHeight = QStringLiteral("323");
    ASSERT_TRUE(book.setCurrentMediaWidth(QString()).ok());
    ASSERT_TRUE(book.setCurrentMediaHeight(QVariant()).ok());
    EXPECT_EQ(book.CurrentMediaWidth().toString(), QStringLiteral("400"));
    // A null size (a picture element without the attribute) stays null.
    EXPECT_FALSE(book.CurrentMediaHeight().isValid());
}

// wrote() tests for the save file and then deletes it, so each call sees only the writes made
// since the last call. A write comes on every fourth page that NextSlide appends. The count
// carries over: the append at step 9 counts as one, so the third NextSlide near the end makes four
// and writes.
TEST(clsLab, AutosaveWritesOnEveryFourthAppendedPage)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    // The autosave file is qframe.xml inside the book's labPath.
    const QString file = book.labPath() + QStringLiteral("qframe.xml");
    const auto wrote = [&file] {
        const bool exists = QFile::exists(file);
        QFile::remove(file);
        return exists;
    };

    QList<int> writes;
    for (int step = 1; step <= 9; ++step) {
        ASSERT_TRUE(book.NextSlide().ok());
        if (wrote())
            writes << step;
    }
    // Nine appends give writes after the fourth and eighth; the ninth append leaves the count at
    // one.
    EXPECT_EQ(writes, (QList<int>{4, 8}));

    // Moving onto existing pages neither writes nor counts.
    for (int i = 0; i < 5; ++i)
        book.PrevSlide();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(book.NextSlide().ok());
        EXPECT_FALSE(wrote());
    }
    // Pages added otherwise do not count either.
    book.GoToSlide(100);
    // GoToSlide has already added one page and addPage adds another; neither of these raises the
    // autosave count.
    addPage(book);
    EXPECT_FALSE(wrote());
    ASSERT_TRUE(book.NextSlide().ok());
    ASSERT_TRUE(book.NextSlide().ok());
    EXPECT_FALSE(wrote());
    ASSERT_TRUE(book.NextSlide().ok());
    // These three appends and the one from step 9 make four, so this NextSlide writes.
    EXPECT_TRUE(wrote());
    // An empty reporter shows that every autosave write succeeded.
    EXPECT_TRUE(fixture.reporter.messages.isEmpty())
        << fixture.reporter.texts().join('\n').toStdString();
}

// TopDir names a folder that does not exist, so the fourth append's save fails. NextSlide then
// returns failure but has still moved to page 4 and added it. Exactly one message is reported,
// with a fixed prefix and the lab path.
TEST(clsLab, FailedAutosaveIsReportedAndTheMoveGoesOn)
{
    BookFixture fixture;
    clsLab book(fixture.app);
    book.TopDir = fixture.dir.path() + QStringLiteral("/missing/");
    book.LabType = QStringLiteral("T");
    book.LabCategory = QStringLiteral("C");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("N");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(book.NextSlide().ok());
    EXPECT_FALSE(book.NextSlide().ok());
    EXPECT_EQ(book.SlideIndex, 4);
    EXPECT_EQ(book.MaxCount(), 4);
    ASSERT_EQ(fixture.reporter.messages.size(), 1);
    EXPECT_TRUE(
        fixture.reporter.messages[0].text.startsWith(QStringLiteral("LabtoXMLFile Error: ")));
    EXPECT_TRUE(
        fixture.reporter.messages[0].text.endsWith(QStringLiteral(" path = ") + book.labPath()));
}

// 32767 is the largest int16 value. Both next-page methods fail there and leave the index and the
// page count as they were.
TEST(clsLab, NextSlideStopsAtTheLargestPageNumber)
{
    BookFixture fixture;
    clsLab book = bookOfPages(fixture, 2);
    book.SlideIndex = 32767;
    EXPECT_FALSE(book.NextSlide().ok());
    EXPECT_FALSE(book.NextSlideNoSave().ok());
    EXPECT_EQ(book.SlideIndex, 32767);
    EXPECT_EQ(book.MaxCount(), 2);
}
