#pragma once

#include "platform/base/Status.h"

#include <QList>
#include <QString>

namespace qfm {

struct AppState;
class IProgressWindow;

/// A node of the bookshelf tree as the web export walks it: the shelf node
/// (its tag the shelf folder), its type, category, format and book nodes.
struct ExportNode {
    QString tag;  ///< the node's folder
    QString text; ///< the text the tree shows
    QList<ExportNode> children;
};

/// What one web export works on.
struct WebExportArgs {
    ExportNode shelf;
    /// Copy the book folder's own pages into the export even when the
    /// export's copy is newer.
    bool exportOption = true;
    /// The export window's status line, bar and buttons; none shows nothing.
    IProgressWindow *progress = nullptr;
    /// How many books are exported at once; 0 takes one per core.
    int threads = 0;
};

/// What a web export did.
struct WebExportResult {
    /// The folder the export wrote into (the shelf folder + "_web").
    QString exportFolder;
    /// The whole run went through to the table of contents.
    bool completed = false;
    bool cancelled = false;
    int booksExported = 0;
    /// Books whose book file could not be used; their failures have been
    /// shown and the export went on.
    int booksFailed = 0;
    /// A page of the table of contents could not be made or written (the
    /// generator has shown why); the export ends as a failed one.
    bool contentsFailed = false;
    /// A failure that ended the export (shown as "convertToWebLong: ...").
    Status failure;
};

/// The export folder of a shelf: its folder followed by "_web".
QString WebExportFolder(const QString &shelfFolder);

/// A node's folder relative to the shelf with every blank made "_": the
/// path of its copy below the export folder. Empty when the folder does
/// not lie below the shelf.
QString MirroredName(const QString &shelfFolder, const QString &folder);

/// Exports a local shelf into a folder that works from any web server: the
/// shelf's own files and "_" folders, `search.htm`, the shelf's search
/// script marked for the renamed folders, one folder per type, category,
/// format and book (their names with blanks made "_"), each book's pages
/// made in web mode "vweb" with its pictures, thumbnails, full-size copies,
/// support files and its own pages the generator does not make, and the
/// export's table of contents with its pages. Runs as the program's one
/// long operation; the cancel flag is read once the shelf's files are
/// copied and between books, and a cancelled export stops without writing
/// the table of contents. Several books are exported at once (`threads`),
/// each with its own documents and files, and finished in the order of the
/// walk, as `BookRunner` says: after a cancel or a failure that ends the
/// export no book begins, and nothing after the book it stopped at is
/// reported. The shelf's templates reach the export folder before the first
/// book begins. Every book of the tree is visited; a book that fails is
/// counted, its failure shown, and the next one taken. The folder names
/// keep the shelf's with blanks made "_", which the search script's
/// addresses rely on: a book whose web folder an earlier book of the walk
/// already has fails, naming both, and is left out of the export and its
/// contents. A contents page that cannot be made or written ends the export
/// as failed (`contentsFailed`). What leads to the books (the contents,
/// their pages, the search page and the search script) is written after the
/// last book: a cancelled export keeps those of the export before. The
/// files of the program's writers are never copied
/// (`FileSys::isWriterName`), and what ended processes of the program left
/// in the shelf folder, the export folder and each book's folder in it goes
/// before the export copies or writes there (`FileSys::removeLeftovers`).
WebExportResult convertToWebLong(AppState &app, const WebExportArgs &args);

/// The variant with short book folders ("s01", "s02"... directly in the
/// export folder), its own search script of short addresses, web mode
/// "web" and the "webtoc_" contents templates. No command uses it.
WebExportResult convertToWeb(AppState &app, const WebExportArgs &args);

/// The nine-line frame page `search.htm` of a web export.
QString WebSearchFramePage();

} // namespace qfm
