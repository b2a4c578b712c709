// The memory of the shelf PDF: a generated shelf of B books (default 60) of
// P pages each (default 100), every page a long text of 30 paragraphs and
// no picture, spread over 60 subcategories, written as the shelf PDF once.
// Prints the time, the file's size, the peak memory of the run and what
// the process still holds after it; it is no test and asserts nothing.
#include "PeakMemory.h"
#include "SilentProgress.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "platform/base/Allocator.h"
#include "platform/fs/FileSys.h"
#include "publish/ShelfOptions.h"
#include "publish/ShelfPdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace qfm;

namespace {

// The 6 categories of 10 subcategories give the 60 subcategories that the books are spread over.
constexpr int kCategories = 6;
constexpr int kSubcategoriesPerCategory = 10;

// Every question is answered yes, so the run never stops to wait for an answer. Messages go to
// stderr, apart from the printed results.
class PrintingReporter : public MessageReporter {
  public:
    void show(const QString &text, Kind) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool askOkCancel(const QString &) override { return true; }
    bool askYesNo(const QString &) override { return true; }
};

// Each paragraph carries its book, page and paragraph numbers, so no two pages of the shelf have
// the same text.
QString longText(int book, int page)
{
    QString text;
    for (int p = 0; p < 30; ++p)
        text +=
            QStringLiteral("<p>Book %1, page %2, paragraph %3: open the <b>File</b> menu, choose "
                           "<i>Save as</i>, type a name for the copy and press Enter; the "
                           "copy keeps the pictures, the captions and the order of the pages "
                           "of the book it was made from, and it opens where it was saved.</p>")
                .arg(book)
                .arg(page)
                .arg(p);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program starts.
    giveBackMemoryOfEndedThreads();
    QCoreApplication application(argc, argv);
    // `atoi` gives 0 for text that is not a number. So a non-numeric book count becomes 1 book and
    // a non-numeric page count becomes 0 pages.
    const int books = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int pages = argc > 2 ? std::max(0, std::atoi(argv[2])) : 100;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    PrintingReporter reporter;
    AppState app;
    app.reporter = &reporter;
    ShelfOptionsSnapshot options;
    const QString shelf = dir.filePath(QStringLiteral("shelf"));

    // The tree is shelf, then category, then subcategory, and each subcategory has one "Books"
    // node. The book nodes are appended under that node as each book is written.
    ExportNode tree{shelf, QStringLiteral("Bench shelf"), {}};
    for (int c = 0; c < kCategories; ++c) {
        const QString category = QStringLiteral("Category %1").arg(c + 1);
        ExportNode categoryNode{FileSys::join(shelf, category), category, {}};
        for (int s = 0; s < kSubcategoriesPerCategory; ++s) {
            const QString subcategory =
                QStringLiteral("Subcategory %1").arg(c * kSubcategoriesPerCategory + s + 1);
            const QString folder = FileSys::join(shelf, category + QLatin1Char('/') + subcategory);
            categoryNode.children.append(ExportNode{
                folder,
                subcategory,
                {ExportNode{folder + QStringLiteral("/Books"), QStringLiteral("Books"), {}}}});
        }
        tree.children.append(categoryNode);
    }
    const int subcategories = kCategories * kSubcategoriesPerCategory;
    for (int b = 0; b < books; ++b) {
        // Book b goes to subcategory b % 60. For example, b = 73 gives 13, which is category index
        // 1 and child 3, "Subcategory 14" of "Category 2". Only lists below this node are appended
        // to, so the reference stays valid.
        ExportNode &subcategory = tree.children[(b % subcategories) / kSubcategoriesPerCategory]
                                      .children[b % kSubcategoriesPerCategory];
        clsLab lab(app, &options);
        lab.TopDir = shelf + QLatin1Char('/');
        lab.LabType = tree.children[(b % subcategories) / kSubcategoriesPerCategory].text;
        lab.LabCategory = subcategory.text;
        lab.CurrentFormat = QStringLiteral("Book");
        lab.LabName = QStringLiteral("Book %1").arg(b + 1);
        QDir().mkpath(lab.labPath());
        for (int page = 1; page <= pages; ++page) {
            lab.SlideIndex = lab.MaxCount();
            lab.NextSlideNoSave();
            lab.setCurrentTitle(QStringLiteral("Page %1").arg(page));
            lab.setCurrentText(longText(b + 1, page));
            lab.setCurrentPic(QStringLiteral("[Empty]"));
        }
        // A book that cannot be written ends the run with 1 before any export is timed.
        if (!lab.LabToXMLFile()) {
            std::fprintf(stderr, "cannot write book %d\n", b + 1);
            return 1;
        }
        QString folder = lab.labPath();
        // Drops the trailing separator that `labPath` ends with, so the book node's folder is a
        // plain path.
        folder.chop(1);
        subcategory.children.first().children.append(ExportNode{folder, lab.LabName, {}});
    }

    bench::SilentProgress progress;
    // Taken after every book is built and written, so this figure already includes the generation.
    // Only the export call lies between `start` and `elapsed`.
    const long before = bench::residentKb();
    const auto start = std::chrono::steady_clock::now();
    const ShelfPdfResult result = exportBookshelfPDF(app, tree, progress, options);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Time, size and memory are printed only when the PDF was written; otherwise the run returns
    // 1.
    if (!result.written) {
        std::fprintf(stderr, "the shelf PDF was not written\n");
        return 1;
    }
    // The size is in millions of bytes and read from `qframes.pdf` in the shelf folder. A missing
    // file reads as 0.
    std::printf("shelf PDF of %d books x %d pages: %.1f MB in %.1f s\n", books, pages,
                double(QFileInfo(FileSys::join(shelf, QStringLiteral("qframes.pdf"))).size()) / 1e6,
                elapsed.count());
    std::printf("resident before: %ld kB\n", before);
    // The peak covers the whole process, including building the books, not only the export.
    std::printf("peak memory (VmHWM): %ld kB\n", bench::peakRssKb());
    std::printf("resident after the run: %ld kB\n", bench::residentKb());
    return 0;
}
