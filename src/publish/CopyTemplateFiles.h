#pragma once

#include "platform/base/Status.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qfm {

struct AppState;

/// The program's support folder: the default page template, `blank.htm`
/// and the shared `_resources` folder (`<ProgramFolder>/bookshelf_files`).
QString ShelfFilesFolder(const AppState &app);

/// The template library: one subfolder per page template
/// (`<ProgramFolder>/bookshelf_files_lib`).
QString TemplateLibraryFolder(const AppState &app);

/// The templates of the library: its subfolders, sorted by name ignoring
/// case (hidden folders left out).
QStringList TemplateLibraryNames(const AppState &app);

/// The library's folder of a template name: one plain folder name of the
/// library, matched exactly first and then ignoring letter case. Anything
/// else (a path, "..", a name the library lacks) fails.
Status TemplateLibraryEntry(const AppState &app, const QString &name, QString &folder);

/// A template's description (`description.txt` of its folder) as one run of
/// text: the line breaks removed, the lines joined without a separator.
/// Nothing when the file is missing or cannot be read.
std::optional<QString> TemplateDescription(const QString &templateFolder);

/// The folder whose files a shelf gets as its page templates: the library
/// folder named by the shelf's `templateName` option, or the support folder
/// when the shelf names none. The name must be one plain folder name of the
/// library (matched ignoring letter case); anything else fails, so a
/// shelf's options file can never point the copy outside the library.
Status TemplateSourceFolder(const AppState &app, const QString &shelfFolder, QString &source);

/// Gives a shelf folder its page templates once: when the folder exists and
/// lacks `qfx_slide.xsl`, copies the files (not the subfolders) of the
/// template source into it, byte for byte, keeping every file the shelf
/// already has, then copies the support folder's `_resources` into the
/// shelf, replacing files of the same names. A single file that cannot be
/// copied is skipped; a template source that cannot be used, or a failed
/// `_resources` copy, fails (files copied before stay).
Status CopyTemplateFiles(AppState &app, const QString &folder);

} // namespace qfm
