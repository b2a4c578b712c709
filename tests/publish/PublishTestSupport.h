#pragma once

#include "TestSupport.h"
#include "core/AppState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QTemporaryDir>

namespace qfm::test {

/// A temporary program folder and the program-wide state pointing at it,
/// with messages recorded.
class PublishTest : public ::testing::Test {
  protected:
    PublishTest()
    {
        app.reporter = &reporter;
        app.ProgramFolder = path(QStringLiteral("program"));
        app.ShelfFilesFolderName = QStringLiteral("bookshelf_files");
        QDir().mkpath(path(QStringLiteral("program/bookshelf_files")));
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    QString write(const QString &relative, const QByteArray &bytes) const
    {
        writeFile(path(relative), bytes);
        return path(relative);
    }

    QByteArray read(const QString &relative) const { return readFile(path(relative)); }

    /// Every file below a folder, as paths relative to it, sorted.
    static QStringList filesBelow(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    QTemporaryDir m_dir;
    RecordingReporter reporter;
    AppState app;
};

} // namespace qfm::test
