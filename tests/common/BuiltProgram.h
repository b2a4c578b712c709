// The program folder the build assembles, as tests that run the real main
// window take pieces of it into a program folder of their own.
#pragma once

#include "platform/fs/FileSys.h"

#include <QDir>
#include <QString>

namespace qfm::test {

/// Copies the built program folder's language files and shelf templates
/// into `target`; false when a copy failed.
inline bool copyBuiltTemplates(const QString &target)
{
    for (const char *folder : {"lang", "bookshelf_files", "bookshelf_files_lib"})
        if (!FileSys::copyFolder(QStringLiteral(QFM_BUILT_PROGRAM_DIR "/") + QLatin1String(folder),
                                 QDir(target).filePath(QLatin1String(folder)), true))
            return false;
    return true;
}

} // namespace qfm::test
