// Reworking a whole book's pictures: regeneration within the shelf's
// limits, putting full-size copies back, recompression; and the picture
// files' own rules.
#include "BookTestSupport.h"
#include "HostilePictures.h"

#include "book/PictureFiles.h"
#include "platform/base/MemoryBudget.h"
#include "core/IMainWindow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>

using namespace qfm;
using qfm::test::BookFixture;
using qfm::test::FakeShelfOptions;
using qfm::test::pictureFormat;
using qfm::test::pictureSize;
using qfm::test::readFile;
using qfm::test::writeFile;
using qfm::test::writePicture;

namespace {

// Records the busy pointer that picture work shows.
class FakeMainWindow : public IMainWindow {
public:
    void showWindow() override {}
    void refreshWindow() override {}
    QRectF geometryTwips() const override { return {}; }
    void setCaption(const QString &) override {}
    void setBusy(bool busy) override { calls << busy; }

    QList<bool> calls;
};

// A picture with detail, so that JPEG quality shows in the file size.
void writeNoisyJpeg(const QString &path, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(image.save(path, "JPEG", 100));
}

} // namespace

TEST(PictureFiles, QualityFactorMapsLinearlyOntoQtQuality)
{
    const std::pair<double, int> cases[] = {{2, 100}, {255, 1},    {0, 100},   {-7, 100},
                                            {300, 1}, {128.5, 51}, {2.5, 100}, {254, 1}};
    for (const auto &[factor, quality] : cases)
        EXPECT_EQ(PictureFiles::qtJpegQuality(factor), quality) << factor;
    for (int factor = 3; factor <= 255; ++factor)
        EXPECT_LE(PictureFiles::qtJpegQuality(factor), PictureFiles::qtJpegQuality(factor - 1))
            << factor;
}

TEST(PictureFiles, PicturesAreWrittenInTheFormatTheirNameSays)
{
    QTemporaryDir dir;
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // clang-format off
    const std::pair<const char *, const char *> cases[] = {
        {"a.png", "png"}, {"a.jpg", "jpeg"}, {"b.JPG", "jpeg"}, {"c.PNG", "png"}, {"d.jpeg", "jpeg"}};
    for (const auto &[name, format] : cases) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(PictureFiles::save(image, path, 2).ok()) << name;
        EXPECT_EQ(pictureFormat(path), QByteArray(format)) << name;
        EXPECT_EQ(pictureSize(path), QSize(20, 10)) << name;
    }
    EXPECT_FALSE(PictureFiles::save(image, dir.filePath(QStringLiteral("e.bmp")), 2).ok());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("e.bmp"))));
    EXPECT_FALSE(PictureFiles::save(image, dir.filePath(QStringLiteral("missing/f.png")), 2).ok());
}

TEST(PictureFiles, FailedWriteKeepsTheOldPictureAndIsReported)
{
    QTemporaryDir dir;
    QImage noisy(300, 300, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, random.generate() | 0xff000000u);
    QStringList written;
    for (const char *name : {"pic01.jpg", "pic01.png"}) {
        SCOPED_TRACE(name);
        // The size the new picture takes, from a write that succeeds.
        QTemporaryDir trialDir;
        const QString trial = trialDir.filePath(QLatin1String(name));
        ASSERT_TRUE(PictureFiles::save(noisy, trial, 2).ok());
        const qint64 size = QFileInfo(trial).size();

        const QString path = dir.filePath(QLatin1String(name));
        written << QLatin1String(name);
        writePicture(path, 40, 20);
        const QByteArray old = readFile(path);
        // Limits that stop the write early, and one byte short, where only
        // the last bytes of the picture are lost.
        for (const qint64 bytes : {qint64(16 * 1024), size - 1}) {
            SCOPED_TRACE(bytes);
            Status saved;
            {
                qfm::test::FileSizeLimit limit{rlim_t(bytes)};
                ASSERT_TRUE(limit.active());
                saved = PictureFiles::save(noisy, path, 2);
            }
            EXPECT_FALSE(saved.ok());
            EXPECT_TRUE(saved.message().contains(path)) << saved.message().toStdString();
            EXPECT_EQ(readFile(path), old);
        }
        // No cut-off temporary file is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), written);
    }
}

TEST(clsLabPictures, RegenerationThatCannotWriteKeepsTheFullSizeCopy)
{
    // The full-size JPEG is capped in place: the only full-size copy is
    // what a failed write would destroy.
    const auto makeBook = [](BookFixture &fixture, FakeShelfOptions &options) {
        options.values = {{QStringLiteral("maxHRWidth"), QStringLiteral("640")}};
        clsLab book = fixture.makeBook(QStringLiteral("Intro"), &options);
        writeNoisyJpeg(book.labPath() + QStringLiteral("highres/pic01.jpg"), 900);
        return book;
    };
    // The size of the capped copy, from a regeneration that succeeds.
    BookFixture trialFixture;
    FakeShelfOptions trialOptions;
    clsLab trial = makeBook(trialFixture, trialOptions);
    ASSERT_TRUE(trial.regenResizePics().ok());
    const qint64 capped = QFileInfo(trial.labPath() + QStringLiteral("highres/pic01.jpg")).size();

    for (const qint64 bytes : {qint64(64 * 1024), capped - 1}) {
        SCOPED_TRACE(bytes);
        BookFixture fixture;
        FakeShelfOptions options;
        clsLab book = makeBook(fixture, options);
        const QString full = book.labPath() + QStringLiteral("highres/pic01.jpg");
        const QByteArray old = readFile(full);
        Status regenerated;
        {
            qfm::test::FileSizeLimit limit{rlim_t(bytes)};
            ASSERT_TRUE(limit.active());
            regenerated = book.regenResizePics();
        }
        EXPECT_FALSE(regenerated.ok());
        EXPECT_TRUE(regenerated.message().contains(full)) << regenerated.message().toStdString();
        EXPECT_EQ(readFile(full), old);
        EXPECT_EQ(pictureSize(full), QSize(900, 900));
    }
}

TEST(clsLabPictures, RegenerationKeepsToTheShelfLimits)
{
    struct File {
        const char *path;  // in the book folder
        int width, height;
    };
    // clang-format on
    struct Expect {
        const char *path;
        int width, height; // 0, 0: the file must not exist
    };
    struct Case {
        const char *name;
        QHash<QString, QString> options;
        std::vector<File> files;
        std::vector<Expect> expected;
        std::int16_t maxWidth; // the capture settings' width afterwards
        // clang-format off
    } cases[] = {
        {"PNG full-size copy",
         {{"maxImageWidth", "800"}, {"thumbnailHeight", "120"}},
         {{"highres/pic01.png", 2000, 1000}},
         {{"pic01.png", 800, 400}, {"thumbnails/pic01.png", 120, 60}, {"highres/pic01.png", 2000, 1000}},
         800},
        {"small PNG stays small",
         {{"maxImageWidth", "800"}, {"thumbnailHeight", "120"}},
         {{"highres/pic01.png", 600, 300}},
         {{"pic01.png", 600, 300}, {"thumbnails/pic01.png", 120, 60}},
         800},
        {"JPEG full-size copy capped",
         {{"maxHRWidth", "1600"}},
         {{"highres/pic01.jpg", 3000, 1500}, {"pic01.jpg", 30, 15}},
         {{"highres/pic01.jpg", 1600, 800}, {"thumbnails/pic01.jpg", 300, 150}, {"pic01.jpg", 30, 15}},
         640},
        {"JPEG capped at 1000", {{"maxHRWidth", "1000"}}, {{"highres/pic01.jpg", 3000, 1500}},
         {{"highres/pic01.jpg", 1000, 500}, {"pic01.jpg", 0, 0}}, 640},
        {"JPEG capping off from 200 to 639", {{"maxHRWidth", "500"}}, {{"highres/pic01.jpg", 3000, 1500}},
         {{"highres/pic01.jpg", 3000, 1500}, {"thumbnails/pic01.jpg", 300, 150}}, 640},
        {"JPEG cap below 200 means 640", {{"maxHRWidth", "150"}}, {{"highres/pic01.jpg", 3000, 1500}},
         {{"highres/pic01.jpg", 640, 320}}, 640},
        {"width limit below 100 means 640", {{"maxImageWidth", "50"}, {"thumbnailHeight", "5"}},
         {{"highres/pic01.png", 2000, 1000}},
         {{"pic01.png", 640, 320}, {"thumbnails/pic01.png", 300, 150}}, 640},
        {"no full-size copies", {{"maxImageWidth", "800"}, {"thumbnailHeight", "100"}},
         {{"pic01.png", 2000, 1000}, {"PIC02.JPG", 400, 200}},
         {{"pic01.png", 800, 400}, {"thumbnails/pic01.png", 100, 50}, {"PIC02.JPG", 400, 200},
          {"thumbnails/PIC02.JPG", 100, 50}},
         800},
        {"other files are passed over", {}, {{"highres/pic01.jpeg", 40, 20}, {"highres/pic01.bmp", 40, 20}},
         {{"thumbnails/pic01.jpeg", 0, 0}, {"thumbnails/pic01.bmp", 0, 0}, {"pic01.bmp", 0, 0}}, 640},
    };
    // clang-format on
    for (const Case &c : cases) {
        BookFixture fixture;
        FakeShelfOptions options;
        options.values = c.options;
        FakeMainWindow window;
        fixture.app.MainForm = &window;
        clsLab book = fixture.makeBook(QStringLiteral("Intro"), &options);
        for (const File &file : c.files)
            writePicture(book.labPath() + QLatin1String(file.path), file.width, file.height);

        ASSERT_TRUE(book.regenResizePics().ok()) << c.name;
        for (const Expect &e : c.expected) {
            const QString path = book.labPath() + QLatin1String(e.path);
            if (e.width == 0) {
                EXPECT_FALSE(QFile::exists(path)) << c.name << ": " << e.path;
                continue;
            }
            EXPECT_EQ(pictureSize(path), QSize(e.width, e.height)) << c.name << ": " << e.path;
            EXPECT_EQ(pictureFormat(path), PictureFiles::formatOfName(path))
                << c.name << ": " << e.path;
        }
        EXPECT_EQ(fixture.app.VidDisplay.maxWidth, c.maxWidth) << c.name;
        EXPECT_EQ(options.folders.value(0), book.TopDir) << c.name;
        EXPECT_EQ(window.calls, (QList<bool>{true, false})) << c.name;
        EXPECT_TRUE(fixture.reporter.messages.isEmpty()) << c.name;
    }
}

// Pictures read on several threads at once draw from one budget for the
// whole process: three that fit one at a time are read one after another,
// not side by side, and one that declares more pixels than the whole
// budget is refused, naming it, before it is read.
TEST(clsLabPictures, PicturesReadAtOnceKeepToOneMemoryBudget)
{
    constexpr qint64 kBudgetMb = 100;
    const qint64 old = MemoryBudget::process().total();
    MemoryBudget::process().setTotal(kBudgetMb << 20);
    const auto restore = qScopeGuard([old] { MemoryBudget::process().setTotal(old); });

    BookFixture fixture;
    FakeMainWindow window;
    fixture.app.MainForm = &window;
    clsLab book = fixture.makeBook();
    // 64 MB each once read, at four bytes a pixel.
    for (const char *name : {"pic01.png", "pic02.png", "pic03.png"})
        writePicture(book.labPath() + QStringLiteral("highres/") + QLatin1String(name), 4000, 4000);
    Status status;
    const qint64 rise = test::residentRiseMb([&] { status = book.regenResizePics(); });
    ASSERT_TRUE(status.ok()) << status.message().toStdString();
    for (const char *name : {"pic01.png", "pic02.png", "pic03.png"})
        EXPECT_EQ(pictureSize(book.labPath() + QLatin1String(name)).width(), 640) << name;
    // One picture read and its copies, and what the allocator holds besides.
    EXPECT_LT(rise, kBudgetMb + 48);

    // A small file whose header declares 144 MB of pixels.
    const QString huge = book.labPath() + QStringLiteral("highres/pic04.png");
    writePicture(huge, 6000, 6000);
    status = book.regenResizePics();
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.message().contains(huge)) << status.message().toStdString();
    EXPECT_TRUE(status.message().contains(QStringLiteral("memory"))) << status.message().toStdString();
    EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("pic04.png")));
}

// Pictures that are not scaled down (PNGs no wider than the page) or not
// written back (JPEGs whose full-size width is left alone) are not held at
// full size past their budget either: however many a group holds, one is
// read at a time within the budget.
TEST(clsLabPictures, PicturesLeftAtFullSizeKeepToOneMemoryBudget)
{
    constexpr qint64 kBudgetMb = 100;
    const qint64 old = MemoryBudget::process().total();
    MemoryBudget::process().setTotal(kBudgetMb << 20);
    const auto restore = qScopeGuard([old] { MemoryBudget::process().setTotal(old); });

    BookFixture fixture;
    FakeShelfOptions options;
    options.values = {{"maxHRWidth", "300"}, {"maxImageWidth", "4000"}};
    FakeMainWindow window;
    fixture.app.MainForm = &window;
    clsLab book = fixture.makeBook(QStringLiteral("Intro"), &options);
    // 64 MB each once read, at four bytes a pixel.
    const QStringList names = {"pic01.jpg", "pic02.jpg", "pic03.jpg", "pic04.jpg",
                               "pic05.png", "pic06.png", "pic07.png", "pic08.png"};
    for (const QString &name : names)
        writePicture(book.labPath() + QStringLiteral("highres/") + name, 4000, 4000);
    Status status;
    const qint64 rise = test::residentRiseMb([&] { status = book.regenResizePics(); });
    ASSERT_TRUE(status.ok()) << status.message().toStdString();
    for (const QString &name : names) {
        EXPECT_EQ(pictureSize(book.labPath() + QStringLiteral("thumbnails/") + name).width(), 300)
            << name.toStdString();
        if (name.endsWith(QLatin1String(".png")))
            EXPECT_EQ(pictureSize(book.labPath() + name).width(), 4000) << name.toStdString();
        else
            EXPECT_EQ(pictureSize(book.labPath() + QStringLiteral("highres/") + name).width(), 4000)
                << name.toStdString();
    }
    EXPECT_EQ(MemoryBudget::process().reserved(), 0);
    // One picture read and its copies, and what the allocator holds besides.
    EXPECT_LT(rise, kBudgetMb + 48);
}

// Pictures built to take memory, made again through the real regeneration
// in a process of its own under a budget of 300 MB: files whose container
// or header says less than their decoder makes, and pictures whose work
// (scaling, writing at full size) makes copies of them. The process's
// memory rises no further than the budget (and what the process holds
// besides); a picture whose work cannot fit fails, naming it, and one that
// fits is made.
TEST(clsLabPictures, PicturesBuiltToTakeMemoryKeepTheProcessWithinTheBudget)
{
    using test::PngKind;
    constexpr qint64 kBudgetMb = 300;
    // The threads, their stacks and what the allocator keeps besides.
    constexpr qint64 kBesidesMb = 64;
    struct File {
        const char *path; // in the book folder
        QByteArray bytes;
    };
    struct Case {
        const char *name;
        std::vector<File> files;
        const char *maxImageWidth;
        const char *maxHRWidth;
        const char *refused; // the file named by the failure; null: made
        std::vector<const char *> made;
    };
    const QByteArray alpha = test::largePng(8000, 8000, PngKind::Rgba);
    const Case cases[] = {
        {"an icon named .png whose directory says 256 x 256 around a PNG of 10000 x 10000",
         {{"highres/pic01.png", test::iconAround(test::largePng(10000, 10000, PngKind::Rgb))}},
         "640",
         "640",
         "highres/pic01.png",
         {}},
        {"a PNG with alpha of 8000 x 8000 made smaller",
         {{"highres/pic01.png", alpha}},
         "640",
         "640",
         nullptr,
         {"pic01.png", "thumbnails/pic01.png"}},
        {"a PNG with alpha of 8000 x 8000 written at full size",
         {{"highres/pic01.png", alpha}},
         "8000",
         "640",
         nullptr,
         {"pic01.png", "thumbnails/pic01.png"}},
        {"three PNGs with alpha of 8000 x 8000 at once",
         {{"highres/pic01.png", alpha}, {"highres/pic02.png", alpha}, {"highres/pic03.png", alpha}},
         "640",
         "640",
         nullptr,
         {"thumbnails/pic01.png", "thumbnails/pic02.png", "thumbnails/pic03.png"}},
        {"a 16-bit PNG of 6000 x 6000",
         {{"highres/pic01.png", test::largePng(6000, 6000, PngKind::Rgba16)}},
         "640",
         "640",
         "highres/pic01.png",
         {}},
        {"a JPEG of a few hundred bytes whose progressive header says 8000 x 8000",
         {{"highres/pic01.jpg", test::jpegClaiming(8000, 8000, test::JpegKind::Progressive)}},
         "640",
         "1600",
         "highres/pic01.jpg",
         {}},
        {"a JPEG of a few hundred bytes whose header says 60000 x 60000",
         {{"highres/pic01.jpg", test::jpegClaiming(60000, 60000, test::JpegKind::Baseline)}},
         "640",
         "1600",
         "highres/pic01.jpg",
         {}},
        {"eight PNGs of 64 x 64 whose texts inflate to 150 MB each",
         [] {
             std::vector<File> files;
             for (const char *name : {"highres/pic01.png", "highres/pic02.png", "highres/pic03.png",
                                      "highres/pic04.png", "highres/pic05.png", "highres/pic06.png",
                                      "highres/pic07.png", "highres/pic08.png"})
                 files.push_back({name, test::pngWithTexts(20)});
             return files;
         }(),
         "640",
         "640",
         nullptr,
         {"pic01.png", "thumbnails/pic08.png"}},
        {"a JPEG with 60 MB of comments, written at full size",
         {{"highres/pic01.jpg",
           test::withSegments(test::jpegClaiming(16, 16, test::JpegKind::Baseline), 0xfe,
                              "Description: ", 65000, 940)}},
         "640",
         "640",
         nullptr,
         {"highres/pic01.jpg", "thumbnails/pic01.jpg"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookFixture fixture;
        clsLab book = fixture.makeBook();
        for (const File &file : c.files)
            test::writePictureFile(book.labPath() + QLatin1String(file.path), file.bytes);

        QProcess child;
        child.start(QStringLiteral(QFM_PICTURE_WORK_CHILD),
                    {QString::number(kBudgetMb), fixture.shelf(), QLatin1String(c.maxImageWidth),
                     QLatin1String(c.maxHRWidth), QStringLiteral("120")});
        ASSERT_TRUE(child.waitForFinished(300000));
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit)
            << child.readAllStandardError().toStdString();
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        ASSERT_GE(lines.size(), 2);
        const qint64 riseMb = lines.at(0).toLongLong() >> 10;
        const QString message = QString::fromUtf8(lines.at(1));
        std::printf("%s: rose %lld MB; %s\n", c.name, static_cast<long long>(riseMb),
                    qPrintable(message));
        EXPECT_LE(riseMb, kBudgetMb + kBesidesMb);
        if (c.refused) {
            EXPECT_TRUE(message.contains(book.labPath() + QLatin1String(c.refused)))
                << message.toStdString();
        } else {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        }
        for (const char *made : c.made)
            EXPECT_TRUE(QFileInfo(book.labPath() + QLatin1String(made)).isFile()) << made;
    }
}

// A Cancel that lands while a full-size picture is read stops the read:
// the regeneration, which would write a copy of it within the shelf's
// limits over it, leaves it as it was, byte for byte, and makes nothing of
// it. Each picture is a JPEG or a BMP (under a ".jpg" name) larger than
// the limit, and the Cancel comes once part of it has been read.
TEST(clsLabPictures, ACancelWhileAFullSizePictureIsReadLeavesItAsItWas)
{
    QImage photo(2400, 1600, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, random.generate() | 0xff000000u);
    const auto encoded = [&photo](const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(photo.save(&buffer, format, 100));
        return bytes;
    };
    const std::pair<const char *, QByteArray> pictures[] = {{"JPEG", encoded("jpeg")},
                                                            {"BMP", encoded("bmp")}};
    for (const auto &[kind, bytes] : pictures) {
        SCOPED_TRACE(kind);
        ASSERT_GT(bytes.size(), 4 << 20);
        BookFixture fixture;
        FakeShelfOptions options;
        options.values = {{QStringLiteral("maxHRWidth"), QStringLiteral("640")}};
        clsLab book = fixture.makeBook(QStringLiteral("Intro"), &options);
        const QString full = book.labPath() + QStringLiteral("highres/pic01.jpg");
        test::writePictureFile(full, bytes);
        // The Cancel is asked before the picture and at every read of its
        // file: it comes after some dozens of reads, well before the last.
        std::atomic<int> asked{0};
        const PictureSteps steps{{}, {}, [&asked] { return ++asked > 40; }};
        (void)book.regenResizePics(steps);
        EXPECT_GT(asked.load(), 40);
        EXPECT_EQ(readFile(full), bytes);
        EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("thumbnails/pic01.jpg")));
        EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("pic01.jpg")));
    }
}

// A camera's photo whose EXIF orientation turns it is made again as it is
// shown: its thumbnail upright, and its full-size copy too where the
// shelf's limit makes it smaller; where it does not, the full-size copy is
// left as it is, orientation and all.
TEST(clsLabPictures, ACameraPhotoIsMadeAgainAsItsOrientationShowsIt)
{
    // Stored lying on its side: red on the left, blue on the right; shown
    // turned a quarter clockwise, red on top.
    const auto photo = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::blue);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width / 2; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "jpeg", 95));
        return test::withOrientation(bytes, 6);
    };
    const auto upright = [](const QString &path) {
        const QImage image(path);
        return image.pixelColor(image.width() / 2, image.height() / 4).red() > 200 &&
               image.pixelColor(image.width() / 2, image.height() * 3 / 4).blue() > 200;
    };
    struct Case {
        const char *what;
        QSize stored;
        QSize fullAfter; // invalid: left as it was
    } cases[] = {
        {"shown wider than the limit", {1600, 800}, {640, 1280}},
        {"shown within the limit", {1200, 600}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BookFixture fixture;
        FakeShelfOptions options;
        options.values = {{QStringLiteral("maxHRWidth"), QStringLiteral("640")},
                          {QStringLiteral("thumbnailHeight"), QStringLiteral("120")}};
        clsLab book = fixture.makeBook(QStringLiteral("Intro"), &options);
        const QString full = book.labPath() + QStringLiteral("highres/pic01.jpg");
        const QByteArray bytes = photo(c.stored.width(), c.stored.height());
        test::writePictureFile(full, bytes);
        const Status regenerated = book.regenResizePics();
        ASSERT_TRUE(regenerated.ok()) << regenerated.message().toStdString();
        const QString thumbnail = book.labPath() + QStringLiteral("thumbnails/pic01.jpg");
        EXPECT_EQ(pictureSize(thumbnail), QSize(120, 240));
        EXPECT_TRUE(upright(thumbnail));
        if (c.fullAfter.isValid()) {
            EXPECT_EQ(pictureSize(full), c.fullAfter);
            EXPECT_TRUE(upright(full));
        } else {
            EXPECT_EQ(readFile(full), bytes);
        }
    }
}

// A picture that cannot be read (a file that is no picture, a named pipe
// under a picture's name) stops the regeneration with a failure that names
// it, and nothing after it is made.
TEST(clsLabPictures, RegenerationStopsAtAnUnreadablePicture)
{
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "no picture");
        BookFixture fixture;
        FakeMainWindow window;
        fixture.app.MainForm = &window;
        clsLab book = fixture.makeBook();
        const QString unreadable = book.labPath() + QStringLiteral("highres/pic01.png");
        writePicture(book.labPath() + QStringLiteral("highres/pic02.png"), 40, 20);
        if (pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(unreadable).constData(), 0600), 0);
        else
            writeFile(unreadable, "not a picture");
        const Status regenerated = book.regenResizePics();
        EXPECT_FALSE(regenerated.ok());
        EXPECT_TRUE(regenerated.message().contains(unreadable)) << regenerated.message().toStdString();
        EXPECT_FALSE(QFile::exists(book.labPath() + QStringLiteral("pic02.png")));
        EXPECT_EQ(window.calls, (QList<bool>{true, false}));
        // The caller reports it.
        EXPECT_TRUE(fixture.reporter.messages.isEmpty());
    }
}

TEST(clsLabPictures, StripLabelsPutsFullSizeJpegsBackWithinTheLimits)
{
    BookFixture fixture;
    FakeMainWindow window;
    fixture.app.MainForm = &window;
    fixture.app.VidDisplay.maxWidth = 700;
    fixture.app.VidDisplay.maxHeight = 600;
    clsLab book = fixture.makeBook();
    const QString folder = book.labPath();
    writePicture(folder + QStringLiteral("highres/pic01.jpg"), 1600, 1200);
    writePicture(folder + QStringLiteral("pic01.jpg"), 100, 100); // the marked page picture
    writePicture(folder + QStringLiteral("highres/pic02.png"), 1600, 1200);
    writePicture(folder + QStringLiteral("pic02.png"), 900, 900);
    writePicture(folder + QStringLiteral("pic03.jpg"), 500, 400); // within the limits
    const QByteArray png = readFile(folder + QStringLiteral("pic02.png"));
    const QByteArray small = readFile(folder + QStringLiteral("pic03.jpg"));

    ASSERT_TRUE(book.stripLabelsFromPics().ok())
        << fixture.reporter.texts().join('\n').toStdString();
    // Height first (800 x 600), then width.
    EXPECT_EQ(pictureSize(folder + QStringLiteral("pic01.jpg")), QSize(700, 525));
    EXPECT_EQ(pictureFormat(folder + QStringLiteral("pic01.jpg")), QByteArray("jpeg"));
    EXPECT_EQ(pictureSize(folder + QStringLiteral("highres/pic01.jpg")), QSize(1600, 1200));
    EXPECT_EQ(readFile(folder + QStringLiteral("pic02.png")), png);
    EXPECT_EQ(readFile(folder + QStringLiteral("pic03.jpg")), small);
    EXPECT_EQ(window.calls, (QList<bool>{true, false}));
}

TEST(clsLabPictures, StripLabelsWithoutFullSizeCopiesIsReported)
{
    BookFixture fixture;
    FakeMainWindow window;
    fixture.app.MainForm = &window;
    clsLab book = fixture.makeBook();
    EXPECT_FALSE(book.stripLabelsFromPics().ok());
    ASSERT_EQ(fixture.reporter.messages.size(), 1);
    EXPECT_TRUE(
        fixture.reporter.messages[0].text.startsWith(QStringLiteral("Remove Label Error: ")));
    EXPECT_TRUE(
        fixture.reporter.messages[0].text.endsWith(book.labPath() + QStringLiteral("highres/")));
    EXPECT_EQ(window.calls, (QList<bool>{true, false}));
}

TEST(clsLabPictures, RecompressUsesTheJpegQualitySetting)
{
    BookFixture fixture;
    clsLab book = fixture.makeBook();
    const QString jpeg = book.labPath() + QStringLiteral("pic01.jpg");
    writeNoisyJpeg(jpeg, 160);
    writePicture(book.labPath() + QStringLiteral("pic02.png"), 50, 50);
    const QByteArray png = readFile(book.labPath() + QStringLiteral("pic02.png"));

    fixture.app.VidDisplay.setCompression(2);
    ASSERT_TRUE(book.recompress().ok());
    const qint64 best = QFileInfo(jpeg).size();
    fixture.app.VidDisplay.setCompression(200);
    ASSERT_TRUE(book.recompress().ok());
    const qint64 poor = QFileInfo(jpeg).size();
    EXPECT_LT(poor * 3, best);
    EXPECT_EQ(pictureSize(jpeg), QSize(160, 160));
    EXPECT_EQ(pictureFormat(jpeg), QByteArray("jpeg"));
    EXPECT_EQ(readFile(book.labPath() + QStringLiteral("pic02.png")), png);
}

TEST(clsLabPictures, PictureWorkGoesOnAsItsCallerSaysAndServesNoEventsItself)
{
    // More pictures than are made side by side, so that regeneration has
    // more than one step too.
    const int pictures = std::max(2, QThread::idealThreadCount()) * 4 + 1;
    using Work = Status (clsLab::*)(const PictureSteps &);
    const std::pair<const char *, Work> works[] = {
        {"regenResizePics", &clsLab::regenResizePics},
        {"stripLabelsFromPics", &clsLab::stripLabelsFromPics},
        {"recompress", &clsLab::recompress},
    };
    for (const auto &[name, work] : works) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(name) + (stop ? " stopped" : " to the end"));
            BookFixture fixture;
            clsLab book = fixture.makeBook();
            for (int i = 1; i <= pictures; ++i) {
                const QString file = QStringLiteral("pic%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
                writePicture(book.labPath() + QStringLiteral("highres/") + file, 64, 48);
                writePicture(book.labPath() + file, 32, 24);
            }
            // The work may not serve the event loop: only its caller does.
            bool served = false;
            QTimer::singleShot(0, [&served] { served = true; });
            QList<std::pair<int, int>> steps;
            const PictureSteps callerSteps{[&](int done, int total) {
                                               steps.append({done, total});
                                               return !stop;
                                           },
                                           {},
                                           {}};
            ASSERT_TRUE((book.*work)(callerSteps).ok()) << fixture.reporter.texts().join('\n').toStdString();
            EXPECT_FALSE(served);
            ASSERT_FALSE(steps.isEmpty());
            if (stop) {
                EXPECT_EQ(steps.size(), 1);
                EXPECT_LT(steps.first().first, steps.first().second);
            } else {
                for (qsizetype i = 1; i < steps.size(); ++i)
                    EXPECT_GT(steps.at(i).first, steps.at(i - 1).first);
                EXPECT_EQ(steps.last().first, steps.last().second);
            }
            if (work == &clsLab::regenResizePics) {
                // Stopped, it leaves the pictures after the first step alone.
                const qsizetype thumbnails =
                    QDir(book.labPath() + QStringLiteral("thumbnails")).entryList(QDir::Files).size();
                EXPECT_EQ(thumbnails, stop ? steps.first().first : pictures);
            }
            QCoreApplication::processEvents();
        }
    }
}
