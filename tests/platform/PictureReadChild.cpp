// Reads one picture by the program's rule, in a process of its own, and
// prints how far the process's memory rose meanwhile beside what the rule
// counted for it: the reading test compares the two.
//
//   qfm_picture_read_child <file> [<width> <height>]
//
// Prints the rise of the process's peak resident memory in kB, the bytes
// the rule counts for reading the picture at that size, and the read's
// message (empty when it succeeded), a line each.
#include "platform/picture/PictureReading.h"

#include "ProcessStatus.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>

namespace {

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 4)
        return 2;
    QCoreApplication application(argc, argv);
    QImageReader::setAllocationLimit(4096);
    const QString path = QString::fromLocal8Bit(argv[1]);
    qfm::PictureReading::Options options;
    if (argc == 4)
        options.scaledTo = QSize(std::atoi(argv[2]), std::atoi(argv[3]));
    qfm::PictureReading::Header header;
    if (!qfm::PictureReading::readHeader(path, header))
        return 3;

    if (!qfm::test::resetPeakMemory())
        return 4;
    const long start = qfm::test::processStatusKb("VmRSS:");
    QImage image;
    const qfm::Status status = qfm::PictureReading::read(path, image, options);
    const long peak = qfm::test::processStatusKb("VmHWM:");
    std::printf("%ld\n%lld\n%s\n", peak - start,
                static_cast<long long>(qfm::PictureReading::bytesToRead(header, options.scaledTo)),
                qPrintable(status.message()));
    return 0;
}
