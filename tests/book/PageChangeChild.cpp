// A second process for the crash tests of the page changes: it works on a
// book as the page editor does, and the test ends it with SIGKILL between
// any two of its file operations.
//
//   qfm_page_change_child insert|delete <shelf> <book> <page>
//     holds the book's lock, reads the book, inserts a page before <page>
//     (or deletes <page>) and prints "done".
//   qfm_page_change_child read <shelf> <book>
//     holds the book's lock, reads the book and prints "done".
//   qfm_page_change_child hold <shelf> <book>
//     holds the book's lock, prints "locked" and keeps it until its
//     standard input closes.
//
// It reports each step as StepReports.h says.
#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/BookLock.h"

#include "StepReports.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4)
        return 2;
    const QString mode = args.at(1);

    qfm::AppState app;
    qfm::clsLab book(app);
    book.TopDir = args.at(2) + QLatin1Char('/');
    book.LabType = QStringLiteral("Software");
    book.LabCategory = QStringLiteral("Editors");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = args.at(3);

    // The holder is told when to let go, not when to go on.
    if (mode == QLatin1String("hold"))
        qfm::test::stopAskingForSteps();
    qfm::BookLock lock;
    if (const qfm::Status locked = lock.lock(book.labPath()); !locked) {
        std::cerr << locked.message().toStdString() << std::endl;
        return 3;
    }
    if (mode == QLatin1String("hold")) {
        std::cout << "locked" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }

    if (const qfm::Status read = book.readLabFile(); !read) {
        std::cerr << read.message().toStdString() << std::endl;
        return 4;
    }
    if (mode == QLatin1String("read")) {
        std::cout << "done" << std::endl;
        return 0;
    }
    if (args.size() < 5)
        return 2;
    book.SlideIndex = std::int16_t(args.at(4).toInt());
    const qfm::Status changed =
        mode == QLatin1String("insert") ? book.InsertSlide() : book.DeleteSlide();
    if (!changed) {
        std::cerr << changed.message().toStdString() << std::endl;
        return 5;
    }
    std::cout << "done" << std::endl;
    return 0;
}
