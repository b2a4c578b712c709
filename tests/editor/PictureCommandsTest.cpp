/*
 * Drives the editor's picture, video and marker commands against the real imaging window and
 * capture service, over a book in a temporary folder. Fakes answer the file picker, the resize
 * dialog, the desktop, the clipboard and the video link dialog. Commands are run directly, through
 * EditorToolbar keys, or through mouse events sent to the imaging window's LEAD1 child. Each test
 * then checks the page's picture field, the files in the book folder (by name, or by SHA-1
 * snapshot), and the messages the reporter collected. Marker tests close and delete every overlay
 * window afterwards, so the next test starts with none open.
 */
#include "../capture/CaptureTestSupport.h"
#include "capture/CaptureService.h"
#include "capture/CropTool.h"
#include "capture/FakeClipboard.h"
#include "capture/FakeResizeDialog.h"
#include "capture/IVideoPreview.h"
#include "capture/frmLEAD.h"
#include "core/FakeFilePicker.h"
#include "editor/EditorToolbar.h"
#include "editor/PageDisplay.h"
#include "editor/PictureCommands.h"
#include "overlays/ArrowWindow.h"
#include "overlays/frmNumber.h"
#include "platform/screen/FakeDesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>

#include <gtest/gtest.h>

#include <optional>
#include <QCryptographicHash>
#include <QDirIterator>

using namespace qfm;
using namespace qfm::test;

namespace {

// The built program folder comes from the build through this macro and is set as the application's
// ProgramFolder in every fixture.
const QString kProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);

// The picture commands over the real imaging window (offscreen, never
// shown) and capture service, on a book in a temporary shelf.
struct Commands {
    // Members are built in declaration order, not initializer order. So pictures, desktop and
    // clipboard exist before capture, and files, dialog and videoLinkAsked exist before commands.
    // The video link callback records the picture field it was asked about and returns videoLink
    // as the dialog's answer.
    explicit Commands(CaptureFixture &f)
        : capture({f.app, pictures, desktop, clipboard, [&f] { return &f.lab; }}),
          imaging(f.app, pictures, f.editor, capture),
          commands({f.app, f.editor, imaging, capture, files, dialog, [this](const QString &pictureField) {
                        videoLinkAsked << pictureField;
                        return videoLink;
                    }})
    {
        // These limits set the sizes the tests expect. For example, a 2000 x 1000 picture is
        // stored as a 640 x 320 page (fitted to the 640-pixel width), with a 60 x 30 thumbnail
        // and, because saveHighRes is set, a 2000 x 1000 full-size copy.
        f.app.ProgramFolder = kProgramFolder;
        f.app.VidDisplay.maxWidth = 640;
        f.app.VidDisplay.maxHeight = 480;
        f.app.VidDisplay.setThumbnailHeight(60);
        f.app.VidDisplay.saveHighRes = true;
    }

    // A page picture shown and kept as the working copy.
    void showPicture(QSize size)
    {
        // Both picture holders get the same two-coloured image, so either one reports the given
        // size.
        pictures.LEAD2.setImage(twoColours(size));
        pictures.LEAD1.setImage(twoColours(size));
    }

    PagePictures pictures;
    FakeDesktop desktop;
    FakeClipboard clipboard;
    CaptureService capture;
    frmLEAD imaging;
    FakeFilePicker files;
    FakeResizeDialog dialog;
    // The video link dialog's answer, and the picture fields it was opened for.
    std::optional<MediaDescriptor> videoLink;
    QStringList videoLinkAsked;
    PictureCommands commands;
};

// A browser that plays nothing.
class SilentBrowser : public IVideoPreview {
public:
    // With no widget and no navigation, showing a video page has nothing to display.
    QWidget *widget() override { return nullptr; }
    void navigate(const QUrl &) override {}
};

// The editor shows the current page in the imaging window, as it does after
// every move to a page.
Status showPage(CaptureFixture &f, Commands &c)
{
    // Being static, the browser outlives the call and can be returned from a lambda that captures
    // nothing.
    static SilentBrowser browser;
    // The returned Status lets callers assert that the page was shown.
    return DisplayOldPic({f.app, f.lab, c.imaging, f.editor, [] { return &browser; }});
}

// Drags a band over the shown picture with the left button.
void dragBand(frmLEAD &imaging, QPoint from, QPoint to)
{
    // ASSERT_NE returns from this void helper when the LEAD1 child is missing, so no events are
    // sent.
    QWidget *lead1 = imaging.findChild<QWidget *>(QStringLiteral("LEAD1"));
    ASSERT_NE(lead1, nullptr);
    // sendEvent delivers each event synchronously, so the press, the drag and the release have all
    // been handled when dragBand returns.
    const auto send = [lead1](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), lead1->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(lead1, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The move carries no button of its own but reports the left button as held, as a drag does.
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Only top-level names are listed, with folders such as highres or thumbnails included. An empty
// list means a command wrote nothing at all into the book.
QStringList bookFiles(const CaptureFixture &f)
{
    QStringList files;
    const QDir book(f.book());
    for (const QFileInfo &entry : book.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        files << entry.fileName();
    files.sort();
    return files;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below a folder with a digest of its bytes, sorted.
QStringList snapshot(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files << QDir(folder).relativeFilePath(file) + QLatin1Char(' ') +
                     QString::fromLatin1(
                         QCryptographicHash::hash(bytesOf(file), QCryptographicHash::Sha1).toHex());
    }
    files.sort();
    return files;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Cancelling the picker (an empty answer) and choosing an unreadable file must both leave
// everything as it was: the field, both pictures, the flags, undo and the book folder. Only the
// unreadable file is reported, with one "Load Error" message that names it.
TEST(PictureCommands, GetPictureCancelledOrUnreadableChangesNothing)
{
    CaptureFixture f(3);
    Commands c(f);
    c.showPicture({320, 240});
    c.pictures.LEADBuffer.setImage(twoColours({100, 80}));
    f.lab.setCurrentPic(QStringLiteral("pic03.png"));
    const QString broken = f.dir.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(writeBytes(broken, "this is not a picture"));

    for (const QString &answer : {QString(), broken}) {
        SCOPED_TRACE(answer.toStdString());
        // Messages are cleared on each pass so that each answer is judged on its own.
        f.reporter.messages.clear();
        c.files.answer = answer;

        c.commands.mnuGetPic_Click();

        EXPECT_EQ(c.files.lastTitle, QStringLiteral("Open File"));
        EXPECT_EQ(c.files.lastFilters,
                  (QStringList{QStringLiteral("Photo Files (*.jpg)"), QStringLiteral("PNG Image Files (*.png)")}));
        EXPECT_EQ(f.lab.CurrentPic(), QStringLiteral("pic03.png"));
        EXPECT_EQ(c.pictures.LEAD1.size(), QSize(320, 240));
        EXPECT_EQ(c.pictures.LEADBuffer.size(), QSize(100, 80));
        EXPECT_FALSE(c.imaging.flags().dropFlag);
        EXPECT_FALSE(c.imaging.flags().resizeFlag);
        EXPECT_FALSE(f.editor.undoEnabled);
        EXPECT_TRUE(bookFiles(f).isEmpty()) << bookFiles(f).join(QLatin1Char(' '));
        if (answer.isEmpty()) {
            EXPECT_TRUE(f.reporter.messages.isEmpty());
        } else {
            ASSERT_EQ(f.reporter.messages.size(), 1);
            EXPECT_TRUE(f.reporter.messages.first().text.startsWith(QStringLiteral("Load Error: broken.jpg")))
                << f.reporter.messages.first().text;
        }
    }
}

// The chosen PNG replaces page 3's picture. The field takes the page's name with a .jpg extension,
// and the picture shown before (320 x 240) becomes the undo copy.
TEST(PictureCommands, GetPictureMakesTheFileThePagesJpegPicture)
{
    CaptureFixture f(3);
    Commands c(f);
    c.showPicture({320, 240});
    f.lab.setCurrentPic(QStringLiteral("pic03.png"));
    const QString chosen = f.dir.filePath(QStringLiteral("beach.png"));
    ASSERT_TRUE(twoColours({2000, 1000}).save(chosen));
    c.files.answer = chosen;

    c.commands.mnuGetPic_Click();

    EXPECT_EQ(f.lab.CurrentPic(), QStringLiteral("pic03.jpg"));
    EXPECT_EQ(c.pictures.LEADBuffer.size(), QSize(320, 240));  // the undo copy
    EXPECT_TRUE(f.editor.undoEnabled);
    EXPECT_EQ(factsOf(f.book(QStringLiteral("pic03.jpg"))).format, "jpeg");
    // The 640 x 320 page is the 2000 x 1000 source fitted to the 640-pixel maximum width. The
    // highres copy keeps the source size.
    EXPECT_EQ(factsOf(f.book(QStringLiteral("pic03.jpg"))).size, QSize(640, 320));
    EXPECT_EQ(factsOf(f.book(QStringLiteral("highres/pic03.jpg"))).size, QSize(2000, 1000));
    EXPECT_EQ(factsOf(f.book(QStringLiteral("thumbnails/pic03.jpg"))).size, QSize(60, 30));
    EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join(QLatin1Char('\n'));
}

// The chosen video is copied into the book under its own name. The field then describes it with
// provider 'file', the file name, and the page's media height and width.
TEST(PictureCommands, VideoFileIsCopiedAndBecomesThePagesMedium)
{
    CaptureFixture f(2);
    Commands c(f);
    f.lab.setCurrentPic(QStringLiteral("pic02.png"));
    f.lab.setCurrentMediaHeight(QStringLiteral("323"));
    f.lab.setCurrentMediaWidth(QStringLiteral("400"));
    const QString chosen = f.dir.filePath(QStringLiteral("Demo_1.webm"));
    // The explicit length lets the data carry an embedded NUL byte.
    ASSERT_TRUE(writeBytes(chosen, QByteArray("\x1a\x45\xdf\xa3 video bytes\0\xff", 17)));
    c.files.answer = chosen;

    c.commands.mnuGetVid_Click();

    EXPECT_EQ(c.files.lastFilters,
              (QStringList{QStringLiteral("Video Files (*.mp4 *.webm *.ogv)"), QStringLiteral("MP4 Files (*.mp4)"),
                           QStringLiteral("WEBM Files (*.webm)"), QStringLiteral("OGV Files (*.ogv)")}));
    EXPECT_EQ(f.lab.CurrentPic(), QStringLiteral("{provider:'file',vid:'Demo_1.webm',height:'323',width:'400'}"));
    EXPECT_EQ(bytesOf(f.book(QStringLiteral("Demo_1.webm"))), bytesOf(chosen));
    EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join(QLatin1Char('\n'));

    // The book's own file chosen again: nothing to copy, nothing to ask.
    c.files.answer = f.book(QStringLiteral("Demo_1.webm"));
    c.commands.mnuGetVid_Click();
    EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join(QLatin1Char('\n'));
    EXPECT_EQ(bytesOf(f.book(QStringLiteral("Demo_1.webm"))), bytesOf(chosen));
}

// Each case runs on a fresh two-page fixture whose media size is 323 x 400. A stored link always
// takes the page's size and ignores the dialog's. A cancel or an empty video id changes nothing
// silently. A provider outside the list, or an id with quote or brace characters, changes nothing
// but is reported once.
TEST(PictureCommands, VideoLinkStoresAProvidersVideoWithThePagesSize)
{
    const QString picture = QStringLiteral("pic02.png");
    struct Case {
        const char *name;
        std::optional<MediaDescriptor> answer;
        QString stored;  // empty: the picture field stays as it was
        bool reported;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, {}, false},
        {"no video id", MediaDescriptor{QStringLiteral("youtube"), {}, {}, {}}, {}, false},
        {"a provider of the list; the dialog's size is not the page's",
         MediaDescriptor{QStringLiteral("vimeo"), QStringLiteral("76979871"), QStringLiteral("9"), QStringLiteral("9")},
         QStringLiteral("{provider:'vimeo',vid:'76979871',height:'323',width:'400'}"), false},
        {"a provider not in the list", MediaDescriptor{QStringLiteral("evil.example"), QStringLiteral("x1"), {}, {}},
         {}, true},
        {"an id that is no plain name",
         MediaDescriptor{QStringLiteral("youtube"), QStringLiteral("a'},x:{'"), {}, {}}, {}, true},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        CaptureFixture f(2);
        Commands c(f);
        f.lab.setCurrentPic(picture);
        f.lab.setCurrentMediaHeight(QStringLiteral("323"));
        f.lab.setCurrentMediaWidth(QStringLiteral("400"));
        c.videoLink = row.answer;

        c.commands.mnuVideoLink_Click();

        // The dialog is asked once, with the field as it stood before the command.
        EXPECT_EQ(c.videoLinkAsked, QStringList{picture});
        // An empty stored value means the field must still hold the original picture name.
        EXPECT_EQ(f.lab.CurrentPic(), row.stored.isEmpty() ? picture : row.stored);
        EXPECT_EQ(f.reporter.messages.size(), row.reported ? 1 : 0) << f.reporter.texts().join(QLatin1Char('\n'));
        // The page is not shown again by the command itself.
        EXPECT_EQ(f.editor.calls.count(QStringLiteral("DisplayOldPic")), 0);
    }
}

// Each command runs on a fresh fixture in which the page's picture was shown and resized, so an
// undo copy exists, before a video link replaced the field. Afterwards crop, resize and undo must
// each refuse with their own message, and leave both the field and every file in the book
// unchanged.
TEST(PictureCommands, PictureEditsAfterAVideoLinkLeaveTheVideoOnThePage)
{
    const QString video =
        QStringLiteral("{provider:'vimeo',vid:'76979871',height:'323',width:'400'}");
    struct Case {
        const char *command;
        const char *refusal;
    };
    const Case cases[] = {
        {"crop", "This page has no picture to crop."},
        {"resize", "This page has no picture to resize."},
        {"undo", "This page has no picture to undo an edit of."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.command);
        CaptureFixture f(2);
        Commands c(f);
        // The editor's display hook shows the page the way the editor does after a move, so
        // commands that redisplay go through the real imaging window.
        f.editor.display = [&f, &c] { showPage(f, c); };
        f.app.settings.siteURL = QStringLiteral("https://player.example.org");
        EditorToolbar toolbar(f.app);
        c.commands.registerOn(toolbar);
        // The page's picture, shown and edited once, so there is an edit to
        // undo.
        ASSERT_TRUE(twoColours({640, 480}).save(f.book(QStringLiteral("pic02.png"))));
        f.lab.setCurrentPic(QStringLiteral("pic02.png"));
        f.lab.setCurrentMediaHeight(QStringLiteral("323"));
        f.lab.setCurrentMediaWidth(QStringLiteral("400"));
        ASSERT_TRUE(showPage(f, c));
        // Resizing to 320 x 240 makes the edit that undo could otherwise bring back.
        c.dialog.answer = {true, 320, 240, 2};
        toolbar.menuItemClick(QStringLiteral("photo"), QStringLiteral("resize"), 0);
        ASSERT_EQ(factsOf(f.book(QStringLiteral("pic02.png"))).size, QSize(320, 240));

        c.videoLink = MediaDescriptor{QStringLiteral("vimeo"), QStringLiteral("76979871"), {}, {}};
        toolbar.buttonClick(QStringLiteral("videolink"));
        ASSERT_EQ(f.lab.CurrentPic(), video);
        const auto filesBefore = snapshot(f.book());
        f.reporter.messages.clear();

        toolbar.menuItemClick(QStringLiteral("photo"), QLatin1String(k.command), 0);
        // The band is dragged only if the crop tool was armed, so a crop completed against the
        // video page would show up in the snapshot and field checks.
        if (c.imaging.flags().Cropping)
            dragBand(c.imaging, {10, 10}, {200, 150});

        EXPECT_EQ(f.lab.CurrentPic(), video);
        EXPECT_EQ(snapshot(f.book()), filesBefore);
        EXPECT_EQ(f.reporter.texts(), QStringList{QLatin1String(k.refusal)});
    }
}

// Refused names include the book's own files (matched regardless of case), page picture and page
// files, names containing spaces, quotes or angle brackets, an unlisted or upper-case extension,
// and a name with no extension. Each name gets a fresh fixture and must be reported once, with
// nothing copied.
TEST(PictureCommands, VideoFileNamesThatCannotBeTheBooksAreRefused)
{
    const char *names[] = {
        "qframe.xml", "QFrame.TXT", "pic01.jpg", "pic02.png", "tmp.htm", "slide01.htm", "lab02.htm",
        "my clip.mp4", "clip'x.mp4", "clip\".mp4", "clip<b>.mp4", "clip.swf", "clip.MP4", "clip",
    };
    for (const char *name : names) {
        SCOPED_TRACE(name);
        CaptureFixture f(1);
        Commands c(f);
        f.lab.setCurrentPic(QStringLiteral("pic01.png"));
        // The source lives in an "outside" folder, so it can never be a file the book already
        // holds.
        ASSERT_TRUE(QDir().mkpath(f.dir.filePath(QStringLiteral("outside"))));
        const QString chosen = f.dir.filePath(QStringLiteral("outside/") + QString::fromUtf8(name));
        ASSERT_TRUE(writeBytes(chosen, "not the book's file"));
        c.files.answer = chosen;

        c.commands.mnuGetVid_Click();

        EXPECT_EQ(f.reporter.messages.size(), 1);
        EXPECT_EQ(f.lab.CurrentPic(), QStringLiteral("pic01.png"));
        EXPECT_TRUE(bookFiles(f).isEmpty()) << bookFiles(f).join(QLatin1Char(' '));
    }
}

// The answers queue replies to the reporter's question. A "no" keeps the book's existing file and
// the field. A "yes" overwrites the file and links the page to it. Either way the question is one
// message that names the file.
TEST(PictureCommands, VideoFileReplacesAnExistingFileOnlyWhenTheUserAgrees)
{
    CaptureFixture f(1);
    Commands c(f);
    f.lab.setCurrentPic(QStringLiteral("pic01.png"));
    const QString existing = f.book(QStringLiteral("intro.mp4"));
    ASSERT_TRUE(writeBytes(existing, "the author's other video"));
    const QString chosen = f.dir.filePath(QStringLiteral("intro.mp4"));
    ASSERT_TRUE(writeBytes(chosen, "the new video"));
    c.files.answer = chosen;

    f.reporter.answers = {false};
    c.commands.mnuGetVid_Click();
    ASSERT_EQ(f.reporter.messages.size(), 1);
    EXPECT_TRUE(f.reporter.messages.first().text.contains(QStringLiteral("\"intro.mp4\"")));
    EXPECT_EQ(bytesOf(existing), QByteArray("the author's other video"));
    EXPECT_EQ(f.lab.CurrentPic(), QStringLiteral("pic01.png"));

    f.reporter.answers = {true};
    c.commands.mnuGetVid_Click();
    EXPECT_EQ(f.reporter.messages.size(), 2);
    EXPECT_EQ(bytesOf(existing), QByteArray("the new video"));
    EXPECT_TRUE(f.lab.CurrentPic().contains(QStringLiteral("vid:'intro.mp4'")));

    // Cancelled dialog: nothing asked, nothing changed.
    c.files.answer.clear();
    // The field is reset because the agreed replacement changed it.
    f.lab.setCurrentPic(QStringLiteral("pic01.png"));
    c.commands.mnuGetVid_Click();
    EXPECT_EQ(f.reporter.messages.size(), 2);
    EXPECT_EQ(f.lab.CurrentPic(), QStringLiteral("pic01.png"));
}

namespace {

class MarkerCommands : public ::testing::Test {
protected:
    // Overlays are unloaded and deferred deletions are flushed, so windows removed with
    // deleteLater are destroyed before the next test counts the open overlays.
    void TearDown() override
    {
        UnloadOverlays();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs `command` and answers the overlay it opened.
    template <typename Command>
    OverlayWindow *opened(Command command)
    {
        // The new overlay is found by comparing the open list before and after the command. The
        // result is nullptr when the command opened none.
        const QList<OverlayWindow *> before = OpenOverlays();
        command();
        OverlayWindow *made = nullptr;
        for (OverlayWindow *overlay : OpenOverlays())
            if (!before.contains(overlay))
                made = overlay;
        return made;
    }

    QString newMarker(Commands &c)
    {
        auto *marker = qobject_cast<frmNumber *>(opened([&c] { c.commands.mnuFloatNumArrow_Click(); }));
        // "(none)" keeps a missing marker visible in the joined labels instead of dereferencing a
        // null pointer.
        return marker ? marker->label()->text() : QStringLiteral("(none)");
    }
};

} // namespace

// Twelve markers are labelled 1 to 9 and then 1 for each later one. After twelve, NumberCount
// reads 10 while all twelve windows stay open. Closing all of them from any marker resets the
// count to 0, and numbering starts again at 1.
TEST_F(MarkerCommands, MarkersAreNumberedOneToNineThenOneAndAgainAfterCloseAll)
{
    CaptureFixture f(1);
    Commands c(f);

    QStringList labels;
    for (int i = 0; i < 12; ++i)
        labels << newMarker(c);
    EXPECT_EQ(labels.join(QLatin1Char(' ')), QStringLiteral("1 2 3 4 5 6 7 8 9 1 1 1"));
    EXPECT_EQ(c.commands.NumberCount(), 10);
    EXPECT_EQ(OpenOverlays().size(), 12);

    auto *any = qobject_cast<frmNumber *>(OpenOverlays().first());
    ASSERT_NE(any, nullptr);
    any->closeAll();
    EXPECT_TRUE(OpenOverlays().isEmpty());
    EXPECT_EQ(c.commands.NumberCount(), 0);
    EXPECT_EQ(newMarker(c), QStringLiteral("1"));
    EXPECT_EQ(newMarker(c), QStringLiteral("2"));
}

// Two arrows open at the same position under the object name "arrow_w". Unload_Arrows closes the
// two arrows and the number marker alike, leaving no overlay open.
TEST_F(MarkerCommands, ArrowsOpenOnTopOfEachOtherAndCloseWithTheMarkers)
{
    CaptureFixture f(1);
    Commands c(f);
    OverlayWindow *first = opened([&c] { c.commands.mnuFloatArrow_Click(); });
    OverlayWindow *second = opened([&c] { c.commands.mnuFloatArrow_Click(); });
    newMarker(c);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("arrow_w"));
    EXPECT_EQ(first->pos(), second->pos());

    c.commands.Unload_Arrows();
    EXPECT_TRUE(OpenOverlays().isEmpty());
}

// Each toolbar key is mapped to its command, and the effect of each key is checked through the
// fake it touches. The file picker's count rises from 1 to 2, showing that the photo and video
// buttons each open it.
TEST(PictureCommands, ToolbarKeysRunTheCommands)
{
    CaptureFixture f(1);
    Commands c(f);
    EditorToolbar toolbar(f.app);
    c.commands.registerOn(toolbar);
    c.showPicture({320, 240});

    toolbar.menuItemClick(QStringLiteral("photo"), QStringLiteral("crop"), 0);
    EXPECT_TRUE(c.imaging.flags().Cropping);
    toolbar.buttonClick(QStringLiteral("photo"));
    EXPECT_EQ(c.files.asked, 1);
    toolbar.buttonClick(QStringLiteral("video"));
    EXPECT_EQ(c.files.asked, 2);
    // The page is shown again after the video command, chosen or not.
    EXPECT_EQ(f.editor.calls.count(QStringLiteral("DisplayOldPic")), 1);
    toolbar.menuItemClick(QStringLiteral("photo"), QStringLiteral("resize"), 0);
    EXPECT_EQ(c.dialog.asked, 1);
    toolbar.buttonClick(QStringLiteral("videolink"));
    EXPECT_EQ(c.videoLinkAsked.size(), 1);
    toolbar.buttonClick(QStringLiteral("numarrow"));
    EXPECT_EQ(c.commands.NumberCount(), 1);
    // This test has no fixture teardown, so it closes its marker overlay and flushes deferred
    // deletes itself.
    UnloadOverlays();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// After a resize from 640 x 480 to 320 x 240, each undo restores 640 x 480 to both picture holders
// and writes the page file again. The file is deleted before each undo, so its presence proves the
// write. The second undo still restores, so the undo copy survives the first one.
TEST(PictureCommands, UndoTwiceShowsAndSavesThePictureFromBeforeTheEdit)
{
    CaptureFixture f(1);
    Commands c(f);
    f.lab.setCurrentPic(QStringLiteral("pic01.png"));
    c.showPicture({640, 480});
    c.dialog.answer = {true, 320, 240, 2};
    c.commands.mnuResize_Click();
    ASSERT_EQ(factsOf(f.book(QStringLiteral("pic01.png"))).size, QSize(320, 240));
    ASSERT_TRUE(f.editor.undoEnabled);

    for (int undo = 1; undo <= 2; ++undo) {
        SCOPED_TRACE(undo);
        ASSERT_TRUE(QFile::remove(f.book(QStringLiteral("pic01.png"))));
        c.commands.mnuUndo_Click();
        EXPECT_EQ(c.pictures.LEAD1.size(), QSize(640, 480));
        EXPECT_EQ(c.pictures.LEAD2.size(), QSize(640, 480));
        EXPECT_EQ(factsOf(f.book(QStringLiteral("pic01.png"))).size, QSize(640, 480));
        EXPECT_FALSE(f.editor.undoEnabled);
    }
    EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join(QLatin1Char('\n'));
}

// With no picture shown, the three commands must leave the existing undo copy (100 x 80) in place,
// must not arm the crop tool or open the dialog, and must write nothing.
TEST(PictureCommands, WithoutAPictureUndoCropAndResizeDoNothing)
{
    CaptureFixture f(1);
    Commands c(f);
    c.pictures.LEADBuffer.setImage(twoColours({100, 80}));

    c.commands.mnuUndo_Click();
    c.commands.mnuCrop_Click();
    c.commands.mnuResize_Click();

    EXPECT_FALSE(c.pictures.LEAD1.hasPicture());
    EXPECT_FALSE(c.imaging.flags().Cropping);
    EXPECT_EQ(c.dialog.asked, 0);
    EXPECT_EQ(c.pictures.LEADBuffer.size(), QSize(100, 80));
    EXPECT_TRUE(bookFiles(f).isEmpty());
}

// Each time crop is armed, the undo copy is taken again from LEAD2. Changing LEAD2 to 200 x 100
// between the two clicks therefore shows up in LEADBuffer.
TEST(PictureCommands, CropArmsTheToolAfreshWithANewUndoCopy)
{
    CaptureFixture f(1);
    Commands c(f);
    c.showPicture({320, 240});

    c.commands.mnuCrop_Click();
    EXPECT_TRUE(c.imaging.flags().Cropping);
    EXPECT_EQ(c.pictures.LEADBuffer.size(), QSize(320, 240));
    c.pictures.LEAD2.setImage(twoColours({200, 100}));
    c.commands.mnuCrop_Click();
    EXPECT_TRUE(c.imaging.flags().Cropping);
    EXPECT_EQ(c.pictures.LEADBuffer.size(), QSize(200, 100));
}

// A whole-picture resize keeps a .png or .jpg page in its own format. The upper-case .PNG case is
// stored as a .jpg, the field is renamed and the old file is removed. The full-size copy and LEAD2
// take the new 300 x 200 size too.
TEST(PictureCommands, WholePictureResizeStoresThePageByItsKind)
{
    struct Case {
        int page;
        QString picture;
        QString pictureAfter;
        QByteArray format;
    };
    const Case cases[] = {
        {2, QStringLiteral("pic02.png"), QStringLiteral("pic02.png"), "png"},
        {2, QStringLiteral("pic02.jpg"), QStringLiteral("pic02.jpg"), "jpeg"},
        {4, QStringLiteral("pic04.PNG"), QStringLiteral("pic04.jpg"), "jpeg"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.picture.toStdString());
        CaptureFixture f(k.page);
        Commands c(f);
        f.lab.setCurrentPic(k.picture);
        c.showPicture({640, 480});
        c.dialog.answer = {true, 300, 200, 4};

        c.commands.mnuResize_Click();

        EXPECT_EQ(c.dialog.lastKind, 0);
        EXPECT_EQ(c.dialog.lastPicture, QSize(640, 480));
        EXPECT_EQ(f.lab.CurrentPic(), k.pictureAfter);
        const FileFacts page = factsOf(f.book(k.pictureAfter));
        EXPECT_EQ(page.format, k.format);
        EXPECT_EQ(page.size, QSize(300, 200));
        EXPECT_EQ(factsOf(f.book(QStringLiteral("highres/") + k.pictureAfter)).size, QSize(300, 200));
        EXPECT_EQ(c.pictures.LEAD2.size(), QSize(300, 200));
        // The old file may remain only when the name did not change.
        EXPECT_FALSE(QFileInfo::exists(f.book(k.picture)) && k.picture != k.pictureAfter);
        EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join(QLatin1Char('\n'));
    }
}

// A cancel writes nothing and says nothing. A confirmed answer with a zero width or height also
// writes nothing, but is reported once.
TEST(PictureCommands, CancelledOrZeroSizedResizeWritesNothing)
{
    const IResizeDialog::Result answers[] = {{false, 300, 200, 0}, {true, 0, 200, 0}, {true, 300, 0, 0}};
    for (const IResizeDialog::Result &answer : answers) {
        SCOPED_TRACE(answer.confirmed);
        CaptureFixture f(2);
        Commands c(f);
        f.lab.setCurrentPic(QStringLiteral("pic02.png"));
        c.showPicture({640, 480});
        c.dialog.answer = answer;

        c.commands.mnuResize_Click();

        EXPECT_TRUE(bookFiles(f).isEmpty()) << bookFiles(f).join(QLatin1Char(' '));
        EXPECT_EQ(f.lab.CurrentPic(), QStringLiteral("pic02.png"));
        EXPECT_EQ(c.pictures.LEAD1.size(), QSize(640, 480));
        EXPECT_EQ(f.reporter.messages.size(), answer.confirmed ? 1 : 0);
    }
}

// Pressing and moving without releasing leaves a 100 x 100 band selected, so resize works on the
// region (kind 1). The region is stretched to 300 x 200 inside the 400 x 300 picture, with no file
// written. The point (290, 190) falls inside the stretched area, so it shows the region's blue.
TEST(PictureCommands, SelectedRegionIsResizedInPlaceWithoutSaving)
{
    CaptureFixture f(1);
    Commands c(f);
    f.lab.setCurrentPic(QStringLiteral("pic01.png"));
    c.showPicture({400, 300});
    // A band marked on the picture while the crop tool is armed.
    c.imaging.flags().Cropping = true;
    c.imaging.cropTool().mouseDown(Qt::LeftButton, {0, 0});
    c.imaging.cropTool().mouseMove(Qt::LeftButton, {100, 100});
    ASSERT_EQ(c.imaging.region(), QRect(0, 0, 100, 100));
    c.dialog.answer = {true, 300, 200, 1};

    c.commands.mnuResize_Click();

    EXPECT_EQ(c.dialog.lastKind, 1);
    EXPECT_EQ(c.dialog.lastRegion, QSize(100, 100));
    EXPECT_EQ(c.pictures.LEAD1.size(), QSize(400, 300));
    // The blue corner (200 x 150) stretched from its top-left 100 x 100.
    EXPECT_TRUE(near(c.pictures.LEAD1.image().pixelColor(290, 190), QColor(40, 40, 200)));
    EXPECT_TRUE(bookFiles(f).isEmpty());
}

// The crop tool shows a cross cursor while armed and a frame during the drag. Releasing at (300,
// 200) after pressing at (100, 50) crops to 200 x 150, saves the page, disarms the tool, restores
// the arrow cursor and redisplays the page.
TEST(PictureCommands, CropThroughTheImagingWindowsPicture)
{
    CaptureFixture f(1);
    Commands c(f);
    f.lab.setCurrentPic(QStringLiteral("pic01.png"));
    c.showPicture({640, 480});
    QWidget *lead1 = c.imaging.findChild<QWidget *>(QStringLiteral("LEAD1"));
    ASSERT_NE(lead1, nullptr);

    c.commands.mnuCrop_Click();
    EXPECT_EQ(lead1->cursor().shape(), Qt::CrossCursor);
    const auto send = [lead1](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), lead1->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(lead1, &event);
    };
    send(QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {300, 200}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(c.imaging.cropTool().regionFrameVisible());
    send(QEvent::MouseButtonRelease, {300, 200}, Qt::LeftButton, Qt::NoButton);

    EXPECT_EQ(c.pictures.LEAD1.size(), QSize(200, 150));
    EXPECT_EQ(factsOf(f.book(QStringLiteral("pic01.png"))).size, QSize(200, 150));
    EXPECT_FALSE(c.imaging.flags().Cropping);
    EXPECT_EQ(lead1->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(f.editor.calls.contains(QStringLiteral("DisplayOldPic")));
    EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join(QLatin1Char('\n'));
}

// Page 1's 640 x 480 picture is on screen until page 2 is shown. After that both holders are
// empty, so crop and resize must each refuse with their own message, never open the dialog, and
// leave the field, the book's file list and any file already on disk as they were.
TEST(PictureCommands, CropAndResizeRefuseOnAPageWithoutItsOwnPicture)
{
    // Page 1's picture was on screen; page 2 has none of its own to show.
    struct Case {
        const char *name;
        QString field;
        QByteArray fileOnDisk; // written as pic02.png when not empty
    };
    const Case cases[] = {
        {"video page", QStringLiteral("{provider:'youtube',vid:'abc',height:'323',width:'400'}"), {}},
        {"picture that does not read", QStringLiteral("pic02.png"), "not a picture"},
        {"picture not in the folder", QStringLiteral("pic02.png"), {}},
        {"no picture yet", QStringLiteral("[Empty]"), {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CaptureFixture f(2);
        Commands c(f);
        f.app.settings.siteURL = QStringLiteral("https://player.example.org");
        c.showPicture({640, 480});
        if (!k.fileOnDisk.isEmpty()) {
            ASSERT_TRUE(writeBytes(f.book(QStringLiteral("pic02.png")), k.fileOnDisk));
        }
        f.lab.setCurrentPic(k.field);
        showPage(f, c);
        const QStringList filesBefore = bookFiles(f);
        f.reporter.messages.clear();
        c.dialog.answer = {true, 300, 200, 2};

        c.commands.mnuCrop_Click();
        dragBand(c.imaging, {10, 10}, {200, 150});
        c.commands.mnuResize_Click();

        EXPECT_FALSE(c.pictures.LEAD1.hasPicture());
        EXPECT_FALSE(c.pictures.LEAD2.hasPicture());
        EXPECT_FALSE(c.imaging.flags().Cropping);
        EXPECT_EQ(c.dialog.asked, 0);
        EXPECT_EQ(f.lab.CurrentPic(), k.field);
        EXPECT_EQ(bookFiles(f), filesBefore);
        if (!k.fileOnDisk.isEmpty()) {
            EXPECT_EQ(bytesOf(f.book(QStringLiteral("pic02.png"))), k.fileOnDisk);
        }
        ASSERT_EQ(f.reporter.messages.size(), 2) << f.reporter.texts().join(QLatin1Char('\n'));
        EXPECT_EQ(f.reporter.messages.at(0).text, QStringLiteral("This page has no picture to crop."));
        EXPECT_EQ(f.reporter.messages.at(1).text, QStringLiteral("This page has no picture to resize."));
    }
}

TEST(PictureCommands, WholePictureResizeSavesThePageWhenItsFullSizeCopyCannotBe)
{
    for (const QString &pic : {QStringLiteral("pic02.png"), QStringLiteral("pic02.jpg")}) {
        SCOPED_TRACE(pic);
        CaptureFixture f(2);
        Commands c(f);
        // A file where the full-size folder belongs.
        ASSERT_TRUE(writeBytes(f.book(QStringLiteral("highres")), "not a folder"));
        f.lab.setCurrentPic(pic);
        c.showPicture({640, 480});
        c.dialog.answer = {true, 300, 200, 2};

        c.commands.mnuResize_Click();

        EXPECT_EQ(f.lab.CurrentPic(), pic);
        EXPECT_EQ(factsOf(f.book(pic)).size, QSize(300, 200));
        ASSERT_FALSE(f.reporter.messages.isEmpty());
        for (const QString &text : f.reporter.texts())
            EXPECT_TRUE(text.startsWith(QStringLiteral("Save highres: "))) << text;
    }
}

// Each field names a place outside the book folder, or inside a subfolder. A crop and then a
// whole-picture resize must change no file outside the book, must create no "sub" folder, and must
// report that the name is not inside the book folder.
TEST(PictureCommands, PictureNamedOutsideTheBookFolderIsNeverWritten)
{
    // Stands for an absolute path; each case has its own.
    const QString absolute = QStringLiteral("/abs.png");
    for (const QString &name :
         {QStringLiteral("../x.png"), QStringLiteral("../../../x.png"), absolute, QStringLiteral("sub/pic01.png")}) {
        SCOPED_TRACE(name.toStdString());
        CaptureFixture f(1);
        Commands c(f);
        // Everything outside the book folder, with its bytes; a PNG waits
        // where each name points.
        const QString own = f.dir.filePath(QStringLiteral("abs.png"));
        // The absolute case is given this fixture's own absolute path, so the file it points to
        // lies inside the test's temporary folder.
        const QString field = name == absolute ? own : name;
        // A PNG is written at the own absolute path and at each relative target, so any write
        // through a refused name would change a file's digest.
        for (const QString &target :
             {own, f.book(QStringLiteral("../x.png")), f.book(QStringLiteral("../../../x.png")),
              f.book(QStringLiteral("../../x.png"))})
            ASSERT_TRUE(twoColours({50, 40}).save(target));
        const auto outside = [&f] {
            QStringList files;
            QDirIterator it(f.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                // Files under the book folder are left out, so only writes that escape the book
                // are caught.
                if (!file.startsWith(f.book()))
                    files << file + QLatin1Char(' ') +
                             QString::fromLatin1(QCryptographicHash::hash(bytesOf(file), QCryptographicHash::Sha1).toHex());
            }
            files.sort();
            return files;
        };
        const QStringList before = outside();
        f.lab.setCurrentPic(field);

        // Crop through the imaging window, then resize the whole picture.
        c.showPicture({640, 480});
        QWidget *lead1 = c.imaging.findChild<QWidget *>(QStringLiteral("LEAD1"));
        ASSERT_NE(lead1, nullptr);
        const auto send = [lead1](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), lead1->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(lead1, &event);
        };
        c.commands.mnuCrop_Click();
        send(QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, {300, 200}, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {300, 200}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(c.pictures.LEAD1.size(), QSize(200, 150));
        // The picture is put back to 640 x 480 after the 200 x 150 crop, so the resize has a whole
        // picture to work on.
        c.showPicture({640, 480});
        c.dialog.answer = {true, 300, 200, 4};
        c.commands.mnuResize_Click();

        EXPECT_EQ(outside(), before);
        EXPECT_FALSE(QFileInfo::exists(f.book(QStringLiteral("sub"))));
        EXPECT_TRUE(f.reporter.contains(QStringLiteral("not a file name inside the book folder")))
            << f.reporter.texts().join(QLatin1Char('\n'));
    }
}
