// The PDF of a book, read back with pdfinfo, pdftotext, pdfimages and qpdf:
// information, title page, outline, running labels, pictures and failures.
#include "publish/BookPdf.h"

#include "HostilePictures.h"
#include "PdfFacts.h"
#include "PublishTestSupport.h"
#include "book/clsLab.h"
#include "platform/base/MemoryBudget.h"
#include "platform/fs/PendingFile.h"
#include "publish/ShelfOptions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace qfm {
namespace {

struct PageSpec {
    QString title;
    QString text;
    QString pic;
};

class BookPdfTest : public test::PublishTest {
  protected:
    BookPdfTest() { app.CopyrightTexts.Add(QStringLiteral("cc-by"), QStringLiteral("Creative Commons BY")); }

    /// A book "A1 Getting started" in the category "C3 Basics" of the type
    /// "B2 Tools", with the given pages; its folders are made.
    clsLab makeBook(const QList<PageSpec> &pages)
    {
        clsLab book(app, &m_options);
        book.TopDir = path(QStringLiteral("shelf")) + QLatin1Char('/');
        book.LabType = QStringLiteral("B2 Tools");
        book.LabCategory = QStringLiteral("C3 Basics");
        book.CurrentFormat = QStringLiteral("Book");
        book.LabName = QStringLiteral("A1 Getting started");
        QDir().mkpath(book.labPath() + QStringLiteral("highres"));
        for (const PageSpec &spec : pages) {
            book.SlideIndex = book.MaxCount();
            EXPECT_TRUE(book.NextSlideNoSave());
            book.setCurrentTitle(spec.title);
            book.setCurrentText(spec.text);
            book.setCurrentPic(spec.pic);
        }
        return book;
    }

    static void picture(const QString &file, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        ASSERT_TRUE(image.save(file)) << file.toStdString();
    }

    static QString pdfOf(const clsLab &book) { return book.labPath() + QStringLiteral("qframe.pdf"); }

    /// `pdfimages -list`: the columns of each row that lists a picture
    /// (page, number, "image", width, height, ..., how its data is held,
    /// ..., pixels an inch across, ...).
    static QList<QStringList> imageColumnsOf(const QString &file)
    {
        QList<QStringList> images;
        const QStringList rows =
            test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 2; i < rows.size(); ++i) {
            const QStringList columns = rows.at(i).simplified().split(QLatin1Char(' '));
            if (columns.size() > 12 && columns.at(2) == QLatin1String("image"))
                images << columns;
        }
        return images;
    }

    /// One per picture: its page number and horizontal resolution (pixels
    /// per inch as placed).
    static QList<std::pair<int, int>> imagesOf(const QString &file)
    {
        QList<std::pair<int, int>> images;
        for (const QStringList &columns : imageColumnsOf(file))
            images.append({columns.at(0).toInt(), columns.at(12).toInt()});
        return images;
    }

    /// One per picture: "<page>: <width> <how its data is held> <pixels an
    /// inch>" ("jpeg": as the file's own).
    static QStringList imageRowsOf(const QString &file)
    {
        QStringList images;
        for (const QStringList &columns : imageColumnsOf(file))
            images << QStringLiteral("%1: %2 %3 %4")
                          .arg(columns.at(0), columns.at(3), columns.at(8), columns.at(12));
        return images;
    }

    /// What the book PDF's child process did (see BookPdfChild.cpp).
    struct ChildPdf {
        QStringList messages;
        bool made = false;
        qint64 peakMb = -1;
    };
    static constexpr qint64 kChildBudgetMb = 256;
    ChildPdf makeInChild(const QStringList &pictures)
    {
        QProcess child;
        child.start(QStringLiteral(QFM_BOOK_PDF_CHILD),
                    QStringList{path(QStringLiteral("shelf")), QString::number(kChildBudgetMb)} +
                        pictures);
        ChildPdf result;
        if (!child.waitForFinished(300000)) {
            ADD_FAILURE() << child.errorString().toStdString();
            child.kill();
            child.waitForFinished();
            return result;
        }
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split('\n')) {
            if (line.startsWith(QLatin1String("message: ")))
                result.messages << line.mid(9);
            else if (line == QLatin1String("made"))
                result.made = true;
            else if (line.startsWith(QLatin1String("peak ")))
                result.peakMb = line.mid(5).toLongLong() >> 10;
        }
        return result;
    }

    ShelfOptionsSnapshot m_options;
};

TEST_F(BookPdfTest, WritesInformationTitlePagePagesOutlineLabelsAndPictures)
{
    clsLab book = makeBook({
        {QStringLiteral("Welcome"), QStringLiteral("<p>First <b>page</b> &amp; more</p>"),
         QStringLiteral("pic01.jpg")},
        {QStringLiteral("No picture"), QStringLiteral("<ul><li>one</li><li>two</li></ul>"),
         QStringLiteral("[Empty]")},
        {QStringLiteral("Exact width"), QStringLiteral("Third <i>page</i>"), QStringLiteral("pic03.png")},
    });
    picture(book.labPath() + QStringLiteral("highres/pic01.jpg"), 800, 400);
    picture(book.labPath() + QStringLiteral("highres/pic03.png"), 570, 300);
    // The book folder's own (smaller) pictures are not used.
    picture(book.labPath() + QStringLiteral("pic01.jpg"), 100, 50);
    book.BookAuthor = QStringLiteral("Ann Author");
    book.bookKeywords = QStringLiteral("tools, basics");
    book.BookCopyright = QStringLiteral("cc-by");
    book.BookCopyrightYear = QStringLiteral("2024");
    book.BookCopyrightOwner = QStringLiteral("Ann");

    ASSERT_TRUE(MakeBookPDF(app, book));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(book.SlideIndex, 3);

    const test::PdfFacts facts = test::inspectPdf(pdfOf(book));
    EXPECT_TRUE(facts.checkPassed) << facts.checkOutput.toStdString();
    EXPECT_EQ(facts.pages, 4);
    EXPECT_EQ(facts.info.value("Title"), QStringLiteral("Getting started"));
    EXPECT_EQ(facts.info.value("Subject"), QStringLiteral("C3 Basics"));
    EXPECT_EQ(facts.info.value("Author"), QStringLiteral("Ann Author"));
    EXPECT_EQ(facts.info.value("Keywords"), QStringLiteral("tools, basics"));
    EXPECT_EQ(facts.info.value("Creator"), QStringLiteral("Quillframe Maker version%1.%2.%3")
                                               .arg(QFM_VERSION_MAJOR)
                                               .arg(QFM_VERSION_MINOR)
                                               .arg(QFM_VERSION_PATCH));

    ASSERT_EQ(facts.outlines.size(), 3);
    const char *titles[] = {"Welcome", "No picture", "Exact width"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(facts.outlines[k].title, QLatin1String(titles[k]));
        EXPECT_EQ(facts.outlines[k].page, k + 2);
        EXPECT_EQ(facts.outlines[k].color, QStringLiteral("483D8B"));
    }

    const QString title = facts.pageTexts.value(0);
    for (const char *line : {"Getting started", "Tools: Basics", "Author: Ann Author",
                             "Copyright: Creative Commons BY 2024 Ann",
                             "B2 Tools : C3 Basics : Getting started"})
        EXPECT_TRUE(title.contains(QLatin1String(line))) << line << "\n" << title.toStdString();
    EXPECT_FALSE(title.contains(QLatin1String("Page "))) << title.toStdString();

    const char *texts[] = {"First page & more", "• one", "Third page"};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const QString page = facts.pageTexts.value(k);
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of 3").arg(k))) << page.toStdString();
        EXPECT_TRUE(page.contains(QLatin1String("B2 Tools : C3 Basics : Getting started")));
        EXPECT_TRUE(page.contains(QString::fromUtf8(texts[k - 1]))) << page.toStdString();
    }

    // The wide picture is fitted to 570 points (800 pixels: 101 per inch);
    // the one 570 pixels wide is placed as it is (72 per inch).
    const QList<std::pair<int, int>> images = imagesOf(pdfOf(book));
    EXPECT_EQ(images, (QList<std::pair<int, int>>{{2, 101}, {4, 72}}));

    // A page with a picture, kept for a look.
    const QString artefacts = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
    QDir().mkpath(artefacts);
    EXPECT_TRUE(test::renderPdfPage(pdfOf(book), 2, artefacts + QStringLiteral("/book-pdf-page2")));
    EXPECT_FALSE(QImage(artefacts + QStringLiteral("/book-pdf-page2.png")).isNull());
}

TEST_F(BookPdfTest, TitlePageLeavesOutAnEmptyAuthorAndCopyright)
{
    struct Case {
        const char *copyright, *year, *owner;
        const char *line; // the copyright line; empty: none
    };
    const Case cases[] = {
        {"", "2024", "Ann", ""},
        {"cc-by", "", "", "Copyright: Creative Commons BY"},
        {"All mine", "1999", "Bob", "Copyright: All mine 1999 Bob"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.copyright);
        clsLab book = makeBook({});
        book.BookCopyright = QLatin1String(c.copyright);
        book.BookCopyrightYear = QLatin1String(c.year);
        book.BookCopyrightOwner = QLatin1String(c.owner);
        ASSERT_TRUE(MakeBookPDF(app, book));

        // A book without pages: the title page alone, no outline.
        const test::PdfFacts facts = test::inspectPdf(pdfOf(book));
        EXPECT_EQ(facts.pages, 1);
        EXPECT_TRUE(facts.outlines.isEmpty());
        EXPECT_EQ(facts.info.value("Author"), QString());
        const QString text = facts.pageTexts.value(0);
        EXPECT_FALSE(text.contains(QLatin1String("Author:")));
        EXPECT_EQ(text.contains(QLatin1String("Copyright:")), *c.line != 0) << text.toStdString();
        if (*c.line) {
            EXPECT_TRUE(text.contains(QLatin1String(c.line))) << text.toStdString();
        }
    }
}

TEST_F(BookPdfTest, CopyrightTextFollowsTheTableInOrder)
{
    clsHash texts;
    texts.Add(QStringLiteral("a"), QStringLiteral("b"));
    texts.Add(QStringLiteral("b"), QStringLiteral("Text of b"));
    texts.Add(QStringLiteral("c"), QStringLiteral("Text of c"));
    // The search goes on after a match: "a" becomes "b", which is a later key.
    EXPECT_EQ(CopyrightText(texts, QStringLiteral("a")), QStringLiteral("Text of b"));
    EXPECT_EQ(CopyrightText(texts, QStringLiteral("c")), QStringLiteral("Text of c"));
    EXPECT_EQ(CopyrightText(texts, QStringLiteral("C")), QStringLiteral("C"));
    EXPECT_EQ(CopyrightText(texts, QString()), QString());
}

TEST_F(BookPdfTest, StripSortPrefixDropsALetterADigitAndABlank)
{
    const std::pair<const char *, const char *> cases[] = {
        {"A1 Getting started", "Getting started"},
        {"z9 Last", "Last"},
        {"[1 Sign", "Sign"}, // codes 91 to 96 lie between "Z" and "a"
        {"12 Intro", "12 Intro"},
        {"Intro", "Intro"},
        {"A1-Intro", "A1-Intro"},
        {"{1 Brace", "{1 Brace"}, // code 123
        {"A1 ", ""},
        {"A1", "A1"},
    };
    for (const auto &[name, expected] : cases) {
        QString text = QLatin1String(name);
        EXPECT_EQ(StripSortPrefix(text), QLatin1String(expected)) << name;
        EXPECT_EQ(text, QLatin1String(expected)) << name;
    }
}

TEST_F(BookPdfTest, PicturesComeFromHighresThenTheBookFolderAndVideosHaveNone)
{
    clsLab book = makeBook({
        {QStringLiteral("Own picture"), QStringLiteral("a"), QStringLiteral("pic01.png")},
        {QStringLiteral("Video"), QStringLiteral("b"),
         QStringLiteral("{vid:youtube:abc123}")},
        {QStringLiteral("Nothing"), QStringLiteral("c"), QString()},
        // What a picture is comes from its bytes, as for its thumbnail.
        {QStringLiteral("A BMP named .png"), QStringLiteral("d"), QStringLiteral("pic04.png")},
        {QStringLiteral("A JPEG named .png"), QStringLiteral("e"), QStringLiteral("pic05.png")},
    });
    picture(book.labPath() + QStringLiteral("pic01.png"), 300, 200);
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        ASSERT_TRUE(image.save(book.labPath() + QStringLiteral("highres/pic04.png"), "BMP"));
        ASSERT_TRUE(image.save(book.labPath() + QStringLiteral("highres/pic05.png"), "JPEG"));
    }
    ASSERT_TRUE(MakeBookPDF(app, book)) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(imageRowsOf(pdfOf(book)),
              (QStringList{QStringLiteral("2: 300 image 72"), QStringLiteral("5: 300 image 72"),
                           QStringLiteral("6: 300 jpeg 72")}));
}

// The PDF reads a picture through the one descriptor the picture reading
// opens for it: a picture swapped for a named pipe once the pages are laid
// out fails, naming it, and holds nothing up.
TEST_F(BookPdfTest, APictureSwappedForAPipeFailsNamingItAndHoldsNothingUp)
{
    clsLab book = makeBook({
        {QStringLiteral("One"), QStringLiteral("a"), QStringLiteral("pic01.jpg")},
        {QStringLiteral("Two"), QStringLiteral("b"), QStringLiteral("[Empty]")},
    });
    const QString pic = book.labPath() + QStringLiteral("highres/pic01.jpg");
    picture(pic, 300, 200);

    std::atomic<int> asked = 0;
    std::atomic<bool> swapped = false;
    std::promise<void> ended;
    const std::future<void> end = ended.get_future();
    Status made;
    FileSys::PendingFile file(BookPdfPath(book));
    std::thread maker([&] {
        made = WriteBookPDF(app, book, file, [&] {
            // Asked before each page is laid out: the second time, the
            // first page's picture has its place.
            if (++asked == 2) {
                QFile::remove(pic);
                swapped = ::mkfifo(QFile::encodeName(pic).constData(), 0600) == 0;
            }
            return false;
        });
        ended.set_value();
    });
    const bool endedAlone = end.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!endedAlone) {
        // A writer lets a reader held in its open go on.
        const int writer = ::open(QFile::encodeName(pic).constData(), O_RDWR | O_NONBLOCK);
        maker.join();
        ::close(writer);
    } else {
        maker.join();
    }

    ASSERT_TRUE(swapped);
    EXPECT_TRUE(endedAlone) << "the PDF's thread waited for a writer to the pipe";
    EXPECT_FALSE(made);
    ASSERT_EQ(reporter.messages.size(), 1) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.messages[0].text.contains(pic)) << reporter.messages[0].text.toStdString();
    EXPECT_TRUE(reporter.messages[0].text.contains(QStringLiteral("not a regular file")))
        << reporter.messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(pdfOf(book)));
}

// A camera photo held upright by its EXIF orientation is drawn upright, as
// the browser shows the page, whether its JPEG data goes in as it is or is
// decoded; a JPEG without an orientation goes in as it is, as it is stored.
TEST_F(BookPdfTest, ACameraPhotoTurnedByItsExifIsUprightInThePdf)
{
    // Stored 400 x 200: blue, with a red corner at its first row and column.
    QByteArray stored;
    {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(QColor(30, 60, 220));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                image.setPixelColor(x, y, QColor(230, 30, 30));
        QBuffer buffer(&stored);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPEG", 90));
    }
    const auto turned = [&stored](int orientation, bool little = false) {
        return stored.left(2) + test::exifOrientationSegment(orientation, little) + stored.mid(2);
    };
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *held; // how pdfimages says its data is held
        QSize shown;
        const char *corner; // where the red corner is seen
    };
    const Case cases[] = {
        {"no orientation", stored, "jpeg", {400, 200}, "top left"},
        {"turned a quarter clockwise", turned(6), "jpeg", {200, 400}, "top right"},
        {"turned a quarter anticlockwise, little-endian",
         turned(8, true),
         "jpeg",
         {200, 400},
         "bottom left"},
        {"upside down", turned(3), "jpeg", {400, 200}, "bottom right"},
        // A fill byte before its first segment: decoded, not held as it is.
        {"turned a quarter clockwise, decoded",
         stored.left(2) + QByteArray(1, char(0xff)) + turned(6).mid(2),
         "image",
         {200, 400},
         "top right"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reporter.messages.clear();
        clsLab book =
            makeBook({{QStringLiteral("Photo"), QStringLiteral("a"), QStringLiteral("pic01.jpg")}});
        test::writeFile(book.labPath() + QStringLiteral("highres/pic01.jpg"), c.bytes);
        QFile::remove(pdfOf(book));
        ASSERT_TRUE(MakeBookPDF(app, book)) << reporter.texts().join('\n').toStdString();
        const QList<QStringList> images = imageColumnsOf(pdfOf(book));
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images[0].at(8), QLatin1String(c.held));

        // The second page as a viewer shows it, a point to the pixel.
        const QString shot = path(QStringLiteral("page"));
        bool ok = false;
        test::runTool(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                       QStringLiteral("2"), QStringLiteral("-r"), QStringLiteral("72"),
                       QStringLiteral("-png"), QStringLiteral("-singlefile"), pdfOf(book), shot},
                      &ok);
        ASSERT_TRUE(ok);
        const QImage page(shot + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        QRect picture;
        QPoint red;
        int reds = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor colour = page.pixelColor(x, y);
                const bool isRed =
                    colour.red() > 160 && colour.blue() < 110 && colour.green() < 110;
                const bool isBlue = colour.blue() > 160 && colour.red() < 110;
                if (isRed || isBlue)
                    picture |= QRect(x, y, 1, 1);
                if (isRed) {
                    red += QPoint(x, y);
                    ++reds;
                }
            }
        ASSERT_GT(reds, 0);
        red /= reds;
        EXPECT_NEAR(picture.width(), c.shown.width(), 3);
        EXPECT_NEAR(picture.height(), c.shown.height(), 3);
        const QString corner =
            QStringLiteral("%1 %2")
                .arg(red.y() < picture.center().y() ? QLatin1String("top") : QLatin1String("bottom"),
                     red.x() < picture.center().x() ? QLatin1String("left") : QLatin1String("right"));
        EXPECT_EQ(corner, QLatin1String(c.corner));
    }
}

TEST_F(BookPdfTest, PictureNamedOutsideTheBookFolderIsNeverRead)
{
    // Real pictures wait at each place such a name points to.
    const QString outside = path(QStringLiteral("abs.png"));
    picture(outside, 300, 200);
    for (const QString &name : {QStringLiteral("../x.png"), outside, QStringLiteral("highres/../../x.png")}) {
        SCOPED_TRACE(name.toStdString());
        reporter.messages.clear();
        clsLab book = makeBook({{QStringLiteral("One"), QStringLiteral("a"), name}});
        picture(book.labPath() + QStringLiteral("../x.png"), 300, 200);
        picture(book.labPath() + QStringLiteral("highres/../x.png"), 300, 200);

        EXPECT_FALSE(MakeBookPDF(app, book));
        EXPECT_FALSE(QFile::exists(pdfOf(book)));
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_TRUE(reporter.messages[0].text.contains(name)) << reporter.messages[0].text.toStdString();
        EXPECT_TRUE(reporter.messages[0].text.contains(QStringLiteral("not a file name inside the book")));
    }
}

TEST_F(BookPdfTest, AMissingPictureWritesNothingAndKeepsTheEarlierFile)
{
    clsLab book = makeBook({
        {QStringLiteral("One"), QStringLiteral("a"), QStringLiteral("[Empty]")},
        {QStringLiteral("Two"), QStringLiteral("b"), QStringLiteral("pic02.jpg")},
    });
    test::writeFile(pdfOf(book), "earlier");
    EXPECT_FALSE(MakeBookPDF(app, book));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("Create PDF: ")));
    EXPECT_TRUE(reporter.messages[0].text.contains(QStringLiteral("pic02.jpg")));
    EXPECT_EQ(test::readFile(pdfOf(book)), QByteArray("earlier"));
    // The page being worked on.
    EXPECT_EQ(book.SlideIndex, 2);
}

TEST_F(BookPdfTest, AFailedWriteShowsItsDescriptionAlone)
{
    {
        SCOPED_TRACE("a folder where the file should go");
        clsLab book =
            makeBook({{QStringLiteral("One"), QStringLiteral("a"), QStringLiteral("[Empty]")}});
        QDir().mkpath(pdfOf(book));
        EXPECT_FALSE(MakeBookPDF(app, book));
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_FALSE(reporter.messages[0].text.startsWith(QStringLiteral("Create PDF")));
        EXPECT_FALSE(reporter.messages[0].text.isEmpty());
        EXPECT_TRUE(QFileInfo(pdfOf(book)).isDir());
    }
    {
        SCOPED_TRACE("a disk that takes no more");
        reporter.messages.clear();
        clsLab book =
            makeBook({{QStringLiteral("Two"), QStringLiteral("b"), QStringLiteral("[Empty]")}});
        QDir(pdfOf(book)).removeRecursively();
        test::writeFile(pdfOf(book), "earlier");
        Status made;
        {
            const test::FileSizeLimit full(2000);
            ASSERT_TRUE(full.active());
            made = MakeBookPDF(app, book);
        }
        EXPECT_FALSE(made);
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_FALSE(reporter.messages[0].text.startsWith(QStringLiteral("Create PDF")))
            << reporter.messages[0].text.toStdString();
        EXPECT_TRUE(reporter.messages[0].text.contains(pdfOf(book)))
            << reporter.messages[0].text.toStdString();
        EXPECT_EQ(test::readFile(pdfOf(book)), "earlier");
    }
}

TEST_F(BookPdfTest, LongTextGoesOnToFollowingPagesAndTheOutlineFollows)
{
    QString longText;
    for (int i = 1; i <= 80; ++i)
        longText += QStringLiteral("<p>Paragraph %1 of a long page.</p>").arg(i);
    clsLab book = makeBook({
        {QStringLiteral("Long"), longText, QStringLiteral("pic01.png")},
        {QStringLiteral("Short"), QStringLiteral("<p>The end</p>"), QStringLiteral("[Empty]")},
    });
    picture(book.labPath() + QStringLiteral("highres/pic01.png"), 400, 500);
    ASSERT_TRUE(MakeBookPDF(app, book));

    const test::PdfFacts facts = test::inspectPdf(pdfOf(book));
    EXPECT_TRUE(facts.checkPassed) << facts.checkOutput.toStdString();
    ASSERT_GT(facts.pages, 3);
    const int total = facts.pages - 1;
    const QString all = facts.pageTexts.join(QLatin1Char('\n'));
    for (int i = 1; i <= 80; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("Paragraph %1 of a long page.").arg(i))) << i;
    for (int sheet = 2; sheet <= facts.pages; ++sheet)
        EXPECT_TRUE(facts.pageTexts.value(sheet - 1).contains(
            QStringLiteral("Page %1 of %2").arg(sheet - 1).arg(total)))
            << sheet;
    ASSERT_EQ(facts.outlines.size(), 2);
    EXPECT_EQ(facts.outlines[0].page, 2);
    // The short page follows the long one's last page.
    EXPECT_EQ(facts.outlines[1].page, facts.pages);
    EXPECT_TRUE(facts.pageTexts.last().contains(QLatin1String("The end")));
    // The picture sits on the page before, after the text.
    EXPECT_EQ(imagesOf(pdfOf(book)), (QList<std::pair<int, int>>{{facts.pages - 1, 72}}));
}

TEST_F(BookPdfTest, APictureLargerThanAnEightKScreenGoesIntoThePdfAndItsThumbnail)
{
    clsLab book = makeBook({{QStringLiteral("Large"), QStringLiteral("<p>A large picture</p>"),
                             QStringLiteral("pic01.png")}});
    // 8000 by 8000 pixels of one colour: a small file, 256 MB once read at
    // four bytes a pixel, as every picture is.
    const QString large = book.labPath() + QStringLiteral("highres/pic01.png");
    {
        QImage image(8000, 8000, QImage::Format_RGB888);
        image.fill(QColor(40, 120, 200));
        ASSERT_TRUE(image.save(large));
    }
    ASSERT_TRUE(MakeBookPDF(app, book));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    const QList<std::pair<int, int>> images = imagesOf(pdfOf(book));
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].first, 2);

    // Regenerate Thumbnails: the page's picture and its thumbnail are made
    // from the full-size picture.
    const Status regenerated = book.regenResizePics();
    ASSERT_TRUE(regenerated.ok()) << regenerated.message().toStdString();
    EXPECT_EQ(QImageReader(book.labPath() + QStringLiteral("pic01.png")).size().width(), 640);
    EXPECT_TRUE(QImageReader(book.labPath() + QStringLiteral("thumbnails/pic01.png")).canRead());
}

// The PDF of a book whose pictures' files say more than they hold, made in
// a process of its own under a budget of 256 MB: whatever a file says, what
// reading and drawing its picture takes stays within the budget. JPEG data
// a PDF file holds as it is goes in undecoded; other pictures are read at
// no more than the page's resolution, and one that would pass the budget
// fails, naming it.
TEST_F(BookPdfTest, PicturesWhoseFilesSayMoreThanTheyHoldKeepThePdfWithinTheMemoryBudget)
{
    const clsLab book = makeBook({});
    const QString highres = book.labPath() + QStringLiteral("highres/");
    const QByteArray huge = test::largePng(16383, 16383, test::PngKind::Rgb);
    test::writeFile(highres + QStringLiteral("huge.png"), huge);
    test::writeFile(highres + QStringLiteral("icon.png"), test::iconAround(huge));
    test::writeFile(highres + QStringLiteral("large.png"), test::largePng(4000, 3000, test::PngKind::Rgb));
    test::writeFile(highres + QStringLiteral("says-60000.jpg"), test::jpegClaiming(60000, 60000, test::JpegKind::Baseline));
    test::writeFile(highres + QStringLiteral("says-6000.jpg"), test::jpegClaiming(6000, 6000, test::JpegKind::Baseline));
    test::writeFile(highres + QStringLiteral("says-4000.jpg"), test::jpegClaiming(4000, 4000, test::JpegKind::Baseline));
    test::writeFile(highres + QStringLiteral("stray-16000.jpg"),
                    test::jpegClaiming(16000, 16000, test::JpegKind::StrayBytes));
    {
        QImage image(3000, 2000, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPEG", 75));
        // Two stray bytes after the start of the image.
        bytes.insert(2, QByteArray(2, '\0'));
        test::writeFile(highres + QStringLiteral("stray-3000.jpg"), bytes);
    }
    ASSERT_LT(QFileInfo(highres + QStringLiteral("icon.png")).size(), 2 << 20);

    struct Case {
        const char *what;
        QStringList pictures;
        QString refused; // the picture a message names; empty: the PDF is made
        QStringList images;
    };
    // Pictures wider than 570 pixels are fitted to 570 points: at 300
    // pixels an inch, 2375 pixels.
    const Case cases[] = {
        {"JPEG data saying 6000 and 4000 pixels square, which the budget reads, goes in as it is",
         {QStringLiteral("says-6000.jpg"), QStringLiteral("says-4000.jpg")},
         {},
         {QStringLiteral("2: 6000 jpeg 758"), QStringLiteral("3: 4000 jpeg 505")}},
        {"JPEG data saying 60000 pixels square, more than the budget reads, is no picture "
         "for the PDF's readers either",
         {QStringLiteral("says-60000.jpg")},
         QStringLiteral("says-60000.jpg"),
         {}},
        {"JPEG data saying 16000 pixels square that must be decoded would pass the budget",
         {QStringLiteral("stray-16000.jpg")},
         QStringLiteral("stray-16000.jpg"),
         {}},
        {"JPEG data that must be decoded is drawn at the page's resolution",
         {QStringLiteral("stray-3000.jpg")},
         {},
         {QStringLiteral("2: 2375 image 300")}},
        {"a PNG of 16383 pixels square would pass the budget",
         {QStringLiteral("huge.png")},
         QStringLiteral("huge.png"),
         {}},
        {"an icon saying 256 pixels square holding a PNG of 16383 is no PNG",
         {QStringLiteral("icon.png")},
         QStringLiteral("icon.png"),
         {}},
        {"a PNG larger than the page needs is drawn at the page's resolution",
         {QStringLiteral("large.png")},
         {},
         {QStringLiteral("2: 2375 image 300")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(pdfOf(book));
        const ChildPdf made = makeInChild(c.pictures);
        std::printf("%s: peak %lld MB; %s\n", c.what, made.peakMb,
                    qPrintable(made.messages.join(QLatin1String(" | "))));
        EXPECT_GE(made.peakMb, 0);
        EXPECT_LT(made.peakMb, kChildBudgetMb + 96);
        EXPECT_EQ(made.made, c.refused.isEmpty());
        EXPECT_EQ(QFile::exists(pdfOf(book)), c.refused.isEmpty());
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(made.messages.isEmpty()) << made.messages.join('\n').toStdString();
            EXPECT_EQ(imageRowsOf(pdfOf(book)), c.images);
        } else {
            EXPECT_EQ(made.messages.size(), 1);
            const QString message = made.messages.value(0);
            EXPECT_TRUE(message.startsWith(QStringLiteral("Create PDF: ")))
                << message.toStdString();
            EXPECT_TRUE(message.contains(highres + c.refused)) << message.toStdString();
        }
    }
}

// A picture waiting for memory that others hold hears the stop: the PDF
// ends while they still hold it, and nothing is written.
TEST_F(BookPdfTest, AStopEndsAPictureWaitingForTheMemoryBudget)
{
    clsLab book =
        makeBook({{QStringLiteral("One"), QStringLiteral("a"), QStringLiteral("pic01.png")}});
    picture(book.labPath() + QStringLiteral("highres/pic01.png"), 1000, 1000);

    MemoryBudget &budget = MemoryBudget::process();
    const qint64 total = budget.total();
    budget.setTotal(qint64(64) << 20);
    // Another thread holds nearly all of it until the test lets it go.
    std::promise<void> letGo;
    std::promise<void> held;
    std::thread holder([&budget, &held, letGoNow = letGo.get_future()] {
        MemoryBudget::Reservation reservation;
        EXPECT_TRUE(budget.reserve(qint64(60) << 20, reservation, QStringLiteral("other work")));
        held.set_value();
        letGoNow.wait();
    });
    held.get_future().wait();

    std::atomic<int> asked = 0;
    std::atomic<bool> stop = false;
    std::atomic<bool> ended = false;
    Status made;
    FileSys::PendingFile file(BookPdfPath(book));
    std::thread maker([&] {
        made = WriteBookPDF(app, book, file, [&] {
            ++asked;
            return stop.load();
        });
        ended = true;
    });
    const auto waitFor = [](const auto &condition) {
        QDeadlineTimer deadline(20000);
        while (!condition() && !deadline.hasExpired())
            QThread::msleep(10);
        return condition();
    };
    // A picture waiting for the budget asks again and again; the layout,
    // the pages and the picture's header ask some ten times in all.
    const bool waiting = waitFor([&] { return asked >= 40 || ended; });
    stop = true;
    const bool endedWhileHeld = waitFor([&] { return ended.load(); });
    letGo.set_value();
    holder.join();
    maker.join();
    budget.setTotal(total);

    EXPECT_TRUE(waiting) << "the stop was asked " << asked << " times";
    EXPECT_TRUE(endedWhileHeld) << "the PDF ran on until the other work let go of the budget";
    EXPECT_FALSE(made);
    EXPECT_TRUE(made.message().contains(QStringLiteral("stopped"))) << made.message().toStdString();
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(pdfOf(book)));
}

} // namespace
} // namespace qfm
