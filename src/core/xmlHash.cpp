/*
 * Holds a language document whose root is `res` and converts between it and a clsHash. getDict
 * loads a file, turns each child element that has an `id` attribute into an entry, and keeps the
 * loaded document. WriteConfig then serialises the kept document with a line break between
 * adjacent tags and writes it atomically.
 */
#include "core/xmlHash.h"

#include "core/clsXMLConfig.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/text/SedEngine.h"

#include <QFileInfo>

namespace qfm {

xmlHash::xmlHash()
{
    XmlElement root = m_doc.createRoot(QStringLiteral("res"));
    root.appendChild(m_doc.createText(QStringLiteral("\n")));
}

XmlElement xmlHash::TransformDictToXML(const clsHash &d, const QString &colName, const QString &elName)
{
    return keyValueList(m_doc, d, colName, elName, false);
}

clsHash xmlHash::TransformXMLToDict(const XmlElement &e)
{
    clsHash table;
    for (const XmlElement &item : e.childElements()) {
        if (!item.hasAttribute(QStringLiteral("id")))
            continue;
        table.Add(item.attribute(QStringLiteral("id")), item.text());
    }
    return table;
}

Status xmlHash::WriteConfig(const QString &path) const
{
    const QString text = QString::fromUtf8(m_doc.toBytes());
    // The expression turns every `><` into `>`, a line break and `<`, so `<a><b>` is written as
    // `<a>` on one line and `<b>` on the next.
    const QString spaced = SedEngine().apply(text, QStringLiteral("s|><|>\\r\\n<|gi"));
    return FileSys::writeFileAtomic(path, spaced.toUtf8());
}

bool xmlHash::getDict(clsHash &dict, const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    XmlDocument doc;
    if (!doc.load(fileName) || !doc.hasRoot())
        return false;
    dict = TransformXMLToDict(doc.root());
    // The kept document is replaced only after a successful load, so a failed read leaves the
    // previous one in place.
    m_doc = std::move(doc);
    return true;
}

} // namespace qfm
