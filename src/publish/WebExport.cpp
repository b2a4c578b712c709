#include "publish/WebExport.h"

#include "book/PictureFiles.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"
#include "platform/text/CharsetConverter.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xslt/XsltTransform.h"
#include "publish/BookRunner.h"
#include "publish/CopyTemplateFiles.h"
#include "publish/IProgressWindow.h"
#include "publish/PageText.h"
#include "publish/ShelfContents.h"
#include "publish/ShelfOptions.h"
#include "publish/SupportFiles.h"
#include "publish/XSLTTransform.h"
#include "publish/clsLabLib.h"

#include <QDateTime>
#include <QHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>
#include <memory>
#include <optional>

namespace qfm {

namespace {

using Kind = MessageReporter::Kind;

const QString kBookFile = QStringLiteral("qframe.xml");

QString aliasOf(QString name)
{
    return clsLab::StripOrderPrefix(name);
}

QString escapedAttribute(const QString &value)
{
    return value.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

QString siteAddress(const AppState &app)
{
    return app.settings.siteURL.isEmpty() ? defaultSiteURL() : app.settings.siteURL;
}

QString bookCreditLine(const AppState &app)
{
    if (!app.settings.QFMNoticeFlag)
        return QStringLiteral("<div class='cp'></div>");
    const QString site = escapedAttribute(siteAddress(app));
    return QStringLiteral("<div class='cp'>Created with <a class='cpa' href='") + site +
           QStringLiteral("' target='_top'>") + app.AppName.toHtmlEscaped() +
           QStringLiteral("</a> &#160; <a class='cpa' href='") + site +
           QStringLiteral("/notice.htm' target='_top'>Additional Trademark and Copyright "
                          "Information</a></div>");
}

QString contentsCreditLine(const AppState &app)
{
    if (!app.settings.QFMNoticeFlag)
        return QStringLiteral("<div class='cp'></div>");
    return QStringLiteral("<div class='cp' style='margin-left'>Created with<br/><a class='cpa' "
                          "href='") +
           escapedAttribute(siteAddress(app)) + QStringLiteral("' target='_top'>") +
           app.AppName.toHtmlEscaped() + QStringLiteral("</a></div>");
}

/// A slide page of a book: "slide" and a page number of two digits or
/// more. Contents, slide-show and left-over pages do not count.
bool isSlidePage(const QString &name)
{
    static const QRegularExpression slide(QStringLiteral("^slide\\d{2,}\\.htm$"));
    return slide.match(name).hasMatch();
}

/// A page the export copies as it is: any name with ".htm" in it.
bool isPageName(const QString &name)
{
    return name.contains(QLatin1String(".htm"));
}

/// The book's file is due in the export when the export has none or an
/// older one.
bool isDue(const QString &source, const QString &copy)
{
    const QFileInfo target(copy);
    return !target.exists() || QFileInfo(source).lastModified() > target.lastModified();
}

/// What the export copies from the shelf: a file or folder itself, never a
/// symbolic link, which may lead anywhere (a shelf may come from anyone),
/// nor a file of the program's writers, which is never content, whether
/// the run that made it ended or still runs.
bool isOwnEntry(const QString &path)
{
    return !QFileInfo(path).isSymLink() && !FileSys::isWriterName(FileSys::lastComponent(path));
}

/// The video files of the book's own pages (provider "file"), by the
/// names the pages give them.
QStringList videoFilesOf(const QList<XmlElement> &pages)
{
    QStringList names;
    for (const XmlElement &page : pages) {
        const XmlElement picture = page.firstChildElement(QStringLiteral("picture"));
        const QString name = picture.attribute(QStringLiteral("vid"));
        if (picture.attribute(QStringLiteral("provider")) == QLatin1String("file") &&
            !name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

class WebExportRun {
public:
    WebExportRun(AppState &app, const WebExportArgs &args, bool shortUrls)
        : m_app(app), m_args(args), m_short(shortUrls), m_progress(args.progress),
          m_makePdfs(app.MakePDFs)
    {
    }

    WebExportResult run();

private:
    /// One stop of the walk in its order: a book and the `format` element
    /// its entry goes into, or a level of the tree that cannot be exported,
    /// which ends the export when its turn comes.
    struct WalkStep {
        const ExportNode *book = nullptr;
        XmlElement format;
        Status failure;
    };

    /// What the contents say of a book, read from its book file.
    struct BookContents {
        int slides = 0;
        XmlDocument book;
        QList<XmlElement> titles;
        QString firstText;
        /// What the local contents show of a book beside its pages.
        QString keywords;
        QString description;
        QString date;
        /// The video files the book's pages play, in the book folder.
        QStringList videos;
    };

    /// One book between its start on the main thread and its end there;
    /// in between a worker reads its book file, copies its files and makes
    /// its pages, with its own copy of the program state.
    struct ExportJob : BookTask {
        explicit ExportJob(WebExportRun &exportRun) : run(exportRun) {}
        void work() override;

        WebExportRun &run;
        AppState app;
        BookMessages messages;
        QString folder;
        QString target;
        QString pageFolder;
        /// The video files the book's pages play, in the book folder.
        QStringList videos;
        int number = 0;
        /// The book has pages to export, and its contents entry was made.
        bool counted = false;
        /// Its entry in the contents, filled when the book ends.
        XmlElement qframe;
        /// What the worker read for the entry; none when the book file
        /// could not be used.
        std::optional<BookContents> contents;
        bool ok = true;
        /// A copy that failed, which ends the export.
        Status failure;
    };

    Status prepare();
    Status countBooks();
    std::vector<WalkStep> walk();
    std::unique_ptr<ExportJob> exportBook(const WalkStep &step);
    bool finishBook(ExportJob &job);
    Status readBookContents(const QString &pageFolder, BookContents &contents) const;
    void appendBookContents(const BookContents &contents, XmlElement qframe);
    Status copyBookFiles(const QString &pageFolder, const QString &target,
                         const QStringList &generated);
    Status copyVideos(const QString &folder, const QString &target, const QStringList &videos);
    Status copySupportFiles(const QString &target);
    Status writeShortScript();
    Status finishContents();
    Status ensureFolder(const QString &relative);
    QString webNameOf(const ExportNode &book) const;

    void status(const QString &text)
    {
        if (m_progress)
            m_progress->setStatus(text);
    }
    QString failurePrefix() const
    {
        return m_short ? QStringLiteral("convertToWeb: ") : QStringLiteral("convertToWebLong: ");
    }

    AppState &m_app;
    const WebExportArgs &m_args;
    const bool m_short;
    IProgressWindow *m_progress;
    /// The shelf's books have PDFs: the pages link them.
    bool m_makePdfs;
    WebExportResult m_result;
    QString m_shelf;  // the shelf folder, without a final "/"
    QString m_export; // the export folder
    XmlDocument m_toc;
    TemplateCache m_templates;
    int m_count = 0;
    int m_bookNumber = 0;
    QString m_creditLine;
    QStringList m_shortEntries;
    /// The book folders of the export by their folders in it, to find two
    /// books whose names differ only in blanks and "_".
    QHash<QString, QString> m_bookTargets;
    /// The pages the shelf's contents templates make.
    QStringList m_contentsPages;
    /// The shelf's pages, copied into the export after the books.
    QStringList m_shelfPages;
    /// The shelf's search script, written into the export after the books.
    QString m_searchScript;
};

WebExportResult WebExportRun::run()
{
    m_shelf = m_args.shelf.tag;
    while (m_shelf.size() > 1 && m_shelf.endsWith(QLatin1Char('/')))
        m_shelf.chop(1);
    m_export = WebExportFolder(m_shelf);
    m_result.exportFolder = m_export;

    const auto operation = m_app.cancel.begin();
    if (!operation) {
        m_result.failure = Status::failure(m_app.GetLangText(QStringLiteral("opbusy")));
        m_app.reporter->show(m_result.failure.message(), Kind::Warning);
        return m_result;
    }
    // A failure ends the window too, so that its OK closes it.
    const auto fail = [this](const Status &status) {
        m_result.failure = status;
        m_app.reporter->show(failurePrefix() + status.message(), Kind::Error);
        if (m_progress)
            m_progress->finish();
        return m_result;
    };

    if (Status prepared = prepare(); !prepared)
        return fail(prepared);
    // A cancelled export's window says what it did and what it kept.
    const auto endCancelled = [this](const QString &text) {
        m_result.cancelled = true;
        status(text);
        if (m_progress)
            m_progress->finish();
        return m_result;
    };
    // A Cancel given while the shelf's files were copied stops the export
    // here, before the first book; the flag is never cleared during a run.
    if (m_app.cancel.CancelFlag())
        return endCancelled(m_app.GetLangText(QStringLiteral("wxcnc0")));
    {
        const BusyPointer busy(m_app.MainForm);
        yieldInLongOperation();
        if (Status counted = countBooks(); !counted)
            return fail(counted);
        if (m_progress)
            m_progress->setMaximum(m_count);
        // The books' pages are made with the export's templates: the copy
        // is complete before the first book begins. A failure is the books'
        // to report, as when each book asks for it.
        (void)CopyTemplateFiles(m_app, m_export);
        status(QStringLiteral("Beginning Processing..."));
        m_creditLine = bookCreditLine(m_app);

        XsltTransform::initialise();
        const std::vector<WalkStep> steps = walk();
        BookRunner runner(m_app.cancel, m_args.threads);
        runner.run(
            qsizetype(steps.size()),
            [this, &steps](qsizetype index) { return exportBook(steps[std::size_t(index)]); },
            [this](BookTask &task) { return finishBook(static_cast<ExportJob &>(task)); });
        if (!m_result.failure)
            return fail(m_result.failure);
        if (m_app.cancel.CancelFlag())
            return endCancelled(m_app.LangTexts.formatLangText(
                QStringLiteral("wxcncl"), QString::number(m_result.booksExported),
                QString::number(m_count)));
        yieldInLongOperation();
        if (Status finished = finishContents(); !finished)
            return fail(finished);
    }
    m_result.completed = true;
    if (m_result.booksFailed > 0)
        status(m_app.LangTexts.formatLangText(QStringLiteral("wxfail"),
                                              QString::number(m_result.booksFailed)));
    else if (m_result.contentsFailed)
        status(m_app.GetLangText(QStringLiteral("wxtocf")));
    else
        status(QStringLiteral("All Files Processed."));
    if (m_progress)
        m_progress->finish();
    return m_result;
}

Status WebExportRun::prepare()
{
    status(QStringLiteral("Preparing files, please wait..."));
    if (m_shelf.trimmed().isEmpty() || isWebAddress(m_shelf))
        return Status::failure(QStringLiteral("Only a bookshelf on this computer can be exported."));
    if (!QFileInfo(m_shelf).isDir())
        return Status::failure(
            QStringLiteral("The bookshelf folder %1 does not exist.").arg(m_shelf));

    // The contents pages show the shelf's name, as the local ones do.
    m_toc.createRoot(QStringLiteral("bookshelf"))
        .setAttribute(QStringLiteral("name"), m_args.shelf.text);

    if (!m_short) {
        const ShelfOptionValue option = GetShelfOption(m_shelf, QStringLiteral("bookPDFs"));
        const std::optional<bool> pdfs = option.toBool();
        if (!pdfs)
            return Status::failure(QStringLiteral("The bookshelf option bookPDFs holds \"%1\", which "
                                                  "is neither a truth value nor a number.")
                                       .arg(option.toText()));
        m_makePdfs = *pdfs;
    }

    // An export folder that is a link would take the export wherever it
    // points.
    QString made;
    if (Status folder = FileSys::folderForWriting(QFileInfo(m_export).path(),
                                                  FileSys::lastComponent(m_export), made);
        !folder)
        return folder;
    // What an ended run left in the shelf or the export would be published
    // with them.
    FileSys::removeLeftovers(m_shelf);
    FileSys::removeLeftovers(m_export);

    // The export writes what leads to its books at the end, after the last
    // book: its contents, contents pages, search page and search script,
    // and the shelf's pages, which link them. A cancelled export keeps
    // those of the one before, whose books are all there, and never takes
    // the shelf's contents, whose links lead to folders the export does not
    // have.
    const QString contentsTemplates = m_short ? QStringLiteral("webtoc_*.xsl")
                                              : QStringLiteral("toc_*.xsl");
    for (const QString &name : FileSys::fileNames(m_shelf, {contentsTemplates}))
        m_contentsPages.append(TemplatePageName(name));
    // The shelf's own contents pages stay behind in a short export too.
    const QStringList ownFiles = m_contentsPages + ShelfContentsFiles(m_shelf);
    for (const QString &name : FileSys::fileNames(m_shelf)) {
        // A support file goes into every book, where its links lead; in
        // the export's own folder they would lead nowhere.
        if (ownFiles.contains(name, Qt::CaseInsensitive) || IsSupportFileName(name) ||
            !isOwnEntry(FileSys::join(m_shelf, name)))
            continue;
        if (isPageName(name)) {
            m_shelfPages.append(name);
            continue;
        }
        if (Status copied = FileSys::copyFile(FileSys::join(m_shelf, name),
                                              FileSys::join(m_export, name), true);
            !copied)
            return copied;
        yieldInLongOperation();
    }
    if (!m_short) {
        for (const QString &name : FileSys::subfolderNames(m_shelf)) {
            if (name.startsWith(QLatin1Char('_')) && isOwnEntry(FileSys::join(m_shelf, name))) {
                if (Status copied = FileSys::copyFolder(FileSys::join(m_shelf, name),
                                                        FileSys::join(m_export, name), true);
                    !copied)
                    return copied;
            }
            yieldInLongOperation();
        }
    }
    // A shelf without the print/normal variants keeps its own style sheet.
    if (const QString normal = FileSys::resolveName(m_shelf, QStringLiteral("qframe1.normal.css"));
        isOwnEntry(normal))
        (void)FileSys::copyFile(normal, FileSys::join(m_export, QStringLiteral("qframe1.css")),
                                true);

    if (m_short)
        return Status::success();
    // The export's copy of the shelf's search script is written with the
    // contents; a shelf without one is not exported.
    const QString script = FileSys::resolveName(m_shelf, QStringLiteral("qframe_urls.js"));
    if (!QFileInfo(script).isFile() || !isOwnEntry(script))
        return Status::failure(
            QStringLiteral("The bookshelf has no search script qframe_urls.js; make its table of "
                           "contents first."));
    return CharsetConverter::readTextFile(script, m_searchScript);
}

Status WebExportRun::countBooks()
{
    m_count = 0;
    for (const ExportNode &type : m_args.shelf.children) {
        if (type.children.isEmpty())
            return Status::failure(
                QStringLiteral("The folder %1 holds no category folder.").arg(type.tag));
        for (const ExportNode &category : type.children) {
            if (category.children.isEmpty())
                return Status::failure(
                    QStringLiteral("The folder %1 holds no format folder.").arg(category.tag));
            for (const ExportNode &format : category.children)
                m_count += int(format.children.size());
        }
    }
    return Status::success();
}

/// A folder below the export folder; one on the way that is a link fails,
/// naming it.
Status WebExportRun::ensureFolder(const QString &relative)
{
    QString made;
    return FileSys::folderForWriting(m_export, relative, made);
}

/// The walk's levels get their folders and contents elements here, in the
/// order of the walk; its books are exported in that order afterwards.
std::vector<WebExportRun::WalkStep> WebExportRun::walk()
{
    std::vector<WalkStep> steps;
    XmlElement root = m_toc.root();
    // Levels above the books: in the short variant they get no folders and
    // their elements only a name.
    const auto level = [this, &steps](XmlElement parent, const QString &element,
                                      const ExportNode &node) -> std::optional<XmlElement> {
        XmlElement made = parent.appendElement(element);
        if (m_short) {
            made.setAttribute(QStringLiteral("name"), node.text);
            return made;
        }
        const QString mirrored = MirroredName(m_shelf, node.tag);
        Status failure;
        if (mirrored.isEmpty())
            failure = Status::failure(
                QStringLiteral("The folder %1 does not lie in the bookshelf.").arg(node.tag));
        else
            failure = ensureFolder(mirrored);
        if (!failure) {
            steps.push_back(WalkStep{nullptr, XmlElement(), failure});
            return std::nullopt;
        }
        made.setAttribute(QStringLiteral("alias"), aliasOf(node.text));
        made.setAttribute(QStringLiteral("name"), FileSys::lastComponent(mirrored));
        return made;
    };

    for (const ExportNode &type : m_args.shelf.children) {
        const auto category = level(root, QStringLiteral("category"), type);
        if (!category)
            return steps;
        for (const ExportNode &sub : type.children) {
            const auto subcategory = level(*category, QStringLiteral("subcategory"), sub);
            if (!subcategory)
                return steps;
            for (const ExportNode &formatNode : sub.children) {
                const auto format = level(*subcategory, QStringLiteral("format"), formatNode);
                if (!format)
                    return steps;
                for (const ExportNode &book : formatNode.children)
                    steps.push_back(WalkStep{&book, *format, Status::success()});
            }
        }
    }
    return steps;
}

/// The book's folder in the export, relative to the export folder.
QString WebExportRun::webNameOf(const ExportNode &book) const
{
    if (m_short)
        return QLatin1Char('s') + QString::number(m_bookNumber).rightJustified(2, QLatin1Char('0'));
    return MirroredName(m_shelf, book.tag);
}

/// A book's start on the main thread, when its turn to be handed out
/// comes: its folder in the export and its contents entry.
std::unique_ptr<WebExportRun::ExportJob> WebExportRun::exportBook(const WalkStep &step)
{
    auto job = std::make_unique<ExportJob>(*this);
    job->needsWorker = false;
    if (!step.failure) {
        job->failure = step.failure;
        return job;
    }
    const ExportNode &book = *step.book;
    ++m_bookNumber;
    const QString folder = book.tag;
    job->folder = folder;
    job->number = m_bookNumber;
    const bool below = !MirroredName(m_shelf, folder).isEmpty();
    if (!m_short && !below) {
        job->failure = Status::failure(
            QStringLiteral("The folder %1 does not lie in the bookshelf.").arg(folder));
        return job;
    }
    // A book folder that is a link, that lies below one or whose final copy
    // is one may hold anyone's files: the book is left out.
    const QString finalFolder = FileSys::resolveName(folder, QStringLiteral("final"));
    QString link =
        below ? FileSys::linkOnPath(m_shelf, QDir(m_shelf).relativeFilePath(folder)) : QString();
    if (link.isEmpty() && !isOwnEntry(finalFolder))
        link = finalFolder;
    if (!link.isEmpty()) {
        job->counted = true;
        job->ok = false;
        job->messages.show(failurePrefix() +
                               QStringLiteral("The folder %1 is a symbolic link; the book %2 "
                                              "was left out.")
                                   .arg(link, folder),
                           Kind::Error);
        return job;
    }
    const QString webName = webNameOf(book);
    const QString target = FileSys::join(m_export, webName);
    job->target = target;
    // Blanks become "_" in the export's folder names, as the search
    // script's addresses expect; two books whose names differ only there
    // would share one folder, the later one's files replacing the other's.
    // The later one is left out, and the contents do not list it.
    if (const auto taken = m_bookTargets.constFind(target);
        taken != m_bookTargets.constEnd() && *taken != folder) {
        job->counted = true;
        job->ok = false;
        job->messages.show(failurePrefix() +
                               QStringLiteral("The books %1 and %2 would both be exported into "
                                              "%3; %2 was left out.")
                                   .arg(*taken, folder, target),
                           Kind::Error);
        return job;
    }
    m_bookTargets.insert(target, folder);
    if (Status made = ensureFolder(webName); !made) {
        job->failure = made;
        return job;
    }
    // The book's pages are swapped in there, and an ended run may have
    // left the pages they replaced.
    FileSys::removeLeftovers(target);
    if (m_short)
        m_shortEntries.append(QStringLiteral("\"xxx\","));

    XmlElement format = step.format;
    XmlElement qframe = format.appendElement(QStringLiteral("qframe"));
    qframe.appendTextElement(QStringLiteral("title"), FileSys::lastComponent(target));
    qframe.appendTextElement(QStringLiteral("alias"), aliasOf(FileSys::lastComponent(folder)));
    const bool final = QFileInfo(finalFolder).isDir();
    qframe.setAttribute(QStringLiteral("version"),
                        final ? QStringLiteral("Final") : QStringLiteral("Draft"));
    job->pageFolder = final ? finalFolder : folder;

    // The book file is read by the worker: it may be large, and the main
    // thread serves the window and its Cancel meanwhile.
    job->counted = QFileInfo(FileSys::resolveName(folder, QStringLiteral("qframe.htm"))).isFile();
    job->qframe = qframe;
    static_cast<BookState &>(job->app) = m_app;
    job->app.MakePDFs = m_makePdfs;
    job->app.reporter = &job->messages;
    job->app.runCancel = &m_app.cancel;
    job->app.MainForm = nullptr;
    job->needsWorker = true;
    return job;
}

/// The book's contents, copies and pages, on a worker thread.
void WebExportRun::ExportJob::work()
{
    bool generate = false;
    if (counted) {
        BookContents read;
        if (Status status = run.readBookContents(pageFolder, read); !status) {
            messages.show(run.failurePrefix() + status.message(), Kind::Error);
            ok = false;
        } else {
            videos = read.videos;
            contents.emplace(std::move(read));
            generate = true;
        }
    }
    for (const QString &name : {QStringLiteral("highres"), QStringLiteral("thumbnails")}) {
        const QString source = FileSys::resolveName(folder, name);
        if (!QFileInfo(source).isDir() || !isOwnEntry(source))
            continue;
        if (Status copied = FileSys::copyFolder(source, FileSys::join(target, name), true);
            !copied) {
            failure = copied;
            endsRun = true;
            return;
        }
    }
    if (!generate)
        return;
    QStringList generated;
    PageStop stop{[this] { return stopRequested(); }};
    const XSLTTransformArgs pages{.xmlFileName = kBookFile,
                                  .templateFolder = run.m_export,
                                  .templatePrefix = QStringLiteral("qfx_"),
                                  .xmlFolder = pageFolder,
                                  .outputFolder = target,
                                  .webMode =
                                      run.m_short ? QStringLiteral("web") : QStringLiteral("vweb"),
                                  .creditLine = run.m_creditLine,
                                  .pagePerFileElement = true,
                                  .feedback = QString(),
                                  .templates = &run.m_templates,
                                  .writtenPages = &generated,
                                  .shelfFolder = run.m_shelf,
                                  .stop = &stop};
    // The generator has shown its own failures.
    ok = XSLTTransform(app, pages).ok();
    // A Cancel while the pages were made: the book's pages stay as they were.
    if (stop.stopped) {
        abandoned = true;
        return;
    }
    Status copied = run.copySupportFiles(target);
    if (copied)
        copied = run.copyBookFiles(pageFolder, target, generated);
    if (copied)
        copied = run.copyVideos(folder, target, videos);
    if (!copied) {
        failure = copied;
        endsRun = true;
    }
}

/// A book's end on the main thread, in the order of the walk: what it
/// showed, the progress, and the counts. False when the book ends the
/// export.
bool WebExportRun::finishBook(ExportJob &job)
{
    if (job.counted) {
        QString name = FileSys::lastComponent(job.folder);
        status(QStringLiteral("Processing book: %1 of %2: %3")
                   .arg(job.number)
                   .arg(m_count)
                   .arg(clsLab::StripOrderPrefix(name)));
        if (m_progress)
            m_progress->setValue(std::min(job.number, std::max(m_progress->maximum(), 0)));
    }
    job.messages.replay(*m_app.reporter);
    if (job.contents)
        appendBookContents(*job.contents, job.qframe);
    if (!job.failure) {
        // A book ended after the stop keeps the failure that stopped the run.
        if (m_result.failure)
            m_result.failure = job.failure;
        return false;
    }
    if (!job.thrown().isEmpty()) {
        m_app.reporter->show(failurePrefix() + QStringLiteral("%1: %2").arg(job.folder, job.thrown()),
                             Kind::Error);
        job.ok = false;
        job.counted = true;
    }
    if (job.counted) {
        if (job.ok)
            ++m_result.booksExported;
        else
            ++m_result.booksFailed;
    }
    return true;
}

/// Reads what the contents say of a book; on a worker thread, so it
/// touches nothing of the run but what it is given.
Status WebExportRun::readBookContents(const QString &pageFolder, BookContents &contents) const
{
    for (const QString &name : FileSys::fileNames(pageFolder))
        contents.slides += isSlidePage(name) ? 1 : 0;

    const QString bookFile = FileSys::resolveName(pageFolder, kBookFile);
    if (!isOwnEntry(bookFile))
        return Status::failure(
            QStringLiteral("The book file %1 is a symbolic link; it is not read.").arg(bookFile));
    if (Status loaded = contents.book.load(bookFile); !loaded)
        return loaded;
    const QList<XmlElement> pages =
        PageText::elementsByTagName(contents.book.root(), QStringLiteral("page"));
    if (pages.isEmpty())
        return Status::failure(
            QStringLiteral("The book file in %1 holds no page.").arg(pageFolder));
    const XmlNode firstText = PageText::firstContentChild(pages.first());
    if (firstText.isNull())
        return Status::failure(
            QStringLiteral("The first page of the book in %1 is empty.").arg(pageFolder));
    contents.firstText = firstText.text();
    if (!m_short) {
        // Checked before anything is added, so a failed book keeps the
        // entry of a book without pages.
        for (const XmlElement &page : pages) {
            const XmlElement title = page.firstChildElement(QStringLiteral("title"));
            if (title.isNull())
                return Status::failure(
                    QStringLiteral("A page of the book in %1 has no title.").arg(pageFolder));
            contents.titles.append(title);
        }
    }
    for (const auto &[name, value] : {std::pair{QStringLiteral("keywords"), &contents.keywords},
                                      std::pair{QStringLiteral("description"), &contents.description}}) {
        const QList<XmlElement> found = PageText::elementsByTagName(contents.book.root(), name);
        *value = found.isEmpty() ? QString() : found.first().text();
    }
    contents.date = BookDateText(pageFolder);
    contents.videos = videoFilesOf(pages);
    return Status::success();
}

/// The book's entry in the contents, on the main thread when the book ends.
void WebExportRun::appendBookContents(const BookContents &contents, XmlElement qframe)
{
    qframe.appendTextElement(QStringLiteral("slidecount"), QString::number(contents.slides));
    if (m_short) {
        qframe.appendTextElement(QStringLiteral("slidecount"), QString::number(contents.slides));
    } else {
        XmlElement titles = qframe.appendElement(QStringLiteral("pageTitles"));
        for (const XmlElement &title : contents.titles)
            titles.appendChild(m_toc.importNode(title, true));
    }
    qframe.appendElement(QStringLiteral("firstPageText"))
        .appendChild(m_toc.createCData(contents.firstText));
    if (!m_short) {
        // What the local contents show of a book, the export's show too.
        qframe.appendTextElement(QStringLiteral("keywords"), contents.keywords);
        qframe.appendTextElement(QStringLiteral("description"), contents.description);
    }
    qframe.appendTextElement(QStringLiteral("ldate"), contents.date);
}

Status WebExportRun::copySupportFiles(const QString &target)
{
    if (Status copied = CopySupportFiles(m_shelf, target, false); !copied)
        return copied;
    if (!m_short)
        return Status::success();
    // The short folders lie directly in the export folder.
    for (const QString &name : FileSys::fileNames(m_shelf, {QStringLiteral("CP_*")})) {
        const QString copy = FileSys::join(target, name.mid(3));
        QByteArray bytes;
        if (Status read = FileSys::readFile(copy, bytes); !read)
            return read;
        const QByteArray changed =
            ReplaceInTextBytes(bytes, QStringLiteral("../../../../"), QStringLiteral("../"));
        if (changed != bytes) {
            if (Status written = FileSys::writeFileAtomic(copy, changed); !written)
                return written;
        }
    }
    return Status::success();
}

Status WebExportRun::copyBookFiles(const QString &pageFolder, const QString &target,
                                   const QStringList &generated)
{
    for (const QString &name : FileSys::fileNames(pageFolder)) {
        const bool page = isPageName(name);
        const bool picture = PictureFiles::hasExtension(name, QStringLiteral("png")) ||
                             PictureFiles::hasExtension(name, QStringLiteral("jpg"));
        // Pages the generator has just made for the web stay as they are.
        if ((!page && !picture) || generated.contains(name, Qt::CaseInsensitive))
            continue;
        const QString source = FileSys::join(pageFolder, name);
        const QString copy = FileSys::join(target, name);
        if (!isOwnEntry(source) || (!isDue(source, copy) && !(page && m_args.exportOption)))
            continue;
        if (Status copied = FileSys::copyFile(source, copy, true); !copied)
            return copied;
    }
    return Status::success();
}

/// The book's video files, as its pictures are copied: a name that is one
/// file of the book folder, not a link, and newer than the export's copy.
Status WebExportRun::copyVideos(const QString &folder, const QString &target,
                                const QStringList &videos)
{
    for (const QString &name : videos) {
        if (!FileSys::isSafeComponent(name))
            continue;
        const QString source = FileSys::resolveName(folder, name);
        const QFileInfo info(source);
        if (!info.isFile() || !isOwnEntry(source))
            continue;
        const QString copy = FileSys::join(target, info.fileName());
        if (!isDue(source, copy))
            continue;
        if (Status copied = FileSys::copyFile(source, copy, true); !copied)
            return copied;
    }
    return Status::success();
}

Status WebExportRun::writeShortScript()
{
    const QString script = QStringLiteral(" var short_urls = new Array(") +
                           m_shortEntries.join(QString()) + QStringLiteral("\"\");");
    return FileSys::writeUtf16LeWithBom(FileSys::join(m_export, QStringLiteral("qframe_urls.js")),
                                        script);
}

Status WebExportRun::finishContents()
{
    status(QStringLiteral("All Files Processed."));
    if (m_short) {
        if (Status written = writeShortScript(); !written)
            return written;
    } else {
        // The export's folders have "_" for blanks; the search script says so.
        if (Status written = CharsetConverter::writeUtf8File(
                FileSys::join(m_export, QStringLiteral("qframe_urls.js")),
                m_searchScript + QStringLiteral("var short_urls = true;"));
            !written)
            return written;
    }
    for (const QString &name : std::as_const(m_shelfPages)) {
        if (Status copied = FileSys::copyFile(FileSys::join(m_shelf, name),
                                              FileSys::join(m_export, name), true);
            !copied)
            return copied;
        yieldInLongOperation();
    }
    // The frame page is the search page of a shelf whose contents make
    // none; written after the books, as the contents pages are.
    if (!m_contentsPages.contains(QStringLiteral("search.htm"), Qt::CaseInsensitive)) {
        if (Status written = FileSys::writeUtf16LeWithBom(
                FileSys::join(m_export, QStringLiteral("search.htm")), WebSearchFramePage());
            !written)
            return written;
    }
    if (Status saved = m_toc.save(FileSys::join(m_export, QStringLiteral("qframetoc.xml")),
                                  XmlDocument::Declaration::VersionOnly);
        !saved)
        return saved;
    const XSLTTransformArgs contents{.xmlFileName = QStringLiteral("qframetoc.xml"),
                                     .templateFolder = m_shelf + QLatin1Char('/'),
                                     .templatePrefix = m_short ? QStringLiteral("webtoc_")
                                                               : QStringLiteral("toc_"),
                                     .xmlFolder = m_export + QLatin1Char('/'),
                                     .outputFolder = m_export + QLatin1Char('/'),
                                     // The contents link a final book's pages
                                     // in its own folder, where the export
                                     // put them.
                                     .webMode = QStringLiteral("vweb"),
                                     .creditLine = contentsCreditLine(m_app),
                                     .pagePerFileElement = false,
                                     .feedback = QString(),
                                     .templates = &m_templates,
                                     .writtenPages = nullptr,
                                     .shelfFolder = m_shelf};
    // The generator has shown what went wrong; the export still ends with
    // the contents it could write, but not as a success.
    AppState pages(static_cast<const BookState &>(m_app));
    pages.MakePDFs = m_makePdfs;
    pages.runCancel = &m_app.cancel;
    if (!XSLTTransform(pages, contents))
        m_result.contentsFailed = true;
    return Status::success();
}

} // namespace

QString WebExportFolder(const QString &shelfFolder)
{
    QString folder = shelfFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QStringLiteral("_web");
}

QString MirroredName(const QString &shelfFolder, const QString &folder)
{
    if (shelfFolder.isEmpty() || folder.isEmpty())
        return {};
    const QString relative = QDir(shelfFolder).relativeFilePath(folder);
    if (relative.isEmpty() || relative == QLatin1String(".") || QDir::isAbsolutePath(relative) ||
        FileSys::components(relative).contains(QStringLiteral("..")))
        return {};
    return QString(relative).replace(QLatin1Char(' '), QLatin1Char('_'));
}

WebExportResult convertToWebLong(AppState &app, const WebExportArgs &args)
{
    return WebExportRun(app, args, false).run();
}

WebExportResult convertToWeb(AppState &app, const WebExportArgs &args)
{
    return WebExportRun(app, args, true).run();
}

QString WebSearchFramePage()
{
    return QStringList{QStringLiteral("<HTML>"),
                       QStringLiteral("<HEAD>"),
                       QStringLiteral("<TITLE>Site Search Engine Application</TITLE>"),
                       QStringLiteral("</HEAD>"),
                       QStringLiteral("<FRAMESET ROWS='195,*' FRAMEBORDER='0' BORDER='0'>"),
                       QStringLiteral("<FRAME SRC='web_nav.htm' NORESIZE SCROLLING='NO'>"),
                       QStringLiteral("<FRAME SRC='main.htm' NAME='main'>"),
                       QStringLiteral("</FRAMESET>"),
                       QStringLiteral("</HTML>")}
        .join(QStringLiteral("\r\n"));
}

} // namespace qfm
