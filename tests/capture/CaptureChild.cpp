// A second process for the crash test of the capture: it captures the
// screen for a page as the page editor does, and the test ends it with
// SIGKILL between any two of its file operations.
//
//   qfm_capture_child <shelf> <book> <page> highres|nohighres
//     holds the book's lock, reads the book, captures a blue screen for
//     page <page> (with its full-size copy, or without one, which removes
//     an old one), names the picture in the page, saves the book and
//     prints "done".
//
// It reports each step as StepReports.h says.
#include "book/clsLab.h"
#include "capture/CaptureService.h"
#include "capture/FakeClipboard.h"
#include "capture/PagePictures.h"
#include "core/AppState.h"
#include "core/BookLock.h"
#include "platform/screen/FakeDesktop.h"

#include "StepReports.h"

#include <QGuiApplication>
#include <QImage>

#include <iostream>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;

    qfm::AppState app;
    qfm::clsLab book(app);
    book.TopDir = args.at(1) + QLatin1Char('/');
    book.LabType = QStringLiteral("Software");
    book.LabCategory = QStringLiteral("Editors");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = args.at(2);
    qfm::BookLock lock;
    if (const qfm::Status locked = lock.lock(book.labPath()); !locked) {
        std::cerr << locked.message().toStdString() << std::endl;
        return 3;
    }
    if (const qfm::Status read = book.readLabFile(); !read) {
        std::cerr << read.message().toStdString() << std::endl;
        return 4;
    }
    book.GoToSlide(std::int16_t(args.at(3).toInt()));
    app.VidDisplay.saveHighRes = args.at(4) == QLatin1String("highres");

    qfm::PagePictures pictures;
    qfm::FakeDesktop desktop;
    desktop.screen = QImage(800, 600, QImage::Format_RGB32);
    desktop.screen.fill(Qt::blue);
    qfm::FakeClipboard clipboard;
    qfm::CaptureService capture({app, pictures, desktop, clipboard, [&book] { return &book; }});
    const QString name = book.CurrentPic();
    qfm::Status done = capture.SnapAndSave(book.labPath(), name, {}, 0);
    if (done)
        done = book.setCurrentPic(name);
    if (done)
        done = book.LabToXMLFile();
    if (!done) {
        std::cerr << done.message().toStdString() << std::endl;
        return 5;
    }
    std::cout << "done" << std::endl;
    return 0;
}
