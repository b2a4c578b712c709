// Page insertion and deletion with their picture files.
#include "BookTestSupport.h"

#include "platform/fs/FileSys.h"

#include <QFile>

#include <vector>

using namespace qfm;
using qfm::test::addPage;
using qfm::test::BookFixture;
using qfm::test::describe;
using qfm::test::pictureSize;
using qfm::test::writeFile;
using qfm::test::writePicture;

namespace {

// The book folder itself, then its highres and thumbnails subfolders; a copy written through
// kFolders[f] is f + 1 pixels high, so a size of (13, 2) can only be page 3's highres copy.
const QString kFolders[] = {QString(), QStringLiteral("highres/"), QStringLiteral("thumbnails/")};
// The video page's picture field is compared verbatim after every change, so insertion and
// deletion must carry it to the page's new number without treating it as a file to rename.
const QString kVideo = QStringLiteral("{provider:'picasa',vid:'pic9',height:'1',width:'2'}");

// The five-page book of these tests: pictures pic01.png, pic02.jpg,
// pic03.png, a video on page 4 (whose descriptor contains "pic"), and
// pic05.jpg. Every copy of page n's picture is 10 + n pixels wide, and 1, 2
// or 3 pixels high by its folder, so its size tells where it came from.
struct Page {
    int origin;            // the page number it had when the book was made; 0 for a new page
    const char *extension; // ".png", ".jpg", or null for none
};

// The book as built, in page order; each expected layout in the tests below is this list with one
// entry removed, or with {0, nullptr} inserted for the new page.
const std::vector<Page> kBook = {{1, ".png"}, {2, ".jpg"}, {3, ".png"}, {4, nullptr}, {5, ".jpg"}};

// Builds the book in the fixture's shelf with its titles and authors, and with three picture
// copies per picture page: page 2, for example, gives pic02.jpg at 12 x 1, highres at 12 x 2 and
// thumbnails at 12 x 3. It then adds slide01.htm and lab.htm, which a change must remove, and
// qframe.htm, which it must keep.
clsLab fivePageBook(BookFixture &fixture)
{
    clsLab book = fixture.makeBook();
    for (const Page &page : kBook) {
        addPage(book);
        book.setCurrentTitle(QStringLiteral("page %1").arg(page.origin));
        book.setCurrentAuthor(QStringLiteral("author %1").arg(page.origin));
        if (!page.extension) {
            book.setCurrentPic(kVideo);
            continue;
        }
        // "pic0%1" gives two digits only while the origin is below 10, which holds for the five
        // pages here.
        const QString name =
            QStringLiteral("pic0%1%2").arg(page.origin).arg(QLatin1String(page.extension));
        book.setCurrentPic(name);
        for (int f = 0; f < 3; ++f)
            writePicture(book.labPath() + kFolders[f] + name, 10 + page.origin, f + 1);
    }
    writeFile(book.labPath() + QStringLiteral("slide01.htm"), "old page");
    writeFile(book.labPath() + QStringLiteral("lab.htm"), "old page");
    writeFile(book.labPath() + QStringLiteral("qframe.htm"), "kept");
    return book;
}

// Every pic* name in one folder, so a renamed picture, a leftover old name or a stray file all
// show up in the comparison.
QStringList pictureFiles(const QString &folder)
{
    return FileSys::fileNames(folder, {QStringLiteral("pic*")});
}

// Checks that every page holds its own picture under its new number, in
// all three folders, and that no other picture is left.
// `newTitle` is the new page's title: "[Empty]" in memory, the default
// page title once saved and read back.
void expectPictures(clsLab &book, const std::vector<Page> &pages, const char *name,
                    const QString &newTitle)
{
    const QString folder = book.labPath();
    // The page count is checked first and stops the check, because the loop below reads pages by
    // position and would otherwise compare the wrong pages.
    ASSERT_EQ(book.MaxCount(), int(pages.size())) << name;
    QStringList expectedFiles;
    for (int n = 1; n <= int(pages.size()); ++n) {
        const Page &page = pages[n - 1];
        // The Current* accessors read whichever page SlideIndex selects, so each page is inspected
        // by moving the index.
        book.SlideIndex = std::int16_t(n);
        // A new page has no picture, so it adds nothing to the files expected in the folders.
        if (page.origin == 0) {
            EXPECT_EQ(book.CurrentPic(), QStringLiteral("[Empty]")) << name << " page " << n;
            EXPECT_EQ(book.CurrentTitle(), newTitle) << name << " page " << n;
            continue;
        }
        EXPECT_EQ(book.CurrentTitle(), QStringLiteral("page %1").arg(page.origin))
            << name << " page " << n;
        if (!page.extension) {
            EXPECT_EQ(book.CurrentPic(), kVideo) << name << " page " << n;
            continue;
        }
        // The expected name comes from the page's new position, not its origin: page 3 moved to
        // position 4 by an insertion must be pic04.png and still be 13 pixels wide.
        const QString file = QStringLiteral("pic") + (n < 10 ? QStringLiteral("0") : QString()) +
                             QString::number(n) + QLatin1String(page.extension);
        EXPECT_EQ(book.CurrentPic(), file) << name << " page " << n;
        expectedFiles << file;
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(pictureSize(folder + kFolders[f] + file), QSize(10 + page.origin, f + 1))
                << name << " " << (kFolders[f] + file).toStdString();
    }
    // The listing is compared as an ordered list, so the expected names are sorted the same way.
    expectedFiles.sort(Qt::CaseInsensitive);
    for (const QString &sub : kFolders)
        EXPECT_EQ(pictureFiles(folder + sub), expectedFiles) << name << " " << sub.toStdString();
}

} // namespace

TEST(clsLabPages, InsertionAndDeletionRenumberPicturesInAllFolders)
{
    // showing is where SlideIndex must be left: on the new page after an insertion, and on the
    // page that took the deleted one's place, or on the previous page when the last page goes.
    struct Case {
        const char *name;
        bool insert;
        int at;
        std::vector<Page> pages;
        int showing;
        // clang-format off
    } cases[] = {
        {"insert at the first page", true, 1, {{0, nullptr}, {1, ".png"}, {2, ".jpg"}, {3, ".png"}, {4, nullptr}, {5, ".jpg"}}, 1},
        {"insert in the middle", true, 3, {{1, ".png"}, {2, ".jpg"}, {0, nullptr}, {3, ".png"}, {4, nullptr}, {5, ".jpg"}}, 3},
        {"insert before the last page", true, 5, {{1, ".png"}, {2, ".jpg"}, {3, ".png"}, {4, nullptr}, {0, nullptr}, {5, ".jpg"}}, 5},
        {"delete the first page", false, 1, {{2, ".jpg"}, {3, ".png"}, {4, nullptr}, {5, ".jpg"}}, 1},
        {"delete in the middle", false, 3, {{1, ".png"}, {2, ".jpg"}, {4, nullptr}, {5, ".jpg"}}, 3},
        {"delete the video page", false, 4, {{1, ".png"}, {2, ".jpg"}, {3, ".png"}, {5, ".jpg"}}, 3},
        {"delete the last page", false, 5, {{1, ".png"}, {2, ".jpg"}, {3, ".png"}, {4, nullptr}}, 4},
    };
    // clang-format on
    for (const Case &c : cases) {
        BookFixture fixture;
        clsLab book = fivePageBook(fixture);
        // SlideIndex names the page to insert before or to delete.
        book.SlideIndex = std::int16_t(c.at);
        ASSERT_TRUE((c.insert ? book.InsertSlide() : book.DeleteSlide()).ok())
            << c.name << ": " << fixture.reporter.texts().join('\n').toStdString();
        EXPECT_EQ(book.SlideIndex, c.showing) << c.name;
        EXPECT_TRUE(fixture.reporter.messages.isEmpty())
            << c.name << ": " << fixture.reporter.texts().join('\n').toStdString();

        // The generated pages went; the saved book matches the new order.
        const QString folder = book.labPath();
        // The generated pages of the old order must not survive the change.
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("slide01.htm"))) << c.name;
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("lab.htm"))) << c.name;
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("qframe.htm"))) << c.name;
        // No hidden file may be left in the book folder, such as a temporary file from renaming or
        // saving.
        EXPECT_TRUE(FileSys::fileNames(folder, {QStringLiteral(".*")}).isEmpty()) << c.name;
        // A second book read from the same folder shows what was saved, so the on-disk result is
        // checked apart from the one in memory.
        clsLab saved = fixture.makeBook();
        ASSERT_TRUE(saved.ReadLab().ok()) << c.name;
        expectPictures(saved, c.pages, c.name, QStringLiteral("Quillframe Page"));
        expectPictures(book, c.pages, c.name, QStringLiteral("[Empty]"));
    }
}

TEST(clsLabPages, NewPageTakesPeopleAndRightsFromTheCurrentPage)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    // The new page's media size comes from these defaults, not from the current page's width of
    // "1".
    book.DefaultMediaWidth = QStringLiteral("400");
    book.DefaultMediaHeight = QStringLiteral("323");
    addPage(book);
    book.setCurrentText(QStringLiteral("old text"));
    book.setCurrentTitle(QStringLiteral("old title"));
    book.setCurrentAuthor(QStringLiteral("Al"));
    book.setCurrentPicLabel(QStringLiteral("label"));
    book.setCurrentKeywords(QStringLiteral("words"));
    book.setCurrentSAuthor(QStringLiteral("Sue"));
    book.setCurrentCopyright(QStringLiteral("rights"));
    book.setCurrentAuthorEmail(QStringLiteral("al@example.org"));
    book.setCurrentMediaWidth(QStringLiteral("1"));
    book.setCurrentPic(QStringLiteral("pic01.png"));
    writePicture(book.labPath() + QStringLiteral("pic01.png"), 11, 1);
    // Inserting before page 1 makes the new page page 1, so the old page and its picture move to
    // page 2.
    ASSERT_TRUE(book.InsertSlide().ok());

    EXPECT_EQ(book.SlideIndex, 1);
    EXPECT_EQ(book.CurrentText(), QStringLiteral("[Empty]"));
    EXPECT_EQ(book.CurrentTitle(), QStringLiteral("[Empty]"));
    EXPECT_EQ(book.CurrentPic(), QStringLiteral("[Empty]"));
    EXPECT_EQ(book.CurrentAuthor(), QStringLiteral("Al"));
    EXPECT_EQ(book.currentPicLabel(), QStringLiteral("label"));
    EXPECT_EQ(book.CurrentKeywords(), QStringLiteral("words"));
    EXPECT_EQ(book.CurrentSAuthor(), QStringLiteral("Sue"));
    EXPECT_EQ(book.CurrentCopyright(), QStringLiteral("rights"));
    EXPECT_EQ(book.CurrentAuthorEmail(), QStringLiteral("al@example.org"));
    EXPECT_EQ(book.CurrentMediaWidth().toString(), QStringLiteral("400"));
    EXPECT_EQ(book.CurrentMediaHeight().toString(), QStringLiteral("323"));
    book.SlideIndex = 2;
    EXPECT_EQ(book.CurrentText(), QStringLiteral("old text"));
    EXPECT_EQ(book.CurrentPic(), QStringLiteral("pic02.png"));
    // Width 11 shows pic02.png is the old page's own picture, renamed rather than made again.
    EXPECT_EQ(pictureSize(book.labPath() + QStringLiteral("pic02.png")), QSize(11, 1));
    EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("pic01.png")));
}

TEST(clsLabPages, InsertMovesAStrayPictureOutOfTheWay)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    for (int page = 1; page <= 2; ++page) {
        addPage(book);
        book.setCurrentPic(QStringLiteral("pic0%1.png").arg(page));
        writePicture(book.labPath() + QStringLiteral("pic0%1.png").arg(page), 10 + page, 1);
    }
    // Left behind past the last page, where page 2's picture must go.
    writePicture(book.labPath() + QStringLiteral("pic03.png"), 99, 1);
    book.SlideIndex = 1;
    // Page 2's picture must move onto pic03.png, where the 99-wide stray already is.
    ASSERT_TRUE(book.InsertSlide().ok());
    EXPECT_EQ(pictureSize(book.labPath() + QStringLiteral("pic02.png")), QSize(11, 1));
    // Width 12 proves pic03.png now holds the old page 2's picture and not the stray; the listings
    // below show the stray was neither kept under a pic name nor left as a hidden file.
    EXPECT_EQ(pictureSize(book.labPath() + QStringLiteral("pic03.png")), QSize(12, 1));
    EXPECT_EQ(pictureFiles(book.labPath()),
              (QStringList{QStringLiteral("pic02.png"), QStringLiteral("pic03.png")}));
    EXPECT_TRUE(FileSys::fileNames(book.labPath(), {QStringLiteral(".*")}).isEmpty());
}

TEST(clsLabPages, NothingToInsertBeforeOrDelete)
{
    BookFixture fixture;
    clsLab empty = fixture.makeBook();
    // With no pages there is nothing to insert before; the call fails and writes no book file.
    EXPECT_FALSE(empty.InsertSlide().ok());
    EXPECT_EQ(empty.MaxCount(), 0);
    EXPECT_FALSE(QFile::exists(empty.labPath() + QStringLiteral("qframe.xml")));

    clsLab one = fixture.makeBook(QStringLiteral("One"));
    addPage(one);
    one.setCurrentPic(QStringLiteral("pic01.png"));
    writePicture(one.labPath() + QStringLiteral("pic01.png"), 11, 1);
    const QStringList before = describe(one);
    // Deleting the only page succeeds but changes nothing: the book's description, its picture and
    // the reporter stay as they were.
    EXPECT_TRUE(one.DeleteSlide().ok());
    EXPECT_EQ(describe(one), before);
    EXPECT_TRUE(QFile::exists(one.labPath() + QStringLiteral("pic01.png")));
    EXPECT_TRUE(fixture.reporter.messages.isEmpty());
}

TEST(clsLabPages, DeletionStoppedByATakenNamePutsEverythingBack)
{
    BookFixture fixture;
    clsLab book = fivePageBook(fixture);
    // Two old thumbnails of the video page 4: its ".png" is taken as page
    // 4's picture and moves to pic03.png, while the ".jpg" stays where page
    // 5's thumbnail must go when page 2 is deleted.
    writePicture(book.labPath() + QStringLiteral("thumbnails/pic04.png"), 66, 6);
    writePicture(book.labPath() + QStringLiteral("thumbnails/pic04.jpg"), 77, 7);
    book.SlideIndex = 2;
    const QStringList before = describe(book);

    // The failure is reported once, with the DeleteSlide prefix, and the book in memory is rolled
    // back to its state before the call.
    EXPECT_FALSE(book.DeleteSlide().ok());
    ASSERT_EQ(fixture.reporter.messages.size(), 1);
    EXPECT_TRUE(
        fixture.reporter.messages[0].text.startsWith(QStringLiteral("DeleteSlide Error: ")));
    EXPECT_EQ(describe(book), before);

    // Every picture is where it was, and the stray too.
    const QString folder = book.labPath();
    EXPECT_EQ(pictureSize(folder + QStringLiteral("thumbnails/pic04.png")), QSize(66, 6));
    EXPECT_EQ(pictureSize(folder + QStringLiteral("thumbnails/pic04.jpg")), QSize(77, 7));
    // The strays are removed only now, because expectPictures allows no pic file beyond the book's
    // own.
    QFile::remove(folder + QStringLiteral("thumbnails/pic04.png"));
    QFile::remove(folder + QStringLiteral("thumbnails/pic04.jpg"));
    expectPictures(book, kBook, "after the failed deletion", QStringLiteral("[Empty]"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("slide01.htm")));
    // fivePageBook never saves, and a rolled-back deletion must not save either.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("qframe.xml")));
    EXPECT_TRUE(FileSys::fileNames(folder, {QStringLiteral(".*")}).isEmpty());
}

TEST(clsLabPages, FailedSaveLeavesBothBookFilesAndThePictures)
{
    for (const bool insert : {true, false}) {
        SCOPED_TRACE(insert ? "insertion" : "deletion");
        BookFixture fixture;
        clsLab book = fivePageBook(fixture);
        for (int page = 1; page <= book.MaxCount(); ++page) {
            book.SlideIndex = std::int16_t(page);
            book.setCurrentText(QStringLiteral("text of page %1").arg(page));
        }
        // Saving first gives book files whose exact bytes must survive the failed change.
        ASSERT_TRUE(book.LabToXMLFile().ok());
        const QString folder = book.labPath();
        const QByteArray oldText = qfm::test::readFile(folder + QStringLiteral("qframe.txt"));
        const QByteArray oldXml = qfm::test::readFile(folder + QStringLiteral("qframe.xml"));
        book.SlideIndex = 2;
        const QStringList before = describe(book);

        Status changed;
        {
            // Room for the book text, not for the book XML.
            qfm::test::FileSizeLimit limit(512);
            ASSERT_TRUE(limit.active());
            // Both changes save the book while the file size limit is in force, so the save fails
            // partway.
            changed = insert ? book.InsertSlide() : book.DeleteSlide();
        }
        EXPECT_FALSE(changed.ok());
        // The earlier text and XML files stay byte for byte as they were, and the renamed pictures
        // are put back too.
        EXPECT_EQ(qfm::test::readFile(folder + QStringLiteral("qframe.txt")), oldText);
        EXPECT_EQ(qfm::test::readFile(folder + QStringLiteral("qframe.xml")), oldXml);
        EXPECT_EQ(describe(book), before);
        expectPictures(book, kBook, "after the failed change", QStringLiteral("[Empty]"));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("slide01.htm")));
        EXPECT_TRUE(fixture.reporter.contains(QStringLiteral("LabtoXMLFile Error: ")));
    }
}

TEST(clsLabPages, DeletionReportsAPictureItCannotFind)
{
    BookFixture fixture;
    clsLab book = fivePageBook(fixture);
    // Only the main copy of page 5's picture goes; its highres and thumbnail copies stay.
    QFile::remove(book.labPath() + QStringLiteral("pic05.jpg"));
    book.SlideIndex = 1;
    // A missing picture does not stop the deletion; page 5 becomes page 4.
    ASSERT_TRUE(book.DeleteSlide().ok());
    // The book XML writer then also reports the picture it cannot measure.
    ASSERT_FALSE(fixture.reporter.messages.isEmpty());
    // The first message names index 4, the new position of the page whose picture is missing.
    EXPECT_EQ(fixture.reporter.messages[0].text, QStringLiteral("Bad pic file name at index: 4"));
    EXPECT_FALSE(fixture.reporter.contains(QStringLiteral("index: 3")));
    book.SlideIndex = 4;
    // The page's picture name is renumbered even though its file is gone.
    EXPECT_EQ(book.CurrentPic(), QStringLiteral("pic04.jpg"));
}

TEST(clsLabPages, DeleteSnapshotRemovesOnlyPngPictures)
{
    // Page 3 has a PNG, so nothing is kept; page 2 has a JPEG, which stays in every folder while
    // the missing PNG name stays absent.
    const struct {
        int page;
        const char *kept; // the picture file left in each folder
    } cases[] = {{3, nullptr}, {2, "pic02.jpg"}};
    for (const auto &c : cases) {
        BookFixture fixture;
        clsLab book = fivePageBook(fixture);
        book.SlideIndex = std::int16_t(c.page);
        ASSERT_TRUE(book.DeleteSnapshot().ok());
        // The page's picture is cleared whether or not a file was removed, and the page count is
        // unchanged.
        EXPECT_EQ(book.CurrentPic(), QStringLiteral("[Empty]")) << c.page;
        EXPECT_EQ(book.MaxCount(), 5) << c.page;
        for (const QString &sub : kFolders) {
            const QString folder = book.labPath() + sub;
            EXPECT_FALSE(QFile::exists(folder + QStringLiteral("pic0%1.png").arg(c.page)))
                << c.page;
            if (c.kept) {
                EXPECT_TRUE(QFile::exists(folder + QLatin1String(c.kept))) << c.page;
            }
        }
        // The other pages keep their pictures; nothing is saved.
        book.SlideIndex = 1;
        EXPECT_EQ(book.CurrentPic(), QStringLiteral("pic01.png"));
        book.SlideIndex = 5;
        EXPECT_EQ(book.CurrentPic(), QStringLiteral("pic05.jpg"));
        // DeleteSnapshot changes the book only in memory, so no book XML appears.
        EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("qframe.xml")));
    }
}
