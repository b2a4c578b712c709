#include "book/clsLab.h"

#include "book/clsFileMoves.h"
#include "book/clsLabInternal.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "platform/fs/FileSys.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qfm {

using namespace labinternal;

namespace {

// The folders that hold a copy of each page picture, relative to the book
// folder, in the order in which they are renumbered.
const QString kPictureFolders[] = {QString(), QStringLiteral("highres/"),
                                   QStringLiteral("thumbnails/")};

// Page moves rename pictures inside the picture folders: through a linked
// one they would rename files somewhere else.
Status checkPictureFolders(const QString &folder)
{
    for (const QString &sub : kPictureFolders) {
        QString path;
        if (sub.isEmpty())
            continue;
        if (Status status = FileSys::folderForWriting(folder, sub, path, FileSys::Missing::Leave);
            !status)
            return status;
    }
    return Status::success();
}

QString pictureName(int page, const QString &extension)
{
    return QStringLiteral("pic") + PadTwoDigits(page) + extension;
}

// A picture entry that renumbering rewrites. A media descriptor is never
// one, even when its provider or video id happens to contain "pic".
bool isPictureEntry(const QString &pic)
{
    return pic.contains(QLatin1String("pic")) && !pic.contains(QLatin1Char('{'));
}

// Plans moving page `from`'s picture of one folder to page `to`'s name,
// keeping its extension (".png" first, else ".jpg"). A page without a
// picture there is skipped. With `clearTarget` a file in the way is
// removed first.
Status renamePicture(clsFileMoves &moves, const QString &sub, int from, int to, bool clearTarget)
{
    QString extension = QStringLiteral(".png");
    QString source = sub + pictureName(from, extension);
    if (!moves.exists(source)) {
        extension = QStringLiteral(".jpg");
        source = sub + pictureName(from, extension);
        if (!moves.exists(source))
            return Status::success();
    }
    const QString target = sub + pictureName(to, extension);
    if (clearTarget && moves.exists(target)) {
        if (Status status = moves.remove(target); !status)
            return status;
    }
    return moves.move(source, target);
}

// Generated pages carry page numbers, so they go when the numbering
// changes; publishing the book writes them again.
Status removeGeneratedPages(clsFileMoves &moves, const QString &folder)
{
    for (const QString &pattern : {QStringLiteral("slide*.htm"), QStringLiteral("lab*.htm")}) {
        const QStringList names = FileSys::fileNames(folder, {pattern});
        for (const QString &name : names) {
            if (Status status = moves.remove(name); !status)
                return status;
        }
    }
    return Status::success();
}

} // namespace

// ---- Page insertion and deletion ---------------------------------------

Status clsLab::InsertSlide()
{
    const clsLab before = *this;
    Status status = insertSlide();
    if (!status)
        *this = before;
    return status;
}

Status clsLab::insertSlide()
{
    const int at = SlideIndex;
    const int count = int(m_pages.text.size());
    if (at < 1 || at > count)
        return Status::failure(
            QStringLiteral("There is no page %1 to insert a page before; the book has %2.")
                .arg(at)
                .arg(count));
    if (count >= kMaxPage)
        return Status::failure(QStringLiteral("A book holds at most %1 pages.").arg(kMaxPage));

    // The new page keeps the current page's people, words and rights.
    const QString author = CurrentAuthor();
    const QString picLabel = currentPicLabel();
    const QString keywords = CurrentKeywords();
    const QString sauthor = CurrentSAuthor();
    const QString copyright = CurrentCopyright();
    const QString email = CurrentAuthorEmail();
    const auto insert = [at](auto &list, const auto &value) {
        list.insert(std::min<qsizetype>(at - 1, list.size()), value);
    };
    insert(m_pages.text, kEmpty);
    insert(m_pages.pic, kEmpty);
    insert(m_pages.author, author);
    insert(m_pages.picLabel, picLabel);
    insert(m_pages.keywords, keywords);
    insert(m_pages.sauthor, sauthor);
    insert(m_pages.cp, copyright);
    insert(m_pages.authorEmail, email);
    insert(PageTitles, kEmpty);
    insert(m_pages.width, QVariant(DefaultMediaWidth));
    insert(m_pages.height, QVariant(DefaultMediaHeight));

    const QString folder = labPath();
    if (Status status = checkPictureFolders(folder); !status)
        return status;
    if (Status status = clsFileMoves::repair(folder); !status)
        return status;
    // The whole step is planned before any file moves.
    clsFileMoves moves(folder);
    // From the last page down, so that no picture is moved onto one that
    // has not moved yet.
    for (const QString &sub : kPictureFolders) {
        for (int page = count; page >= at; --page) {
            if (Status status = renamePicture(moves, sub, page, page + 1, true); !status)
                return status;
        }
    }
    m_heldCount = std::int16_t(count + 1);

    // The entry names the extension; no file is looked up.
    for (int page = at; page <= m_pages.pic.size(); ++page) {
        QString &entry = m_pages.pic[page - 1];
        if (isPictureEntry(entry))
            entry =
                pictureName(page, entry.contains(QLatin1String(".jpg")) ? QStringLiteral(".jpg")
                                                                        : QStringLiteral(".png"));
    }
    if (Status status = removeGeneratedPages(moves, folder); !status)
        return status;
    if (Status status = saveWithMoves(moves); !status)
        return status;
    MaxCount();
    return Status::success();
}

Status clsLab::DeleteSlide()
{
    if (m_pages.text.size() < 2)
        return Status::success();
    const clsLab before = *this;
    Status status = deleteSlide();
    if (!status) {
        *this = before;
        reporter().show(QStringLiteral("DeleteSlide Error: ") + status.message(), Kind::Error);
    }
    return status;
}

Status clsLab::deleteSlide()
{
    const int at = SlideIndex;
    const int count = int(m_pages.text.size());
    const qsizetype sizes[] = {
        m_pages.text.size(),     m_pages.pic.size(),         m_pages.author.size(),
        m_pages.picLabel.size(), m_pages.keywords.size(),    m_pages.sauthor.size(),
        m_pages.cp.size(),       m_pages.authorEmail.size(), PageTitles.size(),
        m_pages.width.size(),    m_pages.height.size()};
    for (const qsizetype size : sizes) {
        if (at < 1 || at > size)
            return noSuchPage(at, size);
    }
    m_pages.text.removeAt(at - 1);
    m_pages.pic.removeAt(at - 1);
    m_pages.author.removeAt(at - 1);
    m_pages.picLabel.removeAt(at - 1);
    m_pages.keywords.removeAt(at - 1);
    m_pages.sauthor.removeAt(at - 1);
    m_pages.cp.removeAt(at - 1);
    m_pages.authorEmail.removeAt(at - 1);
    PageTitles.removeAt(at - 1);
    m_pages.width.removeAt(at - 1);
    m_pages.height.removeAt(at - 1);

    const QString folder = labPath();
    if (Status status = checkPictureFolders(folder); !status)
        return status;
    if (Status status = clsFileMoves::repair(folder); !status)
        return status;
    // The whole step is planned before any file moves: a name still taken
    // (a second picture of a page under the other extension) refuses the
    // deletion before anything has changed, rather than being overwritten.
    clsFileMoves moves(folder);
    for (const QString &sub : kPictureFolders) {
        for (const QString &extension : {QStringLiteral(".png"), QStringLiteral(".jpg")}) {
            const QString path = sub + pictureName(at, extension);
            if (!moves.exists(path))
                continue;
            if (Status status = moves.remove(path); !status)
                return status;
        }
    }
    for (const QString &sub : kPictureFolders) {
        for (int page = at + 1; page <= count; ++page) {
            if (Status status = renamePicture(moves, sub, page, page - 1, false); !status)
                return status;
        }
    }
    m_heldCount = std::int16_t(count - 1);

    // The entries name the files as they will be once the pictures moved.
    for (int page = at; page <= m_pages.pic.size(); ++page) {
        QString &entry = m_pages.pic[page - 1];
        if (!isPictureEntry(entry))
            continue;
        const QString png = pictureName(page, QStringLiteral(".png"));
        if (moves.exists(png)) {
            entry = png;
            continue;
        }
        entry = pictureName(page, QStringLiteral(".jpg"));
        if (!moves.exists(entry))
            reporter().show(QStringLiteral("Bad pic file name at index: ") + QString::number(page),
                            Kind::Warning);
    }
    if (Status status = removeGeneratedPages(moves, folder); !status)
        return status;
    if (Status status = saveWithMoves(moves); !status)
        return status;

    const int pages = int(m_pages.text.size());
    SlideIndex = std::int16_t(std::max(1, at < pages ? at : at - 1));
    return Status::success();
}

Status clsLab::DeleteSnapshot()
{
    const int at = SlideIndex;
    if (at < 1 || at > m_pages.pic.size())
        return noSuchPage(at, m_pages.pic.size());
    m_pages.pic[at - 1] = kEmpty;
    const QString folder = labPath();
    for (const QString &sub : kPictureFolders) {
        const QString path = folder + sub + pictureName(at, QStringLiteral(".png"));
        if (FileSys::entryExists(path) && !QFile::remove(path))
            return Status::failure(
                QStringLiteral("The picture %1 could not be deleted.").arg(path));
    }
    return Status::success();
}

} // namespace qfm
