// Transforms a document of many small nodes with a sheet, in a process of
// its own, under a ceiling of the memory budget, and prints the process's
// peak memory: the sandbox's test compares it with the ceiling. Arguments:
// the sheet file, the number of nodes and the ceiling in MB. Prints the
// peak in kB and, on the next line, the transformation's message.
#include "platform/xslt/XsltTransform.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

/// The process's peak resident memory so far, in kB.
long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    qfm::XsltTransform::initialise();
    qfm::XsltTransform sheet;
    if (const qfm::Status loaded = sheet.load(QString::fromLocal8Bit(argv[1])); !loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.message()));
        return 3;
    }
    qfm::XmlDocument input;
    if (!input.loadBytes("<doc>" + QByteArray("<n/>").repeated(std::atoi(argv[2])) + "</doc>"))
        return 4;
    qfm::XsltTransform::Bounds bounds;
    bounds.mostMemory = qint64(std::atoll(argv[3])) << 20;

    QString output;
    const qfm::Status status = sheet.transformToText(input, {}, output, bounds);
    std::printf("%ld\n%s\n", peakKb(), qPrintable(status.message()));
    return 0;
}
