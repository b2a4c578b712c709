// A small shelf of two books published with the program's own templates
// (the bookshelf_files folder of the built program) and opened in headless
// Chromium by check-pages.mjs. Set QFM_E2E_KEEP to a folder to keep the
// published shelf there for a look.
#include "book/clsLab.h"
#include "core/AppState.h"
#include "platform/fs/FileSys.h"
#include "publish/CopyTemplateFiles.h"
#include "publish/PublishBook.h"
#include "publish/PublishBookOnShelf.h"
#include "publish/ShelfOptions.h"
#include "publish/clsLabLib.h"

#include "PageChecks.h"
#include "SampleShelf.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qfm {
namespace {


// Occurs on page 3 of the second book and nowhere else.
const QString kRareWord = QStringLiteral("Vermiculite");
// Stored as a character reference, on page 3 of the first book.
const QString kAccentedWord = QStringLiteral("caf\u00e9");

struct PageText {
    const char *title;
    const char *text;
};

struct BookPlan {
    const char *type;
    const char *category;
    const char *name;
    QList<PageText> pages;
    bool final = false; // published again as its final copy
};

const BookPlan kBooks[] = {
    {"A1 Garden",
     "B1 Tools",
     "a1 Spades & \"Forks\"",
     {{"Choosing a spade", "<p>A <b>good</b> spade has a straight handle &amp; a sharp edge.</p>"},
      {"Caring for it", "<p>Clean the blade after use.<br>Oil the handle in autumn.</p>"},
      {"Storing tools",
       "<p>Hang every tool on the wall of the shed, by the caf&eacute; chairs.</p>"}}},
    {"A1 Garden",
     "B2 Soil",
     "Compost",
     {{"Starting a heap", "<p>Pick a shady corner and lay some twigs first.</p>"},
      {"Greens and browns", "<p>Mix kitchen scraps with dry leaves.</p>"},
      {"Keeping it moist", "<p>Add <i>vermiculite</i> when the heap dries out.</p>"}},
     true},
};

// On every page of a long book, twice on every tenth: more hits than the
// search page lists at once, so the rest arrive in steps.
const QString kCommonWord = QStringLiteral("bean");
constexpr int kLongBookPages = 90;

/// A book whose pages are not opened one by one; its hits are.
BookPlan longBook()
{
    BookPlan plan{"A1 Garden", "B3 Beds", "Sowing", {}};
    for (int page = 1; page <= kLongBookPages; ++page)
        plan.pages.append(page % 10 == 0
                              ? PageText{"Sowing twice", "<p>Sow a bean, then another bean.</p>"}
                              : PageText{"Sowing once", "<p>Sow a bean.</p>"});
    return plan;
}

QString bookUrl(const BookPlan &plan)
{
    return QLatin1String(plan.type) + QLatin1Char('/') + QLatin1String(plan.category) +
           QStringLiteral("/Books/") + QLatin1String(plan.name);
}

/// The folder a reader opens the book's pages in: the final copy's of a
/// final book.
QString readingUrl(const BookPlan &plan)
{
    return bookUrl(plan) + (plan.final ? QStringLiteral("/final") : QString());
}

/// A picture that shows which page it belongs to.
QImage pagePicture(int page)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((page * 70) % 360, 90, 230));
    QPainter painter(&image);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Page %1").arg(page));
    return image;
}

class PublishedShelfTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            GTEST_SKIP() << "node is not installed";
        const QString chromium =
            qEnvironmentVariable("QFM_CHROMIUM", QStringLiteral("/usr/bin/chromium"));
        if (!QFileInfo(chromium).isExecutable())
            GTEST_SKIP() << chromium.toStdString() << " is not installed";
        const QString slideTemplate =
            test::kBuiltProgram + QStringLiteral("/bookshelf_files/qfx_slide.xsl");
        ASSERT_TRUE(QFileInfo(slideTemplate).isFile())
            << "the built program folder has no templates: " << test::kBuiltProgram.toStdString();

        test::useBuiltProgram(app, reporter);
        app.settings.QFMNoticeFlag = true;
        app.settings.useWipe = true;
        app.settings.picDuration = 4;
        app.settings.introDuration = 2;
        app.settings.fadeDuration = 1;

        const QString keep = qEnvironmentVariable("QFM_E2E_KEEP");
        shelf = (keep.isEmpty() ? dir.path() + QStringLiteral("/shelf") : keep) + QLatin1Char('/');
        QDir(shelf).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shelf));
    }

    void publishShelf()
    {
        ShelfOptionFields fields;
        fields.bookshelfName = QStringLiteral("Garden <notes>");
        fields.description = QStringLiteral("Two small books about the garden");
        fields.maxImageWidth = 800;
        fields.maxImageHeight = 600;
        fields.thumbnailHeight = 160;
        fields.maxHRWidth = 1600;
        fields.imgCompression = 2;
        ASSERT_TRUE(WriteShelfOptions(app, shelf, fields));

        const ShelfOptionsSnapshot options;
        QList<BookPlan> books(std::begin(kBooks), std::end(kBooks));
        books.append(longBook());
        for (const BookPlan &plan : books) {
            clsLab book(app, &options);
            book.TopDir = shelf;
            book.LabType = QLatin1String(plan.type);
            book.LabCategory = QLatin1String(plan.category);
            book.CurrentFormat = QStringLiteral("Book");
            book.LabName = QLatin1String(plan.name);
            book.Description = QStringLiteral("About ") + QLatin1String(plan.name);
            const QString folder = book.labPath();
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("thumbnails")));
            int number = 0;
            for (const PageText &page : plan.pages) {
                ++number;
                const QString pic =
                    QStringLiteral("pic%1.png").arg(number, 2, 10, QLatin1Char('0'));
                const QImage picture = pagePicture(number);
                ASSERT_TRUE(picture.save(folder + pic));
                ASSERT_TRUE(
                    picture.scaledToWidth(160).save(folder + QStringLiteral("thumbnails/") + pic));
                book.SlideIndex = book.MaxCount();
                ASSERT_TRUE(book.NextSlideNoSave());
                book.setCurrentText(QLatin1String(page.text));
                book.setCurrentTitle(QLatin1String(page.title));
                book.setCurrentPic(pic);
                book.setCurrentPicLabel(QStringLiteral("Picture of ") + QLatin1String(page.title));
            }
            ASSERT_TRUE(WriteLab2(app, book)) << reporter.texts().join('\n').toStdString();
            if (plan.final) {
                // As regeneration makes a final copy.
                ASSERT_TRUE(CopyFinal(app, book));
                book.Version = QStringLiteral("final");
                ASSERT_TRUE(WriteLab2(app, book)) << reporter.texts().join('\n').toStdString();
            }
        }

        clsLabLib library(app);
        library.setTopDir(shelf);
        library.LibName = fields.bookshelfName;
        library.noiseWords = QStringLiteral("the a an");
        const TocResult result = library.MakeXMLTOC();
        ASSERT_TRUE(result.ok()) << result.files.message().toStdString()
                                 << result.pages.message().toStdString();
        EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    }

    /// Every page of the published shelf: the shelf's pages from its "toc_"
    /// and "opt_" templates, the pages its template brought along, and every
    /// page of the books and of their final copies.
    QStringList publishedPages() const
    {
        QStringList pages;
        for (const QString &name : FileSys::fileNames(
                 shelf, {QStringLiteral("toc_*.xsl"), QStringLiteral("opt_*.xsl")})) {
            const QString page = name.mid(4).chopped(4);
            if (!page.contains(QLatin1Char('.')))
                pages.append(page + QStringLiteral(".htm"));
        }
        // Copied as they stand; a "CP_" page is copied on into each book.
        for (const QString &name : FileSys::fileNames(shelf, {QStringLiteral("*.htm")})) {
            if (!pages.contains(name) &&
                !name.startsWith(QLatin1String("CP_"), Qt::CaseInsensitive))
                pages.append(name);
        }
        for (const BookPlan &plan : kBooks) {
            QStringList folders{bookUrl(plan)};
            if (plan.final)
                folders.append(readingUrl(plan));
            for (const QString &folder : folders) {
                for (const QString &name :
                     FileSys::fileNames(shelf + folder, {QStringLiteral("*.htm")}))
                    pages.append(folder + QLatin1Char('/') + name);
            }
        }
        return pages;
    }

    QTemporaryDir dir;
    test::RecordingReporter reporter;
    AppState app;
    QString shelf;
};

TEST_F(PublishedShelfTest, PagesLoadNavigateAndSearchInChromium)
{
    publishShelf();
    if (HasFatalFailure())
        return;

    const QString first = bookUrl(kBooks[0]);
    const QString second = bookUrl(kBooks[1]);
    const QStringList pages = publishedPages();
    for (const QString &required :
         {first + QStringLiteral("/slide01.htm"), first + QStringLiteral("/slide02.htm"),
          first + QStringLiteral("/qframe.htm"), first + QStringLiteral("/qframe2.htm"),
          second + QStringLiteral("/slide03.htm"),
          readingUrl(kBooks[1]) + QStringLiteral("/help.htm"), QStringLiteral("index.htm"),
          QStringLiteral("search.htm"), QStringLiteral("custom.htm"),
          QStringLiteral("custom.lo-res.htm"), QStringLiteral("custom.hi-res.htm")})
        EXPECT_TRUE(pages.contains(required)) << required.toStdString() << " was not made";

    QJsonObject plan;
    plan[QStringLiteral("shelf")] = shelf;
    plan[QStringLiteral("pages")] = QJsonArray::fromStringList(pages);
    plan[QStringLiteral("next")] =
        QJsonObject{{QStringLiteral("from"), first + QStringLiteral("/slide01.htm")},
                    {QStringLiteral("to"), first + QStringLiteral("/slide02.htm")}};
    // Hits of a final book open its final copy; words stored as character
    // references are found, and no hit shows mark-up. A word is found inside
    // a longer one, and a page holds every word of a query ("handle" is on
    // the first two pages, "oil" on the second only).
    const auto search = [](const QString &word, const QString &expect) {
        return QJsonObject{{QStringLiteral("page"), QStringLiteral("search.htm")},
                           {QStringLiteral("word"), word},
                           {QStringLiteral("expect"), expect}};
    };
    QJsonArray searches{search(kRareWord, readingUrl(kBooks[1]) + QStringLiteral("/slide03.htm")),
                        search(kAccentedWord, first + QStringLiteral("/slide03.htm")),
                        search(QStringLiteral("sharp"), first + QStringLiteral("/slide01.htm")),
                        search(QStringLiteral("MICULIT"),
                               readingUrl(kBooks[1]) + QStringLiteral("/slide03.htm")),
                        search(QStringLiteral("handle oil"), first + QStringLiteral("/slide02.htm"))};
    // Every hit of a word on many pages arrives, the pages where it occurs
    // more often first, then in page order.
    QStringList common;
    for (bool twice : {true, false}) {
        for (int page = 1; page <= kLongBookPages; ++page) {
            if ((page % 10 == 0) == twice)
                common.append(bookUrl(longBook()) +
                              QStringLiteral("/slide%1.htm").arg(page, 2, 10, QLatin1Char('0')));
        }
    }
    searches.append(QJsonObject{{QStringLiteral("page"), QStringLiteral("search.htm")},
                                {QStringLiteral("word"), kCommonWord},
                                {QStringLiteral("expect"), QJsonArray::fromStringList(common)}});
    plan[QStringLiteral("searches")] = searches;
    const QString planFile = dir.path() + QStringLiteral("/plan.json");
    test::writeFile(planFile, QJsonDocument(plan).toJson());

    const test::PageCheckRun run = test::runPageChecks(planFile);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.finished) << "the browser checks did not end";
    const QString &output = run.output;
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << output.toStdString();
    // Every page listed above was checked.
    for (const QString &check :
         {QStringLiteral("loads without errors"), QStringLiteral("shows no mark-up as text"),
          QStringLiteral("links reach existing files")})
        EXPECT_EQ(output.count(check), pages.size()) << check.toStdString() << "\n"
                                                     << output.toStdString();
}

TEST_F(PublishedShelfTest, AFreshlyFinishedBookOnANewShelfLinksOnlyToFilesThatExist)
{
    // A new shelf as the new-bookshelf command makes it: options and
    // templates, no contents yet.
    ShelfOptionFields fields;
    fields.bookshelfName = QStringLiteral("Fresh");
    ASSERT_TRUE(WriteShelfOptions(app, shelf, fields));
    ASSERT_TRUE(CopyTemplateFiles(app, shelf));
    app.Bookshelves.Add(QStringLiteral("Fresh"), shelf);

    const ShelfOptionsSnapshot options;
    clsLab book(app, &options);
    book.TopDir = shelf;
    book.LabType = QStringLiteral("A1 Garden");
    book.LabCategory = QStringLiteral("B1 Tools");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("First Book");
    const QString folder = book.labPath();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("thumbnails")));
    for (const int number : {1, 2}) {
        const QString pic = QStringLiteral("pic0%1.png").arg(number);
        ASSERT_TRUE(pagePicture(number).save(folder + pic));
        ASSERT_TRUE(pagePicture(number).scaledToWidth(160).save(folder + QStringLiteral("thumbnails/") + pic));
        book.SlideIndex = book.MaxCount();
        ASSERT_TRUE(book.NextSlideNoSave());
        book.setCurrentText(number == 1 ? QStringLiteral("<p>Where to begin.</p>")
                                        : QStringLiteral("<p>Sharpen the blade.</p>"));
        book.setCurrentTitle(QStringLiteral("Page %1").arg(number));
        book.setCurrentPic(pic);
    }
    // What the page editor's Finish does.
    ASSERT_TRUE(PublishBookOnShelf(app, book)) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // Every page of the book and every page of the shelf it can lead to.
    QStringList pages;
    const QString bookUrl = QStringLiteral("A1 Garden/B1 Tools/Books/First Book");
    for (const QString &name : FileSys::fileNames(shelf + bookUrl, {QStringLiteral("*.htm")}))
        pages.append(bookUrl + QLatin1Char('/') + name);
    ASSERT_TRUE(pages.contains(bookUrl + QStringLiteral("/slide01.htm")));
    for (const QString &name : FileSys::fileNames(shelf, {QStringLiteral("*.htm")}))
        if (!name.startsWith(QLatin1String("CP_"), Qt::CaseInsensitive))
            pages.append(name);

    QJsonObject plan;
    plan[QStringLiteral("shelf")] = shelf;
    plan[QStringLiteral("pages")] = QJsonArray::fromStringList(pages);
    plan[QStringLiteral("next")] =
        QJsonObject{{QStringLiteral("from"), bookUrl + QStringLiteral("/slide01.htm")},
                    {QStringLiteral("to"), bookUrl + QStringLiteral("/slide02.htm")}};
    // The shelf's search finds the book from its first Finish on.
    plan[QStringLiteral("searches")] = QJsonArray{
        QJsonObject{{QStringLiteral("page"), QStringLiteral("search.htm")},
                    {QStringLiteral("word"), QStringLiteral("sharpen")},
                    {QStringLiteral("expect"), bookUrl + QStringLiteral("/slide02.htm")}}};
    const QString planFile = dir.path() + QStringLiteral("/plan.json");
    test::writeFile(planFile, QJsonDocument(plan).toJson());
    const test::PageCheckRun run = test::runPageChecks(planFile);
    ASSERT_TRUE(run.finished) << "the browser checks did not end";
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.output.count(QStringLiteral("links reach existing files")), pages.size())
        << run.output.toStdString();
}

} // namespace
} // namespace qfm
