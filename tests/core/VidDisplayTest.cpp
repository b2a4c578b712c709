#include "core/clsVidDisplay.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

using namespace qfm;

TEST(clsVidDisplay, AccessorRules)
{
    clsVidDisplay vid;
    const std::pair<std::int16_t, std::int16_t> thumbs[] = {{0, 300}, {9, 300}, {10, 10}, {150, 150}, {-4, 300}};
    for (const auto &[stored, read] : thumbs) {
        vid.setThumbnailHeight(stored);
        EXPECT_EQ(vid.thumbnailHeight(), read) << stored;
    }
    const std::pair<float, float> quality[] = {{0.f, 2.f}, {2.f, 2.f}, {50.5f, 50.5f}, {255.f, 255.f}, {300.f, 255.f}};
    for (const auto &[stored, read] : quality) {
        vid.setCompression(stored);
        EXPECT_FLOAT_EQ(vid.compression(), read) << stored;
    }
    EXPECT_TRUE(vid.GetImageDate(QStringLiteral("any.png")).isEmpty());
}

TEST(clsVidDisplay, ImageSizeFromFileInformation)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("pic01.png"));
    ASSERT_TRUE(QImage(320, 200, QImage::Format_RGB32).save(png));
    qfm::test::RecordingReporter reporter;

    struct Case {
        const char *lowRes, *maxImageSize;
        int height, width;
    } cases[] = {
        {"", "", 200, 320},
        {"no change", "800", 600, 800},
        {"800", "800", 600, 800},
        {"640", "800", 200, 320},
        {"800", "", 200, 320},
    };
    for (const Case &c : cases) {
        clsVidDisplay vid;
        vid.lowRes = QString::fromLatin1(c.lowRes);
        vid.maxImageSize = QString::fromLatin1(c.maxImageSize);
        std::int16_t h = 0, w = 0;
        EXPECT_TRUE(vid.GetImageHeightAndWidth(png, h, w, reporter));
        EXPECT_EQ(h, c.height) << c.lowRes << "/" << c.maxImageSize;
        EXPECT_EQ(w, c.width) << c.lowRes << "/" << c.maxImageSize;
    }
    EXPECT_TRUE(reporter.messages.isEmpty());

    clsVidDisplay vid;
    std::int16_t h = 7, w = 9;
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    qfm::test::writeFile(broken, "not a picture");
    EXPECT_FALSE(vid.GetImageHeightAndWidth(broken, h, w, reporter));
    EXPECT_EQ(h, 7);
    EXPECT_EQ(w, 9);
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("Lead error: ")));
    EXPECT_TRUE(reporter.messages[0].text.endsWith(broken));
}
