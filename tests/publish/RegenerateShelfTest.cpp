// Shelf regeneration over the built program's templates and the sample
// book: the walk, cancel between books, failures that do not stop the run.
#include "publish/RegenerateShelf.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/BookLock.h"
#include "core/IMainWindow.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/PendingFile.h"
#include "platform/xml/XmlDocument.h"
#include "publish/BookPdf.h"
#include "publish/ShelfContents.h"
#include "publish/ShelfOptions.h"
#include "publish/clsLabLib.h"

#include "PublishTestSupport.h"
#include "SampleShelf.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <type_traits>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qfm {
namespace {

using test::RecordingProgress;

// The picture work of each book shows the busy pointer as it begins.
struct PictureStarts : IMainWindow {
    void showWindow() override {}
    void refreshWindow() override {}
    QRectF geometryTwips() const override { return {}; }
    void setCaption(const QString &) override {}
    void setBusy(bool busy) override
    {
        if (busy && onStart)
            onStart(++started);
    }
    int started = 0;
    std::function<void(int)> onStart;
};

class RegenerateShelfTest : public test::SampleShelfTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            QFileInfo(test::kBuiltProgram + QStringLiteral("/bookshelf_files/qfx_slide.xsl")).isFile());
        shelf = dir.path() + QStringLiteral("/shelf/");
        makeShelf(shelf);
    }

    void makeShelf(const QString &folder)
    {
        ShelfOptionFields fields;
        fields.bookshelfName = QStringLiteral("Sample shelf");
        fields.maxImageWidth = 500;
        fields.thumbnailHeight = 120;
        fields.maxHRWidth = 1600;
        ASSERT_TRUE(test::makeShelf(app, folder, fields));
    }

    /// A copy of the sample book at `relative` below the shelf.
    QString addBook(const QString &relative, const QString &onShelf = QString())
    {
        return test::addSampleBook(onShelf.isEmpty() ? shelf : onShelf, relative);
    }

    RegenerateShelfResult regenerate(RecordingProgress *progress = nullptr, int threads = 0,
                                     const QString &onShelf = QString())
    {
        RegenerateShelfArgs args;
        args.folder = onShelf.isEmpty() ? shelf : onShelf;
        args.name = QStringLiteral("Sample shelf");
        args.progress = progress;
        args.threads = threads;
        // Books end their PDFs on their own threads.
        args.makeBookPdf = [this](AppState &, clsLab &book, FileSys::PendingFile &file,
                                  const std::function<bool()> &) {
            {
                const std::lock_guard lock(pdfMutex);
                pdfBooks.append(book.labPath());
            }
            Status status = file.open();
            if (status)
                status = file.write("%PDF-1.4\n", 9);
            if (status)
                status = file.finish(FileSys::Sync::No);
            return status;
        };
        return RegenerateShelf(app, args);
    }

    static bool published(const QString &book)
    {
        return QFileInfo(book + QStringLiteral("slide01.htm")).isFile() &&
               QFileInfo(book + QStringLiteral("slide04.htm")).isFile() &&
               QFileInfo(book + QStringLiteral("index.htm")).isFile();
    }

    QString shelf;
    std::mutex pdfMutex;
    QStringList pdfBooks;
};

TEST_F(RegenerateShelfTest, CancelEndsAfterTheCurrentBookAndALaterRunDoesEveryBook)
{
    const QStringList books = {addBook(QStringLiteral("A1 Start/B1 First/Books/Book One")),
                               addBook(QStringLiteral("A1 Start/B2 Second/Books/Book Two")),
                               addBook(QStringLiteral("A2 More/B1 Third/Books/Book Three"))};
    app.RegenPictures = true;

    RecordingProgress progress;
    progress.onValue = [this](int value) {
        if (value == 1)
            app.cancel.cancel();
    };
    // One book at a time: the cancel after the first book begins no other.
    RegenerateShelfResult result = regenerate(&progress, 1);
    EXPECT_TRUE(result.ran);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.booksDone, 1);
    EXPECT_TRUE(published(books[0]));
    // The first book is whole: its thumbnails were made within the limits.
    const QImage thumbnail(books[0] + QStringLiteral("thumbnails/pic01.png"));
    EXPECT_EQ(thumbnail.width(), 120);
    EXPECT_FALSE(published(books[1]));
    EXPECT_FALSE(published(books[2]));
    // The window says what the run did and waits for OK.
    EXPECT_FALSE(progress.closed);
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(progress.statuses.last(),
              app.LangTexts.formatLangText(QStringLiteral("rgcncl"), QStringLiteral("1"),
                                           QStringLiteral("3")));
    EXPECT_FALSE(app.cancel.isRunning());

    // A new run clears the earlier cancel and goes to the end.
    RecordingProgress again;
    result = regenerate(&again);
    EXPECT_TRUE(result.ran);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.booksDone, 3);
    EXPECT_EQ(result.booksFailed, 0);
    for (const QString &book : books) {
        EXPECT_TRUE(published(book)) << book.toStdString();
        EXPECT_EQ(QImage(book + QStringLiteral("thumbnails/pic04.png")).width(), 120);
    }
    EXPECT_EQ(again.maximum(), 3);
    EXPECT_EQ(again.value(), 3);
    EXPECT_TRUE(again.finished);
    EXPECT_FALSE(again.closed);
    EXPECT_EQ(again.caption, app.GetLangText(QStringLiteral("3133")));
    EXPECT_EQ(again.statuses.last(), app.GetLangText(QStringLiteral("3136")));
    EXPECT_TRUE(again.statuses.contains(app.GetLangText(QStringLiteral("3135")) +
                                        QStringLiteral(" Book Two")));
    EXPECT_TRUE(pdfBooks.isEmpty()) << "no book PDFs were asked for";
    // The two questions and nothing else.
    const QString question = app.LangTexts.formatLangText(QStringLiteral("3130"), QStringLiteral("Sample shelf"));
    EXPECT_EQ(reporter.texts(), (QStringList{question, question}));
}

/// The books of the parallel tests: several in each category, one with a
/// final copy, one whose book file is damaged.
QStringList manyBooks()
{
    QStringList books;
    for (int n = 1; n <= 9; ++n)
        books.append(QStringLiteral("A%1 Type/B%2 Category/Books/Book %3")
                         .arg(n % 2)
                         .arg(n % 3)
                         .arg(n));
    return books;
}

TEST_F(RegenerateShelfTest, BooksPublishedAtOnceGetTheFilesOfOneAtATime)
{
    const QString alone = dir.path() + QStringLiteral("/alone/");
    const QString together = dir.path() + QStringLiteral("/together/");
    for (const QString &target : {alone, together}) {
        makeShelf(target);
        ASSERT_TRUE(SetShelfOption(target, QStringLiteral("saveHighRes"), QStringLiteral("True")));
        ASSERT_TRUE(SetShelfOption(target, QStringLiteral("feedback"), QStringLiteral("True")));
        test::writeFile(target + QStringLiteral("feedback.htm"), "<form>Tell us</form>");
        for (const QString &book : manyBooks())
            addBook(book, target);
        ASSERT_TRUE(QDir().mkpath(target + manyBooks().at(3) + QStringLiteral("/final")));
        test::writeFile(target + manyBooks().at(5) + QStringLiteral("/qframe.xml"),
                        "<quillframe><pages>");
    }

    RecordingProgress oneProgress;
    const RegenerateShelfResult one = regenerate(&oneProgress, 1, alone);
    const QList<test::RecordingReporter::Entry> oneMessages = reporter.messages;
    reporter.messages.clear();
    RecordingProgress manyProgress;
    const RegenerateShelfResult many = regenerate(&manyProgress, 4, together);

    EXPECT_EQ(one.booksDone, 8);
    EXPECT_EQ(one.booksFailed, 1);
    EXPECT_EQ(many.booksDone, one.booksDone);
    EXPECT_EQ(many.booksFailed, one.booksFailed);
    const QMap<QString, QByteArray> expected = test::filesBelow(alone);
    const QMap<QString, QByteArray> actual = test::filesBelow(together);
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString();
    EXPECT_TRUE(expected.contains(manyBooks().at(3) + QStringLiteral("/final/slide01.htm")));
    EXPECT_TRUE(expected.contains(manyBooks().at(0) + QStringLiteral("/highres/pic01.png")));
    // The same messages in the same order, the bar and the status lines
    // as one at a time; the lines come as the books end.
    ASSERT_EQ(reporter.messages.size(), oneMessages.size());
    for (qsizetype i = 0; i < oneMessages.size(); ++i) {
        QString text = reporter.messages.at(i).text;
        EXPECT_EQ(text.replace(together, alone), oneMessages.at(i).text);
    }
    QStringList oneStatuses = oneProgress.statuses;
    QStringList manyStatuses = manyProgress.statuses;
    EXPECT_EQ(manyStatuses.takeLast(), oneStatuses.takeLast());
    oneStatuses.sort();
    manyStatuses.sort();
    EXPECT_EQ(manyStatuses, oneStatuses);
    EXPECT_EQ(manyProgress.value(), 9);
}

TEST_F(RegenerateShelfTest, ACancelReportsEveryBookItChangedAndLeavesEveryOtherAsItWas)
{
    const QString reference = dir.path() + QStringLiteral("/reference/");
    makeShelf(reference);
    for (const QString &book : manyBooks())
        addBook(book, reference);
    ASSERT_EQ(regenerate(nullptr, 1, reference).booksDone, 9);
    const QMap<QString, QByteArray> whole = test::filesBelow(reference);
    const QString finishing = app.GetLangText(QStringLiteral("3135")) + QLatin1Char(' ');

    struct Round {
        int threads;
        int cancelAfter;
        bool pdfs;
        /// Pictures are made again, and the Cancel comes as the pictures
        /// of book `cancelAfter` begin, on the main thread before the book
        /// goes to a worker.
        bool pictures = false;
    };
    int number = 0;
    for (const Round &round :
         {Round{2, 1, false}, Round{4, 1, false}, Round{4, 3, false}, Round{2, 1, true},
          Round{4, 2, true}, Round{2, 2, false, true}, Round{4, 5, false, true},
          Round{1, 1, false, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 threads, Cancel %2 book %3%4")
                         .arg(round.threads)
                         .arg(round.pictures ? QStringLiteral("as the pictures begin of")
                                             : QStringLiteral("after"))
                         .arg(round.cancelAfter)
                         .arg(round.pdfs ? QStringLiteral(", PDFs") : QString())
                         .toStdString());
        const QString onShelf = dir.path() + QStringLiteral("/round%1/").arg(++number);
        makeShelf(onShelf);
        for (const QString &book : manyBooks())
            addBook(book, onShelf);
        if (round.pdfs) {
            ASSERT_TRUE(SetShelfOption(onShelf, QStringLiteral("bookPDFs"), QStringLiteral("true")));
        }
        test::dateFilesBack(onShelf);
        const auto before = test::filesAndTimesBelow(onShelf);

        RecordingProgress progress;
        PictureStarts window;
        app.MainForm = &window;
        app.RegenPictures = round.pictures;
        const auto cancelAt = [this, &round](int book) {
            if (book == round.cancelAfter)
                app.cancel.cancel();
        };
        (round.pictures ? window.onStart : progress.onValue) = cancelAt;
        const RegenerateShelfResult result = regenerate(&progress, round.threads, onShelf);
        app.MainForm = nullptr;
        EXPECT_TRUE(result.cancelled);
        EXPECT_TRUE(progress.finished);
        EXPECT_FALSE(progress.closed);
        EXPECT_FALSE(app.cancel.isRunning());

        QStringList reported;
        for (const QString &status : std::as_const(progress.statuses)) {
            if (status.startsWith(finishing))
                reported.append(status.mid(finishing.size()));
        }
        EXPECT_EQ(result.booksDone + result.booksFailed, reported.size());
        EXPECT_EQ(result.booksFailed, 0);
        EXPECT_EQ(progress.value(), reported.size());
        // The window ends saying so.
        EXPECT_EQ(progress.statuses.last(),
                  app.LangTexts.formatLangText(QStringLiteral("rgcncl"),
                                               QString::number(reported.size()),
                                               QStringLiteral("9")));
        // The Cancel stopped the run: no more books than the threads had
        // been handed got done. Books handed out before it may have left
        // their work at the Cancel; the one whose pictures it came in ends.
        EXPECT_GE(reported.size(), round.pictures ? 1 : round.cancelAfter);
        EXPECT_LT(reported.size(), 9);

        const auto after = test::filesAndTimesBelow(onShelf);
        for (const QString &book : manyBooks()) {
            SCOPED_TRACE(book.toStdString());
            const QString prefix = book + QLatin1Char('/');
            const auto below = [&prefix](const auto &files) {
                std::remove_cvref_t<decltype(files)> kept;
                for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
                    if (it.key().startsWith(prefix))
                        kept.insert(it.key(), it.value());
                }
                return kept;
            };
            const QString folder = onShelf + book + QLatin1Char('/');
            // Pages that link the book's PDF come with it.
            if (test::readFile(folder + QStringLiteral("index.htm")).contains("qframe.pdf")) {
                EXPECT_TRUE(QFileInfo(folder + QStringLiteral("qframe.pdf")).isFile());
            }
            if (!reported.contains(FileSys::lastComponent(folder))) {
                // Its book file included: not a byte, not a time changed.
                EXPECT_TRUE(below(after) == below(before)) << "changed, but not reported";
                continue;
            }
            EXPECT_TRUE(published(folder));
            EXPECT_NE(after.value(prefix + QStringLiteral("qframe.xml")),
                      before.value(prefix + QStringLiteral("qframe.xml")));
            if (round.pdfs) {
                EXPECT_TRUE(
                    test::readFile(folder + QStringLiteral("index.htm")).contains("qframe.pdf"));
                continue;
            }
            if (round.pictures) {
                // Its thumbnails were made within the shelf's limits, or,
                // where the Cancel came before its first picture, left as
                // they were: its pages are made for the pictures it has.
                const QString thumbnail = prefix + QStringLiteral("thumbnails/pic01.png");
                EXPECT_TRUE(after.value(thumbnail) == before.value(thumbnail) ||
                            QImage(onShelf + thumbnail).width() == 120);
                continue;
            }
            // Every page as the full run made it.
            for (auto it = whole.constBegin(); it != whole.constEnd(); ++it) {
                if (it.key().startsWith(prefix) && it.key().endsWith(QLatin1String(".htm"))) {
                    EXPECT_EQ(after.value(it.key()).first, it.value()) << it.key().toStdString();
                }
            }
        }
    }
}

// Book PDFs through the real PDF writer. A Cancel that comes while a book's
// PDF is made stops it at once and leaves that book as it was; a PDF that
// fails is not linked from its pages.
TEST_F(RegenerateShelfTest, ACancelStopsABooksPdfAndNoPageLinksAPdfItsBookLacks)
{
    const QStringList books = {addBook(QStringLiteral("A1 Start/B1 First/Books/Book 1")),
                               addBook(QStringLiteral("A1 Start/B1 First/Books/Book 2")),
                               addBook(QStringLiteral("A1 Start/B1 First/Books/Book 3"))};
    ASSERT_TRUE(SetShelfOption(shelf, QStringLiteral("bookPDFs"), QStringLiteral("true")));
    // The first book's PDF cannot read its full-size picture.
    test::writeFile(books[0] + QStringLiteral("highres/pic02.png"), "not a picture");
    test::dateFilesBack(shelf);
    const auto before = test::filesAndTimesBelow(books[1]);

    // The Cancel comes as the second book's PDF is first asked whether to
    // stop; the asks are counted.
    std::mutex asksMutex;
    QMap<QString, int> asks;
    RegenerateShelfArgs args;
    args.folder = shelf;
    args.name = QStringLiteral("Sample shelf");
    args.threads = 1;
    RecordingProgress progress;
    args.progress = &progress;
    args.makeBookPdf = [&](AppState &bookApp, clsLab &book, FileSys::PendingFile &file,
                           const std::function<bool()> &stopped) {
        const QString name = FileSys::lastComponent(QDir::cleanPath(book.labPath()));
        return WriteBookPDF(bookApp, book, file, [&, name] {
            {
                const std::lock_guard lock(asksMutex);
                if (++asks[name] == 1 && name == QLatin1String("Book 2"))
                    app.cancel.cancel();
            }
            return stopped();
        });
    };
    const RegenerateShelfResult result = RegenerateShelf(app, args);

    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.booksDone, 0);
    EXPECT_EQ(result.booksFailed, 1);
    // The first book: its PDF failed with a message, and its pages link none.
    EXPECT_TRUE(published(books[0]));
    EXPECT_FALSE(QFileInfo::exists(books[0] + QStringLiteral("qframe.pdf")));
    EXPECT_FALSE(test::readFile(books[0] + QStringLiteral("index.htm")).contains("qframe.pdf"));
    EXPECT_TRUE(reporter.contains(QStringLiteral("Create PDF: ")))
        << reporter.texts().join('\n').toStdString();
    // The second: its PDF stopped at its first page, and not a byte, not a
    // time of the book changed; the third never began.
    EXPECT_EQ(asks.value(QStringLiteral("Book 2")), 1);
    EXPECT_TRUE(test::filesAndTimesBelow(books[1]) == before) << "the stopped book changed";
    EXPECT_FALSE(QFileInfo::exists(books[1] + QStringLiteral("qframe.pdf")));
    EXPECT_EQ(asks.value(QStringLiteral("Book 3")), 0);
    EXPECT_FALSE(published(books[2]));
    EXPECT_EQ(progress.statuses.last(),
              app.LangTexts.formatLangText(QStringLiteral("rgcncl"), QStringLiteral("0"),
                                           QStringLiteral("3")));

    // Run to its end, every book but the first links its PDF and has it.
    reporter.messages.clear();
    RecordingProgress again;
    args.progress = &again;
    const RegenerateShelfResult whole = RegenerateShelf(app, args);
    EXPECT_EQ(whole.booksDone, 2);
    for (const QString &book : books.mid(1)) {
        SCOPED_TRACE(book.toStdString());
        EXPECT_TRUE(test::readFile(book + QStringLiteral("index.htm")).contains("qframe.pdf"));
        EXPECT_TRUE(test::readFile(book + QStringLiteral("qframe.pdf")).startsWith("%PDF"));
        EXPECT_EQ(FileSys::fileNames(book).filter(QStringLiteral("qframe.pdf")),
                  QStringList{QStringLiteral("qframe.pdf")})
            << "a temporary file was left";
    }
}

// A book whose pictures were made again is finished whole after a Cancel,
// but its PDF, which nothing else of it needs, is stopped as any other
// book's: the new PDF is dropped, and its pages link the PDF the book has,
// if it has one.
TEST_F(RegenerateShelfTest, ACancelStopsThePdfOfABookWhosePicturesWereMadeAgain)
{
    for (const bool oldPdf : {false, true}) {
        SCOPED_TRACE(oldPdf ? "an earlier PDF" : "no earlier PDF");
        const QString onShelf =
            dir.path() +
            QStringLiteral("/pictures%1/").arg(oldPdf ? QStringLiteral("old") : QString());
        makeShelf(onShelf);
        const QString book = addBook(QStringLiteral("A1 Start/B1 First/Books/Book 1"), onShelf);
        ASSERT_TRUE(SetShelfOption(onShelf, QStringLiteral("bookPDFs"), QStringLiteral("true")));
        if (oldPdf)
            test::writeFile(book + QStringLiteral("qframe.pdf"), "%PDF earlier");

        app.RegenPictures = true;
        PictureStarts window;
        window.onStart = [this](int) { app.cancel.cancel(); };
        app.MainForm = &window;
        std::atomic<int> asks{0};
        std::atomic<bool> told{false};
        RegenerateShelfArgs args;
        args.folder = onShelf;
        args.name = QStringLiteral("Sample shelf");
        args.threads = 1;
        RecordingProgress progress;
        args.progress = &progress;
        args.makeBookPdf = [&](AppState &bookApp, clsLab &labBook, FileSys::PendingFile &file,
                               const std::function<bool()> &stopped) {
            return WriteBookPDF(bookApp, labBook, file, [&] {
                ++asks;
                const bool stop = stopped();
                if (stop)
                    told = true;
                return stop;
            });
        };
        const RegenerateShelfResult result = RegenerateShelf(app, args);
        app.MainForm = nullptr;
        app.RegenPictures = false;

        EXPECT_TRUE(result.cancelled);
        // The book was changed, and is ended whole and counted; a stopped
        // PDF is no failure.
        EXPECT_EQ(result.booksDone, 1);
        EXPECT_EQ(result.booksFailed, 0);
        EXPECT_FALSE(reporter.texts().join('\n').contains(QStringLiteral("PDF")))
            << reporter.texts().join('\n').toStdString();
        EXPECT_TRUE(published(book));
        // Its PDF was told to stop at its first ask, not rendered whole.
        EXPECT_TRUE(told);
        EXPECT_EQ(asks, 1);
        if (oldPdf) {
            EXPECT_EQ(test::readFile(book + QStringLiteral("qframe.pdf")),
                      QByteArray("%PDF earlier"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(book + QStringLiteral("qframe.pdf")));
        }
        EXPECT_EQ(FileSys::fileNames(book).filter(QStringLiteral("qframe.pdf")).size(),
                  oldPdf ? 1 : 0)
            << "a temporary file was left";
        // Every page that links the PDF has it.
        int linking = 0;
        for (const QString &name : FileSys::fileNames(book).filter(QStringLiteral(".htm"))) {
            if (test::readFile(book + name).contains("qframe.pdf")) {
                ++linking;
                EXPECT_TRUE(oldPdf) << name.toStdString();
            }
        }
        if (oldPdf) {
            EXPECT_GT(linking, 0);
        }
    }
}

// A book's PDF goes in place before the pages that link it, so that a
// crash between the two leaves a PDF that nothing links yet, never a page
// that links a PDF the book lacks: the order of the renames into the book
// folder shows it.
TEST_F(RegenerateShelfTest, ABooksPdfGoesInPlaceBeforeThePagesThatLinkIt)
{
    const QString book = addBook(QStringLiteral("A1 Start/B1 First/Books/Book One"));
    ASSERT_TRUE(SetShelfOption(shelf, QStringLiteral("bookPDFs"), QStringLiteral("true")));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(book).constData(), IN_MOVED_TO), 0);

    const RegenerateShelfResult result = regenerate(nullptr, 1);
    EXPECT_EQ(result.booksDone, 1);
    QStringList renamed;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t size; (size = read(watch, events, sizeof events)) > 0;) {
        for (const char *at = events; at < events + size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            if (event->len > 0)
                renamed.append(QFile::decodeName(event->name));
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);

    const qsizetype pdfAt = renamed.indexOf(QStringLiteral("qframe.pdf"));
    ASSERT_GE(pdfAt, 0) << renamed.join(' ').toStdString();
    ASSERT_TRUE(renamed.contains(QStringLiteral("index.htm"))) << renamed.join(' ').toStdString();
    ASSERT_TRUE(test::readFile(book + QStringLiteral("index.htm")).contains("qframe.pdf"));
    for (qsizetype i = 0; i < renamed.size(); ++i) {
        if (renamed.at(i).endsWith(QLatin1String(".htm"))) {
            EXPECT_GT(i, pdfAt) << renamed.at(i).toStdString() << " went in before the PDF";
        }
    }
}

TEST_F(RegenerateShelfTest, ABookFolderReachedTwiceIsPublishedOnce)
{
    const QString book = addBook(QStringLiteral("A1 Start/B1 First/Books/Book One"));
    // A link to the book folder beside it.
    ASSERT_TRUE(QFile::link(QDir::cleanPath(book),
                            shelf + QStringLiteral("A1 Start/B1 First/Books/Book Two")));
    EXPECT_EQ(ShelfBookFolders(shelf),
              (QStringList{shelf + QStringLiteral("A1 Start/B1 First/Books/Book One")}));

    RecordingProgress progress;
    ASSERT_TRUE(SetShelfOption(shelf, QStringLiteral("bookPDFs"), QStringLiteral("true")));
    const RegenerateShelfResult result = regenerate(&progress, 4);
    EXPECT_EQ(result.booksDone, 1);
    EXPECT_EQ(result.booksFailed, 0);
    EXPECT_EQ(pdfBooks, QStringList{book});
    EXPECT_TRUE(published(book));
}

TEST_F(RegenerateShelfTest, ALinkThatSortsBeforeItsBookNeitherRenamesNorRepublishesIt)
{
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const QString onShelf = dir.path() + QStringLiteral("/shelf%1/").arg(threads);
        makeShelf(onShelf);
        const QString real = addBook(QStringLiteral("A1 Start/B1 First/Books/B real"), onShelf);
        ASSERT_TRUE(QFile::link(QDir::cleanPath(real),
                                onShelf + QStringLiteral("A1 Start/B1 First/Books/A link")));
        EXPECT_EQ(ShelfBookFolders(onShelf),
                  QStringList{onShelf + QStringLiteral("A1 Start/B1 First/Books/B real")});

        const RegenerateShelfResult result = regenerate(nullptr, threads, onShelf);
        EXPECT_EQ(result.booksDone, 1);
        EXPECT_EQ(result.booksFailed, 0);
        // The book file and the pages keep the book's own names.
        const QByteArray bookFile = test::readFile(real + QStringLiteral("qframe.xml"));
        EXPECT_TRUE(bookFile.contains("<title realName=\"B real\">B real</title>"))
            << bookFile.constData();
        for (const QString &name : {QStringLiteral("qframe.xml"), QStringLiteral("qframe.txt"),
                                    QStringLiteral("index.htm"), QStringLiteral("slide01.htm")}) {
            EXPECT_FALSE(test::readFile(real + name).contains("A link")) << name.toStdString();
        }
        EXPECT_TRUE(test::readFile(real + QStringLiteral("index.htm")).contains("B real"));
    }
}

TEST_F(RegenerateShelfTest, ShelfOptionBookPdfsMakesEveryBookItsPdf)
{
    const QString one = addBook(QStringLiteral("A1 Start/B1 First/Books/Book One"));
    const QString two = addBook(QStringLiteral("A1 Start/B1 First/Books/Book Two"));
    ASSERT_TRUE(SetShelfOption(shelf, QStringLiteral("bookPDFs"), QStringLiteral("true")));

    RecordingProgress progress;
    const RegenerateShelfResult result = regenerate(&progress);
    EXPECT_EQ(result.booksDone, 2);
    EXPECT_TRUE(result.madePdfs);
    // The choice belongs to the run: pages published later elsewhere do
    // not link a PDF.
    EXPECT_FALSE(app.MakePDFs);
    EXPECT_EQ(progress.caption, app.GetLangText(QStringLiteral("3133")) + QStringLiteral(" + PDF"));
    pdfBooks.sort();
    EXPECT_EQ(pdfBooks, (QStringList{one, two}));
    // The pages link the PDF.
    EXPECT_TRUE(test::readFile(one + QStringLiteral("index.htm")).contains("qframe.pdf"));
}

TEST_F(RegenerateShelfTest, WalkTakesOnlyBookFoldersFourLevelsDown)
{
    const QString book = addBook(QStringLiteral("A1 Start/B1 First/Books/Book One"));
    const QString final = addBook(QStringLiteral("A1 Start/B1 First/Books/Book Final"));
    ASSERT_TRUE(QDir().mkpath(final + QStringLiteral("final")));
    const QString support = addBook(QStringLiteral("_resources/B1 First/Books/Hidden"));
    const QString shallow = addBook(QStringLiteral("Loose"));
    const QString deep = addBook(QStringLiteral("A1 Start/B1 First/Books/Book One/extra/Deeper"));
    ASSERT_TRUE(QDir().mkpath(shelf + QStringLiteral("A1 Start/B1 First/Books/Empty")));

    EXPECT_EQ(ShelfBookFolders(shelf),
              (QStringList{shelf + QStringLiteral("A1 Start/B1 First/Books/Book Final"),
                           shelf + QStringLiteral("A1 Start/B1 First/Books/Book One")}));

    const RegenerateShelfResult result = regenerate();
    EXPECT_EQ(result.booksDone, 2);
    EXPECT_EQ(result.booksFailed, 0);
    EXPECT_TRUE(published(book));
    // The final copy is published from its own book file, in its folder.
    EXPECT_TRUE(published(final + QStringLiteral("final/")));
    EXPECT_TRUE(QFileInfo(final + QStringLiteral("final/qframe.xml")).isFile());
    for (const QString &untouched : {support, shallow, deep}) {
        EXPECT_FALSE(QFileInfo(untouched + QStringLiteral("slide01.htm")).exists())
            << untouched.toStdString();
    }
    // Nothing was written beside the shelf.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("shelf")});
}

TEST_F(RegenerateShelfTest, AFailedBookIsCountedAndTheOthersAreDone)
{
    const QString broken = addBook(QStringLiteral("A1 Start/B1 First/Books/Book Broken"));
    const QString good = addBook(QStringLiteral("A1 Start/B1 First/Books/Book Good"));
    const QString video = addBook(QStringLiteral("A1 Start/B1 First/Videos/Clip"));
    const QByteArray damaged = "<quillframe><pages><page>";
    test::writeFile(broken + QStringLiteral("qframe.xml"), damaged);

    RecordingProgress progress;
    const RegenerateShelfResult result = regenerate(&progress);
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.booksDone, 1);
    EXPECT_EQ(result.booksFailed, 2);
    EXPECT_TRUE(published(good));
    // The damaged book file is left for the author, not replaced by an
    // empty book.
    EXPECT_EQ(test::readFile(broken + QStringLiteral("qframe.xml")), damaged);
    EXPECT_FALSE(QFileInfo(broken + QStringLiteral("slide01.htm")).exists());
    EXPECT_FALSE(QFileInfo(video + QStringLiteral("slide01.htm")).exists());
    EXPECT_TRUE(reporter.contains(app.GetLangText(QStringLiteral("3123"))));
    EXPECT_TRUE(reporter.contains(QStringLiteral("Error in Convert: ")));
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(progress.statuses.last(),
              app.LangTexts.formatLangText(QStringLiteral("rgfail"), QStringLiteral("2")));
}

TEST_F(RegenerateShelfTest, ABookWithAPictureThatCannotBeReadIsCountedFailed)
{
    // A named pipe under the page's picture name: its size cannot be read
    // (nor is it waited for), which is reported, and the run does not call
    // the book done.
    const QString piped = addBook(QStringLiteral("A1 Start/B1 First/Books/Book Piped"));
    const QString good = addBook(QStringLiteral("A1 Start/B1 First/Books/Book Good"));
    QFile::remove(piped + QStringLiteral("pic01.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(piped + QStringLiteral("pic01.png")).constData(), 0644), 0);

    RecordingProgress progress;
    const RegenerateShelfResult result = regenerate(&progress);
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.booksDone, 1);
    EXPECT_EQ(result.booksFailed, 1);
    EXPECT_TRUE(published(good));
    EXPECT_TRUE(reporter.contains(QStringLiteral("pic01.png")));
    EXPECT_EQ(progress.statuses.last(),
              app.LangTexts.formatLangText(QStringLiteral("rgfail"), QStringLiteral("1")));
}

TEST_F(RegenerateShelfTest, ATemplatesFailureNamesTheBookItFailedFor)
{
    const QString head = QStringLiteral(
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:output method='html'/><xsl:template match='/'>");
    const QString tail = QStringLiteral("</xsl:template></xsl:stylesheet>");
    struct Case {
        const char *what;
        QString name;
        QString text;
        /// A folder of that name in each book keeps the page from being written.
        QString blockedPage;
    };
    const Case cases[] = {
        {"does not compile", QStringLiteral("qfx_broken.xsl"),
         head + QStringLiteral("<xsl:value-of select='nothing:here()'/>") + tail, QString()},
        {"stops its transformation", QStringLiteral("qfx_broken.xsl"),
         head + QStringLiteral("<xsl:message terminate='yes'>no</xsl:message>") + tail, QString()},
        {"makes a page that cannot be written", QStringLiteral("qfx_broken.xsl"),
         head + QStringLiteral("<html><body><p>x</p></body></html>") + tail,
         QStringLiteral("broken.htm")},
        {"would replace the search script", QStringLiteral("qfx_qframe_urls.js.xsl"),
         head + QStringLiteral("<p>x</p>") + tail, QString()},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString onShelf = dir.path() + QStringLiteral("/broken%1/").arg(++n);
        makeShelf(onShelf);
        const QStringList books = {
            addBook(QStringLiteral("A1 Start/B1 First/Books/Book One"), onShelf),
            addBook(QStringLiteral("A1 Start/B1 First/Books/Book Two"), onShelf)};
        test::writeFile(onShelf + c.name, c.text.toUtf8());
        for (const QString &book : books) {
            if (!c.blockedPage.isEmpty()) {
                ASSERT_TRUE(QDir().mkpath(book + c.blockedPage));
            }
        }
        reporter.messages.clear();
        const RegenerateShelfResult result = regenerate(nullptr, 2, onShelf);
        EXPECT_EQ(result.booksFailed, 2);
        for (const QString &book : books) {
            bool named = false;
            for (const QString &text : reporter.texts())
                named = named || (text.contains(c.name) && text.contains(book));
            EXPECT_TRUE(named) << book.toStdString() << "\n"
                               << reporter.texts().join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(RegenerateShelfTest, RefusalsOpenNoWindowAndWriteNothing)
{
    const QString book = addBook(QStringLiteral("A1 Start/B1 First/Books/Book One"));
    struct Case {
        const char *what;
        QString folder;
        bool answer;
        QString message;
    };
    const Case cases[] = {
        {"declined", shelf, false, QString()},
        {"empty folder", QString(), true, app.GetLangText(QStringLiteral("3131"))},
        {"web shelf", QStringLiteral("http://example.com/shelf"), true,
         app.GetLangText(QStringLiteral("3132"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reporter.messages.clear();
        reporter.answers = {c.answer};
        RecordingProgress progress;
        RegenerateShelfArgs args;
        args.folder = c.folder;
        args.name = QStringLiteral("Sample shelf");
        args.progress = &progress;
        EXPECT_FALSE(RegenerateShelf(app, args).ran);
        EXPECT_FALSE(progress.shown);
        EXPECT_EQ(reporter.texts().first(),
                  app.LangTexts.formatLangText(QStringLiteral("3130"), args.name));
        if (c.message.isEmpty())
            EXPECT_EQ(reporter.messages.size(), 1);
        else
            EXPECT_EQ(reporter.texts().last(), c.message);
    }
    EXPECT_FALSE(QFileInfo(book + QStringLiteral("slide01.htm")).exists());

    // A second long operation does not start while one runs.
    reporter.messages.clear();
    const auto running = app.cancel.begin();
    RecordingProgress progress;
    EXPECT_FALSE(regenerate(&progress).ran);
    EXPECT_FALSE(progress.shown);
    EXPECT_TRUE(reporter.contains(app.GetLangText(QStringLiteral("opbusy"))));
}

TEST_F(RegenerateShelfTest, ARepublishedBookReadsAsUpdatedTodayThoughItsUnchangedPagesStay)
{
    const QString book = addBook(QStringLiteral("A1 Start/B1 First/Books/Book One"));
    ASSERT_EQ(regenerate().booksDone, 1);
    // The book as it was published long ago.
    const QDateTime longAgo(QDate(2020, 1, 2), QTime(12, 0));
    const QString first = book + QStringLiteral("slide01.htm");
    const QString second = book + QStringLiteral("slide02.htm");
    for (const QString &page : {first, second}) {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << page.toStdString();
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    const QByteArray firstBytes = test::readFile(first);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &before), 0);

    const QDate dayBefore = QDate::currentDate();
    ASSERT_EQ(regenerate().booksDone, 1) << reporter.texts().join('\n').toStdString();
    clsLabLib library(app);
    library.setTopDir(shelf);
    library.LibName = QStringLiteral("Sample shelf");
    ASSERT_TRUE(library.MakeXMLTOC().files);
    const QDate dayAfter = QDate::currentDate();

    XmlDocument toc;
    ASSERT_TRUE(toc.load(shelf + QStringLiteral("qframetoc.xml")));
    const QString date = toc.selectElement(QStringLiteral("//qframe/ldate")).text();
    EXPECT_TRUE(date == ShelfDateText(dayBefore) || date == ShelfDateText(dayAfter))
        << date.toStdString();
    // The pages were not written again: the first is the same file with
    // the same bytes, and the others keep their time too.
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(test::readFile(first), firstBytes);
    EXPECT_EQ(QFileInfo(second).lastModified(), longAgo);
}

TEST_F(RegenerateShelfTest, HighresCopiesOnlyMissingPngPictures)
{
    const QString book = addBook(QStringLiteral("A1 Start/B1 First/Books/Book One"));
    test::writeFile(book + QStringLiteral("pic05.jpg"), "jpeg");
    test::writeFile(book + QStringLiteral("highres/pic02.png"), "kept");

    // Without the option nothing happens.
    ASSERT_TRUE(CopyHighresPictures(ShelfOptionsSnapshot(), shelf, book));
    EXPECT_EQ(FileSys::fileNames(book + QStringLiteral("highres")), QStringList{"pic02.png"});

    ASSERT_TRUE(SetShelfOption(shelf, QStringLiteral("saveHighRes"), QStringLiteral("True")));
    ASSERT_TRUE(CopyHighresPictures(ShelfOptionsSnapshot(), shelf, book));
    EXPECT_EQ(FileSys::fileNames(book + QStringLiteral("highres")),
              (QStringList{"pic01.png", "pic02.png", "pic03.png", "pic04.png"}));
    EXPECT_EQ(test::readFile(book + QStringLiteral("highres/pic02.png")), "kept");
    EXPECT_EQ(test::readFile(book + QStringLiteral("highres/pic01.png")),
              test::readFile(book + QStringLiteral("pic01.png")));

    ASSERT_TRUE(SetShelfOption(shelf, QStringLiteral("saveHighRes"), QStringLiteral("maybe")));
    EXPECT_FALSE(CopyHighresPictures(ShelfOptionsSnapshot(), shelf, book));
}

// A run killed between the swap of a page and the removal of the old one
// leaves the old page under the writers' hidden name in the shelf's own
// folder; the next run removes what ended processes left there before it
// writes, and keeps what is an author's.
TEST_F(RegenerateShelfTest, ARunRemovesWhatEndedRunsLeftInTheShelfFolder)
{
    const QString book = addBook(QStringLiteral("A1 Start/B1 First/Books/Book One"));
    const QString ended = QString::number(test::endedProcessId());
    const QStringList leftovers = {QStringLiteral(".qfm-%1-index.htm.Ab12Cd").arg(ended),
                                   QStringLiteral(".qfm-removed-%1-1-toc_1.htm").arg(ended)};
    // The test's runner runs throughout: an author's file of a like name.
    const QString authors = QStringLiteral(".qfm-%1-notes.backup").arg(::getppid());
    for (const QString &name : leftovers + QStringList{authors})
        test::writeFile(shelf + name, "left");

    ASSERT_TRUE(regenerate().ran);
    EXPECT_TRUE(published(book));
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(shelf + name)) << name.toStdString();
    EXPECT_EQ(test::readFile(shelf + authors), "left");
}

/// Where each file below `folder` lies on disk and when it was last
/// written: a file written again, even with the same bytes, differs.
QMap<QString, QString> fileStamps(const QString &folder)
{
    QMap<QString, QString> stamps;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0) << file.toStdString();
        stamps.insert(file.mid(folder.size()), QStringLiteral("%1 %2.%3")
                                                   .arg(info.st_ino)
                                                   .arg(info.st_mtim.tv_sec)
                                                   .arg(info.st_mtim.tv_nsec));
    }
    return stamps;
}

TEST_F(RegenerateShelfTest, AFinalCopyTakesNoLockAlongAndKeepsTheFilesThatDidNotChange)
{
    const QString book = addBook(QStringLiteral("A1 Start/B1 First/Books/Book Final"));
    const QString final = book + QStringLiteral("final/");
    ASSERT_TRUE(QDir().mkpath(final));
    // A file of a writer that still runs (an author's, by its name) stays
    // in the book and reaches no copy.
    const QString writers = QStringLiteral(".qfm-%1-notes.backup").arg(::getppid());
    test::writeFile(book + writers, "notes");
    RegenerateShelfResult result = regenerate();
    ASSERT_EQ(result.booksDone, 1);
    ASSERT_EQ(result.booksFailed, 0) << reporter.texts().join('\n').toStdString();
    ASSERT_TRUE(published(final));
    // The run held the book's lock while it copied the book: the copy has
    // none, and once the run is over nothing holds the book (rename,
    // delete and the book's options ask so of the book and of its shelf).
    EXPECT_FALSE(QFileInfo::exists(final + BookLock::fileName()));
    EXPECT_FALSE(QFileInfo::exists(book + BookLock::fileName()));
    EXPECT_TRUE(QFileInfo::exists(book + writers));
    EXPECT_FALSE(QFileInfo::exists(final + writers));
    EXPECT_TRUE(BookLock::checkNoEditor(book));
    EXPECT_TRUE(BookLock::checkNoEditor(shelf));
    BookLock editor;
    EXPECT_TRUE(editor.lock(book));
    editor.unlock();

    // A second run over the same book writes none of the copy's files
    // again; the page the contents date the book by only gets the time of
    // the run.
    const QMap<QString, QString> before = fileStamps(final);
    result = regenerate();
    ASSERT_EQ(result.booksFailed, 0) << reporter.texts().join('\n').toStdString();
    const QMap<QString, QString> after = fileStamps(final);
    EXPECT_EQ(after.keys(), before.keys());
    const auto inode = [](const QString &stamp) { return stamp.section(QLatin1Char(' '), 0, 0); };
    for (auto file = before.cbegin(); file != before.cend(); ++file) {
        if (file.key() == BookDatePage())
            EXPECT_EQ(inode(after.value(file.key())), inode(file.value()));
        else
            EXPECT_EQ(after.value(file.key()), file.value()) << file.key().toStdString();
    }
}

} // namespace
} // namespace qfm
