// The files of one page picture changed together, or not at all.
#include "capture/PictureFileSet.h"
#include "CaptureTestSupport.h"
#include "capture/PictureSurface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qfm;
using namespace qfm::test;

namespace {

PictureSurface picture(QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return PictureSurface(image);
}

/// Fills `folder` with a page's old picture and an old full-size copy.
void writeOldPictures(const QString &folder)
{
    writeFile(folder + QStringLiteral("pic01.png"), "old picture");
    writeFile(folder + QStringLiteral("stale.png"), "old full-size copy");
}

/// Gives `files` a new picture and a thumbnail for the page in `folder`,
/// and the old full-size copy to remove.
void writeNewPictures(PictureFileSet &files, const QString &folder)
{
    ASSERT_TRUE(files.write(picture(Qt::red), folder + QStringLiteral("pic01.png"), 24, 2));
    ASSERT_TRUE(files.write(picture(Qt::blue), folder + QStringLiteral("thumb.png"), 24, 2));
    files.remove(folder + QStringLiteral("stale.png"));
}

} // namespace

TEST(PictureFileSet, AFileThatCannotGoInPlacePutsBackThoseMovedBeforeItAndTheOneThatWasToGo)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeOldPictures(folder);
    PictureFileSet files(folder);
    ASSERT_NO_FATAL_FAILURE(writeNewPictures(files, folder));
    // Once the files are written, a folder takes the place of the last one.
    writeFile(folder + QStringLiteral("thumb.png/inside"), "in the way");

    const Status moved = files.moveIntoPlace();
    EXPECT_FALSE(moved);
    EXPECT_TRUE(moved.message().contains(QStringLiteral("thumb.png"))) << moved.message();
    // As before, without the files written for the set.
    const QMap<QString, QByteArray> before{{QStringLiteral("pic01.png"), "old picture"},
                                           {QStringLiteral("stale.png"), "old full-size copy"},
                                           {QStringLiteral("thumb.png/inside"), "in the way"}};
    EXPECT_EQ(filesBelow(folder).keys(), before.keys());
    EXPECT_TRUE(filesBelow(folder) == before);
}

TEST(PictureFileSet, AllGoInPlaceTogetherAndNothingElseStays)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeOldPictures(folder);
    PictureFileSet files(folder);
    ASSERT_NO_FATAL_FAILURE(writeNewPictures(files, folder));
    // Nothing the page shows changes before the files go in place.
    EXPECT_EQ(readFile(folder + QStringLiteral("pic01.png")), QByteArray("old picture"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("thumb.png")));

    ASSERT_TRUE(files.moveIntoPlace());
    EXPECT_EQ(QImage(folder + QStringLiteral("pic01.png")).pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(QImage(folder + QStringLiteral("thumb.png")).pixelColor(5, 5), QColor(Qt::blue));
    // The old files go off the caller's way, shortly.
    EXPECT_TRUE(waitUntil([&] {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden) ==
               QStringList({QStringLiteral("pic01.png"), QStringLiteral("thumb.png")});
    })) << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}
