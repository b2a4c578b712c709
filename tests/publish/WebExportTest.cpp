// The web export of a regenerated sample shelf: the mirrored folders, the
// export's table of contents, which files reach the export, failures that
// do not stop it, and cancel.
#include "core/AppState.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"
#include "platform/text/CharsetConverter.h"
#include "platform/xml/XmlDocument.h"
#include "publish/RegenerateShelf.h"
#include "publish/ShelfOptions.h"
#include "publish/WebExport.h"
#include "publish/clsLabLib.h"

#include "PublishTestSupport.h"
#include "SampleShelf.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>

#include "core/LanguageTexts.h"
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <tuple>

namespace qfm {
namespace {

using test::RecordingProgress;

/// The files below a folder that hold `marker`.
QStringList filesHolding(const QString &folder, const QByteArray &marker)
{
    // Keys of the map are paths relative to `folder`, so the result lists relative paths in the
    // map's order.
    QStringList found;
    const QMap<QString, QByteArray> files = test::filesBelow(folder);
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (it.value().contains(marker))
            found.append(it.key());
    }
    return found;
}

/// The links of the pages directly in `folder` (href and src, frames
/// too) that lead to a file below it which is not there.
QStringList missingLinkTargets(const QString &folder)
{
    // Group 1 takes a double-quoted value and group 2 a single-quoted one. Only one of them
    // matches, so joining the two gives the value; unquoted attribute values are not seen.
    static const QRegularExpression link(
        QStringLiteral(R"re((?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"),
        QRegularExpression::CaseInsensitiveOption);
    // Skips links with a scheme such as "http:" or "mailto:", links that are only a fragment, and
    // protocol-relative "//" links; none of them is a file below the folder.
    static const QRegularExpression outside(QStringLiteral("^(?:[a-z][a-z0-9+.-]*:|#|//)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList missing;
    // Only pages directly in `folder` are read, not those in subfolders, but their links may lead
    // into subfolders.
    for (const QString &page : FileSys::fileNames(folder, {QStringLiteral("*.htm")})) {
        QString text;
        EXPECT_TRUE(CharsetConverter::readTextFile(FileSys::join(folder, page), text));
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            QString target = match.captured(1) + match.captured(2);
            if (target.isEmpty() || outside.match(target).hasMatch())
                continue;
            // Drops the fragment and then the query, so "slide01.htm#top" and "search.htm?q=a" are
            // checked as plain file names.
            target = target.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0);
            // Percent decoding lets "a%20b.htm" match the file "a b.htm", and cleanPath resolves
            // any "../" before the existence check.
            const QString path =
                QDir::cleanPath(FileSys::join(folder, QUrl::fromPercentEncoding(target.toUtf8())));
            // A link such as "#x" is already skipped; one such as "?q" is empty only after
            // stripping, and is skipped here.
            if (!target.isEmpty() && !QFileInfo::exists(path))
                missing.append(page + QStringLiteral(" -> ") + target);
        }
    }
    return missing;
}

class WebExportTest : public test::SampleShelfTest {
protected:
    void SetUp() override
    {
        // Set before the shelf is made; several tests below expect generated pages to mention
        // notice.htm.
        app.settings.QFMNoticeFlag = true;
        // The shelf's path has a blank in it; the export goes beside it as "My Shelf_web".
        shelf = dir.path() + QStringLiteral("/My Shelf");
        ShelfOptionFields fields;
        fields.bookshelfName = QStringLiteral("My Shelf");
        fields.thumbnailHeight = 120;
        ASSERT_TRUE(test::makeShelf(app, shelf, fields));
    }

    // The returned folder ends with a separator, which is why callers append file names to it
    // directly.
    QString addBook(const QString &relative) { return test::addSampleBook(shelf, relative); }

    /// Publishes every book and makes the shelf's contents, as the
    /// regenerate command does.
    void regenerate()
    {
        // Publishes the books first, then writes the shelf's qframetoc.xml through clsLabLib. The
        // reporter's messages are cleared afterwards, so each test sees only what the export
        // reports.
        RegenerateShelfArgs args;
        args.folder = shelf;
        args.name = QStringLiteral("My Shelf");
        ASSERT_TRUE(RegenerateShelf(app, args).ran);
        clsLabLib library(app);
        library.setTopDir(shelf);
        library.LibName = QStringLiteral("My Shelf");
        ASSERT_TRUE(library.MakeXMLTOC().ok());
        reporter.messages.clear();
    }

    // threads 0 passes the value on unchanged to the export. shortFolders picks convertToWeb
    // instead of convertToWebLong, and exportOption is always set.
    WebExportResult exportShelf(RecordingProgress *progress = nullptr, int threads = 0,
                                bool shortFolders = false)
    {
        WebExportArgs args;
        args.shelf = test::shelfTree(shelf, QStringLiteral("My Shelf"));
        args.exportOption = true;
        args.progress = progress;
        args.threads = threads;
        return shortFolders ? convertToWeb(app, args) : convertToWebLong(app, args);
    }

    // The export folder is a sibling of the shelf, named after it with "_web" appended.
    QString exported(const QString &relative) const
    {
        return FileSys::join(shelf + QStringLiteral("_web"), relative);
    }

    QString shelf;
};

TEST_F(WebExportTest, ExportMirrorsTheShelfWithWebNamesAndItsOwnContents)
{
    const QString draft = addBook(QStringLiteral("a1 Tools/b2 Office/Books/c1 Intro"));
    const QString final = addBook(QStringLiteral("a1 Tools/b2 Office/Books/c2 Final book"));
    // A "final" subfolder makes the book final, which the contents show below as version "Final".
    ASSERT_TRUE(QDir().mkpath(final + QStringLiteral("final")));
    // A format folder without books comes first and stops nothing.
    ASSERT_TRUE(QDir().mkpath(shelf + QStringLiteral("/a1 Tools/b3 Empty/Articles")));
    const QString later = addBook(QStringLiteral("a1 Tools/b3 Empty/Books/d1 Later"));
    test::writeFile(shelf + QStringLiteral("/_resources/extra/note.txt"), "support");
    // A support file that is not text reaches the book byte for byte.
    const QByteArray binary("\x89PNG\r\n\x1a\n\xff\xfe\x00\x01../../../../x", 24);
    // A prefixed file at the shelf's top is a support file: it reaches each book without its
    // prefix and never the export's top.
    test::writeFile(shelf + QStringLiteral("/CP_mark.png"), binary);
    regenerate();
    // Pages of the book folder: a local copy of a generated page, the
    // book's own page and a stale page.
    test::writeFile(draft + QStringLiteral("slide01.htm"), "<p>local copy</p>");
    test::writeFile(draft + QStringLiteral("own.htm"), "<p>own page</p>");
    test::writeFile(draft + QStringLiteral("oldslide.htm"), "<p>stale</p>");
    test::writeFile(final + QStringLiteral("slide01.htm"), "<p>draft page</p>");

    RecordingProgress progress;
    const WebExportResult result = exportShelf(&progress);
    ASSERT_TRUE(result.completed) << reporter.texts().join('\n').toStdString();
    // The count includes d1 Later, behind the empty format folder.
    EXPECT_EQ(result.booksExported, 3);
    EXPECT_EQ(result.booksFailed, 0);
    EXPECT_TRUE(progress.finished);
    // The progress range is one step per book exported, here 3.
    EXPECT_EQ(progress.maximum(), 3);
    EXPECT_EQ(progress.statuses.last(), QStringLiteral("All Files Processed."));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // The shelf's files and support folders, the blanks of the mirrored
    // folders made "_". The books' support files are the books' only.
    EXPECT_EQ(test::readFile(exported(QStringLiteral("_resources/extra/note.txt"))), "support");
    EXPECT_EQ(FileSys::fileNames(exported(QString()), {QStringLiteral("CP_*")}), QStringList());
    EXPECT_EQ(missingLinkTargets(exported(QString())), QStringList());
    // Every blank in a mirrored folder name becomes "_", at each level of the path.
    const QString book = exported(QStringLiteral("a1_Tools/b2_Office/Books/c1_Intro/"));
    for (const QString &name : {QStringLiteral("index.htm"), QStringLiteral("slide04.htm"),
                                QStringLiteral("pic01.png"), QStringLiteral("thumbnails/pic01.png"),
                                QStringLiteral("own.htm"), QStringLiteral("help.htm")})
        EXPECT_TRUE(QFileInfo(book + name).isFile()) << name.toStdString();
    EXPECT_TRUE(QFileInfo(exported(QStringLiteral("a1_Tools/b3_Empty/Books/d1_Later/slide01.htm")))
                    .isFile());
    EXPECT_EQ(test::readFile(book + QStringLiteral("mark.png")), binary);
    // The generated web pages stay; the book's own pages are added.
    EXPECT_FALSE(test::readFile(book + QStringLiteral("slide01.htm")).contains("local copy"));
    EXPECT_TRUE(test::readFile(book + QStringLiteral("slide01.htm")).contains("notice.htm"));
    EXPECT_FALSE(
        test::readFile(exported(QStringLiteral("a1_Tools/b2_Office/Books/c2_Final_book/slide01.htm")))
            .contains("draft page"));

    // The search script says that the folders were renamed; the shelf's own
    // is left as it was.
    const QByteArray script = test::readFile(exported(QStringLiteral("qframe_urls.js")));
    EXPECT_FALSE(script.startsWith("\xff\xfe"));
    EXPECT_TRUE(script.startsWith("var urls = new Array("));
    EXPECT_TRUE(script.endsWith(")\\s/;var short_urls = true;"))
        << script.right(80).toStdString();
    EXPECT_TRUE(test::readFile(shelf + QStringLiteral("/qframe_urls.js")).startsWith("\xff\xfe"));

    XmlDocument toc;
    ASSERT_TRUE(toc.load(exported(QStringLiteral("qframetoc.xml"))));
    EXPECT_EQ(toc.root().attribute(QStringLiteral("name")), QStringLiteral("My Shelf"));
    const XmlElement category = toc.selectElement(QStringLiteral("/bookshelf/category"));
    // The category's name is the web name, and its alias drops the leading "a1 ", leaving "Tools".
    EXPECT_EQ(category.attribute(QStringLiteral("name")), QStringLiteral("a1_Tools"));
    EXPECT_EQ(category.attribute(QStringLiteral("alias")), QStringLiteral("Tools"));
    const QList<XmlElement> books = toc.selectElements(QStringLiteral("//qframe"));
    ASSERT_EQ(books.size(), 3);
    // A book's title is its web folder name and its alias the name without "c1 "; books[0] is the
    // draft book.
    EXPECT_EQ(books[0].firstChildElement(QStringLiteral("title")).text(), QStringLiteral("c1_Intro"));
    EXPECT_EQ(books[0].firstChildElement(QStringLiteral("alias")).text(), QStringLiteral("Intro"));
    EXPECT_EQ(books[0].attribute(QStringLiteral("version")), QStringLiteral("Draft"));
    // Four slide pages, whatever other pages with "slide" in their names
    // lie beside them.
    EXPECT_EQ(books[0].firstChildElement(QStringLiteral("slidecount")).text(), QStringLiteral("4"));
    EXPECT_EQ(books[0].selectElements(QStringLiteral("pageTitles/title")).size(), 4);
    EXPECT_EQ(books[1].attribute(QStringLiteral("version")), QStringLiteral("Final"));
    // The final book's entry has a date; the draft's is not checked.
    EXPECT_FALSE(books[1].firstChildElement(QStringLiteral("ldate")).text().isEmpty());
    // The contents pages are made from the export's contents.
    EXPECT_TRUE(test::readFile(exported(QStringLiteral("index.htm"))).contains("c1_Intro"));
}

TEST_F(WebExportTest, AShortExportTakesNoneOfTheShelfsContentsPages)
{
    addBook(QStringLiteral("a1 Tools/b2 Office/Books/c1 Intro"));
    regenerate();
    const QStringList shelfContents = {QStringLiteral("index.htm"), QStringLiteral("search.htm"),
                                       QStringLiteral("qframetocp.htm")};
    for (const QString &page : shelfContents)
        ASSERT_TRUE(QFileInfo(FileSys::join(shelf, page)).isFile()) << page.toStdString();

    // The short export, through convertToWeb.
    const WebExportResult result = exportShelf(nullptr, 0, true);
    ASSERT_TRUE(result.completed) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(result.booksExported, 1);
    // Their links lead to the shelf's folders, which a short export renames.
    for (const QString &page : shelfContents) {
        const QString copy = exported(page);
        // A contents page either is absent from the export or differs from the shelf's copy, whose
        // links name the long folders.
        EXPECT_FALSE(QFileInfo::exists(copy) &&
                     test::readFile(copy) == test::readFile(FileSys::join(shelf, page)))
            << page.toStdString();
    }
}

// A run killed between the swap of a page and the removal of the old one
// leaves the old page under the writers' hidden name, in the shelf or in
// the export. The next export removes what ended processes left in both
// before it copies anything, so none of it is published.
TEST_F(WebExportTest, AnExportRemovesWhatEndedRunsLeftAndPublishesNoneOfIt)
{
    addBook(QStringLiteral("a1 Tools/b2 Office/Books/c1 Intro"));
    regenerate();
    ASSERT_TRUE(exportShelf().completed) << reporter.texts().join('\n').toStdString();

    // A process id known to have ended, so its leftovers count as abandoned.
    const QString ended = QString::number(test::endedProcessId());
    const QString bookFolder = QStringLiteral("a1_Tools/b2_Office/Books/c1_Intro/");
    // Both kinds of writer names: ".qfm-<pid>-<name>.<six characters>" for a write in progress,
    // and ".qfm-removed-<pid>-<n>-<name>" for a page kept after a swap.
    const QStringList inShelf = {QStringLiteral(".qfm-%1-index.htm.Ab12Cd").arg(ended),
                                 QStringLiteral(".qfm-removed-%1-1-qframe1.css").arg(ended)};
    const QStringList inExport = {QStringLiteral(".qfm-%1-toc_1.htm.zZ09aB").arg(ended),
                                  bookFolder +
                                      QStringLiteral(".qfm-%1-slide01.htm.Q1w2E3").arg(ended)};
    // The test's runner runs throughout.
    const QString running = QStringLiteral(".qfm-%1-notes.backup").arg(::getppid());
    for (const QString &name : inShelf + QStringList{running})
        test::writeFile(FileSys::join(shelf, name), "left");
    for (const QString &name : inExport)
        test::writeFile(exported(name), "left");

    ASSERT_TRUE(exportShelf().completed) << reporter.texts().join('\n').toStdString();
    for (const QString &name : inShelf) {
        EXPECT_FALSE(QFileInfo::exists(FileSys::join(shelf, name))) << name.toStdString();
        // Each ended-run file is gone from the shelf and was never copied into the export.
        EXPECT_FALSE(QFileInfo::exists(exported(name))) << name.toStdString();
    }
    for (const QString &name : inExport)
        EXPECT_FALSE(QFileInfo::exists(exported(name))) << name.toStdString();
    // A name the writers of a run at work make stays in the shelf, and is
    // not copied: it is never content.
    EXPECT_EQ(test::readFile(FileSys::join(shelf, running)), "left");
    EXPECT_FALSE(QFileInfo::exists(exported(running)));
}

// The writers' hidden files in a book folder, its final pages, its
// thumbnails or a support folder are half a write or an old page kept for
// an undo, whether their run ended or still runs: none is copied. An
// author's file of a like name is the author's.
TEST_F(WebExportTest, AnExportCopiesNoFileOfTheWritersWhetherTheirRunEndedOrNot)
{
    const QString book = addBook(QStringLiteral("a1 Tools/b2 Office/Books/c1 Intro"));
    const QString final = addBook(QStringLiteral("a1 Tools/b2 Office/Books/c2 Final"));
    ASSERT_TRUE(QDir().mkpath(final + QStringLiteral("final")));
    regenerate();

    QStringList left;
    // The same set of leftovers is written once for an ended process and once for this process,
    // which is running.
    for (const QString &pid : {QString::number(test::endedProcessId()),
                               QString::number(::getpid())}) {
        left << book + QStringLiteral(".qfm-%1-slide01.htm.Ab12Cd").arg(pid)
             << book + QStringLiteral(".qfm-removed-%1-1-slide02.htm").arg(pid)
             << book + QStringLiteral(".qfm-removed-%1-2-pic01.png").arg(pid)
             << book + QStringLiteral("thumbnails/.qfm-removed-%1-1-pic01.png").arg(pid)
             << book + QStringLiteral("highres/.qfm-%1-pic01.png.Zz09aB").arg(pid)
             << final + QStringLiteral("final/.qfm-removed-%1-1-slide01.htm").arg(pid)
             << shelf + QStringLiteral("/_resources/.qfm-removed-%1-1-book.svg").arg(pid);
    }
    // Only the run at work: the ended run's are gone from the shelf before
    // anything is copied.
    left << shelf + QStringLiteral("/.qfm-%1-index.htm.Ab12Cd").arg(::getpid());
    for (const QString &path : left)
        test::writeFile(path, "WRITERS-LEFTOVER");
    // No six letters after the name: none of the writers' names.
    const QString authors = QStringLiteral(".qfm-%1-notes.htm").arg(::getpid());
    test::writeFile(book + authors, "<p>notes</p>");

    ASSERT_TRUE(exportShelf().completed) << reporter.texts().join('\n').toStdString();
    const QString folder = exported(QString());
    QStringList copied;
    // Hidden is needed because every writer name starts with a dot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A file counts as wrongly copied if it holds the marker text or still carries a writer
        // name.
        if (test::readFile(path).contains("WRITERS-LEFTOVER") ||
            FileSys::isWriterName(FileSys::lastComponent(path)))
            copied.append(QDir(folder).relativeFilePath(path));
    }
    EXPECT_EQ(copied, QStringList());
    const QString intro = exported(QStringLiteral("a1_Tools/b2_Office/Books/c1_Intro/"));
    EXPECT_EQ(test::readFile(intro + authors), "<p>notes</p>");
}

TEST_F(WebExportTest, ABooksFileIsReadOffTheMainThreadWhichServesEventsMeanwhile)
{
    const QString book = addBook(QStringLiteral("a1 Tools/b2 Office/Books/c1 Intro"));
    regenerate();
    // The book file becomes a pipe: its first reader waits until the test
    // writes it, as for a very large file on a slow disk. Later readers
    // find the file again.
    const QString bookFile = book + QStringLiteral("qframe.xml");
    const QString copy = dir.path() + QStringLiteral("/qframe.xml");
    // Moves the real book file aside and puts a FIFO at its path.
    ASSERT_TRUE(QFile::rename(bookFile, copy));
    const QByteArray content = test::readFile(copy);
    const QByteArray pipe = QFile::encodeName(bookFile);
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);

    std::atomic<bool> exportEnded{false};
    bool servedDuringTheRead = false;
    std::thread writer([&] {
        // Opening a FIFO for writing blocks until some reader opens it. Either the export does, or
        // the release open after the export ends does.
        const int fd = ::open(pipe.constData(), O_WRONLY); // waits for a reader
        // If only the release open woke it, nothing read the book, and the thread returns without
        // writing.
        if (fd < 0 || exportEnded) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        // Renames the real file back over the pipe's path, so later readers find the file; the
        // descriptor still open refers to the FIFO.
        EXPECT_EQ(::rename(QFile::encodeName(copy).constData(), pipe.constData()), 0);
        // The reader waits; the main thread still serves the events a
        // Cancel comes by.
        auto served = std::make_shared<std::promise<void>>();
        std::future<void> answer = served->get_future();
        // Posted to the main thread's event loop; the promise is set only if that thread serves
        // events while the export waits on the pipe.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [served] { served->set_value(); }, Qt::QueuedConnection);
        // The 60-second limit keeps a blocked main thread from hanging the test; a timeout makes
        // the check below fail.
        servedDuringTheRead =
            answer.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        // Writing the content and then closing gives the blocked reader the whole file and then
        // end of file.
        EXPECT_EQ(::write(fd, content.constData(), std::size_t(content.size())),
                  ssize_t(content.size()));
        ::close(fd);
    });
    const WebExportResult result = exportShelf(nullptr, 2);
    // Set before the release open, so a writer woken by it sees the export as ended and writes
    // nothing.
    exportEnded = true;
    // Ends the writer's wait when nothing read the book.
    const int release = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (release >= 0)
        ::close(release);

    EXPECT_TRUE(servedDuringTheRead);
    EXPECT_EQ(reporter.texts(), QStringList());
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.booksExported, 1);
    EXPECT_TRUE(QFileInfo(exported(QStringLiteral("a1_Tools/b2_Office/Books/c1_Intro/slide01.htm")))
                    .isFile());
    EXPECT_TRUE(test::readFile(exported(QStringLiteral("qframetoc.xml"))).contains("<pageTitles>"));
}

TEST_F(WebExportTest, FailedAndUnpublishedBooksDoNotStopTheExport)
{
    const QString broken = addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 Broken"));
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c2 Good"));
    const QString unpublished = addBook(QStringLiteral("a1 Tools/b1 One/Books/c3 Never"));
    regenerate();
    // An XML file cut short, so this book fails to parse and is counted as failed.
    test::writeFile(broken + QStringLiteral("qframe.xml"), "<quillframe><pages>");
    // Without qframe.htm the book counts as not published: neither exported nor failed.
    QFile::remove(unpublished + QStringLiteral("qframe.htm"));

    const WebExportResult result = exportShelf();
    EXPECT_TRUE(result.completed);
    // Of three books, one is exported and one failed; the unpublished one is in neither count.
    EXPECT_EQ(result.booksExported, 1);
    EXPECT_EQ(result.booksFailed, 1);
    EXPECT_TRUE(reporter.contains(QStringLiteral("convertToWebLong: ")));
    EXPECT_TRUE(QFileInfo(exported(QStringLiteral("a1_Tools/b1_One/Books/c2_Good/slide01.htm"))).isFile());
    // The book never published gets its folder with its thumbnails and an
    // entry without pages.
    EXPECT_TRUE(QFileInfo(exported(QStringLiteral("a1_Tools/b1_One/Books/c3_Never/thumbnails/pic01.png")))
                    .isFile());
    XmlDocument toc;
    ASSERT_TRUE(toc.load(exported(QStringLiteral("qframetoc.xml"))));
    const QList<XmlElement> books = toc.selectElements(QStringLiteral("//qframe"));
    ASSERT_EQ(books.size(), 3);
    // books[2] is the unpublished book, whose entry has only two child elements and no page list.
    EXPECT_EQ(books[2].childElements().size(), 2);
}

TEST_F(WebExportTest, CancelStopsAfterTheBookWithoutNewContents)
{
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 First"));
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c2 Second"));
    regenerate();
    // A contents file from an earlier export; after a cancel it must be left as it was.
    test::writeFile(exported(QStringLiteral("qframetoc.xml")), "<bookshelf>earlier</bookshelf>");
    // The English texts give the status strings compared below.
    ASSERT_TRUE(app.LangTexts.load(test::kBuiltProgram + QStringLiteral("/lang/EN/program.xml")));

    RecordingProgress progress;
    // Cancels when progress reaches 1, just after the first book.
    progress.onValue = [this](int value) {
        if (value == 1)
            app.cancel.cancel();
    };
    // One book at a time: the cancel after the first book begins no other.
    const WebExportResult result = exportShelf(&progress, 1);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.completed);
    EXPECT_TRUE(progress.finished);
    // The window says what the export did and kept.
    EXPECT_EQ(progress.statuses.last(),
              QStringLiteral("Cancelled: 1 of the 2 books were exported. The contents and "
                             "search pages are those of the export before, if any."));
    EXPECT_TRUE(QFileInfo(exported(QStringLiteral("a1_Tools/b1_One/Books/c1_First/slide04.htm"))).isFile());
    EXPECT_FALSE(QFileInfo(exported(QStringLiteral("a1_Tools/b1_One/Books/c2_Second/slide01.htm"))).exists());
    // The contents are not rewritten, so the earlier file is byte for byte unchanged.
    EXPECT_EQ(test::readFile(exported(QStringLiteral("qframetoc.xml"))), "<bookshelf>earlier</bookshelf>");
}

// A cancelled export writes no page that leads to the books: the first
// export of a shelf leaves none, a later one keeps the pages and search
// script of the export before, whose books are all there.
TEST_F(WebExportTest, ACancelledExportLeavesNoPageLeadingToPagesItDidNotWrite)
{
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 First"));
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c2 Second"));
    regenerate();
    RecordingProgress progress;
    progress.onValue = [this](int value) {
        if (value == 1)
            app.cancel.cancel();
    };
    // The first export of this shelf is cancelled after one book, and it writes no contents,
    // search page or search script at all.
    ASSERT_TRUE(exportShelf(&progress, 1).cancelled);
    EXPECT_EQ(missingLinkTargets(exported(QString())), QStringList());
    for (const QString &name : {QStringLiteral("search.htm"), QStringLiteral("index.htm"),
                                QStringLiteral("qframe_urls.js")})
        EXPECT_FALSE(QFileInfo::exists(exported(name))) << name.toStdString();

    // A complete export writes the contents pages, whose snapshot is taken below.
    ASSERT_TRUE(exportShelf().completed) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(missingLinkTargets(exported(QString())), QStringList());
    QMap<QString, QByteArray> before;
    for (const QString &name : {QStringLiteral("search.htm"), QStringLiteral("index.htm"),
                                QStringLiteral("qframetocp.htm"), QStringLiteral("qframe_urls.js")})
        before.insert(name, test::readFile(exported(name)));

    // A book added since, and the export cancelled before it.
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c3 Third"));
    regenerate();
    RecordingProgress again;
    again.onValue = progress.onValue;
    // With the third book added and the export cancelled after the first book, the snapshot must
    // still match and no link may dangle.
    ASSERT_TRUE(exportShelf(&again, 1).cancelled);
    EXPECT_FALSE(
        QFileInfo::exists(exported(QStringLiteral("a1_Tools/b1_One/Books/c3_Third/index.htm"))));
    EXPECT_EQ(missingLinkTargets(exported(QString())), QStringList());
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        EXPECT_TRUE(test::readFile(exported(it.key())) == it.value()) << it.key().toStdString();
}

TEST_F(WebExportTest, BooksExportedAtOnceGetTheFilesOfOneAtATime)
{
    // Spreads the seven books over two type folders and three subfolders. For example, n = 1 gives
    // "a1 Tools/b1 One/Books/c1 Book", n = 2 gives "a0 Tools/b2 One/…", and n = 3 gives "a1
    // Tools/b0 One/…".
    for (int n = 1; n <= 7; ++n)
        addBook(QStringLiteral("a%1 Tools/b%2 One/Books/c%3 Book").arg(n % 2).arg(n % 3).arg(n));
    const QString unpublished = addBook(QStringLiteral("a1 Tools/b1 One/Books/c8 Never"));
    const QString broken = addBook(QStringLiteral("a1 Tools/b1 One/Books/c9 Broken"));
    regenerate();
    QFile::remove(unpublished + QStringLiteral("qframe.htm"));
    test::writeFile(broken + QStringLiteral("qframe.xml"), "<quillframe><pages/></quillframe>");

    // Maps each relative path to its bytes, hidden files included, so both runs are compared file
    // for file.
    const auto exportedFiles = [this] {
        QMap<QString, QByteArray> files;
        const QString folder = exported(QString());
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(folder).relativeFilePath(path), test::readFile(path));
        }
        return files;
    };
    RecordingProgress oneProgress;
    const WebExportResult one = exportShelf(&oneProgress, 1);
    const QMap<QString, QByteArray> expected = exportedFiles();
    const QStringList oneMessages = reporter.texts();
    reporter.messages.clear();
    // Removing the export between runs makes the four-thread run start from an empty folder, as
    // the one-thread run did.
    ASSERT_TRUE(QDir(exported(QString())).removeRecursively());

    RecordingProgress manyProgress;
    const WebExportResult many = exportShelf(&manyProgress, 4);
    EXPECT_TRUE(one.completed);
    EXPECT_TRUE(many.completed);
    EXPECT_EQ(one.booksExported, 7);
    EXPECT_EQ(one.booksFailed, 1);
    EXPECT_EQ(many.booksExported, one.booksExported);
    EXPECT_EQ(many.booksFailed, one.booksFailed);
    const QMap<QString, QByteArray> actual = exportedFiles();
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString();
    EXPECT_TRUE(expected.contains(QStringLiteral("a1_Tools/b1_One/Books/c7_Book/slide04.htm")));
    // Messages, the final progress value and every status string must equal those of the
    // one-thread run.
    EXPECT_EQ(reporter.texts(), oneMessages);
    EXPECT_EQ(manyProgress.value(), oneProgress.value());
    EXPECT_EQ(manyProgress.statuses, oneProgress.statuses);
}

TEST_F(WebExportTest, AShelfWithoutSearchScriptIsNotExportedAndItsWindowCanBeClosed)
{
    // Without regenerating, the shelf has no search script, and the export fails before it makes
    // any mirrored folder.
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 First"));
    RecordingProgress progress;
    const WebExportResult result = exportShelf(&progress);
    EXPECT_FALSE(result.completed);
    EXPECT_FALSE(result.failure.ok());
    EXPECT_TRUE(reporter.contains(QStringLiteral("convertToWebLong: ")));
    EXPECT_FALSE(QFileInfo(exported(QStringLiteral("a1_Tools"))).exists());
    // A failed export ends its window as a finished one: OK is there.
    EXPECT_TRUE(progress.finished);
}

TEST_F(WebExportTest, CancelWhilePreparingStopsBeforeTheFirstBook)
{
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 First"));
    regenerate();

    ASSERT_TRUE(app.LangTexts.load(test::kBuiltProgram + QStringLiteral("/lang/EN/program.xml")));
    RecordingProgress progress;
    // Cancels when the status that begins with "Preparing" appears, before any book is exported.
    progress.onStatus = [this](const QString &text) {
        if (text.startsWith(QLatin1String("Preparing")))
            app.cancel.cancel();
    };
    const WebExportResult result = exportShelf(&progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.booksExported, 0);
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(progress.statuses.last(),
              QStringLiteral("Cancelled before the first book: no book was exported."));
    // Neither a mirrored folder nor a contents file is written.
    EXPECT_FALSE(QFileInfo(exported(QStringLiteral("a1_Tools"))).exists());
    EXPECT_FALSE(QFileInfo(exported(QStringLiteral("qframetoc.xml"))).exists());
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
}

TEST_F(WebExportTest, TheTemplatesAreInTheExportBeforeTheFirstBookBegins)
{
    for (int n = 1; n <= 4; ++n)
        addBook(QStringLiteral("a1 Tools/b1 One/Books/c%1 Book").arg(n));
    regenerate();
    // A shelf whose templates are missing: the export gets them from the
    // program's template folder.
    for (const QString &name : FileSys::fileNames(shelf, {QStringLiteral("qfx_*.xsl")}))
        ASSERT_TRUE(QFile::remove(FileSys::join(shelf, name)));

    RecordingProgress progress;
    bool templatesBeforeBooks = false;
    // Checks that both templates are in the export at the moment the "Beginning Processing..."
    // status appears.
    progress.onStatus = [&](const QString &text) {
        if (text == QLatin1String("Beginning Processing..."))
            templatesBeforeBooks =
                QFileInfo(exported(QStringLiteral("qfx_slide.xsl"))).isFile() &&
                QFileInfo(exported(QStringLiteral("qfx_slideshow.xsl"))).isFile();
    };
    const WebExportResult result = exportShelf(&progress, 4);
    ASSERT_TRUE(result.completed);
    EXPECT_TRUE(templatesBeforeBooks);
    // Each book's slideshow page is made with the program's templates and mentions notice.htm.
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(test::readFile(exported(QStringLiteral("a1_Tools/b1_One/Books/c%1_Book/slideshow.htm").arg(n)))
                        .contains("notice.htm"))
            << n;
}

TEST_F(WebExportTest, TwoBooksOfOneWebNameFailTheLaterAndKeepTheFormer)
{
    // "c1 A B" comes first in the walk; "c1 A_B" would go into its folder.
    const QString first = addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 A B"));
    const QString second = addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 A_B"));
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c2 Other"));
    QByteArray xml = test::readFile(second + QStringLiteral("qframe.xml"));
    ASSERT_TRUE(xml.contains("</title>"));
    // Marks the second book's title, so its pages can be told apart from the first book's in the
    // shared web folder.
    xml.replace("</title>", " SECOND</title>");
    test::writeFile(second + QStringLiteral("qframe.xml"), xml);
    regenerate();

    RecordingProgress progress;
    const WebExportResult result = exportShelf(&progress, 4);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.booksExported, 2);
    EXPECT_EQ(result.booksFailed, 1);
    // The last status is the "wxfail" language text formatted with a count of 1.
    EXPECT_EQ(progress.statuses.last(),
              app.LangTexts.formatLangText(QStringLiteral("wxfail"), QStringLiteral("1")));
    // One message, naming both books.
    ASSERT_EQ(reporter.messages.size(), 1) << reporter.texts().join('\n').toStdString();
    const QString message = reporter.texts().first();
    EXPECT_TRUE(message.startsWith(QLatin1String("convertToWebLong: ")));
    // The single message names both source folders in cleaned form.
    EXPECT_TRUE(message.contains(QDir::cleanPath(first))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::cleanPath(second))) << message.toStdString();
    // The folder holds the former book's pages, and the contents list it
    // once.
    EXPECT_FALSE(test::readFile(exported(QStringLiteral("a1_Tools/b1_One/Books/c1_A_B/slide01.htm")))
                     .contains("SECOND"));
    XmlDocument toc;
    ASSERT_TRUE(toc.load(exported(QStringLiteral("qframetoc.xml"))));
    QStringList titles;
    for (const XmlElement &book : toc.selectElements(QStringLiteral("//qframe/title")))
        titles.append(book.text());
    // The contents list the shared web name only once, for the former book.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("c1_A_B"), QStringLiteral("c2_Other")}));
}

TEST_F(WebExportTest, AContentsPageThatCannotBeWrittenEndsTheExportAsFailed)
{
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 First"));
    regenerate();
    // A folder where a contents page goes.
    ASSERT_TRUE(QDir().mkpath(exported(QStringLiteral("qframetocp.htm/blocked"))));

    RecordingProgress progress;
    const WebExportResult result = exportShelf(&progress);
    // The book itself is exported before the contents fail.
    EXPECT_EQ(result.booksExported, 1);
    EXPECT_FALSE(reporter.messages.isEmpty());
    ASSERT_FALSE(progress.statuses.isEmpty());
    EXPECT_NE(progress.statuses.last(), QStringLiteral("All Files Processed."));
    // The last status is the text of "wxtocf", not the success text.
    EXPECT_EQ(progress.statuses.last(), app.GetLangText(QStringLiteral("wxtocf")));
}

TEST_F(WebExportTest, AFailureThatEndsTheExportSaysTheSameOnOneThreadAsOnMany)
{
    QStringList books;
    for (int n = 1; n <= 10; ++n)
        books.append(addBook(QStringLiteral("a1 Tools/b1 One/Books/c%1 Book").arg(n, 2, 10, QLatin1Char('0'))));
    regenerate();

    const auto run = [this](int threads) {
        reporter.messages.clear();
        // Each run starts with an empty export folder holding only the blocking file below.
        EXPECT_TRUE(QDir(exported(QString())).removeRecursively());
        // The thumbnails of the second book cannot be copied into the export.
        test::writeFile(exported(QStringLiteral("a1_Tools/b1_One/Books/c02_Book/thumbnails")), "a file");
        RecordingProgress progress;
        const WebExportResult result = exportShelf(&progress, threads);
        EXPECT_FALSE(result.completed);
        EXPECT_FALSE(result.failure.ok());
        return std::tuple{result.booksExported, result.booksFailed, reporter.texts(), progress.statuses};
    };
    const auto one = run(1);
    const auto many = run(6);
    // Only c01 is exported before the export stops, and six threads must report the same counts,
    // messages and statuses.
    EXPECT_EQ(std::get<0>(one), 1);
    EXPECT_EQ(std::get<0>(many), std::get<0>(one));
    EXPECT_EQ(std::get<1>(many), std::get<1>(one));
    // Only the message that says why the export stopped.
    ASSERT_EQ(std::get<2>(one).size(), 1) << std::get<2>(one).join('\n').toStdString();
    EXPECT_TRUE(std::get<2>(one).first().startsWith(QLatin1String("convertToWebLong: ")));
    EXPECT_EQ(std::get<2>(many), std::get<2>(one));
    EXPECT_EQ(std::get<3>(many), std::get<3>(one));
}

TEST_F(WebExportTest, PagesShowTheTextOfTheBooksCopyrightKey)
{
    LanguageTexts copyrights;
    ASSERT_TRUE(copyrights.load(test::kBuiltProgram + QStringLiteral("/lang/EN/copyrights.xml")));
    app.CopyrightTexts = copyrights.table();
    ASSERT_EQ(app.CopyrightTexts.value(QStringLiteral("cr1")), QStringLiteral("All rights reserved."));
    // As the new-book dialog stores it: the key of the language's text.
    const QString book = addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 First"));
    QByteArray xml = test::readFile(book + QStringLiteral("qframe.xml"));
    // Stores the key in place of the literal text, as the new-book dialog does.
    xml.replace("<bookCopyright>Copyright 2025 All Rights Reserved</bookCopyright>",
                "<bookCopyright>cr1</bookCopyright>");
    xml.replace("<cp>All rights reserved.</cp>", "<cp>[Empty]</cp>");
    test::writeFile(book + QStringLiteral("qframe.xml"), xml);
    regenerate();
    ASSERT_TRUE(exportShelf().completed);

    const QString web = exported(QStringLiteral("a1_Tools/b1_One/Books/c1_First/"));
    for (const QString &page : {book + QStringLiteral("index.htm"), book + QStringLiteral("slidetocp.htm"),
                                book + QStringLiteral("slide01.htm"), web + QStringLiteral("index.htm"),
                                web + QStringLiteral("slidetocp.htm")}) {
        const QString text = QString::fromUtf8(test::readFile(page));
        // The author's name from the sample book comes before the looked-up text. Both the local
        // and the exported pages must show it, and none may show the key itself.
        EXPECT_TRUE(text.contains(QLatin1String("A. Author. All rights reserved."))) << page.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("cr1"))) << page.toStdString();
    }
}

TEST_F(WebExportTest, ExportedPagesCarryTheShelfNameAndTheBookDescriptionAsTheLocalOnes)
{
    const QString book = addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 First"));
    regenerate();
    ASSERT_TRUE(exportShelf().completed) << reporter.texts().join('\n').toStdString();

    // A book's entry in the export's contents holds these elements, in
    // this order, with the book's keywords and description as the local
    // contents have them.
    XmlDocument toc;
    ASSERT_TRUE(toc.load(exported(QStringLiteral("qframetoc.xml"))));
    const XmlElement entry = toc.selectElement(QStringLiteral("//qframe"));
    QStringList children;
    for (const XmlElement &child : entry.childElements())
        children.append(child.name());
    // The export's entry must have exactly these children, in this order.
    EXPECT_EQ(children, (QStringList{QStringLiteral("title"), QStringLiteral("alias"),
                                     QStringLiteral("slidecount"), QStringLiteral("pageTitles"),
                                     QStringLiteral("firstPageText"), QStringLiteral("keywords"),
                                     QStringLiteral("description"), QStringLiteral("ldate")}));
    XmlDocument local;
    ASSERT_TRUE(local.load(shelf + QStringLiteral("/qframetoc.xml")));
    const XmlElement localEntry = local.selectElement(QStringLiteral("//qframe"));
    // The keywords and description of the exported entry equal those of the shelf's own contents.
    for (const QString &name : {QStringLiteral("keywords"), QStringLiteral("description")})
        EXPECT_EQ(entry.firstChildElement(name).text(), localEntry.firstChildElement(name).text())
            << name.toStdString();
    EXPECT_EQ(toc.root().attribute(QStringLiteral("name")),
              local.root().attribute(QStringLiteral("name")));

    // The pages read as the local ones: the shelf's name in the titles and
    // headings, the book's description on its card.
    const QByteArray description = "A four-page tour of making an illustrated book";
    ASSERT_TRUE(test::readFile(book + QStringLiteral("qframe.xml")).contains(description));
    struct Page {
        const char *name;
        QByteArray expected;
    };
    // The titles contain an en dash, and the files are compared as bytes, so the literal's UTF-8
    // bytes must match.
    const Page pages[] = {
        {"index.htm", "<title>My Shelf</title>"},
        {"index.htm", "<h1 class=\"qf-title\">My Shelf</h1>"},
        {"index.htm", description},
        {"search.htm", "<title>My Shelf – search</title>"},
        {"qframetocp.htm", "<title>My Shelf – Printable contents</title>"},
    };
    for (const Page &page : pages) {
        const QByteArray web = test::readFile(exported(QString::fromLatin1(page.name)));
        const QByteArray mine =
            test::readFile(FileSys::join(shelf, QString::fromLatin1(page.name)));
        // Each expected text is checked in both the local page and the exported one.
        EXPECT_TRUE(mine.contains(page.expected)) << page.name << ": " << page.expected.constData();
        EXPECT_TRUE(web.contains(page.expected)) << page.name << ": " << page.expected.constData();
    }
}

TEST_F(WebExportTest, TheVideoFilesOfABooksPagesReachTheExport)
{
    const QString book = addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 First"));
    const QString outside = dir.path() + QStringLiteral("/outside");
    // Both secret files lie outside the book folder, and neither marker may reach the export.
    test::writeFile(outside + QStringLiteral("/clip.webm"), "SECRET-OUTSIDE video");
    test::writeFile(shelf + QStringLiteral("/a1 Tools/up.webm"), "SECRET-UP video");
    // Page 2 plays a file of the book, page 3 a link to a file outside,
    // page 4 a name that leads out of the book folder.
    const QByteArray video("\x1a\x45\xdf\xa3 video bytes \x00\xff", 19);
    test::writeFile(book + QStringLiteral("clip.mp4"), video);
    // linked.webm is a symbolic link inside the book that points to a file outside it.
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/clip.webm"), book + QStringLiteral("linked.webm")));
    QByteArray xml = test::readFile(book + QStringLiteral("qframe.xml"));
    // Builds the picture descriptor of a video page for the given file name.
    const auto descriptor = [](const char *vid) {
        return QByteArray(">{provider:'file',vid:'") + vid +
               "',height:'240',width:'320'}</picture>";
    };
    const QList<QByteArray> videos = {descriptor("clip.mp4"), descriptor("linked.webm"),
                                      descriptor("../../../up.webm")};
    // Page 2 gets clip.mp4, page 3 linked.webm and page 4 "../../../up.webm", which resolves to
    // the file in a1 Tools.
    for (int page = 2; page <= 4; ++page) {
        const QByteArray picture = ">pic0" + QByteArray::number(page) + ".png</picture>";
        ASSERT_TRUE(xml.contains(picture)) << page;
        xml.replace(picture, videos.at(page - 2));
    }
    test::writeFile(book + QStringLiteral("qframe.xml"), xml);
    regenerate();
    // After regenerating, the book's XML names the video in a vid attribute.
    ASSERT_TRUE(test::readFile(book + QStringLiteral("qframe.xml")).contains("vid=\"clip.mp4\""));

    ASSERT_TRUE(exportShelf().completed) << reporter.texts().join('\n').toStdString();
    const QString web = exported(QStringLiteral("a1_Tools/b1_One/Books/c1_First/"));
    // The book's own video is copied byte for byte, while the linked one and the one reached
    // through "../" are not.
    EXPECT_EQ(test::readFile(web + QStringLiteral("clip.mp4")), video);
    EXPECT_FALSE(QFileInfo::exists(web + QStringLiteral("linked.webm")));
    EXPECT_TRUE(filesHolding(exported(QString()), "SECRET").isEmpty())
        << filesHolding(exported(QString()), "SECRET").join(' ').toStdString();
}

TEST_F(WebExportTest, AHostileShelfExportsNothingFromOutside)
{
    const QString book = addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 First"));
    regenerate();

    // Outside the shelf: files whose text must not reach the export, and
    // which must stay as they are.
    const QString outside = dir.path() + QStringLiteral("/outside");
    test::writeFile(outside + QStringLiteral("/secret.htm"), "<p>SECRET-OUTSIDE page</p>");
    test::writeFile(outside + QStringLiteral("/secret.css"), "/* SECRET-OUTSIDE style */");
    test::writeFile(outside + QStringLiteral("/secret.xml"), "<s>SECRET-OUTSIDE data</s>");
    test::writeFile(outside + QStringLiteral("/secret.png"), "SECRET-OUTSIDE picture");
    test::writeFile(outside + QStringLiteral("/folder/secret.txt"), "SECRET-OUTSIDE folder");
    test::writeFile(outside + QStringLiteral("/common.xsl"),
                    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/"
                    "Transform\"><xsl:template name=\"shared\"><p>SECRET-OUTSIDE include</p>"
                    "</xsl:template></xsl:stylesheet>");
    // A full copy of the sample book outside the shelf, later linked in as if it were a book of
    // the shelf.
    ASSERT_TRUE(
        FileSys::copyFolder(qfm::test::kSampleBook, outside + QStringLiteral("/book"), true));
    QByteArray outsideBook = test::readFile(outside + QStringLiteral("/book/qframe.xml"));
    outsideBook.replace("Every book begins on a bookshelf.", "SECRET-OUTSIDE book");
    test::writeFile(outside + QStringLiteral("/book/qframe.xml"), outsideBook);
    test::writeFile(outside + QStringLiteral("/book/qframe.htm"), "<p>SECRET-OUTSIDE book</p>");

    // The shelf's files, its support folder, a support file and the style
    // sheet as links; a book's page, picture and full-size folder as links;
    // a book folder as a link.
    const auto link = [](const QString &target, const QString &at) {
        QFile::remove(at);
        QDir(at).removeRecursively();
        ASSERT_TRUE(QFile::link(target, at)) << at.toStdString();
    };
    link(outside + QStringLiteral("/secret.htm"), shelf + QStringLiteral("/leak.htm"));
    link(outside + QStringLiteral("/folder"), shelf + QStringLiteral("/_resources"));
    link(outside + QStringLiteral("/secret.htm"), shelf + QStringLiteral("/CP_leak.htm"));
    link(outside + QStringLiteral("/secret.css"), shelf + QStringLiteral("/qframe1.normal.css"));
    link(outside + QStringLiteral("/secret.htm"), book + QStringLiteral("leak.htm"));
    link(outside + QStringLiteral("/secret.png"), book + QStringLiteral("pic09.png"));
    link(outside + QStringLiteral("/folder"), book + QStringLiteral("highres"));
    const QString linkedBook = shelf + QStringLiteral("/a1 Tools/b1 One/Books/c2 Linked");
    link(outside + QStringLiteral("/book"), linkedBook);
    // Templates that read outside files, for the books and for the
    // contents.
    const auto templ = [this](const QString &name, const QByteArray &body) {
        test::writeFile(FileSys::join(shelf, name),
                        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/"
                        "Transform\">" +
                            body + "</xsl:stylesheet>");
    };
    // The secret file's absolute path, placed in the templates' document() calls.
    const QByteArray secretXml = QFile::encodeName(outside + QStringLiteral("/secret.xml"));
    templ(QStringLiteral("qfx_leak.xsl"),
          "<xsl:template match=\"/\"><html><body><xsl:copy-of select=\"document('" + secretXml +
              "')\"/></body></html></xsl:template>");
    // The relative include leads from the shelf's folder out to dir/outside/common.xsl.
    templ(QStringLiteral("qfx_include.xsl"),
          "<xsl:include href=\"../outside/common.xsl\"/><xsl:template match=\"/\"><html><body>"
          "<xsl:call-template name=\"shared\"/></body></html></xsl:template>");
    templ(QStringLiteral("toc_leak.xsl"),
          "<xsl:template match=\"/\"><html><body><xsl:copy-of select=\"document('" + secretXml +
              "')\"/></body></html></xsl:template>");
    // A snapshot of everything outside the shelf, to check that the export changed none of it.
    const QMap<QString, QByteArray> outsideBefore = test::filesBelow(outside);

    const WebExportResult result = exportShelf();
    const QString web = shelf + QStringLiteral("_web");
    EXPECT_TRUE(filesHolding(web, "SECRET").isEmpty())
        << filesHolding(web, "SECRET").join(' ').toStdString();
    EXPECT_EQ(test::filesBelow(outside), outsideBefore);
    // None of the linked files or folders appears in the export under its own name.
    for (const QString &left : {QStringLiteral("leak.htm"), QStringLiteral("_resources"),
                                QStringLiteral("a1_Tools/b1_One/Books/c1_First/leak.htm"),
                                QStringLiteral("a1_Tools/b1_One/Books/c1_First/pic09.png"),
                                QStringLiteral("a1_Tools/b1_One/Books/c1_First/highres"),
                                QStringLiteral("a1_Tools/b1_One/Books/c2_Linked")})
        EXPECT_FALSE(QFileInfo::exists(FileSys::join(web, left))) << left.toStdString();
    // The first book's own pages are there; the templates that read
    // outside files and the linked book are named where they failed.
    EXPECT_TRUE(
        QFileInfo(FileSys::join(web, QStringLiteral("a1_Tools/b1_One/Books/c1_First/slide04.htm")))
            .isFile());
    // Two books are counted as failed, and the contents also fail, because of toc_leak.xsl.
    EXPECT_EQ(result.booksFailed, 2);
    EXPECT_TRUE(result.contentsFailed);
    for (const QString &named :
         {QStringLiteral(": qfx_leak.xsl"), QStringLiteral("qfx_include.xsl"),
          QStringLiteral(": toc_leak.xsl"), linkedBook})
        EXPECT_TRUE(reporter.contains(named)) << named.toStdString() << "\n"
                                              << reporter.texts().join('\n').toStdString();
    XmlDocument toc;
    ASSERT_TRUE(toc.load(FileSys::join(web, QStringLiteral("qframetoc.xml"))));
    QStringList titles;
    for (const XmlElement &title : toc.selectElements(QStringLiteral("//qframe/title")))
        titles.append(title.text());
    // Only the first book is listed in the export's contents; the linked book is not.
    EXPECT_EQ(titles, QStringList{QStringLiteral("c1_First")});
}

TEST_F(WebExportTest, AnExportFolderOrAFolderInItThatIsALinkIsNotWrittenThrough)
{
    addBook(QStringLiteral("a1 Tools/b1 One/Books/c1 First"));
    regenerate();
    const QString web = shelf + QStringLiteral("_web");
    const QString outside = dir.path() + QStringLiteral("/outside");

    struct Case {
        const char *what;
        // An empty path puts the link at the export folder itself.
        QString linked; // in the export folder; empty: the export folder
    };
    const Case cases[] = {
        {"the export folder", QString()},
        {"a type folder", QStringLiteral("a1_Tools")},
        {"a book folder", QStringLiteral("a1_Tools/b1_One/Books/c1_First")},
        {"a support folder", QStringLiteral("_resources")},
        {"a book's thumbnails", QStringLiteral("a1_Tools/b1_One/Books/c1_First/thumbnails")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reporter.messages.clear();
        // Removes the export folder if an earlier case left a symbolic link there, before removing
        // any real folder.
        QFile::remove(web);
        ASSERT_TRUE(QDir(web).removeRecursively());
        ASSERT_TRUE(QDir(outside).removeRecursively());
        test::writeFile(outside + QStringLiteral("/index.htm"), "outside index");
        test::writeFile(outside + QStringLiteral("/slide01.htm"), "outside page");
        test::writeFile(outside + QStringLiteral("/pic01.png"), "outside picture");
        // For a folder inside the export, a full export first makes the tree; that folder is then
        // replaced by the link.
        if (!c.linked.isEmpty()) {
            ASSERT_TRUE(exportShelf().completed);
        }
        const QString at = c.linked.isEmpty() ? web : FileSys::join(web, c.linked);
        QDir(at).removeRecursively();
        ASSERT_TRUE(QFile::link(outside, at));
        const QMap<QString, QByteArray> before = test::filesBelow(outside);

        const WebExportResult result = exportShelf();
        EXPECT_FALSE(result.completed);
        EXPECT_FALSE(result.failure.ok());
        // The failure message names the path that is a link.
        EXPECT_TRUE(result.failure.message().contains(at))
            << result.failure.message().toStdString();
        EXPECT_TRUE(reporter.contains(QStringLiteral("convertToWebLong: ")));
        // The files behind the link are exactly as they were before the export.
        EXPECT_EQ(test::filesBelow(outside), before);
    }
}

} // namespace
} // namespace qfm
