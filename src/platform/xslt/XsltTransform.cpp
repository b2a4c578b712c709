#include "platform/xslt/XsltTransform.h"

#include "platform/base/MemoryBudget.h"
#include "platform/xslt/XsltSandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <libexslt/exslt.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxslt/documents.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qfm {

namespace {

// ---------------------------------------------------------------- messages

void forwardXsltError(void *context, const char *format, ...);

/// Collects what libxml2 and libxslt report on this thread while it lives,
/// instead of letting them print it; restores the previous handlers
/// afterwards. libxml2 keeps its handlers per thread; libxslt's generic
/// handler is one for the process, so it is set once to a function that
/// passes each message to the capture of the thread that reports it, and
/// books can be transformed on several threads at once.
class ErrorCapture {
public:
    ErrorCapture()
        : m_previous(t_current), m_xmlGeneric(xmlGenericError),
          m_xmlGenericContext(xmlGenericErrorContext), m_xmlStructured(xmlStructuredError),
          m_xmlStructuredContext(xmlStructuredErrorContext)
    {
        t_current = this;
        xmlSetGenericErrorFunc(this, generic);
        xmlSetStructuredErrorFunc(this, structured);
    }

    ~ErrorCapture()
    {
        xmlSetStructuredErrorFunc(m_xmlStructuredContext, m_xmlStructured);
        xmlSetGenericErrorFunc(m_xmlGenericContext, m_xmlGeneric);
        t_current = m_previous;
    }

    /// The capture of the calling thread; null when none lives.
    static ErrorCapture *current() { return t_current; }

    ErrorCapture(const ErrorCapture &) = delete;
    ErrorCapture &operator=(const ErrorCapture &) = delete;

    static void generic(void *context, const char *format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        static_cast<ErrorCapture *>(context)->append(format, arguments);
        va_end(arguments);
    }

    static void structured(void *context, xmlErrorPtr error)
    {
        if (error && error->message)
            static_cast<ErrorCapture *>(context)->m_text += QString::fromUtf8(error->message);
    }

    /// The messages on one line each, the first few only: after a first
    /// error libxslt often repeats its consequences.
    QString text() const
    {
        QStringList lines;
        for (const QString &line : m_text.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty())
                lines.append(line.trimmed());
        }
        constexpr qsizetype kMaxLines = 8;
        if (lines.size() > kMaxLines) {
            lines.resize(kMaxLines);
            lines.append(QStringLiteral("..."));
        }
        return lines.join(QLatin1Char('\n'));
    }

    void append(const char *format, va_list arguments)
    {
        char buffer[2048];
        std::vsnprintf(buffer, sizeof buffer, format, arguments);
        m_text += QString::fromUtf8(buffer);
    }

private:
    static thread_local ErrorCapture *t_current;
    ErrorCapture *m_previous;
    xmlGenericErrorFunc m_xmlGeneric;
    void *m_xmlGenericContext;
    xmlStructuredErrorFunc m_xmlStructured;
    void *m_xmlStructuredContext;
    QString m_text;
};

thread_local ErrorCapture *ErrorCapture::t_current = nullptr;

/// Without a capture on the thread a message is printed, as libxslt would.
void forwardXsltError(void *, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    if (ErrorCapture *capture = ErrorCapture::current())
        capture->append(format, arguments);
    else
        std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

QString orDefault(const QString &message, const QString &fallback)
{
    return message.isEmpty() ? fallback : message;
}

// ---------------------------------------------------------------- reading

/// The local file a URI libxslt built names; empty for anything else (a
/// network address, a remote host). libxslt resolves relative references
/// against the sheet's file:// URL, but a sheet may also name a plain path.
QString localPath(const xmlChar *uri)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(uri));
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text);
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return {};
        return url.toLocalFile();
    }
    if (scheme.match(text).hasMatch())
        return {};
    if (QFileInfo::exists(text))
        return text;
    return QUrl::fromPercentEncoding(text.toUtf8());
}

/// A read the sandbox refuses (a file outside the caller's bounds, one that
/// is no regular file, one larger than what is left of the budget) fails
/// the whole compile or transformation: a page that silently went without
/// it would hide that the template tried.
void refuseRead(const QString &reason, void *context, xsltLoadType type)
{
    const QByteArray utf8 = reason.toUtf8();
    if (type == XSLT_LOAD_DOCUMENT)
        xsltTransformError(static_cast<xsltTransformContextPtr>(context), nullptr, nullptr, "%s\n",
                           utf8.constData());
    else
        xsltTransformError(nullptr,
                           type == XSLT_LOAD_STYLESHEET ? static_cast<xsltStylesheetPtr>(context)
                                                        : nullptr,
                           nullptr, "%s\n", utf8.constData());
}

/// libxslt's loader for xsl:import, xsl:include and document(). Its own
/// loader parses with entity substitution and DTD loading and without
/// XML_PARSE_NONET; this one reads local files only and parses them as
/// the sheet itself is parsed.
xmlDocPtr loadLocalDocument(const xmlChar *uri, xmlDictPtr dictionary, int, void *context,
                            xsltLoadType type)
{
    // Never through the transformation context: that would mark the whole
    // transformation failed, while a document() that cannot be read is only
    // an empty node set.
    const auto report = [&](const QString &message) {
        const QByteArray utf8 = message.toUtf8();
        xsltTransformError(nullptr,
                           type == XSLT_LOAD_STYLESHEET ? static_cast<xsltStylesheetPtr>(context)
                                                        : nullptr,
                           nullptr, "%s\n", utf8.constData());
    };
    const QString path = localPath(uri);
    if (path.isEmpty()) {
        report(QStringLiteral("Only local files may be read: %1")
                   .arg(QString::fromUtf8(reinterpret_cast<const char *>(uri))));
        return nullptr;
    }
    // Reads happen only within a sandbox: every load and transformation
    // holds one.
    XsltSandbox *sandbox = XsltSandbox::current();
    if (!sandbox) {
        report(QStringLiteral("Cannot read \"%1\" here.").arg(path));
        return nullptr;
    }
    if (QString reason; !sandbox->mayRead(path, reason)) {
        refuseRead(reason, context, type);
        return nullptr;
    }
    QByteArray bytes;
    if (Status read = sandbox->read(path, bytes); !read) {
        // A missing file is an empty node set.
        if (QFileInfo::exists(path))
            refuseRead(read.message(), context, type);
        else
            report(read.message());
        return nullptr;
    }
    QString error;
    const QByteArray url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    xmlDocPtr doc =
        XmlDocument::parse(bytes, url, XmlDocument::Entities::Substitute, dictionary, error);
    sandbox->readDone(bytes);
    if (!doc)
        report(QStringLiteral("Cannot read \"%1\": %2").arg(path, error));
    return doc;
}

// ---------------------------------------------------------------- library

xsltSecurityPrefsPtr securityPrefs()
{
    static const xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_FILE, xsltSecurityAllow);
        return p;
    }();
    return prefs;
}

/// Once per process. The default preferences guard what happens while a
/// sheet compiles (xsl:import); each transformation gets them explicitly.
void initialiseLibrary()
{
    static const bool initialised = [] {
        xmlInitParser();
        exsltRegisterAll();
        xsltSetDefaultSecurityPrefs(securityPrefs());
        xsltSetLoaderFunc(loadLocalDocument);
        xsltSetGenericErrorFunc(nullptr, forwardXsltError);
        return true;
    }();
    Q_UNUSED(initialised);
}

// ---------------------------------------------------------------- running

/// xsl:strip-space makes libxslt delete white-space nodes from the source
/// document itself.
bool stripsSpace(xsltStylesheetPtr sheet)
{
    for (xsltStylesheetPtr s = sheet; s; s = xsltNextImport(s)) {
        if (s->stripSpaces || s->stripAll == 1)
            return true;
    }
    return false;
}

/// The budget of a transformation of `input`: it grows with the input's
/// nodes, so that a large book or shelf is not taken for a sheet that
/// blows up, up to the bounds' ceiling.
qint64 budgetFor(xmlDocPtr input, const XsltTransform::Bounds &bounds)
{
    qint64 nodes = 0;
    xmlNodePtr node = input->children;
    while (node) {
        ++nodes;
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                ++nodes;
        }
        if (node->type != XML_ENTITY_REF_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next && node->parent != reinterpret_cast<xmlNodePtr>(input))
            node = node->parent;
        node = node ? node->next : nullptr;
    }
    return std::min(XsltTransform::kMemoryBudget + nodes * XsltTransform::kBudgetPerInputNode,
                    bounds.mostMemory.value_or(XsltTransform::kMostMemoryBudget));
}

/// Runs the sheet over `input` and hands the result to `use`, all within
/// one memory budget: reserved from the process's budget before the
/// transformation begins, and counting every block libxml2 takes on this
/// thread until `use` has made what it makes of the result and the result
/// is gone.
Status apply(xsltStylesheetPtr sheet, xmlDocPtr input, const XsltTransform::Parameters &parameters,
             const XsltTransform::Bounds &bounds, const XsltTransform::ResultUse &use)
{
    initialiseLibrary();
    XsltSandbox sandbox(bounds);
    xmlDocPtr copy = stripsSpace(sheet) ? xmlCopyDoc(input, 1) : nullptr;
    xmlDocPtr source = copy ? copy : input;

    // A budget larger than the process's whole would only fail later.
    MemoryBudget &process = MemoryBudget::process();
    const qint64 budget = std::min(budgetFor(source, bounds), process.total());
    MemoryBudget::Reservation reservation;
    const auto stop = [&bounds] {
        return (bounds.stopAtOnce && bounds.stopAtOnce()) ||
               (bounds.stopRequested && bounds.stopRequested());
    };
    if (Status reserved =
            process.reserve(budget, reservation, QStringLiteral("The transformation"), stop);
        !reserved) {
        xmlFreeDoc(copy);
        return reserved;
    }

    ErrorCapture capture;
    xsltTransformContextPtr context = xsltNewTransformContext(sheet, source);
    if (!context) {
        xmlFreeDoc(copy);
        return Status::failure(QStringLiteral("out of memory."));
    }
    xsltSetCtxtSecurityPrefs(securityPrefs(), context);
    xsltSetTransformErrorFunc(context, &capture, ErrorCapture::generic);
    sandbox.watch(context, budget);

    // Values go in as strings, never as XPath expressions, whatever quotes
    // they hold.
    QList<QByteArray> storage;
    std::vector<const char *> list;
    for (const auto &[name, value] : parameters) {
        storage.append(name.toUtf8());
        list.push_back(storage.last().constData());
        storage.append(value.toUtf8());
        list.push_back(storage.last().constData());
    }
    list.push_back(nullptr);

    xmlDocPtr result = nullptr;
    if (xsltQuoteUserParams(context, list.data()) == 0) {
        result = xsltApplyStylesheetUser(sheet, source, nullptr, nullptr, nullptr, context);
        if (context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED ||
            !sandbox.stopReason().isEmpty()) {
            xmlFreeDoc(result);
            result = nullptr;
        }
    }
    // A stop explains what libxslt then says (a failed allocation, an
    // XPath operation limit), so it comes first.
    QString error;
    if (!result)
        error = orDefault(sandbox.stopReason(),
                          orDefault(capture.text(), QStringLiteral("the transformation failed.")));
    // The sandbox lets go of the context before it is freed: what follows
    // still allocates within the budget, and a stop then must not reach
    // the freed context.
    sandbox.unwatch();
    xsltFreeTransformContext(context);
    xmlFreeDoc(copy);
    if (!result)
        return Status::failure(error);

    XmlDocument output;
    output.adopt(result);
    XsltTransform::ResultMemory memory(sandbox);
    Status used = use(output, memory);
    // Memory past the budget makes libxml2's writers fail quietly.
    if (const QString stopped = sandbox.stopReason(); !stopped.isEmpty())
        return Status::failure(stopped);
    return used;
}

QString outputMethodOf(xsltStylesheetPtr sheet)
{
    const xmlChar *method = nullptr;
    XSLT_GET_IMPORT_PTR(method, sheet, method)
    return method ? QString::fromUtf8(reinterpret_cast<const char *>(method)) : QString();
}

/// The result as the sheet's xsl:output says, within the budget of its
/// transformation: the text stays counted there, `counted` bytes the
/// caller gives back once it has let go of the text. Written into a buffer
/// without a converter (xsltSaveResultToString would convert to the
/// sheet's encoding), so the bytes are always UTF-8.
Status serialise(xmlDocPtr result, xsltStylesheetPtr sheet, XsltTransform::ResultMemory &memory,
                 QString &output, qint64 &counted)
{
    counted = 0;
    if (!result->children)
        return Status::success();
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    if (!buffer)
        return Status::failure(QStringLiteral("out of memory."));
    xsltSaveResultTo(buffer, result, sheet);
    const qsizetype size = qsizetype(xmlOutputBufferGetSize(buffer));
    // The bytes, and then the text, twice their size.
    if (!memory.take(qint64(size) * 3)) {
        xmlOutputBufferClose(buffer);
        return Status::failure(QStringLiteral("out of memory."));
    }
    counted = qint64(size) * 3;
    QByteArray bytes(reinterpret_cast<const char *>(xmlOutputBufferGetContent(buffer)), size);
    xmlOutputBufferClose(buffer);

    if (outputMethodOf(sheet) != QLatin1String("text") && bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        if (end >= 0) {
            qsizetype from = end + 2;
            if (bytes.mid(from, 1) == "\n")
                ++from;
            bytes.remove(0, from);
        }
    }
    output = QString::fromUtf8(bytes);
    bytes = QByteArray();
    memory.giveBack(size);
    counted -= size;
    return Status::success();
}

} // namespace

void XsltTransform::initialise()
{
    const XmlDocument parserSetUp;  // its constructor sets libxml2 up
    initialiseLibrary();
}

XsltTransform::XsltTransform()
{
    initialiseLibrary();
}

XsltTransform::~XsltTransform()
{
    if (m_sheet)
        xsltFreeStylesheet(m_sheet);
}

Status XsltTransform::load(const QString &path, const Bounds &bounds)
{
    initialiseLibrary();
    const XsltSandbox sandbox(bounds);
    if (QString reason; !sandbox.mayRead(path, reason))
        return Status::failure(reason);
    XmlDocument document;
    if (Status status = document.load(path, XmlDocument::Entities::Substitute); !status)
        return status;
    // The sheet takes ownership of the document it is compiled from.
    xmlDocPtr copy = xmlCopyDoc(document.handle(), 1);
    if (!copy)
        return Status::failure(QStringLiteral("Cannot read \"%1\": out of memory.").arg(path));

    ErrorCapture capture;
    xsltStylesheetPtr sheet = xsltParseStylesheetDoc(copy);
    if (!sheet) {
        xmlFreeDoc(copy);  // left to us when compiling fails
        return Status::failure(
            QStringLiteral("The style sheet \"%1\" cannot be compiled: %2")
                .arg(path, orDefault(capture.text(), QStringLiteral("it is not a style sheet."))));
    }
    if (m_sheet)
        xsltFreeStylesheet(m_sheet);
    m_sheet = sheet;
    m_path = path;
    return Status::success();
}

Status XsltTransform::transform(const XmlDocument &input, const Parameters &parameters,
                                XmlDocument &result, const Bounds &bounds) const
{
    return transform(
        input, parameters,
        [&result](XmlDocument &output, ResultMemory &) {
            result = std::move(output);
            return Status::success();
        },
        bounds);
}

Status XsltTransform::transform(const XmlDocument &input, const Parameters &parameters,
                                const ResultUse &use, const Bounds &bounds) const
{
    if (!m_sheet)
        return Status::failure(QStringLiteral("No style sheet is loaded."));
    if (!input.handle())
        return Status::failure(QStringLiteral("The document to transform is empty."));
    if (Status status = apply(m_sheet, input.handle(), parameters, bounds, use); !status)
        return Status::failure(
            QStringLiteral("The style sheet \"%1\" failed: %2").arg(m_path, status.message()));
    return Status::success();
}

Status XsltTransform::transformToText(const XmlDocument &input, const Parameters &parameters,
                                      QString &output, const Bounds &bounds) const
{
    output.clear();
    return transformToText(
        input, parameters,
        [&output](QString &text, ResultMemory &) {
            output = std::move(text);
            return Status::success();
        },
        bounds);
}

Status XsltTransform::transformToText(const XmlDocument &input, const Parameters &parameters,
                                      const TextUse &use, const Bounds &bounds) const
{
    return transform(
        input, parameters,
        [this, &use](XmlDocument &result, ResultMemory &memory) {
            QString text;
            qint64 counted = 0;
            Status status = serialise(result.handle(), m_sheet, memory, text, counted);
            if (status)
                status = use(text, memory);
            text = QString();
            memory.giveBack(counted);
            return status;
        },
        bounds);
}

Status XsltTransform::transformToText(XmlNode node, const Parameters &parameters, QString &output,
                                      const Bounds &bounds) const
{
    output.clear();
    if (!m_sheet)
        return Status::failure(QStringLiteral("No style sheet is loaded."));
    if (node.isNull())
        return Status::failure(QStringLiteral("There is no node to transform."));

    // The copy keeps the source's URL, so document() and relative
    // references resolve as they would in the whole document.
    xmlNodePtr source = node.handle();
    XmlDocument own;
    xmlDocPtr doc = own.handle();
    if (source->doc && source->doc->URL)
        doc->URL = xmlStrdup(source->doc->URL);
    xmlNodePtr copy = xmlDocCopyNode(source, doc, 1);
    if (!copy)
        return Status::failure(QStringLiteral("The node cannot be transformed on its own."));
    if (copy->type == XML_ELEMENT_NODE)
        xmlDocSetRootElement(doc, copy);
    else
        xmlAddChild(reinterpret_cast<xmlNodePtr>(doc), copy);
    return transformToText(own, parameters, output, bounds);
}

bool XsltTransform::ResultMemory::take(qint64 bytes)
{
    return m_sandbox.take(bytes);
}

void XsltTransform::ResultMemory::giveBack(qint64 bytes)
{
    m_sandbox.giveBack(bytes);
}

bool XsltTransform::ResultMemory::watchesContext() const
{
    return m_sandbox.watching();
}

bool XsltTransform::mayRead(const QString &path, const Bounds &bounds, QString &reason)
{
    return XsltSandbox::mayRead(bounds, path, reason);
}

QString XsltTransform::outputMethod() const
{
    return m_sheet ? outputMethodOf(m_sheet) : QString();
}

} // namespace qfm
