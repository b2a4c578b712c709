// Times the capture of a 1920 x 1080 screen into a page: the screen grab
// (from the X server when the program runs on one, else a prepared screen
// picture), the full-size copy, the 640 rule, the caption, the colour
// reduction, the page picture and the thumbnail. Prints milliseconds per
// capture and the peak memory; it is no test and asserts nothing.
//
//   qfm_bench_capture [--rounds N]
//   (on X: Xvfb -screen 0 1920x1080x24 and QT_QPA_PLATFORM=xcb)
#include "PeakMemory.h"
#include "book/clsLab.h"
#include "capture/CaptureService.h"
#include "capture/FakeClipboard.h"
#include "capture/PagePictures.h"
#include "core/AppState.h"
#include "platform/screen/FakeDesktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace qfm;

namespace {

// A picture that looks like a desktop: a gradient, window-like boxes and
// lines of text, so that compression and colour reduction have work to do.
QImage desktopPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor(20, 60, 120));
    ground.setColorAt(1, QColor(180, 200, 230));
    painter.fillRect(image.rect(), ground);
    for (int i = 0; i < 6; ++i) {
        const QRect box(80 + i * 260, 60 + i * 120, 700, 500);
        painter.fillRect(box, QColor(240, 240, 240));
        painter.fillRect(box.adjusted(0, 0, 0, -470), QColor(50 + i * 30, 90, 160));
        painter.setPen(Qt::black);
        for (int line = 0; line < 14; ++line)
            painter.drawText(box.left() + 12, box.top() + 56 + line * 30,
                             QStringLiteral("Line %1 of a window with some text to read").arg(line));
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    AppState app;
    app.settings.logo = QStringLiteral("Quillframe Maker benchmark");
    app.VidDisplay.saveHighRes = true;
    app.VidDisplay.setThumbnailHeight(200);
    clsLab lab(app);
    lab.TopDir = dir.path() + QStringLiteral("/shelf/");
    lab.LabType = QStringLiteral("A1 Software");
    lab.LabCategory = QStringLiteral("B2 Editors");
    lab.CurrentFormat = QStringLiteral("Book");
    lab.LabName = QStringLiteral("Bench");
    QDir().mkpath(lab.labPath());

    const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    std::unique_ptr<IDesktop> desktop;
    if (onX11) {
        desktop = createDesktop();
    } else {
        auto fake = std::make_unique<FakeDesktop>();
        fake->screen = desktopPicture({1920, 1080});
        desktop = std::move(fake);
    }
    const QSize screen = onX11 ? QGuiApplication::primaryScreen()->size() : QSize(1920, 1080);
    PagePictures pictures;
    FakeClipboard clipboard;
    CaptureService capture({app, pictures, *desktop, clipboard, [&lab] { return &lab; }});

    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const Status status = capture.SnapAndSave(lab.labPath(), QStringLiteral("pic01.png"),
                                                  QStringLiteral("png"), 0);
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        if (!status) {
            std::fprintf(stderr, "capture failed: %s\n", qPrintable(status.message()));
            return 1;
        }
        times.push_back(elapsed.count());
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times)
        sum += t;
    std::printf("screen %dx%d from %s\n", screen.width(), screen.height(),
                onX11 ? "the X server" : "a prepared picture");
    std::printf("%-46s best %8.2f ms   median %8.2f ms   mean %8.2f ms   (%zu runs)\n",
                "capture and save (page, full size, thumbnail)", times.front(),
                times[times.size() / 2], sum / double(times.size()), times.size());
    std::printf("peak memory %ld kB\n", qfm::bench::peakRssKb());
    return 0;
}
