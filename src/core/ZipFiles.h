#pragma once

#include "core/clsHash.h"
#include "core/LanguageTexts.h"
#include "core/MessageReporter.h"
#include "platform/base/Status.h"
#include "platform/zip/ZipArchive.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qfm {

struct AppState;

// A book travels as one zip archive holding every file and folder of the
// book folder, each stored under its path relative to the bookshelf folder:
// "Type/Category/Books/Book Name/qframe.xml". Unpacking it into any shelf
// recreates the book at the same place of that shelf's folder tree.

/// The archive's file name for a book: "qframe_" + the tree node's text +
/// ".zip".
QString BookArchiveName(const QString &nodeText);

/// Packs into `archive` the folder `sourceFolder/include` with everything
/// below it, each entry under its path relative to `sourceFolder` ("/"
/// separators, deflated). `include` is a relative folder path; an empty one
/// packs all of `sourceFolder`. An existing archive is replaced only by a
/// complete new one. Files named in `leaveOut` are not packed. Failures
/// carry libzip's message.
Status ZipFiles(const QString &archive, const QString &sourceFolder, const QString &include,
                const QStringList &leaveOut = {});

/// The work of the main window's zip command: packs `bookFolder`, which lies
/// four levels below `shelfFolder` (type, category, format, book), into
/// `BookArchiveName(nodeText)` in the shelf folder. The book's own format
/// folder is used, so books under "Labs" are packed as well as those under
/// "Books". On failure the message is the language text "zipfail" followed
/// by the reason; the caller shows it. `archivePath` receives the archive's
/// path. The lock file of an editor that has the book open is not packed.
Status ZipBook(const LanguageTexts &texts, const QString &shelfFolder, const QString &bookFolder,
               const QString &nodeText, QString *archivePath = nullptr);

/// Checks that an archive's entries are one book below a shelf: every file
/// lies inside the book folder four levels deep (type, category, format,
/// book), folders are that book folder's ancestors or lie inside it, the book
/// folder holds its book file ("qframe.xml" or "lab.xml") directly, and none
/// of the four levels is a name the bookshelf tree hides (beginning with "_"
/// or "."). `bookPath` receives the four names.
Status CheckBookArchiveLayout(const QList<ZipEntry> &entries, QStringList &bookPath);

/// The drop handler's test of a file dropped on the bookshelf tree: its name
/// ends in ".zip" (any letter case) and it opens as a zip archive. On failure
/// the message is the language text "3013" naming the file, and the drop
/// ends there.
Status CheckDroppedArchive(const LanguageTexts &texts, const QString &file);

/// The outcome of unpacking a book archive into a shelf.
struct UnzipResult {
    enum class Outcome {
        Unpacked,  // the book now lies in the shelf
        Declined,  // the book was there already and the user kept it
        Failed,    // refused or failed; nothing in the shelf changed
    };
    Outcome outcome = Outcome::Failed;
    /// For `Failed`: a language text naming the archive, then the reason.
    QString message;
    /// For `Unpacked`: the book's folder in the shelf.
    QString bookFolder;

    bool unpacked() const { return outcome == Outcome::Unpacked; }
};

/// Unpacks a book archive into the shelf folder. The archive is refused
/// before anything is written when it is not a zip archive, breaks a safety
/// rule of `checkZipEntries` or `limits`, or is not one book
/// (`CheckBookArchiveLayout`). When the book's folder exists already,
/// `reporter` asks (Yes/No) whether to replace it; No changes nothing.
/// The archive is unpacked into a hidden temporary folder inside the shelf
/// and the book folder is then moved into place (replacing the old one as a
/// whole), so a failure part way leaves the shelf as it was. Type, category
/// and format folders that exist under a name differing only in letter case
/// are reused.
/// A book lock file in the archive is not unpacked (nor anything below a
/// folder of that name): the book arrives free to open.
UnzipResult UnzipArchive(const LanguageTexts &texts, MessageReporter &reporter,
                         const QString &archive, const QString &shelfFolder,
                         const ZipLimits &limits = {});

/// The shelves an archive may be unpacked into, in the order of the
/// bookshelves list: every entry except "Help" and the web shelves.
QStringList ImportShelfNames(const clsHash &bookshelves);

/// What the import needs of the main window's bookshelf tree.
class IShelfTree {
public:
    virtual ~IShelfTree() = default;

    /// The key of the first node, in the tree's collection order, whose text
    /// is `shelfName` and whose tag is `shelfFolder` (both compared exactly);
    /// empty when there is none.
    virtual QString findShelfNodeKey(const QString &shelfName,
                                     const QString &shelfFolder) const = 0;
    /// Reloads the subtree of the shelf node `key` from the shelf's folder
    /// (the main window's `ReinitShelfNode`).
    virtual void ReinitShelfNode(const QString &key, const QString &shelfName) = 0;
};

/// The import dialog's OK: unpacks `archive` into the shelf `shelfName` of
/// the bookshelves list and reloads that shelf in the tree. The tree node is
/// looked up first: when there is none the message "zipkey" is shown and
/// nothing is unpacked. The main window shows the hourglass meanwhile.
/// Failures are shown through the app's reporter. Returns true when the
/// dialog has done its work and closes (unpacked or failed); false when it
/// stays open (no such shelf, no tree node, or the user kept an existing
/// book).
bool ImportArchiveIntoShelf(AppState &app, IShelfTree &tree, const QString &archive,
                            const QString &shelfName, const ZipLimits &limits = {});

} // namespace qfm
