// Times the full-text search of the bookshelves: generates BOOKS books of
// PAGES pages of plain text ("qframe.txt", one line per page), searches
// them page by page for a word found once and for a word on every page,
// and times `grep -ril` over the same files for comparison. Then fills the
// results window's list with the hits of the common word. Prints
// milliseconds; it is no test and asserts nothing.
//
//   qfm_bench_search [--books N] [--pages M]
#include "PeakMemory.h"
#include "core/LanguageTexts.h"
#include "core/ShelfSearch.h"
#include "core/windows/frmSearchResults.h"
#include "platform/fs/FileSys.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace qfm;

namespace {

// Builds one shelf of books on disk and times three things against it: the shelf search, grep over
// the same folder, and the results window's fill. generate writes the files under a temporary
// folder and returns the SearchBook list that searchHits and frmSearchResults both read, while
// grepFiles scans that folder directly. Every timing goes through bestOf, so each printed figure
// is the fastest of kRounds runs.
constexpr int kRounds = 5;

// Runs the work kRounds times and keeps the smallest wall time in milliseconds, which filters out
// one-off delays such as a cold file cache on the first round.
double bestOf(const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

QList<SearchBook> generate(const QString &root, int books, int pages)
{
    QList<SearchBook> list;
    for (int b = 0; b < books; ++b) {
        // Books are grouped a hundred to a topic folder by integer division, so book 250 lands in
        // Topic 2.
        const QString folder = QStringLiteral("%1/Topic %2/Subject/Books/Book %3").arg(root).arg(b / 100).arg(b);
        QDir().mkpath(folder);
        QByteArray text;
        for (int p = 1; p <= pages; ++p) {
            text += "Open the File menu and choose Save as on page " + QByteArray::number(p) +
                    " of book " + QByteArray::number(b) + ". Type a name and press Enter.";
            // The rare word goes on exactly one page, with the default 2000 books and 20 pages
            // that is page 10 of book 1000. With --pages 1 the target page is 0, which the loop
            // never reaches, so the rare word appears nowhere.
            if (b == books / 2 && p == pages / 2)
                text += " zyzzogeton";
            text += "\r\n";
        }
        QFile file(folder + QStringLiteral("/qframe.txt"));
        // A short write counts as a failure too, so a search never runs over a partly written
        // book.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
        list.append(SearchBook{QStringLiteral("Book %1").arg(b), QStringLiteral("Shelf"),
                               QStringLiteral("Topic %1").arg(b / 100), QStringLiteral("Subject"), folder});
    }
    return list;
}

int searchHits(const QList<SearchBook> &books, const QString &word, QList<SearchHit> *out = nullptr)
{
    QList<SearchHit> hits;
    // A failed search ends the program instead of printing a timing for work that was not done.
    if (!ShelfSearch(SearchRequest{word, true, true}).run(books, hits)) {
        std::fprintf(stderr, "search failed\n");
        std::exit(1);
    }
    if (out)
        *out = hits;
    return int(hits.size());
}

int grepFiles(const QString &grep, const QString &root, const QString &word)
{
    QProcess process;
    process.start(grep, {QStringLiteral("-ril"), word, root});
    process.waitForFinished(-1);
    // With -l, grep prints each matching file's name on its own line, so the newline count is the
    // number of matching files rather than the number of hits.
    return int(process.readAllStandardOutput().count('\n'));
}

} // namespace

int main(int argc, char **argv)
{
    // This must run before QApplication is built. It keeps any platform already set and otherwise
    // picks offscreen, so the results window needs no display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    int books = 2000;
    int pages = 20;
    const QStringList args = app.arguments();
    // A flag is read only when a value follows it, so a trailing flag with no value and any
    // unknown argument are both ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--books"))
            books = args[++i].toInt();
        else if (args[i] == QLatin1String("--pages"))
            pages = args[++i].toInt();
    }
    QTemporaryDir dir;
    if (!dir.isValid() || books <= 0 || pages <= 0)
        return 1;
    std::printf("generating %d books x %d pages...\n", books, pages);
    const QList<SearchBook> list = generate(dir.path(), books, pages);
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));

    for (const char *word : {"zyzzogeton", "menu"}) {
        const QString w = QLatin1String(word);
        int hits = 0;
        const double ours = bestOf([&] { hits = searchHits(list, w); });
        std::printf("search %-12s %6d hits   %9.2f ms", word, hits, ours);
        if (!grep.isEmpty()) {
            int files = 0;
            const double theirs = bestOf([&] { files = grepFiles(grep, dir.path(), w); });
            // The ratio is our time divided by grep's, so a value above 1 means the shelf search
            // was slower.
            std::printf("   grep -ril %9.2f ms (%d files)   ratio %.2f", theirs, files, ours / theirs);
        }
        std::printf("\n");
    }

    QList<SearchHit> hits;
    searchHits(list, QStringLiteral("menu"), &hits);
    LanguageTexts texts;
    frmSearchResults results(texts, [] { return QStringLiteral("slidep"); }, [](const QString &) {});
    // Pending events are processed inside the timed work, so the measured time also covers
    // whatever the fill leaves queued.
    const double fill = bestOf([&] {
        results.fill(true, list, hits);
        QCoreApplication::processEvents();
    });
    std::printf("result list filled with %lld hits   %9.2f ms\n", static_cast<long long>(hits.size()), fill);
    std::printf("peak memory %ld kB\n", bench::peakRssKb());
    return 0;
}
