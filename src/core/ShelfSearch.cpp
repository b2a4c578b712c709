/*
 * Runs the full-text search over the books' plain texts. A ShelfSearch is built from one request
 * and splits its text into words once. `run` walks the books in list order and hands each to
 * `searchBook`, which reads the book's "qframe.txt" and appends hits through `matches`. Whole-book
 * mode gives at most one hit per book, with page 0; page mode tests each line as one page,
 * numbered from 1. `searchHitPage` turns a hit's page into the file the browser pane opens.
 */
#include "core/ShelfSearch.h"

#include "core/Procedures.h"
#include "platform/fs/FileSys.h"
#include "platform/text/CharsetConverter.h"

#include <QFile>
#include <QFileInfo>

namespace qfm {

ShelfSearch::Check ShelfSearch::checkText(const QString &text)
{
    // An empty text is reported apart from a short one. "ab" gives TooShort, while "a b" (three
    // characters, blank included) gives Ok.
    if (text.isEmpty())
        return Check::Empty;
    if (text.size() < 3)
        return Check::TooShort;
    return Check::Ok;
}

ShelfSearch::ShelfSearch(SearchRequest request) : m_request(std::move(request))
{
    // Two blanks in a row give an empty word, which every text holds.
    m_words = m_request.allWords ? m_request.text.split(QLatin1Char(' '))
                                 : QStringList{m_request.text};
}

bool ShelfSearch::matches(const QString &text) const
{
    // The first word that is missing ends the test, so the order of the words in the text does not
    // matter.
    for (const QString &word : m_words)
        if (!text.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}

Status ShelfSearch::searchBook(const SearchBook &book, int index, QList<SearchHit> &hits) const
{
    const QString path = FileSys::resolveName(book.folder, QStringLiteral("qframe.txt"));
    const QFileInfo info(path);
    // A missing or empty file is not an error: the book simply gives no hits.
    if (!info.isFile() || info.size() == 0)
        return Status::success();
    QString text;
    if (const Status read = CharsetConverter::readTextFile(path, text); !read)
        return read;
    // A line can only hold every word when the whole text does.
    if (!matches(text))
        return Status::success();
    if (!m_request.pageMode) {
        hits.append(SearchHit{index, 0});
        return Status::success();
    }
    const QStringList lines = CharsetConverter::splitLines(text);
    // Lines beyond MaxPages are never tested. Line i is page i + 1, so a match on the third line
    // is page 3.
    const int pages = int(std::min<qsizetype>(lines.size(), MaxPages));
    for (int i = 0; i < pages; ++i)
        if (matches(lines.at(i)))
            hits.append(SearchHit{index, i + 1});
    return Status::success();
}

Status ShelfSearch::run(const QList<SearchBook> &books, QList<SearchHit> &hits) const
{
    // The book's position in `books` is what SearchHit.book records.
    for (int i = 0; i < books.size(); ++i)
        if (const Status status = searchBook(books.at(i), i, hits); !status)
            return status;
    return Status::success();
}

QString searchHitPage(const QString &bookFolder, const QString &pageView, int page)
{
    if (pageView == QLatin1String("slidep"))
        return FileSys::join(bookFolder, QStringLiteral("slide") + PadTwoDigits(page > 0 ? page : 1) +
                                             QStringLiteral(".htm"));
    if (pageView == QLatin1String("textp"))
        return FileSys::join(bookFolder, QStringLiteral("qframe2.htm"));
    if (pageView == QLatin1String("picp"))
        return FileSys::join(bookFolder, QStringLiteral("qframe.htm"));
    return bookFolder;
}

} // namespace qfm
