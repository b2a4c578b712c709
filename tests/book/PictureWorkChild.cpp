// Makes a book's pictures again, in a process of its own, under a memory
// budget of the size given, and prints how far the process's memory rose
// meanwhile: the picture tests compare it with the budget.
//
//   qfm_picture_work_child <budget MB> <shelf> <maxImageWidth> <maxHRWidth>
//                          <thumbnailHeight>
//
// The book is the shelf's Software/Editors/Books/Intro. Prints the rise of
// the process's peak resident memory in kB and, on the next line, the
// regeneration's message (empty when it succeeded).
#include "book/IShelfOptions.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/PictureSize.h"
#include "platform/base/MemoryBudget.h"

#include "ProcessStatus.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <cstdio>
#include <cstdlib>

namespace {

class ChildShelfOptions : public qfm::IShelfOptions {
  public:
    qfm::ShelfOptionValue value(const QString &, const QString &key) const override
    {
        return qfm::ShelfOptionValue::fromFileText(values.value(key));
    }
    QString elementText(const QString &, const QString &name) const override
    {
        return values.value(name);
    }
    QHash<QString, QString> values;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6)
        return 2;
    QCoreApplication application(argc, argv);
    // As the program starts.
    qfm::allowLargePictures();
    qfm::MemoryBudget::process().setTotal(qint64(std::atoll(argv[1])) << 20);

    qfm::AppState app;
    ChildShelfOptions options;
    options.values = {{QStringLiteral("maxImageWidth"), QString::fromLocal8Bit(argv[3])},
                      {QStringLiteral("maxHRWidth"), QString::fromLocal8Bit(argv[4])},
                      {QStringLiteral("thumbnailHeight"), QString::fromLocal8Bit(argv[5])}};
    qfm::clsLab book(app, &options);
    book.TopDir = QString::fromLocal8Bit(argv[2]);
    book.LabType = QStringLiteral("Software");
    book.LabCategory = QStringLiteral("Editors");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("Intro");

    // The kernel's peak set back to what the process holds now.
    if (!qfm::test::resetPeakMemory())
        return 3;
    const long start = qfm::test::processStatusKb("VmRSS:");
    const qfm::Status status = book.regenResizePics();
    const long peak = qfm::test::processStatusKb("VmHWM:");
    std::printf("%ld\n%s\n", peak - start, qPrintable(status.message()));
    return 0;
}
