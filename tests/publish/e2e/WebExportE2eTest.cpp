// A shelf of sample books regenerated and exported for the web, the export
// served by an HTTP server on the loopback address and opened in headless
// Chromium by check-pages.mjs: every page loads without errors, the links
// between the books and the contents work, and the search finds a word of
// the last book. Set QFM_E2E_KEEP to a folder to keep the shelf and its
// export there.
#include "core/AppState.h"
#include "platform/fs/FileSys.h"
#include "publish/RegenerateShelf.h"
#include "publish/ShelfOptions.h"
#include "publish/WebExport.h"
#include "publish/clsLabLib.h"

#include "PageChecks.h"
#include "SampleShelf.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qfm {
namespace {

// Put into the first page of the last book only.
const QString kRareWord = QStringLiteral("Vermiculite");

// Builds a three-book shelf, regenerates it and its contents, exports it for the web, writes a
// JSON plan of pages, links and searches, and hands that plan to the browser checks.
TEST(WebExportE2e, ExportedShelfWorksFromAWebServer)
{
    // The test is skipped rather than failed when node is not on the PATH, since the page checks
    // run under node.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        GTEST_SKIP() << "node is not installed";
    // QFM_CHROMIUM overrides the browser path, which defaults to /usr/bin/chromium.
    const QString chromium = qEnvironmentVariable("QFM_CHROMIUM", QStringLiteral("/usr/bin/chromium"));
    if (!QFileInfo(chromium).isExecutable())
        GTEST_SKIP() << chromium.toStdString() << " is not installed";

    // The plan file is always written here, even when QFM_E2E_KEEP sends the shelf elsewhere, and
    // it is removed when the test ends.
    QTemporaryDir dir;
    test::RecordingReporter reporter;
    AppState app;
    test::useBuiltProgram(app, reporter);
    app.settings.QFMNoticeFlag = true;

    const QString keep = qEnvironmentVariable("QFM_E2E_KEEP");
    const QString root = keep.isEmpty() ? dir.path() : keep;
    const QString shelf = root + QStringLiteral("/Web Shelf");
    // Removing the shelf and the "_web" folder beside it first lets a kept folder be reused run
    // after run without leftovers from an earlier export.
    QDir(shelf).removeRecursively();
    QDir(shelf + QStringLiteral("_web")).removeRecursively();
    ShelfOptionFields fields;
    fields.bookshelfName = QStringLiteral("Web Shelf");
    fields.thumbnailHeight = 160;
    ASSERT_TRUE(test::makeShelf(app, shelf, fields));

    const QStringList books = {QStringLiteral("A1 Garden/B1 Tools/Books/a1 Spades"),
                               QStringLiteral("A1 Garden/B2 Soil/Books/Compost heap"),
                               QStringLiteral("A2 House/B1 Rooms/Books/Kitchen")};
    for (const QString &book : books)
        test::addSampleBook(shelf, book);
    // The last book is final, and its first page has a word of its own.
    const QString last = FileSys::join(shelf, books.last());
    // The "final" folder made here is checked further down to be absent from the export.
    ASSERT_TRUE(QDir().mkpath(last + QStringLiteral("/final")));
    QByteArray xml = test::readFile(last + QStringLiteral("/qframe.xml"));
    // Asserting the sentence is there before replacing it keeps a changed sample from silently
    // dropping the rare word, which would only show up later as a failed search.
    ASSERT_TRUE(xml.contains("Every book begins on a bookshelf."));
    xml.replace("Every book begins on a bookshelf.", "Every book begins on a Vermiculite bookshelf.");
    test::writeFile(last + QStringLiteral("/qframe.xml"), xml);

    RegenerateShelfArgs regeneration;
    regeneration.folder = shelf;
    regeneration.name = QStringLiteral("Web Shelf");
    const RegenerateShelfResult regenerated = RegenerateShelf(app, regeneration);
    ASSERT_EQ(regenerated.booksDone, 3) << reporter.texts().join('\n').toStdString();
    clsLabLib library(app);
    library.setTopDir(shelf);
    library.LibName = QStringLiteral("Web Shelf");
    ASSERT_TRUE(library.MakeXMLTOC().ok());
    // Clearing the messages here means the emptiness check after the export sees only what the
    // export reported.
    reporter.messages.clear();

    WebExportArgs args;
    args.shelf = test::shelfTree(shelf, QStringLiteral("Web Shelf"));
    args.exportOption = true;
    const WebExportResult exported = convertToWebLong(app, args);
    ASSERT_TRUE(exported.completed) << reporter.texts().join('\n').toStdString();
    EXPECT_EQ(exported.booksExported, 3);
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    // Every page the export made or copied for readers: the contents pages
    // and every page of the books.
    const QString web = exported.exportFolder;
    QStringList pages;
    for (const QString &name : {QStringLiteral("index.htm"), QStringLiteral("search.htm"),
                                QStringLiteral("qframetocp.htm")})
        pages.append(name);
    QDirIterator it(web, {QStringLiteral("*.htm")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(web).relativeFilePath(it.next());
        // Only paths of five components are book pages, e.g.
        // A1_Garden/B1_Tools/Books/a1_Spades/slide01.htm; shallower contents pages count only if
        // named in the list above.
        if (FileSys::components(relative).size() == 5)
            pages.append(relative);
    }
    // The exported paths are the book paths with each space turned into an underscore, e.g. "A1
    // Garden" becomes "A1_Garden".
    const QString first = QStringLiteral("A1_Garden/B1_Tools/Books/a1_Spades");
    const QString lastWeb = QStringLiteral("A2_House/B1_Rooms/Books/Kitchen");
    // This confirms the page holding the rare word was found before the browser is asked to search
    // for it.
    ASSERT_TRUE(pages.contains(lastWeb + QStringLiteral("/slide01.htm")));
    ASSERT_FALSE(QFileInfo(web + QLatin1Char('/') + lastWeb + QStringLiteral("/final")).exists());

    // The plan names the served folder, every page to load, the links to follow, one next-page
    // step and the search with the page it must find.
    QJsonObject plan;
    plan[QStringLiteral("shelf")] = web;
    plan[QStringLiteral("serve")] = true;
    plan[QStringLiteral("pages")] = QJsonArray::fromStringList(pages);
    plan[QStringLiteral("follow")] = QJsonArray{
        QJsonObject{{QStringLiteral("from"), first + QStringLiteral("/slide01.htm")},
                    {QStringLiteral("to"), QStringLiteral("index.htm")}},
        QJsonObject{{QStringLiteral("from"), QStringLiteral("index.htm")},
                    {QStringLiteral("to"), lastWeb + QStringLiteral("/index.htm")}},
        QJsonObject{{QStringLiteral("from"), lastWeb + QStringLiteral("/slide01.htm")},
                    {QStringLiteral("to"), QStringLiteral("search.htm")}}};
    plan[QStringLiteral("next")] =
        QJsonObject{{QStringLiteral("from"), first + QStringLiteral("/slide01.htm")},
                    {QStringLiteral("to"), first + QStringLiteral("/slide02.htm")}};
    plan[QStringLiteral("searches")] = QJsonArray{
        QJsonObject{{QStringLiteral("page"), QStringLiteral("search.htm")},
                    {QStringLiteral("word"), kRareWord},
                    {QStringLiteral("expect"), lastWeb + QStringLiteral("/slide01.htm")}}};
    const QString planFile = dir.path() + QStringLiteral("/web-plan.json");
    test::writeFile(planFile, QJsonDocument(plan).toJson());

    const test::PageCheckRun run = test::runPageChecks(planFile);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.finished) << "the browser checks did not end";
    const QString &output = run.output;
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << output.toStdString();
    // One "loads without errors" line is expected per listed page, so the count must equal the
    // number of pages.
    EXPECT_EQ(output.count(QStringLiteral("loads without errors")), pages.size())
        << output.toStdString();
    // With QFM_E2E_KEEP set, the browser output is kept beside the shelf.
    if (!keep.isEmpty())
        test::writeFile(root + QStringLiteral("/web-checks.txt"), output.toUtf8());
}

} // namespace
} // namespace qfm
