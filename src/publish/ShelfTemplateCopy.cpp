/*
 * Spreads a shelf's template files to other places. TemplateCopyTargets builds the destinations
 * from the program's template folder and the shelf list. CopyShelfTemplates walks them with the
 * progress window, calling CopyShelfTemplateFiles for each. That copies the style list always and
 * other template files only when the target's copy is missing or older. Every failure comes back
 * as a Status, and the first one stops the walk.
 */
#include "publish/ShelfTemplateCopy.h"

#include "core/AppState.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "publish/CopyTemplateFiles.h"
#include "publish/IProgressWindow.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qfm {

namespace {

const QString kStyleList = QStringLiteral("qfstyles.xml");

// Cleaned paths are compared, so "a/b/" and "a/./b" match; letter case must be the same, and links
// are not followed.
bool sameFolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

QList<TemplateCopyTarget> TemplateCopyTargets(const AppState &app, const QString &sourceFolder,
                                              const QString &sourceName)
{
    QList<TemplateCopyTarget> targets;
    const QString programText = app.GetLangText(QStringLiteral("pdft"));
    // Only the shown name decides: the program's folder is left out when `sourceName` equals the
    // "pdft" text, whatever `sourceFolder` is.
    if (sourceName != programText)
        targets.append({programText, ShelfFilesFolder(app)});
    const clsHash &shelves = app.Bookshelves;
    for (int i = 0; i < shelves.count(); ++i) {
        const QString &folder = shelves.valueAt(i);
        // Empty entries, web shelves and the source itself are skipped; the rest keep the list's
        // order.
        if (folder.isEmpty() || isWebAddress(folder) || sameFolder(folder, sourceFolder))
            continue;
        targets.append({shelves.keyAt(i), folder});
    }
    return targets;
}

bool IsTemplateCopyFile(const QString &fileName)
{
    static const char *const kinds[] = {".xsl", ".css", ".leo", ".htm", ".js", ".gif",
                                        ".png", ".jpg", ".bmp", ".normal", ".print", ".swf"};
    // A name counts when it contains a mark anywhere, so "page.htm.old" is taken too.
    return std::any_of(std::begin(kinds), std::end(kinds),
                       [&fileName](const char *kind) { return fileName.contains(QLatin1String(kind)); });
}

Status CopyShelfTemplateFiles(const QString &sourceFolder, const QString &targetFolder)
{
    if (!QFileInfo(targetFolder).isDir())
        return Status::failure(QStringLiteral("The folder %1 does not exist.").arg(targetFolder));
    const QString styles = FileSys::resolveName(sourceFolder, kStyleList);
    if (!QFileInfo(styles).isFile())
        return Status::failure(QStringLiteral("%1 has no %2.").arg(sourceFolder, kStyleList));
    // The style list is overwritten first; if that fails, no other file of the target has been
    // touched.
    if (Status copied = FileSys::copyFile(styles, FileSys::join(targetFolder, kStyleList), true); !copied)
        return copied;

    for (const QString &name : FileSys::fileNames(sourceFolder)) {
        if (name == kStyleList || !IsTemplateCopyFile(name))
            continue;
        const QFileInfo source(FileSys::join(sourceFolder, name));
        const QFileInfo target(FileSys::join(targetFolder, name));
        // The author's newer copy in the target stays.
        if (target.exists() && target.lastModified() >= source.lastModified())
            continue;
        if (Status copied = FileSys::copyFile(source.filePath(), target.filePath(), true); !copied)
            return copied;
        yieldInCommand();
    }
    return Status::success();
}

Status CopyShelfTemplates(const QString &sourceFolder, const QString &sourceName,
                          const QList<TemplateCopyTarget> &targets, IProgressWindow &progress)
{
    if (targets.isEmpty())
        return Status::success();
    progress.setResultFolder(QString());
    progress.showProgress(QStringLiteral("Copying bookshelf XSLT and CSS files..."));
    progress.setMaximum(int(targets.size()));
    progress.setValue(0);
    yieldInCommand();
    int done = 0;
    for (const TemplateCopyTarget &target : targets) {
        const QString copying =
            QStringLiteral("Copying files from %1 to %2").arg(sourceName, target.name);
        progress.setStatus(copying);
        // The bar moves before the copy: with 3 targets it reads 1 as the first begins and 3 while
        // the last still copies.
        progress.setValue(++done);
        if (const Status copied = CopyShelfTemplateFiles(sourceFolder, target.folder); !copied) {
            // On failure the window is closed, not finished, and the message leads with the status
            // line, e.g. "Copying files from A to B: The folder X does not exist."
            progress.closeProgress();
            return Status::failure(copying + QStringLiteral(": ") + copied.message());
        }
        yieldInCommand();
    }
    progress.finish();
    return Status::success();
}

} // namespace qfm
