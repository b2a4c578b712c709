#pragma once

#include "platform/base/Status.h"

#include <QChar>
#include <QString>

namespace qfm {

struct AppState;
class clsLab;

/// What the new-book dialog's fields hold when OK is pressed.
struct NewBookFields {
    QString shelf; ///< the chosen shelf's name (a key of the bookshelves list)
    QString type;
    QString category;
    QString name;
    QString author;
    QString email;
    QString description;
    QString keywords;
    QString copyrightText; ///< a text of the copyright list
    QString owner;
    QString year;
};

/// The display resolution a dialog chose for capturing.
enum class CaptureResolution { R640, R800, NoChange };

/// Applies the capture resolution chosen in the new-book or book-properties
/// dialog: `lowRes` becomes "640" or "800", the author is asked whether the
/// display may switch (`Check`) and, when agreed, it switches (`ChangeToLow`).
/// False when the author refused or the display cannot be read: the dialog
/// stays open. "No change" asks nothing.
bool applyCaptureResolution(AppState &app, CaptureResolution resolution);

/// Sizes the editor and the imaging window take when a dialog opens the
/// editor, in twips; 0 keeps the window's own size on that side.
struct EditorWindowSizes {
    int editorWidth = 0;
    int imagingWidth = 0;
    int imagingHeight = 0;
};
/// After the new-book dialog: the imaging window starts 5000 high;
/// capturing at 640 x 480 narrows both windows to 8400 and the imaging
/// window to 2000 high, no change of display makes it 3000 high.
EditorWindowSizes NewBookWindowSizes(CaptureResolution resolution);
/// After the book-properties dialog: as for a new book, but capturing at
/// 800 x 600 also makes the imaging window 2000 high.
EditorWindowSizes BookPropertiesWindowSizes(CaptureResolution resolution);

/// What the dialog does with a character typed into the name, type or
/// category box.
struct TypedCharacterCheck {
    bool warn = false;       ///< show message "3142"
    bool removeLast = false; ///< remove the box's last character (type and category boxes)
};

/// The key filter of the name, type and category boxes for one typed
/// character. Pasted text passes no key filter; `validateNewBook` refuses
/// what must not become a folder name.
TypedCharacterCheck checkTypedCharacter(QChar typed, bool nameBox);

/// The reason OK is refused, as the text to show; empty when OK may go on.
/// In this order: an empty type ("3138"), category ("3139"), name ("3140")
/// or author ("3141"); no shelf chosen, or one the bookshelves list lacks
/// ("nshelf"); a type, category or name that is not one plain folder name
/// once trimmed ("nbname"), or that begins with "_", the mark of a shelf's
/// support folders ("nbunder").
QString validateNewBook(const AppState &app, const NewBookFields &fields);

/// OK's work once the fields are valid: trims type, category and name (in
/// `fields` too), places the book (`TopDir` the shelf's folder), creates its
/// four folder levels below the shelf when missing, and fills the book's
/// fields and defaults (copyright "Copyright <year> All Rights Reserved").
/// Refuses a book folder that would not lie inside the shelf folder. Writes
/// no book file.
Status createNewBook(AppState &app, clsLab &book, NewBookFields &fields);

} // namespace qfm
