/*
 * Wraps libxml2 in non-owning node handles and an owning document. XmlNode and XmlElement hold raw
 * xmlNode pointers and read or relink the tree directly, while XmlDocument owns the xmlDoc,
 * creates unlinked nodes, parses and serialises. Each path that parses or builds a document first
 * calls initialiseLibrary, which closes libxml2's external entity loader once per process. Every
 * text given to a node passes through stripForbiddenCharacters, and comment and instruction texts
 * are also spaced apart, so saved output parses again. Parsing goes through the static parse,
 * which keeps the most severe error, and XPath goes through evaluate, which registers in-scope
 * prefixes and silences libxml2's printing.
 */
#include "platform/xml/XmlDocument.h"

#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"

#include <QFileInfo>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <utility>

namespace qfm {

namespace {

// ---------------------------------------------------------------- library

xmlParserInputPtr refuseExternalEntity(const char *, const char *, xmlParserCtxtPtr)
{
    // Returning null refuses every resource the parser asks the loader for, whatever its URL or
    // identifier.
    return nullptr;
}

/// Once per process. The entity loader is libxml2's single door to files and
/// addresses named inside a document (external entities, DTDs); closing it
/// for good keeps every parser of the program from reading them, whatever
/// options a caller passes. Documents themselves are read through QFile and
/// parsed from memory, which never passes that door.
void initialiseLibrary()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together, so xmlInitParser and the loader swap run a single time.
    static const bool initialised = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
        return true;
    }();
    Q_UNUSED(initialised);
}

// ---------------------------------------------------------------- strings

const xmlChar *xml(const QByteArray &utf8)
{
    // The pointer aliases the array's storage, so the QByteArray must outlive the libxml2 call;
    // callers keep a named local or pass a temporary that lives to the end of the full expression.
    return reinterpret_cast<const xmlChar *>(utf8.constData());
}

QString fromXml(const xmlChar *text)
{
    // A null libxml2 string becomes a null QString, not an empty one.
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

/// Takes a string libxml2 allocated for us.
QString takeXml(xmlChar *text)
{
    // The text is copied into the QString before xmlFree runs, so freeing cannot touch the result.
    const QString result = fromXml(text);
    xmlFree(text);
    return result;
}

QByteArray cleanUtf8(const QString &text)
{
    // Used for text, CDATA and attribute values, so no character XML 1.0 forbids reaches the saved
    // file.
    return XmlDocument::stripForbiddenCharacters(text).toUtf8();
}

/// The name as written in the file: "prefix:local" for a prefixed element
/// or attribute.
template <typename Node>
QByteArray qualifiedName(const Node *node)
{
    // libxml2 keeps only the local part in name and the prefix on the namespace: <svg:rect> has
    // name "rect" and prefix "svg", giving "svg:rect"; an element in a default namespace has no
    // prefix and yields "rect".
    const QByteArray local(reinterpret_cast<const char *>(node->name));
    if (node->ns && node->ns->prefix)
        return reinterpret_cast<const char *>(node->ns->prefix) + QByteArray(":") + local;
    return local;
}

// ---------------------------------------------------------------- tree

bool isDocumentNode(const xmlNode *node)
{
    // The document node is the boundary of the tree: parent(), firstChild(), remove() and evaluate
    // treat it specially.
    return node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE;
}

/// Kinds of node that may sit among an element's children.
bool isContentNode(const xmlNode *node)
{
    // These are the only kinds linkChild and importNode accept; attributes, documents, DTDs and
    // declarations are refused.
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
        return true;
    default:
        return false;
    }
}

/// Links `child` under `parent` before `reference` (last when null), taking
/// it from where it was. Done by hand because xmlAddChild and
/// xmlAddPrevSibling merge a text into an adjacent text and free the node
/// the caller still holds.
bool linkChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr reference)
{
    // Refuses a null side, a node kind that cannot be a child, a node of another document, and a
    // reference that is not a child of parent; nothing is changed on refusal.
    if (!parent || !child || !isContentNode(child) || child->doc != parent->doc)
        return false;
    if (reference && reference->parent != parent)
        return false;
    // Walking up from parent rejects moving an element under itself or its own descendant:
    // appending A to A's grandchild meets A on the way up and fails instead of making a cycle.
    for (xmlNodePtr ancestor = parent; ancestor; ancestor = ancestor->parent) {
        if (ancestor == child)
            return false;
    }
    // Inserting a node before itself changes nothing; going on would unlink it and then splice it
    // after its own cleared prev link, cutting off its earlier siblings.
    if (child == reference)
        return true;

    // Unlinking first detaches child from its old place (possibly this same parent) and, when
    // child was reference's previous sibling, updates reference->prev before it is read below.
    xmlUnlinkNode(child);
    child->parent = parent;
    // Splices child between reference->prev and reference; when reference was first, child becomes
    // parent->children.
    if (reference) {
        child->next = reference;
        child->prev = reference->prev;
        if (reference->prev)
            reference->prev->next = child;
        else
            parent->children = child;
        reference->prev = child;
    } else {
        // Appending: child becomes the new last node, and the first too when parent had no
        // children.
        child->next = nullptr;
        child->prev = parent->last;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    }
    // No text merging happens here, so adjacent texts stay separate nodes and every handle stays
    // valid.
    return true;
}

/// Every document is written as UTF-8. libxml2 writes the non-ASCII
/// characters of attribute values as character references when a document
/// names no encoding, so each one names UTF-8, whatever it was read from.
xmlDocPtr writtenAsUtf8(xmlDocPtr doc)
{
    // A document read from another encoding, or with none named, gets its encoding replaced; the
    // old string belongs to the document, hence the free before the copy.
    if (doc && !xmlStrEqual(doc->encoding, BAD_CAST "UTF-8")) {
        xmlFree(const_cast<xmlChar *>(doc->encoding));
        doc->encoding = xmlStrdup(BAD_CAST "UTF-8");
    }
    return doc;
}

// ---------------------------------------------------------------- XPath

void ignoreXPathError(void *, xmlErrorPtr) {}
// Empty handlers whose signatures match the libxml2 callbacks they replace.
void ignoreGenericError(void *, const char *, ...) {}

/// Some evaluation errors (an unknown function) bypass the context's
/// handler and go to libxml2's generic channel, which prints them.
class QuietGenericErrors {
public:
    // Saves the current generic handler and its context and installs a silent one; the destructor
    // restores both, so the silence lasts only while the object lives.
    QuietGenericErrors() : m_handler(xmlGenericError), m_context(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
    }
    ~QuietGenericErrors() { xmlSetGenericErrorFunc(m_context, m_handler); }
    // Not copyable, so the saved handler is restored exactly once.
    QuietGenericErrors(const QuietGenericErrors &) = delete;
    QuietGenericErrors &operator=(const QuietGenericErrors &) = delete;

private:
    xmlGenericErrorFunc m_handler;
    void *m_context;
};

// Only element nodes are returned; selected texts and attributes are skipped, and a number, string
// or boolean result gives an empty list.
QList<XmlElement> evaluate(xmlDocPtr doc, xmlNodePtr context, const QString &expression)
{
    QList<XmlElement> result;
    if (!doc || expression.isEmpty())
        return result;
    // A fresh context per call, so no registered prefix or state carries over between queries.
    xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
    if (!xpath)
        return result;
    // Without a handler of its own, libxml2 prints every syntax error.
    xpath->error = ignoreXPathError;
    // Relative steps such as "item" resolve from the given element.
    xpath->node = context;

    // The document node declares no namespaces, so for it the root's in-scope declarations are
    // used: a root with xmlns:dc lets "//dc:title" work from the document.
    xmlNodePtr scope = isDocumentNode(context) ? xmlDocGetRootElement(doc) : context;
    if (scope) {
        if (xmlNsPtr *declarations = xmlGetNsList(doc, scope)) {
            for (xmlNsPtr *ns = declarations; *ns; ++ns) {
                // A default namespace has no prefix and cannot be registered, so XPath names
                // without a prefix do not match elements in a default namespace.
                if ((*ns)->prefix)
                    xmlXPathRegisterNs(xpath, (*ns)->prefix, (*ns)->href);
            }
            // Frees only the array; the namespaces it points to belong to the tree.
            xmlFree(declarations);
        }
    }

    const QByteArray utf8 = expression.toUtf8();
    // Declared just before evaluation, so generic errors stay silent until evaluate returns.
    const QuietGenericErrors quiet;
    xmlXPathObjectPtr value = xmlXPathEvalExpression(xml(utf8), xpath);
    if (value && value->type == XPATH_NODESET && value->nodesetval) {
        const xmlNodeSetPtr nodes = value->nodesetval;
        for (int i = 0; i < nodes->nodeNr; ++i) {
            if (nodes->nodeTab[i]->type == XML_ELEMENT_NODE)
                result.append(XmlElement(nodes->nodeTab[i]));
        }
    }
    // The handles in result point into the document, not into the node set, so freeing the set
    // leaves them valid.
    xmlXPathFreeObject(value);
    xmlXPathFreeContext(xpath);
    return result;
}

// ---------------------------------------------------------------- parsing

/// The parser's first error, the most severe kind first: after a fatal
/// error libxml2 goes on reporting consequences of it.
struct ParseErrors {
    QString message;
    // Starts at XML_ERR_NONE so the first report is kept; a later one replaces it only when
    // strictly more severe. A warning then a fatal error keeps the fatal one; two fatal errors
    // keep the first.
    int level = XML_ERR_NONE;

    static void collect(void *userData, xmlErrorPtr error)
    {
        // The user data is the parser context itself, whose _private points at the ParseErrors
        // that parse installed.
        auto *parser = static_cast<xmlParserCtxtPtr>(userData);
        auto *self = static_cast<ParseErrors *>(parser->_private);
        // A null self covers a report arriving after parse cleared _private.
        if (!self || !error || error->level <= self->level)
            return;
        self->level = error->level;
        self->message = QString::fromUtf8(error->message).trimmed();
        if (error->line > 0) {
            self->message +=
                QStringLiteral(" (line %1, column %2)").arg(error->line).arg(error->int2);
        }
    }
};

QString withFullStop(const QString &message)
{
    // Gives the composed status messages exactly one final full stop whether or not libxml2's text
    // had one.
    return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}

QByteArray fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

/// Protects libxml2's output: a comment may not hold "--" or end with "-",
/// a processing instruction may not hold "?>".
QString separate(QString text, const QString &pair, QChar last = {})
{
    // The pair with a space after its first character: "--" becomes "- -", "?>" becomes "? >".
    const QString spaced = QString(pair).insert(1, QLatin1Char(' '));
    // One pass leaves overlaps: "---" becomes "- --", which still holds "--", and the second pass
    // gives "- - -".
    while (text.contains(pair))
        text.replace(pair, spaced);
    // A final "-" would join the closing "-->"; a trailing space keeps them apart. Processing
    // instructions pass no last character.
    if (!last.isNull() && text.endsWith(last))
        text.append(QLatin1Char(' '));
    return text;
}

} // namespace

// ==================================================================== XmlNode

XmlNode::Kind XmlNode::kind() const
{
    if (!m_node)
        return Kind::Null;
    // Entity references, attributes and document nodes all fall to Other.
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
        return Kind::Element;
    case XML_TEXT_NODE:
        return Kind::Text;
    case XML_CDATA_SECTION_NODE:
        return Kind::CData;
    case XML_COMMENT_NODE:
        return Kind::Comment;
    case XML_PI_NODE:
        return Kind::ProcessingInstruction;
    default:
        return Kind::Other;
    }
}

QString XmlNode::name() const
{
    if (!m_node)
        return {};
    if (m_node->type == XML_ELEMENT_NODE)
        return QString::fromUtf8(qualifiedName(m_node));
    if (m_node->type == XML_PI_NODE)
        return fromXml(m_node->name);
    // Texts, comments and CDATA carry internal libxml2 names that are not exposed.
    return {};
}

QString XmlNode::text() const
{
    // For an element the content joins all descendant text into a newly allocated string, which
    // takeXml frees.
    return m_node ? takeXml(xmlNodeGetContent(m_node)) : QString();
}

QString XmlNode::markup() const
{
    if (!m_node)
        return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return {};
    // Level 0 and format 0: the markup is written as the tree holds it, with no added indentation
    // or line breaks.
    xmlNodeDump(buffer, m_node->doc, m_node, 0, 0);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                                           xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return text;
}

XmlNode XmlNode::parent() const
{
    // A top-level node's parent is the document, which the API does not expose, so it reports null
    // like an unlinked node.
    if (!m_node || !m_node->parent || isDocumentNode(m_node->parent))
        return {};
    return XmlNode(m_node->parent);
}

XmlNode XmlNode::firstChild() const
{
    // An entity reference's "children" is the entity's declaration.
    if (!m_node || m_node->type == XML_ENTITY_REF_NODE || isDocumentNode(m_node))
        return {};
    return XmlNode(m_node->children);
}

XmlNode XmlNode::nextSibling() const
{
    // Siblings may be of any kind, including the comments and instructions beside the root.
    return m_node ? XmlNode(m_node->next) : XmlNode();
}

XmlNode XmlNode::previousSibling() const
{
    return m_node ? XmlNode(m_node->prev) : XmlNode();
}

XmlElement XmlNode::toElement() const
{
    return XmlElement(m_node);
}

void XmlNode::remove()
{
    // The document node is freed only by XmlDocument; freeing it here would leave m_doc dangling.
    if (!m_node || isDocumentNode(m_node))
        return;
    // Unlinking before freeing keeps parent and siblings from pointing at freed memory; only this
    // handle is nulled.
    xmlUnlinkNode(m_node);
    xmlFreeNode(m_node);
    m_node = nullptr;
}

// ================================================================= XmlElement

XmlElement::XmlElement(_xmlNode *node)
    : XmlNode(node && node->type == XML_ELEMENT_NODE ? node : nullptr)
{
}

namespace {

/// Attributes are looked up by the name as written ("xml:lang"), never
/// among the defaults a DTD declares (xmlHasProp would).
xmlAttrPtr findAttribute(const xmlNode *element, const QString &name)
{
    if (!element)
        return nullptr;
    const QByteArray wanted = name.toUtf8();
    for (xmlAttrPtr attr = element->properties; attr; attr = attr->next) {
        // "lang" does not match xml:lang: a prefixed attribute must be asked for with its prefix,
        // whatever namespace URI it has.
        if (qualifiedName(attr) == wanted)
            return attr;
    }
    return nullptr;
}

} // namespace

bool XmlElement::hasAttribute(const QString &name) const
{
    return findAttribute(m_node, name) != nullptr;
}

QString XmlElement::attribute(const QString &name, const QString &fallback) const
{
    const xmlAttrPtr attr = findAttribute(m_node, name);
    if (!attr)
        return fallback;
    // The value is read from the attribute's children into a newly allocated string.
    return takeXml(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr)));
}

void XmlElement::setAttribute(const QString &name, const QString &value)
{
    if (!m_node)
        return;
    const QByteArray utf8 = cleanUtf8(value);
    // xmlSetProp stores the value as text; xmlNodeSetContent would read
    // "&...;" in it as entity references.
    if (const xmlAttrPtr attr = findAttribute(m_node, name))
        xmlSetNsProp(m_node, attr->ns, attr->name, xml(utf8));
    else
        xmlSetProp(m_node, xml(name.toUtf8()), xml(utf8));
}

void XmlElement::removeAttribute(const QString &name)
{
    // A null element or an absent name does nothing.
    if (const xmlAttrPtr attr = findAttribute(m_node, name))
        xmlRemoveProp(attr);
}

void XmlElement::setText(const QString &text)
{
    if (!m_node)
        return;
    // Every child is freed with its subtree; handles to them dangle afterwards.
    xmlFreeNodeList(m_node->children);
    // Freeing the list does not reset the element's pointers, so they are cleared before anything
    // links under it.
    m_node->children = nullptr;
    m_node->last = nullptr;
    // An empty text leaves the element with no children at all.
    if (text.isEmpty())
        return;
    const QByteArray utf8 = cleanUtf8(text);
    linkChild(m_node, xmlNewDocText(m_node->doc, xml(utf8)), nullptr);
}

QList<XmlElement> XmlElement::childElements(const QString &name) const
{
    QList<XmlElement> result;
    if (!m_node)
        return result;
    const QByteArray wanted = name.toUtf8();
    for (xmlNodePtr child = m_node->children; child; child = child->next) {
        // An empty name matches every element; otherwise the match is on the name as written, such
        // as "dc:title", never on a namespace URI.
        if (child->type == XML_ELEMENT_NODE && (wanted.isEmpty() || qualifiedName(child) == wanted))
            result.append(XmlElement(child));
    }
    return result;
}

XmlElement XmlElement::firstChildElement(const QString &name) const
{
    if (!m_node)
        return {};
    const QByteArray wanted = name.toUtf8();
    for (xmlNodePtr child = m_node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && (wanted.isEmpty() || qualifiedName(child) == wanted))
            return XmlElement(child);
    }
    return {};
}

QList<XmlNode> XmlElement::childNodes() const
{
    QList<XmlNode> result;
    // Every kind, including entity references, which kind() reports as Other.
    for (xmlNodePtr child = m_node ? m_node->children : nullptr; child; child = child->next)
        result.append(XmlNode(child));
    return result;
}

XmlNode XmlElement::appendChild(XmlNode child)
{
    // On refusal the node stays where it was, since every check in linkChild runs before
    // xmlUnlinkNode.
    return linkChild(m_node, child.handle(), nullptr) ? child : XmlNode();
}

XmlNode XmlElement::insertBefore(XmlNode child, XmlNode reference)
{
    return linkChild(m_node, child.handle(), reference.handle()) ? child : XmlNode();
}

XmlElement XmlElement::appendElement(const QString &name)
{
    if (!m_node)
        return {};
    xmlNodePtr element = xmlNewDocNode(m_node->doc, nullptr, xml(name.toUtf8()), nullptr);
    // If creation fails, element is null, linkChild refuses it and a null element is returned.
    linkChild(m_node, element, nullptr);
    return XmlElement(element);
}

XmlElement XmlElement::appendTextElement(const QString &name, const QString &text)
{
    XmlElement element = appendElement(name);
    // setText on a null element does nothing, so a failed append yields a null result.
    element.setText(text);
    return element;
}

QList<XmlElement> XmlElement::selectElements(const QString &xpath) const
{
    return m_node ? evaluate(m_node->doc, m_node, xpath) : QList<XmlElement>();
}

XmlElement XmlElement::selectElement(const QString &xpath) const
{
    const QList<XmlElement> found = selectElements(xpath);
    // The first node of the set, or null when nothing matched.
    return found.isEmpty() ? XmlElement() : found.first();
}

// ================================================================ XmlDocument

XmlDocument::XmlDocument()
{
    initialiseLibrary();
    // A constructed document is never null; only a moved-from one is.
    m_doc = writtenAsUtf8(xmlNewDoc(BAD_CAST "1.0"));
}

XmlDocument::~XmlDocument()
{
    xmlFreeDoc(m_doc);
}

// The source keeps a null m_doc; its create methods call adopt(nullptr) for a new document, while
// root() and selectElements answer empty.
XmlDocument::XmlDocument(XmlDocument &&other) noexcept : m_doc(std::exchange(other.m_doc, nullptr))
{
}

XmlDocument &XmlDocument::operator=(XmlDocument &&other) noexcept
{
    // The other object frees our old document.
    std::swap(m_doc, other.m_doc);
    return *this;
}

_xmlDoc *XmlDocument::parse(const QByteArray &bytes, const QByteArray &url, Entities entities,
                            _xmlDict *dictionary, QString &error)
{
    initialiseLibrary();
    error.clear();
    // xmlCtxtReadMemory takes an int length, so larger input is refused before the cast below
    // could wrap.
    if (bytes.size() > INT_MAX) {
        error = QStringLiteral("the document is too large.");
        return nullptr;
    }
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser) {
        error = QStringLiteral("out of memory.");
        return nullptr;
    }
    // The shared dictionary replaces the context's own; the extra reference balances the one the
    // context drops when freed, so the caller's reference stays valid.
    if (dictionary) {
        xmlDictFree(parser->dict);
        parser->dict = dictionary;
        xmlDictReference(dictionary);
    }
    ParseErrors errors;
    parser->_private = &errors;
    // Structured errors go to collect rather than being printed.
    parser->sax->serror = ParseErrors::collect;

    // No XML_PARSE_DTDLOAD, XML_PARSE_DTDVALID or XML_PARSE_XINCLUDE: nothing
    // outside the bytes is read. XML_PARSE_HUGE stays off, so libxml2 keeps
    // its limits on depth, text size and entity expansion.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (entities == Entities::Substitute)
        options |= XML_PARSE_NOENT;
    // No encoding is passed, so libxml2 detects it from a byte order mark or the declaration.
    xmlDocPtr doc = xmlCtxtReadMemory(parser, bytes.constData(), int(bytes.size()),
                                      url.isEmpty() ? nullptr : url.constData(), nullptr, options);
    // A document that comes back flagged not well-formed is discarded, so callers never get a
    // partial tree.
    if (doc && !parser->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (!doc) {
        error = errors.message.isEmpty() ? QStringLiteral("the text is not well-formed XML.")
                                         : withFullStop(errors.message);
    }
    // Cleared before freeing the context, so any later report finds no ParseErrors and is ignored.
    parser->_private = nullptr;
    xmlFreeParserCtxt(parser);
    return doc;
}

Status XmlDocument::load(const QString &path, Entities entities)
{
    QByteArray bytes;
    // A read failure returns FileSys's status unchanged and leaves the document as it was.
    if (Status status = FileSys::readFile(path, bytes); !status)
        return status;
    QString error;
    xmlDocPtr doc = parse(bytes, fileUrl(path), entities, nullptr, error);
    if (!doc)
        return Status::failure(QStringLiteral("Cannot read \"%1\": %2").arg(path, error));
    // Only a successful parse replaces the old document, so a failed load keeps the previous
    // content.
    adopt(doc);
    return Status::success();
}

Status XmlDocument::loadBytes(const QByteArray &bytes, const QString &basePath)
{
    QString error;
    // Always Entities::Keep; an empty basePath leaves the document without a base URL.
    xmlDocPtr doc = parse(bytes, basePath.isEmpty() ? QByteArray() : fileUrl(basePath),
                          Entities::Keep, nullptr, error);
    if (!doc)
        return Status::failure(QStringLiteral("Cannot read the XML text: %1").arg(error));
    adopt(doc);
    return Status::success();
}

void XmlDocument::adopt(_xmlDoc *doc)
{
    initialiseLibrary();
    // Handles into the old document dangle after adopt, clear and every successful load.
    xmlFreeDoc(m_doc);
    // Null becomes a new empty document, so m_doc is never null afterwards.
    m_doc = writtenAsUtf8(doc ? doc : xmlNewDoc(BAD_CAST "1.0"));
}

void XmlDocument::clear()
{
    adopt(nullptr);
}

XmlElement XmlDocument::root() const
{
    return m_doc ? XmlElement(xmlDocGetRootElement(m_doc)) : XmlElement();
}

XmlElement XmlDocument::createRoot(const QString &name)
{
    XmlElement element = createElement(name);
    // The replaced root comes back unlinked and would otherwise leak; freeing it frees its
    // descendants and invalidates their handles.
    if (xmlNodePtr previous = xmlDocSetRootElement(m_doc, element.handle()))
        xmlFreeNode(previous);
    return element;
}

XmlElement XmlDocument::createElement(const QString &name)
{
    // A moved-from document gets a new one before a node is created in it.
    if (!m_doc)
        adopt(nullptr);
    return XmlElement(xmlNewDocNode(m_doc, nullptr, xml(name.toUtf8()), nullptr));
}

XmlNode XmlDocument::createText(const QString &text)
{
    if (!m_doc)
        adopt(nullptr);
    return XmlNode(xmlNewDocText(m_doc, xml(cleanUtf8(text))));
}

XmlNode XmlDocument::createCData(const QString &text)
{
    if (!m_doc)
        adopt(nullptr);
    // libxml2's writer splits the section at every "]]>" by itself.
    const QByteArray utf8 = cleanUtf8(text);
    return XmlNode(xmlNewCDataBlock(m_doc, xml(utf8), int(utf8.size())));
}

XmlNode XmlDocument::createComment(const QString &text)
{
    if (!m_doc)
        adopt(nullptr);
    // After stripping, "a--b-" becomes "a- -b- ".
    const QString safe = separate(stripForbiddenCharacters(text), QStringLiteral("--"), u'-');
    return XmlNode(xmlNewDocComment(m_doc, xml(safe.toUtf8())));
}

XmlNode XmlDocument::createProcessingInstruction(const QString &target, const QString &data)
{
    if (!m_doc)
        adopt(nullptr);
    // "x?>y" becomes "x? >y"; the target is not cleaned.
    const QString safe = separate(stripForbiddenCharacters(data), QStringLiteral("?>"));
    return XmlNode(xmlNewDocPI(m_doc, xml(target.toUtf8()), xml(safe.toUtf8())));
}

XmlNode XmlDocument::importNode(XmlNode node, bool deep)
{
    if (!m_doc)
        adopt(nullptr);
    // An attribute, document or DTD handle gives null.
    if (node.isNull() || !isContentNode(node.handle()))
        return {};
    // 2 copies the attributes and namespaces but not the children.
    return XmlNode(xmlDocCopyNode(node.handle(), m_doc, deep ? 1 : 2));
}

QList<XmlNode> XmlDocument::topLevelNodes() const
{
    QList<XmlNode> result;
    // The root and any DTD node are skipped; comments and instructions both before and after the
    // root are listed.
    for (xmlNodePtr child = m_doc ? m_doc->children : nullptr; child; child = child->next) {
        if (child->type == XML_PI_NODE || child->type == XML_COMMENT_NODE)
            result.append(XmlNode(child));
    }
    return result;
}

void XmlDocument::insertBeforeRoot(XmlNode node)
{
    xmlNodePtr child = node.handle();
    // Other kinds are ignored; a node of another document is refused by linkChild.
    if (!m_doc || !child || (child->type != XML_PI_NODE && child->type != XML_COMMENT_NODE))
        return;
    // The document is passed as the parent; linkChild uses only the tree fields it shares with a
    // node. With no root, the node is appended at the end.
    linkChild(reinterpret_cast<xmlNodePtr>(m_doc), child, xmlDocGetRootElement(m_doc));
}

QList<XmlElement> XmlDocument::selectElements(const QString &xpath) const
{
    // The document node is the context, so a relative step names the root itself: "book" matches a
    // root <book>.
    return evaluate(m_doc, reinterpret_cast<xmlNodePtr>(m_doc), xpath);
}

XmlElement XmlDocument::selectElement(const QString &xpath) const
{
    const QList<XmlElement> found = selectElements(xpath);
    return found.isEmpty() ? XmlElement() : found.first();
}

QByteArray XmlDocument::toBytes(Declaration declaration) const
{
    QByteArray out;
    // Written by hand because the saver is told XML_SAVE_NO_DECL; the encoding named is always
    // UTF-8, matching the output below.
    switch (declaration) {
    case Declaration::None:
        break;
    case Declaration::VersionOnly:
        out = "<?xml version=\"1.0\"?>\n";
        break;
    case Declaration::VersionAndEncoding:
        out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        break;
    }
    if (!m_doc)
        return out;
    // XML_SAVE_AS_XML: never the HTML or XHTML writer, which would add a
    // <meta> element to an XHTML head or write HTML for a transformation's
    // HTML result.
    for (xmlNodePtr child = m_doc->children; child; child = child->next) {
        xmlBufferPtr buffer = xmlBufferCreate();
        if (!buffer)
            break;
        if (xmlSaveCtxtPtr saver =
                xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML)) {
            xmlSaveTree(saver, child);
            xmlSaveClose(saver);
        }
        out.append(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                   xmlBufferLength(buffer));
        out.append('\n');
        xmlBufferFree(buffer);
    }
    return out;
}

Status XmlDocument::save(const QString &path, Declaration declaration) const
{
    // The whole text is built in memory first, then handed to writeFileAtomic.
    return FileSys::writeFileAtomic(path, toBytes(declaration));
}

QString XmlDocument::stripForbiddenCharacters(const QString &text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    // Works on UTF-16 units; a surrogate pair is kept only whole.
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            // A high surrogate followed by 'a' drops the surrogate; 'a' is kept on the next pass,
            // since i is not advanced.
            if (i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                result.append(c);
                result.append(text.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        // Drops U+0000 to U+001F except tab, LF and CR; U+007F to U+009F are kept, as XML 1.0
        // allows them.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        // Both are excluded from XML's character range.
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        result.append(c);
    }
    return result;
}

} // namespace qfm
