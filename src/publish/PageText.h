#pragma once

#include "platform/xml/XmlDocument.h"

#include <QList>
#include <QString>

#include <functional>

namespace qfm::PageText {

/// The elements named `name` (as written, prefix included) in and below
/// `from`, in document order, `from` itself first when it is so named.
QList<XmlElement> elementsByTagName(const XmlElement &from, const QString &name);

/// The first child that carries content: white space between elements is
/// passed over, so an indented book's line break never stands in for a
/// page's text element.
XmlNode firstContentChild(const XmlElement &element);

/// Makes a deep copy of `element`, from any document, the root of `page`.
/// False when there is nothing to copy.
bool setRootCopy(XmlDocument &page, const XmlElement &element);

/// Makes `element`, a node of `from`, the root of the empty document `page`
/// by moving it out of `from`: the page holds what a deep copy would
/// (namespaces declared outside it are declared on its root), without
/// copying the tree. False when there is nothing to move or the documents
/// cannot share their names; `from` is then unchanged.
bool takeAsRoot(XmlDocument &page, XmlDocument &from, const XmlElement &element);

/// Removes the root of `page` and all below it, leaving the document empty
/// for the next page of a series: a new document for every page would take
/// the XML library's global lock twice a page, on every thread of a run.
void clearRoot(XmlDocument &page);
/// Asked for the memory a page's text is about to take beyond the XML
/// library's own, before it is taken; false refuses it, and the page is
/// then not made. The caller gives back what it granted once the text is
/// gone.
using MemoryTake = std::function<bool(qint64 bytes)>;

/// The document as an HTML page, written by the HTML serialiser (void
/// elements without end tags, never `<script/>`), as UTF-8 bytes. Its head
/// is made to say so (an existing charset declaration is set to UTF-8, a
/// missing one added), and a page without a document type gets the HTML
/// one. Empty when `take` refuses the bytes.
QByteArray htmlBytes(XmlDocument &page, const MemoryTake &take = {});

/// The document as XML text, with the UTF-8 declaration when asked for.
/// Null when `take` refuses the text (its bytes and its characters).
QString xmlText(const XmlDocument &page, bool withDeclaration, const MemoryTake &take = {});

} // namespace qfm::PageText
