#pragma once

#include "book/BookTreeNode.h"
#include "book/PictureSteps.h"
#include "platform/base/Status.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace qfm {

struct AppState;
class IShelfOptions;
class MessageReporter;
class clsFileMoves;
class XmlDocument;
class XmlElement;

/// One book in memory: where it lies on its shelf, its book-level fields,
/// the defaults new pages take, and its pages as eleven parallel lists
/// addressed through the current page number `SlideIndex` (1-based). It
/// writes and reads the book's files (`qframe.xml`, `qframe.txt`), inserts
/// and deletes pages together with their picture files, fills its folder
/// fields from a book folder, and reworks the book's pictures.
///
/// "[Empty]" is the empty marker: a page field that holds it has no value.
/// Operations that can fail return a `Status`; those that the program
/// defines with a message box of their own show it through the reporter of
/// the `AppState` as well. A failed read, insertion, deletion or labelling
/// leaves the object (and the picture files) as they were.
class clsLab {
public:
    /// `shelfOptions` answers the shelf option look-ups of `SetLabels` and
    /// the picture work; without it every option reads as missing.
    explicit clsLab(AppState &app, const IShelfOptions *shelfOptions = nullptr);

    // Where the book lies: TopDir / LabType / LabCategory / CurrentFormat+"s" / LabName.
    QString TopDir;        ///< the shelf folder, ending with "/" (or empty)
    QString LabType;       ///< first folder level below the shelf
    QString LabCategory;   ///< second folder level
    QString CurrentFormat; ///< "Book" or "Lab"
    QString LabName;       ///< the book's folder name
    QString Version;       ///< "final" (exactly) for a final book; anything else is a draft
    QString bookshelfPath;
    QString bookshelfName;

    // Book-level fields.
    QString BookAuthor;
    QString BookAuthorEmail;
    QString BookCopyright; ///< a key of the copyright texts; its text goes on every page
    QString BookCopyrightYear;
    QString BookCopyrightOwner;
    QString Description;
    QString bookKeywords;
    QString soundFileName;
    QString Reviewer;
    QString ReviewerEmail;
    bool AutoShoot = false;

    // Defaults for pages.
    QString DefaultAuthor;
    QString DefaultEmail;
    QString DefaultCopyright;
    QString DefaultMediaWidth;  ///< width item of every page added
    QString DefaultMediaHeight; ///< height item of every page added

    /// The current page, from 1; 0 before the first move.
    std::int16_t SlideIndex = 0;
    /// The page titles: item n - 1 is the title of page n.
    QStringList PageTitles;

    /// Seconds per page in a slide show. Reading turns a stored value below
    /// 3 into 7 (and keeps the 7).
    std::int16_t displaySecs();
    void setDisplaySecs(std::int16_t seconds) { m_displaySecs = seconds; }

    /// Counts the pages (page texts) and holds that count for the page
    /// setters, which append rather than insert on the held last page.
    std::int16_t MaxCount();
    void setMaxCount(std::int16_t count) { m_heldCount = count; }

    /// The book folder: TopDir + LabType + "/" + LabCategory + "/" +
    /// CurrentFormat + "s/" + LabName + "/".
    QString labPath() const;

    // The current page's fields. A getter given `ok` sets it to false when
    // the page has no such item (the result is then empty). A setter
    // replaces the item of the current page and fails, changing nothing,
    // when `SlideIndex` lies outside its list.

    QString CurrentText(bool *ok = nullptr) const;
    Status setCurrentText(const QString &text);
    /// A picture file name, a page media descriptor or "[Empty]"; empty
    /// when the current page has none.
    QString CurrentPic() const;
    Status setCurrentPic(const QString &pic);
    /// The media width item; an empty text reads as `DefaultMediaWidth`.
    /// Null (invalid) when the page has none, or when read from a picture
    /// element without the attribute.
    QVariant CurrentMediaWidth() const;
    Status setCurrentMediaWidth(const QVariant &width);
    QVariant CurrentMediaHeight() const;
    Status setCurrentMediaHeight(const QVariant &height);
    /// "[Empty]" past the end of the author list, where one "[Empty]" item
    /// is appended; an empty text before page 1.
    QString CurrentAuthor();
    Status setCurrentAuthor(const QString &author);
    /// The second author (who made the picture); "[Empty]" past the end.
    QString CurrentSAuthor(bool *ok = nullptr) const;
    Status setCurrentSAuthor(const QString &author);
    /// "[Empty]" past the end of the list, where one "[Empty]" item is appended.
    QString CurrentKeywords(bool *ok = nullptr);
    Status setCurrentKeywords(const QString &keywords);
    /// The picture label; "[Empty]" past the end, where one is appended.
    QString currentPicLabel(bool *ok = nullptr);
    Status setCurrentPicLabel(const QString &label);
    QString CurrentCopyright(bool *ok = nullptr) const;
    Status setCurrentCopyright(const QString &copyright);
    QString CurrentAuthorEmail(bool *ok = nullptr) const;
    Status setCurrentAuthorEmail(const QString &email);
    QString CurrentTitle(bool *ok = nullptr) const;
    Status setCurrentTitle(const QString &title);

    // Navigation.

    /// One page back; nothing on page 1.
    void PrevSlide();
    /// Goes to page `index` (nothing below 1); past the end one page is added.
    void GoToSlide(std::int16_t index);
    /// One page on; past the end one page is added. Fails, changing
    /// nothing, when the page number would overflow.
    Status NextSlideNoSave();
    /// As `NextSlideNoSave`; every fourth page added this way writes the
    /// book. A failed autosave has shown its message; the page is added
    /// all the same and the failure is returned.
    Status NextSlide();

    // The book's files.

    /// Writes `qframe.txt` and `qframe.xml` (`final/qframe.xml` for a
    /// final book, with the "CP_" files copied into `final/`) into the book
    /// folder. Each file is replaced atomically. A failure shows
    /// "LabtoXMLFile Error: " with its description and the path.
    ///
    /// A book whose file could not be read is never written: its pages are
    /// not in this object, so writing would replace them with nothing. When
    /// the book file changed on disk since this object read or wrote it
    /// (another program or window, another instance, a sync tool), the
    /// author is asked before it is replaced; No writes nothing and fails
    /// without a further message. A final book's `final/qframe.xml` is not
    /// watched: it is written from the draft every time.
    ///
    /// Before it writes, a page change that a crash cut short is settled and
    /// the leftovers of ended writers are removed (`clsFileMoves::repair`).
    Status LabToXMLFile();

    /// The book's files as `LabToXMLFile` writes them, made and checked as
    /// it checks them (a failure shown as it shows it), but not yet
    /// written: a caller that may still drop the book writes them only once
    /// it keeps it (`writeBookFiles`).
    struct BookFiles {
        /// Paths relative to the book folder, the book file first.
        QList<QPair<QString, QByteArray>> files;
        /// The book file as it was found unchanged, or null.
        QByteArray onDisk;
    };
    Status prepareBookFiles(BookFiles &prepared);
    /// Writes what `prepareBookFiles` made, as one step; a failure is shown
    /// as `LabToXMLFile` shows it. A book file found unchanged then and
    /// changed since is not written over.
    Status writeBookFiles(const BookFiles &prepared);
    /// Reads the book folder's `qframe.xml` into this object, page by page
    /// from page `SlideIndex` + 1. A missing file reads nothing. A file that
    /// does not load, or holds a value that is not what it should be (a
    /// `slideSeconds` that is no number), shows message "3123" with the
    /// file's path and the reason; any failure leaves the object as it was
    /// and keeps `LabToXMLFile` from writing over that file. Before it
    /// reads, a page change that a crash cut short is settled and the
    /// leftovers of ended writers are removed (`clsFileMoves::repair`); a
    /// change that can be neither finished nor undone fails the read.
    Status ReadLab();
    /// As `ReadLab`, without the message: the failure's text names the file
    /// and the reason, for callers that report it in their own words.
    Status readLabFile();
    /// True when the last read of the book file failed (nothing will be
    /// written over it).
    bool bookFileUnreadable() const { return !m_unreadableFile.isEmpty(); }
    /// A folder name without its sort prefix (a letter or one of the signs
    /// from "A" to "z", a digit and a blank): "A1 Getting started" gives
    /// "Getting started". Changes `s` to the result too.
    static QString StripOrderPrefix(QString &s);

    // Pages and their pictures. Pictures are named "pic" + two-digit page
    // number + ".png" or ".jpg" in the book folder, `highres/` and
    // `thumbnails/`; insertion and deletion renumber them in all three and
    // delete the generated pages (slide*.htm, lab*.htm). Either the whole
    // change stands (saved) or the book and its files stay as they were;
    // after a crash in the middle, the next read or write of the book
    // finishes or undoes it (`clsFileMoves`).

    /// Inserts an empty page before the current one, which `SlideIndex`
    /// then names. The new page takes author, picture label, keywords,
    /// second author, copyright and e-mail from the current page. Failures
    /// are returned only (the page editor reports them).
    Status InsertSlide();
    /// Removes the current page and its pictures when the book has at least
    /// two pages. Failures show "DeleteSlide Error: " and are returned.
    Status DeleteSlide();
    /// Empties the current page's picture and deletes its ".png" files
    /// (".jpg" files stay). The book is not saved. No message.
    Status DeleteSnapshot();

    // Folder fields.

    /// Fills the folder fields from a book folder path: the last four
    /// components are type, category, format folder and name, the rest is
    /// the shelf. `topP` is the shelf folder: a path five levels below it
    /// whose last component is "final" names the book's final copy
    /// (`Version` becomes "final" and that component is cut off `p`), while
    /// a book four levels below it may be called "final". A `topP` that
    /// does not hold `p` leaves the path alone to decide: a last component
    /// "final" is then the final copy. `Version` is never cleared. A path
    /// that names no book shows "SetLabelsByTag Error: " and changes
    /// nothing.
    Status SetLabelsByTag(QString &p, const QString &topP);
    /// As `SetLabelsByTag` for the selected tree node, with the shelf
    /// folder taken from its shelf node; then loads the shelf's picture
    /// limits into the capture settings, with the program settings as
    /// floors. A node that is no book four levels below its shelf, or an
    /// option that is no number, shows "SetLabels Error: (Folder structure
    /// incorrect?) " and changes nothing.
    Status SetLabels(const BookTreeNode &node);

    // Picture maintenance (outside the page editor).

    // Each goes on between its pictures as `steps` says; stopped there, it
    // succeeds with the pictures done so far.

    /// Rebuilds the page pictures and thumbnails from the full-size copies
    /// in `highres/` (or from the page pictures when there is none), within
    /// the shelf's limits `maxImageWidth`, `maxHRWidth`, `thumbnailHeight`.
    Status regenResizePics(const PictureSteps &steps = {});
    /// Puts the full-size JPEG copies back over the page pictures and fits
    /// them to the capture settings' limits. Failures show "Remove Label
    /// Error: " with the picture's path.
    Status stripLabelsFromPics(const PictureSteps &steps = {});
    /// Saves every JPEG page picture again with the capture settings' JPEG
    /// quality.
    Status recompress(const PictureSteps &steps = {});

    // The older plain-text book layout (lab.xml, lab.txt), for importing
    // old books.

    /// Reads folder + "lab.xml": one page per <slide> block, its text from
    /// <note> and its picture from <pic>.
    Status ReadLabXml(const QString &folder);
    /// The text between <tag> and </tag> on one line (tags in any case);
    /// empty without the opening tag, and reported without the closing one.
    QString GetTagText(const QString &line, const QString &tag);
    /// Reads folder + "lab.txt": every non-blank line becomes a page.
    Status ReadLabTxt(const QString &folder);
    /// Writes folder + "lab.xml" (pages only for a book of format "Lab").
    Status WriteLabXml(const QString &folder);
    /// The text between <BODY> and </BODY> (any case), trimmed; cuts `s`
    /// to that text (untrimmed). See the definition for the partial cases.
    static QString ExtractBodyText(QString &s);

private:
    struct Pages {
        QStringList text;
        QStringList pic;
        QStringList author;
        QStringList sauthor;
        QStringList keywords;
        QStringList picLabel;
        QStringList cp;
        QStringList authorEmail;
        QList<QVariant> width;
        QList<QVariant> height;
    };

    /// What the book file looked like when this object last read or wrote
    /// it, to notice a change made behind its back.
    struct DiskCopy {
        bool known = false;
        QString path;
        bool exists = false;
        QByteArray digest;
    };

    MessageReporter &reporter() const;
    void addPageAtEnd();
    Status readBookFile(const QString &path);
    /// Whether the book file changed since this object last read or wrote
    /// it. When it did not and its bytes were read for the answer, they are
    /// put in `bytes`.
    bool changedOnDisk(QByteArray *bytes = nullptr) const;
    Status AutoSaveTick();
    Status mayReplaceBookFile(QByteArray *unchangedBytes = nullptr);
    Status writePreparedFiles(const BookFiles &prepared);
    Status changedElsewhere() const;
    Status saveFailed(const Status &status);
    Status bookFiles(QList<QPair<QString, QByteArray>> &files);
    /// `before`: the book file's bytes as `changedOnDisk` found them
    /// unchanged, or null.
    void noteBookFilesWritten(const QList<QPair<QString, QByteArray>> &files,
                              const QByteArray &before = {});
    Status saveWithMoves(clsFileMoves &moves);
    void writePage(XmlDocument &doc, XmlElement pages, int page, const QString &copyright);
    Status readBook(const XmlDocument &doc);
    Status readPages(const XmlElement &pages);
    Status readShelfNumber(const QString &folder, const QString &key, std::int16_t &value) const;
    void setFolderFields(const QStringList &parts);
    Status insertSlide();
    Status deleteSlide();
    Status setLabels(const BookTreeNode &node);
    Status regenerate(const PictureSteps &steps);
    Status stripLabels(QString &current, const PictureSteps &steps);

    template <typename T> Status setItem(QList<T> &list, const T &value);
    QString growingItem(QStringList &list, bool *ok);

    AppState *m_app;
    const IShelfOptions *m_shelfOptions;
    Pages m_pages;
    std::int16_t m_displaySecs = 0;
    std::int16_t m_heldCount = 0;
    std::int16_t m_autoSaveCount = 0;
    DiskCopy m_diskCopy;
    QString m_unreadableFile;
};

} // namespace qfm
