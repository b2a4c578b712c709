#include "publish/RegenerateShelf.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/FileSys.h"
#include "publish/IProgressWindow.h"
#include "publish/PublishBook.h"
#include "publish/ShelfOptions.h"
#include "publish/ShelfOptionsReader.h"
#include "publish/XSLTTransform.h"

#include "platform/xslt/XsltTransform.h"
#include "publish/CopyTemplateFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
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

/// Keeps what a book's work shows, to be shown on the main thread when the
/// book's turn comes. Questions are never asked there; they get No.
class BookMessages : public MessageReporter {
public:
    void show(const QString &text, Kind kind) override { messages.append({text, kind}); }
    bool askOkCancel(const QString &) override { return false; }
    bool askYesNo(const QString &) override { return false; }

    QList<QPair<QString, Kind>> messages;
};

/// The program state a book's work reads, copied for a book on another
/// thread: everything but the configuration file, which publishing never
/// touches (and which is no value to copy).
void copyBookState(const AppState &from, AppState &to)
{
    to.AppTitle = from.AppTitle;
    to.AppName = from.AppName;
    to.ConfigFileName = from.ConfigFileName;
    to.LibraryFolderName = from.LibraryFolderName;
    to.ShelfFilesFolderName = from.ShelfFilesFolderName;
    to.ProgramFolder = from.ProgramFolder;
    to.ShelfFilesPath = from.ShelfFilesPath;
    to.MainShelfName = from.MainShelfName;
    to.PageView = from.PageView;
    to.MainForm = from.MainForm;
    to.reporter = from.reporter;
    to.Bookshelves = from.Bookshelves;
    to.LangTexts = from.LangTexts;
    to.CopyrightTexts = from.CopyrightTexts;
    to.VidDisplay = from.VidDisplay;
    to.sed = from.sed;
    to.settings = from.settings;
    to.cancel = from.cancel;
    to.IsOnline = from.IsOnline;
    to.RegenPictures = from.RegenPictures;
    to.MakePDFs = from.MakePDFs;
    to.OptSnapNext = from.OptSnapNext;
    to.OptTop = from.OptTop;
    to.OptArea = from.OptArea;
    to.NavMode = from.NavMode;
    to.SlidePageCount = from.SlidePageCount;
    to.NumArrowDir = from.NumArrowDir;
    to.RotateArrow = from.RotateArrow;
    to.ArrowColor = from.ArrowColor;
    to.ArrowLeft = from.ArrowLeft;
    to.ArrowTop = from.ArrowTop;
}

/// One book of the run. The main thread sets it up and takes its results
/// in the order of the walk; in between, one worker thread publishes it.
/// The book works on its own copy of the program state, so that the books
/// on different threads share nothing they change.
struct BookJob {
    QString folder;
    AppState app;
    BookMessages messages;
    std::unique_ptr<clsLab> book;
    /// The main thread's steps went well; the worker's step runs.
    bool prepared = false;
    /// The worker read the book file.
    bool read = false;
    bool ok = false;
};

/// Worker threads that publish the books handed to them. The queue and
/// the finished flags are guarded by one mutex; a job belongs to its
/// worker from the moment it is taken until it is marked finished.
class BookWorkers {
public:
    BookWorkers(int count, std::function<void(BookJob &)> work) : m_work(std::move(work))
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { serve(); });
    }

    ~BookWorkers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    BookWorkers(const BookWorkers &) = delete;
    BookWorkers &operator=(const BookWorkers &) = delete;

    void submit(BookJob *job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(job);
        }
        m_wake.notify_one();
    }

    /// A job that never reaches a worker counts as finished at once.
    void markFinished(BookJob *job)
    {
        const std::lock_guard lock(m_mutex);
        m_finished.insert(job);
    }

    /// Waits up to `timeout` for the job; true when it is finished.
    bool waitFor(BookJob *job, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_done.wait_for(lock, timeout, [&] { return m_finished.contains(job); });
    }

    void forget(BookJob *job)
    {
        const std::lock_guard lock(m_mutex);
        m_finished.erase(job);
    }

private:
    void serve()
    {
        for (;;) {
            BookJob *job = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                job = m_queue.front();
                m_queue.pop_front();
            }
            m_work(*job);
            {
                const std::lock_guard lock(m_mutex);
                m_finished.insert(job);
            }
            m_done.notify_all();
        }
    }

    std::function<void(BookJob &)> m_work;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<BookJob *> m_queue;
    std::set<BookJob *> m_finished;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

/// One regeneration run.
class Regeneration {
public:
    Regeneration(AppState &app, const RegenerateShelfArgs &args) : m_app(app), m_args(args) {}

    RegenerateShelfResult run();

private:
    std::unique_ptr<BookJob> prepareBook(const QString &folder);
    void publishBook(BookJob &job);
    bool finishBook(BookJob &job);
    QString shelfOf(const QString &folder) const;
    void step();

    AppState &m_app;
    const RegenerateShelfArgs &m_args;
    IProgressWindow *m_progress = nullptr;
    TemplateCache m_templates;
    QStringList m_shelvesGiven;
};

RegenerateShelfResult Regeneration::run()
{
    RegenerateShelfResult result;
    m_progress = m_args.progress;
    const QString &folder = m_args.folder;

    // Before the question, as the caption tells whether PDFs are made.
    // A text that is no truth value leaves the flag as the caller set it.
    if (GetShelfOption(folder, QStringLiteral("bookPDFs")).toBool().value_or(false))
        m_app.MakePDFs = true;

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

    if (m_progress) {
        QString caption = m_app.GetLangText(QStringLiteral("3133"));
        if (m_app.MakePDFs)
            caption += QStringLiteral(" + PDF");
        m_progress->showProgress(caption);
        m_progress->setStatus(m_app.GetLangText(QStringLiteral("3134")));
    }
    const QStringList books = ShelfBookFolders(folder, m_args.bookDepth);
    // With nothing to count the bar keeps the range it had.
    if (m_progress && !books.isEmpty())
        m_progress->setMaximum(int(books.size()));

    // Books are independent of one another, so several are published at
    // once; they are finished here one by one in the order of the walk, so
    // that messages, the bar and a cancel come as they would one at a
    // time. A cancel stops handing out books; those already being worked
    // on are finished whole.
    XsltTransform::initialise();
    const int threads = std::max(
        1, m_args.threads > 0 ? m_args.threads : QThread::idealThreadCount());
    const qsizetype inFlight = 2 * threads - 1;
    std::vector<std::unique_ptr<BookJob>> jobs(std::size_t(books.size()));
    BookWorkers workers(std::min<int>(threads, int(books.size())),
                        [this](BookJob &job) { publishBook(job); });
    qsizetype handedOut = 0;
    bool cancelled = false;
    for (qsizetype next = 0; next < handedOut || (!cancelled && next < books.size()); ++next) {
        while (!cancelled && handedOut < books.size() && handedOut - next < inFlight) {
            std::unique_ptr<BookJob> &job = jobs[std::size_t(handedOut)];
            job = prepareBook(books.at(handedOut));
            if (job->prepared)
                workers.submit(job.get());
            else
                workers.markFinished(job.get());
            ++handedOut;
        }
        BookJob *job = jobs[std::size_t(next)].get();
        if (m_progress)
            m_progress->setStatus(m_app.GetLangText(QStringLiteral("3135")) + QLatin1Char(' ') +
                                  FileSys::lastComponent(job->folder));
        // The progress window's Cancel stays clickable while the book is
        // worked on.
        while (!workers.waitFor(job, std::chrono::milliseconds(20)))
            QCoreApplication::processEvents();
        workers.forget(job);
        if (finishBook(*job))
            ++result.booksDone;
        else
            ++result.booksFailed;
        jobs[std::size_t(next)].reset();
        step();
        QCoreApplication::processEvents();
        if (m_app.cancel.CancelFlag())
            cancelled = true;
    }
    if (cancelled) {
        result.cancelled = true;
        if (m_progress)
            m_progress->closeProgress();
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

/// The book's steps that stay on the main thread: its folder fields, and
/// its pictures when they are made again (which spread over the cores
/// themselves and keep the window answering).
std::unique_ptr<BookJob> Regeneration::prepareBook(const QString &folder)
{
    auto job = std::make_unique<BookJob>();
    job->folder = folder;
    copyBookState(m_app, job->app);
    job->app.reporter = &job->messages;
    job->book = std::make_unique<clsLab>(job->app, &m_templates.options());
    clsLab &book = *job->book;
    const auto failed = [&job](const Status &status) -> std::unique_ptr<BookJob> {
        job->messages.show(QStringLiteral("Error in Convert: ") + status.message(), Kind::Error);
        return std::move(job);
    };

    const QString shelf = shelfOf(folder);
    QString path = folder;
    if (!book.SetLabelsByTag(path, shelf))
        return job;
    // Only "Books" and "Labs" format folders name the book's folder again;
    // anything else would be published somewhere else.
    if (!sameFolder(book.labPath(), folder))
        return failed(Status::failure(
            QStringLiteral("%1 lies in a format folder other than Books or Labs.").arg(folder)));
    if (m_app.RegenPictures) {
        const Status pictures = book.regenResizePics();
        // The picture limits it set stay with the program, as they would
        // one book at a time.
        m_app.VidDisplay.maxWidth = job->app.VidDisplay.maxWidth;
        if (!pictures)
            return failed(pictures);
    }
    // A shelf gets its templates once, here, rather than from the first
    // books at the same time; a failure is the books' to report.
    if (!m_shelvesGiven.contains(book.TopDir)) {
        m_shelvesGiven.append(book.TopDir);
        (void)CopyTemplateFiles(m_app, book.TopDir);
    }
    // Nothing of the worker's may reach the windows.
    job->app.MainForm = nullptr;
    job->prepared = true;
    return job;
}

/// The book's steps on a worker thread: everything that writes the book.
void Regeneration::publishBook(BookJob &job)
{
    AppState &app = job.app;
    clsLab &book = *job.book;
    // A book file that does not read is never written over with an empty
    // book; its message has been kept.
    if (!book.ReadLab())
        return;
    job.read = true;
    bool ok = WriteLab2(app, book, &m_templates).ok();
    if (QFileInfo(FileSys::resolveName(job.folder, QStringLiteral("final"))).isDir()) {
        if (CopyFinal(app, book)) {
            book.Version = QStringLiteral("final");
            ok = WriteLab2(app, book, &m_templates).ok() && ok;
        } else {
            ok = false;
        }
    }
    if (const Status copied =
            CopyHighresPictures(book.TopDir, book.labPath(), &m_templates.options());
        !copied) {
        job.messages.show(QStringLiteral("Error in Convert: ") + copied.message(), Kind::Error);
        ok = false;
    }
    job.ok = ok;
}

/// The book's end on the main thread, in the order of the walk: what its
/// work showed, and its PDF.
bool Regeneration::finishBook(BookJob &job)
{
    for (const auto &[text, kind] : std::as_const(job.messages.messages))
        m_app.reporter->show(text, kind);
    if (!job.prepared || !job.read)
        return false;
    // The worker is done with the book: from here it shows what it has to
    // say itself.
    job.app.reporter = m_app.reporter;
    job.app.MainForm = m_app.MainForm;
    bool ok = job.ok;
    if (m_app.MakePDFs && m_args.makeBookPdf)
        ok = m_args.makeBookPdf(*job.book).ok() && ok;
    return ok;
}

} // namespace

QStringList ShelfBookFolders(const QString &shelf, int bookDepth)
{
    QStringList books;
    if (!shelf.isEmpty() && QFileInfo(shelf).isDir())
        collectBooks(shelf, 1, bookDepth, books);
    return books;
}

RegenerateShelfResult RegenerateShelf(AppState &app, const RegenerateShelfArgs &args)
{
    return Regeneration(app, args).run();
}

Status CopyHighresPictures(const QString &shelfFolder, const QString &bookFolder,
                           const ShelfOptionsSnapshot *options)
{
    const ShelfOptionValue option =
        options ? options->value(shelfFolder, QStringLiteral("saveHighRes"))
                : GetShelfOption(shelfFolder, QStringLiteral("saveHighRes"));
    const std::optional<bool> keep = option.toBool();
    if (!keep)
        return Status::failure(QStringLiteral("The bookshelf option saveHighRes holds \"%1\", which "
                                              "is neither a truth value nor a number.")
                                   .arg(option.toText()));
    if (!*keep)
        return Status::success();
    QString highres = FileSys::resolveName(bookFolder, QStringLiteral("highres"));
    if (Status made = EnsureFolder(highres); !made)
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
