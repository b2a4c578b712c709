/*
 * Checks the video display class and its helpers against a fake display: the clamped accessors,
 * the size a capture picture is given, and the picture-size reader compared with the toolkit's own
 * reader. Further tests cover the change to a capture mode and back. These switching tests build a
 * FakeDisplayModes, hand it to Class_Initialize, then read what the class left in it: the mode in
 * force and the switches made. A record file holds the mode to return to while a capture mode is
 * on; the last tests cover writing it, removing it, restoring from it at the next start, and its
 * text format.
 */
#include "core/clsVidDisplay.h"
#include "core/DisplayModeRecord.h"
#include "core/LanguageTexts.h"
#include "core/PictureSize.h"
#include "platform/display/FakeDisplayModes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSize>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace qfm;

TEST(clsVidDisplay, AccessorRules)
{
    clsVidDisplay vid;
    // Thumbnail heights below 10, including 0 and negatives, read back as 300; 10 and up read as
    // stored.
    const std::pair<std::int16_t, std::int16_t> thumbs[] = {{0, 300}, {9, 300}, {10, 10}, {150, 150}, {-4, 300}};
    for (const auto &[stored, read] : thumbs) {
        vid.setThumbnailHeight(stored);
        EXPECT_EQ(vid.thumbnailHeight(), read) << stored;
    }
    // Compression reads back held within 2 to 255 at these points: 0 gives 2 and 300 gives 255.
    const std::pair<float, float> quality[] = {{0.f, 2.f}, {2.f, 2.f}, {50.5f, 50.5f}, {255.f, 255.f}, {300.f, 255.f}};
    for (const auto &[stored, read] : quality) {
        vid.setCompression(stored);
        EXPECT_FLOAT_EQ(vid.compression(), read) << stored;
    }
    // GetImageDate gives an empty date for this name, which is not even an existing file.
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
    // The size comes out as 800 wide by 600 high only when maxImageSize is 800 and lowRes is 800
    // or no change. 640 with 800, or 800 with an empty maximum, keeps the picture's own 320 x 200.
    // Height is returned first.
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
    // The seeded values show that a failed read leaves both outputs untouched.
    std::int16_t h = 7, w = 9;
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    qfm::test::writeFile(broken, "not a picture");
    EXPECT_FALSE(vid.GetImageHeightAndWidth(broken, h, w, reporter));
    EXPECT_EQ(h, 7);
    EXPECT_EQ(w, 9);
    ASSERT_EQ(reporter.messages.size(), 1);
    // The single report has a fixed prefix and ends with the path.
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("Lead error: ")));
    EXPECT_TRUE(reporter.messages[0].text.endsWith(broken));
}

namespace {

// Encodes the image in memory in the given format. The progressive flag matters for writers that
// support it, such as JPEG.
QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

} // namespace

// Pictures as a book holds them and as they come broken: the size read from
// the header is the size the toolkit's reader gives, and where the reader
// fails, it fails with the reader's words.
TEST(PictureSize, ReadsWhatTheToolkitReadsFromTheHeaderAlone)
{
    QTemporaryDir dir;
    // Odd dimensions make a swapped or rounded width or height show.
    const QImage picture(1601, 999, QImage::Format_RGB32);
    const QByteArray png = encoded(picture, "png");
    const QByteArray jpeg = encoded(picture, "jpg");
    // A JPEG whose frame header comes after a large metadata segment and a
    // fill byte.
    QByteArray late = jpeg.left(2) + QByteArray::fromHex("ffe1fff0") + QByteArray(0xfff0 - 2, 'x') +
                      QByteArray(1, char(0xff)) + jpeg.mid(2);
    QByteArray badCrc = png;
    // Changing one byte in the header's checksum leaves the dimensions in place, but the toolkit's
    // reader then gives no size.
    badCrc[31] = char(badCrc[31] ^ 0x55);
    // named.jpg holds PNG bytes and still reads, so the content decides rather than the suffix.
    // The cut, empty and text cases have no valid size.
    struct Case {
        const char *name;
        QByteArray bytes;
        QSize size; // invalid: the reader fails too
    } cases[] = {
        {"pic.png", png, {1601, 999}},
        {"pic.jpg", jpeg, {1601, 999}},
        {"progressive.jpg", encoded(picture, "jpg", true), {1601, 999}},
        {"late.jpg", late, {1601, 999}},
        {"named.jpg", png, {1601, 999}},
        {"pic.bmp", encoded(QImage(33, 7, QImage::Format_RGB32), "bmp"), {33, 7}},
        {"badcrc.png", badCrc, {}},
        {"cut.png", png.left(20), {}},
        {"cut.jpg", jpeg.left(3), {}},
        {"empty.png", {}, {}},
        {"text.png", "not a picture", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        qfm::test::writeFile(path, c.bytes);
        QImageReader reader(path);
        const QSize expected = reader.size();
        // The table's sizes are checked against QImageReader first. readPictureSize must then give
        // the same size, with no error text when the size is valid and the reader's own text when
        // it is not.
        ASSERT_EQ(expected, c.size) << "the toolkit's own answer";
        QString error;
        EXPECT_EQ(readPictureSize(path, error), expected);
        EXPECT_EQ(error, expected.isValid() ? QString() : reader.errorString());
    }
}

// A named pipe or a folder where a picture should be is no picture, and the
// question never waits for a writer.
TEST(PictureSize, APipeOrAFolderIsNoPicture)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pic01.png"));
    // Opening a named pipe for reading blocks until a writer appears, so a reader that opened this
    // picture-named pipe would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &path : {pipe, dir.path()}) {
        QString error;
        EXPECT_FALSE(readPictureSize(path, error).isValid()) << path.toStdString();
        // Each refusal comes with an error text.
        EXPECT_FALSE(error.isEmpty());
    }
}

namespace {

// A display with the usual desktop mode and the capture modes at the given
// refresh rates.
FakeDisplayModes desktopDisplay(std::vector<DisplayMode> captureModes)
{
    FakeDisplayModes display;
    // The desktop mode in force is 1280 x 1024, 24-bit, 85 Hz, and it is also in the offered list.
    display.inForce = {1280, 1024, 24, 85};
    display.list = {{1280, 1024, 24, 85}};
    for (const DisplayMode &m : captureModes)
        display.list.push_back(m);
    return display;
}

} // namespace

TEST(clsVidDisplay, CheckAsksOnceForTheCaptureModeAndReadsTheDisplayOnce)
{
    // The question is text 3124 with {01} filled in as width x height. A lowRes of 800 asks for
    // 800 x 600, while 640, empty or any other value asks for 640 x 480. A no answer makes Check
    // return false and leaves DefaultRes empty; a yes stores the desktop mode without its rate.
    struct Case {
        const char *name;
        QString lowRes;
        bool answer;
        bool result;
        QString question;
    } cases[] = {
        {"640", QStringLiteral("640"), true, true, QStringLiteral("Switch to 640 x 480?")},
        {"empty is 640", QString(), true, true, QStringLiteral("Switch to 640 x 480?")},
        {"other is 640", QStringLiteral("1024"), true, true, QStringLiteral("Switch to 640 x 480?")},
        {"800", QStringLiteral("800"), true, true, QStringLiteral("Switch to 800 x 600?")},
        {"cancel", QStringLiteral("800"), false, false, QStringLiteral("Switch to 800 x 600?")},
    };
    LanguageTexts texts;
    texts.table().set(QStringLiteral("3124"), QStringLiteral("Switch to {01}?"));
    for (const Case &c : cases) {
        FakeDisplayModes display = desktopDisplay({});
        clsVidDisplay vid;
        vid.Class_Initialize(&display);
        vid.lowRes = c.lowRes;
        qfm::test::RecordingReporter reporter;
        reporter.defaultAnswer = c.answer;
        EXPECT_EQ(vid.Check(0, reporter, texts), c.result) << c.name;
        EXPECT_EQ(reporter.texts(), QStringList{c.question}) << c.name;
        EXPECT_EQ(vid.DefaultRes, c.answer ? QStringLiteral("1280x1024x24") : QString()) << c.name;
        // Read once per run: a changed display is not read again.
        display.inForce = {1024, 768, 24, 60};
        // After a yes, a second Check still succeeds and DefaultRes keeps the first mode, although
        // the fake now shows 1024 x 768.
        if (c.answer) {
            EXPECT_TRUE(vid.Check(0, reporter, texts));
            EXPECT_EQ(vid.DefaultRes, QStringLiteral("1280x1024x24")) << c.name;
        }
    }

    clsVidDisplay noChange;
    qfm::test::RecordingReporter reporter;
    // no change skips both the question and the switch. Check returns true with no report,
    // ChangeToLow does nothing, and the state stays initial even without Class_Initialize.
    noChange.lowRes = QStringLiteral("no change");
    EXPECT_TRUE(noChange.Check(0, reporter, texts));
    noChange.ChangeToLow(0, reporter, texts);
    EXPECT_TRUE(reporter.messages.isEmpty());
    EXPECT_TRUE(noChange.InInitialState);

    FakeDisplayModes unreadable;
    // A display that cannot be read makes Check return false and report text 3125.
    unreadable.readable = false;
    clsVidDisplay vid;
    vid.Class_Initialize(&unreadable);
    texts.table().set(QStringLiteral("3125"), QStringLiteral("no display"));
    EXPECT_FALSE(vid.Check(0, reporter, texts));
    EXPECT_TRUE(reporter.contains(QStringLiteral("no display")));
}

TEST(clsVidDisplay, ChangeToLowPicksTheRefreshRateAndChangeToDefaultGoesBack)
{
    // With the desktop at 85 Hz, the desktop's own rate is taken first when it is offered, then
    // 75, then 70, then 60.
    struct Case {
        const char *name;
        QString lowRes;
        std::vector<DisplayMode> offered;
        DisplayMode expected;
    } cases[] = {
        {"same rate first", QStringLiteral("640"),
         {{640, 480, 24, 60}, {640, 480, 24, 85}, {640, 480, 24, 75}}, {640, 480, 24, 85}},
        {"then 75", QStringLiteral("640"), {{640, 480, 24, 60}, {640, 480, 24, 75}},
         {640, 480, 24, 75}},
        {"then 70", QStringLiteral("800"), {{800, 600, 24, 60}, {800, 600, 24, 70}},
         {800, 600, 24, 70}},
        {"only 60", QStringLiteral("640"), {{640, 480, 24, 60}}, {640, 480, 24, 60}},
    };
    LanguageTexts texts;
    for (const Case &c : cases) {
        FakeDisplayModes display = desktopDisplay(c.offered);
        clsVidDisplay vid;
        vid.Class_Initialize(&display);
        vid.lowRes = c.lowRes;
        qfm::test::RecordingReporter reporter;
        vid.ChangeToLow(0, reporter, texts);
        EXPECT_TRUE(reporter.messages.isEmpty()) << c.name;
        EXPECT_EQ(display.inForce, c.expected) << c.name;
        // Unlike after Check, DefaultRes here includes the rate.
        EXPECT_EQ(vid.DefaultRes, QStringLiteral("1280x1024x24x85")) << c.name;
        EXPECT_FALSE(vid.InInitialState) << c.name;
        EXPECT_TRUE(vid.OKToShoot) << c.name;
        // pixelWidth follows the chosen mode.
        EXPECT_EQ(vid.pixelWidth, c.expected.width) << c.name;
        vid.ChangeToDefault(reporter);
        // ChangeToDefault puts back the exact desktop mode and marks the initial state again.
        EXPECT_EQ(display.inForce, (DisplayMode{1280, 1024, 24, 85})) << c.name;
        EXPECT_TRUE(vid.InInitialState) << c.name;
    }
}

TEST(clsVidDisplay, AFailedSwitchIsReportedAndTheCaptureStillTakesTheCaptureSize)
{
    LanguageTexts texts;
    // A missing 640 x 480 mode and a refused switch each give one message. The display stays in
    // the desktop mode, yet the state leaves initial, capture is allowed and the capture size is
    // 640 x 480.
    struct Case {
        const char *name;
        std::vector<DisplayMode> offered;
        bool switchSucceeds;
        QString message;
    } cases[] = {
        // The capture modes are asked for at 16 bits, whatever the screen's depth.
        {"no mode of the capture size",
         {{800, 600, 24, 60}},
         true,
         QStringLiteral("Could not change resolution to 640x480, 16bits!")},
        {"the server refuses the mode",
         {{640, 480, 24, 85}},
         false,
         QStringLiteral("Error changing resolution!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisplayModes display = desktopDisplay(c.offered);
        display.switchSucceeds = c.switchSucceeds;
        clsVidDisplay vid;
        vid.Class_Initialize(&display);
        vid.lowRes = QStringLiteral("640");
        qfm::test::RecordingReporter reporter;
        vid.ChangeToLow(0, reporter, texts);
        EXPECT_EQ(reporter.texts(), QStringList{c.message});
        EXPECT_EQ(display.inForce, (DisplayMode{1280, 1024, 24, 85}));
        EXPECT_FALSE(vid.InInitialState);
        EXPECT_TRUE(vid.OKToShoot);
        EXPECT_EQ(QSize(vid.pixelWidth, vid.pixelHeight), QSize(640, 480));
        // Nothing was switched, so nothing is put back.
        display.switches.clear();
        vid.ChangeToDefault(reporter);
        EXPECT_TRUE(display.switches.empty());
        EXPECT_TRUE(vid.InInitialState);
        EXPECT_EQ(reporter.messages.size(), 1);
    }
    {
        // Already in the capture mode: no switch.
        FakeDisplayModes display = desktopDisplay({});
        // With the display already at 640 x 480 nothing is switched, the state stays initial and
        // OKToShoot stays false.
        display.inForce = {640, 480, 24, 60};
        display.list = {{640, 480, 24, 60}};
        clsVidDisplay vid;
        vid.Class_Initialize(&display);
        qfm::test::RecordingReporter reporter;
        vid.ChangeToLow(0, reporter, texts);
        EXPECT_TRUE(display.switches.empty());
        EXPECT_TRUE(vid.InInitialState);
        EXPECT_FALSE(vid.OKToShoot);
        vid.ChangeToDefault(reporter);
        EXPECT_TRUE(display.switches.empty());
    }
}

TEST(clsVidDisplay, TheModeToGoBackToIsKeptOnDiskWhileACaptureModeIsOn)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("qfdisplaymode.txt"));
    LanguageTexts texts;
    qfm::test::RecordingReporter reporter;
    {
        FakeDisplayModes display = desktopDisplay({{800, 600, 24, 60}});
        clsVidDisplay vid;
        // Passing a path to Class_Initialize tells the class where the record goes.
        vid.Class_Initialize(&display, record);
        vid.lowRes = QStringLiteral("800");
        vid.ChangeToLow(0, reporter, texts);
        ASSERT_EQ(display.inForce, (DisplayMode{800, 600, 24, 60}));
        // While the capture mode is on, the record holds the desktop mode to return to and the
        // capture size. A successful return deletes it.
        const std::optional<DisplayModeRecord> kept = parseDisplayModeRecord(qfm::test::readFile(record));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->returnTo, (DisplayMode{1280, 1024, 24, 85}));
        EXPECT_EQ(QSize(kept->capture.width, kept->capture.height), QSize(800, 600));
        vid.ChangeToDefault(reporter);
        EXPECT_EQ(display.inForce, (DisplayMode{1280, 1024, 24, 85}));
        EXPECT_FALSE(QFile::exists(record));
    }
    {
        // A way back that fails keeps it for the next start.
        FakeDisplayModes display = desktopDisplay({{640, 480, 24, 85}});
        clsVidDisplay vid;
        vid.Class_Initialize(&display, record);
        vid.ChangeToLow(0, reporter, texts);
        ASSERT_TRUE(QFile::exists(record));
        display.switchSucceeds = false;
        vid.ChangeToDefault(reporter);
        EXPECT_TRUE(QFile::exists(record));
        // The test removes the kept record so that the next block starts without one.
        QFile::remove(record);
    }
    {
        // A switch that fails leaves nothing behind.
        FakeDisplayModes display = desktopDisplay({{640, 480, 24, 85}});
        // A refused switch to the capture mode writes no record.
        display.switchSucceeds = false;
        clsVidDisplay vid;
        vid.Class_Initialize(&display, record);
        vid.ChangeToLow(0, reporter, texts);
        EXPECT_FALSE(QFile::exists(record));
    }
}

TEST(clsVidDisplay, TheNextStartPutsBackAModeAnEndedRunLeftAndRemovesItsRecord)
{
    // A record written during an 800 x 600 capture, with the desktop mode to return to.
    const QByteArray fromCapture = "return-to 1280x1024x24x85\ncapture 800x600x24x60\n";
    // The mode is put back only when the record reads and the display is still in its capture
    // mode. With 1024 x 768 in force the display is left alone and that counts as success, as does
    // an unreadable or absent record. A return mode that is not offered, or a refused switch,
    // fails with a message. In every case the record is deleted and the state is initial.
    struct Case {
        const char *name;
        QByteArray record;  // empty: no record
        DisplayMode inForce;
        bool switchSucceeds;
        DisplayMode after;
        QString failure;    // a fragment of the message; empty: none
    } cases[] = {
        {"put back", fromCapture, {800, 600, 24, 60}, true, {1280, 1024, 24, 85}, {}},
        {"no record", {}, {800, 600, 24, 60}, true, {800, 600, 24, 60}, {}},
        {"screen changed since", fromCapture, {1024, 768, 24, 60}, true, {1024, 768, 24, 60}, {}},
        {"unreadable record", "return-to 1280x1024\n\x01\x02", {800, 600, 24, 60}, true, {800, 600, 24, 60}, {}},
        {"no such mode", "return-to 1600x1200x24x60\ncapture 800x600x24x60\n", {800, 600, 24, 60}, true,
         {800, 600, 24, 60}, QStringLiteral("1600 x 1200")},
        {"switch refused", fromCapture, {800, 600, 24, 60}, false, {800, 600, 24, 60},
         QStringLiteral("the display refused the mode")},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("qfdisplaymode.txt"));
        if (!c.record.isEmpty())
            qfm::test::writeFile(record, c.record);
        FakeDisplayModes display = desktopDisplay({{800, 600, 24, 60}, {1024, 768, 24, 60}});
        display.inForce = c.inForce;
        display.switchSucceeds = c.switchSucceeds;
        clsVidDisplay vid;
        vid.Class_Initialize(&display, record);
        const Status restored = vid.RestoreRecordedMode();
        EXPECT_EQ(display.inForce, c.after) << c.name;
        EXPECT_EQ(restored.ok(), c.failure.isEmpty()) << c.name;
        // contains with an empty fragment is always true, so for the successful cases only ok() is
        // checked.
        EXPECT_TRUE(restored.message().contains(c.failure)) << c.name << ": " << restored.message().toStdString();
        EXPECT_FALSE(QFile::exists(record)) << c.name;
        EXPECT_TRUE(vid.InInitialState) << c.name;
    }

    // Without a display to read, the record waits for a start that has one.
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("qfdisplaymode.txt"));
    qfm::test::writeFile(record, fromCapture);
    FakeDisplayModes unreadable;
    unreadable.readable = false;
    clsVidDisplay vid;
    vid.Class_Initialize(&unreadable, record);
    // With no readable display, restoring succeeds without touching anything and keeps the record.
    EXPECT_TRUE(vid.RestoreRecordedMode());
    EXPECT_TRUE(QFile::exists(record));
}

TEST(DisplayModeRecord, ReadsOnlyWhatItWrites)
{
    const DisplayModeRecord record{{1280, 1024, 24, 85}, {640, 480, 24, 60}};
    // A formatted record parses back to the same value.
    EXPECT_EQ(parseDisplayModeRecord(formatDisplayModeRecord(record)), record);
    // Each of these is refused: empty text, a missing line, a mode with three numbers, a repeated
    // line, a zero or negative size, or an extra line.
    for (const char *bad : {"", "return-to 1280x1024x24x85\n", "capture 640x480x24x60\n",
                            "return-to 1280x1024x24x85\ncapture 640x480x24\n",
                            "return-to 1280x1024x24x85\nreturn-to 1280x1024x24x85\ncapture 640x480x24x60\n",
                            "return-to 0x0x24x85\ncapture 640x480x24x60\n",
                            "return-to 1280x-1024x24x85\ncapture 640x480x24x60\n",
                            "return-to 1280x1024x24x85\ncapture 640x480x24x60\nmore 1x1x1x1\n"})
        EXPECT_FALSE(parseDisplayModeRecord(QByteArray(bad))) << bad;
}
