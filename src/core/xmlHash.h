#pragma once

#include "core/clsHash.h"
#include "platform/base/Status.h"
#include "platform/xml/XmlDocument.h"

#include <QString>

namespace qfm {

/// Reads a language document (`res` root, one child element per text with
/// the message id in its `id` attribute) into a key/value table.
class xmlHash {
public:
    xmlHash();

    /// A container element `colName` with one `elName` item (`key` and
    /// `value` children) per entry.
    XmlElement TransformDictToXML(const clsHash &d, const QString &colName, const QString &elName);
    /// The texts of a `res` element: every child element with an `id`
    /// attribute gives an entry (id to whole text); the first of two equal
    /// ids wins; other nodes are skipped.
    static clsHash TransformXMLToDict(const XmlElement &e);
    /// Writes the document to `path` with a line break between adjacent tags.
    Status WriteConfig(const QString &path) const;
    /// Reads the `res` document `fileName`; on success replaces `dict` with its
    /// texts and returns true; otherwise `dict` is left as it was.
    bool getDict(clsHash &dict, const QString &fileName);

    const XmlDocument &document() const { return m_doc; }

private:
    XmlDocument m_doc;
};

} // namespace qfm
