#include "platform/xml/InertHtml.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cctype>
#include <memory>

namespace qfm {

namespace {

struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

QByteArrayView nameOf(const xmlNode *node)
{
    return QByteArrayView(reinterpret_cast<const char *>(node->name));
}

bool isAnyOf(QByteArrayView name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(),
                       [name](const char *candidate) { return name == candidate; });
}

/// Elements that run script, hold a page of their own, or change how the
/// rest is read; gone with everything inside them. The editor refuses most
/// of them itself, so its text of an ordinary page holds none.
bool isDroppedElement(QByteArrayView name)
{
    return isAnyOf(name, {"script", "noscript", "style", "iframe", "frame", "frameset", "object",
                          "embed", "applet", "svg", "math", "base", "meta", "link"});
}

/// Written `<name />`, as the editor writes them.
bool isEmptyElement(QByteArrayView name)
{
    return isAnyOf(name, {"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img",
                          "input", "isindex", "link", "meta", "param", "source", "track", "wbr"});
}

/// Attributes whose value is an address a browser may load or follow.
bool isAddressAttribute(QByteArrayView name)
{
    return name.endsWith(":href") ||
           isAnyOf(name, {"href", "src", "action", "formaction", "data", "codebase", "classid",
                          "archive", "background", "poster", "cite", "longdesc", "lowsrc", "dynsrc",
                          "usemap", "manifest", "ping", "profile", "icon"});
}

/// As a browser reads the scheme: spaces, tabs, line breaks and control
/// characters anywhere in it do not count, nor does letter case.
bool isScriptAddress(const QByteArray &value)
{
    QByteArray compact;
    compact.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte != 0x7F)
            compact.append(char(std::tolower(byte)));
    }
    if (compact.startsWith("javascript:") || compact.startsWith("vbscript:") ||
        compact.startsWith("livescript:"))
        return true;
    if (!compact.startsWith("data:"))
        return false;
    // A picture inline in the text is ordinary; any other data address can
    // be a page or a picture that runs script.
    for (const char *type :
         {"image/png", "image/jpeg", "image/jpg", "image/gif", "image/webp", "image/bmp"}) {
        const QByteArray prefix = QByteArray("data:") + type;
        if (compact.startsWith(prefix) &&
            (compact.size() == prefix.size() || compact.at(prefix.size()) == ';' ||
             compact.at(prefix.size()) == ','))
            return false;
    }
    return true;
}

bool keepsAttribute(const xmlAttr *attribute, const QByteArray &value)
{
    const QByteArrayView name(reinterpret_cast<const char *>(attribute->name));
    if (name.startsWith("on") || name.startsWith("data-mce-") || name == "srcdoc")
        return false;
    return !(isAddressAttribute(name) && isScriptAddress(value));
}

QByteArray attributeValue(const xmlAttr *attribute)
{
    xmlChar *value = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(attribute));
    if (!value)
        return {};
    QByteArray bytes(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return bytes;
}

void appendEscaped(QByteArray &out, QByteArrayView text, bool inAttribute)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += inAttribute ? QByteArrayView("&quot;") : QByteArrayView("\"");
            break;
        case '`':
            out += inAttribute ? QByteArrayView("&#96;") : QByteArrayView("`");
            break;
        default:
            out += c;
        }
    }
}

void writeNode(QByteArray &out, const xmlNode *node);

void writeNodes(QByteArray &out, const xmlNode *first)
{
    for (const xmlNode *node = first; node; node = node->next)
        writeNode(out, node);
}

void writeElement(QByteArray &out, const xmlNode *element)
{
    const QByteArrayView name = nameOf(element);
    if (isDroppedElement(name) || name == "head")
        return;
    // A page's text is body content: a stray html or body tag gives its
    // attributes to the whole page, so only what it holds is kept.
    if (name == "html" || name == "body") {
        writeNodes(out, element->children);
        return;
    }
    out += '<';
    out += name;
    for (const xmlAttr *attribute = element->properties; attribute; attribute = attribute->next) {
        const QByteArray value = attributeValue(attribute);
        if (!keepsAttribute(attribute, value))
            continue;
        out += ' ';
        out += reinterpret_cast<const char *>(attribute->name);
        out += "=\"";
        appendEscaped(out, value, true);
        out += '"';
    }
    if (isEmptyElement(name)) {
        out += " />";
        // The reader takes some empty elements it does not know for
        // containers; what it put inside follows them, as written.
        writeNodes(out, element->children);
        return;
    }
    out += '>';
    writeNodes(out, element->children);
    out += "</";
    out += name;
    out += '>';
}

void writeNode(QByteArray &out, const xmlNode *node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
        writeElement(out, node);
        break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        appendEscaped(out, reinterpret_cast<const char *>(node->content), false);
        break;
    default:
        // Comments, processing instructions and declarations: a browser and
        // this reader do not always agree where a comment ends.
        break;
    }
}

} // namespace

QString inertHtml(const QString &fragment)
{
    if (!fragment.contains(QLatin1Char('<')) && !fragment.contains(QLatin1Char('&')))
        return fragment;
    // Inside an open body, so that the reader takes the fragment as body
    // content, as the editor's page does, and puts no paragraph around
    // loose text.
    const QByteArray bytes = "<html><body>" + fragment.toUtf8() + "</body></html>";
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                           HTML_PARSE_RECOVER | HTML_PARSE_NODEFDTD));
    const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return {};
    QByteArray out;
    out.reserve(bytes.size());
    // What the reader moved out of the body (after a stray end tag) is
    // part of the text too; the head holds only what is dropped anyway.
    writeNode(out, root);
    return QString::fromUtf8(out);
}

} // namespace qfm
