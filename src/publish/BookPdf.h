#pragma once

#include "platform/base/Status.h"

#include <QString>

#include <functional>

namespace qfm {

struct AppState;
class clsHash;
class clsLab;
namespace FileSys {
class PendingFile;
}
namespace pdf {
class PdfPage;
}

/// Grey of the running labels and picture frames of PDF files.
extern const QString kPdfGrey;
/// Colour of the outline entries of book pages.
extern const QString kPdfPageEntryColor;

/// Writes a book as `qframe.pdf` into its book folder, replacing an earlier
/// one: a title page (the book's name, type and category, author and
/// copyright), then one page per book page with an outline entry, the
/// page's HTML text and, below it, the page's full-size picture in a grey
/// frame. Every page carries the book label (type : category : name) and,
/// from the first book page on, "Page X of Y" counting the book pages.
/// Text or a picture that does not fit on its page goes on to a following
/// page, which has no outline entry of its own but is counted.
///
/// The picture of a page is the full-size copy in `highres/`, or the book
/// folder's own picture when there is no such copy; a page without a
/// picture ("[Empty]" or nothing) or with a video descriptor has none. The
/// book must have been read (`clsLab::ReadLab`); its `SlideIndex` ends on
/// the last page, or on the page that failed. Nothing else of it changes.
///
/// Failures have been shown when this returns: before the file is written
/// as "Create PDF: " and the description, and no file is written; a failed
/// write with its description alone, and an earlier file stays as it was.
/// The status tells the caller whether the PDF was written.
Status MakeBookPDF(AppState &app, clsLab &book);

/// Asked between the pages of a book's PDF and while its file is written:
/// true stops it there. Any thread may be asked.
using BookPdfStop = std::function<bool()>;

/// Where a book's PDF goes: `qframe.pdf` in its book folder.
QString BookPdfPath(const clsLab &book);

/// `MakeBookPDF` up to the rename: the PDF is laid out and written into
/// `file` (not yet open; its target is `BookPdfPath`), which is then
/// complete and closed, ready for its `moveIntoPlace`, which is the
/// caller's. So a caller can put the PDF in place together with what
/// links it. Failures have been shown as `MakeBookPDF` shows them. A PDF
/// that `stopped` ends shows nothing and fails; its file goes with `file`.
Status WriteBookPDF(AppState &app, clsLab &book, FileSys::PendingFile &file,
                    const BookPdfStop &stopped = {});

/// The body of the PDF page of a book's current page: its HTML text, and
/// below it its picture (see `MakeBookPDF`) fitted to 570 points and framed
/// in grey. Fails when the picture cannot be read.
Status AddBookPageBody(pdf::PdfPage &page, const clsLab &book);

/// A folder name without its sort prefix: a character from "A" to "z", a
/// digit and a blank ("A1 Getting started" gives "Getting started"; "12
/// Intro" and "A1-Intro" stay as they are). Changes `name` to the result too.
QString StripSortPrefix(QString &name);

/// The text a copyright key of a book stands for: `copyright` replaced by
/// the entry of every key of `texts`, in the table's order, that equals
/// the text at that point; a value that is no key stays as it is.
QString CopyrightText(const clsHash &texts, const QString &copyright);

} // namespace qfm
