#pragma once

#include "core/AppState.h"
#include "platform/base/Status.h"

#include <QString>

namespace qfm {

/// The folders the system keeps for the default bookshelves.
enum class SpecialFolder {
    CommonAppData,  // shared application data
    Personal,       // the user's documents
};

/// The path of a special folder without a trailing "/"; empty when the
/// system knows none.
QString getSpecialFolderPath(SpecialFolder folder);

/// Removes every entry whose folder or address has fewer than 4 characters.
void PruneShelves(clsHash &shelves);

/// Renames the book-format folders named exactly "Tutorials" to "Books":
/// only folders `formatDepth` levels below `folder` (a shelf: type, category,
/// format), only when no "Books" folder stands beside them, and never below
/// a folder whose name begins with "_". Web addresses are left alone.
void RenameTutorialsFolders(const QString &folder, int formatDepth = 3);

/// Makes a default bookshelf usable: creates its folder, copies the page
/// templates into it and, when it had no options file before the copy,
/// writes its own (name, description, the program's picture limits) in
/// place of any options file the template brought.
Status prepareDefaultShelf(AppState &app, const QString &folder, const QString &shelfName,
                           const QString &description);

/// The maker's start page for this version of the program.
QString startPageUrl(const QString &siteUrl);

} // namespace qfm
