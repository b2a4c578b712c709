#pragma once

#include "TestSupport.h"
#include "core/AppState.h"
#include "publish/IProgressWindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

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

/// Records what a long operation shows in its progress window; `onStatus`
/// and `onValue` run after each status text and each step of the bar (a
/// test presses Cancel there). The bar's range begins as a new one's.
class RecordingProgress : public IProgressWindow {
public:
    void showProgress(const QString &text) override
    {
        caption = text;
        shown = true;
        finished = false;
        closed = false;
    }
    void setStatus(const QString &text) override
    {
        statuses.append(text);
        if (onStatus)
            onStatus(text);
    }
    void setMaximum(int maximum) override { m_maximum = maximum; }
    int maximum() const override { return m_maximum; }
    void setValue(int value) override
    {
        m_value = value;
        if (onValue)
            onValue(value);
    }
    int value() const override { return m_value; }
    void setResultFolder(const QString &folder) override { resultFolder = folder; }
    void finish() override { finished = true; }
    void closeProgress() override { closed = true; }

    QString caption;
    QStringList statuses;
    QString resultFolder;
    bool shown = false;
    bool finished = false;
    bool closed = false;
    std::function<void(const QString &)> onStatus;
    std::function<void(int)> onValue;

private:
    int m_maximum = 100;
    int m_value = 0;
};

} // namespace qfm::test
