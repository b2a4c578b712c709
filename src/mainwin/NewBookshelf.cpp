/*
 * Creates a local bookshelf from the new-bookshelf dialog's request and tells whether a folder
 * already holds one. CreateBookshelf runs every check first, each refusal showing a language text
 * through the reporter and returning false. It then registers the shelf in the list and the tree,
 * and only after that writes the options, the settings and the templates. Once the main form is
 * set busy, every exit goes through the done lambda, which makes it idle again.
 */
#include "mainwin/NewBookshelf.h"

#include "core/Procedures.h"
#include "mainwin/ShelfTree.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/FileSys.h"
#include "publish/CopyTemplateFiles.h"
#include "publish/ShelfOptions.h"

#include <QDir>
#include <QFileInfo>

namespace qfm {

namespace {

using Kind = MessageReporter::Kind;

// Shows the language text with this id as a warning and gives false, so each check refuses in a
// single return.
bool refuse(AppState &app, const QString &id)
{
    app.reporter->show(app.GetLangText(id), Kind::Warning);
    return false;
}

bool isEmptyFolder(const QString &folder)
{
    // Hidden and system entries count, so a folder holding only hidden files is not empty; "." and
    // ".." are left out.
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

bool isBookshelfFolder(const QString &folder)
{
    // The three names are matched ignoring letter case, and any one of them marks the folder as a
    // bookshelf.
    for (const char *name : {"options.xml", "qframetoc.xml", "toc.xml"})
        if (FileSys::existsIgnoringCase(FileSys::join(folder, QLatin1String(name))))
            return true;
    return false;
}

bool CreateBookshelf(AppState &app, ShelfTree &tree, const NewBookshelfRequest &request)
{
    QString folder = request.folder.trimmed();
    const QString name = request.name.trimmed();
    if (folder.isEmpty())
        return refuse(app, QStringLiteral("3014"));
    if (name.isEmpty())
        return refuse(app, QStringLiteral("3015"));
    // The message shows the name as typed, before trimming.
    if (!FileSys::isSafeComponent(name)) {
        app.reporter->show(app.LangTexts.formatLangText(QStringLiteral("badname"), request.name),
                           Kind::Warning);
        return false;
    }
    if (!QDir::isAbsolutePath(folder))
        return refuse(app, QStringLiteral("3016"));
    // A path shorter than four characters is refused; for example, "/ab" has three characters.
    if (folder.size() < 4)
        return refuse(app, QStringLiteral("3017"));
    // Checked before anything changes: the name is the list's key.
    if (app.Bookshelves.contains(name))
        return refuse(app, QStringLiteral("3121"));

    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return refuse(app, QStringLiteral("folder1"));
    if (!info.exists()) {
        // Cancel returns false before any folder is created.
        if (!app.reporter->askOkCancelTitled(
                QStringLiteral("Create Folder"),
                app.LangTexts.formatLangText(QStringLiteral("3018"), folder)))
            return false;
        if (!EnsureFolder(folder))
            return refuse(app, QStringLiteral("folder1"));
    }
    if (!isBookshelfFolder(folder)) {
        // A trailing slash is refused only for a folder that is not a shelf; cleanPath below
        // strips it from a shelf folder.
        if (folder.endsWith(QLatin1Char('/')))
            return refuse(app, QStringLiteral("3017"));
        if (!isEmptyFolder(folder))
            return refuse(app, QStringLiteral("3020"));
    }
    // Cleaned after the checks, so the list, the tree and the written files all get the same path.
    folder = QDir::cleanPath(folder);

    if (app.MainForm)
        app.MainForm->setBusy(true);
    const auto done = [&app](bool result) {
        if (app.MainForm)
            app.MainForm->setBusy(false);
        return result;
    };

    app.Bookshelves.Add(name, folder);
    // A key above every shelf key in use: the list's count may repeat one
    // after shelves were removed.
    ShelfNode node = tree.addShelfNode(tree.nextShelfKey(), name, folder);
    tree.fillShelfNode(node);

    Settings &settings = app.settings;
    // A thumbnail height under 40 is replaced by 300 (0 becomes 300) and saved with the settings
    // below.
    if (settings.thumbnailHeight < 40)
        settings.thumbnailHeight = 300;
    ShelfOptionFields fields;
    fields.bookshelfName = name;
    fields.saveHighRes = request.saveHighRes;
    fields.templateName = request.templateName;
    fields.maxImageWidth = settings.maxWidth;
    fields.maxImageHeight = settings.maxHeight;
    fields.thumbnailHeight = settings.thumbnailHeight;
    fields.maxHRWidth = settings.maxHRWidth;
    fields.imgCompression = 2;
    const auto failed = [&app, &done](const Status &status) {
        // Errors carry a fixed prefix before the status text and clear the busy state through
        // done.
        app.reporter->show(QStringLiteral("command click: ") + status.message(), Kind::Error);
        return done(false);
    };
    // A shelf registered again keeps the options it has: its descriptions
    // and template are the author's.
    const bool hasOptions =
        QFileInfo(FileSys::resolveName(folder, shelfOptionsFileName())).isFile();
    // hasOptions is read once, before any write, so both writes happen only for a folder that had
    // no options file at the start.
    if (!hasOptions)
        if (const Status written = WriteShelfOptions(app, folder, fields); !written)
            return failed(written);
    if (const Status saved = SaveSettings(app); !saved)
        return failed(saved);
    yieldInCommand();
    if (const Status copied = CopyTemplateFiles(app, folder); !copied)
        return failed(copied);
    // The style-sheet and page variants of the full-size choice came with
    // the templates, after the options were first written: pick them now.
    if (!hasOptions)
        if (const Status written = WriteShelfOptions(app, folder, fields); !written)
            return failed(written);
    // Success also goes through done, clearing the busy state.
    return done(true);
}

} // namespace qfm
