// Makes the PDF of a book in a process of its own, under a memory budget of
// a given size, and prints what it said and the process's peak memory: the
// test compares the peak with the budget. Arguments: the shelf folder, the
// budget in MB and the pictures of the book's pages, one page each; the
// pictures wait in the book folder's `highres/` (the book is "B2 Tools",
// "C3 Basics", "A1 Getting started", as the book PDF's tests make it).
// Prints each message on a line of its own after "message: ", then "made"
// or "not made", then "peak " and the peak in kB.
//
// A net below the budget's: the process may take no more address space
// than it had at its start, the budget and 1.5 GB, so that a picture the
// budget misses fails here rather than take the machine's memory.
#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/MessageReporter.h"
#include "core/PictureSize.h"
#include "platform/base/MemoryBudget.h"
#include "publish/BookPdf.h"
#include "publish/ShelfOptions.h"

#include "ProcessStatus.h"

#include <QCoreApplication>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

class PrintedMessages : public qfm::MessageReporter {
  public:
    void show(const QString &text, Kind) override { messages.append(text); }
    bool askOkCancel(const QString &text) override
    {
        messages.append(text);
        return false;
    }
    bool askYesNo(const QString &text) override
    {
        messages.append(text);
        return false;
    }

    QStringList messages;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 4)
        return 2;
    qfm::allowLargePictures();
    const qint64 budgetMb = std::atoll(argv[2]);
    qfm::MemoryBudget::process().setTotal(budgetMb << 20);
    if (const long space = qfm::test::processStatusKb("VmSize:"); space > 0) {
        const rlim_t most = (rlim_t(space) << 10) + (rlim_t(budgetMb) << 20) + (rlim_t(1536) << 20);
        const rlimit limit{most, most};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return 3;
    }

    qfm::AppState app;
    PrintedMessages messages;
    app.reporter = &messages;
    const qfm::ShelfOptionsSnapshot options;
    qfm::clsLab book(app, &options);
    book.TopDir = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    book.LabType = QStringLiteral("B2 Tools");
    book.LabCategory = QStringLiteral("C3 Basics");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("A1 Getting started");
    for (int i = 3; i < argc; ++i) {
        book.SlideIndex = book.MaxCount();
        if (!book.NextSlideNoSave())
            return 4;
        book.setCurrentTitle(QStringLiteral("Page %1").arg(i - 2));
        book.setCurrentText(QStringLiteral("<p>A picture</p>"));
        book.setCurrentPic(QString::fromLocal8Bit(argv[i]));
    }

    // As the program makes it: on a thread of its own, where a picture may
    // wait for the budget.
    bool made = false;
    std::thread maker([&] { made = bool(qfm::MakeBookPDF(app, book)); });
    maker.join();

    for (const QString &message : messages.messages)
        std::printf("message: %s\n", qPrintable(QString(message).replace(QLatin1Char('\n'), ' ')));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s\npeak %ld\n", made ? "made" : "not made", usage.ru_maxrss);
    return 0;
}
