/*
 * Checks PictureSurface on its own: proportional resizing when one side is zero, saving in the
 * format the file suffix names at the bit depth asked for, and that failed loads and failed file
 * queries leave the values they were given untouched.
 */
#include "capture/PictureSurface.h"

#include "CaptureTestSupport.h"

#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qfm;

namespace {

QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(PictureSurface, ResizeWithAZeroSideKeepsTheProportions)
{
    struct Case {
        QSize from;
        int width, height;
        QSize expected;
    } cases[] = {
        {{2000, 1000}, 640, 0, {640, 320}},
        {{2000, 1000}, 0, 480, {960, 480}},
        {{641, 480}, 640, 0, {640, 479}},
        {{300, 200}, 150, 150, {150, 150}},
        {{300, 200}, 0, 0, {300, 200}},
        {{3000, 2000}, 2500, 0, {2500, 1667}},  // sizes beyond 16-bit twips
    };
    // 641 x 480 to width 640 gives 480 × 640 / 641 = 479.25, so 479, and 3000 x 2000 to width 2500
    // gives 1666.67, so 1667. With both sides given the shape is not kept, and 0 x 0 leaves the
    // size alone.
    for (const Case &c : cases) {
        PictureSurface picture(filled(c.from.width(), c.from.height(), Qt::red));
        picture.resize(c.width, c.height);
        EXPECT_EQ(picture.size(), c.expected) << c.from.width() << "x" << c.from.height();
    }
    PictureSurface empty;
    // Resizing an empty surface creates no picture.
    empty.resize(100, 0);
    EXPECT_FALSE(empty.hasPicture());
}

TEST(PictureSurface, SavesTheFormatItsNameSaysWithTheBitsAskedFor)
{
    QTemporaryDir dir;
    PictureSurface picture(filled(40, 30, QColor(6, 136, 168)));
    picture.setComment(PictureSurface::CommentPictureBy, QStringLiteral("Ann"));
    struct Case {
        QString name;
        int bits;
        QByteArray format;
        QImage::Format pixels;
    } cases[] = {
        {QStringLiteral("a.png"), 8, "png", QImage::Format_Indexed8},
        {QStringLiteral("b.png"), 24, "png", QImage::Format_RGB32},
        {QStringLiteral("c.jpg"), 24, "jpeg", QImage::Format_RGB32},
        {QStringLiteral("d.JPG"), 8, "jpeg", QImage::Format_RGB32},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(picture.save(path, c.bits, 2)) << c.name;
        QImageReader reader(path);
        // The format is decided from the bytes, not the suffix, so the check shows what was really
        // written.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), c.format) << c.name;
        const QImage read = reader.read();
        EXPECT_EQ(read.size(), QSize(40, 30)) << c.name;
        // Eight bits give an indexed PNG, while the 8-bit .JPG case still reads back as an
        // unindexed JPEG, matched despite its uppercase suffix.
        if (c.pixels == QImage::Format_Indexed8)
            EXPECT_EQ(read.format(), QImage::Format_Indexed8) << c.name;
        else
            EXPECT_NE(read.format(), QImage::Format_Indexed8) << c.name;
    }
    // The picture-by comment is written as the PNG Author text.
    EXPECT_EQ(QImage(dir.filePath("b.png")).text(QStringLiteral("Author")), QStringLiteral("Ann"));
    // A .bmp name is refused without leaving a file, and a surface with no picture cannot be
    // saved.
    EXPECT_FALSE(picture.save(dir.filePath("e.bmp"), 24, 2));
    EXPECT_FALSE(QFile::exists(dir.filePath("e.bmp")));
    EXPECT_FALSE(PictureSurface().save(dir.filePath("f.png"), 24, 2));
}

TEST(PictureSurface, FailedLoadKeepsThePicture)
{
    QTemporaryDir dir;
    qfm::test::writeFile(dir.filePath("bad.png"), "not a picture");
    PictureSurface picture(filled(10, 10, Qt::green));
    EXPECT_FALSE(picture.load(dir.filePath("bad.png")));
    EXPECT_FALSE(picture.load(dir.filePath("missing.png")));
    EXPECT_EQ(picture.size(), QSize(10, 10));
    QSize size(1, 1);
    // A failed file query leaves the size passed in at 1 x 1.
    EXPECT_FALSE(PictureSurface::fileInformation(dir.filePath("missing.png"), size));
    EXPECT_EQ(size, QSize(1, 1));
}
