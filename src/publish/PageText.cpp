#include "publish/PageText.h"

#include <QByteArray>

#include <libxml/HTMLtree.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

namespace qfm::PageText {

namespace {

/// Whether an element's qualified name (prefix:local, or local without a
/// prefix) is `prefix`:`local` (`prefix` empty for none).
bool hasName(const xmlNode *node, const QByteArray &prefix, const QByteArray &local)
{
    if (!xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>(local.constData())))
        return false;
    const xmlChar *own = node->ns ? node->ns->prefix : nullptr;
    return prefix.isEmpty()
               ? !own
               : own && xmlStrEqual(own, reinterpret_cast<const xmlChar *>(prefix.constData()));
}

/// The elements of a subtree in document order, walked in place: a page
/// of a long book holds thousands of elements, and this runs for every
/// page.
void collect(const XmlElement &element, const QString &name, QList<XmlElement> &found)
{
    xmlNodePtr top = element.handle();
    if (!top || top->type != XML_ELEMENT_NODE)
        return;
    const QByteArray qualified = name.toUtf8();
    const qsizetype colon = qualified.indexOf(':');
    const QByteArray prefix = colon < 0 ? QByteArray() : qualified.left(colon);
    const QByteArray local = colon < 0 ? qualified : qualified.mid(colon + 1);
    xmlNodePtr node = top;
    while (node) {
        if (hasName(node, prefix, local))
            found.append(XmlElement(node));
        xmlNodePtr next = node->children;
        while (next && next->type != XML_ELEMENT_NODE)
            next = next->next;
        if (!next) {
            // Up until a later sibling element, never past the top.
            for (xmlNodePtr up = node; up && up != top && !next; up = up->parent) {
                next = up->next;
                while (next && next->type != XML_ELEMENT_NODE)
                    next = next->next;
            }
        }
        node = next;
    }
}

bool isUtf8(const QString &charset)
{
    return charset.trimmed().compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0;
}

/// The charset a `content` attribute of an http-equiv meta names.
QString charsetOfContent(const QString &content)
{
    const qsizetype at = content.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : content.mid(at + 8).section(QLatin1Char(';'), 0, 0);
}

void declareUtf8(XmlDocument &page)
{
    const QList<XmlElement> heads = elementsByTagName(page.root(), QStringLiteral("head"));
    if (heads.isEmpty())
        return;
    XmlElement head = heads.first();
    bool declared = false;
    for (XmlElement meta : elementsByTagName(head, QStringLiteral("meta"))) {
        if (meta.hasAttribute(QStringLiteral("charset"))) {
            declared = true;
            if (!isUtf8(meta.attribute(QStringLiteral("charset"))))
                meta.setAttribute(QStringLiteral("charset"), QStringLiteral("UTF-8"));
        } else if (meta.attribute(QStringLiteral("http-equiv"))
                       .compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0) {
            declared = true;
            if (!isUtf8(charsetOfContent(meta.attribute(QStringLiteral("content")))))
                meta.setAttribute(QStringLiteral("content"),
                                  QStringLiteral("text/html; charset=UTF-8"));
        }
    }
    if (!declared) {
        XmlElement meta = page.createElement(QStringLiteral("meta"));
        meta.setAttribute(QStringLiteral("charset"), QStringLiteral("UTF-8"));
        head.insertBefore(meta, head.firstChild());
    }
}

} // namespace

QList<XmlElement> elementsByTagName(const XmlElement &from, const QString &name)
{
    QList<XmlElement> found;
    if (!from.isNull())
        collect(from, name, found);
    return found;
}

XmlNode firstContentChild(const XmlElement &element)
{
    for (XmlNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.kind() == XmlNode::Kind::Text && child.text().trimmed().isEmpty())
            continue;
        return child;
    }
    return {};
}

bool setRootCopy(XmlDocument &page, const XmlElement &element)
{
    if (element.isNull())
        return false;
    const XmlNode copy = page.importNode(element, true);
    if (copy.isNull())
        return false;
    if (xmlNodePtr previous = xmlDocSetRootElement(page.handle(), copy.handle()))
        xmlFreeNode(previous);
    return true;
}

namespace {

/// Gives the moved node and its attributes the namespaces in scope in the
/// tree they now stand in, declaring on `top` those the tree lacks, as a
/// copy of the node would.
void settleNamespaces(xmlDocPtr doc, xmlNodePtr top, xmlNodePtr node)
{
    const auto settle = [&](xmlNsPtr ns) -> xmlNsPtr {
        if (!ns)
            return nullptr;
        if (xmlNsPtr found = xmlSearchNs(doc, node, ns->prefix))
            return found;
        return xmlNewNs(top, ns->href, ns->prefix);
    };
    node->ns = settle(node->ns);
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
        attribute->ns = settle(attribute->ns);
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            settleNamespaces(doc, top, child);
    }
}

} // namespace

bool takeAsRoot(XmlDocument &page, XmlDocument &from, const XmlElement &element)
{
    xmlDocPtr target = page.handle();
    xmlDocPtr source = from.handle();
    xmlNodePtr node = element.handle();
    if (!target || !source || !node || node->doc != source || node->type != XML_ELEMENT_NODE ||
        xmlDocGetRootElement(target))
        return false;
    // Names in the tree may belong to the source's dictionary; the page
    // must free them as the source would.
    if (target->dict != source->dict) {
        if (target->dict)
            return false;
        if (source->dict) {
            target->dict = source->dict;
            xmlDictReference(target->dict);
        }
    }
    xmlUnlinkNode(node);
    xmlDocSetRootElement(target, node);
    settleNamespaces(target, node, node);
    return true;
}

void clearRoot(XmlDocument &page)
{
    xmlDocPtr doc = page.handle();
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!root)
        return;
    xmlUnlinkNode(root);
    xmlFreeNode(root);
}

QByteArray htmlBytes(XmlDocument &page, const MemoryTake &take)
{
    xmlDocPtr doc = page.handle();
    if (!doc || page.root().isNull())
        return {};
    declareUtf8(page);

    // No converter on the buffer: the bytes are UTF-8, and characters are
    // written as they are because the document says it is UTF-8.
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    if (!buffer)
        return {};
    htmlDocContentDumpFormatOutput(buffer, doc, nullptr, 0);
    const bool doctype =
        !doc->intSubset &&
        page.root().name().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
    QByteArray bytes;
    const qsizetype size = qsizetype(xmlOutputBufferGetSize(buffer));
    // The library's writer fails quietly past a memory budget.
    if (buffer->error || (take && !take(size + 16))) {
        xmlOutputBufferClose(buffer);
        return {};
    }
    bytes.reserve(size + 16);
    if (doctype)
        bytes.append("<!DOCTYPE html>\n");
    bytes.append(reinterpret_cast<const char *>(xmlOutputBufferGetContent(buffer)), size);
    xmlOutputBufferClose(buffer);
    return bytes;
}

QString xmlText(const XmlDocument &page, bool withDeclaration, const MemoryTake &take)
{
    // Measured in the library's buffers first: the bytes, and the text at
    // twice their size, are taken only once the take allows them.
    if (take) {
        qint64 size = 0;
        for (xmlNodePtr child = page.handle() ? page.handle()->children : nullptr; child;
             child = child->next) {
            xmlBufferPtr buffer = xmlBufferCreate();
            if (!buffer)
                return {};
            if (xmlSaveCtxtPtr saver =
                    xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML)) {
                xmlSaveTree(saver, child);
                xmlSaveClose(saver);
            }
            size += xmlBufferLength(buffer) + 1;
            xmlBufferFree(buffer);
        }
        if (!take((size + 64) * 3))
            return {};
    }
    return QString::fromUtf8(page.toBytes(withDeclaration
                                              ? XmlDocument::Declaration::VersionAndEncoding
                                              : XmlDocument::Declaration::None));
}

} // namespace qfm::PageText
