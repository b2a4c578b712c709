/*
 * Checks and carries out the new-book dialog's work: a check of each typed character, validation
 * of the fields in a fixed order, creation of the book's folders below the shelf with the book's
 * fields filled in, the switch of display resolution for capturing, and the window sizes that
 * follow each dialog. `createNewBook` runs `validateNewBook` itself before touching anything, so
 * refused fields leave the book, the fields and the disk as they were.
 */
#include "editor/NewBook.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/FileSys.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace qfm {

TypedCharacterCheck checkTypedCharacter(QChar typed, bool nameBox)
{
    const char16_t code = typed.unicode();
    TypedCharacterCheck check;
    // Code 123 and above ('{' onward and every non-ASCII character) warns, and outside the name
    // box the character is also removed; 59 to 63 (';' through '?') only warn.
    if (code >= 123) {
        check.warn = true;
        check.removeLast = !nameBox;
    } else if (code >= 59 && code <= 63) {
        check.warn = true;
    }
    return check;
}

QString validateNewBook(const AppState &app, const NewBookFields &fields)
{
    // The first empty field in this order wins: with both type and name empty, only message 3138
    // comes back.
    const std::pair<const QString *, const char *> required[] = {
        {&fields.type, "3138"}, {&fields.category, "3139"}, {&fields.name, "3140"}, {&fields.author, "3141"}};
    for (const auto &[text, id] : required)
        if (text->isEmpty())
            return app.GetLangText(QLatin1String(id));
    // A shelf that is listed but maps to a blank folder is refused like one that is missing.
    if (fields.shelf.isEmpty() || !app.Bookshelves.contains(fields.shelf) ||
        app.Bookshelves.value(fields.shelf).trimmed().isEmpty())
        return app.GetLangText(QStringLiteral("nshelf"));
    // Checked on trimmed text, the form `createNewBook` stores; the author is no folder and is not
    // checked.
    for (const QString *text : {&fields.type, &fields.category, &fields.name}) {
        if (!FileSys::isSafeComponent(text->trimmed()))
            return app.LangTexts.formatLangText(QStringLiteral("nbname"), text->trimmed());
        // The tree, regeneration, the contents and the web export take such
        // folders for a shelf's support folders and pass them by: the book
        // would be made and then never seen again.
        if (text->trimmed().startsWith(QLatin1Char('_')))
            return app.LangTexts.formatLangText(QStringLiteral("nbunder"), text->trimmed());
    }
    return {};
}

Status createNewBook(AppState &app, clsLab &book, NewBookFields &fields)
{
    if (const QString refused = validateNewBook(app, fields); !refused.isEmpty())
        return Status::failure(refused);
    // Trimmed only after validation has passed, and in the caller's fields as well.
    fields.type = fields.type.trimmed();
    fields.category = fields.category.trimmed();
    fields.name = fields.name.trimmed();

    const QString shelfFolder = FileSys::toSlashes(app.Bookshelves.value(fields.shelf));
    book.LabType = fields.type;
    book.LabCategory = fields.category;
    book.LabName = fields.name;
    // TopDir always ends in '/', so a shelf folder "D:/Shelf" gives "D:/Shelf/".
    book.TopDir = shelfFolder.endsWith(QLatin1Char('/')) ? shelfFolder : shelfFolder + QLatin1Char('/');
    // Only the shelf folder must already exist; the four levels below it are created one at a
    // time.
    if (!QFileInfo(shelfFolder).isDir())
        return Status::failure(QStringLiteral("The bookshelf folder %1 does not exist.").arg(shelfFolder));

    QString folder = book.TopDir;
    // The third level is the book's current format with an 's' appended.
    for (const QString &part : {fields.type, fields.category, book.CurrentFormat + QLatin1Char('s'), fields.name}) {
        folder = FileSys::join(folder, part);
        // Each level is checked before it is created, so a part that climbs out of the shelf stops
        // the loop before any folder outside it is made; folders made on earlier levels stay.
        if (!FileSys::isStrictlyInside(folder, shelfFolder))
            return Status::failure(QStringLiteral("The folder %1 would not lie inside the bookshelf.").arg(folder));
        if (QFileInfo(folder).isDir())
            continue;
        if (!QDir().mkdir(folder))
            return Status::failure(QStringLiteral("The folder %1 cannot be created.").arg(folder));
    }

    book.DefaultAuthor = fields.author;
    book.DefaultEmail = fields.email;
    book.Description = fields.description;
    book.bookKeywords = fields.keywords;
    book.DefaultCopyright = QStringLiteral("Copyright ") + QString::number(QDate::currentDate().year()) +
                            QStringLiteral(" All Rights Reserved");
    QString copyrightId;
    if (fields.copyrightText.size() > 4)
        for (int i = 0; i < app.CopyrightTexts.count(); ++i)
            if (app.CopyrightTexts.valueAt(i) == fields.copyrightText)
                copyrightId = app.CopyrightTexts.keyAt(i);
    book.BookCopyright = copyrightId;
    book.BookCopyrightOwner = fields.owner;
    book.BookCopyrightYear = fields.year;
    book.BookAuthor = fields.author;
    book.BookAuthorEmail = fields.email;
    return Status::success();
}

bool applyCaptureResolution(AppState &app, CaptureResolution resolution)
{
    switch (resolution) {
    case CaptureResolution::R640:
        app.VidDisplay.lowRes = QStringLiteral("640");
        break;
    case CaptureResolution::R800:
        app.VidDisplay.lowRes = QStringLiteral("800");
        break;
    // Returns before `Check`, so nothing is asked and `lowRes` keeps its value.
    case CaptureResolution::NoChange:
        return true;
    }
    if (!app.VidDisplay.Check(0, *app.reporter, app.LangTexts))
        return false;
    yieldInCommand();
    app.VidDisplay.ChangeToLow(0, *app.reporter, app.LangTexts);
    return true;
}

EditorWindowSizes NewBookWindowSizes(CaptureResolution resolution)
{
    switch (resolution) {
    case CaptureResolution::R640:
        // In twips; a 0 keeps that side's own size, so R800 changes only the imaging height.
        return {8400, 8400, 2000};
    case CaptureResolution::R800:
        return {0, 0, 5000};
    case CaptureResolution::NoChange:
        break;
    }
    return {0, 0, 3000};
}

EditorWindowSizes BookPropertiesWindowSizes(CaptureResolution resolution)
{
    // Only R800 differs from the new-book sizes: 2000 high instead of 5000.
    if (resolution == CaptureResolution::R800)
        return {0, 0, 2000};
    return NewBookWindowSizes(resolution);
}

} // namespace qfm
