#pragma once

#include "platform/base/Status.h"
#include "platform/xml/XmlDocument.h"

#include <QString>

namespace qfm {

/// A book file (`qframe.xml`) opened to change a few of its book-level
/// elements in place, without the book object. It saves only what it could
/// read: a book file that did not load is never written over.
class BookOptionsFile {
public:
    /// Reads the book file of `bookFolder` (its name matched ignoring case).
    Status load(const QString &bookFolder);
    bool isLoaded() const { return m_loaded; }

    /// The text of the first element of that name; empty when there is none.
    QString text(const QString &element) const;
    /// Sets a child element of the root, creating it as the root's first
    /// child when it is missing.
    void setText(const QString &element, const QString &text);

    /// Writes the book file back, atomically. Fails without writing when
    /// nothing was loaded.
    Status save() const;

private:
    XmlDocument m_doc;
    QString m_path;
    bool m_loaded = false;
};

} // namespace qfm
