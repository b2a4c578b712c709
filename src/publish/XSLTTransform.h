#pragma once

#include "platform/base/Status.h"
#include "platform/xslt/XsltTransform.h"
#include "publish/ShelfOptions.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace qfm {

struct AppState;

/// Compiled page templates kept for one run over many books (a shelf
/// regeneration, a web export), so that each template is compiled once,
/// and the options files of the run's shelves, each read once.
/// Templates are looked up by path and never read again while the cache
/// lives: a template changed during the run is seen by the next run.
/// Books may be published on several threads at once with one cache.
class TemplateCache {
public:
    TemplateCache();
    ~TemplateCache();
    TemplateCache(const TemplateCache &) = delete;
    TemplateCache &operator=(const TemplateCache &) = delete;

    /// The compiled template of `path`, compiled on first use within
    /// `bounds`. A template that does not compile gives null and its reason
    /// in `failure`, and is not tried again. Only a book that asks for a
    /// template being compiled waits for it.
    const XsltTransform *sheet(const QString &path, const XsltTransform::Bounds &bounds,
                               Status &failure);

    /// Compiles those of `paths` that nobody has compiled yet, in order, on
    /// the calling thread, and returns when all are compiled.
    void prepare(const QStringList &paths, const XsltTransform::Bounds &bounds);

    /// The names of the files of the template folder `folder`, as the run
    /// first listed them.
    QStringList templateFolderNames(const QString &folder);

    /// Begins to compile the templates of `templateFolder` whose names
    /// begin with `prefix`, on a thread of its own, while the caller goes
    /// on looking for books: the first books then find them compiled or
    /// under way. The folder has its template files already
    /// (`CopyTemplateFiles`). Ends with the cache at the latest.
    void prepareInBackground(const AppState &app, const QString &templateFolder,
                             const QString &prefix);

    /// The shelves' options as the run first read them.
    const IShelfOptions &options() const { return m_options; }

private:
  struct Entry;
  std::shared_ptr<Entry> entry(const QString &path);

  ShelfOptionsSnapshot m_options;
  QMutex m_mutex;
  QHash<QString, std::shared_ptr<Entry>> m_entries;
  QHash<QString, QStringList> m_folderNames;
  std::vector<std::thread> m_preparing;
};

/// Lets a run over many books stop a book's pages before any is written,
/// so that a Cancel is served at once and the book is left as it was.
struct PageStop {
    /// Asked between templates, between the pages of a series and every
    /// few instructions of a template, which it stops at once; on the
    /// run's thread.
    std::function<bool()> requested;
    /// Set when the generator stopped: it wrote no page.
    bool stopped = false;
};

/// What the page generator runs over and where its pages go.
struct XSLTTransformArgs {
    /// The source document in `xmlFolder`: "qframe.xml", "qframetoc.xml",
    /// "options.xml".
    QString xmlFileName;
    /// The shelf (or web copy) folder holding the page templates and the
    /// `options.xml` whose options the pages receive.
    QString templateFolder;
    /// Four characters that begin the names of the templates to run:
    /// "qfx_", "toc_", "opt_" (letter case counts).
    QString templatePrefix;
    QString xmlFolder;
    QString outputFolder;
    /// Handed to every template as `web`: empty for local pages, "final"
    /// for a final book, "vweb" for the web export.
    QString webMode;
    /// One element of mark-up put at the end of generated pages; may be
    /// empty.
    QString creditLine;
    /// Lets a result that holds `file` elements become a numbered series.
    bool pagePerFileElement = false;
    /// The text of the shelf's feedback form; when given, the slide template
    /// sees an extra page holding it.
    QString feedback;
    /// Compiled templates shared by the runs of one operation; none
    /// compiles every template for this run alone.
    TemplateCache *templates = nullptr;
    /// When given, receives the name of every page the run wrote.
    QStringList *writtenPages = nullptr;
    /// The shelf whose pages are made, when the template folder is not the
    /// shelf itself (the web copy): the templates may read its files too.
    QString shelfFolder = {};
    /// When given, the run may be stopped before its pages are written.
    PageStop *stop = nullptr;
    /// When not null, the text of the source document, read instead of
    /// the file (which is to hold it once the pages are written).
    QByteArray sourceText = {};
    /// When given, runs once the pages are made, before the first is
    /// written; its failure writes no page and is returned without a
    /// message, for the caller to report.
    std::function<Status()> beforeWriting = nullptr;
};

/// The page generator: runs every template of the template folder whose
/// name is the prefix + something + ".xsl" over the source document and
/// writes each result into the output folder, in UTF-8, replacing pages of
/// the same names (a page that holds the same bytes already is left as it
/// is). Not to be confused with `XsltTransform`, the platform's
/// compiled style sheet that it uses for each template.
///
/// The page of a template is named after the template without its prefix
/// and ".xsl", with ".htm" added when no "." is left ("qfx_slide.xsl" gives
/// slide.htm, "toc_data.xml.xsl" data.xml). A result that holds `file`
/// elements, when `pagePerFileElement` is set, becomes one page per element
/// named stem + two-digit number + ".htm" (slide01.htm...), the stem being
/// the first element's `stem` attribute when it has one. A text result
/// (output method text) is written as it is, without "<dummy>" wrappers.
/// HTML pages are written by the HTML serialiser; the credit line goes at
/// the end of the last element of an HTML page's root (the body) and into
/// the last `div` of each page of a series, but never into the pages of
/// templates whose names hold "toc" or "index" or more than one ".".
///
/// Every template gets these text parameters: `web`, the navigation words
/// `search`, `back`, `next`, `top`, `style`, `bookshelf`, `titles`, `all`,
/// `thumbnails`, and `thumbnailHeight`; `pdf` ("true") when book PDFs are
/// made, `highres` ("highres") when the template folder's option
/// `saveHighRes` is True, `adsense` when that option reads as true,
/// `homeURL` and `bookshelfURL` when they hold a web address (http or https:
/// anything else would become a link target as it stands); a template whose name holds
/// "slideshow" also gets `useWipe` ("true" or "false": test it as
/// `$useWipe = 'true'`), `picDuration`, `introDuration` and `fadeDuration`.
///
/// The templates read only files of the template folder, the source's
/// folder, the shelf folder and the program folder (never the program's
/// configuration file), and the source itself must lie there: a template
/// that reads anything else, the network included, fails. So does one that
/// takes more than its memory budget (`XsltTransform::kMemoryBudget`, and
/// `kBudgetPerInputNode` for each node of the source, up to
/// `kMostMemoryBudget`, and never more than `MemoryBudget::process()`
/// holds: writing its pages counts too, and the runs of all threads share
/// that total), or reads a file
/// that is no regular file or does not fit into it, and, when the state
/// carries the cancel request of a long operation (`runCancel`), one that
/// runs on when Cancel is given. Such a failure names the template. A run
/// given a `stop` is not failed by it: the stop ends the template under
/// way at once, and the run, without a message.
///
/// Before the run the template folder gets its template files
/// (`CopyTemplateFiles`); a failure there, or a template folder that does
/// not exist, is returned without a message, for the caller to report. Every other failure is shown
/// through the reporter, naming the template and the source document (a book's `qframe.xml`), and
/// is also in the returned status: a source that does not load (nothing is copied or written), a
/// template that does not load or fails (the other templates still run), a template whose page
/// would replace `qframe_urls.js`, `qframetoc.xml` or the source document (not run), and a page
/// that cannot be written (the run ends; pages written stay).
///
/// Every page is made, and written beside its place, before the first is
/// moved into place, in the order of the templates: a run stopped through
/// `stop` puts none in place. The pages they
/// replace are removed once all are written; a stop asked then does not
/// stop the run, which leaves what is left of them to `FileRemover`.
Status XSLTTransform(AppState &app, const XSLTTransformArgs &args);

/// The name of the page a template makes: its name without the prefix and
/// ".xsl", with ".htm" added when no "." is left.
QString TemplatePageName(const QString &templateFileName);

/// The pages that a run of the templates of `folder` with `prefix` and the
/// XML file `xmlFileName` makes when every template succeeds: those of the
/// templates it runs whose page it may write.
QStringList TemplatePagesOfRun(const QString &folder, const QString &prefix,
                               const QString &xmlFileName);

/// Tidies a generated page: CDATA markers and `nobr` tags are removed (their
/// contents stay), and the `html` element declares the VML prefix `v`.
/// Stores the result in `text` and returns it.
QString CleanXSLTOutput(QString &text);

} // namespace qfm
