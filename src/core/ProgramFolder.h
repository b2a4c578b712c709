#pragma once

#include <QString>

namespace qfm {

/// The program folder: `QFM_PROGRAM_FOLDER` when set, otherwise the folder
/// of the executable. Home of the language files, templates and, when it is
/// writable, the configuration file.
QString resolveProgramFolder();

/// Where the configuration file lives: in the program folder when that
/// folder is writable, otherwise in the user's configuration folder
/// (`$XDG_CONFIG_HOME/quillframe-maker`).
QString configFilePath(const QString &programFolder, const QString &fileName);

} // namespace qfm
