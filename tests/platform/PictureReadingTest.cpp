// The one way pictures are read: by what their bytes are, never by their
// name or a container's word, and with what reading takes counted first.
#include "platform/picture/PictureReading.h"

#include "HostilePictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdio>
#include <limits>

namespace qfm {
namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(Qt::darkCyan);
    return image;
}

// What a file is comes from its bytes: a picture under another format's
// name is read as what it is; a container (an icon around a PNG) or a
// format the program has no use for is refused, naming the file, before
// its decoder runs; so is anything that is no regular file.
TEST(PictureReading, WhatAFileIsComesFromItsBytesNotItsNameOrItsContainer)
{
    QTemporaryDir dir;
    QByteArray png = encoded(filled(40, 20), "png");
    QByteArray headerSecond = png;
    // The header chunk's type changed: the first chunk is no header.
    headerSecond.replace(12, 4, "tEXt");
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray format; // empty: refused
        QSize size;
        const char *reason;
    } cases[] = {
        {"jpeg-named.png", encoded(filled(40, 20), "jpeg"), "jpeg", {40, 20}, nullptr},
        {"plain.png", png, "png", {40, 20}, nullptr},
        {"watermark.bmp", encoded(filled(30, 10), "bmp"), "bmp", {30, 10}, nullptr},
        {"icon.png", test::iconAround(png), {}, {}, "not a PNG, JPEG or BMP picture"},
        {"moving.jpg",
         QByteArray::fromHex(
             "47494638396101000100800000ffffff0000002c00000000010001000002024401003b"),
         {},
         {},
         "not a PNG, JPEG or BMP picture"},
        {"text.png", "not a picture at all", {}, {}, "not a PNG, JPEG or BMP picture"},
        {"header-second.png", headerSecond, {}, {}, "does not say its size"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        test::writeFile(path, c.bytes);
        PictureReading::Header header;
        const Status inspected = PictureReading::readHeader(path, header);
        QImage image;
        const Status read = PictureReading::read(path, image);
        if (c.format.isEmpty()) {
            EXPECT_FALSE(inspected);
            EXPECT_FALSE(read);
            EXPECT_TRUE(read.message().contains(path)) << read.message().toStdString();
            EXPECT_TRUE(read.message().contains(QLatin1String(c.reason)))
                << read.message().toStdString();
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_TRUE(inspected) << inspected.message().toStdString();
        EXPECT_EQ(header.format, c.format);
        EXPECT_EQ(header.size, c.size);
        ASSERT_TRUE(read) << read.message().toStdString();
        EXPECT_EQ(image.size(), c.size);
    }

    // A named pipe with no writer, and nothing at all.
    const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    for (const QString &path : {pipe, missing}) {
        QImage image;
        const Status read = PictureReading::read(path, image);
        EXPECT_FALSE(read);
        EXPECT_TRUE(read.message().contains(path)) << read.message().toStdString();
    }
}

// A read told to stop ends at the decoder's next read of the file, and
// says it was stopped; a picture smaller than asked is read at the size
// asked.
TEST(PictureReading, AReadStopsWhenToldAndGivesTheSizeAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.png"));
    test::writeFile(path, test::largePng(2000, 2000, test::PngKind::Rgb));
    int asked = 0;
    PictureReading::Options options;
    options.stop = [&asked] { return ++asked > 1; };
    QImage image;
    const Status stopped = PictureReading::read(path, image, options);
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(stopped.message().contains(QStringLiteral("stopped")))
        << stopped.message().toStdString();
    EXPECT_TRUE(image.isNull());

    for (const QSize size : {QSize(300, 300), QSize(3000, 3000), QSize(100, 40)}) {
        PictureReading::Options at;
        at.scaledTo = size;
        ASSERT_TRUE(PictureReading::read(path, image, at));
        EXPECT_EQ(image.size(), size);
    }
}

// What the rule counts for reading a picture covers what reading it
// really takes, whatever the picture's depth, and at a smaller size too
// (where a JPEG is decoded smaller): each read in a process of its own,
// whose peak memory is compared with the count.
TEST(PictureReading, TheCountCoversWhatReadingReallyTakes)
{
    using test::PngKind;
    QTemporaryDir dir;
    // What the process's threads and allocator take besides.
    constexpr qint64 kBesidesMb = 16;
    QImage photo(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x ^ y) & 0xff));
    struct Case {
        const char *name;
        QByteArray bytes;
        QSize scaledTo;
    } cases[] = {
        {"grey.png", test::largePng(4000, 4000, PngKind::Grey), {}},
        {"grey-scaled.png", test::largePng(4000, 4000, PngKind::Grey), {640, 640}},
        {"alpha-scaled.png", test::largePng(4000, 4000, PngKind::Rgba), {640, 640}},
        {"deep.png", test::largePng(3000, 3000, PngKind::Rgba16), {}},
        {"deep-scaled.png", test::largePng(3000, 3000, PngKind::Rgba16), {300, 300}},
        {"photo.jpg", encoded(photo, "jpeg"), {}},
        {"photo-scaled.jpg", encoded(photo, "jpeg"), {300, 200}},
        {"grey-photo-scaled.jpg",
         encoded(photo.convertToFormat(QImage::Format_Grayscale8), "jpeg"),
         {1000, 667}},
        {"progressive.jpg", test::jpegClaiming(4000, 4000, test::JpegKind::Progressive), {}},
        {"progressive-scaled.jpg", test::jpegClaiming(4000, 4000, test::JpegKind::Progressive), {300, 300}},
        // What the decoders would make of texts and comments, were they
        // given them: some 150 MB inflated from a file of 150 KB, and 30 MB
        // of comments kept and copied.
        {"texts.png", test::pngWithTexts(20), {}},
        {"comments.jpg", test::withSegments(encoded(filled(64, 64), "jpeg"), 0xfe, "Description: ", 65000, 470), {}},
    };
    photo = QImage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        test::writePictureFile(path, c.bytes);
        QStringList arguments{path};
        if (!c.scaledTo.isEmpty())
            arguments << QString::number(c.scaledTo.width())
                      << QString::number(c.scaledTo.height());
        QProcess child;
        child.start(QStringLiteral(QFM_PICTURE_READ_CHILD), arguments);
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        ASSERT_GE(lines.size(), 3);
        const qint64 riseMb = lines.at(0).toLongLong() >> 10;
        const qint64 countedMb = lines.at(1).toLongLong() >> 20;
        std::printf("%s: rose %lld MB, counted %lld MB\n", c.name, static_cast<long long>(riseMb),
                    static_cast<long long>(countedMb));
        EXPECT_TRUE(lines.at(2).isEmpty()) << lines.at(2).toStdString();
        EXPECT_LE(riseMb, countedMb + kBesidesMb);
    }
}

} // namespace
} // namespace qfm

namespace qfm {
namespace {

// A picture of four colours, one a quarter: red, green (top), blue,
// yellow (bottom).
QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[(y >= height / 2) * 2 + (x >= width / 2)].rgb());
    return image;
}

// The colours of the middles of a picture's quarters, as `quarters`
// numbers them, each the nearest of the four.
QString quarterColours(const QImage &image)
{
    QString colours;
    for (const QPoint at : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)}) {
        const QColor c = image.pixelColor(image.width() * at.x() / 4, image.height() * at.y() / 4);
        colours += c.red() > 128 ? (c.green() > 128 ? QLatin1Char('y') : QLatin1Char('r'))
                                 : (c.green() > 128 ? QLatin1Char('g') : QLatin1Char('b'));
    }
    return colours;
}

} // namespace

// Pictures as tools write them every day read as they are, through the
// same reading every path uses: BMPs stored from the top down, JPEGs whose
// metadata before the frame passes a megabyte, pictures with texts and
// comments (which are not read into the picture). What is refused names
// the picture and says why in words, never "Unknown error.": a picture
// whose header says more than the whole budget could read, and files that
// end before their picture does.
TEST(PictureReading, PicturesToolsWriteAreReadAndWhatIsRefusedSaysWhy)
{
    QTemporaryDir dir;
    const QImage picture = quarters(64, 48);
    const QByteArray jpeg = encoded(picture, "jpeg");
    const QByteArray bmp = encoded(picture, "bmp");
    // Extended XMP in 20 segments, and a colour profile, before the frame.
    QByteArray xmp = test::withSegments(jpeg, 0xe1, "http://ns.adobe.com/xmp/extension/", 65000, 20);
    QByteArray profiled = test::withSegments(
        jpeg, 0xe2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(128, '\0'), 3000, 1, '\0');
    struct Case {
        const char *name;
        QByteArray bytes;
        QSize size;         // invalid: refused
        const char *reason; // in the refusal
    } cases[] = {
        {"top-down.bmp", test::topDownBmp(picture), {64, 48}, nullptr},
        {"metadata-past-a-megabyte.jpg", xmp, {64, 48}, nullptr},
        {"profiled.jpg", profiled, {64, 48}, nullptr},
        {"comments.jpg", test::withSegments(jpeg, 0xfe, "Description: ", 60000, 4), {64, 48}, nullptr},
        {"texts.png", test::pngWithTexts(2), {64, 64}, nullptr},
        {"says-60000.jpg", test::jpegClaiming(60000, 60000, test::JpegKind::Baseline), {}, "memory"},
        {"cut.jpg", jpeg.left(jpeg.size() * 2 / 3), {}, "cut off"},
        {"cut.bmp", bmp.left(bmp.size() * 2 / 3), {}, "cut off"},
        {"cut.png", encoded(picture, "png").chopped(40), {}, "cut off"},
    };
    ASSERT_GT(xmp.size(), 1 << 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        test::writePictureFile(path, c.bytes);
        QImage image;
        const Status read = PictureReading::read(path, image);
        if (!c.size.isValid()) {
            // Whole, and smaller (as a thumbnail is read).
            PictureReading::Options smaller;
            smaller.scaledTo = QSize(300, 300);
            for (const PictureReading::Options &options : {PictureReading::Options(), smaller}) {
                const Status refused = PictureReading::read(path, image, options);
                EXPECT_FALSE(refused);
                EXPECT_TRUE(image.isNull());
                EXPECT_TRUE(refused.message().contains(path)) << refused.message().toStdString();
                EXPECT_TRUE(refused.message().contains(QLatin1String(c.reason)))
                    << refused.message().toStdString();
                EXPECT_FALSE(refused.message().contains(QStringLiteral("Unknown error")))
                    << refused.message().toStdString();
            }
            continue;
        }
        EXPECT_TRUE(read) << read.message().toStdString();
        PictureReading::Header header;
        if (!read || !PictureReading::readHeader(path, header))
            continue;
        EXPECT_EQ(header.size, c.size);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_TRUE(image.textKeys().isEmpty()) << image.textKeys().join(',').toStdString();
        if (c.size == picture.size()) {
            EXPECT_EQ(quarterColours(image), QStringLiteral("rgby"));
        }
    }
}

// A camera's photo read as it is shown: turned and mirrored as each of
// the EXIF orientations says, its size as shown; read as stored unless
// asked.
TEST(PictureReading, ACameraPhotoIsReadAsItsOrientationShowsIt)
{
    QTemporaryDir dir;
    const QByteArray jpeg = encoded(quarters(64, 32), "jpeg");
    const char *shown[] = {"rgby", "gryb", "ybgr", "byrg", "rbgy", "bryg", "ygbr", "gyrb"};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(orientation));
        test::writePictureFile(path, test::withOrientation(jpeg, orientation));
        PictureReading::Header header;
        ASSERT_TRUE(PictureReading::readHeader(path, header));
        EXPECT_EQ(header.orientation, orientation);
        const QSize upright = orientation >= 5 ? QSize(32, 64) : QSize(64, 32);
        EXPECT_EQ(PictureReading::shownSize(header), upright);
        PictureReading::Options options;
        options.upright = true;
        QImage image;
        ASSERT_TRUE(PictureReading::read(path, image, options));
        EXPECT_EQ(image.size(), upright);
        EXPECT_EQ(quarterColours(image), QLatin1String(shown[orientation - 1]));
        // Read smaller, as it is shown.
        options.scaledTo = upright / 2;
        ASSERT_TRUE(PictureReading::read(path, image, options));
        EXPECT_EQ(image.size(), upright / 2);
        EXPECT_EQ(quarterColours(image), QLatin1String(shown[orientation - 1]));

        ASSERT_TRUE(PictureReading::read(path, image));
        EXPECT_EQ(quarterColours(image), QStringLiteral("rgby"));
    }
}

// Counts of what pictures take never overflow, however large a header
// says a picture is.
TEST(PictureReading, CountsOfHugePicturesNeverOverflow)
{
    const QSize most(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    EXPECT_GE(PictureReading::imageBytes(most, QImage::Format_RGBA64), qint64(1) << 60);
    PictureReading::Header header;
    header.format = "jpeg";
    header.size = most;
    header.components = 255;
    header.multiScan = true;
    EXPECT_GE(PictureReading::bytesToRead(header), qint64(1) << 60);
    EXPECT_GE(PictureReading::bytesToRead(header, QSize(100, 100)), qint64(1) << 60);
    header.format = "png";
    header.bitDepth = 16;
    EXPECT_GE(PictureReading::bytesToRead(header, QSize(100, 100)), qint64(1) << 60);
}

} // namespace qfm
