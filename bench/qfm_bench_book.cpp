// Times the book model on a 500-page book: writing and reading its XML,
// and inserting a page at the front, which renumbers every picture in the
// book folder, highres/ and thumbnails/ and saves the book. Prints the
// times and the peak memory; it is no test and asserts nothing.
#include "PeakMemory.h"
#include "book/clsLab.h"
#include "core/AppState.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace qfm;

using qfm::bench::peakRssKb;

namespace {

constexpr int kPages = 500;
constexpr int kRounds = 5;

// Milliseconds of each of `rounds` runs of `work`.
std::vector<double> timeRuns(int rounds, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        times.push_back(elapsed.count());
    }
    return times;
}

void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times)
        sum += t;
    std::printf("%-46s best %8.2f ms   median %8.2f ms   mean %8.2f ms   (%zu runs)\n", what,
                times.front(), times[times.size() / 2], sum / double(times.size()), times.size());
}

void fail(const char *what, const Status &status)
{
    std::fprintf(stderr, "%s failed: %s\n", what, qPrintable(status.message()));
    std::exit(1);
}

void setFolder(clsLab &book, const QString &shelf)
{
    book.TopDir = shelf;
    book.LabType = QStringLiteral("A1 Software");
    book.LabCategory = QStringLiteral("B2 Editors");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("Big book");
}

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
    state.CopyrightTexts.Add(QStringLiteral("cr"),
                             QStringLiteral("Copyright 2024 Bench All Rights Reserved"));

    clsLab book(state);
    setFolder(book, dir.path() + QStringLiteral("/shelf/"));
    const QString folder = book.labPath();
    for (const char *sub : {"", "highres", "thumbnails"})
        QDir().mkpath(folder + QLatin1String(sub));

    // One small picture, copied under every page's name in all three folders.
    QByteArray png;
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    const QString text =
        QStringLiteral("<p>Open the <b>File</b> menu and choose <i>Save as</i>.<BR>"
                       "Type a name&nbsp;for the copy, then press Enter.</p>")
            .repeated(4);
    for (int page = 1; page <= kPages; ++page) {
        book.SlideIndex = book.MaxCount();
        book.NextSlideNoSave();
        const QString name = QStringLiteral("pic%1.png").arg(page, 2, 10, QLatin1Char('0'));
        book.setCurrentText(text);
        book.setCurrentPic(name);
        book.setCurrentTitle(QStringLiteral("Page %1").arg(page));
        book.setCurrentPicLabel(QStringLiteral("Step %1").arg(page));
        for (const char *sub : {"", "highres/", "thumbnails/"}) {
            QFile file(folder + QLatin1String(sub) + name);
            if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    }
    book.BookCopyright = QStringLiteral("cr");

    std::printf("book model, %d pages, %d pictures in three folders\n", kPages, kPages);
    report("write qframe.xml + qframe.txt", timeRuns(kRounds, [&] {
               if (Status status = book.LabToXMLFile(); !status)
                   fail("LabToXMLFile", status);
           }));
    std::printf("  qframe.xml: %lld bytes\n",
                static_cast<long long>(QFile(folder + QStringLiteral("qframe.xml")).size()));

    report("read qframe.xml (ReadLab)", timeRuns(kRounds, [&] {
               clsLab read(state);
               setFolder(read, book.TopDir);
               if (Status status = read.ReadLab(); !status)
                   fail("ReadLab", status);
               if (read.MaxCount() != kPages)
                   fail("ReadLab", Status::failure(QStringLiteral("wrong page count")));
           }));

    // Each round inserts one more page at the front: every picture of the
    // three folders moves up by one and the book is saved.
    report("insert at page 1 (renumber + save)", timeRuns(3, [&] {
               book.SlideIndex = 1;
               if (Status status = book.InsertSlide(); !status)
                   fail("InsertSlide", status);
           }));

    std::printf("peak memory (VmHWM): %ld kB\n", peakRssKb());
    return 0;
}
