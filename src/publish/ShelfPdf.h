#pragma once

#include "publish/WebExport.h"

#include <QString>

namespace qfm {

struct AppState;
class clsLab;
class IProgressWindow;
class IShelfOptions;
namespace pdf {
class PdfDocument;
class PdfOutlineEntry;
} // namespace pdf

/// What a shelf PDF did.
struct ShelfPdfResult {
    bool written = false;   ///< `qframes.pdf` was written
    bool cancelled = false; ///< Cancel stopped the run before the write
    int booksDone = 0;
    int booksFailed = 0;    ///< books whose pages stopped early
};

/// Writes the PDF of a whole bookshelf as `qframes.pdf` into its folder,
/// from the shelf as the tree shows it (`shelf`: categories, subcategories,
/// their first format folder, books): a title page with the shelf's
/// description, author and copyright; the contents, listing the
/// subcategories with their page numbers; per subcategory a page listing
/// its books with theirs (both lists go on to following pages when they
/// are longer than their page); per book a title page and one page per
/// book page (`addBookPagesToPDF`). Every page is numbered "Page X of Y";
/// the outline holds the first category's name, below it the title page
/// and the subcategories, below those the books (folded) and their pages.
///
/// The books are gone through twice, and the bar with them: first to count
/// the pages of the file, then to write each page as it is made, so that
/// no more than a page is held at once. Progress goes to `progress`;
/// Cancel, read after each book, before each written page and while the
/// file is finished (which runs on a thread of its own meanwhile), ends
/// the run without writing anything (the window stays with OK enabled, which
/// opens no folder); a Cancel given any time before the write is honoured.
/// Failures are shown: before
/// the shelf's facts are read, and outside the books, as "PDF Bookshelf: "
/// and the description, ending the run; a book's as "Add Book to PDF: ",
/// after which the next book follows, except for a book whose file does
/// not read, which ends the run without writing (an earlier file stays);
/// a failed write with its description alone. `shelfOptions` answers for
/// the shelf's options file: its facts and the books' picture settings.
ShelfPdfResult exportBookshelfPDF(AppState &app, const ExportNode &shelf, IProgressWindow &progress,
                                  const IShelfOptions &shelfOptions);

/// Adds a book to a shelf PDF: its title page, whose outline entry goes
/// below `parentEntry` (which becomes bold italic), and one page per book
/// page with its caption, outline entry, text and picture. `pageNumber` is
/// the number of the last page made; it follows the pages added. The
/// book's entry is folded once all its pages are in. A failure is shown as
/// "Add Book to PDF: " with its description and ends the book.
Status addBookPagesToPDF(AppState &app, pdf::PdfDocument &document, clsLab &book, int &pageNumber,
                         pdf::PdfOutlineEntry &parentEntry, IProgressWindow &progress);

} // namespace qfm
