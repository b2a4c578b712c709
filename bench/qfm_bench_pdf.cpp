// Times the book PDF of a 200-page book with pictures: every page has a few
// paragraphs of HTML text and a full-size picture in highres/ (JPEG pages
// 1280 x 800, every fifth a PNG 800 x 600). Prints pages per second and the
// peak memory; it is no test and asserts nothing.
#include "BenchPicture.h"
#include "PeakMemory.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "publish/BookPdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace qfm;

namespace {

// Pages of the generated book; since every fifth one is a PNG, 40 of the 200 pictures are PNG and
// 160 are JPEG.
constexpr int kPages = 200;
// With three rounds, the median printed below is times[1], the middle one after sorting.
constexpr int kRounds = 3;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    AppState state;
    clsLab book(state);
    book.TopDir = dir.path() + QStringLiteral("/shelf/");
    book.LabType = QStringLiteral("A1 Software");
    book.LabCategory = QStringLiteral("B2 Editors");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("C3 Big book");
    book.BookAuthor = QStringLiteral("Bench Author");
    // Only highres/ is created and filled; no picture is written to the book folder itself.
    const QString highres = book.labPath() + QStringLiteral("highres/");
    QDir().mkpath(highres);

    const QString text = QStringLiteral("<h2>Saving a copy</h2><p>Open the <b>File</b> menu and "
                                        "choose <i>Save as</i>.<br>Type a name for the copy, then "
                                        "press <u>Enter</u>. See <a href=\"slide02.htm\">the next "
                                        "page</a>.</p><ul><li>one</li><li>two</li></ul>")
                             .repeated(2);
    qint64 pictureBytes = 0;
    for (int page = 1; page <= kPages; ++page) {
        // SlideIndex is set to the page count before NextSlideNoSave, and the setters below then
        // fill the page that follows.
        book.SlideIndex = book.MaxCount();
        book.NextSlideNoSave();
        const bool png = page % 5 == 0;
        const QString name =
            QStringLiteral("pic%1.%2").arg(page, 2, 10, QLatin1Char('0')).arg(png ? "png" : "jpg");
        // Seeding with the page number gives each picture its own colours and line positions.
        const QImage image = png ? bench::picture(800, 600, page) : bench::picture(1280, 800, page);
        if (!image.save(highres + name)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(highres + name));
            return 1;
        }
        // Sums the encoded sizes on disk, so the MB figure reflects JPEG and PNG compression
        // rather than pixel counts.
        pictureBytes += QFile(highres + name).size();
        book.setCurrentText(text);
        book.setCurrentPic(name);
        book.setCurrentTitle(QStringLiteral("Page %1").arg(page));
    }

    std::printf("book PDF, %d pages, pictures %.1f MB\n", kPages, double(pictureBytes) / 1e6);
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (Status status = MakeBookPDF(state, book); !status) {
            std::fprintf(stderr, "MakeBookPDF failed: %s\n", qPrintable(status.message()));
            return 1;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        times.push_back(elapsed.count());
    }
    std::sort(times.begin(), times.end());
    // The rates count kPages + 1 pages per run: a best run of 2.5 s gives 201 / 2.5 = 80.4
    // pages/s.
    std::printf("%-30s best %8.1f pages/s   median %8.1f pages/s   (%d runs)\n", "MakeBookPDF",
                (kPages + 1) / times.front(), (kPages + 1) / times[times.size() / 2], kRounds);
    std::printf("  qframe.pdf: %.1f MB\n",
                double(QFile(book.labPath() + QStringLiteral("qframe.pdf")).size()) / 1e6);
    // VmHWM covers the whole process, so it also includes the picture generation above, not only
    // the PDF rounds.
    std::printf("peak memory (VmHWM): %ld kB\n", qfm::bench::peakRssKb());
    return 0;
}
