#pragma once

#include "platform/base/Status.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// libxml2's types, kept out of this header's users.
struct _xmlNode;
struct _xmlDoc;
struct _xmlDict;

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
    /// The node's XML markup as the document would serialise it (UTF-8).
    QString markup() const;

    /// The parent element; null for a top-level node and an unlinked one.
    XmlNode parent() const;
    XmlNode firstChild() const;
    XmlNode nextSibling() const;
    XmlNode previousSibling() const;
    /// The node as an element (null when it is no element).
    XmlElement toElement() const;

    /// Unlinks the node from its parent and frees it with its descendants;
    /// the handle becomes null (other handles to it dangle). Also the way to
    /// free a created node that was never appended.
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

    /// Appends `child` (a node of the same document, unlinked or not; a
    /// linked one moves). Adjacent texts stay separate nodes, so the handle
    /// stays valid. Returns `child`, or null when it cannot go there (another
    /// document, an ancestor of this element, a null handle).
    XmlNode appendChild(XmlNode child);
    /// Inserts `child` before `reference`, a child of this element; appends
    /// when `reference` is null. Null when refused, as for `appendChild`, or
    /// when `reference` is no child of this element.
    XmlNode insertBefore(XmlNode child, XmlNode reference);

    /// Creates and appends a child element, optionally with a text.
    XmlElement appendElement(const QString &name);
    XmlElement appendTextElement(const QString &name, const QString &text);

    /// Elements matched by an XPath expression evaluated with this element
    /// as the context node; the namespace prefixes declared in scope may be
    /// used. An invalid expression, or one that yields no node set, gives an
    /// empty list.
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

    /// What becomes of entity references on load. Substituting suits style
    /// sheets only (libxslt skips entity reference nodes); either way no
    /// external entity is ever read, and libxml2 refuses entities that
    /// expand out of proportion.
    enum class Entities { Keep, Substitute };

    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument &&other) noexcept;
    XmlDocument &operator=(XmlDocument &&other) noexcept;
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    /// Parses a file. On failure the document keeps its previous content and
    /// the status names the file and the parser's message. The file's URL
    /// becomes the base of relative references (style sheet imports).
    Status load(const QString &path, Entities entities = Entities::Keep);
    /// Parses bytes (an XML text in any encoding its declaration names).
    /// `basePath`, when given, stands for the file the text is to be: its
    /// URL becomes the base of relative references, as with `load`.
    Status loadBytes(const QByteArray &bytes, const QString &basePath = {});

    /// The parser behind `load`, for the layers that hand documents to
    /// libxml2 or libxslt themselves: the safe options, a new document the
    /// caller owns (xmlFreeDoc), or null with `error` set to the parser's
    /// first error and its position. `url` (may be empty) becomes the base
    /// of relative references; a `dictionary` is shared with the document
    /// (libxslt keeps one per style sheet).
    static _xmlDoc *parse(const QByteArray &bytes, const QByteArray &url, Entities entities,
                          _xmlDict *dictionary, QString &error);

    /// Takes ownership of a libxml2 document (a transformation's result);
    /// null leaves this document empty.
    void adopt(_xmlDoc *doc);

    /// Drops the content: the document is empty (no root).
    void clear();

    bool hasRoot() const { return !root().isNull(); }
    XmlElement root() const;
    /// Creates the root element, replacing any previous root.
    XmlElement createRoot(const QString &name);

    /// Creates unlinked nodes of this document; append them where they go
    /// (libxml2 frees only linked nodes with the document). In every text
    /// given to a node (these, `setText`, `setAttribute`) the characters XML
    /// forbids are dropped, so the saved document always parses.
    XmlElement createElement(const QString &name);
    XmlNode createText(const QString &text);
    /// One CDATA node holding the whole text. A "]]>" in it is split over
    /// two adjacent sections when written ("a]]>b" is saved as
    /// <![CDATA[a]]]]><![CDATA[>b]]>); reading the file back joins them into
    /// one node with the same text. As everywhere in XML, a CR in a section
    /// is read back as a line end (CR LF as LF).
    XmlNode createCData(const QString &text);
    /// A comment; "--" and a final "-", which a comment may not hold, get
    /// a space inserted.
    XmlNode createComment(const QString &text);
    /// A processing instruction; a "?>" in `data` gets a space inserted.
    XmlNode createProcessingInstruction(const QString &target, const QString &data);

    /// Copies a node of any document into this one (with its descendants
    /// when `deep`, with its attributes always); the copy is unlinked.
    XmlNode importNode(XmlNode node, bool deep = true);

    /// Top-level nodes before and after the root (processing instructions,
    /// comments), in order.
    QList<XmlNode> topLevelNodes() const;
    /// Inserts a top-level node (a processing instruction or a comment of
    /// this document) before the root; other nodes are ignored.
    void insertBeforeRoot(XmlNode node);

    /// Elements matched by an XPath expression from the document node.
    QList<XmlElement> selectElements(const QString &xpath) const;
    XmlElement selectElement(const QString &xpath) const;

    /// The serialised document (UTF-8): the declaration and a line break,
    /// then each top-level node followed by a line break; node texts as they
    /// are (a CR becomes &#13;), no indentation.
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
