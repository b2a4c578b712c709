// The PDF of a book, read back with pdfinfo, pdftotext, pdfimages and qpdf:
// information, title page, outline, running labels, pictures and failures.
#include "publish/BookPdf.h"

#include "PdfFacts.h"
#include "PublishTestSupport.h"
#include "book/clsLab.h"
#include "publish/ShelfOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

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

    /// `pdfimages -list`: one row per picture, page number and horizontal
    /// resolution (pixels per inch as placed).
    static QList<std::pair<int, int>> imagesOf(const QString &file)
    {
        QList<std::pair<int, int>> images;
        const QStringList rows =
            test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 2; i < rows.size(); ++i) {
            const QStringList columns = rows.at(i).simplified().split(QLatin1Char(' '));
            if (columns.size() > 12 && columns.at(2) == QLatin1String("image"))
                images.append({columns.at(0).toInt(), columns.at(12).toInt()});
        }
        return images;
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
    });
    picture(book.labPath() + QStringLiteral("pic01.png"), 300, 200);
    ASSERT_TRUE(MakeBookPDF(app, book));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(imagesOf(pdfOf(book)), (QList<std::pair<int, int>>{{2, 72}}));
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

} // namespace
} // namespace qfm
