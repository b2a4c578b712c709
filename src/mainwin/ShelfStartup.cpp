/*
 * Helpers for setting up the default bookshelves: finding the system folders, dropping unusable
 * list entries, renaming old format folders, preparing a default shelf on disk and building the
 * start page address. They keep no state of their own; each works only on its arguments and the
 * AppState it is given.
 */
#include "mainwin/ShelfStartup.h"

#include "platform/base/WebAddress.h"
#include "platform/fs/FileSys.h"
#include "publish/CopyTemplateFiles.h"
#include "publish/ShelfOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qfm {

QString getSpecialFolderPath(SpecialFolder folder)
{
    const auto location = folder == SpecialFolder::CommonAppData
                              ? QStandardPaths::GenericDataLocation
                              : QStandardPaths::DocumentsLocation;
    QString path = QStandardPaths::writableLocation(location);
    // Trailing slashes are chopped, but a lone "/" stays as it is.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void PruneShelves(clsHash &shelves)
{
    // The loop walks backwards, so removing an entry does not shift the indices still to be
    // visited; e.g. a value "C:" of 2 characters is removed.
    for (int i = shelves.count() - 1; i >= 0; --i)
        if (shelves.valueAt(i).size() < 4)
            shelves.remove(shelves.keyAt(i));
}

void RenameTutorialsFolders(const QString &folder, int formatDepth)
{
    // Addresses containing "http:" are refused as well, even when isWebAddress does not match
    // them.
    if (folder.isEmpty() || isWebAddress(folder) || folder.contains(QLatin1String("http:")))
        return;
    if (FileSys::lastComponent(folder).startsWith(QLatin1Char('_')))
        return;
    const QStringList children = FileSys::subfolderNames(folder);
    // At depth 1 the folder holds the format folders: "Tutorials" becomes "Books" only when no
    // "Books" stands beside it, and a failed rename goes unreported.
    if (formatDepth <= 1) {
        if (children.contains(QLatin1String("Tutorials")) && !children.contains(QLatin1String("Books")))
            QDir(folder).rename(QStringLiteral("Tutorials"), QStringLiteral("Books"));
        return;
    }
    // Each step down uses one less depth; with the default 3, shelf, type and category are passed
    // through and the rename happens inside each category.
    for (const QString &child : children)
        if (!child.startsWith(QLatin1Char('_')) &&
            !QFileInfo(FileSys::join(folder, child)).isSymLink())
            RenameTutorialsFolders(FileSys::join(folder, child), formatDepth - 1);
}

Status prepareDefaultShelf(AppState &app, const QString &folder, const QString &shelfName,
                           const QString &description)
{
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("The folder %1 could not be created.").arg(folder));
    // Looked at before the templates come: a template may ship an options
    // file, and its copy holds neither this shelf's name nor the program's
    // picture limits.
    const bool hadOptions =
        FileSys::existsIgnoringCase(FileSys::join(folder, shelfOptionsFileName()));
    if (const Status copied = CopyTemplateFiles(app, folder); !copied)
        return copied;
    if (hadOptions)
        return Status::success();
    const QString copiedOptions = FileSys::resolveName(folder, shelfOptionsFileName());
    // The options file copied from the template is deleted before the shelf's own is written; if
    // it cannot be deleted, the shelf is left as copied.
    if (QFileInfo::exists(copiedOptions) && !QFile::remove(copiedOptions))
        return Status::failure(
            QStringLiteral("The template's options file %1 could not be replaced.")
                .arg(copiedOptions));
    ShelfOptionFields fields;
    fields.bookshelfName = shelfName;
    fields.description = description;
    fields.maxImageWidth = app.settings.maxWidth;
    fields.maxImageHeight = app.settings.maxHeight;
    fields.thumbnailHeight = app.settings.thumbnailHeight;
    fields.maxHRWidth = app.settings.maxHRWidth;
    // Compression is written as 2 whatever the settings hold; the other limits come from the
    // program's settings.
    fields.imgCompression = 2;
    return WriteShelfOptions(app, folder, fields);
}

QString startPageUrl(const QString &siteUrl)
{
    // An empty site gives an empty address rather than a bare page name.
    if (siteUrl.isEmpty())
        return {};
    // The version comes from compile-time macros: major and minor form vernum as "major.minor",
    // and the patch becomes rev.
    return FileSys::join(siteUrl, QStringLiteral("qfm_start.htm?type=qf&vernum=%1.%2&rev=%3")
                                      .arg(QFM_VERSION_MAJOR)
                                      .arg(QFM_VERSION_MINOR)
                                      .arg(QFM_VERSION_PATCH));
}

} // namespace qfm
