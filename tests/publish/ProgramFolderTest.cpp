// The program folder the build assembles (build/bin): what a user's copy of
// the program really holds.
#include "platform/fs/FileSys.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

namespace qfm {
namespace {

const QString kProgram = QStringLiteral(QFM_BUILT_PROGRAM_DIR);
const QString kSources = QStringLiteral(QFM_SOURCE_DIR "/resources");

/// Every file below `folder`, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

TEST(AssembledProgramFolder, LibraryTemplatesShipTheirOwnFiles)
{
    const QString library = kSources + QStringLiteral("/bookshelf_files_lib");
    const QStringList templates = FileSys::subfolderNames(library);
    ASSERT_FALSE(templates.isEmpty());
    const QByteArray placeholder =
        test::readFile(kProgram + QStringLiteral("/bookshelf_files/index.htm"));
    ASSERT_FALSE(placeholder.isEmpty());
    for (const QString &name : templates) {
        const QString source = library + QLatin1Char('/') + name;
        const QString shipped = kProgram + QStringLiteral("/bookshelf_files_lib/") + name;
        // The extra style sheet is appended to the default one, not shipped.
        QStringList own = filesBelow(source);
        own.removeAll(QStringLiteral("stylesheet-extra.css"));
        ASSERT_TRUE(own.contains(QStringLiteral("index.htm"))) << name.toStdString();
        for (const QString &file : own) {
            const QString shippedFile = shipped + QLatin1Char('/') + file;
            ASSERT_TRUE(QFileInfo(shippedFile).isFile()) << shippedFile.toStdString();
            EXPECT_EQ(test::readFile(shippedFile), test::readFile(source + QLatin1Char('/') + file))
                << shippedFile.toStdString() << " is not the template's own file";
        }
        EXPECT_NE(test::readFile(shipped + QStringLiteral("/index.htm")), placeholder)
            << name.toStdString() << " ships the default preview page";
    }
}

} // namespace
} // namespace qfm
