/*
 * Turns the in-memory book into its files and reads them back. A save first settles any page
 * change a crash cut short, then checks that the book file may be replaced, then builds
 * `qframe.xml` and `qframe.txt` from the page lists, and finally writes both as one step.
 * `m_diskCopy` holds the path and SHA-256 digest of the book file as this object last read or
 * wrote it. Saves compare against it to notice outside changes, and each successful read or write
 * updates it. `m_unreadableFile`, set by a failed read, blocks every save until a read succeeds.
 * The older `lab.xml` and `lab.txt` layout is read and written line by line.
 */
#include "book/clsLab.h"

#include "book/PictureFiles.h"
#include "book/clsFileMoves.h"
#include "book/clsLabInternal.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/text/CharsetConverter.h"
#include "platform/xml/HtmlEntities.h"
#include "platform/xml/XmlDocument.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <limits>

namespace qfm {

using namespace labinternal;

namespace {

// A book-file number as a 16-bit integer (halves rounded to even).
bool toInt16(const QString &text, std::int16_t &value)
{
    bool ok = false;
    // Parsed with the C locale, so "7.5" is a number whatever the user's locale; surrounding
    // blanks are trimmed first.
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    // NaN and infinity are refused along with text that is no number.
    if (!ok || !std::isfinite(number))
        return false;
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    const double rounded = std::nearbyint(number);
    // The upper bound is `kMaxPage`, not the int16 maximum, so a larger value fails as though it
    // were no number.
    if (rounded < std::numeric_limits<std::int16_t>::min() || rounded > kMaxPage)
        return false;
    value = std::int16_t(rounded);
    return true;
}

// The text of the first child of a `text` element that carries content:
// the span holding the page's HTML. Line breaks and indentation of a
// hand-edited file, and comments, do not count.
QString firstChildText(const XmlElement &element)
{
    const QList<XmlNode> children = element.childNodes();
    for (const XmlNode &child : children) {
        // An element or CDATA child is taken at once, even when blank; only text nodes are skipped
        // when they hold nothing but whitespace.
        switch (child.kind()) {
        case XmlNode::Kind::Element:
        case XmlNode::Kind::CData:
            return child.text();
        case XmlNode::Kind::Text:
            if (!child.text().trimmed().isEmpty())
                return child.text();
            break;
        default:
            break;
        }
    }
    // A `text` element without a content child gives an empty page text.
    return {};
}

QByteArray digestOf(const QByteArray &bytes)
{
    // Only compared for equality, to tell whether the book file still holds the bytes this object
    // last read or wrote.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

// ---- Book XML and book text --------------------------------------------

QString clsLab::StripOrderPrefix(QString &s)
{
    // Example: for "A1 Getting started", character 2 is a blank, character 1 is the digit '1' and
    // 'A' is code 65, inside 65..122, so three characters go. "1A x" fails the digit test and
    // stays as it is.
    if (s.size() >= 3 && s.at(2) == QLatin1Char(' ') && s.at(1) >= QLatin1Char('0') &&
        s.at(1) <= QLatin1Char('9') && s.at(0).unicode() >= 65 && s.at(0).unicode() <= 122)
        s.remove(0, 3);
    // Returns the changed `s`, so the result and the argument are the same text.
    return s;
}

Status clsLab::LabToXMLFile()
{
    BookFiles prepared;
    // Writing follows at once, so the bytes found unchanged in `prepared.onDisk` are still
    // current, and their digest can be reused.
    if (Status made = prepareBookFiles(prepared); !made)
        return made;
    return writePreparedFiles(prepared);
}

Status clsLab::prepareBookFiles(BookFiles &prepared)
{
    // A step that a crash left half done is settled before the book file
    // is written over: afterwards it could not be told which side it was on.
    if (Status repaired = clsFileMoves::repair(labPath()); !repaired)
        return saveFailed(repaired);
    // Passes `onDisk` so that a file found unchanged hands over its bytes. The failures of this
    // check have already been shown, or were the author's No, so they are not wrapped in
    // `saveFailed` again.
    if (Status may = mayReplaceBookFile(&prepared.onDisk); !may)
        return may;
    // Building fails only for a final book, while its folders are made or its "CP_" files are
    // copied. Those copies happen before any book file is written.
    if (Status made = bookFiles(prepared.files); !made)
        return saveFailed(made);
    return Status::success();
}

Status clsLab::writeBookFiles(const BookFiles &prepared)
{
    // Written later than it was checked (after a run's pages were made):
    // a file found unchanged then and changed since holds somebody's work.
    if (!prepared.onDisk.isNull()) {
        // A file that cannot be read again counts as changed, so it is not written over.
        QByteArray bytes;
        if (!FileSys::readFile(m_diskCopy.path, bytes) || bytes != prepared.onDisk)
            return saveFailed(changedElsewhere());
    }
    return writePreparedFiles(prepared);
}

Status clsLab::writePreparedFiles(const BookFiles &prepared)
{
    const QString folder = labPath();
    QList<QPair<QString, QByteArray>> inPlace;
    // `prepared.files` keeps the relative names, because `noteBookFilesWritten` picks out the book
    // file by its relative name "qframe.xml".
    for (const auto &[path, bytes] : std::as_const(prepared.files))
        inPlace.append({folder + path, bytes});
    // The book text and the book XML are written as one step: a failure
    // leaves both as they were.
    if (Status written = FileSys::writeFilesTogether(inPlace); !written)
        return saveFailed(written);
    // The digest is recorded only after the write succeeded. A failed write leaves the old record,
    // so the next save compares against the old file.
    noteBookFilesWritten(prepared.files, prepared.onDisk);
    return Status::success();
}

Status clsLab::saveWithMoves(clsFileMoves &moves)
{
    // Asked before any file is moved: a refusal or a No leaves the pictures and the book as they
    // were.
    if (Status may = mayReplaceBookFile(); !may)
        return may;
    QList<QPair<QString, QByteArray>> written;
    // The lambda fills the files handed in by `moves.run` with the book's files and keeps a copy
    // in `written`, so their digest can be noted only once the whole run has succeeded.
    const Status status = moves.run([this, &written](clsFileMoves::Files &files) {
        const Status made = bookFiles(files);
        written = files;
        return made;
    });
    if (!status)
        return saveFailed(status);
    // No `before` is given, so the digest of the written book file is always computed afresh.
    noteBookFilesWritten(written);
    return status;
}

Status clsLab::mayReplaceBookFile(QByteArray *unchangedBytes)
{
    // A read failure recorded in `m_unreadableFile` refuses the save with a shown error. Only then
    // is the file compared with its digest, and the author is asked if it changed.
    if (!m_unreadableFile.isEmpty())
        return saveFailed(Status::failure(
            QStringLiteral("The book file %1 could not be read, so it is not written over.")
                .arg(m_unreadableFile)));
    // No is the author's answer, not a failure to report again.
    if (changedOnDisk(unchangedBytes) &&
        !reporter().askYesNo(
            QStringLiteral("The book file %1 has been changed elsewhere since this book was "
                           "read.\r\n\r\nReplace it with the book as it is here? The changes "
                           "made elsewhere are then lost.")
                .arg(m_diskCopy.path)))
        return changedElsewhere();
    // Reached when the file is unchanged, or changed and the author answered Yes. `unchangedBytes`
    // is filled only in the unchanged case.
    return Status::success();
}

Status clsLab::changedElsewhere() const
{
    // Names `m_diskCopy.path`, the file as it was last read or written, which `changedOnDisk` has
    // matched against the current book folder.
    return Status::failure(
        QStringLiteral("The book was not saved: its file %1 has been changed elsewhere.")
            .arg(m_diskCopy.path));
}

Status clsLab::saveFailed(const Status &status)
{
    // Every failure it reports carries this prefix, whichever operation failed, plus the current
    // book folder. The same status is returned, so a caller can `return saveFailed(...)` directly.
    reporter().show(QStringLiteral("LabtoXMLFile Error: ") + status.message() +
                        QStringLiteral(" path = ") + labPath(),
                    Kind::Error);
    return status;
}

void clsLab::noteBookFilesWritten(const QList<QPair<QString, QByteArray>> &files,
                                  const QByteArray &before)
{
    // A final book's `final/qframe.xml` is written from the draft every
    // time: only the draft's file is watched. A file written as it was
    // keeps the digest it had, which a run over a whole shelf would
    // otherwise compute for every book once more.
    for (const auto &[path, bytes] : files) {
        // "final/qframe.xml" and "qframe.txt" are skipped: only the draft book file is recorded.
        if (path != QLatin1String("qframe.xml"))
            continue;
        // Resolved the same way as `readLabFile` and `changedOnDisk` resolve it, so the later path
        // comparisons match.
        const QString written = FileSys::resolveName(labPath(), path);
        // The old digest is reused only when the bytes written equal the bytes just found
        // unchanged, at the same path, in a file known to exist. In every other case the bytes are
        // hashed.
        QByteArray digest = !before.isNull() && m_diskCopy.known && m_diskCopy.exists &&
                                    m_diskCopy.path == written && bytes == before
                                ? m_diskCopy.digest
                                : digestOf(bytes);
        m_diskCopy = {true, written, true, std::move(digest)};
    }
}

Status clsLab::bookFiles(QList<QPair<QString, QByteArray>> &files)
{
    const QString folder = labPath();
    // Only the exact text "final" makes a final book. "Final" or "final " give a draft.
    const bool final = Version == QLatin1String("final");

    XmlDocument doc;
    XmlElement root = doc.createRoot(QStringLiteral("quillframe"));
    // Folder names are shown without their sort prefix; `realName` keeps
    // the folder's own name.
    const auto appendFolderName = [&root](const QString &name, const QString &folderName) {
        // A copy is needed because `StripOrderPrefix` changes its argument. For example, LabName
        // "B2 Trees" writes the text "Trees" with realName "B2 Trees".
        QString alias = folderName;
        root.appendTextElement(name, StripOrderPrefix(alias))
            .setAttribute(QStringLiteral("realName"), folderName);
    };
    appendFolderName(QStringLiteral("title"), LabName);
    root.appendTextElement(QStringLiteral("bookCopyright"), BookCopyright);
    root.appendTextElement(QStringLiteral("bookCopyrightYear"), BookCopyrightYear);
    root.appendTextElement(QStringLiteral("bookCopyrightOwner"), BookCopyrightOwner);
    root.appendTextElement(QStringLiteral("bookAuthor"), BookAuthor);
    root.appendTextElement(QStringLiteral("bookAuthorEmail"), BookAuthorEmail);
    root.appendTextElement(QStringLiteral("soundFile"), soundFileName);
    // Goes through `displaySecs()`, so a held value below 3 is written as 7.
    root.appendTextElement(QStringLiteral("slideSeconds"), QString::number(displaySecs()));
    appendFolderName(QStringLiteral("category"), LabType);
    appendFolderName(QStringLiteral("subcategory"), LabCategory);
    appendFolderName(QStringLiteral("format"), CurrentFormat);
    root.appendTextElement(QStringLiteral("description"), Description);
    root.appendTextElement(QStringLiteral("keywords"), bookKeywords);
    // The date uses the system locale's short format, so the text differs between machines;
    // `readBook` reads no `ldate` back.
    root.appendTextElement(QStringLiteral("ldate"),
                           QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    // Reviewer fields are written only into a final book.
    if (final) {
        root.appendTextElement(QStringLiteral("reviewer"), Reviewer);
        root.appendTextElement(QStringLiteral("revieweremail"), ReviewerEmail);
    }
    root.appendTextElement(QStringLiteral("version"),
                           final ? QStringLiteral("final") : QStringLiteral("draft"));
    XmlElement pages = root.appendElement(QStringLiteral("pages"));

    const QString copyright = m_app->CopyrightTexts.value(BookCopyright);
    QString bookText;
    const int count = int(m_pages.text.size());
    for (int page = 1; page <= count; ++page) {
        QString cleaned = m_pages.text.at(page - 1);
        CleanPageText(cleaned);
        // The book text is searched as plain text: "&amp;" must be found as "&".
        cleaned = HtmlEntitiesToText(cleaned);
        // Navigation leaves an empty page after the last capture; it is no
        // page of the book.
        if (page == count && cleaned.isEmpty() && textAt(m_pages.pic, page) == kEmpty)
            break;
        // Each page's plain text ends with CRLF in `qframe.txt`, in page order.
        bookText += cleaned + QStringLiteral("\r\n");
        writePage(doc, pages, page, copyright);
    }

    // The book file first: a step of `clsFileMoves` counts as done once its
    // first file holds the new content.
    const QString xmlPath =
        final ? QStringLiteral("final/qframe.xml") : QStringLiteral("qframe.xml");
    // `qframe.txt` always goes to the book folder itself, even for a final book.
    files = {{xmlPath, doc.toBytes()},
             {QStringLiteral("qframe.txt"), CharsetConverter::toUtf8(bookText)}};
    // A draft needs no `final/` folder; nothing more is made or copied.
    if (!final)
        return Status::success();

    QString made;
    if (Status status = FileSys::folderForWriting(folder, QStringLiteral("final"), made); !status)
        return status;
    // `final/highres` is made and filled only when the book has a `highres` folder.
    const bool hasHighres = QFileInfo(folder + QStringLiteral("highres")).isDir();
    if (hasHighres) {
        if (Status status =
                FileSys::folderForWriting(folder, QStringLiteral("final/highres"), made);
            !status)
            return status;
    }
    const QStringList names = FileSys::fileNames(folder);
    for (const QString &name : names) {
        // Only names beginning with "CP_" (case-sensitive) are copied into `final/`.
        if (!name.startsWith(QLatin1String("CP_")))
            continue;
        // A failed copy ends the save at once. Files copied before it stay in `final/`, and
        // neither book file is written.
        if (Status status = FileSys::copyFile(folder + name, folder + QStringLiteral("final/") + name,
                                              true, FileSys::Unchanged::Keep);
            !status)
            return status;
        // Not every "CP_" file has a full-size copy.
        const QString full = folder + QStringLiteral("highres/") + name;
        if (hasHighres && QFileInfo(full).isFile()) {
            if (Status status = FileSys::copyFile(full, folder + QStringLiteral("final/highres/") + name,
                                                  true, FileSys::Unchanged::Keep);
                !status)
                return status;
        }
    }
    return Status::success();
}

void clsLab::writePage(XmlDocument &doc, XmlElement pages, int page, const QString &copyright)
{
    XmlElement element = pages.appendElement(QStringLiteral("page"));

    QString html = textAt(m_pages.text, page);
    // The HTML line break, rule and no-break space are turned into XML-valid forms. "&nbsp;" is no
    // predefined XML entity, while "&#160;" is the same character.
    html.replace(QStringLiteral("<BR>"), QStringLiteral("<BR/>"));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral("&#160;"));
    html.replace(QStringLiteral("<HR>"), QStringLiteral("<HR/>"));
    // Every "[Empty]" in the text is removed, so a page marked empty gets an empty CDATA section.
    html.remove(kEmpty);
    XmlElement span =
        element.appendElement(QStringLiteral("text")).appendElement(QStringLiteral("span"));
    span.setAttribute(QStringLiteral("id"), QStringLiteral("pagetext"));
    // CDATA keeps the page's markup as text, so it needs no escaping.
    span.appendChild(doc.createCData(html));

    const QString pic = textAt(m_pages.pic, page);
    XmlElement picture = element.appendTextElement(QStringLiteral("picture"), pic);
    if (PictureFiles::isMediaDescriptor(pic)) {
        const SedEngine &sed = m_app->sed;
        // Provider and vid are cut out of the descriptor text: "{provider:'x',vid:'abc'}" gives
        // provider "x" and vid "abc".
        const QString provider = sed.apply(sed.apply(pic, QStringLiteral("s|^.*provider:'||")),
                                           QStringLiteral("s|',vid:.*$||"));
        const QString vid =
            sed.apply(sed.apply(pic, QStringLiteral("s|^.*vid:'||")), QStringLiteral("s|'.*$||"));
        picture.setAttribute(QStringLiteral("provider"), provider);
        picture.setAttribute(QStringLiteral("vid"), vid);
        // Size attributes are written only with a non-empty vid, and only from valid size items.
        if (!vid.isEmpty()) {
            // The page's own size items, not the ones in the descriptor; a
            // page without them gets no size.
            if (const QVariant *height = itemAt(m_pages.height, page); height && height->isValid())
                picture.setAttribute(QStringLiteral("height"), height->toString());
            if (const QVariant *width = itemAt(m_pages.width, page); width && width->isValid())
                picture.setAttribute(QStringLiteral("width"), width->toString());
        }
        // A picture name that is no file of the book folder is written as it
        // is, without a size: nothing outside the book is read for it.
    } else if (QString file; !pic.contains(QLatin1Char('{')) && pic != kEmpty && !pic.isEmpty() &&
                             PictureFiles::pageFile(labPath(), pic, file)) {
        const QString folder = labPath();
        // A picture whose size cannot be read has been reported; it gets 0.
        std::int16_t height = 0, width = 0;
        // Reads the size of the file that `pageFile` found in the book folder, not of the name as
        // written.
        m_app->VidDisplay.GetImageHeightAndWidth(file, height, width, reporter());
        picture.setAttribute(QStringLiteral("width"), QString::number(width));
        picture.setAttribute(QStringLiteral("height"), QString::number(height));
        picture.setAttribute(QStringLiteral("ldate"), m_app->VidDisplay.GetImageDate(file));
        // The "pagepic" id marks only pictures that are files of the book; media pages never carry
        // it.
        picture.setAttribute(QStringLiteral("id"), QStringLiteral("pagepic"));
        const QString full = folder + QStringLiteral("highres/") + pic;
        // A full-size copy under the same name in `highres/` adds its own size as `dwidth` and
        // `dheight`.
        if (QFileInfo(full).isFile()) {
            std::int16_t fullHeight = 0, fullWidth = 0;
            m_app->VidDisplay.GetImageHeightAndWidth(full, fullHeight, fullWidth, reporter());
            picture.setAttribute(QStringLiteral("dwidth"), QString::number(fullWidth));
            picture.setAttribute(QStringLiteral("dheight"), QString::number(fullHeight));
        }
    }

    QString title = textAt(PageTitles, page);
    // A page without a title, or with the empty marker, is written with the default title.
    if (title.isEmpty() || title == kEmpty)
        title = QStringLiteral("Quillframe Page");
    element.appendElement(QStringLiteral("title")).appendChild(doc.createCData(title));

    // The page's own copyright item is not written: every page carries the
    // book's copyright text.
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("author"), textAt(m_pages.author, page)},
        {QStringLiteral("picLabel"), textAt(m_pages.picLabel, page)},
        {QStringLiteral("keywords"), textAt(m_pages.keywords, page)},
        {QStringLiteral("sauthor"), textAt(m_pages.sauthor, page)},
        {QStringLiteral("cp"), copyright},
        {QStringLiteral("authoremail"), textAt(m_pages.authorEmail, page)},
    };
    // An empty value is written as "[Empty]", so none of these six fields is ever empty in the
    // file; `cp` becomes "[Empty]" when the key has no text.
    for (const auto &[name, value] : fields) {
        XmlElement field = element.appendTextElement(name, value);
        if (field.text().isEmpty())
            field.setText(kEmpty);
    }
}

Status clsLab::ReadLab()
{
    // Reporting is the only thing added here; the state changes are all in `readLabFile`.
    const Status status = readLabFile();
    if (!status)
        reporter().show(status.message(), Kind::Error);
    return status;
}

Status clsLab::readLabFile()
{
    // A change of the pages that a crash cut short is finished or undone
    // first, so that every page is read with its own pictures; one that can
    // be neither keeps the book from being read, and from being written.
    Status status = clsFileMoves::repair(labPath());
    const QString path = FileSys::resolveName(labPath(), QStringLiteral("qframe.xml"));
    // The file is read only after repair succeeded. Otherwise the pages could be read with
    // pictures still half moved.
    if (status)
        status = readBookFile(path);
    // Both a failed repair and a failed read record the path. From then on `mayReplaceBookFile`
    // refuses every save of this book.
    if (!status) {
        m_unreadableFile = path;
        // The first line is the language text for the key "3123", followed by the path and the
        // reason, separated by CRLF.
        return Status::failure(m_app->GetLangText(QStringLiteral("3123")) +
                               QStringLiteral("\r\n") + path + QStringLiteral("\r\n") +
                               status.message());
    }
    // A successful read, including one of a missing file, allows saves again.
    m_unreadableFile.clear();
    return status;
}

Status clsLab::readBookFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        // Recorded as known but absent. If the file appears later, `changedOnDisk` reports a
        // change and the author is asked before it is replaced.
        m_diskCopy = {true, path, false, {}};
        return Status::success();
    }
    // The digest is of the very bytes parsed, so a save can tell whether
    // the file still holds what this object was made from.
    QByteArray bytes;
    if (Status read = FileSys::readFile(path, bytes); !read)
        return read;
    XmlDocument doc;
    if (Status loaded = doc.loadBytes(bytes); !loaded)
        return loaded;
    // The whole object is copied, digest record and read-failure path included. `readBook` may
    // already have added pages or set fields when it fails.
    const clsLab before = *this;
    Status status = readBook(doc);
    if (!status) {
        *this = before;
        return status;
    }
    // Only a fully read file becomes the reference; after a failure the old record stays with the
    // restored object.
    m_diskCopy = {true, path, true, digestOf(bytes)};
    return status;
}

bool clsLab::changedOnDisk(QByteArray *unchangedBytes) const
{
    // Only the file this object read or wrote itself; a book moved to
    // another folder since is a new file to it.
    if (!m_diskCopy.known ||
        m_diskCopy.path != FileSys::resolveName(labPath(), QStringLiteral("qframe.xml")))
        return false;
    // A file that has gone holds nobody's changes: writing it loses nothing.
    if (!QFileInfo::exists(m_diskCopy.path))
        return false;
    // The file was absent when it was read but exists now, so somebody has made it.
    if (!m_diskCopy.exists)
        return true;
    QByteArray bytes;
    // A file that exists but cannot be read counts as changed, so the author is asked rather than
    // it being written over unseen.
    if (!FileSys::readFile(m_diskCopy.path, bytes))
        return true;
    if (digestOf(bytes) != m_diskCopy.digest)
        return true;
    // The bytes go out only when unchanged; they let a later write check that the file is still
    // the same and reuse the digest.
    if (unchangedBytes)
        *unchangedBytes = bytes;
    return false;
}

Status clsLab::readBook(const XmlDocument &doc)
{
    const QList<XmlElement> children = doc.root().childElements();
    for (const XmlElement &child : children) {
        const QString name = child.name();
        // title, category and subcategory come from the folder path.
        if (name == QLatin1String("keywords")) {
            // Keywords and description fill only empty fields: values set before the read win. All
            // other book fields are overwritten.
            if (bookKeywords.isEmpty())
                bookKeywords = child.text();
        } else if (name == QLatin1String("bookCopyright")) {
            BookCopyright = child.text();
        } else if (name == QLatin1String("bookCopyrightOwner")) {
            BookCopyrightOwner = child.text();
        } else if (name == QLatin1String("bookCopyrightYear")) {
            BookCopyrightYear = child.text();
        } else if (name == QLatin1String("bookAuthor")) {
            BookAuthor = child.text();
        } else if (name == QLatin1String("bookAuthorEmail")) {
            BookAuthorEmail = child.text();
        } else if (name == QLatin1String("soundFile")) {
            soundFileName = child.text();
        } else if (name == QLatin1String("slideSeconds")) {
            std::int16_t seconds = 0;
            // A `slideSeconds` that is no number, or is out of range, fails the whole read, which
            // `readBookFile` then undoes.
            if (!toInt16(child.text(), seconds))
                return Status::failure(
                    QStringLiteral("slideSeconds \"%1\" is no whole number of seconds.")
                        .arg(child.text()));
            // Stored as read; `displaySecs()` applies its below-3 rule when the value is next
            // asked for.
            m_displaySecs = seconds;
        } else if (name == QLatin1String("description")) {
            if (Description.isEmpty())
                Description = child.text();
        } else if (name == QLatin1String("pages") || name == QLatin1String("PAGES")) {
            if (Status status = readPages(child); !status)
                return status;
        }
    }
    return Status::success();
}

Status clsLab::readPages(const XmlElement &pages)
{
    const QList<XmlElement> pageElements = pages.childElements();
    for (const XmlElement &page : pageElements) {
        // Every page element moves one page on and adds a page past the end. Reading therefore
        // starts at `SlideIndex` + 1, and an element with no fields still makes a page.
        if (Status status = NextSlideNoSave(); !status)
            return status;
        const QList<XmlElement> fields = page.childElements();
        for (const XmlElement &field : fields) {
            const QString name = field.name();
            Status status;
            if (name == QLatin1String("text")) {
                status = setCurrentText(firstChildText(field));
            } else if (name == QLatin1String("picture")) {
                const auto attribute = [&field](const QString &attributeName) {
                    return field.hasAttribute(attributeName)
                               ? QVariant(field.attribute(attributeName))
                               : QVariant();
                };
                // Blanks become zeros, so the old name "pic 3.png" reads as "pic03.png", the
                // two-digit form the pictures use.
                status = setCurrentPic(field.text().replace(QLatin1Char(' '), QLatin1Char('0')));
                if (status)
                    status = setCurrentMediaHeight(attribute(QStringLiteral("height")));
                if (status)
                    status = setCurrentMediaWidth(attribute(QStringLiteral("width")));
            } else if (name == QLatin1String("title") || name == QLatin1String("TITLE")) {
                status = setCurrentTitle(field.text());
            } else if (name == QLatin1String("author") || name == QLatin1String("AUTHOR")) {
                status = setCurrentAuthor(field.text());
            } else if (name == QLatin1String("picLabel") || name == QLatin1String("pictureLabel")) {
                status = setCurrentPicLabel(field.text());
            } else if (name == QLatin1String("keywords")) {
                status = setCurrentKeywords(field.text());
            } else if (name == QLatin1String("sauthor") || name == QLatin1String("SAUTHOR")) {
                status = setCurrentSAuthor(field.text());
            } else if (name == QLatin1String("cp") || name == QLatin1String("CP")) {
                status = setCurrentCopyright(field.text());
            } else if (name == QLatin1String("authoremail") ||
                       name == QLatin1String("AUTHOREMAIL")) {
                status = setCurrentAuthorEmail(field.text());
            } else if (name == QLatin1String("TEXT")) {
                // Older books: the element's text, no span.
                status = setCurrentText(field.text());
            } else if (name == QLatin1String("PIC")) {
                status = setCurrentPic(field.text());
            }
            // The first setter that fails ends the read of every remaining page and field.
            if (!status)
                return status;
        }
    }
    return Status::success();
}

// ---- The older plain-text layout ---------------------------------------

Status clsLab::ReadLabXml(const QString &folder)
{
    QString content;
    if (Status status = CharsetConverter::readTextFile(
            FileSys::resolveName(folder, QStringLiteral("lab.xml")), content);
        !status)
        return status;
    // A snapshot, so that an unclosed block or a failed page move leaves the object as it was.
    const clsLab before = *this;
    const QStringList lines = CharsetConverter::splitLines(content);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only a line containing "<slide>" in any case starts a page; lines between blocks are
        // passed over.
        if (!lines.at(i).trimmed().contains(QLatin1String("<slide>"), Qt::CaseInsensitive))
            continue;
        QString note, pic;
        bool closed = false;
        // <author>, <email>, <revname> and <revemail> lines are passed over.
        for (++i; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            // The closing tag must be exactly "</slide>" after trimming; unlike the opening tag,
            // its case matters.
            if (line == QLatin1String("</slide>")) {
                closed = true;
                break;
            }
            // A later `note` or `pic` line in the block replaces an earlier one. A missing closing
            // tag has already been reported by `GetTagText` and gives no value.
            if (const QString value = GetTagText(line, QStringLiteral("note")); !value.isEmpty())
                note = value;
            if (const QString value = GetTagText(line, QStringLiteral("pic")); !value.isEmpty())
                pic = value;
        }
        // The lines ran out before "</slide>".
        if (!closed) {
            *this = before;
            const QString message = QStringLiteral("Unclosed item in Lab.xml");
            reporter().show(message, Kind::Error);
            return Status::failure(message);
        }
        if (Status status = NextSlideNoSave(); !status) {
            *this = before;
            return status;
        }
        // A block without a note or picture gets the empty marker instead.
        setCurrentText(note.isEmpty() ? kEmpty : note);
        setCurrentPic(pic.isEmpty() ? kEmpty : pic);
    }
    // Adds one empty page after the last one read; `bookFiles` leaves such a trailing page out of
    // the book.
    NextSlideNoSave();
    // The editor then opens on the first page.
    SlideIndex = 1;
    return Status::success();
}

QString clsLab::GetTagText(const QString &line, const QString &tag)
{
    // For the line "<note>Hello</note>" and the tag "note": start is 0, from is 6, the closing tag
    // is at 11, and the result is "Hello".
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const qsizetype start = line.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    const qsizetype end =
        line.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), from, Qt::CaseInsensitive);
    // Shown at once and returned as empty, exactly like a line without the tag; callers cannot
    // tell the two apart.
    if (end < 0) {
        reporter().show(QStringLiteral("Unclosed ") + tag + QStringLiteral(" tag in Lab.xml"),
                        Kind::Error);
        return {};
    }
    // Only the first pair of tags on the line counts.
    return line.mid(from, end - from);
}

Status clsLab::ReadLabTxt(const QString &folder)
{
    QString content;
    if (Status status = CharsetConverter::readTextFile(
            FileSys::resolveName(folder, QStringLiteral("lab.txt")), content);
        !status)
        return status;
    const clsLab before = *this;
    const QStringList lines = CharsetConverter::splitLines(content);
    for (QString line : lines) {
        // Only trailing blanks are chopped, so leading indentation stays. A line of blanks becomes
        // empty and is passed over.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (Status status = NextSlideNoSave(); !status) {
            *this = before;
            return status;
        }
        setCurrentText(line);
        // The old layout wrote the number with a leading blank.
        setCurrentPic(QStringLiteral("pic ") + QString::number(SlideIndex) +
                      QStringLiteral(".png"));
    }
    // Adds one empty page after the last one, as `ReadLabXml` does; `SlideIndex` is left on that
    // page.
    NextSlideNoSave();
    return Status::success();
}

Status clsLab::WriteLabXml(const QString &folder)
{
    QStringList lines{QStringLiteral("<?xml version='1.0'?>"), QStringLiteral("<xml>")};
    // A book of any other format gets only the XML declaration and the empty `xml` wrapper.
    if (CurrentFormat == QLatin1String("Lab")) {
        const auto hasValue = [](const QString &value) {
            return !value.isEmpty() && value != kEmpty;
        };
        // The loop stops before the last item of the text list, matching the trailing empty page
        // that the readers add: with four items, pages 1 to 3 are written.
        for (int page = 1; page < m_pages.text.size(); ++page) {
            lines << QStringLiteral("<slide>");
            // An empty text or picture, or the empty marker, leaves its line out, and the block
            // may be empty.
            if (const QString text = textAt(m_pages.text, page); hasValue(text))
                lines << QStringLiteral("  <note>") + text + QStringLiteral("</note>");
            if (const QString pic = textAt(m_pages.pic, page); hasValue(pic))
                lines << QStringLiteral("  <pic>") + pic + QStringLiteral("</pic>");
            lines << QStringLiteral("</slide>");
        }
    }
    lines << QStringLiteral("</xml>");
    // Lines are joined with CRLF, and the file ends with one as well.
    return CharsetConverter::writeUtf8File(FileSys::join(folder, QStringLiteral("lab.xml")),
                                           lines.join(QStringLiteral("\r\n")) +
                                               QStringLiteral("\r\n"));
}

QString clsLab::ExtractBodyText(QString &s)
{
    const QString given = s;
    const qsizetype open = s.indexOf(QLatin1String("<BODY>"), 0, Qt::CaseInsensitive);
    // Without "<BODY>", `s` stays unchanged and is returned untrimmed.
    if (open < 0)
        return s;
    // 6 is the length of "<BODY>", so `from` is the first character after the opening tag.
    const qsizetype from = open + 6;
    const qsizetype close = s.indexOf(QLatin1String("</BODY>"), from, Qt::CaseInsensitive);
    // Without a closing tag, `s` becomes everything after "<BODY>", but the whole text as given is
    // returned.
    if (close < 0) {
        s = s.mid(from);
        return given;
    }
    // With both tags, `s` keeps the untrimmed inside and the trimmed inside is returned: "<body>
    // Hi </body>" leaves " Hi " and returns "Hi".
    s = s.mid(from, close - from);
    return s.trimmed();
}

} // namespace qfm
