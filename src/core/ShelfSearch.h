#pragma once

#include "platform/base/Status.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qfm {

/// What the search dialog asks for.
struct SearchRequest {
    QString text;
    bool pageMode = true;  // page by page; false: whole books
    bool allWords = true;  // every word somewhere; false: the exact phrase
};

/// A book to search: its tree texts and its folder (which holds the book's
/// plain text "qframe.txt", one line per page).
struct SearchBook {
    QString title;
    QString shelf;
    QString type;
    QString category;
    QString folder;
};

/// One hit: the book's index in the searched list and, in page mode, the
/// page number counted from 1 (0 for a whole-book hit).
struct SearchHit {
    int book = 0;
    int page = 0;
    bool operator==(const SearchHit &other) const = default;
};

/// The full-text search of the books' plain texts. Occurrence is a
/// substring test that ignores letter case; in all-words mode the search
/// text is split at every single blank and every word must occur, in any
/// order; in phrase mode the whole text must. In page mode only the first
/// 100 pages of a book are searched.
class ShelfSearch {
public:
    /// Pages searched per book in page mode.
    static constexpr int MaxPages = 100;

    enum class Check { Empty, TooShort, Ok };
    /// An empty text searches nothing; one shorter than three characters
    /// (blanks counted) is refused.
    static Check checkText(const QString &text);

    explicit ShelfSearch(SearchRequest request);

    /// Whether one text is a hit.
    bool matches(const QString &text) const;

    /// Searches one book's "qframe.txt" (read as UTF-8, falling back to
    /// Windows-1252; LF, CR LF and CR end lines) and appends its hits. A
    /// book without the file, or with an empty one, has none; a file that
    /// exists but cannot be read fails.
    Status searchBook(const SearchBook &book, int index, QList<SearchHit> &hits) const;

    /// Searches the books in order; stops at the first failure, keeping
    /// the hits found so far.
    Status run(const QList<SearchBook> &books, QList<SearchHit> &hits) const;

    const SearchRequest &request() const { return m_request; }

private:
    SearchRequest m_request;
    QStringList m_words;
};

/// The page a hit opens in the browser pane for the page view `pageView`
/// ("slidep", "textp", "picp"): the slide of the hit's page (the first
/// slide for a whole-book hit), the text page or the picture page; the book
/// folder itself for any other view.
QString searchHitPage(const QString &bookFolder, const QString &pageView, int page);

} // namespace qfm
