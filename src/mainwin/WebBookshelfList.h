#pragma once

#include "core/clsHash.h"
#include "core/LanguageTexts.h"
#include "platform/base/Status.h"

#include <QList>
#include <QString>

namespace qfm {

/// One web bookshelf as the web-bookshelves dialog lists it.
struct WebShelfRow {
    QString title;
    QString url;
    bool operator==(const WebShelfRow &other) const = default;
};

/// The web bookshelves stored in the configuration file at `configPath`
/// (items `bookshelf` with the attribute type="web"), titles without their
/// "web:" prefix. False in `loaded` when the file does not load.
QList<WebShelfRow> ReadWebShelfRows(const QString &configPath, bool *loaded = nullptr);

/// Builds the bookshelves list that follows the dialog's rows: the rows as
/// web shelves (key "web:" + title, value the address) first, in row order,
/// then the local shelves of `current` in their order. Rows left wholly
/// empty are passed over. A row with a title but no address or the other way
/// round, an address that is not a web address, or a title whose key is
/// taken already fails, naming the row; `result` is then left as it was.
Status RebuildBookshelves(const clsHash &current, const QList<WebShelfRow> &rows,
                          const LanguageTexts &texts, clsHash &result);

} // namespace qfm
