/*
 * Serves the bookshelf options dialog: reads a shelf's options file into a view of optionals,
 * copies a library template into a shelf, and saves the dialog's edits. Reading looks each option
 * up by element name and turns a missing element into an empty optional, so the dialog keeps its
 * control's value. Saving parses the four limits first, then, only when the template changed,
 * copies it, regenerates the shelf or rebuilds its contents, and finally writes the options file.
 * The template copy collects relative paths, refuses conflicts, reads every file into memory and
 * makes the folders before one joint write.
 */
#include "publish/BookshelfOptionsForm.h"

#include "core/AppState.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/xml/XmlDocument.h"
#include "publish/CopyTemplateFiles.h"
#include "publish/PublishBookOnShelf.h"
#include "publish/ShelfOptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace qfm {

namespace {

std::optional<QString> elementText(const XmlDocument &doc, const QString &name)
{
    // "//" plus the name selects the first element of that name at any depth; a null element means
    // the option is absent.
    const XmlElement element = doc.selectElement(QStringLiteral("//") + name);
    if (element.isNull())
        return std::nullopt;
    return element.text();
}

std::optional<bool> truthOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Only the exact text "True" is true; "true" or "1" give false, and a missing element stays
    // empty.
    return *text == QLatin1String("True");
}

/// The file's text when it is not empty, else the setting.
QString limitText(const std::optional<QString> &text, int setting)
{
    // For example, a text of "800" stays "800", while an empty or missing text with a setting of
    // 1024 gives "1024".
    return text && !text->isEmpty() ? *text : QString::number(setting);
}

bool toInt16(const QString &text, std::int16_t &value)
{
    bool ok = false;
    // Surrounding spaces are trimmed, so " 70 " gives 70; "40000" or "7a" fails and leaves `value`
    // unchanged.
    const short number = text.trimmed().toShort(&ok);
    if (ok)
        value = number;
    return ok;
}

} // namespace

BookshelfOptionsView ReadBookshelfOptions(AppState &app, const QString &folder)
{
    BookshelfOptionsView view;
    const QString path = FileSys::resolveName(folder, shelfOptionsFileName());
    // With no folder or no options file, the default view is returned and `loaded` stays false.
    if (folder.isEmpty() || !QFileInfo::exists(path))
        return view;
    // An options file the dialog cannot show must not be written over with
    // the dialog's own values on OK.
    if (QByteArray bytes; !(view.fileRead = FileSys::readFile(path, bytes)))
        return view;
    XmlDocument doc;
    // A file that was read but does not load as XML returns with `loaded` still false.
    if (!doc.load(path))
        return view;
    view.loaded = true;
    view.saveHighRes = truthOf(elementText(doc, QStringLiteral("saveHighRes")));
    view.feedback = truthOf(elementText(doc, QStringLiteral("feedback")));
    view.description = elementText(doc, QStringLiteral("description"));
    view.author = elementText(doc, QStringLiteral("author"));
    if (const auto id = elementText(doc, QStringLiteral("copyright"));
        id && !id->isEmpty() && app.CopyrightTexts.contains(*id))
        view.copyright = app.CopyrightTexts.value(*id);
    view.copyrightYear = elementText(doc, QStringLiteral("copyrightYear"));
    view.copyrightOwner = elementText(doc, QStringLiteral("copyrightOwner"));
    view.bookshelfURL = elementText(doc, QStringLiteral("bookshelfURL"));
    view.homeURL = elementText(doc, QStringLiteral("homeURL"));
    view.templateLabel = elementText(doc, QStringLiteral("templateName"));
    view.adsense = elementText(doc, QStringLiteral("adsense"));
    view.templateName = view.templateLabel.value_or(QString());

    Settings &settings = app.settings;
    view.maxImageHeight = limitText(elementText(doc, QStringLiteral("maxImageHeight")), settings.maxHeight);
    view.maxImageWidth = limitText(elementText(doc, QStringLiteral("maxImageWidth")), settings.maxWidth);
    const auto thumbnail = elementText(doc, QStringLiteral("thumbnailHeight"));
    // This changes `app.settings` itself: with no thumbnail height in the file and a setting of
    // 20, the setting becomes 300 and the view shows "300"; a setting of 150 stays.
    if ((!thumbnail || thumbnail->isEmpty()) && settings.thumbnailHeight < 40)
        settings.thumbnailHeight = 300;
    view.thumbnailHeight = limitText(thumbnail, settings.thumbnailHeight);
    const auto fullSize = elementText(doc, QStringLiteral("maxHRWidth"));
    // With the width absent, a setting of 500 becomes 0, while 800 stays 800.
    if ((!fullSize || fullSize->isEmpty()) && settings.maxHRWidth < 640)
        settings.maxHRWidth = 0;
    view.maxHRWidth = limitText(fullSize, settings.maxHRWidth);
    const auto compression = elementText(doc, QStringLiteral("imgCompression"));
    // A missing or empty compression shows 2; a text that is not a number leaves `imgCompression`
    // empty.
    if (!compression || compression->isEmpty()) {
        view.imgCompression = 2;
    } else {
        std::int16_t value = 0;
        if (toInt16(*compression, value))
            view.imgCompression = value;
    }
    return view;
}

Status CopyTemplateIntoShelf(const QString &templateFolder, const QString &shelfFolder)
{
    // The template's files as paths relative to both folders: its own files
    // but its options, and everything in its "_" folders.
    QStringList files;
    for (const QString &name : FileSys::fileNames(templateFolder))
        if (name != shelfOptionsFileName())
            files.append(name);
    // Only subfolders beginning with "_" are taken, walked to any depth, skipping symbolic links;
    // `relativeFilePath` yields paths such as "_res/css/a.css" that hold under both folders.
    for (const QString &name : FileSys::subfolderNames(templateFolder)) {
        if (!name.startsWith(QLatin1Char('_')))
            continue;
        const QDir root(templateFolder);
        QDirIterator it(FileSys::join(templateFolder, name),
                        QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(root.relativeFilePath(it.next()));
    }

    // What stands in the way (a folder where a file goes, a file where a
    // folder goes) refuses the copy before anything changes.
    for (const QString &file : files) {
        QString place = shelfFolder;
        const QStringList parts = FileSys::components(file);
        // Each step of the path is checked under the shelf: for "_res/a.css", an existing
        // shelf/_res must be a folder and an existing shelf/_res/a.css must be a file.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            place = FileSys::join(place, parts.at(i));
            const QFileInfo info(place);
            const bool last = i == parts.size() - 1;
            if (info.exists() && (last ? !info.isFile() : !info.isDir()))
                return Status::failure(
                    QStringLiteral("%1 stands where the template puts its %2; nothing was changed.")
                        .arg(place, file));
        }
    }

    // Read whole first, then written as one step: a failure on the way
    // puts back what was there, so the shelf never holds a mix of two
    // templates.
    QList<QPair<QString, QByteArray>> contents;
    for (const QString &file : files) {
        // Events are served between file reads, so a long copy does not freeze the window.
        yieldInCommand();
        QByteArray bytes;
        if (Status read = FileSys::readFile(FileSys::join(templateFolder, file), bytes); !read)
            return Status::failure(read.message() + QStringLiteral(" Nothing was changed."));
        contents.append({FileSys::join(shelfFolder, file), bytes});
    }
    QStringList madeFolders;
    for (const auto &[target, bytes] : std::as_const(contents)) {
        const QString folder = QFileInfo(target).path();
        if (QFileInfo(folder).isDir())
            continue;
        // Only folders this loop made are recorded and removed again on a failure; folders that
        // were already there are never removed.
        if (!QDir().mkpath(folder)) {
            for (const QString &made : std::as_const(madeFolders))
                QDir(made).removeRecursively();
            return Status::failure(
                QStringLiteral("The folder %1 could not be made; nothing was changed.").arg(folder));
        }
        madeFolders.append(folder);
    }
    return FileSys::writeFilesTogether(contents);
}

Status SaveBookshelfOptions(AppState &app, const BookshelfOptionsEdit &edit,
                            const RegenerateShelfFunction &regenerate,
                            const std::function<void()> &beforeRegeneration)
{
    ShelfOptionFields fields;
    // Each text is bound by reference to its field, so one loop parses all four; the first bad
    // one, such as "1e3", returns before anything is copied or written.
    const struct {
        const QString &text;
        std::int16_t &value;
        const char *what;
    } limits[] = {
        {edit.maxImageWidth, fields.maxImageWidth, "maximum picture width"},
        {edit.maxImageHeight, fields.maxImageHeight, "maximum picture height"},
        {edit.thumbnailHeight, fields.thumbnailHeight, "thumbnail size"},
        {edit.maxHRWidth, fields.maxHRWidth, "full-size picture width"},
    };
    for (const auto &limit : limits)
        if (!toInt16(limit.text, limit.value))
            return Status::failure(QStringLiteral("The %1 \"%2\" is not a whole number from -32768 to 32767.")
                                       .arg(QLatin1String(limit.what), limit.text));
    fields.bookshelfName = edit.shelfName;
    fields.saveHighRes = edit.saveHighRes;
    fields.feedback = edit.feedback;
    fields.description = edit.description;
    fields.author = edit.author;
    fields.copyright = edit.copyright;
    fields.bookshelfURL = edit.bookshelfURL;
    fields.templateName = edit.newTemplateName;
    // The slider value is clamped to 2 through 255, so 0 becomes 2 and 300 becomes 255, which
    // always fits 16 bits.
    fields.imgCompression = std::int16_t(std::clamp(edit.imgCompression, 2, 255));
    fields.adsense = edit.adsense;
    fields.homeURL = edit.homeURL;
    fields.copyrightOwner = edit.copyrightOwner;
    fields.copyrightYear = edit.copyrightYear;

    // The names are compared exactly, so choosing the same template with other letter case still
    // copies it.
    if (edit.newTemplateName != edit.templateName) {
        QString source;
        if (Status found = TemplateLibraryEntry(app, edit.newTemplateName, source); !found)
            return found;
        if (Status copied = CopyTemplateIntoShelf(source, edit.shelfFolder); !copied)
            return copied;
        // Runs only after the copy succeeded, so a failed copy leaves the dialog as it was.
        if (beforeRegeneration)
            beforeRegeneration();
        // A regeneration that ran made the contents in its own window.
        if (!regenerate || !regenerate(edit.shelfFolder, edit.shelfName))
            (void)RebuildShelfContents(app, edit.shelfFolder, edit.shelfName);
    }
    // Reached also when the regeneration or rebuild went wrong, so the file always names the
    // template just copied.
    return WriteShelfOptions(app, edit.shelfFolder, fields);
}

} // namespace qfm
