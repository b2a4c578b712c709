#pragma once

#include "core/AppState.h"

#include <QString>

namespace qfm {

class ShelfTree;

/// What the new-bookshelf dialog hands over on OK.
struct NewBookshelfRequest {
    QString folder;       ///< as typed or picked; blanks around it are ignored
    QString name;         ///< the shelf's display name
    QString templateName; ///< a folder of the template library; empty: the default templates
    bool saveHighRes = false;
};

/// Makes a new local bookshelf: checks the folder and the name (asking
/// before it creates a missing folder), adds the shelf to the bookshelves
/// list and its node to the tree, writes the shelf's options file, saves the
/// settings and gives the folder its page templates. Every refusal is shown
/// through the reporter and changes nothing; true when the shelf was made
/// (the dialog may close).
///
/// The name is one path component (trimmed, not empty, no "/" or control
/// characters) and must not be in the list yet; the folder is a full path.
/// A folder that exists already is taken when it is a bookshelf (it holds an
/// options file or a table of contents) or empty; any other folder is
/// refused, so a shelf never takes over a folder full of other files. A
/// shelf folder that has an options file keeps it as it is.
bool CreateBookshelf(AppState &app, ShelfTree &tree, const NewBookshelfRequest &request);

/// Whether `folder` holds a bookshelf's files: an options file or a table of
/// contents.
bool isBookshelfFolder(const QString &folder);

} // namespace qfm
