// The memory of a long PDF: N pages (default 2000), each with a caption, a
// paragraph and a picture shown 570 points wide (a 1600 x 1000 JPEG, every
// fifth page a PNG), rendered once. Prints the peak memory of the render
// and what the process still holds once the document is gone; it is no
// test and asserts nothing.
#include "BenchPicture.h"
#include "PeakMemory.h"
#include "platform/pdf/PdfDocument.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace qfm;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("pic.jpg"));
    const QString png = dir.filePath(QStringLiteral("pic.png"));
    if (!bench::picture(1600, 1000, 1).save(jpeg) || !bench::picture(1600, 1000, 2).save(png)) {
        std::fprintf(stderr, "cannot write the pictures\n");
        return 1;
    }
    const long before = bench::residentKb();
    {
        pdf::PdfDocument doc;
        // The outline beside the pages, as the shelf PDF opens.
        doc.viewMode = 2;
        doc.labels().AddPageNumberingLabel(QStringLiteral("Page %%CP%% of %%TP%%"), 480, 700, 220, 40);
        for (int i = 1; i <= pages; ++i) {
            pdf::PdfPage &page = doc.addPage();
            page.setLeftMargin(20);
            page.setTopMargin(20);
            page.addLabel(QStringLiteral("Bench: page %1").arg(i), 40, 700, 600, 12);
            pdf::PdfTextArea &text = page.addTextArea(
                QStringLiteral("<p>Open the <b>File</b> menu and choose <i>Save as</i>.</p>"), 10, 0,
                560, 1000, 18);
            pdf::PdfPicture *shown = nullptr;
            if (Status added = page.addPicture(i % 5 ? jpeg : png, 0, text.bottom() + 20, 100, shown);
                !added) {
                std::fprintf(stderr, "%s\n", qPrintable(added.message()));
                return 1;
            }
            shown->SetBounds(570, 570);
        }
        // Rendered on a thread of its own, as the shelf PDF renders.
        const QString file = dir.filePath(QStringLiteral("bench.pdf"));
        Status rendered;
        std::thread renderer([&] { rendered = doc.save(file); });
        renderer.join();
        if (!rendered) {
            std::fprintf(stderr, "%s\n", qPrintable(rendered.message()));
            return 1;
        }
        std::printf("PDF of %d pages: %.1f MB\n", pages, double(QFileInfo(file).size()) / 1e6);
    }
    std::printf("resident before: %ld kB\n", before);
    std::printf("peak memory (VmHWM): %ld kB\n", qfm::bench::peakRssKb());
    std::printf("resident after the document: %ld kB\n", bench::residentKb());
    return 0;
}
