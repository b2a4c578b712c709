// The book XML and book text: writing, reading, the final copy and the
// older plain-text layout.
#include "BookTestSupport.h"

#include "platform/xml/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace qfm;
using qfm::test::addPage;
using qfm::test::BookFixture;
using qfm::test::describe;
using qfm::test::readFile;
using qfm::test::writeFile;
using qfm::test::writePicture;

namespace {

// The picture field of a video page holds this descriptor instead of a file name, and it reads
// back unchanged, as the second expected page shows.
const QString kDescriptor = QStringLiteral("{provider:'P',vid:'abc123',height:'323',width:'400'}");

// The fixture book of the golden files: three pages (a picture with its
// full-size copy, a video, a JPEG picture) and the empty page that
// navigation leaves after the last one.
clsLab goldenBook(BookFixture &fixture)
{
    fixture.app.CopyrightTexts.Add(QStringLiteral("cr"),
                                   QStringLiteral("Copyright 2024 Ann Author All Rights Reserved"));
    clsLab book(fixture.app);
    book.TopDir = fixture.shelf();
    book.LabType = QStringLiteral("A1 Software");
    book.LabCategory = QStringLiteral("B2 Editors");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("Intro");
    // The book folder must exist before the pictures below are written into it. labPath ends in a
    // separator, which the plain concatenations with file names rely on.
    QDir().mkpath(book.labPath());
    book.BookCopyright = QStringLiteral("cr");
    book.BookCopyrightYear = QStringLiteral("2024");
    book.BookCopyrightOwner = QStringLiteral("Ann Author");
    book.BookAuthor = QStringLiteral("Ann Author");
    book.BookAuthorEmail = QStringLiteral("ann@example.org");
    book.soundFileName = QStringLiteral("intro.mp3");
    // The ampersand and the angle brackets must be escaped in the XML and come back as typed after
    // a read.
    book.Description = QStringLiteral("Tools & tricks <first steps>");
    book.bookKeywords = QStringLiteral("editor, intro");
    // A page without a media size of its own takes these; the video page below sets its own 640 by
    // 480.
    book.DefaultMediaWidth = QStringLiteral("400");
    book.DefaultMediaHeight = QStringLiteral("323");

    // Only the picture in the book folder is measured: the first page reads back as 120 by 90, not
    // as the 480 by 360 of its copy under highres.
    writePicture(book.labPath() + QStringLiteral("pic01.png"), 120, 90);
    writePicture(book.labPath() + QStringLiteral("highres/pic01.png"), 480, 360);
    writePicture(book.labPath() + QStringLiteral("pic03.jpg"), 60, 40);

    // Each setter acts on the current page, which addPage makes the page just added.
    addPage(book);
    // After a read this comes back as "a<BR/>b&#160;c<br>". The "[Empty]" marker is dropped, the
    // first break tag is closed and the named space becomes a numeric reference.
    book.setCurrentText(QStringLiteral("a<BR>b&nbsp;c<br>[Empty]"));
    book.setCurrentPic(QStringLiteral("pic01.png"));
    book.setCurrentTitle(QStringLiteral("Welcome"));
    // An empty author reads back as "[Empty]", and so does the empty author email below.
    book.setCurrentAuthor(QString());
    book.setCurrentPicLabel(QStringLiteral("The window"));
    book.setCurrentKeywords(QStringLiteral("start"));
    book.setCurrentSAuthor(QStringLiteral("Sam"));
    book.setCurrentCopyright(QStringLiteral("the page's own, never written"));
    book.setCurrentAuthorEmail(QString());

    addPage(book);
    // This page holds a video descriptor and no text. It reads back with a null text and a default
    // title.
    book.setCurrentPic(kDescriptor);
    book.setCurrentMediaWidth(QStringLiteral("640"));
    book.setCurrentMediaHeight(QStringLiteral("480"));

    addPage(book);
    // "]]>" would close a CDATA section early, and the CR LF comes back as LF alone.
    book.setCurrentText(QStringLiteral("<p>x ]]> y</p>\r\n<HR>end"));
    book.setCurrentPic(QStringLiteral("pic03.jpg"));
    book.setCurrentTitle(QStringLiteral("Third"));

    // Left empty, this page is not written, so the book reads back with three pages.
    addPage(book);
    return book;
}

// The date of writing is the only part of the file that changes.
QByteArray withoutDate(QByteArray xml)
{
    // The pattern also matches an empty date, and every match becomes the same empty element, so
    // writes made on different days compare equal.
    return QString::fromUtf8(xml)
        .replace(QRegularExpression(QStringLiteral("<ldate>[^<]*</ldate>")),
                 QStringLiteral("<ldate/>"))
        .toUtf8();
}

// Compares a written file with its golden copy; QFM_UPDATE_GOLDEN=1
// rewrites the golden copy instead.
void expectGolden(const QByteArray &written, const QString &golden)
{
    // Golden copies sit in the test data under book/three-pages, one file per name.
    const QString path = qfm::test::testDataPath(QStringLiteral("book/three-pages/") + golden);
    // Only whether the variable is set counts, not its value. While it is set nothing is compared,
    // so such a run cannot fail here.
    if (qEnvironmentVariableIsSet("QFM_UPDATE_GOLDEN")) {
        writeFile(path, written);
        return;
    }
    // Compared as standard strings so that a mismatch prints both texts; the streamed name tells
    // which golden file differed.
    EXPECT_EQ(written.toStdString(), readFile(path).toStdString()) << golden.toStdString();
}

// A separate book that shares only the five folder fields with the written one, so everything else
// it holds must come from the files on disk.
clsLab readBack(BookFixture &fixture, const clsLab &written)
{
    clsLab book(fixture.app);
    book.TopDir = written.TopDir;
    book.LabType = written.LabType;
    book.LabCategory = written.LabCategory;
    book.CurrentFormat = written.CurrentFormat;
    book.LabName = written.LabName;
    // EXPECT rather than ASSERT, because this function returns a value. A failed read still
    // returns the book, and the caller's own checks then fail as well.
    EXPECT_TRUE(book.ReadLab().ok());
    return book;
}

} // namespace

TEST(clsLabFile, WritesTheGoldenBookXmlAndText)
{
    BookFixture fixture;
    clsLab book = goldenBook(fixture);
    // When the write fails, the reporter's texts are printed to show why.
    ASSERT_TRUE(book.LabToXMLFile().ok()) << fixture.reporter.texts().join('\n').toStdString();
    // A successful write must report nothing at all.
    EXPECT_TRUE(fixture.reporter.messages.isEmpty())
        << fixture.reporter.texts().join('\n').toStdString();

    const QByteArray xml = readFile(book.labPath() + QStringLiteral("qframe.xml"));
    // The date must be present and non-empty before withoutDate blanks it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<ldate>[^<]+</ldate>"))
                    .match(QString::fromUtf8(xml))
                    .hasMatch());
    expectGolden(withoutDate(xml), QStringLiteral("qframe.xml"));
    // The text file holds no date and is compared byte for byte as written.
    expectGolden(readFile(book.labPath() + QStringLiteral("qframe.txt")),
                 QStringLiteral("qframe.txt"));
    // Writing changes nothing in the book.
    EXPECT_EQ(describe(book), describe(goldenBook(fixture)));
}

TEST(clsLabFile, ReadLabRestoresWhatWasWritten)
{
    BookFixture fixture;
    clsLab written = goldenBook(fixture);
    ASSERT_TRUE(written.LabToXMLFile().ok());
    clsLab book = readBack(fixture, written);

    // Four pages were added, but the empty last one was not written, so three come back.
    EXPECT_EQ(book.MaxCount(), 3);
    // The read leaves the last of the three pages current.
    EXPECT_EQ(book.SlideIndex, 3);
    EXPECT_EQ(book.BookCopyright, QStringLiteral("cr"));
    EXPECT_EQ(book.BookCopyrightYear, QStringLiteral("2024"));
    EXPECT_EQ(book.BookCopyrightOwner, QStringLiteral("Ann Author"));
    EXPECT_EQ(book.BookAuthor, QStringLiteral("Ann Author"));
    EXPECT_EQ(book.BookAuthorEmail, QStringLiteral("ann@example.org"));
    EXPECT_EQ(book.soundFileName, QStringLiteral("intro.mp3"));
    EXPECT_EQ(book.Description, QStringLiteral("Tools & tricks <first steps>"));
    EXPECT_EQ(book.bookKeywords, QStringLiteral("editor, intro"));
    // Seven, although goldenBook never sets it. The older book further down, whose file gives
    // slideSeconds 2, also reads as seven.
    EXPECT_EQ(book.displaySecs(), 7);

    const QString copyright = QStringLiteral("Copyright 2024 Ann Author All Rights Reserved");
    // text, pic, width, height, author, sauthor, keywords, picLabel, cp, authoremail, title
    const QStringList pages[] = {
        {QStringLiteral("a<BR/>b&#160;c<br>"), QStringLiteral("pic01.png"), QStringLiteral("120"),
         QStringLiteral("90"), QStringLiteral("[Empty]"), QStringLiteral("Sam"),
         QStringLiteral("start"), QStringLiteral("The window"), copyright,
         QStringLiteral("[Empty]"), QStringLiteral("Welcome")},
        {QString(), kDescriptor, QStringLiteral("640"), QStringLiteral("480"),
         QStringLiteral("[Empty]"), QStringLiteral("[Empty]"), QStringLiteral("[Empty]"),
         QStringLiteral("[Empty]"), copyright, QStringLiteral("[Empty]"),
         QStringLiteral("Quillframe Page")},
        // A CR LF inside the text comes back as a line end, as XML has it.
        {QStringLiteral("<p>x ]]> y</p>\n<HR/>end"), QStringLiteral("pic03.jpg"),
         QStringLiteral("60"), QStringLiteral("40"), QStringLiteral("[Empty]"),
         QStringLiteral("[Empty]"), QStringLiteral("[Empty]"), QStringLiteral("[Empty]"), copyright,
         QStringLiteral("[Empty]"), QStringLiteral("Third")},
    };
    // describe lists the book's fields first and then eleven entries per page, so page n starts at
    // 17 + (n - 1) * 11: page 2 at 28 and page 3 at 39.
    const QStringList all = describe(book);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(all.mid(17 + (page - 1) * 11, 11), pages[page - 1]) << "page " << page;
}

TEST(clsLabFile, BookTextKeepsWordsApartThroughSaveReadAndSave)
{
    // Lines typed with CR LF, LF alone and CR alone; the book XML brings
    // each back as LF.
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    addPage(book);
    book.setCurrentText(QStringLiteral("<p>alpha\r\nbeta</p>"));
    addPage(book);
    book.setCurrentText(QStringLiteral("gamma\ndelta\repsilon"));
    ASSERT_TRUE(book.LabToXMLFile().ok());
    const QString text = book.labPath() + QStringLiteral("qframe.txt");
    const QByteArray first = readFile(text);
    // Each page becomes one line ended by CR LF. Tags become spaces and every line break inside a
    // page becomes a space, so "<p>alpha\r\nbeta</p>" gives " alpha beta ".
    EXPECT_EQ(first, QByteArray(" alpha beta \r\ngamma delta epsilon\r\n"));

    // The reread book holds LF where CR LF was typed, yet the text file it writes is byte for byte
    // the first one.
    clsLab again = readBack(fixture, book);
    ASSERT_TRUE(again.LabToXMLFile().ok());
    EXPECT_EQ(readFile(text), first);
}

TEST(clsLabFile, OnlyAnEmptyLastPageIsLeftOut)
{
    // Every case puts "one" on the first page, then its middle and last texts, and a picture on
    // the last page; pages is how many pages the XML and the text file must hold.
    struct Case {
        const char *name;
        const char *lastText;
        const char *lastPic;
        const char *middleText;
        int pages;
        // clang-format off
    } cases[] = {
        {"empty last page", "[Empty]", "[Empty]", "two", 2},
        {"last page with a picture", "[Empty]", "pic03.png", "two", 3},
        {"last page with markup only", "<p></p>", "[Empty]", "two", 3},
        {"last page with text", "three", "[Empty]", "two", 3},
        {"empty middle page", "three", "[Empty]", "[Empty]", 3},
    };
    // clang-format on
    for (const Case &c : cases) {
        BookFixture fixture;
        clsLab book = fixture.makeBook();
        // The picture exists on disk, so the case that names it on the last page names a real
        // file.
        writePicture(book.labPath() + QStringLiteral("pic03.png"), 8, 8);
        for (const char *text : {"one", c.middleText, c.lastText}) {
            addPage(book);
            book.setCurrentText(QString::fromLatin1(text));
        }
        // Only the last page gets this picture name, since it is the current page once the loop
        // ends.
        book.setCurrentPic(QString::fromLatin1(c.lastPic));
        ASSERT_TRUE(book.LabToXMLFile().ok()) << c.name;

        XmlDocument doc;
        ASSERT_TRUE(doc.load(book.labPath() + QStringLiteral("qframe.xml")).ok()) << c.name;
        const QList<XmlElement> pages =
            doc.selectElements(QStringLiteral("/quillframe/pages/page"));
        // A last page is dropped only when both its text and its picture are "[Empty]". Markup
        // without words, such as "<p></p>", keeps it.
        ASSERT_EQ(pages.size(), c.pages) << c.name;
        // The middle page is always written, and an "[Empty]" text is written as an empty element.
        EXPECT_EQ(pages[1].firstChildElement(QStringLiteral("text")).text(),
                  QString::fromLatin1(c.middleText).remove(QStringLiteral("[Empty]")))
            << c.name;
        const QByteArray text = readFile(book.labPath() + QStringLiteral("qframe.txt"));
        // The text file has one CR LF ended line per written page, here 2 or 3.
        EXPECT_EQ(text.count("\r\n"), c.pages) << c.name;
    }
}

// Named and numeric references become their characters in qframe.txt, and "&amp;lt;" is decoded
// only once. Line breaks, the tab and both forms of the no-break space become plain spaces.
// References that name no character, lack the semicolon, or give zero, a surrogate or a value past
// U+10FFFF stay as typed.
TEST(clsLabFile, BookTextHoldsTheCharactersThatReferencesStandFor)
{
    // clang-format off
    const std::pair<const char *, const char *> cases[] = {
        {"<p>Fish &amp; chips</p>",                    " Fish & chips "},
        {"caf&eacute; &#233;t&#xE9; &#XE9;",           "caf\u00e9 \u00e9t\u00e9 \u00e9"},
        {"&lt;b&gt; is no tag, &quot;quoted&quot;",    "<b> is no tag, \"quoted\""},
        {"&amp;lt; stays one step",                    "&lt; stays one step"},
        {"a&nbsp;b&#160;c",                            "a b c"},
        {"line&#10;break&#13;and&#x2028;tab&#9;end",   "line break and tab end"},
        {"&bogus; &amp &#0; &#xD800; &#1114112; & x",  "&bogus; &amp &#0; &#xD800; &#1114112; & x"},
        {"&#x1F600; &euro;",                           "\U0001F600 \u20ac"},
    };
    // clang-format on
    BookFixture fixture;
    // All cases go into one book, one page each, so each case maps to one line.
    clsLab book = fixture.makeBook();
    for (const auto &[text, plain] : cases) {
        addPage(book);
        book.setCurrentText(QString::fromUtf8(text));
    }
    ASSERT_TRUE(book.LabToXMLFile().ok()) << fixture.reporter.texts().join('\n').toStdString();

    const QStringList lines =
        QString::fromUtf8(readFile(book.labPath() + QStringLiteral("qframe.txt")))
            .split(QStringLiteral("\r\n"));
    // The file ends with CR LF, so the split leaves one empty string after the last line.
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[qsizetype(i)], QString::fromUtf8(cases[i].second)) << cases[i].first;
    // The page itself keeps its mark-up as written.
    clsLab read = readBack(fixture, book);
    // Pages are counted from 1.
    read.SlideIndex = 1;
    // Only the text file is decoded; the page itself still holds "&amp;".
    EXPECT_EQ(read.CurrentText(), QString::fromUtf8(cases[0].first));
}

TEST(clsLabFile, EndOfCDataAndForbiddenCharactersSurviveARoundTrip)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    addPage(book);
    // The literal is split so that the c after \x01 is not taken into the hex escape.
    book.setCurrentText(QStringLiteral("a]]>b\x01"
                                       "c]]]]>d"));
    book.setCurrentTitle(QStringLiteral("t]]>\x02"));
    ASSERT_TRUE(book.LabToXMLFile().ok());

    clsLab read = readBack(fixture, book);
    ASSERT_EQ(read.MaxCount(), 1);
    // "]]>" survives in both the text and the title. The control characters \x01 and \x02, which
    // XML 1.0 cannot hold, are gone after the read.
    EXPECT_EQ(read.CurrentText(), QStringLiteral("a]]>bc]]]]>d"));
    EXPECT_EQ(read.CurrentTitle(), QStringLiteral("t]]>"));
    // They are dropped without any message.
    EXPECT_TRUE(fixture.reporter.messages.isEmpty());
}

TEST(clsLabFile, LongPageTextsAreWritten)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    addPage(book);
    // The text is 70007 characters long, more than a 16-bit length can count.
    const QString text =
        QStringLiteral("<p>") + QString(70000, QLatin1Char('x')) + QStringLiteral("</p>");
    book.setCurrentText(text);
    ASSERT_TRUE(book.LabToXMLFile().ok());
    // The text reads back whole, not cut short.
    EXPECT_EQ(readBack(fixture, book).CurrentText(), text);
}

TEST(clsLabFile, FailedWriteKeepsTheOldBook)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    addPage(book);
    book.setCurrentText(QStringLiteral("first version"));
    ASSERT_TRUE(book.LabToXMLFile().ok());
    // The result of the first, successful save, kept to compare with the file after the failed
    // one.
    const QByteArray old = readFile(book.labPath() + QStringLiteral("qframe.xml"));

    // A folder where the book text belongs makes the write fail.
    QFile::remove(book.labPath() + QStringLiteral("qframe.txt"));
    QDir().mkpath(book.labPath() + QStringLiteral("qframe.txt"));
    book.setCurrentText(QStringLiteral("second version"));
    EXPECT_FALSE(book.LabToXMLFile().ok());
    // The failed save leaves the previous qframe.xml byte for byte as it was.
    EXPECT_EQ(readFile(book.labPath() + QStringLiteral("qframe.xml")), old);
    // Exactly one message, carrying the prefix of LabToXMLFile's errors.
    ASSERT_EQ(fixture.reporter.messages.size(), 1);
    EXPECT_TRUE(
        fixture.reporter.messages[0].text.startsWith(QStringLiteral("LabtoXMLFile Error: ")));
}

TEST(clsLabFile, FinalBookIsWrittenIntoItsFinalFolder)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    // Only the lower-case "final" makes a final copy, as the second half of this test shows.
    book.Version = QStringLiteral("final");
    book.Reviewer = QStringLiteral("Rita");
    book.ReviewerEmail = QStringLiteral("rita@example.org");
    addPage(book);
    book.setCurrentText(QStringLiteral("done"));
    const QString folder = book.labPath();
    // Files whose names start with an upper-case "CP_" are copied into final, together with their
    // highres copies where these exist. "cp_lower.txt" shows that the match is case-sensitive.
    writeFile(folder + QStringLiteral("CP_logo.png"), "logo");
    writeFile(folder + QStringLiteral("highres/CP_logo.png"), "big logo");
    writeFile(folder + QStringLiteral("CP_note.txt"), "note"); // no full-size copy
    writeFile(folder + QStringLiteral("cp_lower.txt"), "not copied");

    ASSERT_TRUE(book.LabToXMLFile().ok()) << fixture.reporter.texts().join('\n').toStdString();
    // The XML goes only into final, while qframe.txt is still written in the book folder.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("qframe.xml")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("qframe.txt")));
    EXPECT_EQ(readFile(folder + QStringLiteral("final/CP_logo.png")), "logo");
    EXPECT_EQ(readFile(folder + QStringLiteral("final/highres/CP_logo.png")), "big logo");
    EXPECT_EQ(readFile(folder + QStringLiteral("final/CP_note.txt")), "note");
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("final/cp_lower.txt")));

    XmlDocument doc;
    ASSERT_TRUE(doc.load(folder + QStringLiteral("final/qframe.xml")).ok());
    // Only the final copy carries the Reviewer and ReviewerEmail fields, along with the version
    // "final".
    EXPECT_EQ(doc.selectElement(QStringLiteral("/quillframe/reviewer")).text(),
              QStringLiteral("Rita"));
    EXPECT_EQ(doc.selectElement(QStringLiteral("/quillframe/revieweremail")).text(),
              QStringLiteral("rita@example.org"));
    EXPECT_EQ(doc.selectElement(QStringLiteral("/quillframe/version")).text(),
              QStringLiteral("final"));

    // "Final" is not "final": a draft, without the reviewer.
    book.Version = QStringLiteral("Final");
    // This save writes qframe.xml in the book folder itself.
    ASSERT_TRUE(book.LabToXMLFile().ok());
    ASSERT_TRUE(doc.load(folder + QStringLiteral("qframe.xml")).ok());
    EXPECT_EQ(doc.selectElement(QStringLiteral("/quillframe/version")).text(),
              QStringLiteral("draft"));
    EXPECT_TRUE(doc.selectElement(QStringLiteral("/quillframe/reviewer")).isNull());
}

TEST(clsLabFile, ReadsAnOlderBookWithUpperCaseNames)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    book.DefaultMediaWidth = QStringLiteral("400");
    // The file name is upper case, and so are most element names; bookAuthor, slideSeconds,
    // pictureLabel and picture keep mixed case. The unknown element and the comment between pages
    // are skipped.
    writeFile(book.labPath() + QStringLiteral("QFRAME.XML"), R"(<?xml version="1.0"?>
<quillframe>
  <bookAuthor>Old Author</bookAuthor>
  <slideSeconds>2</slideSeconds>
  <PAGES>
    <PAGE>
      <TEXT>First page</TEXT>
      <PIC>pic01.png</PIC>
      <TITLE>One</TITLE>
      <AUTHOR>Al</AUTHOR>
      <SAUTHOR>Sue</SAUTHOR>
      <CP>Old rights</CP>
      <AUTHOREMAIL>al@example.org</AUTHOREMAIL>
      <pictureLabel>Old label</pictureLabel>
      <UNKNOWN>ignored</UNKNOWN>
    </PAGE>
    <!-- a comment between pages -->
    <PAGE>
      <TEXT>Second page</TEXT>
      <picture width="10">pic 2.png</picture>
    </PAGE>
  </PAGES>
</quillframe>
)");
    ASSERT_TRUE(book.ReadLab().ok());
    EXPECT_EQ(book.BookAuthor, QStringLiteral("Old Author"));
    // The slideSeconds of 2 in the file does not show here.
    EXPECT_EQ(book.displaySecs(), 7);
    ASSERT_EQ(book.MaxCount(), 2);
    book.SlideIndex = 1;
    EXPECT_EQ(book.CurrentText(), QStringLiteral("First page"));
    EXPECT_EQ(book.CurrentPic(), QStringLiteral("pic01.png"));
    EXPECT_EQ(book.CurrentTitle(), QStringLiteral("One"));
    EXPECT_EQ(book.CurrentAuthor(), QStringLiteral("Al"));
    EXPECT_EQ(book.CurrentSAuthor(), QStringLiteral("Sue"));
    EXPECT_EQ(book.CurrentCopyright(), QStringLiteral("Old rights"));
    EXPECT_EQ(book.CurrentAuthorEmail(), QStringLiteral("al@example.org"));
    EXPECT_EQ(book.currentPicLabel(), QStringLiteral("Old label"));
    // An element missing from the page reads as "[Empty]".
    EXPECT_EQ(book.CurrentKeywords(), QStringLiteral("[Empty]"));
    // Without a width of its own, the page takes DefaultMediaWidth, set to 400 above.
    EXPECT_EQ(book.CurrentMediaWidth().toString(), QStringLiteral("400"));
    book.SlideIndex = 2;
    // The picture named "pic 2.png" in the file comes back as "pic02.png".
    EXPECT_EQ(book.CurrentPic(), QStringLiteral("pic02.png"));
    // The width attribute on picture gives the page's width. With no height given, the height is
    // an invalid value.
    EXPECT_EQ(book.CurrentMediaWidth().toString(), QStringLiteral("10"));
    EXPECT_FALSE(book.CurrentMediaHeight().isValid());
    EXPECT_EQ(book.CurrentTitle(), QStringLiteral("[Empty]"));
}

TEST(clsLabFile, ReadKeepsKeywordsAndDescriptionAlreadySet)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    writeFile(book.labPath() + QStringLiteral("qframe.xml"),
              "<quillframe><keywords>from file</keywords><description>from file</description>"
              "<bookAuthor>from file</bookAuthor><title>ignored</title><pages/></quillframe>");
    // Keywords set before the read are kept, but BookAuthor is taken from the file even though it
    // was set too. Description, empty before, is read.
    book.bookKeywords = QStringLiteral("mine");
    book.BookAuthor = QStringLiteral("mine");
    ASSERT_TRUE(book.ReadLab().ok());
    EXPECT_EQ(book.bookKeywords, QStringLiteral("mine"));
    EXPECT_EQ(book.Description, QStringLiteral("from file"));
    EXPECT_EQ(book.BookAuthor, QStringLiteral("from file"));
    // The file's title element leaves LabName as the folder gave it.
    EXPECT_EQ(book.LabName, QStringLiteral("Intro"));
    // An empty pages element gives no pages, and the read still succeeds.
    EXPECT_EQ(book.MaxCount(), 0);
}

TEST(clsLabFile, MissingBookFileReadsNothing)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    // A missing qframe.xml is not an error: the read succeeds, adds no pages and reports nothing.
    EXPECT_TRUE(book.ReadLab().ok());
    EXPECT_EQ(book.MaxCount(), 0);
    EXPECT_TRUE(fixture.reporter.messages.isEmpty());
}

TEST(clsLabFile, FailedReadLeavesTheBookAsItWasAndItsFileIsNeverWrittenOver)
{
    // The last two cases are well-formed and fail only on slideSeconds, which comes after the
    // pages. A read that fails late must still change nothing.
    struct Case {
        const char *name;
        QByteArray file;
        // clang-format off
    } cases[] = {
        {"malformed", "<quillframe><bookAuthor>X</bookAuthor><pages><page><text>"},
        {"not XML at all", "Intro, a book"},
        {"control character in a page",
         "<quillframe><pages><page><text><span id=\"pagetext\"><![CDATA[Before\x01" "after]]></span>"
         "</text></page></pages></quillframe>"},
        {"slideSeconds not a number",
         "<quillframe><bookAuthor>X</bookAuthor><pages><page><title>T</title></page></pages>"
         "<slideSeconds>soon</slideSeconds></quillframe>"},
        {"slideSeconds too large", "<quillframe><pages><page/></pages><slideSeconds>40000</slideSeconds></quillframe>"},
    };
    // clang-format on
    for (const Case &c : cases) {
        BookFixture fixture;
        // The message's first words come from this text, so its start can be matched below.
        fixture.app.LangTexts.table().Add(QStringLiteral("3123"),
                                          QStringLiteral("The book file could not be read."));
        clsLab book = fixture.makeBook();
        addPage(book);
        book.setCurrentText(QStringLiteral("kept"));
        book.BookAuthor = QStringLiteral("Kept Author");
        book.SlideIndex = 0;
        // The whole book as it stands, to compare with after the failed read.
        const QStringList before = describe(book);
        const QString file = book.labPath() + QStringLiteral("qframe.xml");
        writeFile(file, c.file);

        EXPECT_FALSE(book.ReadLab().ok()) << c.name;
        EXPECT_EQ(describe(book), before) << c.name;
        // One message, naming the file.
        ASSERT_EQ(fixture.reporter.messages.size(), 1) << c.name;
        const QString message = fixture.reporter.messages.first().text;
        EXPECT_TRUE(message.startsWith(QStringLiteral("The book file could not be read.")))
            << c.name;
        // The message names the file by its full path.
        EXPECT_TRUE(message.contains(file)) << c.name;

        // Whatever writes the book afterwards (a save, the autosave of the
        // fourth page added) leaves the file that did not read alone.
        EXPECT_FALSE(book.LabToXMLFile().ok()) << c.name;
        for (int i = 0; i < 4; ++i)
            book.NextSlide();
        // The file keeps its bytes, no qframe.txt appears beside it, and a message says the file
        // is not written over.
        EXPECT_EQ(readFile(file), c.file) << c.name;
        EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("qframe.txt"))) << c.name;
        EXPECT_TRUE(fixture.reporter.contains(QStringLiteral("is not written over"))) << c.name;

        // Once the file reads again, the book can be saved.
        writeFile(file, "<quillframe><pages><page><title>Mended</title></page></pages></quillframe>");
        book.SlideIndex = 0;
        // Once the file reads, the book counts as its own again, and a save goes through.
        ASSERT_TRUE(book.ReadLab().ok()) << c.name;
        EXPECT_TRUE(book.LabToXMLFile().ok()) << c.name;
        EXPECT_TRUE(readFile(file).contains("Mended")) << c.name;
    }
}

// A leading letter of either case or an underscore, followed by one digit and a space, is dropped,
// as in "A1 " or "_0 ". Two digits, no space or another first character leave the name whole. "A1
// " alone becomes empty.
TEST(clsLabFile, FolderNamesLoseTheirSortPrefix)
{
    // clang-format off
    const std::pair<const char *, const char *> cases[] = {
        {"A1 Getting started", "Getting started"},
        {"z9 Last", "Last"},
        {"_0 Sign", "Sign"},
        {"Intro", "Intro"},
        {"12 Intro", "12 Intro"},
        {"A1Intro", "A1Intro"},
        {"{1 Brace", "{1 Brace"},
        {"A1 ", ""},
        {"A1", "A1"},
        {"", ""},
    };
    // clang-format on
    for (const auto &[name, alias] : cases) {
        QString s = QString::fromUtf8(name);
        // It changes its argument in place and returns the same text.
        EXPECT_EQ(clsLab::StripOrderPrefix(s), QString::fromUtf8(alias)) << name;
        EXPECT_EQ(s, QString::fromUtf8(alias)) << name;
    }
}

TEST(clsLabFile, ReadsAndWritesTheOlderPlainTextLayout)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    const QString folder = book.labPath();
    // The older layout has tags in mixed case, CR LF line ends and uneven indents.
    writeFile(folder + QStringLiteral("Lab.xml"),
              "<?xml version='1.0'?>\r\n<xml>\r\n<author>Al</author>\r\n"
              "  <SLIDE>\r\n  <note>First</note>\r\n <pic>one.png</pic>\r\n</slide>\r\n"
              "<slide>\r\n<note></note>\r\n</slide>\r\n</xml>\r\n");
    // ReadLabXml takes the folder, not the file.
    ASSERT_TRUE(book.ReadLabXml(folder).ok());
    EXPECT_EQ(book.MaxCount(), 3); // and the empty page navigation adds
    // The first page is current after this read.
    EXPECT_EQ(book.SlideIndex, 1);
    EXPECT_EQ(book.CurrentText(), QStringLiteral("First"));
    EXPECT_EQ(book.CurrentPic(), QStringLiteral("one.png"));
    book.SlideIndex = 2;
    // An empty note reads as "[Empty]".
    EXPECT_EQ(book.CurrentText(), QStringLiteral("[Empty]"));
    // Reading the older layout writes no qframe.xml.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("qframe.xml")));

    book.CurrentFormat = QStringLiteral("Lab");
    const QString other = fixture.dir.path() + QStringLiteral("/other");
    QDir().mkpath(other);
    // The file written is lab.xml in lower case. The author line is not written, the empty note is
    // left out, and the empty page after the last is not written.
    ASSERT_TRUE(book.WriteLabXml(other).ok());
    EXPECT_EQ(readFile(other + QStringLiteral("/lab.xml")),
              "<?xml version='1.0'?>\r\n<xml>\r\n<slide>\r\n  <note>First</note>\r\n  "
              "<pic>one.png</pic>\r\n"
              "</slide>\r\n<slide>\r\n</slide>\r\n</xml>\r\n");

    // Blank and space-only lines give no page, so two pages remain; with the empty page navigation
    // adds, MaxCount is 3.
    writeFile(folder + QStringLiteral("lab.txt"), "Line one  \n\n   \nLine two\n");
    clsLab fromText = fixture.makeBook();
    ASSERT_TRUE(fromText.ReadLabTxt(folder).ok());
    EXPECT_EQ(fromText.MaxCount(), 3);
    fromText.SlideIndex = 2;
    EXPECT_EQ(fromText.CurrentText(), QStringLiteral("Line two"));
    // A plain-text page gets a picture name built from its page number, "pic 2.png" for page 2.
    EXPECT_EQ(fromText.CurrentPic(), QStringLiteral("pic 2.png"));
}

TEST(clsLabFile, UnclosedOlderPageIsReportedAndReadsNothing)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    writeFile(book.labPath() + QStringLiteral("lab.xml"),
              "<xml>\n<slide>\n<note>First\n<slide>\n<note>x</note>\n");
    // The note opened without a close makes the read fail, and no page is kept.
    EXPECT_FALSE(book.ReadLabXml(book.labPath()).ok());
    EXPECT_EQ(book.MaxCount(), 0);
    EXPECT_EQ(fixture.reporter.texts(), (QStringList{QStringLiteral("Unclosed note tag in Lab.xml"),
                                                     QStringLiteral("Unclosed item in Lab.xml")}));
}

TEST(clsLabFile, TagTextAndBodyText)
{
    BookFixture fixture;
    clsLab book(fixture.app);
    // Tag names match whatever their case.
    EXPECT_EQ(book.GetTagText(QStringLiteral("<Note>a b</NOTE>"), QStringLiteral("note")),
              QStringLiteral("a b"));
    // Without the opening tag the result is empty, and nothing is reported.
    EXPECT_EQ(book.GetTagText(QStringLiteral("no tag</note>"), QStringLiteral("note")), QString());
    EXPECT_TRUE(fixture.reporter.messages.isEmpty());

    // Each case gives the text, what ExtractBodyText returns and what it leaves in its argument.
    // Between body tags it returns the trimmed body and leaves the untrimmed one. With no body tag
    // both stay as given. With an opening tag but no closing one, it returns the whole text yet
    // cuts the argument to what follows the tag.
    const struct {
        const char *given, *result, *cut;
        // clang-format off
    } cases[] = {
        {"<html><body> Hi </BODY></html>", "Hi", " Hi "},
        {"no body", "no body", "no body"},
        {"<BODY>open end", "<BODY>open end", "open end"},
    };
    // clang-format on
    for (const auto &c : cases) {
        QString s = QString::fromLatin1(c.given);
        EXPECT_EQ(clsLab::ExtractBodyText(s), QString::fromLatin1(c.result)) << c.given;
        EXPECT_EQ(s, QString::fromLatin1(c.cut)) << c.given;
    }
}

TEST(clsLabFile, SaveAsksBeforeReplacingABookFileChangedOnDisk)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    const QString file = book.labPath() + QStringLiteral("qframe.xml");
    writeFile(file, "<quillframe><pages><page><title>Mine</title></page></pages></quillframe>");
    // The read notes the file as it was at that moment.
    ASSERT_TRUE(book.ReadLab().ok());
    // Counts the messages that ask about a file changed elsewhere.
    const auto questions = [&fixture] {
        return fixture.reporter.texts().filter(QStringLiteral("changed elsewhere")).size();
    };

    // The book's own saves change nothing behind its back.
    ASSERT_TRUE(book.LabToXMLFile().ok());
    ASSERT_TRUE(book.LabToXMLFile().ok());
    // The book's two saves of its own file ask nothing.
    EXPECT_EQ(questions(), 0);

    // Another program adds a page: No writes nothing, from a save or from
    // the autosave, and shows no error on top of the answer.
    const QByteArray theirs =
        "<quillframe><pages><page><title>Mine</title></page><page><title>Theirs</title></page>"
        "</pages></quillframe>";
    writeFile(file, theirs);
    // The reporter answers No to each question.
    fixture.reporter.defaultAnswer = false;
    EXPECT_FALSE(book.LabToXMLFile().ok());
    // From the last page, four NextSlide calls add pages and reach the autosave, which asks again.
    book.SlideIndex = book.MaxCount();
    for (int i = 0; i < 4; ++i)
        book.NextSlide();
    EXPECT_EQ(readFile(file), theirs);
    // One question comes from the save and one from the autosave, and there is no other message,
    // so the total is 2.
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(fixture.reporter.messages.size(), 2) << fixture.reporter.texts().join('\n').toStdString();

    // Yes replaces it, and from then on the file is the book's own again.
    fixture.reporter.defaultAnswer = true;
    // Yes writes the book over the other program's file.
    ASSERT_TRUE(book.LabToXMLFile().ok());
    EXPECT_FALSE(readFile(file).contains("Theirs"));
    ASSERT_TRUE(book.LabToXMLFile().ok());
    // The file written after Yes is the book's own, so the second save asks nothing and the count
    // stays at the Yes question's 3.
    EXPECT_EQ(questions(), 3);

    // A book without a file when it was read: a file made meanwhile is
    // someone else's.
    clsLab fresh = fixture.makeBook(QStringLiteral("Fresh"));
    // The read finds no file, so the book notes that none existed.
    ASSERT_TRUE(fresh.ReadLab().ok());
    const QString freshFile = fresh.labPath() + QStringLiteral("qframe.xml");
    writeFile(freshFile, theirs);
    fixture.reporter.defaultAnswer = false;
    // The file appeared after the read, so the save asks, and No leaves the file as it was.
    EXPECT_FALSE(fresh.LabToXMLFile().ok());
    EXPECT_EQ(readFile(freshFile), theirs);
    EXPECT_EQ(questions(), 4);
}

TEST(clsLabFile, PictureNamedOutsideTheBookFolderIsKeptButNotMeasured)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    // The picture lies one level above the book folder.
    writePicture(book.labPath() + QStringLiteral("../x.png"), 300, 200);
    addPage(book);
    book.setCurrentPic(QStringLiteral("../x.png"));
    ASSERT_TRUE(book.LabToXMLFile().ok());

    const QByteArray saved = readFile(book.labPath() + QStringLiteral("qframe.xml"));
    // The name is saved as given.
    EXPECT_TRUE(saved.contains(">../x.png</picture>")) << saved.constData();
    // Its width of 300 is not written, so the picture was not measured.
    EXPECT_FALSE(saved.contains("\"300\"")) << saved.constData();
    EXPECT_TRUE(fixture.reporter.messages.isEmpty()) << fixture.reporter.texts().join('\n').toStdString();
}
