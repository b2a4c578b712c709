#pragma once

#include "core/clsHash.h"
#include "platform/base/Status.h"
#include "platform/xml/XmlDocument.h"

#include <QString>
#include <QStringList>

namespace qfm {

/// A container element `colName` of `doc` (not yet attached) with one
/// `elName` item per entry, each holding a `key` and a `value` child; with
/// `markWebValues`, items whose value is a web address (http or https)
/// carry type="web".
XmlElement keyValueList(XmlDocument &doc, const clsHash &d, const QString &colName,
                        const QString &elName, bool markWebValues);

/// The configuration file `qfconfig.xml`: a `configuration` root holding a
/// `settings` list and a `bookshelves` list of items with `key` and `value`
/// children. Turns key/value tables into that document and back.
class clsXMLConfig {
public:
    enum class ReadResult {
        Read,        // both lists read
        Missing,     // no file
        Unreadable,  // the file does not parse or lacks one of the lists
    };

    /// `path` is the configuration file's full path.
    explicit clsXMLConfig(QString path = {});

    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    /// A container element `colName` (not yet attached) with one `elName`
    /// item per entry; items whose value is a web address (http or https)
    /// carry type="web".
    XmlElement TransformDictToXML(const clsHash &d, const QString &colName, const QString &elName);
    /// The entries of a list element. An item without `key` or `value`, or a
    /// key seen before, is skipped and described in `problems`.
    static clsHash TransformXMLToDict(const XmlElement &e, QStringList *problems = nullptr);

    /// Starts a new document holding the two tables.
    void SetConfig(const clsHash &settings, const clsHash &bookshelves);
    /// Saves the document to the configuration file, atomically; fails
    /// while the file is held.
    Status WriteConfig() const;
    /// Keeps the configuration file as it is for the rest of the run: every
    /// later `WriteConfig` fails with `reason` (an unreadable file that
    /// could not be copied aside is the only copy of the user's list).
    void holdFile(const QString &reason) { m_held = reason; }
    /// Reads the file. Both tables are replaced only when the result is
    /// `Read`; otherwise both stay as they were. Skipped items are described
    /// in `problems`.
    ReadResult ReadConfig(clsHash &settings, clsHash &bookshelves, QStringList *problems = nullptr);

    const XmlDocument &document() const { return m_doc; }

private:
    void newDocument();

    QString m_path;
    XmlDocument m_doc;
    QString m_held;  // why the file may not be written; empty when it may
};

} // namespace qfm
