/*
 * Checks ImagingSteps over the real CaptureService with a fake desktop and clipboard, and the
 * frmLEAD window that hosts them. Each test builds a CaptureFixture, wraps it in Imaging, sets the
 * display limits with limits, then calls one step such as fileDropped, loadPicture, setupEffect
 * followed by undo, watermark, windowMoved or applyVideoSize. The checks read back the two page
 * pictures, the files written under the book folder, the lab's current picture name, the editor's
 * recorded calls and the reporter's messages.
 */
#include "CaptureTestSupport.h"
#include "capture/CaptureService.h"
#include "capture/FakeClipboard.h"
#include "capture/ImagingSteps.h"
#include "capture/frmLEAD.h"
#include "platform/screen/FakeDesktop.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace qfm;
using namespace qfm::test;

namespace {

// The imaging steps over the real capture service, on a book of one page.
struct Imaging {
    // Initialisers follow the member declaration order, so capture and steps are built after the
    // pictures, desktop and clipboard they are handed.
    explicit Imaging(CaptureFixture &f)
        : capture({f.app, pictures, desktop, clipboard, [&f] { return &f.lab; }}),
          steps(f.app, pictures, f.editor, capture)
    {
    }

    PagePictures pictures;
    FakeDesktop desktop;
    FakeClipboard clipboard;
    CaptureService capture;
    ImagingSteps steps;
};

void limits(AppState &app, int width, int height, int thumbnail = 60)
{
    // Sets the largest shown size, the thumbnail setting and the saving of a full-size copy into
    // highres. The values are narrowed to std::int16_t, so callers keep them within the range
    // those casts allow.
    app.VidDisplay.maxWidth = std::int16_t(width);
    app.VidDisplay.maxHeight = std::int16_t(height);
    app.VidDisplay.setThumbnailHeight(std::int16_t(thumbnail));
    app.VidDisplay.saveHighRes = true;
}

} // namespace

TEST(ImagingSteps, DroppedPictureBecomesTheJpegPageFittedIntoTheLimits)
{
    CaptureFixture f(3);
    Imaging imaging(f);
    limits(f.app, 640, 480, 60);
    const QString dropped = f.dir.filePath(QStringLiteral("beach.png"));
    ASSERT_TRUE(twoColours({2000, 1000}).save(dropped));
    f.lab.setCurrentPic(QStringLiteral("pic03.png"));

    imaging.steps.fileDropped(dropped);

    // A .png page given a dropped picture becomes pic03.jpg and takes the dropped file's base name
    // as its title, while the working copy keeps the full 2000 x 1000.
    EXPECT_EQ(f.lab.CurrentPic(), QStringLiteral("pic03.jpg"));
    EXPECT_EQ(f.editor.title, QStringLiteral("beach"));
    EXPECT_TRUE(f.editor.calls.contains(QStringLiteral("txtCopyright_Validate")));
    // Height first (960 x 480), then the width of the result (640 x 320).
    EXPECT_EQ(imaging.pictures.LEAD1.size(), QSize(640, 320));
    EXPECT_EQ(imaging.pictures.LEAD2.size(), QSize(2000, 1000));
    const FileFacts page = factsOf(f.book("pic03.jpg"));
    EXPECT_EQ(page.format, "jpeg");
    EXPECT_EQ(page.size, QSize(640, 320));
    const FileFacts thumb = factsOf(f.book("thumbnails/pic03.jpg"));
    EXPECT_EQ(thumb.format, "jpeg");
    // A thumbnail width of 60 on the picture's 2:1 shape gives 60 x 30.
    EXPECT_EQ(thumb.size, QSize(60, 30));
    const FileFacts full = factsOf(f.book("highres/pic03.jpg"));
    EXPECT_EQ(full.format, "jpeg");
    EXPECT_EQ(full.size, QSize(2000, 1000));
    EXPECT_FALSE(imaging.steps.flags.dropFlag);
    EXPECT_FALSE(imaging.steps.flags.resizeFlag);
    EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join(QLatin1Char('\n')).toStdString();
}

TEST(ImagingSteps, ShortDropNamesShowThePictureOnly)
{
    struct Case {
        QString name;
        bool becomesPage;
        QString title;
    } cases[] = {
        {QStringLiteral("a.b"), false, QStringLiteral("unchanged")},
        {QStringLiteral("abcd"), true, QString()},
    };
    // Each case gets a fresh fixture, so the first drop cannot leave a page behind for the second.
    for (const Case &c : cases) {
        CaptureFixture f;
        Imaging imaging(f);
        limits(f.app, 640, 480);
        f.editor.title = QStringLiteral("unchanged");
        f.lab.setCurrentPic(QStringLiteral("pic01.png"));
        const QString dropped = f.dir.filePath(c.name);
        QFile file(dropped);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The format is named because neither file name has a suffix that QImage could take it
        // from.
        ASSERT_TRUE(twoColours({100, 50}).save(&file, "PNG"));
        file.close();
        imaging.steps.fileDropped(dropped);
        // Either way the dropped 100 x 50 picture is shown. Only the four-character name turns the
        // page into pic01.jpg and empties the title; the three-character a.b leaves the title and
        // the page as they were.
        EXPECT_EQ(imaging.pictures.LEAD1.size(), QSize(100, 50)) << c.name;
        EXPECT_EQ(f.editor.title, c.title) << c.name;
        EXPECT_EQ(QFile::exists(f.book("pic01.jpg")), c.becomesPage) << c.name;
        EXPECT_EQ(f.lab.CurrentPic(),
                  c.becomesPage ? QStringLiteral("pic01.jpg") : QStringLiteral("pic01.png"))
            << c.name;
    }
}

TEST(ImagingSteps, FailedLoadIsReportedAndChangesNothing)
{
    CaptureFixture f;
    Imaging imaging(f);
    imaging.pictures.LEAD1.setImage(twoColours({50, 40}));
    // The flags are set first, so the test can see that a failed load still clears them.
    imaging.steps.flags.dropFlag = imaging.steps.flags.resizeFlag = true;
    qfm::test::writeFile(f.dir.filePath(QStringLiteral("broken.jpg")), "no picture here");
    // The file exists but holds text, so the load fails: LEAD1 keeps its 50 x 40 picture and
    // exactly one message, starting Load Error:, is reported.
    EXPECT_FALSE(imaging.steps.loadPicture(f.dir.filePath(QStringLiteral("broken.jpg"))));
    EXPECT_EQ(imaging.pictures.LEAD1.size(), QSize(50, 40));
    EXPECT_FALSE(imaging.steps.flags.dropFlag);
    EXPECT_FALSE(imaging.steps.flags.resizeFlag);
    ASSERT_EQ(f.reporter.messages.size(), 1);
    EXPECT_TRUE(f.reporter.texts()[0].startsWith(QStringLiteral("Load Error: ")));
}

TEST(ImagingSteps, UndoBringsBackThePictureBeforeTheEdit)
{
    // Runs for a PNG and for a JPEG page name; the checks after undo read the page file on disk as
    // well as both pictures.
    for (const QString &pic : {QStringLiteral("pic01.png"), QStringLiteral("pic01.jpg")}) {
        CaptureFixture f;
        Imaging imaging(f);
        limits(f.app, 640, 480);
        f.lab.setCurrentPic(pic);
        // The page as the page display loads it.
        const QImage original = twoColours({400, 300});
        ASSERT_TRUE(original.save(f.book(pic)));
        ASSERT_TRUE(imaging.pictures.LEAD1.load(f.book(pic)));
        imaging.pictures.LEAD2.copyFrom(imaging.pictures.LEAD1);

        // An effect: crop to the right half.
        imaging.steps.setupEffect();
        EXPECT_TRUE(f.editor.undoEnabled);
        // Trimming both pictures to x 200 to 400 and saving with watermark leaves a 200 x 300
        // page, the state that undo has to reverse.
        imaging.pictures.LEAD1.trim(QRect(200, 0, 200, 300));
        imaging.pictures.LEAD2.trim(QRect(200, 0, 200, 300));
        ASSERT_TRUE(imaging.steps.watermark());
        EXPECT_EQ(factsOf(f.book(pic)).size, QSize(200, 300)) << pic;

        // Two rounds show that a second undo still gives the pre-edit 400 x 300 picture rather
        // than switching back to the edit.
        for (int round = 0; round < 2; ++round) {
            imaging.steps.undo();
            EXPECT_EQ(imaging.pictures.LEAD1.size(), QSize(400, 300)) << pic << round;
            EXPECT_EQ(imaging.pictures.LEAD2.size(), QSize(400, 300)) << pic << round;
            // The page name is read back each round, so the file checked is whichever one the lab
            // now names.
            const QString name = f.lab.CurrentPic();
            EXPECT_EQ(factsOf(f.book(name)).size, QSize(400, 300)) << pic << round;
            // The corner colour is back.
            EXPECT_TRUE(near(QImage(f.book(name)).pixelColor(20, 20), QColor(40, 40, 200), 30))
                << pic << round;
        }
        EXPECT_TRUE(f.reporter.messages.isEmpty())
            << f.reporter.texts().join(QLatin1Char('\n')).toStdString();
    }
}

TEST(ImagingSteps, UndoFitsTheWorkingCopyIntoTheLimits)
{
    CaptureFixture f;
    Imaging imaging(f);
    limits(f.app, 640, 480);
    f.lab.setCurrentPic(QStringLiteral("pic01.jpg"));
    imaging.pictures.LEAD2.setImage(twoColours({2000, 1000}));
    imaging.pictures.LEAD1.setImage(twoColours({640, 320}));
    imaging.steps.setupEffect();
    // setupEffect keeps LEAD1 no larger than it was.
    EXPECT_EQ(imaging.pictures.LEAD1.size(), QSize(640, 320));
    // Shrinking both pictures makes an edit for undo to reverse.
    imaging.pictures.LEAD1.trim(QRect(0, 0, 100, 100));
    imaging.pictures.LEAD2.trim(QRect(0, 0, 300, 300));
    // Undo restores the working copy at 2000 x 1000 and fits the shown picture into 640 x 480:
    // height first gives 960 x 480, then width gives 640 x 320.
    imaging.steps.undo();
    EXPECT_EQ(imaging.pictures.LEAD2.size(), QSize(2000, 1000));
    EXPECT_EQ(imaging.pictures.LEAD1.size(), QSize(640, 320));
    EXPECT_EQ(factsOf(f.book("highres/pic01.jpg")).size, QSize(2000, 1000));

    // Without an undo copy, undo leaves the picture alone.
    CaptureFixture g;
    Imaging fresh(g);
    fresh.pictures.LEAD1.setImage(twoColours({64, 48}));
    // Without setupEffect there is no undo copy, so undo keeps the 64 x 48 picture and writes no
    // file into the book folder.
    fresh.steps.undo();
    EXPECT_EQ(fresh.pictures.LEAD1.size(), QSize(64, 48));
    EXPECT_TRUE(QDir(g.book()).entryList(QDir::Files).isEmpty());
}

TEST(ImagingSteps, FinishingWritesThumbnailAndPageByTheirNames)
{
    // pic is the name the lab holds before finishing, page and thumbnail are the files expected
    // after it, and the two formats are what those files must hold.
    struct Case {
        QString pic;
        QString page;
        QString thumbnail;
        QByteArray pageFormat;
        QByteArray thumbnailFormat;
    } cases[] = {
        {QStringLiteral("pic07.png"), QStringLiteral("pic07.png"),
         QStringLiteral("thumbnails/pic07.png"), "png", "png"},
        {QStringLiteral("pic07.PNG"), QStringLiteral("pic07.jpg"),
         QStringLiteral("thumbnails/pic07.jpg"), "jpeg", "jpeg"},
        {QStringLiteral("pic07.jpg"), QStringLiteral("pic07.jpg"),
         QStringLiteral("thumbnails/pic07.jpg"), "jpeg", "jpeg"},
    };
    // Only the lowercase .png name stays a PNG page; the uppercase .PNG name becomes a .jpg page,
    // and its thumbnail follows the page's name and format.
    for (const Case &c : cases) {
        CaptureFixture f(7);
        Imaging imaging(f);
        limits(f.app, 640, 480, 50);
        f.lab.setCurrentPic(c.pic);
        imaging.pictures.LEAD1.setImage(twoColours({200, 100}));
        imaging.pictures.LEAD2.setImage(twoColours({200, 100}));
        ASSERT_TRUE(imaging.steps.watermark()) << c.pic;
        EXPECT_EQ(f.lab.CurrentPic(), c.page) << c.pic;
        EXPECT_EQ(factsOf(f.book(c.page)).format, c.pageFormat) << c.pic;
        const FileFacts thumb = factsOf(f.book(c.thumbnail));
        EXPECT_EQ(thumb.format, c.thumbnailFormat) << c.pic;
        // A thumbnail width of 50 on the 200 x 100 picture gives 50 x 25.
        EXPECT_EQ(thumb.size, QSize(50, 25)) << c.pic;
        EXPECT_EQ(factsOf(f.book(QStringLiteral("highres/") + c.page)).size, QSize(200, 100))
            << c.pic;
    }
}

TEST(ImagingSteps, CaptureAndEditGiveThumbnailsOfOneSize)
{
    // The setting is a width, whatever the picture's shape.
    const struct {
        const char *name;
        QSize picture;
        QSize thumbnail;
    } cases[] = {
        {"wide", {600, 300}, {60, 30}},
        {"tall", {300, 600}, {60, 120}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFixture f(2);
        Imaging imaging(f);
        // Limits of 640 x 640 let both shapes, each 600 on its long side, through unshrunk, so
        // only the thumbnail setting decides the thumbnail.
        limits(f.app, 640, 640, 60);

        // A capture of page 1.
        imaging.desktop.screen = twoColours(c.picture);
        ASSERT_TRUE(imaging.capture.SnapAndSave(f.book(), QStringLiteral("pic01.png"),
                                                QStringLiteral("png"), 0));
        // An edit of page 2, finished.
        f.lab.setCurrentPic(QStringLiteral("pic02.jpg"));
        imaging.pictures.LEAD1.setImage(twoColours(c.picture));
        imaging.pictures.LEAD2.setImage(twoColours(c.picture));
        ASSERT_TRUE(imaging.steps.watermark());

        EXPECT_EQ(factsOf(f.book("thumbnails/pic01.png")).size, c.thumbnail);
        EXPECT_EQ(factsOf(f.book("thumbnails/pic02.jpg")).size, c.thumbnail);
    }
}

TEST(ImagingSteps, PageIsSavedWhenItsFullSizeCopyCannotBe)
{
    // A file where the full-size folder belongs: the copy cannot be written,
    // in either order of the two saves.
    for (const QString &pic : {QStringLiteral("pic03.png"), QStringLiteral("pic03.jpg")}) {
        SCOPED_TRACE(pic);
        CaptureFixture f(3);
        Imaging imaging(f);
        limits(f.app, 640, 480);
        // A plain file named highres sits where the folder would be created, so the full-size save
        // fails.
        writeFile(f.book(QStringLiteral("highres")), "not a folder");
        f.lab.setCurrentPic(pic);
        imaging.pictures.LEAD1.setImage(twoColours({200, 100}));
        imaging.pictures.LEAD2.setImage(twoColours({200, 100}));

        // watermark reports failure, yet the page itself is written at 200 x 100 and exactly one
        // Save highres: message is reported.
        EXPECT_FALSE(imaging.steps.watermark());

        EXPECT_EQ(factsOf(f.book(pic)).size, QSize(200, 100));
        ASSERT_EQ(f.reporter.messages.size(), 1) << f.reporter.texts().join(QLatin1Char('\n'));
        EXPECT_TRUE(f.reporter.messages.first().text.startsWith(QStringLiteral("Save highres: ")))
            << f.reporter.messages.first().text;
    }
}

TEST(ImagingSteps, StampsGoOnTheShownPictureOnly)
{
    CaptureFixture f;
    Imaging imaging(f);
    limits(f.app, 640, 480);
    f.lab.setCurrentPic(QStringLiteral("pic01.jpg"));
    f.editor.picLabel = QStringLiteral("WWWWWWWW");
    f.app.settings.watermark = QStringLiteral("WATERMARK");
    QImage mark(400, 300, QImage::Format_RGB32);
    mark.fill(Qt::black);
    ASSERT_TRUE(mark.save(f.lab.TopDir + QStringLiteral("watermark.bmp")));
    const QImage white = twoColours({800, 600}, Qt::white, Qt::white);
    imaging.pictures.LEAD1.setImage(white);
    imaging.pictures.LEAD2.setImage(white);
    // The 400 x 300 bitmap on the 800 x 600 picture is centred at ((800 − 400) / 2, (600 − 300) /
    // 2) = (200, 150), so points 10 pixels outside it must stay exactly white.
    ASSERT_TRUE(imaging.steps.watermark());

    const QImage shown = imaging.pictures.LEAD1.image();
    // The bitmap is merged in the centre (200, 150 to 600, 450) only.
    EXPECT_FALSE(near(shown.pixelColor(400, 300), Qt::white, 40));
    EXPECT_TRUE(near(shown.pixelColor(190, 140), Qt::white, 0));
    EXPECT_TRUE(near(shown.pixelColor(610, 460), Qt::white, 0));
    // The caption is drawn in white: the working copy stays untouched and
    // the thumbnail is taken before the stamps.
    EXPECT_EQ(imaging.pictures.LEAD2.image(), white.convertToFormat(imaging.pictures.LEAD2.image().format()));
    // The thumbnail's centre, where the bitmap would land, is still near white, which shows it was
    // made before stamping.
    const QImage thumb(f.book("thumbnails/pic01.jpg"));
    EXPECT_TRUE(near(thumb.pixelColor(thumb.width() / 2, thumb.height() / 2), Qt::white, 20));

    // A bitmap as wide as the picture is not merged.
    CaptureFixture g;
    // A fresh fixture with no limits set: a 400-wide bitmap on a 400 x 600 picture leaves even the
    // centre pixel (200, 300) white.
    Imaging same(g);
    g.lab.setCurrentPic(QStringLiteral("pic01.jpg"));
    g.app.settings.watermark = QStringLiteral("WATERMARK");
    ASSERT_TRUE(QImage(mark.copy(0, 0, 400, 300)).save(g.lab.TopDir + QStringLiteral("watermark.bmp")));
    const QImage narrow = twoColours({400, 600}, Qt::white, Qt::white);
    same.pictures.LEAD1.setImage(narrow);
    same.pictures.LEAD2.setImage(narrow);
    ASSERT_TRUE(same.steps.watermark());
    EXPECT_TRUE(near(same.pictures.LEAD1.image().pixelColor(200, 300), Qt::white, 0));
}

TEST(ImagingSteps, MovingTheWindowMovesTheEditorAboveIt)
{
    CaptureFixture f;
    Imaging imaging(f);
    f.editor.frame = QRect(100, 50, 560, 400);
    // The editor takes the window's x of 400 and keeps its y of 50, which is also 450 − 400, so
    // its bottom edge meets the window's top; moveOK is set as well.
    imaging.steps.windowMoved(QRect(400, 450, 560, 133), true);
    EXPECT_EQ(f.editor.moves, (QList<QPoint>{QPoint(400, 50)}));
    EXPECT_TRUE(f.editor.moveOK);
    // Hidden, unhooked, or while the editor moves it: no move back.
    imaging.steps.windowMoved(QRect(0, 450, 560, 133), false);
    imaging.steps.flags.unhookFlag = true;
    imaging.steps.windowMoved(QRect(0, 450, 560, 133), true);
    imaging.steps.flags.unhookFlag = false;
    imaging.steps.flags.moveOKFlag = false;
    imaging.steps.windowMoved(QRect(0, 450, 560, 133), true);
    EXPECT_EQ(f.editor.moves.size(), 1);
}

TEST(ImagingSteps, VideoSizeRewritesTheDescriptor)
{
    CaptureFixture f;
    Imaging imaging(f);
    f.lab.setCurrentPic(QStringLiteral("{provider:'youtube',vid:'abc',height:'323',width:'400'}"));
    // Width and height replace the quoted values in the descriptor, are stored as the current
    // media size, and the page is redisplayed once.
    imaging.steps.applyVideoSize(QStringLiteral("640"), QStringLiteral("480"));
    EXPECT_EQ(f.lab.CurrentPic(),
              QStringLiteral("{provider:'youtube',vid:'abc',height:'480',width:'640'}"));
    EXPECT_EQ(f.lab.CurrentMediaWidth().toString(), QStringLiteral("640"));
    EXPECT_EQ(f.lab.CurrentMediaHeight().toString(), QStringLiteral("480"));
    EXPECT_EQ(f.editor.calls, QStringList{QStringLiteral("DisplayOldPic")});
}

TEST(ImagingSteps, VideoSizeThatIsNoWholeNumberIsRefusedAndNothingStored)
{
    CaptureFixture f;
    Imaging imaging(f);
    const QString video = QStringLiteral("{provider:'youtube',vid:'abc',height:'323',width:'400'}");
    f.lab.setCurrentPic(video);
    f.lab.setCurrentMediaWidth(QStringLiteral("400"));
    f.lab.setCurrentMediaHeight(QStringLiteral("323"));
    // Units, a sign, an inner space, an exponent, six digits, a quote and markup are all refused.
    const QStringList refused{QStringLiteral("640px"), QStringLiteral("-1"), QStringLiteral("6 40"),
                              QStringLiteral("1e3"), QStringLiteral("123456"), QStringLiteral("4'0"),
                              QStringLiteral("<b>")};
    for (const QString &typed : refused) {
        // Each bad value is tried as the width and as the height, each time with a valid partner.
        // Every attempt must leave the descriptor and the stored size as they were and report
        // vidsize exactly once.
        for (const bool inWidth : {true, false}) {
            f.reporter.messages.clear();
            imaging.steps.applyVideoSize(inWidth ? typed : QStringLiteral("640"),
                                         inWidth ? QStringLiteral("480") : typed);
            EXPECT_EQ(f.lab.CurrentPic(), video) << typed.toStdString();
            EXPECT_EQ(f.lab.CurrentMediaWidth().toString(), QStringLiteral("400")) << typed.toStdString();
            EXPECT_EQ(f.lab.CurrentMediaHeight().toString(), QStringLiteral("323")) << typed.toStdString();
            EXPECT_EQ(f.reporter.texts(), QStringList{QStringLiteral("vidsize")}) << typed.toStdString();
        }
    }
    EXPECT_TRUE(f.editor.calls.isEmpty());

    // Spaces around a number are no mistake; an empty size lets the player
    // choose.
    f.reporter.messages.clear();
    // The width is trimmed to 640, and the empty height is written as an empty quoted value.
    imaging.steps.applyVideoSize(QStringLiteral(" 640 "), QString());
    EXPECT_EQ(f.lab.CurrentPic(), QStringLiteral("{provider:'youtube',vid:'abc',height:'',width:'640'}"));
    EXPECT_TRUE(f.reporter.messages.isEmpty());
}

TEST(frmLEAD, DroppedFileBecomesThePagePicture)
{
    CaptureFixture f(2);
    limits(f.app, 640, 480);
    PagePictures pictures;
    FakeDesktop desktop;
    FakeClipboard clipboard;
    CaptureService capture({f.app, pictures, desktop, clipboard, [&f] { return &f.lab; }});
    frmLEAD window(f.app, pictures, f.editor, capture);
    window.showWindow();
    const QString dropped = f.dir.filePath(QStringLiteral("harbour.jpg"));
    ASSERT_TRUE(twoColours({300, 200}).save(dropped));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    // The drop is only sent once the window has accepted the drag entering with the file's URL.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_EQ(f.lab.CurrentPic(), QStringLiteral("pic02.jpg"));
    // The 300 x 200 picture fits within 640 x 480, so the page keeps its size; the page becomes
    // pic02.jpg and the title becomes the file's base name.
    EXPECT_EQ(factsOf(f.book("pic02.jpg")).size, QSize(300, 200));
    EXPECT_EQ(f.editor.title, QStringLiteral("harbour"));
    EXPECT_TRUE(window.isPictureVisible());
    EXPECT_EQ(pictures.LEAD1.comment(PictureSurface::CommentProgram),
              QStringLiteral("Quillframe Maker Version %1.%2").arg(QFM_VERSION_MAJOR).arg(QFM_VERSION_MINOR));

    // The video panel and the picture area replace each other, and unload hides the window.
    window.showVideoPanel(QStringLiteral("400"), QStringLiteral("323"));
    EXPECT_FALSE(window.isPictureVisible());
    window.showPictureArea();
    EXPECT_TRUE(window.isPictureVisible());
    window.unload();
    EXPECT_FALSE(window.isWindowVisible());
}

TEST(frmLEAD, PictureLargerThanTheWindowCanBeScrolledToItsFarCorner)
{
    CaptureFixture f;
    PagePictures pictures;
    FakeDesktop desktop;
    FakeClipboard clipboard;
    CaptureService capture({f.app, pictures, desktop, clipboard, [&f] { return &f.lab; }});
    frmLEAD window(f.app, pictures, f.editor, capture);
    window.resizeWindow(QSize(400, 300));
    window.showWindow();
    auto *area = window.findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    QWidget *lead1 = window.findChild<QWidget *>(QStringLiteral("LEAD1"));
    ASSERT_NE(lead1, nullptr);
    // Several rounds of event processing let the scroll area's deferred layout and resize events
    // run before anything is measured.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };

    pictures.LEAD1.setImage(twoColours({900, 1200}));
    settle();
    const QSize seen = area->viewport()->size();
    // Each scroll range is the picture's side less the viewport's, so scrolling to the maximum
    // brings the last pixels into view.
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 900 - seen.width());
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 1200 - seen.height());
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    // The picture's far corner is where the window shows its far corner.
    EXPECT_EQ(lead1->mapTo(area->viewport(), QPoint(899, 1199)), QPoint(seen.width() - 1, seen.height() - 1));

    // A picture that fits needs no scrolling; the grey ground fills the rest.
    pictures.LEAD1.setImage(twoColours({100, 80}));
    settle();
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    // With a 100 x 80 picture both ranges drop to 0, and the LEAD1 widget is stretched to the
    // whole viewport.
    EXPECT_EQ(lead1->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
}
