/*
 * Finds the program's support folder and template library, resolves a template name to a library
 * folder, reads a template's description, and gives a shelf its page templates.
 * `CopyTemplateFiles` asks `TemplateSourceFolder`, which reads the shelf's `templateName` option:
 * "False" picks the support folder, and any other name goes through `TemplateLibraryEntry` and
 * `libraryEntry`. The copy adds only files the shelf lacks, then copies the support folder's
 * `_resources`.
 */
#include "publish/CopyTemplateFiles.h"

#include "core/AppState.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/text/CharsetConverter.h"
#include "publish/ShelfOptions.h"

#include <QFileInfo>

namespace qfm {

namespace {

const QString kSlideTemplate = QStringLiteral("qfx_slide.xsl");
const QString kResources = QStringLiteral("_resources");

/// The library's folder of that name: the exact name first, then one that
/// differs only in letter case.
QString libraryEntry(const QString &library, const QString &name)
{
    const QStringList entries = FileSys::subfolderNames(library);
    // An exact match wins: with "Blue" and "blue" in the library, "blue" gets "blue", while "BLUE"
    // gets the first match in `subfolderNames` order.
    if (entries.contains(name))
        return FileSys::join(library, name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return FileSys::join(library, entry);
    }
    // The empty path is how a missing entry is reported; `TemplateLibraryEntry` turns it into a
    // failure.
    return {};
}

} // namespace

QString ShelfFilesFolder(const AppState &app)
{
    return FileSys::join(app.ProgramFolder, app.ShelfFilesFolderName);
}

QString TemplateLibraryFolder(const AppState &app)
{
    return FileSys::join(app.ProgramFolder, app.ShelfFilesFolderName + QStringLiteral("_lib"));
}

QStringList TemplateLibraryNames(const AppState &app)
{
    QStringList names = FileSys::subfolderNames(TemplateLibraryFolder(app));
    // Names starting with "." are dropped; the rest keep the order `subfolderNames` gives.
    names.removeIf([](const QString &name) { return name.startsWith(QLatin1Char('.')); });
    return names;
}

Status TemplateLibraryEntry(const AppState &app, const QString &name, QString &folder)
{
    const QString library = TemplateLibraryFolder(app);
    // An unsafe name and a name the library lacks both leave `folder` empty, so one failure
    // message covers both.
    folder = FileSys::isSafeComponent(name) ? libraryEntry(library, name) : QString();
    if (folder.isEmpty())
        return Status::failure(
            QStringLiteral("The page template \"%1\" is not in the template library %2.")
                .arg(name, library));
    return Status::success();
}

std::optional<QString> TemplateDescription(const QString &templateFolder)
{
    const QString path = FileSys::resolveName(templateFolder, QStringLiteral("description.txt"));
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QString text;
    if (!CharsetConverter::readTextFile(path, text))
        return std::nullopt;
    // Line breaks are removed without a separator, so "Blue\r\nPlain" gives "BluePlain".
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

Status TemplateSourceFolder(const AppState &app, const QString &shelfFolder, QString &source)
{
    source.clear();
    const QString name = GetShelfOption(shelfFolder, QStringLiteral("templateName")).toText();
    if (name == QLatin1String("False")) {
        source = ShelfFilesFolder(app);
    } else {
        // The name comes from a file anyone may edit: one component, and
        // only a folder the library really holds.
        if (Status status = TemplateLibraryEntry(app, name, source); !status)
            return status;
    }
    // The support folder gets its only check here.
    if (!QFileInfo(source).isDir())
        return Status::failure(
            QStringLiteral("The page template folder %1 does not exist.").arg(source));
    return Status::success();
}

Status CopyTemplateFiles(AppState &app, const QString &folder)
{
    // A `qfx_slide.xsl` in any letter case marks the shelf as done; a missing shelf folder is no
    // failure.
    if (!QFileInfo(folder).isDir() ||
        FileSys::existsIgnoringCase(FileSys::join(folder, kSlideTemplate)))
        return Status::success();

    QString source;
    if (Status status = TemplateSourceFolder(app, folder, source); !status)
        return status;

    for (const QString &name : FileSys::fileNames(source)) {
        const QString target = FileSys::join(folder, name);
        // The author may have changed a shelf's copy; it stays.
        if (!FileSys::existsIgnoringCase(target))
            (void)FileSys::copyFile(FileSys::join(source, name), target, false);
        yieldInCommand();
    }

    // `_resources` always comes from the support folder, also when the templates came from the
    // library.
    const QString resources = FileSys::join(ShelfFilesFolder(app), kResources);
    if (QFileInfo(resources).isDir())
        return FileSys::copyFolder(resources, FileSys::join(folder, kResources), true);
    return Status::success();
}

} // namespace qfm
