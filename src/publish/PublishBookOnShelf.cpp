#include "publish/PublishBookOnShelf.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/FileSys.h"
#include "publish/BookRunner.h"
#include "publish/PublishBook.h"
#include "publish/clsLabLib.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace qfm {

namespace {

/// The name the bookshelf list gives the shelf folder; its folder's name
/// when the list has none.
QString shelfName(const AppState &app, const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const clsHash &shelves = app.Bookshelves;
    for (int i = 0; i < shelves.count(); ++i) {
        if (!canonical.isEmpty() && QFileInfo(shelves.valueAt(i)).canonicalFilePath() == canonical)
            return shelves.keyAt(i);
    }
    return FileSys::lastComponent(folder);
}

/// Makes one shelf's contents with `worker`, a copy of the state for a
/// thread of its own: it reaches no window and keeps its messages, a
/// failure's among them, in `messages` for the main thread.
TocResult makeContents(AppState &worker, BookMessages &messages, const ContentsOfShelf &shelf,
                       const QString &noiseWords, const std::function<bool()> &stopped = {})
{
    worker.MainForm = nullptr;
    worker.reporter = &messages;
    clsLabLib library(worker);
    library.setTopDir(shelf.folder);
    library.LibName = shelf.name;
    library.noiseWords = noiseWords;
    const TocResult toc = library.MakeXMLTOC(stopped);
    if (!toc.stopped && !toc.files)
        messages.show(QStringLiteral("XMLToc: ") + toc.files.message(),
                      MessageReporter::Kind::Error);
    return toc;
}

} // namespace

Status PublishBookOnShelf(AppState &app, clsLab &book)
{
    const Status published = WriteLab2(app, book);
    const QString shelf = book.TopDir;
    // Made only when the shelf has none, or some are missing: whatever pages
    // its templates make (a shelf's templates may make no search page at
    // all), and a rebuild cut short before its pages were all made is
    // mended at the next Finish.
    const auto has = [&shelf](const QString &name) {
        return QFileInfo(FileSys::resolveName(shelf, name)).isFile();
    };
    if (!published || shelf.isEmpty() || std::ranges::all_of(ShelfContentsFiles(shelf), has))
        return published;

    (void)RebuildShelfContents(app, shelf, shelfName(app, shelf));
    return published;
}

bool RebuildShelfContents(AppState &app, const QString &folder, const QString &name)
{
    // Contents still being made from an earlier run write the same files.
    app.cancel.afterWork().wait();
    // Reading every book of a large shelf takes seconds: the work runs on a
    // thread of its own with its own copy of the state.
    BookMessages messages;
    AppState worker(static_cast<const BookState &>(app));
    TocResult toc;
    runInCommand([&] {
        toc = makeContents(worker, messages, {folder, name}, app.settings.noiseWords);
    });
    messages.replay(*app.reporter);
    return bool(toc.files);
}

void RebuildShelfContentsAfterwards(AppState &app, const QList<ContentsOfShelf> &shelves,
                                    bool linkPdfs)
{
    if (shelves.isEmpty())
        return;
    // The work owns its copy of the state. The page generator is not tied
    // to any long operation's Cancel: a stop comes between books.
    auto messages = std::make_shared<BookMessages>();
    auto worker = std::make_shared<AppState>(static_cast<const BookState &>(app));
    worker->runCancel = nullptr;
    if (linkPdfs)
        worker->MakePDFs = true;
    const QString noiseWords = app.settings.noiseWords;
    app.cancel.afterWork().start(
        [worker, messages, shelves, noiseWords](const AfterWork::Stopped &stopped) {
            for (const ContentsOfShelf &shelf : shelves) {
                if (stopped() ||
                    makeContents(*worker, *messages, shelf, noiseWords, stopped).stopped)
                    return;
            }
        },
        [&app, messages] { messages->replay(*app.reporter); });
}

} // namespace qfm
