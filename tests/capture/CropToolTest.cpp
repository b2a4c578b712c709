/*
 * Checks the crop geometry and the crop tool built on it. CropRectangles turns a band dragged in
 * window coordinates into one cut in the shown picture and one in the working copy, or into
 * nothing. The tool tests drive mouseDown, mouseMove and mouseUp on a Cropping object, then look
 * at both picture sizes, the files written into the book, the editor calls, the Cropping flag and
 * the crop pointer.
 */
#include "CaptureTestSupport.h"
#include "capture/CaptureService.h"
#include "capture/CropTool.h"
#include "capture/FakeClipboard.h"
#include "capture/ImagingSteps.h"
#include "platform/screen/FakeDesktop.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace qfm;
using namespace qfm::test;

TEST(CropRectangles, BandOverTheShownPictureCutsBothPictures)
{
    // from and to are the band's corners in window coordinates, display is where the shown picture
    // is drawn, shown and working are the two picture sizes, and the last two rectangles are the
    // expected cuts.
    struct Case {
        const char *what;
        QPoint from, to;
        QRect display;
        QSize shown, working;
        QRect shownCut, workingCut;
    };
    const QRect display640(0, 0, 640, 480);
    // Worked case: under a working copy of 1280 x 960 the shown cut (100, 50, 200, 150) doubles to
    // (200, 100, 400, 300). A display at (10, 20) takes that offset off the band first, and a band
    // from x 600 to 900 is clipped at 640, which leaves width 40.
    const Case cases[] = {
        {"shown at its own size", {100, 50}, {300, 200}, display640, {640, 480}, {640, 480},
         {100, 50, 200, 150}, {100, 50, 200, 150}},
        {"working copy twice the size", {100, 50}, {300, 200}, display640, {640, 480}, {1280, 960},
         {100, 50, 200, 150}, {200, 100, 400, 300}},
        {"dragged right to left", {300, 50}, {100, 200}, display640, {640, 480}, {1280, 960},
         {100, 50, 200, 150}, {200, 100, 400, 300}},
        {"dragged bottom to top", {300, 200}, {100, 50}, display640, {640, 480}, {1280, 960},
         {100, 50, 200, 150}, {200, 100, 400, 300}},
        {"picture shown at half its size", {100, 50}, {300, 200}, QRect(0, 0, 320, 240), {640, 480},
         {640, 480}, {200, 100, 400, 300}, {200, 100, 400, 300}},
        {"display moved from the corner", {110, 70}, {310, 220}, QRect(10, 20, 640, 480), {640, 480},
         {640, 480}, {100, 50, 200, 150}, {100, 50, 200, 150}},
        {"band past the picture's edge", {600, 400}, {900, 700}, display640, {640, 480}, {640, 480},
         {600, 400, 40, 80}, {600, 400, 40, 80}},
        // Far beyond what 16-bit twips could count (2,184 pixels).
        {"large picture", {3000, 2000}, {4000, 2500}, QRect(0, 0, 5000, 3000), {5000, 3000},
         {10000, 6000}, {3000, 2000, 1000, 500}, {6000, 4000, 2000, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<CropRects> rects =
            CropRectangles(CropBand(c.from, c.to), c.display, c.shown, c.working);
        // A fatal failure here ends the whole test, so the later cases go unchecked until this one
        // passes.
        ASSERT_TRUE(rects.has_value());
        EXPECT_EQ(rects->shown, c.shownCut);
        EXPECT_EQ(rects->working, c.workingCut);
    }
}

TEST(CropRectangles, NoCropForAClickOrABandOutsideThePicture)
{
    const QRect display(0, 0, 640, 480);
    const QSize size(640, 480);
    // None of these calls gives a cut: a click with no drag, a band of zero height, one of zero
    // width, one wholly past the 640 x 480 picture, an empty shown size and an empty display.
    EXPECT_FALSE(CropRectangles(CropBand({100, 100}, {100, 100}), display, size, size));
    EXPECT_FALSE(CropRectangles(CropBand({100, 100}, {300, 100}), display, size, size));
    EXPECT_FALSE(CropRectangles(CropBand({100, 100}, {100, 300}), display, size, size));
    EXPECT_FALSE(CropRectangles(CropBand({700, 500}, {800, 600}), display, size, size));
    EXPECT_FALSE(CropRectangles(CropBand({10, 10}, {50, 50}), display, QSize(), size));
    EXPECT_FALSE(CropRectangles(CropBand({10, 10}, {50, 50}), QRect(), size, size));
}

namespace {

// The crop tool over the real imaging steps and capture service, on page 2
// of a book whose page picture is a PNG.
struct Cropping {
    // The initialisers run in the declaration order below, so capture gets pictures, desktop and
    // clipboard already built, and steps and tool get what they sit on; declaring a member above
    // what it uses would hand it unbuilt objects.
    explicit Cropping(CaptureFixture &f)
        : capture({f.app, pictures, desktop, clipboard, [&f] { return &f.lab; }}),
          steps(f.app, pictures, f.editor, capture), tool(steps, f.editor)
    {
        f.app.VidDisplay.maxWidth = 640;
        f.app.VidDisplay.maxHeight = 480;
        f.app.VidDisplay.setThumbnailHeight(60);
        f.lab.setCurrentPic(QStringLiteral("pic02.png"));
        // The working copy is twice the shown picture in each side, so every working cut in the
        // tests below is the shown cut doubled.
        pictures.LEAD2.setImage(twoColours({1280, 960}));
        pictures.LEAD1.setImage(twoColours({640, 480}));
        // pointer keeps the last state the tool gives the crop pointer, so the tests can see it
        // switched off.
        tool.setCropPointer = [this](bool cross) { pointer = cross; };
        // As the crop command leaves it.
        steps.flags.Cropping = true;
        pointer = true;
    }

    PagePictures pictures;
    FakeDesktop desktop;
    FakeClipboard clipboard;
    CaptureService capture;
    ImagingSteps steps;
    CropTool tool;
    bool pointer = false;
};

} // namespace

TEST(CropTool, LeftDragShowsTheBandAndTheReleaseCropsAndSaves)
{
    CaptureFixture f(2);
    Cropping crop(f);

    // Across the corner of the blue quarter (320 x 240 shown, 640 x 480 in
    // the working copy), dragged up and to the left.
    crop.tool.mouseDown(Qt::LeftButton, {400, 300});
    crop.tool.mouseMove(Qt::LeftButton, {300, 200});
    EXPECT_TRUE(crop.tool.regionFrameVisible());
    EXPECT_EQ(crop.tool.region(), QRect(300, 200, 100, 100));
    crop.tool.mouseUp(Qt::LeftButton, {300, 200});

    EXPECT_EQ(crop.pictures.LEAD1.size(), QSize(100, 100));
    EXPECT_EQ(crop.pictures.LEAD2.size(), QSize(200, 200));
    const QImage working = crop.pictures.LEAD2.image();
    // Doubled, the cut starts at (600, 400) in the working copy and the blue quarter ends at (640,
    // 480), so blue covers x 0 to 39 and y 0 to 79 of the result; (38, 78) and (41, 81) sit just
    // either side of that corner.
    EXPECT_TRUE(near(working.pixelColor(0, 0), QColor(40, 40, 200)));
    EXPECT_TRUE(near(working.pixelColor(38, 78), QColor(40, 40, 200)));
    EXPECT_TRUE(near(working.pixelColor(41, 81), QColor(200, 40, 40)));
    EXPECT_TRUE(near(working.pixelColor(199, 199), QColor(200, 40, 40)));
    const FileFacts page = factsOf(f.book(QStringLiteral("pic02.png")));
    EXPECT_EQ(page.format, "png");
    EXPECT_EQ(page.size, QSize(200, 200));
    EXPECT_EQ(factsOf(f.book(QStringLiteral("thumbnails/pic02.png"))).size, QSize(60, 60));
    EXPECT_EQ(f.editor.calls, QStringList{QStringLiteral("DisplayOldPic")});
    EXPECT_FALSE(crop.steps.flags.Cropping);
    EXPECT_FALSE(crop.pointer);
    EXPECT_FALSE(crop.tool.regionFrameVisible());
    EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join(QLatin1Char('\n'));
}

TEST(CropTool, RightButtonShowsNoBandButItsReleaseCrops)
{
    CaptureFixture f(2);
    Cropping crop(f);

    crop.tool.mouseDown(Qt::RightButton, {100, 50});
    crop.tool.mouseMove(Qt::RightButton, {300, 200});
    EXPECT_FALSE(crop.tool.regionFrameVisible());
    crop.tool.mouseUp(Qt::RightButton, {300, 200});

    // Band (100, 50) to (300, 200): 200 x 150 shown, doubled to 400 x 300.
    EXPECT_EQ(crop.pictures.LEAD1.size(), QSize(200, 150));
    EXPECT_EQ(crop.pictures.LEAD2.size(), QSize(400, 300));
    EXPECT_FALSE(crop.steps.flags.Cropping);
}

TEST(CropTool, ClickWithoutDragCropsNothingAndDisarms)
{
    CaptureFixture f(2);
    Cropping crop(f);

    crop.tool.mouseDown(Qt::LeftButton, {120, 80});
    crop.tool.mouseUp(Qt::LeftButton, {120, 80});

    EXPECT_EQ(crop.pictures.LEAD1.size(), QSize(640, 480));
    EXPECT_EQ(crop.pictures.LEAD2.size(), QSize(1280, 960));
    EXPECT_FALSE(QFileInfo::exists(f.book(QStringLiteral("pic02.png"))));
    EXPECT_FALSE(crop.steps.flags.Cropping);
    EXPECT_FALSE(crop.pointer);
    // The page is shown again from its saved picture.
    EXPECT_EQ(f.editor.calls, QStringList{QStringLiteral("DisplayOldPic")});
    EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join(QLatin1Char('\n'));
}

TEST(CropTool, DisarmedToolOnlyRecordsThePress)
{
    CaptureFixture f(2);
    Cropping crop(f);
    crop.steps.flags.Cropping = false;

    crop.tool.mouseDown(Qt::LeftButton, {100, 50});
    crop.tool.mouseMove(Qt::LeftButton, {300, 200});
    crop.tool.mouseUp(Qt::LeftButton, {300, 200});

    EXPECT_FALSE(crop.tool.regionFrameVisible());
    EXPECT_EQ(crop.pictures.LEAD1.size(), QSize(640, 480));
    EXPECT_TRUE(f.editor.calls.isEmpty());
}
