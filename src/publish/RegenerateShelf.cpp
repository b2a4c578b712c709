#include "publish/RegenerateShelf.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/BookLock.h"
#include "core/Procedures.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"
#include "publish/BookPdf.h"
#include "publish/BookRunner.h"
#include "publish/IProgressWindow.h"
#include "publish/PublishBook.h"
#include "publish/ShelfOptions.h"
#include "publish/XSLTTransform.h"

#include "platform/xslt/XsltTransform.h"
#include "publish/CopyTemplateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace qfm {

namespace {

using Kind = MessageReporter::Kind;

const QString kBookFile = QStringLiteral("qframe.xml");

bool isSupportFolder(const QString &name)
{
    return name.startsWith(QLatin1Char('_'));
}

void collectBooks(const QString &folder, int depth, int bookDepth, QStringList &books)
{
    for (const QString &name : FileSys::subfolderNames(folder)) {
        if (isSupportFolder(name))
            continue;
        const QString path = FileSys::join(folder, name);
        if (depth < bookDepth) {
            collectBooks(path, depth + 1, bookDepth, books);
        } else if (QFileInfo(FileSys::resolveName(path, kBookFile)).isFile()) {
            books.append(path);
        }
    }
}

/// The same folder, whatever the spelling of the path.
bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

/// One book of the run. The main thread sets it up and takes its results
/// in the order of the walk; in between, one worker thread publishes it.
/// The book works on its own copy of the program state, so that the books
/// on different threads share nothing they change.
struct BookJob : BookTask {
    explicit BookJob(std::function<void(BookJob &)> publish) : m_publish(std::move(publish)) {}
    void work() override { m_publish(*this); }

    QString folder;
    /// The shelf that holds it.
    QString shelf;
    /// Its place is checked, its lock held and its fields set.
    bool placed = false;
    /// Held from the book's first step until it is written, its PDF
    /// included: an editor must neither hold it nor open it meanwhile.
    BookLock lock;
    AppState app;
    BookMessages messages;
    std::unique_ptr<clsLab> book;
    /// The main thread's steps went well; the worker's step runs.
    bool prepared = false;
    /// The worker read the book file.
    bool read = false;
    bool ok = false;

private:
    std::function<void(BookJob &)> m_publish;
};

/// One regeneration run.
class Regeneration {
public:
    Regeneration(AppState &app, const RegenerateShelfArgs &args) : m_app(app), m_args(args) {}

    RegenerateShelfResult run();

private:
    std::unique_ptr<BookJob> prepareBook(const QString &folder);
    bool placeBook(BookJob &job);
    void publishBook(BookJob &job);
    bool finishBook(BookJob &job);
    QString shelfOf(const QString &folder) const;
    /// Each book gets its PDF on its thread, put in place with its pages.
    bool makesBookPdfs() const { return m_makePdfs && m_args.makeBookPdf; }
    void giveTemplates(const QString &shelf);
    void step();

    AppState &m_app;
    const RegenerateShelfArgs &m_args;
    IProgressWindow *m_progress = nullptr;
    /// The run's books get their PDFs (the caller's choice, or the shelf's
    /// option), and their pages link them.
    bool m_makePdfs = false;
    TemplateCache m_templates;
    QStringList m_shelvesGiven;
};

RegenerateShelfResult Regeneration::run()
{
    RegenerateShelfResult result;
    m_progress = m_args.progress;
    const QString &folder = m_args.folder;

    // Before the question, as the caption tells whether PDFs are made.
    // A text that is no truth value leaves the choice as the caller made it.
    m_makePdfs = m_args.makePdfs ||
                 GetShelfOption(folder, QStringLiteral("bookPDFs")).toBool().value_or(false);

    if (!m_app.reporter->askYesNo(m_app.LangTexts.formatLangText(QStringLiteral("3130"), m_args.name)))
        return result;
    if (folder.trimmed().isEmpty()) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("3131")), Kind::Warning);
        return result;
    }
    if (isWebAddress(folder.trimmed())) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("3132")), Kind::Warning);
        return result;
    }
    if (!QFileInfo(folder).isDir()) {
        m_app.reporter->show(QStringLiteral("Error in Convert: ") +
                                 QStringLiteral("The bookshelf folder %1 does not exist.").arg(folder),
                             Kind::Error);
        return result;
    }
    const auto operation = m_app.cancel.begin();
    if (!operation) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("opbusy")), Kind::Warning);
        return result;
    }
    result.ran = true;
    result.madePdfs = m_makePdfs;

    if (m_progress) {
        QString caption = m_app.GetLangText(QStringLiteral("3133"));
        if (m_makePdfs)
            caption += QStringLiteral(" + PDF");
        m_progress->showProgress(caption);
        m_progress->setStatus(m_app.GetLangText(QStringLiteral("3134")));
    }
    // A folder that is a shelf itself: its templates compile while its
    // books are looked for.
    XsltTransform::initialise();
    if (m_args.bookDepth <= 4)
        giveTemplates(folder);
    const QStringList books = ShelfBookFolders(folder, m_args.bookDepth);
    // With nothing to count the bar keeps the range it had.
    if (m_progress && !books.isEmpty())
        m_progress->setMaximum(int(books.size()));

    // Books are independent of one another, so several are published at
    // once; the runner ends them here in the order of the walk.
    BookRunner runner(m_app.cancel, m_args.threads);
    runner.run(
        books.size(),
        [this, &books](qsizetype index) {
            std::unique_ptr<BookJob> job = prepareBook(books.at(index));
            job->needsWorker = job->prepared;
            return job;
        },
        [this, &result](BookTask &task) {
            auto &job = static_cast<BookJob &>(task);
            if (job.read || job.changedAtStart)
                ++result.booksChanged;
            if (finishBook(job))
                ++result.booksDone;
            else
                ++result.booksFailed;
            return true;
        },
        // The window follows the books as they end, not in the order of
        // the walk: a long first book would hold it at "counting" while
        // the books after it are done.
        [this, &books](qsizetype index) {
            if (!m_progress)
                return;
            m_progress->setStatus(m_app.GetLangText(QStringLiteral("3135")) + QLatin1Char(' ') +
                                  FileSys::lastComponent(books.at(index)));
            step();
        });
    const bool cancelled = m_app.cancel.CancelFlag();
    // The window says what it does while the contents are made, with OK not
    // yet there: a click on it would wait for them. A Cancel is answered at
    // once: the books it left changed are the caller's to put in the
    // contents, without holding the window.
    if (m_args.makeContents && !cancelled) {
        if (m_progress)
            m_progress->setStatus(m_app.GetLangText(QStringLiteral("rgtoc")));
        m_args.makeContents();
    }
    if (cancelled) {
        result.cancelled = true;
        // The books done are the user's to know: any of those under way
        // may have ended, in any order. The window stays until OK.
        if (m_progress) {
            m_progress->setStatus(m_app.LangTexts.formatLangText(QStringLiteral("rgcncl"),
                                                                 QString::number(result.booksDone),
                                                                 QString::number(books.size())));
            m_progress->finish();
        }
        return result;
    }

    if (m_progress) {
        QString text = m_app.GetLangText(QStringLiteral("3136"));
        if (result.booksFailed > 0)
            text = m_app.LangTexts.formatLangText(QStringLiteral("rgfail"),
                                                  QString::number(result.booksFailed));
        m_progress->setStatus(text);
        m_progress->finish();
    }
    return result;
}

void Regeneration::step()
{
    if (m_progress && m_progress->value() < m_progress->maximum())
        m_progress->setValue(m_progress->value() + 1);
}

/// Gives a shelf its templates, once a run, and begins to compile them.
/// What an ended run left in the shelf's own folder goes first.
void Regeneration::giveTemplates(const QString &shelf)
{
    m_shelvesGiven.append(shelf);
    FileSys::removeLeftovers(shelf);
    (void)CopyTemplateFiles(m_app, shelf);
    m_templates.prepareInBackground(m_app, shelf, QStringLiteral("qfx_"));
}

/// The shelf that holds the book: the run's folder, or for a template
/// library (books a level deeper) the template's folder below it. Below
/// its shelf a book may itself be called "final".
QString Regeneration::shelfOf(const QString &folder) const
{
    QString shelf = m_args.folder;
    const QStringList below =
        FileSys::components(folder).mid(FileSys::components(m_args.folder).size());
    for (qsizetype level = 0; level < m_args.bookDepth - 4 && level < below.size(); ++level)
        shelf = FileSys::join(shelf, below.at(level));
    return shelf;
}

/// The book's steps that stay on the main thread: the shelf's templates,
/// and when pictures are made again the book's place and pictures (which
/// spread over the cores themselves and keep the window answering).
std::unique_ptr<BookJob> Regeneration::prepareBook(const QString &folder)
{
    auto job = std::make_unique<BookJob>([this](BookJob &book) { publishBook(book); });
    job->folder = folder;
    static_cast<BookState &>(job->app) = m_app;
    job->app.MakePDFs = m_makePdfs;
    job->app.reporter = &job->messages;
    job->app.runCancel = &m_app.cancel;
    job->book = std::make_unique<clsLab>(job->app, &m_templates.options());
    clsLab &book = *job->book;

    // A shelf gets its templates once, here, rather than from the first
    // books at the same time, and before its options are first asked for:
    // they may come with the templates. A failure is the books' to report.
    job->shelf = shelfOf(folder);
    if (!m_shelvesGiven.contains(job->shelf))
        giveTemplates(job->shelf);
    if (m_app.RegenPictures) {
        if (!placeBook(*job))
            return job;
        // From its first picture on the book has changed: a Cancel stops
        // its pictures at the next one, and the book still ends whole, its
        // pages made for the pictures it has, and is reported.
        job->changedAtStart = true;
        const Status pictures = book.regenResizePics(
            {[this](int, int) {
                 yieldInLongOperation();
                 return !m_app.cancel.CancelFlag();
             },
             waitInLongOperation, [&cancel = m_app.cancel] { return cancel.CancelFlag(); }});
        // The picture limits it set stay with the program, as they would
        // one book at a time.
        m_app.VidDisplay.maxWidth = job->app.VidDisplay.maxWidth;
        if (!pictures) {
            job->messages.show(QStringLiteral("Error in Convert: ") + pictures.message(),
                               Kind::Error);
            return job;
        }
    }
    // Nothing of the worker's may reach the windows.
    job->app.MainForm = nullptr;
    job->prepared = true;
    return job;
}

/// The book's place: in its shelf, held against editors, its folder
/// fields from its folder. On the worker unless pictures are made first:
/// the checks read the disk and the lock creates a file in the book
/// folder, which the main thread must not wait for book after book. False
/// when the book cannot be published; its failure has been kept.
bool Regeneration::placeBook(BookJob &job)
{
    const auto failed = [&job](const Status &status) {
        job.messages.show(QStringLiteral("Error in Convert: ") + status.message(), Kind::Error);
        return false;
    };
    // A link within the shelf is a book of the shelf; one out of it is not
    // written through.
    if (Status inside = FileSys::bookFolderInShelf(job.folder, job.shelf); !inside)
        return failed(inside);
    if (Status locked = job.lock.lock(job.folder); !locked)
        return failed(locked);
    QString path = job.folder;
    if (!job.book->SetLabelsByTag(path, job.shelf))
        return false;
    // Only "Books" and "Labs" format folders name the book's folder again;
    // anything else would be published somewhere else.
    if (!sameFolder(job.book->labPath(), job.folder))
        return failed(
            Status::failure(QStringLiteral("%1 lies in a format folder other than Books or Labs.")
                                .arg(job.folder)));
    job.placed = true;
    return true;
}

/// The book's steps on a worker thread: everything that writes the book.
void Regeneration::publishBook(BookJob &job)
{
    AppState &app = job.app;
    clsLab &book = *job.book;
    if (!job.placed && !placeBook(job))
        return;
    // A book file that does not read is never written over with an empty
    // book; its message has been kept.
    if (!book.ReadLab())
        return;
    job.read = true;
    const auto stopRequested = [&job] { return job.stopRequested(); };
    // The PDF is made first, into a file of its own, and goes in place with
    // the pages that link it: a Cancel during its render, the longest step
    // of a long book, leaves the book as it was, and no page ever links a
    // PDF the book does not have.
    std::optional<FileSys::PendingFile> pdf;
    bool pdfWritten = false;
    // A book whose pictures were made again ends whole, but its PDF stops
    // at a Cancel all the same: the book keeps the PDF it had.
    std::atomic<bool> pdfStopped{false};
    const auto pdfStop = [&job, &pdfStopped] {
        if (!job.runStopped())
            return false;
        pdfStopped = true;
        return true;
    };
    if (makesBookPdfs()) {
        pdf.emplace(BookPdfPath(book));
        pdfWritten = m_args.makeBookPdf(app, book, *pdf, pdfStop).ok();
        if (job.stopRequested()) {
            job.abandoned = true;
            return;
        }
        if (pdfStopped) {
            pdfWritten = false;
            pdf.reset();
        }
        app.MakePDFs = pdfWritten || (pdfStopped && QFileInfo(BookPdfPath(book)).isFile());
    }
    // A Cancel leaves the book as it was, unless its pages are being
    // written; its final copy, made from its pages, is then made too.
    PageStop stop{stopRequested};
    // The PDF goes in place once the book no longer stops, before the
    // pages that link it: a crash in between leaves a PDF that nothing
    // links yet. A PDF that cannot go in place keeps the pages out.
    bool pdfPlaced = false;
    const auto placePdf = [&]() -> Status {
        if (!pdf || !pdfWritten)
            return Status::success();
        const Status placed = pdf->moveIntoPlace();
        if (!placed)
            job.messages.show(placed.message(), Kind::Error);
        pdfPlaced = placed.ok();
        return placed;
    };
    // What the book's run made, its final copy's run makes itself.
    QStringList made;
    bool ok = WriteLab2(app, book, &m_templates, &stop, &made, placePdf).ok();
    if (stop.stopped) {
        job.abandoned = true;
        return;
    }
    if (pdf)
        ok = pdfPlaced && ok;
    if (QFileInfo(FileSys::resolveName(job.folder, QStringLiteral("final"))).isDir()) {
        if (CopyFinal(app, book, made)) {
            book.Version = QStringLiteral("final");
            ok = WriteLab2(app, book, &m_templates).ok() && ok;
        } else {
            ok = false;
        }
    }
    if (const Status copied =
            CopyHighresPictures(m_templates.options(), book.TopDir, book.labPath());
        !copied) {
        job.messages.show(QStringLiteral("Error in Convert: ") + copied.message(), Kind::Error);
        ok = false;
    }
    job.ok = ok;
    // The book is done: it is let go here, on the thread that read it,
    // which frees its memory at once. The main thread would wait on this
    // thread's allocator for it, book after book, while the other books
    // wait for the main thread.
    job.book.reset();
    job.lock.unlock();
}

/// The book's end on the main thread, in the order of the walk: what its
/// work showed.
bool Regeneration::finishBook(BookJob &job)
{
    // A book whose work reported an error (a picture it could not read,
    // say) is not counted done, though its pages were written.
    const bool reportedAnError = job.messages.reportsAnError();
    job.messages.replay(*m_app.reporter);
    if (!job.thrown().isEmpty()) {
        m_app.reporter->show(QStringLiteral("Error in Convert: %1: %2").arg(job.folder, job.thrown()),
                             Kind::Error);
        return false;
    }
    return job.prepared && job.read && job.ok && !reportedAnError;
}

} // namespace

QStringList ShelfBookFolders(const QString &shelf, int bookDepth)
{
    QStringList books;
    if (!shelf.isEmpty() && QFileInfo(shelf).isDir())
        collectBooks(shelf, 1, bookDepth, books);
    // A folder the walk reaches twice (through a symbolic link) is one book:
    // published twice at once, its pages would mix two publishes. It is
    // published where it really lies: its names come from its path, and
    // under a link's path its book file and pages would take the link's.
    const QDir realShelf(QFileInfo(shelf).canonicalFilePath());
    const QDir walked(shelf);
    struct Place {
        QString canonical;
        /// Reached under its own path, through no link.
        bool real = false;
    };
    std::vector<Place> places;
    places.reserve(std::size_t(books.size()));
    QSet<QString> reallyHere;
    for (const QString &book : std::as_const(books)) {
        Place place;
        place.canonical = QFileInfo(book).canonicalFilePath();
        place.real = place.canonical == realShelf.filePath(walked.relativeFilePath(book));
        if (place.real)
            reallyHere.insert(place.canonical);
        places.push_back(std::move(place));
    }
    QStringList kept;
    QSet<QString> seen;
    for (qsizetype index = 0; index < books.size(); ++index) {
        const Place &place = places[std::size_t(index)];
        if (seen.contains(place.canonical) || (!place.real && reallyHere.contains(place.canonical)))
            continue;
        seen.insert(place.canonical);
        kept.append(books.at(index));
    }
    return kept;
}

RegenerateShelfResult RegenerateShelf(AppState &app, const RegenerateShelfArgs &args)
{
    return Regeneration(app, args).run();
}

Status CopyHighresPictures(const IShelfOptions &options, const QString &shelfFolder,
                           const QString &bookFolder)
{
    const ShelfOptionValue option = options.value(shelfFolder, QStringLiteral("saveHighRes"));
    const std::optional<bool> keep = option.toBool();
    if (!keep)
        return Status::failure(QStringLiteral("The bookshelf option saveHighRes holds \"%1\", which "
                                              "is neither a truth value nor a number.")
                                   .arg(option.toText()));
    if (!*keep)
        return Status::success();
    QString highres;
    if (Status made = FileSys::folderForWriting(
            bookFolder,
            FileSys::lastComponent(FileSys::resolveName(bookFolder, QStringLiteral("highres"))),
            highres);
        !made)
        return made;
    for (const QString &name : FileSys::fileNames(bookFolder)) {
        if (!name.contains(QLatin1String(".png")))
            continue;
        const QString target = FileSys::join(highres, name);
        if (FileSys::existsIgnoringCase(target))
            continue;
        if (Status copied = FileSys::copyFile(FileSys::join(bookFolder, name), target, false);
            !copied)
            return copied;
    }
    return Status::success();
}

} // namespace qfm
