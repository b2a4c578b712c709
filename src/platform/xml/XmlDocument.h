#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// libxml2's node type, kept out of this header's users.
struct _xmlNode;
struct _xmlDoc;

namespace qfm {

class XmlElement;

/// A node of an `XmlDocument`: a plain handle that does not own the node.
/// A null handle answers every question with an empty value.
class XmlNode {
public:
    enum class Kind { Null, Element, Text, CData, Comment, ProcessingInstruction, Other };

    XmlNode() = default;
    explicit XmlNode(_xmlNode *node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    Kind kind() const;
    bool isElement() const { return kind() == Kind::Element; }

    /// Element or processing-instruction name; empty for other nodes.
    QString name() const;
    /// The node's whole text content (for an element, all descendant text).
    QString text() const;

    XmlNode parent() const;
    XmlNode firstChild() const;
    XmlNode nextSibling() const;
    XmlNode previousSibling() const;
    /// The node as an element (null when it is no element).
    XmlElement toElement() const;

    /// Unlinks the node from its parent and frees it; the handle becomes null.
    void remove();

    _xmlNode *handle() const { return m_node; }
    bool operator==(const XmlNode &other) const { return m_node == other.m_node; }

protected:
    _xmlNode *m_node = nullptr;
};

/// An element node.
class XmlElement : public XmlNode {
public:
    XmlElement() = default;
    explicit XmlElement(_xmlNode *node);

    bool hasAttribute(const QString &name) const;
    QString attribute(const QString &name, const QString &fallback = {}) const;
    void setAttribute(const QString &name, const QString &value);
    void removeAttribute(const QString &name);

    /// Replaces every child by one text node holding `text`.
    void setText(const QString &text);

    /// Child elements, in document order; with a name, only those so named.
    QList<XmlElement> childElements(const QString &name = {}) const;
    /// The first child element (with that name when one is given).
    XmlElement firstChildElement(const QString &name = {}) const;
    /// Every child node (elements, texts, CDATA sections, comments...).
    QList<XmlNode> childNodes() const;

    /// Appends `child` (a node of the same document, unlinked or not).
    XmlNode appendChild(XmlNode child);
    /// Inserts `child` before `reference`, a child of this element; appends
    /// when `reference` is null.
    XmlNode insertBefore(XmlNode child, XmlNode reference);

    /// Creates and appends a child element, optionally with a text.
    XmlElement appendElement(const QString &name);
    XmlElement appendTextElement(const QString &name, const QString &text);

    /// Elements matched by an XPath expression evaluated with this element
    /// as the context node.
    QList<XmlElement> selectElements(const QString &xpath) const;
    XmlElement selectElement(const QString &xpath) const;
};

/// An XML document over libxml2. Loading never reaches the network, never
/// substitutes entities and never loads a DTD.
class XmlDocument {
public:
    /// How the XML declaration is written on save.
    enum class Declaration {
        None,
        VersionOnly,          // <?xml version="1.0"?>
        VersionAndEncoding,   // <?xml version="1.0" encoding="UTF-8"?>
    };

    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument &&other) noexcept;
    XmlDocument &operator=(XmlDocument &&other) noexcept;
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    /// Parses a file. On failure the document keeps its previous content and
    /// the status names the file and the parser's message.
    Status load(const QString &path);
    /// Parses bytes (an XML text in any encoding its declaration names).
    Status loadBytes(const QByteArray &bytes);

    /// Drops the content: the document is empty (no root).
    void clear();

    bool hasRoot() const { return !root().isNull(); }
    XmlElement root() const;
    /// Creates the root element, replacing any previous root.
    XmlElement createRoot(const QString &name);

    /// Creates unlinked nodes of this document; append them where they go.
    XmlElement createElement(const QString &name);
    XmlNode createText(const QString &text);
    /// A CDATA section. A "]]>" in the text is split over two sections and
    /// characters that XML forbids are dropped, so the result always parses.
    XmlNode createCData(const QString &text);
    XmlNode createComment(const QString &text);
    XmlNode createProcessingInstruction(const QString &target, const QString &data);

    /// Copies a node of any document into this one (with its descendants
    /// when `deep`); the copy is unlinked.
    XmlNode importNode(XmlNode node, bool deep = true);

    /// Top-level nodes before and after the root (processing instructions,
    /// comments), in order.
    QList<XmlNode> topLevelNodes() const;
    /// Inserts a top-level node before the root.
    void insertBeforeRoot(XmlNode node);

    /// Elements matched by an XPath expression from the document node.
    QList<XmlElement> selectElements(const QString &xpath) const;
    XmlElement selectElement(const QString &xpath) const;

    /// The serialised document (UTF-8), node texts as they are, no indentation.
    QByteArray toBytes(Declaration declaration = Declaration::VersionAndEncoding) const;
    /// Saves the document atomically (a failed save leaves the old file).
    Status save(const QString &path, Declaration declaration = Declaration::VersionAndEncoding) const;

    _xmlDoc *handle() const { return m_doc; }

    /// Removes the characters XML 1.0 forbids (control characters other
    /// than tab, LF and CR, unpaired surrogates, U+FFFE and U+FFFF).
    static QString stripForbiddenCharacters(const QString &text);

private:
    _xmlDoc *m_doc = nullptr;
};

} // namespace qfm
