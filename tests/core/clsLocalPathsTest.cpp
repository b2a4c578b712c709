// The file browser's local operations: the machine's drives, and deleting
// and renaming a file, with the message each failure shows.
#include "core/clsLocalPaths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

using namespace qfm;
using qfm::test::readFile;
using qfm::test::RecordingReporter;
using qfm::test::writeFile;

TEST(clsLocalPaths, RaisesTheDriveEventOncePerMountedFileSystem)
{
    RecordingReporter reporter;
    clsLocalPaths paths(reporter);
    QStringList roots;
    QObject::connect(&paths, &clsLocalPaths::drive, [&](const QString &root) { roots << root; });
    paths.RetreiveLogicalDrives();

    EXPECT_TRUE(roots.contains(QStorageInfo::root().rootPath())) << roots.join(' ').toStdString();
    for (const QString &root : roots)
        EXPECT_TRUE(QFileInfo(root).isDir()) << root.toStdString();
    EXPECT_EQ(roots.size(), QSet<QString>(roots.begin(), roots.end()).size()) << roots.join(' ').toStdString();
    EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST(clsLocalPaths, DeletesAFileAndSaysWhenItCannot)
{
    QTemporaryDir dir;
    RecordingReporter reporter;
    clsLocalPaths paths(reporter);
    const QString file = dir.filePath(QStringLiteral("old picture.png"));
    writeFile(file, "bytes");

    EXPECT_TRUE(paths.DeleteLocalFile(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // Gone already, and a folder, which is no file: each says so by name and
    // the folder stays.
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    EXPECT_FALSE(paths.DeleteLocalFile(file));
    EXPECT_FALSE(paths.DeleteLocalFile(folder));
    EXPECT_EQ(reporter.texts(),
              QStringList({QStringLiteral("Cannot delete ") + file, QStringLiteral("Cannot delete ") + folder}));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inner")).isDir());
}

TEST(clsLocalPaths, RenamesAFileAndSaysWhenItCannot)
{
    QTemporaryDir dir;
    RecordingReporter reporter;
    clsLocalPaths paths(reporter);
    const QString first = dir.filePath(QStringLiteral("first.txt"));
    const QString second = dir.filePath(QStringLiteral("second.txt"));
    const QString taken = dir.filePath(QStringLiteral("taken.txt"));
    writeFile(first, "first");
    writeFile(taken, "taken");

    EXPECT_TRUE(paths.RenameLocalFile(first, second));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(readFile(second), "first");
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // A name that is taken is not overwritten, and a file that is not there
    // cannot be renamed: each says so with the file's current name.
    EXPECT_FALSE(paths.RenameLocalFile(second, taken));
    EXPECT_FALSE(paths.RenameLocalFile(first, dir.filePath(QStringLiteral("third.txt"))));
    EXPECT_EQ(reporter.texts(),
              QStringList({QStringLiteral("Cannot rename ") + second, QStringLiteral("Cannot rename ") + first}));
    EXPECT_EQ(readFile(second), "first");
    EXPECT_EQ(readFile(taken), "taken");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("third.txt"))));
}
