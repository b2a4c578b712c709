// The PDF writer's own promises, read back with the command-line tools:
// the outline tree with its styles, folding and colours, page numbering
// labels, links, and how a viewer opens the file.
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPictures.h"

#include "HostilePictures.h"
#include "PdfFacts.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <optional>
#include <thread>

namespace qfm::pdf {
namespace {

// Each test gets its own temporary folder, so filesBelow can list exactly what a render left
// there.
class PdfDocumentTest : public ::testing::Test {
  protected:
    // Saves as out.pdf in the test's folder. A failed status is a non-fatal expectation, so the
    // path is still returned and the checks that follow run on whatever was written.
    QString save(PdfDocument &doc)
    {
        const QString file = m_dir.filePath(QStringLiteral("out.pdf"));
        const Status status = doc.save(file);
        EXPECT_TRUE(status) << status.message().toStdString();
        return file;
    }

    // Removed with all its files when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// The outline is four levels deep. Colours are set at two levels, folding on one and styles on
// three, so each property is checked at a depth other than the top.
TEST_F(PdfDocumentTest, OutlineTreeKeepsTargetsStylesFoldingAndColours)
{
    PdfDocument doc;
    // The test expects viewMode 2 to come out as the /UseOutlines page mode, so a viewer opens
    // with the outline shown.
    doc.viewMode = 2;
    // Four pages, so the outline's targets, pages 1 to 4, all exist.
    for (int i = 0; i < 4; ++i)
        doc.addPage().addText(QStringLiteral("page %1").arg(i + 1), 0, 0, 500, 20,
                              PdfPage::Align::Left, 7, 12);
    // The top entry is given no page, and the facts report its page as 0.
    PdfOutlineEntry &top = doc.addOutline(QStringLiteral("Shelf"));
    top.style = 3;
    top.color = QStringLiteral("000000");
    top.AddXYOutline(QStringLiteral("Title Page"), 1, 0, 0).style = 3;
    PdfOutlineEntry &section = top.AddXYOutline(QStringLiteral("Section"), 2, 0, 0);
    // A non-ASCII title checks that the title is encoded so that the tools read back the same
    // text.
    PdfOutlineEntry &book = section.AddXYOutline(QStringLiteral("Book \u00e9"), 3, 0, 0);
    book.AddXYOutline(QStringLiteral("Page"), 4, 0, 0).color = QStringLiteral("483D8B");
    // Folding is set after the child is added. Only this entry is folded, so `section` above it
    // must still read back as open.
    book.IsExpanded = false;
    // Set last, after entries were added below `section`. The reference must still lead to the
    // entry the file is written from.
    section.style = 3;

    const test::PdfFacts facts = test::inspectPdf(save(doc));
    EXPECT_TRUE(facts.checkPassed) << facts.checkOutput.toStdString();
    EXPECT_EQ(facts.pageMode, QStringLiteral("/UseOutlines"));
    ASSERT_EQ(facts.outlines.size(), 1);
    const test::PdfOutlineFacts &shelf = facts.outlines[0];
    EXPECT_EQ(shelf.title, QStringLiteral("Shelf"));
    EXPECT_EQ(shelf.page, 0);
    EXPECT_EQ(shelf.style, 3);
    EXPECT_EQ(shelf.color, QStringLiteral("000000"));
    ASSERT_EQ(shelf.kids.size(), 2);
    EXPECT_EQ(shelf.kids[0].title, QStringLiteral("Title Page"));
    EXPECT_EQ(shelf.kids[0].page, 1);
    // An entry given no colour reads back with none, not with a default colour.
    EXPECT_EQ(shelf.kids[0].color, QString());
    const test::PdfOutlineFacts &sectionFacts = shelf.kids[1];
    EXPECT_EQ(sectionFacts.page, 2);
    EXPECT_EQ(sectionFacts.style, 3);
    EXPECT_TRUE(sectionFacts.open);
    ASSERT_EQ(sectionFacts.kids.size(), 1);
    const test::PdfOutlineFacts &bookFacts = sectionFacts.kids[0];
    EXPECT_EQ(bookFacts.title, QStringLiteral("Book \u00e9"));
    EXPECT_EQ(bookFacts.page, 3);
    EXPECT_FALSE(bookFacts.open);
    ASSERT_EQ(bookFacts.kids.size(), 1);
    EXPECT_EQ(bookFacts.kids[0].page, 4);
    EXPECT_EQ(bookFacts.kids[0].color, QStringLiteral("483D8B"));
}

// The stop callback answers true at its fourth ask, and the test expects exactly four asks, so the
// render asks nothing after it is told to stop. A PendingFile that is never moved into place
// leaves no file behind at all.
TEST_F(PdfDocumentTest, ARenderOnAnotherThreadStopsWhenAskedAndGivesNoFile)
{
    PdfDocument doc;
    for (int i = 0; i < 10; ++i)
        doc.addPage().addText(QStringLiteral("page %1").arg(i + 1), 0, 0, 500, 20,
                              PdfPage::Align::Left, 7, 12);

    // Made on this thread, laid out on a thread of its own.
    int asked = 0;
    const QString file = m_dir.filePath(QStringLiteral("whole.pdf"));
    // Written by the render threads and read here only after join, so no other lock is needed.
    Status status;
    {
        FileSys::PendingFile out(file);
        // The block ends `out` before filesBelow looks, so its temporary file must be gone by
        // then.
        ASSERT_TRUE(out.open());
        // The document is made on this thread and rendered on another; join waits for it before
        // `status` and `asked` are read.
        std::thread([&] { status = doc.render(out, [&asked] { return ++asked > 3; }); }).join();
    }
    EXPECT_FALSE(status);
    // Empty: neither whole.pdf nor any temporary file is left.
    EXPECT_TRUE(test::filesBelow(m_dir.path()).isEmpty());
    EXPECT_EQ(asked, 4) << "the render went on after it was asked to stop";

    // A second render of the same document into the same path. It never stops, which shows the
    // stopped render did not spoil the document.
    FileSys::PendingFile out(file);
    ASSERT_TRUE(out.open());
    std::thread([&] { status = doc.render(out, [] { return false; }); }).join();
    ASSERT_TRUE(status) << status.message().toStdString();
    // Only moveIntoPlace puts the finished file at `file`; without it nothing would be there to
    // inspect.
    ASSERT_TRUE(out.moveIntoPlace());
    const test::PdfFacts facts = test::inspectPdf(file);
    EXPECT_TRUE(facts.checkPassed) << facts.checkOutput.toStdString();
    EXPECT_EQ(facts.pages, 10);
}

// Reading a picture hears the render's stop: a large picture ends at the
// read where the stop says so, not once it is read and drawn.
TEST_F(PdfDocumentTest, AStopWhileAPictureIsReadEndsTheRenderThere)
{
    // Noise, which does not compress: a file of some 12 MB, read a few kB
    // at a time.
    const QString file = m_dir.filePath(QStringLiteral("noise.png"));
    {
        // Four bytes a pixel, 2000 by 2000: about 16 MB unpacked. Random data leaves PNG little to
        // compress.
        QImage noise(2000, 2000, QImage::Format_RGB32);
        // A fixed seed makes the same picture on every run.
        QRandomGenerator random(7);
        // fillRange writes `width` quint32 values to each scan line, one per pixel of this 32-bit
        // format.
        for (int y = 0; y < noise.height(); ++y)
            random.fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.width());
        ASSERT_TRUE(noise.save(file));
    }
    PdfDocument doc;
    PdfPicture *picture = nullptr;
    // addPicture reports success and sets `picture`, which the next line needs to be non-null.
    ASSERT_TRUE(doc.addPage().addPicture(file, 0, 0, 100, picture));
    picture->SetBounds(570, 570);

    // Asked once before the page is drawn and once before the file is
    // finished; the rest while the picture is read.
    constexpr int kStopAt = 50;
    // With kStopAt 50, and the two asks outside the reading named above, the stop comes at the
    // 48th ask while the picture is read.
    int asked = 0;
    Status status;
    FileSys::PendingFile out(m_dir.filePath(QStringLiteral("out.pdf")));
    ASSERT_TRUE(out.open());
    // The callback first answers true at the 50th ask.
    std::thread([&] { status = doc.render(out, [&asked] { return ++asked >= kStopAt; }); }).join();
    EXPECT_FALSE(status);
    EXPECT_TRUE(status.message().contains(QStringLiteral("stopped")))
        << status.message().toStdString();
    // Exactly 50: the reading stopped at the ask that said so and asked nothing more.
    EXPECT_EQ(asked, kStopAt) << "the render went on after it was asked to stop";
}

// JPEG data goes into the file as it is, undecoded, only when it is laid
// out as the standard lays it out: then cairo, which reads the frame
// header its own way, finds the same frame as the picture reading's walk.
// Any other data is decoded. The walk also finds the EXIF orientation the
// picture is drawn in.
TEST(PdfPictures, JpegDataIsHeldAsItIsOnlyWhenItsFrameHeaderIsFoundTheStandardWay)
{
    // Two bytes, high first: 480 gives 0x01, 0xE0.
    const auto bigEndian16 = [](int value) {
        return QByteArray(1, char(value >> 8)) + char(value & 0xff);
    };
    // The length field counts its own two bytes and the payload, not the marker. A 14-byte payload
    // gives a length of 16.
    const auto segment = [&](uchar marker, const QByteArray &payload) {
        return QByteArray(1, char(0xff)) + char(marker) + bigEndian16(int(payload.size()) + 2) +
               payload;
    };
    // Precision 8, then height before width, the component count, and three bytes per component.
    // For 640 by 480 with three components the payload is 15 bytes and the length 17.
    const auto frame = [&](uchar marker, int width, int height, int components) {
        return segment(marker, QByteArray(1, char(8)) + bigEndian16(height) + bigEndian16(width) +
                                   char(components) + QByteArray(3 * components, char(0x11)));
    };
    const QByteArray start("\xff\xd8", 2);
    // A 14-byte payload under the 0xe0 marker, placed before the frame in some cases.
    const QByteArray app0 = segment(0xe0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    // A 65-byte payload of ones under the 0xdb marker.
    const QByteArray tables = segment(0xdb, QByteArray(65, char(1)));
    const QByteArray rgb = frame(0xc0, 640, 480, 3);
    struct Case {
        const char *what;
        QByteArray data;
        // The size, components and orientation are only checked for what is held as it is;
        // orientation is checked for every case.
        QSize size; // invalid: not held as it is
        int components;
        int orientation;
    };
    // An orientation of 1 is expected wherever no EXIF segment is given. Every case that breaks
    // the layout must be decoded instead: stray bytes, a fill byte, a restart marker, a second
    // start, a cut segment, zero width or no frame. The same holds for a frame of two components.
    const Case cases[] = {
        {"baseline", start + app0 + tables + rgb + segment(0xc4, "x"), {640, 480}, 3, 1},
        {"progressive, grey, after its tables",
         start + segment(0xc4, "x") + frame(0xc2, 32000, 16000, 1),
         {32000, 16000},
         1,
         1},
        {"CMYK", start + frame(0xc0, 10, 20, 4), {10, 20}, 4, 1},
        {"turned by EXIF, big-endian",
         start + test::exifOrientationSegment(6, false) + rgb,
         {640, 480},
         3,
         6},
        {"turned by EXIF, little-endian, after another segment",
         start + app0 + test::exifOrientationSegment(8, true) + rgb,
         {640, 480},
         3,
         8},
        {"two components", start + frame(0xc0, 10, 20, 2), {}, 0, 1},
        {"no start of image", app0 + rgb, {}, 0, 1},
        {"bytes between segments", start + app0 + QByteArray(2, '\0') + rgb, {}, 0, 1},
        {"a fill byte", start + app0 + QByteArray(1, char(0xff)) + rgb, {}, 0, 1},
        {"a restart marker", start + QByteArray("\xff\xd0", 2) + rgb, {}, 0, 1},
        {"a second start of image", start + start + rgb, {}, 0, 1},
        {"a segment longer than the data", start + app0.left(10), {}, 0, 1},
        {"a frame header cut short", start + app0 + rgb.left(8), {}, 0, 1},
        {"no width", start + frame(0xc0, 0, 20, 3), {}, 0, 1},
        {"no frame header", start + app0 + tables, {}, 0, 1},
        {"PNG data", QByteArray("\x89PNG\r\n\x1a\n", 8) + rgb, {}, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // QBuffer needs a non-const array, so each case's data is copied.
        QByteArray data = c.data;
        QBuffer buffer(&data);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        PictureReading::Header header;
        // sniff fills `header` from the buffer; heldAsItIs then decides from the header alone.
        PictureReading::sniff(buffer, header);
        EXPECT_EQ(heldAsItIs(header), c.size.isValid());
        if (c.size.isValid()) {
            EXPECT_EQ(header.size, c.size);
            EXPECT_EQ(header.components, c.components);
        }
        // Checked even for data that is decoded: "no start of image" must still give orientation
        // 1.
        EXPECT_EQ(header.orientation, c.orientation);
    }
}

TEST_F(PdfDocumentTest, AStoppedOrFailedRenderKeepsTheEarlierFileAndLeavesNoTemporaryFile)
{
    const QString target = m_dir.filePath(QStringLiteral("out.pdf"));
    // Twenty pages, so a stop at the fifth ask falls among the pages. The coloured document also
    // gets an outline entry with a colour.
    const auto makeDocument = [](PdfDocument &doc, bool coloured) {
        for (int i = 0; i < 20; ++i)
            doc.addPage().addText(QStringLiteral("page %1").arg(i + 1), 0, 0, 500, 20,
                                  PdfPage::Align::Left, 7, 12);
        // An outline is appended to cairo's file once it is made.
        if (coloured)
            doc.AddXYOutline(QStringLiteral("Start"), 1, 0, 0).color = QStringLiteral("483D8B");
    };
    // The two stops differ in where they fall, and DiskFull makes the write fail instead of
    // stopping it.
    enum class Fault { StopOnPage, StopOnLastAsk, DiskFull };
    struct Case {
        const char *name;
        bool coloured;
        Fault fault;
    };
    const Case cases[] = {
        {"stopped while cairo writes", false, Fault::StopOnPage},
        {"stopped while cairo writes, with an outline", true, Fault::StopOnPage},
        {"stopped as the file is finished", false, Fault::StopOnLastAsk},
        {"stopped while the outline is appended", true, Fault::StopOnLastAsk},
        {"disk full", false, Fault::DiskFull},
        {"disk full, with an outline", true, Fault::DiskFull},
    };
    // How often a whole render asks whether to stop: between pages and
    // while an outline is appended.
    const auto asksOfRender = [&](bool coloured) {
        // A full render whose callback never stops; `++asks, false` counts the ask and answers
        // false. The PendingFile is never moved into place, so it leaves nothing behind.
        int asks = 0;
        PdfDocument doc;
        makeDocument(doc, coloured);
        FileSys::PendingFile file(m_dir.filePath(QStringLiteral("counted.pdf")));
        EXPECT_TRUE(file.open());
        EXPECT_TRUE(doc.render(file, [&asks] { return ++asks, false; }));
        return asks;
    };
    // Counted once per kind of document, then used as the exact point of the last ask in the cases
    // below.
    const int plainAsks = asksOfRender(false);
    const int rewrittenAsks = asksOfRender(true);
    // At least two asks more than the plain render: the appending of the outline is asked about,
    // so the coloured case's last ask falls inside it.
    ASSERT_GT(rewrittenAsks, plainAsks + 1) << "appending the outline does not ask";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int lastAsk = c.coloured ? rewrittenAsks : plainAsks;
        // For DiskFull, stopAt 0 never matches, since `asked` starts at 0 and only grows. Only the
        // size limit can end that render.
        const int stopAt = c.fault == Fault::StopOnPage      ? 5
                           : c.fault == Fault::StopOnLastAsk ? lastAsk
                                                             : 0;

        // Written before each case, so every case starts with an earlier file to keep.
        test::writeFile(target, "earlier");
        PdfDocument doc;
        makeDocument(doc, c.coloured);
        Status status;
        int asked = 0;
        {
            // `file` and `limit` end with the block, before filesBelow looks. `limit` is destroyed
            // first, having been made after `file`.
            FileSys::PendingFile file(target);
            ASSERT_TRUE(file.open());
            std::optional<test::FileSizeLimit> limit;
            if (c.fault == Fault::DiskFull) {
                // Held only for this render; the next case starts without it.
                limit.emplace(2000);
                ASSERT_TRUE(limit->active());
            }
            // `==` makes the callback answer true only at the chosen ask. Any ask after it would
            // raise `asked` past stopAt and fail the check below.
            status = doc.render(file, [&] { return ++asked == stopAt; });
        }
        EXPECT_FALSE(status);
        if (c.fault == Fault::DiskFull) {
            // A failed write names the target file in its message.
            EXPECT_TRUE(status.message().contains(target)) << status.message().toStdString();
        } else {
            EXPECT_EQ(asked, stopAt);
        }
        const QMap<QString, QByteArray> left = test::filesBelow(m_dir.path());
        // Only out.pdf, still holding "earlier": the failed or stopped render neither replaced it
        // nor left a temporary file.
        EXPECT_EQ(left.keys(), QStringList{QStringLiteral("out.pdf")});
        EXPECT_EQ(left.value(QStringLiteral("out.pdf")), QByteArray("earlier"));
    }
}

TEST_F(PdfDocumentTest, ALongDocumentIsNeverHeldInMemoryWhole)
{
    // A process of its own, so that its peak memory is the save's alone.
    const QString file = m_dir.filePath(QStringLiteral("long.pdf"));
    // The child program is named by QFM_PDF_RENDER_CHILD and given the file, the page count and a
    // kind of content. It prints three figures: two memory readings and the file's size.
    QProcess child;
    child.start(QStringLiteral(QFM_PDF_RENDER_CHILD),
                {file, QStringLiteral("40"), QStringLiteral("picture")});
    // Up to 300000 ms, five minutes, for the child to finish.
    ASSERT_TRUE(child.waitForFinished(300000)) << child.errorString().toStdString();
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    ASSERT_EQ(figures.size(), 3);
    // The two readings are multiplied by 1024, so they are read as kB. Their difference is how
    // much the child grew during the save.
    const qint64 grownBytes = (figures[1].toLongLong() - figures[0].toLongLong()) * 1024;
    const qint64 fileBytes = figures[2].toLongLong();
    // Over 40,000,000 bytes for 40 pages, so a document held whole in memory would show as growth.
    ASSERT_GT(fileBytes, 40'000'000) << "the pictures compressed: the file shows nothing";
    // For example, a 48 MB file must have grown the child by less than 24 MB.
    EXPECT_LT(grownBytes, fileBytes / 2)
        << "the save grew by " << grownBytes << " bytes for a file of " << fileBytes;
    const test::PdfFacts facts = test::inspectPdf(file);
    EXPECT_TRUE(facts.checkPassed) << facts.checkOutput.toStdString();
    EXPECT_EQ(facts.pages, 40);
}

TEST_F(PdfDocumentTest, FinishingALongDocumentTakesLittleMemoryForEachPage)
{
    // Documents made a page at a time, with a link and a coloured outline
    // entry on every page, each saved in a process of its own: how much
    // more the peak of 6,000 pages is than that of 1,000 is what a page
    // costs. Listing the file's objects and pages takes a few hundred
    // bytes a page; reading each page's objects took about 17 KB.
    const auto grown = [this](int pages) -> qint64 {
        // Each page count writes its own file; outlined6000.pdf is read back below.
        const QString file = m_dir.filePath(QStringLiteral("outlined%1.pdf").arg(pages));
        QProcess child;
        child.start(QStringLiteral(QFM_PDF_RENDER_CHILD),
                    {file, QString::number(pages), QStringLiteral("outlined")});
        EXPECT_TRUE(child.waitForFinished(300000)) << child.errorString().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        EXPECT_EQ(figures.size(), 3);
        // figures.value gives 0 where a figure is missing, so a bad child output fails the check
        // rather than crashing.
        return (figures.value(1).toLongLong() - figures.value(0).toLongLong()) * 1024;
    };
    const qint64 few = grown(1000);
    const qint64 many = grown(6000);
    // The extra 5,000 pages must cost under 4096 bytes each. If 6,000 pages grew 30,000,000 bytes
    // more than 1,000, that is 6,000 bytes a page and the test fails.
    EXPECT_LT((many - few) / 5000, 4096)
        << "1,000 pages grew by " << few << " bytes, 6,000 pages by " << many;

    // Read back whole, without a page's text (which takes a tool's run a
    // page).
    const QString file = m_dir.filePath(QStringLiteral("outlined6000.pdf"));
    bool ok = false;
    const QString check =
        test::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &ok);
    EXPECT_TRUE(ok) << check.toStdString();
    // The outlines key of qpdf's JSON gives the outline tree as nested arrays of entries with
    // their kids.
    const QJsonArray outline =
        QJsonDocument::fromJson(
            test::runTool(QStringLiteral("qpdf"),
                          {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), file})
                .toUtf8())
            .object()
            .value("outlines")
            .toArray();
    // One top entry holding all 6,000 page entries, so the last one checks that none were lost or
    // reordered.
    ASSERT_EQ(outline.size(), 1);
    const QJsonArray entries = outline.at(0).toObject().value("kids").toArray();
    ASSERT_EQ(entries.size(), 6000);
    const QJsonObject last = entries.at(5999).toObject();
    EXPECT_EQ(last.value("title").toString(), QStringLiteral("Page 6000"));
    // destpageposfrom1 counts pages from 1, so entry 5999 must point at page 6000.
    EXPECT_EQ(last.value("destpageposfrom1").toInt(), 6000);
}

TEST_F(PdfDocumentTest, NumberLabelsCountFromTheEndOfTheFrontMatter)
{
    struct Case {
        // totalOffset pages are front matter: they get no number label, and they are taken off the
        // total. pageOffset is added to both numbers. For the case {1, 10}, page 2 is the first
        // counted and reads 1 + 10 = 11 of (3 - 1) + 10 = 12.
        int totalOffset, pageOffset;
        QStringList labels; // per page; empty: no number label
    };
    const Case cases[] = {
        {0, 0, {"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}},
        {1, 0, {"", "Page 1 of 2", "Page 2 of 2"}},
        {1, 10, {"", "Page 11 of 12", "Page 12 of 12"}},
    };
    for (const Case &c : cases) {
        // Both offsets in one number: the case {1, 10} traces as 110.
        SCOPED_TRACE(c.totalOffset * 100 + c.pageOffset);
        PdfDocument doc;
        // The placeholders are replaced per page with the current page number and the total, after
        // both offsets are applied.
        PdfLabel &label = doc.labels().AddPageNumberingLabel(QStringLiteral("Page %%CP%% of %%TP%%"),
                                                             480, 700, 220, 40);
        label.PageTotalOffset = c.totalOffset;
        label.PageOffset = c.pageOffset;
        label.textColor = QStringLiteral("808080");
        // A label with no numbering, expected on every page, including front matter.
        doc.labels().AddLabel(QStringLiteral("Running"), 40, 700, 600, 12);
        // The pages are added after the labels, which the test expects to appear on each page all
        // the same.
        for (int i = 0; i < 3; ++i)
            doc.addPage();
        const test::PdfFacts facts = test::inspectPdf(save(doc));
        ASSERT_EQ(facts.pages, 3);
        for (int i = 0; i < 3; ++i) {
            // value gives an empty string for a page the tools did not read, so the checks fail
            // rather than crash.
            const QString text = facts.pageTexts.value(i);
            EXPECT_TRUE(text.contains(QLatin1String("Running"))) << i;
            // A page without a number label must not have "Page" anywhere in its text.
            if (c.labels[i].isEmpty())
                EXPECT_FALSE(text.contains(QLatin1String("Page"))) << text.toStdString();
            else
                EXPECT_TRUE(text.contains(c.labels[i])) << text.toStdString();
        }
    }
}

TEST_F(PdfDocumentTest, LinksOfTheTextBecomeLinkAreas)
{
    PdfDocument doc;
    PdfPage &page = doc.addPage();
    // An address with an apostrophe checks that the link's text is not cut or altered where it is
    // written into the file.
    PdfTextArea &area = page.addTextArea(
        QStringLiteral("<p>Read <a href=\"https://example.org/a'b\">the guide</a> first.</p>"), 10,
        0, 560, 1000, 18);
    // The area must report a bottom past 10, the first number it was laid out from.
    EXPECT_GT(area.bottom(), 10);
    const QString file = save(doc);
    bool ok = false;
    // The qpdf key of qpdf's JSON is an array whose second element maps each object to its
    // "value".
    const QString json = test::runTool(
        QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), file}, &ok);
    ASSERT_TRUE(ok);
    const QJsonObject objects =
        QJsonDocument::fromJson(json.toUtf8()).object().value("qpdf").toArray().at(1).toObject();
    QStringList uris;
    // Every object is scanned, so any extra link area, or one missing, changes the list.
    for (const QJsonValue &object : objects) {
        const QJsonObject value = object.toObject().value("value").toObject();
        if (value.value("/Subtype").toString() == QLatin1String("/Link"))
            uris << value.value("/A").toObject().value("/URI").toString();
    }
    // Exactly one link area. qpdf's JSON writes a text string with a "u:" prefix, so the address
    // must come through whole, apostrophe included.
    EXPECT_EQ(uris, QStringList{QStringLiteral("u:https://example.org/a'b")});
    // The link's words must read as part of the sentence, not as a separate run of text.
    EXPECT_TRUE(test::inspectPdf(file).pageTexts.value(0).contains(QLatin1String("Read the guide first.")));
}

} // namespace
} // namespace qfm::pdf
