// Times publishing: generates a shelf of N books of M pages (small
// pictures) in a folder, publishes every book with the shelf's default
// templates and builds the shelf's table of contents, regenerates the whole
// shelf from its book files (RegenerateShelf: no pictures, no PDFs), then
// prints the
// seconds per 1,000 pages and the peak memory. With --xsltproc it also
// times xsltproc running the same templates over the same files: one
// process per template and source, and the fair reference, one process
// per book template over all the shelf's book files (each template
// compiled once, as the regeneration does), and prints the regeneration's
// ratio to both. With --runs N the regeneration and the compile-once
// xsltproc run N times, one after the other, and the medians are taken.
// --threads N publishes N books at once (default: one per core).
// The published shelf stays in the folder. It is no test and asserts
// nothing.
//
// With --cancel it instead times a Cancel: the shelf (default 16 books x
// 999 pages) is regenerated at 1, 8 and 16 threads (or --threads N), and
// Cancel is given at a quarter, half and three quarters of the time a whole
// run takes at that count; it prints the seconds from each Cancel to the
// end of the run, and the longest. With --changed every run's slide pages
// differ from the ones on disk (the shelf's slide template gets a mark of
// the run), as after a change of template, so that every page is written.
//
// With --thumbnails it then gives every page a full-size picture
// (1600 x 1000) and regenerates the shelf with its pictures and
// thumbnails, as the command that regenerates all thumbnails does (page
// pictures, thumbnails and pages, on all cores), and times ImageMagick's
// convert -thumbnail over the same pictures, one process per picture: one
// at a time, then as many at a time as the machine has cores.
//
//   qfm_bench_publish [--books N] [--pages M] --out DIR [--xsltproc]
//                     [--runs N] [--threads N] [--thumbnails] [--cancel]
//                     [--changed]
//                     [--program PROGRAM_FOLDER]
//
// The program folder (templates and language files) is the build's "bin"
// folder beside the benchmark's own, or the benchmark's own folder; --program
// or QFM_PROGRAM_FOLDER names another.
#include "PeakMemory.h"
#include "SilentProgress.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "publish/PublishBook.h"
#include "publish/RegenerateShelf.h"
#include "publish/ShelfOptions.h"
#include "publish/clsLabLib.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace qfm;

using qfm::bench::peakRssKb;

namespace {

/// Marks a folder this program filled, so that a later run may empty it.
const QString kMarker = QStringLiteral(".qfm_bench_publish");

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "qfm_bench_publish: %s\n", qPrintable(what));
    std::exit(1);
}

/// Messages go to the error stream and are counted.
class CountingReporter : public MessageReporter {
  public:
    void show(const QString &text, Kind) override
    {
        ++count;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool askOkCancel(const QString &) override { return true; }
    bool askYesNo(const QString &) override { return true; }
    int count = 0;
};

struct Options {
    int books = 100;
    int pages = 20;
    QString out;
    QString program;
    bool xsltproc = false;
    bool thumbnails = false;
    bool cancel = false;
    bool changed = false;
    int runs = 1;
    int threads = 0;
};

/// The program folder of the build this benchmark came with: "bin" beside
/// the benchmark's own folder (build/bench and build/bin), or the
/// benchmark's own folder when it lies beside the program. Found through
/// the executable's place, so a copied build finds its own folder.
QString programFolderBeside()
{
    const QDir own(QCoreApplication::applicationDirPath());
    for (const QString &folder : {own.filePath(QStringLiteral("../bin")), own.path()}) {
        if (QFileInfo(FileSys::join(folder, QStringLiteral("bookshelf_files/qfx_slide.xsl")))
                .isFile())
            return QDir::cleanPath(folder);
    }
    return {};
}

Options parse(const QStringList &args)
{
    Options options;
    options.program = qEnvironmentVariable("QFM_PROGRAM_FOLDER");
    if (options.program.isEmpty())
        options.program = programFolderBeside();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const auto value = [&]() {
            if (i + 1 >= args.size())
                fail(arg + QStringLiteral(" needs a value"));
            return args.at(++i);
        };
        bool ok = true;
        if (arg == QLatin1String("--books"))
            options.books = value().toInt(&ok);
        else if (arg == QLatin1String("--pages"))
            options.pages = value().toInt(&ok);
        else if (arg == QLatin1String("--out"))
            options.out = value();
        else if (arg == QLatin1String("--program"))
            options.program = value();
        else if (arg == QLatin1String("--xsltproc"))
            options.xsltproc = true;
        else if (arg == QLatin1String("--runs"))
            options.runs = value().toInt(&ok);
        else if (arg == QLatin1String("--threads"))
            options.threads = value().toInt(&ok);
        else if (arg == QLatin1String("--thumbnails"))
            options.thumbnails = true;
        else if (arg == QLatin1String("--cancel"))
            options.cancel = true;
        else if (arg == QLatin1String("--changed"))
            options.changed = true;
        else
            fail(QStringLiteral(
                     "unknown argument %1\nusage: qfm_bench_publish [--books N] "
                     "[--pages M] --out DIR [--xsltproc] [--runs N] [--threads N] [--thumbnails] "
                     "[--cancel] [--program FOLDER]")
                     .arg(arg));
        if (!ok)
            fail(arg + QStringLiteral(" needs a number"));
    }
    if (options.cancel) {
        if (!args.contains(QStringLiteral("--books")))
            options.books = 16;
        if (!args.contains(QStringLiteral("--pages")))
            options.pages = 999;
    }
    if (options.out.isEmpty())
        fail(QStringLiteral("--out DIR is missing"));
    // Page numbers of a book are 16-bit on disk and in the page names.
    if (options.books < 1 || options.pages < 1 || options.pages > 999)
        fail(QStringLiteral("--books must be at least 1 and --pages from 1 to 999"));
    if (options.runs < 1)
        fail(QStringLiteral("--runs must be at least 1"));
    return options;
}

/// An empty shelf folder: a new one, or one an earlier run filled.
QString prepareShelf(const QString &out)
{
    QDir dir(out);
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!QFileInfo::exists(dir.filePath(kMarker)))
            fail(out + QStringLiteral(" is not empty and was not made by this program"));
        if (!dir.removeRecursively())
            fail(QStringLiteral("cannot empty ") + out);
    }
    if (!QDir().mkpath(out))
        fail(QStringLiteral("cannot create ") + out);
    QFile marker(dir.filePath(kMarker));
    if (!marker.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write in ") + out);
    return QDir(out).absolutePath() + QLatin1Char('/');
}

QByteArray smallPng(int seed)
{
    QImage picture(96, 64, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((seed * 37) % 360, 120, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write ") + path);
}

/// Book n's place on the shelf: five books to a category, five categories
/// to a type.
void placeBook(clsLab &book, const QString &shelf, int n)
{
    book.TopDir = shelf;
    book.LabType =
        QStringLiteral("a%1 Topic %2").arg(n / 25 % 10).arg(n / 25 + 1, 3, 10, QLatin1Char('0'));
    book.LabCategory = QStringLiteral("b%1 Subject %2").arg(n / 5 % 5).arg(n / 5 % 5 + 1);
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("Book %1").arg(n + 1, 5, 10, QLatin1Char('0'));
}

/// Folders and pictures of every book; the books' pages are set up in
/// memory when they are published.
void generatePictures(const QString &shelf, const Options &options, AppState &app)
{
    const QList<QByteArray> pictures = {smallPng(1), smallPng(2), smallPng(3)};
    for (int n = 0; n < options.books; ++n) {
        clsLab book(app);
        placeBook(book, shelf, n);
        const QString folder = book.labPath();
        if (!QDir().mkpath(folder + QStringLiteral("thumbnails")))
            fail(QStringLiteral("cannot create ") + folder);
        for (int page = 1; page <= options.pages; ++page) {
            const QString name = QStringLiteral("pic%1.png").arg(page, 2, 10, QLatin1Char('0'));
            writeBytes(folder + name, pictures.at(page % 3));
            writeBytes(folder + QStringLiteral("thumbnails/") + name, pictures.at(page % 3));
        }
    }
}

void fillBook(clsLab &book, int n, int pages)
{
    for (int page = 1; page <= pages; ++page) {
        book.SlideIndex = book.MaxCount();
        if (!book.NextSlideNoSave())
            fail(QStringLiteral("cannot add a page"));
        book.setCurrentPic(QStringLiteral("pic%1.png").arg(page, 2, 10, QLatin1Char('0')));
        book.setCurrentTitle(QStringLiteral("Step %1 of book %2").arg(page).arg(n + 1));
        book.setCurrentPicLabel(QStringLiteral("The window at step %1").arg(page));
        book.setCurrentText(
            QStringLiteral("<p>Open the <b>File</b> menu and choose <i>Save as</i>. Book %1, "
                           "page %2: word%1x%2.</p><ul><li>Type a name.</li><li>Press "
                           "Enter.</li></ul>")
                .arg(n + 1)
                .arg(page));
    }
    book.Description = QStringLiteral("A generated book of %1 pages").arg(pages);
    book.bookKeywords = QStringLiteral("generated, bench");
}

/// The parameters the page generator gives every template, for xsltproc.
QStringList xsltprocParameters(const AppState &app, bool slideshow)
{
    QStringList args;
    const auto add = [&args](const QString &name, const QString &value) {
        args << QStringLiteral("--stringparam") << name << value;
    };
    add(QStringLiteral("web"), QString());
    const char *const words[][2] = {
        {"search", "psearch"}, {"back", "pback"},   {"next", "pnext"},
        {"top", "ptop"},       {"style", "pstyle"}, {"bookshelf", "pbookshelf"},
        {"titles", "titles"},  {"all", "pall"},     {"thumbnails", "thumbnails"}};
    for (const auto &word : words)
        add(QLatin1String(word[0]), app.GetLangParam(QLatin1String(word[1])));
    add(QStringLiteral("thumbnailHeight"), QStringLiteral("160"));
    if (slideshow) {
        add(QStringLiteral("useWipe"), QStringLiteral("true"));
        add(QStringLiteral("picDuration"), QStringLiteral("4"));
        add(QStringLiteral("introDuration"), QStringLiteral("2"));
        add(QStringLiteral("fadeDuration"), QStringLiteral("1"));
    }
    return args;
}

/// Runs xsltproc with every template of `prefix` over `source`; returns the
/// number of runs.
int runXsltproc(const QString &xsltproc, const AppState &app, const QString &shelf,
                const QString &prefix, const QString &source, const QString &outFolder)
{
    int runs = 0;
    for (const QString &name : FileSys::fileNames(shelf, {prefix + QStringLiteral("*.xsl")})) {
        QStringList args = xsltprocParameters(app, name.contains(QLatin1String("slideshow")));
        args << QStringLiteral("--nonet") << QStringLiteral("--output")
             << FileSys::join(outFolder, QStringLiteral("%1.out").arg(++runs))
             << FileSys::join(shelf, name) << source;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(xsltproc, args);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            std::fprintf(stderr, "xsltproc failed on %s with %s\n", qPrintable(name),
                         qPrintable(source));
    }
    return runs;
}

/// Runs xsltproc once per template of `prefix`, each over all `sources`
/// (xsltproc compiles the template once and transforms the files one after
/// the other); the results go to one file per template in `outFolder`.
/// Returns the number of processes.
int runXsltprocOverAll(const QString &xsltproc, const AppState &app, const QString &shelf,
                       const QString &prefix, const QStringList &sources, const QString &outFolder)
{
    int runs = 0;
    for (const QString &name : FileSys::fileNames(shelf, {prefix + QStringLiteral("*.xsl")})) {
        QStringList args = xsltprocParameters(app, name.contains(QLatin1String("slideshow")));
        args << QStringLiteral("--nonet") << FileSys::join(shelf, name) << sources;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(
            FileSys::join(outFolder, QStringLiteral("all%1.out").arg(++runs)));
        process.start(xsltproc, args);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            std::fprintf(stderr, "xsltproc failed on %s over all books\n", qPrintable(name));
    }
    return runs;
}

/// User and system time of the whole process so far, all threads.
qint64 processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// Full-size copies for every page of every book; returns their paths.
QStringList writeFullSizePictures(const QString &shelf, const Options &options, AppState &app)
{
    QImage picture(1600, 1000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QStringList paths;
    for (int n = 0; n < options.books; ++n) {
        clsLab book(app);
        placeBook(book, shelf, n);
        const QString highres = book.labPath() + QStringLiteral("highres/");
        if (!QDir().mkpath(highres))
            fail(QStringLiteral("cannot create ") + highres);
        for (int page = 1; page <= options.pages; ++page) {
            const QString path =
                highres + QStringLiteral("pic%1.png").arg(page, 2, 10, QLatin1Char('0'));
            writeBytes(path, png);
            paths.append(path);
        }
    }
    return paths;
}

/// Real ImageMagick, not a stand-in: it names itself.
QString imageMagickConvert()
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        return {};
    QProcess process;
    process.start(convert, {QStringLiteral("-version")});
    process.waitForFinished(10000);
    return process.readAllStandardOutput().contains("ImageMagick") ? convert : QString();
}

/// Milliseconds for ImageMagick to make a thumbnail of every picture, one
/// process per picture with `parallel` of them running at once; the
/// thumbnails are as wide as the regeneration makes them.
qint64 convertThumbnails(const QString &convert, const QStringList &pictures, int parallel)
{
    QTemporaryDir out;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> running;
    const auto finish = [&](QProcess &process) {
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            std::fprintf(stderr, "convert failed on %s\n", qPrintable(process.arguments().first()));
    };
    int n = 0;
    for (const QString &path : pictures) {
        if (int(running.size()) == parallel) {
            finish(*running.front());
            running.erase(running.begin());
        }
        auto process = std::make_unique<QProcess>();
        process->start(convert, {path, QStringLiteral("-thumbnail"), QStringLiteral("160x"),
                                 FileSys::join(out.path(), QStringLiteral("%1.png").arg(++n))});
        running.push_back(std::move(process));
    }
    for (const auto &process : running)
        finish(*process);
    return timer.elapsed();
}

/// Regenerates the shelf at each thread count, giving Cancel at a quarter,
/// half and three quarters of a whole run's time, and prints the seconds
/// from each Cancel to the end of the run.
void timeCancel(AppState &app, RegenerateShelfArgs regeneration, const Options &options)
{
    const QList<int> counts =
        options.threads > 0 ? QList<int>{options.threads} : QList<int>{1, 8, 16};
    // Each run marks the slide pages with its number, so none holds the
    // bytes of the run before.
    const QString slideTemplate =
        FileSys::join(regeneration.folder, QStringLiteral("qfx_slide.xsl"));
    QByteArray slideText;
    if (options.changed && !FileSys::readFile(slideTemplate, slideText))
        fail(QStringLiteral("cannot read %1").arg(slideTemplate));
    int runNumber = 0;
    const auto regenerate = [&] {
        if (options.changed) {
            QByteArray marked = slideText;
            marked.replace("<head>", "<head><meta name=\"qfm-bench-run\" content=\"" +
                                         QByteArray::number(++runNumber) + "\"/>");
            if (!FileSys::writeFileAtomic(slideTemplate, marked))
                fail(QStringLiteral("cannot write %1").arg(slideTemplate));
        }
        return RegenerateShelf(app, regeneration);
    };
    double longest = 0;
    for (const int threads : counts) {
        regeneration.threads = threads;
        bench::SilentProgress progress;
        regeneration.progress = &progress;
        // The shorter of two whole runs: the first at a count may pay for
        // what the runs after it find ready, and a Cancel timed from it
        // could come after they have ended.
        qint64 wholeMs = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 2; ++run) {
            QElapsedTimer timer;
            timer.start();
            (void)regenerate();
            wholeMs = std::min(wholeMs, timer.elapsed());
        }
        std::printf("%2d threads: whole run %.2f s; from Cancel to the end:", threads,
                    double(wholeMs) / 1000.0);
        for (const int quarter : {1, 2, 3}) {
            QElapsedTimer sinceCancel;
            QTimer cancelAt;
            cancelAt.setSingleShot(true);
            cancelAt.setTimerType(Qt::PreciseTimer);
            QObject::connect(&cancelAt, &QTimer::timeout, [&] {
                app.cancel.cancel();
                sinceCancel.start();
            });
            cancelAt.start(int(wholeMs * quarter / 4));
            const RegenerateShelfResult result = regenerate();
            // A run that ended before its Cancel came must not be cancelled
            // by it later.
            cancelAt.stop();
            const double seconds =
                sinceCancel.isValid() ? double(sinceCancel.nsecsElapsed()) / 1e9 : -1.0;
            std::printf("  %.3f s (%d books done)", seconds, result.booksDone);
            longest = std::max(longest, seconds);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("longest from Cancel to the end of a run: %.3f s\n", longest);
}

void report(const char *what, qint64 ms, long pages)
{
    const double seconds = double(ms) / 1000.0;
    std::printf("%-34s %9.2f s   %8.3f s per 1,000 pages\n", what, seconds,
                seconds * 1000.0 / double(pages));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const Options options = parse(application.arguments());

    CountingReporter reporter;
    AppState app;
    app.reporter = &reporter;
    app.AppName = QStringLiteral("Quillframe Maker");
    app.ProgramFolder = options.program;
    app.ShelfFilesFolderName = QStringLiteral("bookshelf_files");
    app.LangTexts.load(FileSys::join(options.program, QStringLiteral("lang/EN/program.xml")));
    app.settings.QFMNoticeFlag = true;
    if (!QFileInfo(FileSys::join(options.program, QStringLiteral("bookshelf_files/qfx_slide.xsl")))
             .isFile())
        fail(options.program.isEmpty()
                 ? QStringLiteral("no program folder beside this benchmark (use --program)")
                 : QStringLiteral("no page templates in %1/bookshelf_files (use --program)")
                       .arg(options.program));

    const QString shelf = prepareShelf(options.out);
    const long pages = long(options.books) * options.pages;
    std::printf("shelf %s: %d books x %d pages = %ld pages\n", qPrintable(shelf), options.books,
                options.pages, pages);

    ShelfOptionFields fields;
    fields.bookshelfName = QStringLiteral("Bench shelf");
    fields.maxImageWidth = 800;
    fields.maxImageHeight = 600;
    fields.thumbnailHeight = 160;
    fields.maxHRWidth = 1600;
    fields.imgCompression = 2;
    if (Status written = WriteShelfOptions(app, shelf, fields); !written)
        fail(written.message());

    QElapsedTimer timer;
    timer.start();
    generatePictures(shelf, options, app);
    std::printf("%-34s %9.2f s\n", "generate folders and pictures",
                double(timer.elapsed()) / 1000.0);

    const ShelfOptionsSnapshot shelfOptions;
    timer.restart();
    for (int n = 0; n < options.books; ++n) {
        clsLab book(app, &shelfOptions);
        placeBook(book, shelf, n);
        fillBook(book, n, options.pages);
        (void)WriteLab2(app, book);
    }
    const qint64 publishMs = timer.elapsed();

    timer.restart();
    clsLabLib library(app);
    library.setTopDir(shelf);
    library.LibName = fields.bookshelfName;
    library.noiseWords = QStringLiteral("the a an of");
    const TocResult toc = library.MakeXMLTOC();
    const qint64 tocMs = timer.elapsed();
    if (!toc.files)
        fail(toc.files.message());

    // Regeneration reads every book back and publishes it again with the
    // templates compiled once for the run. With --xsltproc each run is
    // followed by the compile-once reference, so that both see the same
    // state of the machine.
    const QString xsltproc =
        options.xsltproc ? QStandardPaths::findExecutable(QStringLiteral("xsltproc")) : QString();
    if (options.xsltproc && xsltproc.isEmpty())
        fail(QStringLiteral("xsltproc is not installed (Debian package xsltproc)"));
    QStringList bookFiles;
    for (int n = 0; n < options.books; ++n) {
        clsLab book(app);
        placeBook(book, shelf, n);
        bookFiles.append(book.labPath() + QStringLiteral("qframe.xml"));
    }
    QTemporaryDir xsltprocOut;
    RegenerateShelfArgs regeneration;
    regeneration.folder = shelf;
    regeneration.name = fields.bookshelfName;
    regeneration.threads = options.threads;
    if (options.cancel) {
        timeCancel(app, regeneration, options);
        return 0;
    }
    std::vector<qint64> regenerateRuns;
    std::vector<qint64> compiledOnceRuns;
    std::vector<qint64> regenerateCpuRuns;
    for (int run = 0; run < options.runs; ++run) {
        const qint64 cpuBefore = processCpuMs();
        timer.restart();
        const RegenerateShelfResult regenerated = RegenerateShelf(app, regeneration);
        regenerateRuns.push_back(timer.elapsed());
        regenerateCpuRuns.push_back(processCpuMs() - cpuBefore);
        if (!regenerated.ran || regenerated.booksDone != options.books)
            fail(QStringLiteral("the regeneration did %1 of %2 books")
                     .arg(regenerated.booksDone)
                     .arg(options.books));
        if (options.xsltproc) {
            timer.restart();
            (void)runXsltprocOverAll(xsltproc, app, shelf, QStringLiteral("qfx_"), bookFiles,
                                     xsltprocOut.path());
            compiledOnceRuns.push_back(timer.elapsed());
        }
    }
    const qint64 regenerateMs = median(regenerateRuns);

    report("publish books (WriteLab2)", publishMs, pages);
    report("table of contents (MakeXMLTOC)", tocMs, pages);
    report("total", publishMs + tocMs, pages);
    report(options.runs > 1 ? "regenerate shelf, median" : "regenerate shelf (RegenerateShelf)",
           regenerateMs, pages);
    report("  processor time, all threads", median(regenerateCpuRuns), pages);
    std::printf("messages shown: %d\n", reporter.count);
    std::printf("peak memory (VmHWM): %ld kB\n", peakRssKb());

    qint64 thumbnailsMs = -1;
    QStringList fullSize;
    if (options.thumbnails) {
        fullSize = writeFullSizePictures(shelf, options, app);
        app.RegenPictures = true;
        timer.restart();
        const RegenerateShelfResult remade = RegenerateShelf(app, regeneration);
        thumbnailsMs = timer.elapsed();
        app.RegenPictures = false;
        if (remade.booksDone != options.books)
            fail(QStringLiteral("the picture regeneration did %1 of %2 books")
                     .arg(remade.booksDone)
                     .arg(options.books));
        report("regenerate with pictures", thumbnailsMs, pages);
        std::printf("peak memory (VmHWM): %ld kB\n", peakRssKb());
    }

    if (options.thumbnails) {
        const QString convert = imageMagickConvert();
        if (convert.isEmpty()) {
            std::printf("convert: ImageMagick is not installed (Debian package imagemagick)\n");
        } else {
            const int cores = std::max(1, QThread::idealThreadCount());
            const qint64 oneMs = convertThumbnails(convert, fullSize, 1);
            report("convert -thumbnail, one at a time", oneMs, pages);
            const qint64 allMs = convertThumbnails(convert, fullSize, cores);
            const QByteArray label =
                "convert -thumbnail, " + QByteArray::number(cores) + " at a time";
            report(label.constData(), allMs, pages);
            std::printf("picture regeneration / convert one at a time: %.2f\n",
                        oneMs > 0 ? double(thumbnailsMs) / double(oneMs) : 0.0);
            std::printf("picture regeneration / convert %d at a time: %.2f\n", cores,
                        allMs > 0 ? double(thumbnailsMs) / double(allMs) : 0.0);
        }
    }

    if (options.xsltproc) {
        QTemporaryDir out;
        int runs = 0;
        timer.restart();
        for (const QString &source : std::as_const(bookFiles))
            runs += runXsltproc(xsltproc, app, shelf, QStringLiteral("qfx_"), source, out.path());
        const qint64 booksMs = timer.elapsed();
        timer.restart();
        runs += runXsltproc(xsltproc, app, shelf, QStringLiteral("toc_"),
                            shelf + QStringLiteral("qframetoc.xml"), out.path());
        runs += runXsltproc(xsltproc, app, shelf, QStringLiteral("opt_"),
                            shelf + QStringLiteral("options.xml"), out.path());
        const qint64 shelfMs = timer.elapsed();
        const qint64 compiledOnceMs = median(compiledOnceRuns);
        const int templates = int(FileSys::fileNames(shelf, {QStringLiteral("qfx_*.xsl")}).size());
        std::printf("xsltproc, %d runs (one process each, results not split into pages):\n", runs);
        report("  book templates", booksMs, pages);
        report("  shelf templates", shelfMs, pages);
        report("  total", booksMs + shelfMs, pages);
        std::printf("xsltproc, one process per book template over all %d books (%d processes, "
                    "each template compiled once%s):\n",
                    options.books, templates, options.runs > 1 ? ", median" : "");
        report("  book templates", compiledOnceMs, pages);
        std::printf("regeneration / xsltproc book templates, one process per book: %.2f\n",
                    booksMs > 0 ? double(regenerateMs) / double(booksMs) : 0.0);
        std::printf("regeneration / xsltproc book templates, compiled once: %.2f\n",
                    compiledOnceMs > 0 ? double(regenerateMs) / double(compiledOnceMs) : 0.0);
    }
    return 0;
}
