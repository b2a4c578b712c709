/*
 * Reads the web bookshelves from the configuration XML into dialog rows, and merges edited rows
 * with the local shelves into a new `clsHash`. `ReadWebShelfRows` strips the "web:" prefix, and
 * `RebuildBookshelves` adds it back when it makes the keys. The rebuild works on a local copy and
 * assigns it to `result` only after every row and shelf has been added, so any failure leaves
 * `result` untouched.
 */
#include "mainwin/WebBookshelfList.h"

#include "platform/base/WebAddress.h"
#include "platform/xml/XmlDocument.h"

namespace qfm {

namespace {

const QString kWebPrefix = QStringLiteral("web:");

} // namespace

QList<WebShelfRow> ReadWebShelfRows(const QString &configPath, bool *loaded)
{
    QList<WebShelfRow> rows;
    XmlDocument doc;
    // An empty path is never loaded and counts as a failed load; `loaded` is set before the early
    // return.
    const bool ok = !configPath.isEmpty() && doc.load(configPath);
    if (loaded)
        *loaded = ok;
    if (!ok)
        return rows;
    for (const XmlElement &item : doc.selectElements(QStringLiteral("//bookshelf[@type='web']"))) {
        QString title = item.firstChildElement(QStringLiteral("key")).text();
        // A key without the prefix is kept whole as the title.
        if (title.startsWith(kWebPrefix))
            title = title.mid(kWebPrefix.size());
        rows.append({title, item.firstChildElement(QStringLiteral("value")).text()});
    }
    return rows;
}

Status RebuildBookshelves(const clsHash &current, const QList<WebShelfRow> &rows,
                          const LanguageTexts &texts, clsHash &result)
{
    clsHash rebuilt;
    for (const WebShelfRow &row : rows) {
        const QString title = row.title.trimmed();
        const QString url = row.url.trimmed();
        // Titles and addresses are compared after trimming, so a row of blanks counts as wholly
        // empty.
        if (title.isEmpty() && url.isEmpty())
            continue;
        if (title.isEmpty())
            return Status::failure(texts.formatLangText(QStringLiteral("wbnotitle"), url));
        if (!isWebAddress(url))
            return Status::failure(texts.formatLangText(QStringLiteral("wbnourl"), title));
        // `Add` is false for a key already present: two rows titled "News" both make "web:News",
        // and the second one fails.
        if (!rebuilt.Add(kWebPrefix + title, url))
            return Status::failure(texts.formatLangText(QStringLiteral("wbdup"), title));
    }
    for (int i = 0; i < current.count(); ++i) {
        // Web-address values are the old web shelves; they are left out because the rows take
        // their place.
        if (isWebAddress(current.valueAt(i)))
            continue;
        if (!rebuilt.Add(current.keyAt(i), current.valueAt(i)))
            return Status::failure(texts.formatLangText(QStringLiteral("wbdup"),
                                                        current.keyAt(i).mid(kWebPrefix.size())));
    }
    result = rebuilt;
    return Status::success();
}

} // namespace qfm
