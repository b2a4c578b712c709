#include "publish/XSLTTransform.h"

#include "core/AppState.h"
#include "core/Procedures.h"
#include "core/ProgramFolder.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"
#include "platform/base/WorkThreads.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileRemover.h"
#include "platform/fs/FileSys.h"
#include "platform/text/CharsetConverter.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xslt/XsltTransform.h"
#include "publish/CopyTemplateFiles.h"
#include "publish/PageText.h"
#include "publish/ShelfOptions.h"

#include <libxml/tree.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qfm {

namespace {

const QString kSlideTemplate = QStringLiteral("qfx_slide.xsl");
const QString kFeedbackTitle = QStringLiteral("Quillframe Tutorial Feedback Form");
const QString kEmpty = QStringLiteral("[Empty]");

/// Files the shelf commands write themselves; a template page of that name
/// would silently replace them.
const QStringList kProgramFiles = {QStringLiteral("qframe_urls.js"),
                                   QStringLiteral("qframetoc.xml")};

/// A page a template may not make: the run's own XML file or a file the
/// shelf commands write themselves.
bool isReservedPage(const QString &pageName, const QString &xmlFileName)
{
    return pageName.compare(xmlFileName, Qt::CaseInsensitive) == 0 ||
           kProgramFiles.contains(pageName, Qt::CaseInsensitive);
}

bool isTemplateOfRun(const QString &fileName, const QString &prefix)
{
    return prefix.size() == 4 && fileName.startsWith(prefix, Qt::CaseSensitive) &&
           fileName.endsWith(QLatin1String(".xsl"), Qt::CaseSensitive);
}

/// The template's name after its first "_", without ".xsl".
QString stemOf(const QString &fileName)
{
    QString stem = fileName.mid(fileName.indexOf(QLatin1Char('_')) + 1);
    stem.chop(4);
    return stem;
}

QString pageNameOf(const QString &fileName)
{
    const QString stem = stemOf(fileName);
    return stem.contains(QLatin1Char('.')) ? stem : stem + QStringLiteral(".htm");
}

bool isHtmlPage(const QString &pageName)
{
    return pageName.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) ||
           pageName.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

/// Contents and index pages carry no credit line, nor pages that are not
/// HTML (a template named page.js.xsl or data.xml.xsl).
bool takesCreditLine(const QString &fileName)
{
    return !fileName.contains(QLatin1String("toc")) && !fileName.contains(QLatin1String("index")) &&
           fileName.count(QLatin1Char('.')) < 2;
}

/// The last child element of the root: the body of an HTML page.
XmlElement lastChildElement(const XmlElement &element)
{
    const QList<XmlElement> children = element.childElements();
    return children.isEmpty() ? XmlElement() : children.last();
}

/// What `CleanXSLTOutput` replaces in a page, in this order. Every marker is
/// ASCII, so a page's UTF-8 bytes come out as its text would.
constexpr std::pair<const char *, const char *> kOutputMarkers[] = {
    {"<![CDATA[", ""},
    {"]]>", ""},
    {"<nobr>", ""},
    {"</nobr>", ""},
    {"<nobr xmlns=\"\">", ""},
    {"<html xmlns", "<html xmlns:v='urn:schemas-microsoft-com:vml' xmlns"},
};

/// Whether the bytes hold any of the markers. Pages seldom do, and a pass
/// that jumps from one "<" or "]" to the next costs much less than a search
/// per marker.
bool holdsOutputMarker(const QByteArray &bytes)
{
    const char *const end = bytes.constEnd();
    for (const char first : {'<', ']'}) {
        for (const char *at = bytes.constBegin();
             (at = static_cast<const char *>(std::memchr(at, first, std::size_t(end - at))));
             ++at) {
            for (const auto &[marker, replacement] : kOutputMarkers) {
                const std::size_t length = std::char_traits<char>::length(marker);
                if (marker[0] == first && length <= std::size_t(end - at) && at[1] == marker[1] &&
                    std::memcmp(at, marker, length) == 0)
                    return true;
            }
        }
    }
    return false;
}

/// `CleanXSLTOutput` on the UTF-8 bytes of a page; false when `take`
/// refuses the memory of the cleaned copy.
bool cleanOutput(QByteArray &bytes, const PageText::MemoryTake &take)
{
    if (!holdsOutputMarker(bytes))
        return true;
    // The markers that shorten the page do so in place; the one that
    // lengthens it comes last, and its copy is made to its exact size once
    // what the others left of it is counted (a template can fill a page
    // with it, and every one grows more than four times).
    constexpr std::size_t kMarkers = std::size(kOutputMarkers);
    for (std::size_t i = 0; i + 1 < kMarkers; ++i)
        bytes.replace(kOutputMarkers[i].first, kOutputMarkers[i].second);
    const QByteArrayView marker(kOutputMarkers[kMarkers - 1].first);
    const QByteArrayView replacement(kOutputMarkers[kMarkers - 1].second);
    const qsizetype found = bytes.count(marker);
    if (found == 0)
        return true;
    const qint64 size = bytes.size() + found * (replacement.size() - marker.size());
    if (take && !take(size))
        return false;
    QByteArray cleaned;
    cleaned.reserve(size);
    qsizetype from = 0;
    for (qsizetype at; (at = bytes.indexOf(marker, from)) >= 0; from = at + marker.size())
        cleaned.append(QByteArrayView(bytes).sliced(from, at - from)).append(replacement);
    cleaned.append(QByteArrayView(bytes).sliced(from));
    bytes = std::move(cleaned);
    return true;
}

/// The memory a page's bytes take outside the XML library while the page
/// is made and written, counted against its template's budget until the
/// page is on its way into place.
class PageMemory {
  public:
    explicit PageMemory(XsltTransform::ResultMemory &memory) : m_memory(memory) {}
    ~PageMemory() { m_memory.giveBack(m_held); }
    PageMemory(const PageMemory &) = delete;
    PageMemory &operator=(const PageMemory &) = delete;

    PageText::MemoryTake take()
    {
        return [this](qint64 bytes) {
            if (!m_memory.take(bytes))
                return false;
            m_held += bytes;
            return true;
        };
    }

  private:
    XsltTransform::ResultMemory &m_memory;
    qint64 m_held = 0;
};

/// What the templates of a run may read, and when they stop: templates come
/// with shelves from anyone, and what they read is published.
XsltTransform::Bounds boundsOf(const AppState &app, const XSLTTransformArgs &args)
{
    XsltTransform::Bounds bounds;
    for (const QString &folder :
         {args.templateFolder, args.xmlFolder, args.shelfFolder, app.ProgramFolder}) {
        if (!folder.isEmpty())
            bounds.readableFolders.append(folder);
    }
    if (!app.ProgramFolder.isEmpty() && !app.ConfigFileName.isEmpty())
        bounds.unreadableFiles.append(configFilePath(app.ProgramFolder, app.ConfigFileName));
    // A run that may be stopped throws away every page it made, so its
    // templates need not end: a slide show of 999 pages would keep a
    // Cancel waiting. Any other run in a long operation still ends the
    // pages under way.
    if (args.stop && args.stop->requested)
        bounds.stopAtOnce = args.stop->requested;
    else if (const CancelState *cancel = app.runCancel)
        bounds.stopRequested = [cancel] { return cancel->CancelFlag(); };
    return bounds;
}

/// One run of the page generator over one source document.
class PageRun {
  public:
    PageRun(AppState &app, const XSLTTransformArgs &args)
        : m_app(app), m_args(args),
          m_options(args.templates ? args.templates->options() : m_ownOptions),
          m_bounds(boundsOf(app, args))
    {
    }

    Status run();

  private:
    enum class Next { Continue, EndRun };

    bool loadSources();
    void appendFeedbackPage();
    void readFolderOptions();
    Next runTemplate(const QString &fileName);
    Status parameters(const QString &fileName, XsltTransform::Parameters &list) const;

    Next writeTextResult(const XsltTransform &sheet, const XsltTransform::Parameters &parameters,
                         const QString &fileName, const QString &pageName);
    Next writeSinglePage(XmlDocument &output, const QString &fileName, const QString &pageName,
                         XsltTransform::ResultMemory &memory);
    Next writePageSeries(XmlDocument &output, const QList<XmlElement> &files,
                         const QString &fileName, XsltTransform::ResultMemory &memory);
    Next writePage(const QString &fileName, const QString &pageName, const QByteArray &bytes,
                   const PageText::MemoryTake &take = {});
    void dropPagesFrom(std::size_t first);
    void writePages();
    void removeReplaced(const QStringList &paths) const;
    bool stopAsked() const;
    bool stopRequested();

    void appendCreditLine(XmlDocument &page, XmlElement target);

    void report(const QString &text);
    QString onSource(const QString &fileName) const;
    Next endRun(const QString &description, const QString &fileName);

    AppState &m_app;
    const XSLTTransformArgs &m_args;
    /// Read only when no run over many books shares its own.
    ShelfOptionsSnapshot m_ownOptions;
    const IShelfOptions &m_options;
    const XsltTransform::Bounds m_bounds;
    XmlDocument m_source;
    /// Why the source was not read, when it lies where templates may not read.
    QString m_sourceRefused;
    XmlDocument m_feedbackCopy;
    bool m_hasFeedbackCopy = false;
    QString m_homeURL;
    QString m_bookshelfURL;
    QString m_thumbnailHeight;
    QStringList m_messages;
    XmlDocument m_credit;
    bool m_creditRead = false;
    bool m_creditValid = false;
    /// The pages made, each written beside its place as soon as it is
    /// made (a run's pages together may be far larger than memory), and
    /// moved into place once every template has run.
    struct Page {
        QString fileName;
        QString pageName;
        /// Null when the file there holds the page's bytes already.
        std::unique_ptr<FileSys::PendingFile> file;
    };
    std::vector<Page> m_pages;
};

Status PageRun::run()
{
    if (!loadSources()) {
        QString text = m_app.GetLangText(QStringLiteral("3126"));
        if (!m_sourceRefused.isEmpty())
            text += QLatin1Char('\n') + m_sourceRefused;
        report(text);
        return Status::failure(m_messages.join(QLatin1Char('\n')));
    }

    // Like a failed template copy, this is the caller's to report.
    if (!QFileInfo(m_args.templateFolder).isDir())
        return Status::failure(
            QStringLiteral("The template folder %1 does not exist.").arg(m_args.templateFolder));
    if (Status copied = CopyTemplateFiles(m_app, m_args.templateFolder); !copied)
        return copied;
    yieldInCommand();

    readFolderOptions();

    QStringList templates = m_args.templates
                                ? m_args.templates->templateFolderNames(m_args.templateFolder)
                                : FileSys::fileNames(m_args.templateFolder);
    templates.removeIf([this](const QString &fileName) {
        return !isTemplateOfRun(fileName, m_args.templatePrefix);
    });
    for (const QString &fileName : std::as_const(templates)) {
        if (stopRequested())
            return Status::success();
        if (runTemplate(fileName) == Next::EndRun)
            break;
    }
    if (stopRequested())
        return Status::success();
    if (m_args.beforeWriting) {
        if (Status ready = m_args.beforeWriting(); !ready) {
            m_pages.clear();
            return ready;
        }
    }
    writePages();
    return m_messages.isEmpty() ? Status::success()
                                : Status::failure(m_messages.join(QLatin1Char('\n')));
}

bool PageRun::loadSources()
{
    const QString path = FileSys::resolveName(m_args.xmlFolder, m_args.xmlFileName);
    if (!XsltTransform::mayRead(path, m_bounds, m_sourceRefused))
        return false;
    const auto load = [this, &path](XmlDocument &doc) {
        return (m_args.sourceText.isNull() ? doc.load(path)
                                           : doc.loadBytes(m_args.sourceText, path))
            .ok();
    };
    if (!load(m_source))
        return false;
    // Books in a "Labs" folder are exercises, which take no feedback.
    if (m_args.feedback.isEmpty() ||
        FileSys::components(m_args.outputFolder).contains(QLatin1String("Labs")))
        return true;
    if (!load(m_feedbackCopy))
        return false;
    m_hasFeedbackCopy = true;
    appendFeedbackPage();
    return true;
}

void PageRun::appendFeedbackPage()
{
    const QList<XmlElement> pagesLists =
        PageText::elementsByTagName(m_feedbackCopy.root(), QStringLiteral("pages"));
    if (pagesLists.isEmpty())
        return;
    XmlElement pages = pagesLists.last();
    XmlElement page = pages.appendElement(QStringLiteral("page"));
    XmlElement span =
        page.appendElement(QStringLiteral("text")).appendElement(QStringLiteral("span"));
    span.setAttribute(QStringLiteral("id"), QStringLiteral("pagetext"));
    // As text: the form reaches the page through the slide template, which
    // decides how the page text is written.
    span.appendTextElement(QStringLiteral("nobr"), m_args.feedback);
    page.appendTextElement(QStringLiteral("title"), kFeedbackTitle);
    page.appendTextElement(QStringLiteral("author"), kEmpty);
    page.appendTextElement(QStringLiteral("picture"), kEmpty);
}

void PageRun::readFolderOptions()
{
    const QString &folder = m_args.templateFolder;
    // Both become link targets in the pages: a "javascript:" or "file:"
    // address typed into the options must not.
    const auto webAddress = [this, &folder](const QString &key) {
        const QString value = m_options.elementText(folder, key).trimmed();
        return isWebAddress(value) ? value : QString();
    };
    m_homeURL = webAddress(QStringLiteral("homeURL"));
    m_bookshelfURL = webAddress(QStringLiteral("bookshelfURL"));
    m_thumbnailHeight = m_options.elementText(folder, QStringLiteral("thumbnailHeight"));
}

Status PageRun::parameters(const QString &fileName, XsltTransform::Parameters &list) const
{
    list = {
        {QStringLiteral("web"), m_args.webMode},
        {QStringLiteral("search"), m_app.GetLangParam(QStringLiteral("psearch"))},
        {QStringLiteral("back"), m_app.GetLangParam(QStringLiteral("pback"))},
        {QStringLiteral("next"), m_app.GetLangParam(QStringLiteral("pnext"))},
        {QStringLiteral("top"), m_app.GetLangParam(QStringLiteral("ptop"))},
        {QStringLiteral("style"), m_app.GetLangParam(QStringLiteral("pstyle"))},
        {QStringLiteral("bookshelf"), m_app.GetLangParam(QStringLiteral("pbookshelf"))},
        {QStringLiteral("titles"), m_app.GetLangParam(QStringLiteral("titles"))},
        {QStringLiteral("all"), m_app.GetLangParam(QStringLiteral("pall"))},
        {QStringLiteral("thumbnails"), m_app.GetLangParam(QStringLiteral("thumbnails"))},
    };
    if (m_app.MakePDFs)
        list.append({QStringLiteral("pdf"), QStringLiteral("true")});
    if (m_options.value(m_args.templateFolder, QStringLiteral("saveHighRes")).isTrue())
        list.append({QStringLiteral("highres"), QStringLiteral("highres")});
    const ShelfOptionValue adsense =
        m_options.value(m_args.templateFolder, QStringLiteral("adsense"));
    const std::optional<bool> showAds = adsense.toBool();
    if (!showAds)
        return Status::failure(
            QStringLiteral("The option adsense holds \"%1\", which is neither a truth value nor a "
                           "number")
                .arg(adsense.toText()));
    if (*showAds)
        list.append({QStringLiteral("adsense"), adsense.toText()});
    if (!m_homeURL.isEmpty())
        list.append({QStringLiteral("homeURL"), m_homeURL});
    if (!m_bookshelfURL.isEmpty())
        list.append({QStringLiteral("bookshelfURL"), m_bookshelfURL});
    list.append({QStringLiteral("thumbnailHeight"), m_thumbnailHeight});
    if (fileName.contains(QLatin1String("slideshow"))) {
        const Settings &settings = m_app.settings;
        list.append({QStringLiteral("useWipe"),
                     settings.useWipe ? QStringLiteral("true") : QStringLiteral("false")});
        list.append({QStringLiteral("picDuration"), QString::number(settings.picDuration)});
        list.append({QStringLiteral("introDuration"), QString::number(settings.introDuration)});
        list.append({QStringLiteral("fadeDuration"), QString::number(settings.fadeDuration)});
    }
    return Status::success();
}

PageRun::Next PageRun::runTemplate(const QString &fileName)
{
    const QString pageName = pageNameOf(fileName);
    if (!FileSys::isSafeComponent(pageName)) {
        report(m_app.LangTexts.formatLangText(QStringLiteral("pubname"), onSource(fileName)));
        return Next::Continue;
    }
    if (isReservedPage(pageName, m_args.xmlFileName)) {
        report(m_app.LangTexts.formatLangText(QStringLiteral("pubrsvd"), onSource(fileName)));
        return Next::Continue;
    }

    XsltTransform ownSheet;
    const XsltTransform *compiled = &ownSheet;
    Status loaded;
    const QString templatePath = FileSys::join(m_args.templateFolder, fileName);
    if (m_args.templates)
        compiled = m_args.templates->sheet(templatePath, m_bounds, loaded);
    else
        loaded = ownSheet.load(templatePath, m_bounds);
    if (!loaded || !compiled) {
        // The reason helps whoever writes templates; the id's text says
        // which one.
        report(m_app.LangTexts.formatLangText(QStringLiteral("3128"), onSource(fileName)) +
               QLatin1Char('\n') + loaded.message());
        return Next::Continue;
    }
    const XsltTransform &sheet = *compiled;

    XsltTransform::Parameters list;
    if (const Status status = parameters(fileName, list); !status)
        return endRun(status.message(), fileName);

    // A text result never holds the feedback page: that is for slides.
    if (sheet.outputMethod() == QLatin1String("text"))
        return writeTextResult(sheet, list, fileName, pageName);

    const bool withFeedback =
        !m_args.feedback.isEmpty() && fileName == kSlideTemplate && m_hasFeedbackCopy;
    // The pages are made and written within the template's memory budget:
    // an HTML page may be several times its result (every "&" five bytes).
    const std::size_t firstPage = m_pages.size();
    bool textResult = false;
    Next next = Next::Continue;
    const auto makePages = [&](XmlDocument &output, XsltTransform::ResultMemory &memory) {
        // Text alone, without an element around it, is a text result too.
        if (!output.hasRoot()) {
            textResult = true;
            return Status::success();
        }
        const QList<XmlElement> files =
            PageText::elementsByTagName(output.root(), QStringLiteral("file"));
        next = files.isEmpty() || !m_args.pagePerFileElement
                   ? writeSinglePage(output, fileName, pageName, memory)
                   : writePageSeries(output, files, fileName, memory);
        return Status::success();
    };
    if (const Status status = sheet.transform(withFeedback ? m_feedbackCopy : m_source, list,
                                              makePages, m_bounds);
        !status) {
        dropPagesFrom(firstPage);
        // Stopped, not failed: the run ends without a page.
        if (stopRequested())
            return Next::EndRun;
        report(QStringLiteral("Transform error - ") + status.message() + QStringLiteral(" : ") +
               onSource(fileName));
        return next;
    }
    if (textResult)
        return writeTextResult(sheet, list, fileName, pageName);
    return next;
}

/// Drops the pages made from `first` on: their template failed.
void PageRun::dropPagesFrom(std::size_t first)
{
    if (first < m_pages.size())
        m_pages.erase(m_pages.begin() + std::ptrdiff_t(first), m_pages.end());
}

PageRun::Next PageRun::writeTextResult(const XsltTransform &sheet,
                                       const XsltTransform::Parameters &parameters,
                                       const QString &fileName, const QString &pageName)
{
    // The text, its bytes and the page there read to compare are written
    // within the template's budget, as any page is.
    const std::size_t firstPage = m_pages.size();
    Next next = Next::Continue;
    const auto write = [&](QString &text, XsltTransform::ResultMemory &memory) {
        // Templates wrap a text result in a dummy element (and older ones
        // declared UTF-16) to pass it through an XML result; neither belongs
        // in the page.
        text.remove(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
        text.remove(QStringLiteral("<dummy>"));
        text.remove(QStringLiteral("</dummy>"));
        PageMemory held(memory);
        // At most three bytes a UTF-16 unit.
        if (!held.take()(qint64(text.size()) * 3))
            return Status::success();
        const QByteArray bytes = CharsetConverter::toUtf8(text);
        text = QString();
        next = writePage(fileName, pageName, bytes, held.take());
        return Status::success();
    };
    if (const Status status = sheet.transformToText(m_source, parameters, write, m_bounds);
        !status) {
        dropPagesFrom(firstPage);
        if (stopRequested())
            return Next::EndRun;
        report(QStringLiteral("Transform error - ") + status.message() + QStringLiteral(" : ") +
               onSource(fileName));
        return next;
    }
    yieldInCommand();
    return next;
}

/// A page whose memory the budget refused is not made; the template then
/// fails with the budget's message.
PageRun::Next PageRun::writeSinglePage(XmlDocument &output, const QString &fileName,
                                       const QString &pageName,
                                       XsltTransform::ResultMemory &memory)
{
    PageMemory held(memory);
    if (takesCreditLine(fileName))
        appendCreditLine(output, lastChildElement(output.root()));
    const bool clean = !pageName.contains(QLatin1String(".xml"));
    if (isHtmlPage(pageName)) {
        QByteArray bytes = PageText::htmlBytes(output, held.take());
        if (bytes.isEmpty() || (clean && !cleanOutput(bytes, held.take())))
            return Next::Continue;
        return writePage(fileName, pageName, bytes, held.take());
    }
    QString text = PageText::xmlText(
        output, pageName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive), held.take());
    if (text.isNull())
        return Next::Continue;
    // Cleaned as its bytes, whose growth is counted: the markers are ASCII.
    if (!held.take()(qint64(text.size()) * 3))
        return Next::Continue;
    QByteArray bytes = CharsetConverter::toUtf8(text);
    text = QString();
    if (clean && !cleanOutput(bytes, held.take()))
        return Next::Continue;
    return writePage(fileName, pageName, bytes, held.take());
}

/// A `file` element inside another: its page is part of the other's.
bool nestedFiles(const QList<XmlElement> &files)
{
    for (const XmlElement &file : files) {
        for (xmlNodePtr up = file.handle()->parent; up && up->type == XML_ELEMENT_NODE;
             up = up->parent) {
            if (xmlStrEqual(up->name, BAD_CAST "file"))
                return true;
        }
    }
    return false;
}

PageRun::Next PageRun::writePageSeries(XmlDocument &output, const QList<XmlElement> &files,
                                       const QString &fileName,
                                       XsltTransform::ResultMemory &memory)
{
    QString stem = files.first().attribute(QStringLiteral("stem"));
    if (stem.isEmpty())
        stem = stemOf(fileName);
    // The stem comes out of the transformation, which may have taken it
    // from the book: it must not lead out of the output folder.
    if (!FileSys::isSafeComponent(stem + QStringLiteral("01.htm"))) {
        report(m_app.LangTexts.formatLangText(QStringLiteral("pubname"), onSource(fileName)));
        return Next::Continue;
    }

    // Each page is taken out of the result rather than copied, unless one
    // page holds another.
    const bool move = !nestedFiles(files);
    int number = 0;
    XmlDocument page;
    for (const XmlElement &file : files) {
        const QString pageName = stem + PadTwoDigits(++number) + QStringLiteral(".htm");
        PageText::clearRoot(page);
        const XmlElement content = file.firstChildElement();
        const bool taken = move && PageText::takeAsRoot(page, output, content);
        if (!taken && !PageText::setRootCopy(page, content))
            return endRun(QStringLiteral("The file element of page %1 holds no page").arg(number),
                          fileName);
        const QList<XmlElement> divs =
            PageText::elementsByTagName(page.root(), QStringLiteral("div"));
        if (!divs.isEmpty())
            appendCreditLine(page, divs.last());
        PageMemory held(memory);
        QByteArray bytes = PageText::htmlBytes(page, held.take());
        if (bytes.isEmpty() || !cleanOutput(bytes, held.take()))
            return Next::Continue;
        if (writePage(fileName, pageName, bytes, held.take()) == Next::EndRun || stopRequested())
            return Next::EndRun;
    }
    return Next::Continue;
}

/// Writes the page beside its place, unless the file there holds its
/// bytes already (as `FileSys::Unchanged::Keep`); a page that cannot be
/// written ends the run. `take` counts what the comparison reads.
PageRun::Next PageRun::writePage(const QString &fileName, const QString &pageName,
                                 const QByteArray &bytes, const PageText::MemoryTake &take)
{
    const QString path = FileSys::join(m_args.outputFolder, pageName);
    Page page{fileName, pageName, nullptr};
    if (take && !take(bytes.size()))
        return Next::Continue;
    if (!FileSys::holdsBytes(path, bytes)) {
        auto file = std::make_unique<FileSys::PendingFile>(path);
        Status written = file->open();
        if (written)
            written = file->write(bytes.constData(), bytes.size());
        if (written)
            written = file->finish(FileSys::Sync::No);
        if (!written)
            return endRun(written.message(), fileName);
        page.file = std::move(file);
    }
    m_pages.push_back(std::move(page));
    return Next::Continue;
}

/// Moves the pages made into place, in the order they were made; the first
/// that cannot be moved ends the run. The pages they replace go only once
/// all are in place: on some file systems freeing a file costs as much as
/// writing one, and a stop waits for a book under way to be whole.
void PageRun::writePages()
{
    // Two templates that make a page of one name: the later one's page is
    // the page, as if each were written when made. Its file may be missing
    // because the page there holds its bytes already, so the earlier one's
    // must not be moved over it.
    QSet<QString> later;
    std::vector<bool> replacedLater(m_pages.size());
    for (std::size_t i = m_pages.size(); i-- > 0;) {
        replacedLater[i] = later.contains(m_pages[i].pageName);
        later.insert(m_pages[i].pageName);
    }
    QStringList replaced;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const Page &page = m_pages[i];
        if (replacedLater[i])
            continue;
        if (page.file) {
            QString old;
            const Status moved = page.file->moveIntoPlace(&old);
            if (!old.isEmpty())
                replaced.append(old);
            if (!moved) {
                endRun(moved.message(), page.fileName);
                break;
            }
        }
        if (m_args.writtenPages)
            m_args.writtenPages->append(page.pageName);
    }
    m_pages.clear();
    removeReplaced(replaced);
}

/// Removes the replaced pages here until a stop is asked, and hands the
/// rest to the remover then, so that the stop need not wait for them. The
/// book's pages are all new by now: the run is not stopped by that.
void PageRun::removeReplaced(const QStringList &paths) const
{
    qsizetype removed = 0;
    for (; removed < paths.size(); ++removed) {
        if (stopAsked())
            break;
        QFile::remove(paths.at(removed));
    }
    FileRemover::remove(paths.mid(removed));
}

bool PageRun::stopAsked() const
{
    return m_args.stop && m_args.stop->requested && m_args.stop->requested();
}

/// Whether the run stops here: its pages are then thrown away.
bool PageRun::stopRequested()
{
    if (!stopAsked())
        return false;
    m_args.stop->stopped = true;
    m_pages.clear();
    return true;
}

void PageRun::appendCreditLine(XmlDocument &page, XmlElement target)
{
    if (target.isNull() || m_args.creditLine.isEmpty())
        return;
    // A credit line that is not well-formed puts nothing in.
    if (!m_creditRead) {
        m_creditRead = true;
        m_creditValid = m_credit.loadBytes(m_args.creditLine.toUtf8()).ok();
    }
    if (!m_creditValid)
        return;
    XmlNode copy = page.importNode(m_credit.root(), true);
    if (target.appendChild(copy).isNull())
        copy.remove();
}

/// A template's name and the source it ran over: the same template fails
/// for one book and not another, and a run over many books must say which.
QString PageRun::onSource(const QString &fileName) const
{
    return fileName + QStringLiteral(" (") +
           QDir::toNativeSeparators(FileSys::join(m_args.xmlFolder, m_args.xmlFileName)) +
           QLatin1Char(')');
}

void PageRun::report(const QString &text)
{
    m_messages.append(text);
    m_app.reporter->show(text, MessageReporter::Kind::Error);
}

PageRun::Next PageRun::endRun(const QString &description, const QString &fileName)
{
    report(QStringLiteral("XSLTTransform: ") + description + QStringLiteral(": ") +
           onSource(fileName));
    return Next::EndRun;
}

} // namespace

QString TemplatePageName(const QString &templateFileName)
{
    return pageNameOf(templateFileName);
}

QStringList TemplatePagesOfRun(const QString &folder, const QString &prefix,
                               const QString &xmlFileName)
{
    QStringList pages;
    for (const QString &fileName : FileSys::fileNames(folder)) {
        const QString pageName = pageNameOf(fileName);
        if (isTemplateOfRun(fileName, prefix) && FileSys::isSafeComponent(pageName) &&
            !isReservedPage(pageName, xmlFileName))
            pages.append(pageName);
    }
    return pages;
}

/// One template of the cache: compiled once, by whichever thread comes
/// first; the others wait for that one template only.
struct TemplateCache::Entry {
    QMutex mutex;
    bool compiled = false;
    std::shared_ptr<XsltTransform> sheet;
    Status failure;

    void compile(const QString &path, const XsltTransform::Bounds &bounds)
    {
        const QMutexLocker lock(&mutex);
        if (compiled)
            return;
        compiled = true;
        auto made = std::make_shared<XsltTransform>();
        failure = made->load(path, bounds);
        if (failure)
            sheet = std::move(made);
    }
};

TemplateCache::TemplateCache() = default;

TemplateCache::~TemplateCache()
{
    for (std::thread &preparing : m_preparing)
        preparing.join();
    if (m_entries.isEmpty())
        return;
    // Letting a shelf's compiled templates go takes a few milliseconds,
    // which the end of the operation need not wait for: a work thread does
    // it, and the program's end waits for that.
    struct LetGo : QRunnable {
        explicit LetGo(QHash<QString, std::shared_ptr<Entry>> entries) : entries(std::move(entries))
        {
        }
        void run() override { entries.clear(); }
        QHash<QString, std::shared_ptr<Entry>> entries;
    };
    workThreads().start(new LetGo(std::exchange(m_entries, {})));
}

std::shared_ptr<TemplateCache::Entry> TemplateCache::entry(const QString &path)
{
    const QMutexLocker lock(&m_mutex);
    std::shared_ptr<Entry> &found = m_entries[path];
    if (!found)
        found = std::make_shared<Entry>();
    return found;
}

const XsltTransform *TemplateCache::sheet(const QString &path, const XsltTransform::Bounds &bounds,
                                          Status &failure)
{
    const std::shared_ptr<Entry> found = entry(path);
    found->compile(path, bounds);
    failure = found->failure;
    return found->sheet.get();
}

void TemplateCache::prepare(const QStringList &paths, const XsltTransform::Bounds &bounds)
{
    // One after another: compiles running side by side spend their time
    // waiting for one another on libxml2's global lock of its name tables.
    for (const QString &path : paths)
        entry(path)->compile(path, bounds);
}

void TemplateCache::prepareInBackground(const AppState &app, const QString &templateFolder,
                                        const QString &prefix)
{
    XSLTTransformArgs args;
    args.templateFolder = templateFolder;
    args.templatePrefix = prefix;
    XsltTransform::Bounds bounds = boundsOf(app, args);
    // A thread of its own, not a work thread: the books are about to take
    // those. One for all the folder's templates (see `prepare`).
    m_preparing.emplace_back([this, templateFolder, prefix, bounds = std::move(bounds)] {
        QStringList paths;
        for (const QString &name : templateFolderNames(templateFolder)) {
            if (isTemplateOfRun(name, prefix))
                paths.append(FileSys::join(templateFolder, name));
        }
        prepare(paths, bounds);
    });
}

QStringList TemplateCache::templateFolderNames(const QString &folder)
{
    const QMutexLocker lock(&m_mutex);
    const auto found = m_folderNames.constFind(folder);
    if (found != m_folderNames.constEnd())
        return *found;
    return *m_folderNames.insert(folder, FileSys::fileNames(folder));
}

Status XSLTTransform(AppState &app, const XSLTTransformArgs &args)
{
    return PageRun(app, args).run();
}

QString CleanXSLTOutput(QString &text)
{
    for (const auto &[marker, replacement] : kOutputMarkers)
        text.replace(QLatin1String(marker), QLatin1String(replacement));
    return text;
}

} // namespace qfm
