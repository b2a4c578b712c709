#pragma once

#include "platform/base/Status.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace qfm {

class XmlDocument;

/// A book folder found by the shelf walk.
struct ShelfBook {
    QString folder; ///< the book folder's path
    QString url;    ///< the folder relative to the shelf: type/category/format/book
};

/// Walks a bookshelf folder four levels deep (type, category, format folder,
/// book) and builds its table of contents: the `bookshelf` element named
/// `libName`, one `category`, `subcategory` and `format` element per folder
/// that has subfolders (each with its `name` and its `alias`, the name
/// without its sort prefix), and per book folder one `qframe` element with
/// what the contents pages show: title, alias, page count, page titles, the
/// first page's text, keywords, description and the date of the first
/// slide. `version` is "Final" when the book has a `final` folder, whose
/// `slide01.htm` then gives the date; everything else comes from the book
/// folder's own `qframe.xml`, and a book without a readable one gets empty
/// elements. Folders whose names begin with "_" are support folders and
/// are passed over on the first two levels; on the last two every folder
/// counts. Folders are taken in name order, ignoring letter case.
///
/// `books` lists the book folders in the order of the contents. Fails
/// when the shelf folder does not exist, and when `stopped`, asked before
/// each book, says so (the contents are then not whole).
Status BuildShelfContents(const QString &shelf, const QString &libName, XmlDocument &toc,
                          QList<ShelfBook> &books, const std::function<bool()> &stopped = {});

/// The text of a shelf's search script `qframe_urls.js`: `urls`, the books'
/// paths relative to the shelf; `qframeText`, one entry per line of each
/// book's `qframe.txt` (its page texts), made of the book's index in `urls`
/// (right-aligned in two characters), a blank and the line in lower case
/// with ". " made " " and double quotes made blanks; `noiseWords`, an
/// expression matching one of the given words between white space. Both
/// arrays end with an empty entry. Every value is written as an escaped
/// string or expression (`JsonString`, `NoiseWordAlternatives`). A book
/// without `qframe.txt` has no entries; one whose text cannot be read fails
/// the whole script, and so does `stopped`, asked before each book.
Status BuildUrlsScript(const QList<ShelfBook> &books, const QString &noiseWords, QString &script,
                       const std::function<bool()> &stopped = {});

/// The failure of contents whose `stopped` said so before they were whole.
Status ShelfContentsStopped();

/// A date as the contents pages show a book's date: month/day/year, month
/// and day without leading zeros, the year's last two digits (3/7/07).
QString ShelfDateText(const QDate &date);

/// The page whose time the contents show as a book's date, the date of
/// its last publish: its first slide, in the folder of its pages (the book
/// folder, or its `final` folder for a final book). A publish gives it the
/// present time even when its bytes stay the same (`WriteLab2`).
QString BookDatePage();

/// The date of the book whose pages lie in `pageFolder` as the contents
/// show it (`ShelfDateText`); empty for a book never published.
QString BookDateText(const QString &pageFolder);

} // namespace qfm
