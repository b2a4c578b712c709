#include "book/clsLab.h"

#include "book/IShelfOptions.h"
#include "book/clsLabInternal.h"
#include "core/AppState.h"
#include "platform/fs/FileSys.h"

namespace qfm {

using namespace labinternal;

namespace {

// The components of a book folder path without a last component "final",
// which `final` reports. A book folder lies four levels below its shelf and
// its final copy five levels below, in the book's folder "final"; so a book
// may itself be called "final". When `shelf` does not hold the path (a
// caller that knows no shelf), a last component "final" is taken as the
// final copy.
Status splitBookFolder(const QString &path, const QString &shelf, bool shelfRequired,
                       QStringList &parts, bool &final)
{
    parts = FileSys::components(path);
    const QStringList shelfParts = FileSys::components(shelf);
    const bool onShelf = !shelfParts.isEmpty() && parts.size() > shelfParts.size() &&
                         parts.mid(0, shelfParts.size()) == shelfParts &&
                         path.startsWith(QLatin1Char('/')) == shelf.startsWith(QLatin1Char('/'));
    if (!onShelf && shelfRequired)
        return Status::failure(
            QStringLiteral("\"%1\" is no book four folder levels below its bookshelf.").arg(path));
    const qsizetype depth = onShelf ? parts.size() - shelfParts.size() : 5;
    final = depth == 5 && !parts.isEmpty() && parts.last() == QLatin1String("final");
    if (final)
        parts.removeLast();
    if (onShelf ? depth != 4 && !final : parts.size() < 4)
        return Status::failure(
            QStringLiteral(
                "\"%1\" is no book folder: it needs type, category, format and book name.")
                .arg(path));
    return Status::success();
}

// The path without its last component "final" (and the separators before it).
QString withoutFinal(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path.chop(int(qstrlen("final")));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

// ---- Folder fields -----------------------------------------------------

void clsLab::setFolderFields(const QStringList &parts)
{
    const qsizetype n = parts.size();
    LabType = parts.at(n - 4);
    LabCategory = parts.at(n - 3);
    CurrentFormat =
        parts.at(n - 2) == QLatin1String("Books") ? QStringLiteral("Book") : QStringLiteral("Lab");
    LabName = parts.at(n - 1);
}

Status clsLab::SetLabelsByTag(QString &p, const QString &topP)
{
    QStringList parts;
    bool final = false;
    if (Status status = splitBookFolder(p, topP, false, parts, final); !status) {
        reporter().show(QStringLiteral("SetLabelsByTag Error: ") + status.message(), Kind::Error);
        return status;
    }
    if (final) {
        Version = QStringLiteral("final");
        p = withoutFinal(p);
    }
    QString top = p.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString &part : parts.mid(0, parts.size() - 4))
        top += part + QLatin1Char('/');
    TopDir = top;
    setFolderFields(parts);
    bookshelfPath.clear();
    return Status::success();
}

Status clsLab::SetLabels(const BookTreeNode &node)
{
    Status status = setLabels(node);
    if (!status)
        reporter().show(QStringLiteral("SetLabels Error: (Folder structure incorrect?) ") +
                            status.message(),
                        Kind::Error);
    return status;
}

Status clsLab::setLabels(const BookTreeNode &node)
{
    QStringList parts;
    bool final = false;
    if (Status status = splitBookFolder(node.tag, node.shelfTag, true, parts, final); !status)
        return Status::failure(
            QStringLiteral("\"%1\" is no book four folder levels below its bookshelf.")
                .arg(node.text.isEmpty() ? node.tag : node.text));
    QString shelf = node.shelfTag;
    if (!shelf.endsWith(QLatin1Char('/')))
        shelf += QLatin1Char('/');
    // Every command on a book starts here: one whose folder leads out of
    // the shelf is no book of it.
    if (Status inside = FileSys::bookFolderInShelf(node.tag, shelf); !inside)
        return inside;

    std::int16_t thumbnailHeight = 0, maxWidth = 0, maxHeight = 0;
    if (Status status = readShelfNumber(shelf, QStringLiteral("thumbnailHeight"), thumbnailHeight);
        !status)
        return status;
    if (Status status = readShelfNumber(shelf, QStringLiteral("maxImageWidth"), maxWidth); !status)
        return status;
    if (Status status = readShelfNumber(shelf, QStringLiteral("maxImageHeight"), maxHeight);
        !status)
        return status;

    if (final)
        Version = QStringLiteral("final");
    TopDir = shelf;
    setFolderFields(parts);

    clsVidDisplay &vid = m_app->VidDisplay;
    vid.setThumbnailHeight(thumbnailHeight);
    vid.maxWidth = maxWidth;
    vid.maxHeight = maxHeight;

    Settings &settings = m_app->settings;
    if (settings.maxWidth < 100)
        settings.maxWidth = 640;
    if (settings.maxHeight < 100)
        settings.maxHeight = 640;
    if (settings.thumbnailHeight < 40)
        settings.thumbnailHeight = 300;
    if (vid.maxWidth < 100)
        vid.maxWidth = settings.maxWidth;
    if (vid.maxHeight < 100)
        vid.maxHeight = settings.maxHeight;
    // The getter already answers 300 for a small stored value, so the
    // setting is the floor only in name.
    if (vid.thumbnailHeight() < 10)
        vid.setThumbnailHeight(settings.thumbnailHeight);
    return Status::success();
}

Status clsLab::readShelfNumber(const QString &folder, const QString &key, std::int16_t &value) const
{
    const QString text = m_shelfOptions ? m_shelfOptions->GetShelfOption(folder, key) : QString();
    if (Status status = IShelfOptions::toInteger(text, value); !status)
        return Status::failure(
            QStringLiteral("The shelf option %1: %2").arg(key, status.message()));
    return Status::success();
}

} // namespace qfm
