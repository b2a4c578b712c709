// The program folder the build assembles, as tests that run the real main
// window take pieces of it into a program folder of their own.
#pragma once

#include "TestSupport.h"
#include "platform/fs/FileSys.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

/// Copies the assembled program folder into `target`, without the program
/// itself and any configuration of earlier runs; false when a copy failed.
inline bool copyBuiltProgramFolder(const QString &target)
{
    const QDir built(QStringLiteral(QFM_BUILT_PROGRAM_DIR));
    for (const QFileInfo &entry : built.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString copy = QDir(target).filePath(entry.fileName());
        if (entry.isDir()) {
            if (!FileSys::copyFolder(entry.filePath(), copy, true))
                return false;
        } else if (!entry.isExecutable() && entry.fileName() != QLatin1String("qfconfig.xml")) {
            if (!QFile::copy(entry.filePath(), copy))
                return false;
        }
    }
    return true;
}

/// Writes the `qfconfig.xml` of a test's program folder: no tips, no start
/// site, `settings` (further setting elements) and the one bookshelf `shelf`
/// under `key`, or no bookshelf when `shelf` is empty.
inline void writeTestConfig(const QString &programFolder, const QString &key = {}, const QString &shelf = {},
                            const QByteArray &settings = {})
{
    const QByteArray shelves =
        shelf.isEmpty() ? QByteArray("<bookshelves/>")
                        : "<bookshelves><bookshelf><key>" + key.toUtf8() + "</key><value>" + shelf.toUtf8() +
                              "</value></bookshelf></bookshelves>";
    writeFile(QDir(programFolder).filePath(QStringLiteral("qfconfig.xml")),
              "<?xml version=\"1.0\"?><configuration><settings>"
              "<setting><key>showTips</key><value>False</value></setting>"
              "<setting><key>siteURL</key><value></value></setting>" +
                  settings + "</settings>" + shelves + "</configuration>");
}

} // namespace qfm::test
