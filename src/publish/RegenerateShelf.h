#pragma once

#include "platform/base/Status.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qfm {

struct AppState;
class clsLab;
class IProgressWindow;
class IShelfOptions;
class TemplateCache;
namespace FileSys {
class PendingFile;
}

/// What one shelf regeneration works on.
struct RegenerateShelfArgs {
    /// The shelf folder.
    QString folder;
    /// The shelf's display name, for the question before the run.
    QString name;
    /// The progress window; none shows nothing.
    IProgressWindow *progress = nullptr;
    /// The books get their PDFs, and their pages link them; the shelf
    /// option `bookPDFs` true asks for them too.
    bool makePdfs = false;
    /// Writes a book's PDF into `file` (see `WriteBookPDF`) when book PDFs
    /// are made, on the book's worker thread with the book's own copy of
    /// the program state, through whose reporter it shows its own
    /// failures; `stopped` is the run's stop for that book. The run puts
    /// the file in place. Without one no PDF is written.
    using PdfMaker = std::function<Status(AppState &app, clsLab &book, FileSys::PendingFile &file,
                                          const std::function<bool()> &stopped)>;
    PdfMaker makeBookPdf;
    /// How far below `folder` the book folders lie: 4 on a shelf, 5 in the
    /// template library, whose subfolders are small shelves.
    int bookDepth = 4;
    /// How many books are published at once; 0 takes one per core.
    int threads = 0;
    /// Makes the contents of the shelf (or shelves) once the books have
    /// all ended, while the window says so (message rgtoc): the window says
    /// how the run went, and OK ends it, only once they are made. Not after
    /// a Cancel: the window ends at once, and the caller makes them
    /// afterwards when books changed (`booksChanged`). None makes none.
    std::function<void()> makeContents;
};

/// What a regeneration did.
struct RegenerateShelfResult {
    /// The walk ran (it may have been cancelled); false when the user
    /// declined, the folder was refused or another long operation runs.
    bool ran = false;
    bool cancelled = false;
    /// The books got their PDFs (`makePdfs` or the shelf's option).
    bool madePdfs = false;
    /// Books regenerated completely, and books that failed (their
    /// failures have been shown).
    int booksDone = 0;
    int booksFailed = 0;
    /// Books the run wrote into, done or failed: after a Cancel their
    /// shelf's contents are no longer true to them.
    int booksChanged = 0;
    explicit operator bool() const { return ran; }
};

/// The book folders of a shelf, in the order of the walk (names sorted
/// ignoring case, depth first): folders exactly four levels below the
/// shelf (type, category, format folder, book; `bookDepth` levels) that hold a book file
/// `qframe.xml`. Folders whose names begin with "_" are passed over with
/// everything below them. A book's `final` folder is part of its book.
/// A folder reached twice (a symbolic link to a book folder beside it) is
/// listed once: under its own path when the walk reaches it there too
/// (links to it are passed over, wherever they sort), otherwise where the
/// walk first reaches it.
QStringList ShelfBookFolders(const QString &shelf, int bookDepth = 4);

/// Republishes every book of a local shelf from its book file, so that
/// changed templates, options and picture limits reach every page. Asks
/// first (message 3130); refuses an empty folder (3131) and a web address
/// (3132). Runs as the program's one long operation: the cancel flag is
/// cleared at the start and read after each book, so a cancelled run ends
/// between two books and leaves no book half-written.
///
/// Several books are published at once (`threads`), each on a thread of its
/// own with its own copy of the program state, documents and files; the
/// status line and the bar follow the books as they end, in whatever order,
/// and the books are finished on the main thread one by one in the order of
/// the walk (their messages shown, counted, the cancel flag read). After a
/// cancel no book begins, as `BookRunner` says; a book under way is left as
/// it was (its book file and PDF included) unless its pages are already
/// being written, so a Cancel is served at once even for a long book and
/// its PDF. Every book the run wrote is reported and counted, also one
/// that was under way at the Cancel. A book whose work throws fails with a
/// message naming it.
///
/// Per book: its folder fields from the folder, its pictures and
/// thumbnails made again when `RegenPictures` is set (on the main thread,
/// on all cores; a Cancel stops them between pictures, and the book, changed
/// already, is then published with what was made; a Cancel stops its PDF
/// too, and its pages link the PDF it had, if any), its book file read, its
/// PDF through `makeBookPdf` when `makePdfs` is set or the shelf option
/// `bookPDFs` is true, the book published (`WriteLab2`); a book with a
/// `final` folder gets its final copy (`CopyFinal`) published too; its PNG
/// pictures copied into `highres/` when the shelf keeps full-size pictures.
/// The PDF is made on the book's thread before its pages, into a file of
/// its own, and put in place once the book can no longer stop, just before
/// the pages that link it are written (a PDF that cannot go in place keeps
/// them out): pages link the PDF only when the book has it, and a book whose PDF a
/// Cancel stopped keeps its pages and its PDF as they were. A book that
/// fails is counted and the walk goes on with the next; a book whose file
/// cannot be read is not written at all. The
/// page templates are compiled once for the whole run and the shelves'
/// options files read once. What ended processes of the program left in a
/// shelf's own folder goes before the run writes there
/// (`FileSys::removeLeftovers`).
///
/// At the end, once `makeContents` has made the contents, the progress
/// window says how the run went and waits for OK; after a Cancel it says at
/// once how many of the books were regenerated, and makes no contents.
RegenerateShelfResult RegenerateShelf(AppState &app, const RegenerateShelfArgs &args);

/// Copies a book's PNG pictures that `highres/` lacks into it, creating
/// the folder, when the shelf option `saveHighRes` is true. Fails on an
/// option that is no truth value and on a copy that fails.
Status CopyHighresPictures(const IShelfOptions &options, const QString &shelfFolder,
                           const QString &bookFolder);

} // namespace qfm
