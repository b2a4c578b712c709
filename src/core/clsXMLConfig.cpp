/*
 * Builds and reads the configuration document: two key/value tables become settings and
 * bookshelves lists under a configuration root, and are read back into tables. The class keeps one
 * document in m_doc. SetConfig replaces it, a successful ReadConfig takes the document it loaded,
 * and WriteConfig saves whichever is current unless holdFile has blocked writing.
 */
#include "core/clsXMLConfig.h"

#include "platform/base/WebAddress.h"

#include <QFileInfo>

namespace qfm {

clsXMLConfig::clsXMLConfig(QString path) : m_path(std::move(path))
{
    // Gives the object an empty configuration root from the start, so a WriteConfig before any
    // SetConfig or ReadConfig saves a document with no lists.
    newDocument();
}

void clsXMLConfig::newDocument()
{
    m_doc.clear();
    XmlElement root = m_doc.createRoot(QStringLiteral("configuration"));
    // This newline text is the root's first child; the lists are appended after it.
    root.appendChild(m_doc.createText(QStringLiteral("\n")));
}

XmlElement keyValueList(XmlDocument &doc, const clsHash &d, const QString &colName,
                        const QString &elName, bool markWebValues)
{
    XmlElement container = doc.createElement(colName);
    // Items follow the table's index order, from 0 to count() - 1.
    for (int i = 0; i < d.count(); ++i) {
        XmlElement item = container.appendElement(elName);
        if (markWebValues && isWebAddress(d.valueAt(i)))
            item.setAttribute(QStringLiteral("type"), QStringLiteral("web"));
        item.appendTextElement(QStringLiteral("key"), d.keyAt(i));
        item.appendTextElement(QStringLiteral("value"), d.valueAt(i));
    }
    return container;
}

XmlElement clsXMLConfig::TransformDictToXML(const clsHash &d, const QString &colName,
                                            const QString &elName)
{
    return keyValueList(m_doc, d, colName, elName, true);
}

clsHash clsXMLConfig::TransformXMLToDict(const XmlElement &e, QStringList *problems)
{
    clsHash table;
    for (const XmlElement &item : e.childElements()) {
        const XmlElement key = item.firstChildElement(QStringLiteral("key"));
        const XmlElement value = item.firstChildElement(QStringLiteral("value"));
        if (key.isNull() || value.isNull()) {
            if (problems)
                problems->append(QStringLiteral("an entry of \"%1\" without key or value was skipped")
                                     .arg(e.name()));
            continue;
        }
        // Add refusing a key means the key is already in the table; the earlier value stays.
        if (!table.Add(key.text(), value.text()) && problems)
            problems->append(QStringLiteral("\"%1\" appears twice in \"%2\"; the first entry is used")
                                 .arg(key.text(), e.name()));
    }
    return table;
}

void clsXMLConfig::SetConfig(const clsHash &settings, const clsHash &bookshelves)
{
    // Starting over drops whatever the document held, including a document taken by ReadConfig.
    newDocument();
    XmlElement root = m_doc.root();
    root.appendChild(TransformDictToXML(settings, QStringLiteral("settings"), QStringLiteral("setting")));
    root.appendChild(
        TransformDictToXML(bookshelves, QStringLiteral("bookshelves"), QStringLiteral("bookshelf")));
}

Status clsXMLConfig::WriteConfig() const
{
    // A held file is never overwritten; the hold reason becomes the failure message.
    if (!m_held.isEmpty())
        return Status::failure(m_held);
    return m_doc.save(m_path, XmlDocument::Declaration::VersionOnly);
}

clsXMLConfig::ReadResult clsXMLConfig::ReadConfig(clsHash &settings, clsHash &bookshelves,
                                                  QStringList *problems)
{
    if (!QFileInfo(m_path).isFile())
        return ReadResult::Missing;
    // Loaded into a local document so that m_doc and both tables stay untouched on any failure
    // below.
    XmlDocument doc;
    if (!doc.load(m_path))
        return ReadResult::Unreadable;
    const XmlElement root = doc.root();
    const XmlElement settingsList = root.firstChildElement(QStringLiteral("settings"));
    const XmlElement shelfList = root.firstChildElement(QStringLiteral("bookshelves"));
    if (settingsList.isNull() || shelfList.isNull())
        return ReadResult::Unreadable;
    settings = TransformXMLToDict(settingsList, problems);
    bookshelves = TransformXMLToDict(shelfList, problems);
    m_doc = std::move(doc);
    return ReadResult::Read;
}

} // namespace qfm
