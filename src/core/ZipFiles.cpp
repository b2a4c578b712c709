/*
 * Packs a book folder into a zip archive and unpacks such an archive into a bookshelf. `ZipBook`
 * checks that the book lies four levels below the shelf and hands its shelf-relative path to
 * `ZipFiles`. `UnzipArchive` opens the archive and checks its entries with `checkZipEntries` and
 * `CheckBookArchiveLayout`. It then resolves the book's place, asks before replacing, extracts
 * into a hidden staging folder inside the shelf, creates missing parent folders through
 * MadeFolders and renames the book into place. `ImportArchiveIntoShelf` is the dialog's entry
 * point: it checks the shelf name, finds the tree node, unpacks and reloads that node.
 */
#include "core/ZipFiles.h"

#include "core/AppState.h"
#include "core/BookLock.h"
#include "core/IMainWindow.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/FileSys.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace qfm {

namespace {

// Joins book paths in the messages, for example "Type/Category/Books/Book".
const QChar kSlash = QLatin1Char('/');

/// Type, category, format and book.
constexpr qsizetype kBookDepth = 4;

QString withReason(const QString &text, const QString &reason)
{
    // An empty reason leaves the headline alone; otherwise the reason goes on its own line below
    // it.
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

bool isBookFile(const QString &name)
{
    // Letter case is ignored, so "QFrame.XML" counts as a book file.
    return name.compare(QLatin1String("qframe.xml"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("lab.xml"), Qt::CaseInsensitive) == 0;
}

/// The tree skips folders beginning with "_" (support files) and "."
/// (hidden), so a book below one would be unpacked out of sight.
bool isHiddenFromShelf(const QString &name)
{
    return name.startsWith(QLatin1Char('_')) || name.startsWith(QLatin1Char('.'));
}

//// Folders made on the way to the book's place, removed again (when still
/// empty) if the book cannot be moved there.
class MadeFolders {
public:
    // Removes the made folders in reverse order, deepest first. QDir::rmdir removes only empty
    // folders, so a folder that has gained contents stays.
    ~MadeFolders()
    {
        if (m_keep)
            return;
        for (auto it = m_made.crbegin(); it != m_made.crend(); ++it)
            QDir().rmdir(*it);
    }
    bool make(const QString &path)
    {
        // An existing folder counts as success but is not recorded, so only folders made by this
        // object are ever removed.
        if (QFileInfo(path).isDir())
            return true;
        if (!QDir().mkdir(path))
            return false;
        m_made.append(path);
        return true;
    }
    void keep() { m_keep = true; }

private:
    QStringList m_made;
    bool m_keep = false;
};

} // namespace

QString BookArchiveName(const QString &nodeText)
{
    return QStringLiteral("qframe_") + nodeText + QStringLiteral(".zip");
}

Status ZipFiles(const QString &archive, const QString &sourceFolder, const QString &include,
                const QStringList &leaveOut)
{
    return ZipArchive::createFromFolder(archive, sourceFolder, include, leaveOut);
}

Status ZipBook(const LanguageTexts &texts, const QString &shelfFolder, const QString &bookFolder,
               const QString &nodeText, QString *archivePath)
{
    // The path is handed out before any check, so the caller knows the archive's name even on
    // failure.
    const QString archive = FileSys::join(shelfFolder, BookArchiveName(nodeText));
    if (archivePath)
        *archivePath = archive;
    const auto fail = [&](const QString &reason) {
        return Status::failure(withReason(texts.formatLangText(QStringLiteral("zipfail"), archive), reason));
    };
    // The whole archive name, node text included, must pass as one path component.
    if (!FileSys::isSafeComponent(BookArchiveName(nodeText)))
        return fail(QStringLiteral("\"%1\" cannot be part of a file name.").arg(nodeText));

    // Canonical paths resolve links and "..", so the containment test compares real places. A
    // folder that does not exist gives an empty path and fails here.
    const QString shelf = QFileInfo(shelfFolder).canonicalFilePath();
    const QString book = QFileInfo(bookFolder).canonicalFilePath();
    if (shelf.isEmpty() || book.isEmpty() || !FileSys::isStrictlyInside(book, shelf))
        return fail(QStringLiteral("The book folder \"%1\" does not lie in the bookshelf \"%2\".")
                        .arg(bookFolder, shelfFolder));
    // Shelf "/data/shelf" and book "/data/shelf/Fiction/Sea/Books/Moby" give
    // "Fiction/Sea/Books/Moby". For the root shelf "/", only the leading slash is dropped.
    const QString relative = book.mid(shelf == QLatin1String("/") ? 1 : shelf.size() + 1);
    if (FileSys::components(relative).size() != kBookDepth)
        return fail(QStringLiteral("The book folder \"%1\" is not four levels below its bookshelf.")
                        .arg(bookFolder));
    // The lock of an editor that has the book open stays behind: unpacked
    // elsewhere it would keep the book from being opened there.
    if (Status status = ZipFiles(archive, shelfFolder, relative, {BookLock::fileName()}); !status)
        return fail(status.message());
    return Status::success();
}

Status CheckBookArchiveLayout(const QList<ZipEntry> &entries, QStringList &bookPath)
{
    bookPath.clear();
    for (const ZipEntry &entry : entries) {
        if (entry.kind == ZipEntry::Kind::File) {
            // The first file entry decides the book: "A/B/Books/X/qframe.xml" gives A, B, Books,
            // X.
            bookPath = entry.components().mid(0, kBookDepth);
            break;
        }
    }
    if (bookPath.isEmpty())
        return Status::failure(QStringLiteral("The archive holds no files."));
    // A first file fewer than four levels deep (such as "readme.txt") clears the path, so the loop
    // below rejects that file by name.
    if (bookPath.size() < kBookDepth)
        bookPath.clear();

    bool hasBookFile = false;
    for (const ZipEntry &entry : entries) {
        const QStringList parts = entry.components();
        if (entry.kind == ZipEntry::Kind::File) {
            // A file needs at least five parts: the four folders and its own name.
            if (parts.size() <= kBookDepth || bookPath.isEmpty())
                return Status::failure(
                    QStringLiteral("\"%1\" does not lie in a book folder (type, category, format, "
                                   "book).")
                        .arg(entry.name));
            if (parts.mid(0, kBookDepth) != bookPath)
                return Status::failure(QStringLiteral("The archive holds more than one book: \"%1\" "
                                                      "and \"%2\".")
                                           .arg(bookPath.join(kSlash),
                                                parts.mid(0, kBookDepth).join(kSlash)));
            // Only a book file directly in the book folder counts. "A/B/Books/X/qframe.xml" does;
            // "A/B/Books/X/sub/qframe.xml" does not.
            if (parts.size() == kBookDepth + 1 && isBookFile(parts.last()))
                hasBookFile = true;
        } else {
            // Folders compare only the parts they share with the book path. "A/B/" passes as an
            // ancestor, and "A/B/Books/X/img/" is checked on its first four parts.
            const qsizetype shared = std::min(parts.size(), kBookDepth);
            if (parts.mid(0, shared) != bookPath.mid(0, shared))
                return Status::failure(
                    QStringLiteral("The folder \"%1\" does not belong to the book \"%2\".")
                        .arg(entry.name, bookPath.join(kSlash)));
        }
    }
    for (const QString &part : std::as_const(bookPath)) {
        if (!FileSys::isSafeComponent(part) || isHiddenFromShelf(part))
            return Status::failure(
                QStringLiteral("The folder name \"%1\" cannot hold a book on a bookshelf.").arg(part));
    }
    if (!hasBookFile)
        return Status::failure(QStringLiteral("The book folder \"%1\" holds no book file (qframe.xml).")
                                   .arg(bookPath.join(kSlash)));
    return Status::success();
}

Status CheckDroppedArchive(const LanguageTexts &texts, const QString &file)
{
    // The same headline serves both a wrong extension and a file that does not open.
    const QString notZip = texts.formatLangText(QStringLiteral("3013"), file);
    if (!file.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return Status::failure(notZip);
    ZipArchive archive;
    if (Status status = archive.open(file); !status)
        return Status::failure(withReason(notZip, status.message()));
    return Status::success();
}

UnzipResult UnzipArchive(const LanguageTexts &texts, MessageReporter &reporter,
                         const QString &archive, const QString &shelfFolder,
                         const ZipLimits &limits)
{
    UnzipResult result;
    const QString cannotOpen = texts.formatLangText(QStringLiteral("zipopen"), archive);
    const QString notABook = texts.formatLangText(QStringLiteral("zipbad"), archive);
    const QString cannotUnpack = texts.formatLangText(QStringLiteral("ziperr"), archive);
    const auto fail = [&](const QString &headline, const QString &reason) {
        result.outcome = UnzipResult::Outcome::Failed;
        result.message = withReason(headline, reason);
        return result;
    };

    ZipArchive zip;
    if (Status status = zip.open(archive); !status)
        return fail(cannotOpen, status.message());
    QList<ZipEntry> entries;
    QStringList bookPath;
    // Each check runs only when the one before passed. The first failure's message goes under the
    // "zipbad" headline.
    Status checked = zip.entries(entries, limits.maxEntries);
    if (checked)
        checked = checkZipEntries(entries, limits);
    if (checked)
        checked = CheckBookArchiveLayout(entries, bookPath);
    if (!checked)
        return fail(notABook, checked.message());

    const QFileInfo shelfInfo(shelfFolder);
    const QString shelf = shelfInfo.canonicalFilePath();
    if (shelf.isEmpty() || !shelfInfo.isDir())
        return fail(cannotUnpack,
                    QStringLiteral("The bookshelf folder \"%1\" does not exist.").arg(shelfFolder));

    // The book's place in the shelf, reusing folders whose names differ
    // only in letter case. Links must not carry it out of the shelf.
    QStringList levels;
    // Each level is recorded, so the parent folders as well as the book's place are tested against
    // the shelf below.
    QString place = shelf;
    for (const QString &part : std::as_const(bookPath)) {
        place = FileSys::resolveName(place, part);
        levels.append(place);
    }
    for (const QString &level : std::as_const(levels)) {
        if (!FileSys::isStrictlyInside(level, shelf))
            return fail(cannotUnpack,
                        QStringLiteral("\"%1\" leads outside the bookshelf folder.").arg(level));
    }
    const QFileInfo placeInfo(place);
    // A link counts too, even a dangling one, so it is replaced rather than written through.
    const bool replacing = placeInfo.exists() || placeInfo.isSymLink();
    // A book that an editor holds, here or in another instance of the
    // program, is not replaced under it.
    const Status free = replacing ? BookLock::checkNoEditor(place) : Status::success();
    if (!free)
        return fail(cannotUnpack, free.message());
    if (replacing && !reporter.askYesNo(texts.formatLangText(QStringLiteral("zipask"), bookPath.join(kSlash)))) {
        result.outcome = UnzipResult::Outcome::Declined;
        return result;
    }

    // Hidden from the tree and the shelf walks, and on the shelf's own file
    // system so the book can be moved into place by renaming.
    QTemporaryDir staging(FileSys::join(shelf, QStringLiteral(".qfm-unzip-XXXXXX")));
    // The Xs of the template are replaced with random characters. The folder and everything in it
    // go when `staging` leaves scope.
    if (!staging.isValid())
        return fail(cannotUnpack, staging.errorString());
    // A lock packed by someone else's editor would hold the book shut here.
    if (Status status = zip.extractAll(staging.path(), limits, {BookLock::fileName()}); !status)
        return fail(cannotUnpack, status.message());
    zip.close();

    MadeFolders made;
    // Every level but the last is created here; the book folder itself arrives by the rename
    // below. Containment is tested again once each folder exists.
    for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
        if (!made.make(levels[i]) || !FileSys::isStrictlyInside(levels[i], shelf))
            return fail(cannotUnpack,
                        QStringLiteral("Cannot create the folder \"%1\".").arg(levels[i]));
    }
    const QString unpacked = FileSys::join(staging.path(), bookPath.join(kSlash));
    // The old book is moved inside the staging folder, so it is deleted together with it.
    const QString replaced = FileSys::join(staging.path(), QStringLiteral(".replaced"));
    // The question may have stood open while an editor took the book.
    if (const Status stillFree = replacing ? BookLock::checkNoEditor(place) : Status::success(); !stillFree)
        return fail(cannotUnpack, stillFree.message());
    if (replacing && !QDir().rename(place, replaced))
        return fail(cannotUnpack,
                    QStringLiteral("Cannot move the old book \"%1\" out of the way.").arg(place));
    if (!QDir().rename(unpacked, place)) {
        // Puts the old book back, so the shelf is left as it was.
        if (replacing)
            QDir().rename(replaced, place);
        return fail(cannotUnpack,
                    QStringLiteral("Cannot move the book into \"%1\".").arg(place));
    }
    // From here MadeFolders' destructor leaves the new parent folders in place.
    made.keep();
    // The staging folder goes with the old book in it; its removal follows
    // no links.
    result.outcome = UnzipResult::Outcome::Unpacked;
    result.bookFolder = place;
    return result;
}

QStringList ImportShelfNames(const clsHash &bookshelves)
{
    QStringList names;
    for (int i = 0; i < bookshelves.count(); ++i) {
        const QString &folder = bookshelves.valueAt(i);
        // "Help" and web shelves (an "http:" folder or a web address) cannot take an archive.
        if (bookshelves.keyAt(i) == QLatin1String("Help") ||
            folder.contains(QLatin1String("http:")) || isWebAddress(folder))
            continue;
        names.append(bookshelves.keyAt(i));
    }
    return names;
}

bool ImportArchiveIntoShelf(AppState &app, IShelfTree &tree, const QString &archive,
                            const QString &shelfName, const ZipLimits &limits)
{
    // An empty name or one that is not an importable shelf keeps the dialog open.
    if (shelfName.isEmpty() || !ImportShelfNames(app.Bookshelves).contains(shelfName))
        return false;
    const QString folder = app.Bookshelves.value(shelfName);
    // Looked up before unpacking: a shelf the tree cannot show would take
    // the book out of the user's sight.
    const QString key = tree.findShelfNodeKey(shelfName, folder);
    if (key.isEmpty()) {
        app.reporter->show(app.LangTexts.formatLangText(QStringLiteral("zipkey"), shelfName),
                           MessageReporter::Kind::Warning);
        return false;
    }
    UnzipResult result;
    {
        // The busy pointer lasts only for the unpack and the tree reload, so it is gone before any
        // message is shown.
        BusyPointer busy(app.MainForm);
        result = UnzipArchive(app.LangTexts, *app.reporter, archive, folder, limits);
        if (result.unpacked())
            tree.ReinitShelfNode(key, shelfName);
    }
    switch (result.outcome) {
    case UnzipResult::Outcome::Unpacked:
        return true;
    case UnzipResult::Outcome::Declined:
        return false;
    case UnzipResult::Outcome::Failed:
        app.reporter->show(result.message, MessageReporter::Kind::Error);
        // A failure still closes the dialog, once its message has been shown.
        return true;
    }
    return true;
}

} // namespace qfm
