// Saves a PDF of many pages in a process of its own and prints how much
// its resident memory grew meanwhile. Arguments: the file to write, the
// number of pages and the kind of page:
// - "picture": a large picture that does not compress on each page,
//   the document held whole until it is saved;
// - "outlined": a line of text with a link on each page, and an outline
//   entry leading to it, the document made twice and held a page at a
//   time, as the shelf PDF is.
// Prints "<resident kB before> <peak kB after> <file bytes>".
#include "platform/fs/FileSys.h"
#include "platform/pdf/PdfDocument.h"

#include "ProcessStatus.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

/// The "outlined" document: made twice, the counting pass and the writing
/// pass, its pages forgotten as they are drawn.
int saveOutlined(const QString &file, int pages)
{
    qfm::pdf::PdfDocument doc;
    doc.viewMode = 2;
    const auto makePages = [&doc, pages] {
        qfm::pdf::PdfOutlineEntry &top = doc.addOutline(QStringLiteral("Pages"));
        for (int i = 1; i <= pages; ++i) {
            doc.addPage().addTextArea(
                QStringLiteral("<p>Page %1: <a href=\"https://example.org/%1\">more</a></p>")
                    .arg(i),
                0, 0, 500, 100, 18);
            top.AddXYOutline(QStringLiteral("Page %1").arg(i), i, 0, 0).color =
                QStringLiteral("483D8B");
        }
    };
    const long before = qfm::test::processStatusKb("VmRSS:");
    doc.startCounting();
    makePages();
    qfm::FileSys::PendingFile out(file);
    qfm::Status status = out.open();
    if (status)
        status = doc.startWriting(out);
    if (status) {
        makePages();
        status = doc.finishWriting();
    }
    if (status)
        status = out.moveIntoPlace();
    if (!status) {
        std::fprintf(stderr, "%s\n", qPrintable(status.message()));
        return 5;
    }
    std::printf("%ld %ld %lld\n", before, qfm::test::processStatusKb("VmHWM:"), QFileInfo(file).size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int pages = std::atoi(argv[2]);
    if (qstrcmp(argv[3], "outlined") == 0)
        return saveOutlined(file, pages);
    // Noise: JPEG data that the PDF holds as it is, at its full size.
    QImage noise(1200, 1200, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.width());
    const QString picture = QFileInfo(file).absolutePath() + QStringLiteral("/noise.jpg");
    if (!noise.save(picture, "JPEG", 95))
        return 3;
    noise = QImage();

    qfm::pdf::PdfDocument doc;
    // The outline and the viewer's mode are appended to cairo's file.
    doc.viewMode = 2;
    qfm::pdf::PdfOutlineEntry &top = doc.addOutline(QStringLiteral("Pages"));
    for (int i = 1; i <= pages; ++i) {
        qfm::pdf::PdfPage &page = doc.addPage();
        qfm::pdf::PdfPicture *shown = nullptr;
        if (!page.addPicture(picture, 0, 0, 100, shown))
            return 4;
        shown->SetBounds(570, 570);
        top.AddXYOutline(QStringLiteral("Page %1").arg(i), i, 0, 0).color = QStringLiteral("483D8B");
    }
    const long before = qfm::test::processStatusKb("VmRSS:");
    if (const qfm::Status saved = doc.save(file); !saved) {
        std::fprintf(stderr, "%s\n", qPrintable(saved.message()));
        return 5;
    }
    std::printf("%ld %ld %lld\n", before, qfm::test::processStatusKb("VmHWM:"), QFileInfo(file).size());
    return 0;
}
