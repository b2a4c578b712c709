// Shelves of copies of the sample book, published with the templates and
// language texts of the program folder the build assembles: where the
// tests of regeneration, web export, PDFs and the output commands start.
#pragma once

#include "TestSupport.h"
#include "core/AppState.h"
#include "platform/fs/FileSys.h"
#include "publish/ShelfOptions.h"
#include "publish/WebExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace qfm::test {

/// The program folder the build assembles: templates, language files.
inline const QString kBuiltProgram = QStringLiteral(QFM_BUILT_PROGRAM_DIR);

/// Points the program-wide state at the built program folder and its
/// English texts, with its messages going to `reporter`.
inline void useBuiltProgram(AppState &app, MessageReporter &reporter)
{
    app.reporter = &reporter;
    app.AppName = QStringLiteral("Quillframe Maker");
    app.ProgramFolder = kBuiltProgram;
    app.ShelfFilesFolderName = QStringLiteral("bookshelf_files");
    app.LangTexts.load(kBuiltProgram + QStringLiteral("/lang/EN/program.xml"));
}

/// Makes the shelf folder `folder` with its options file.
inline Status makeShelf(AppState &app, const QString &folder, const ShelfOptionFields &fields)
{
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("Cannot make the folder %1.").arg(folder));
    return WriteShelfOptions(app, folder, fields);
}

/// Copies the sample book to `relative` below `shelf`, failing the test
/// when the copy fails; the book folder, ending in "/".
inline QString addSampleBook(const QString &shelf, const QString &relative)
{
    const QString folder = FileSys::join(shelf, relative);
    EXPECT_TRUE(FileSys::copyFolder(kSampleBook, folder, true)) << folder.toStdString();
    return folder + QLatin1Char('/');
}

/// The tree below a shelf folder as the bookshelf tree shows it: four
/// levels, "_" folders left out, names as texts.
inline ExportNode shelfTree(const QString &folder, const QString &text, int depth = 0)
{
    ExportNode node{folder, text, {}};
    if (depth == 4)
        return node;
    for (const QString &name : FileSys::subfolderNames(folder)) {
        if (!name.startsWith(QLatin1Char('_')))
            node.children.append(shelfTree(FileSys::join(folder, name), name, depth + 1));
    }
    return node;
}

/// A test on shelves in a temporary folder, with the program-wide state
/// pointing at the built program and its messages recorded.
class SampleShelfTest : public ::testing::Test {
protected:
    SampleShelfTest() { useBuiltProgram(app, reporter); }

    QTemporaryDir dir;
    RecordingReporter reporter;
    AppState app;
};

} // namespace qfm::test
