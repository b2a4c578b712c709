/*
 * Shared fixture for shelf dialog and command tests. SetUp builds a program folder inside a
 * temporary directory by copying the built template folders, then loads the English texts, points
 * the configuration at a file in that folder and adds the tree's root node. Tests register shelves
 * with addShelf, which puts each shelf in both the shelf list and the tree. They find nodes by
 * folder with nodeOf, and compare `snapshot` results taken before and after a command to prove
 * what changed on disk.
 */
#pragma once

#include "core/AppState.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "RecordingTreeHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace qfm::test {

/// Every file below a folder with its bytes: what "nothing changed" compares.
inline QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system entries are included so that no file a command creates or removes is
    // missed. Without the FollowSymlinks flag the iterator does not descend into a linked folder,
    // so a link to another shelf counts as one entry.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Keys are relative to `folder`, so two snapshots of the same folder compare equal entry
        // by entry. Folders and links are recorded as "<dir>" rather than as their contents.
        files.insert(QDir(folder).relativeFilePath(path),
                     info.isFile() && !info.isSymLink() ? readFile(path) : QByteArray("<dir>"));
    }
    return files;
}

/// A program folder with the built templates and the English texts, a
/// configuration file in it, and a bookshelf tree.
class ShelfDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Messages and the answers to questions go through the recording reporter, which tests
        // inspect and preset.
        app.reporter = &reporter;
        app.ProgramFolder = path(QStringLiteral("program"));
        app.ShelfFilesFolderName = QStringLiteral("bookshelf_files");
        app.ShelfFilesPath = FileSys::join(app.ProgramFolder, app.ShelfFilesFolderName);
        app.ConfigFileName = QStringLiteral("qfconfig.xml");
        app.XmlConfig.setPath(FileSys::join(app.ProgramFolder, app.ConfigFileName));
        // An ASSERT inside SetUp only leaves SetUp, so a failed copy stops the fixture before the
        // texts are loaded.
        for (const char *folder : {"bookshelf_files", "bookshelf_files_lib"})
            ASSERT_TRUE(FileSys::copyFolder(QStringLiteral(QFM_BUILT_PROGRAM_DIR "/") + QLatin1String(folder),
                                            FileSys::join(app.ProgramFolder, QLatin1String(folder)), true));
        ASSERT_TRUE(app.LangTexts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml")));
        app.LangTexts.table().set(QStringLiteral("home"), QStringLiteral("Home"));
        app.CopyrightTexts.Add(QStringLiteral("c1"), QStringLiteral("All rights reserved"));
        app.CopyrightTexts.Add(QStringLiteral("c2"), QStringLiteral("Free to share"));
        app.settings.maxWidth = 640;
        app.settings.maxHeight = 480;
        // The root node exists before any shelf node is added through addShelf.
        tree.addRootNode();
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }
    QString text(const char *id) const { return app.GetLangText(QLatin1String(id)); }

    /// Registers a local shelf in the list and the tree and returns its node.
    ShelfNode addShelf(const QString &name, const QString &folder)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        app.Bookshelves.Add(name, folder);
        // nextShelfKey supplies a fresh key each time: in ShelfFileCommandsTest the first shelf
        // added gets "k1", which that test later looks up with findNode.
        ShelfNode node = tree.addShelfNode(tree.nextShelfKey(), name, folder);
        tree.fillShelfNode(node);
        return node;
    }

    /// The node whose tag is `folder`.
    ShelfNode nodeOf(const QString &folder) const
    {
        // A linear scan over every node. It returns a null node when no tag matches, which callers
        // check with isNull.
        for (const ShelfNode &node : tree.nodes())
            if (node.tag() == folder)
                return node;
        return {};
    }

    QTemporaryDir dir;
    AppState app;
    RecordingReporter reporter;
    RecordingTreeHost host;
    QTreeWidget widget;
    // Declared after `app` and `widget` because the tree is built from both, and members are
    // constructed in declaration order.
    ShelfTree tree{app, &widget};
};

} // namespace qfm::test
