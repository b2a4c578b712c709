// The page display of the editor over a fake imaging window and a recording
// browser: pictures, the empty marker, missing files and videos (a book's
// video file through tmp.htm, a provider's through the player page), with
// descriptors that must not reach the browser or the book folder.
#include "book/clsLab.h"
#include "capture/FakeImagingWindow.h"
#include "capture/FakePageEditorHost.h"
#include "capture/IVideoPreview.h"
#include "core/AppState.h"
#include "editor/PageDisplay.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace qfm;

namespace {

class RecordingBrowser : public IVideoPreview {
public:
    QWidget *widget() override { return nullptr; }
    void navigate(const QUrl &address) override { addresses << address; }
    QList<QUrl> addresses;
};

struct Display {
    QTemporaryDir dir;
    AppState app;
    clsLab book{app};
    FakeImagingWindow imaging;
    FakePageEditorHost editor;
    RecordingBrowser browser;
    int browsersMade = 0;

    Display()
    {
        app.ProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);
        app.settings.siteURL = QStringLiteral("https://player.example.org");
        book.TopDir = dir.path() + QLatin1Char('/');
        book.LabType = QStringLiteral("Tools");
        book.LabCategory = QStringLiteral("Office");
        book.CurrentFormat = QStringLiteral("Book");
        book.LabName = QStringLiteral("Tour");
        QDir().mkpath(book.labPath());
        book.NextSlide();
        book.setCurrentMediaWidth(QStringLiteral("400"));
        book.setCurrentMediaHeight(QStringLiteral("323"));
        editor.undoEnabled = true;
        imaging.pictureVisible = false;
        imaging.LEAD1().setImage(QImage(5, 5, QImage::Format_RGB32)); // the page shown before
    }
    Status show()
    {
        return DisplayOldPic({app, book, imaging, editor, [this] {
                                  ++browsersMade;
                                  return &browser;
                              }});
    }
    void writePicture(const QString &name, const QSize &size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::green);
        ASSERT_TRUE(picture.save(book.labPath() + name));
    }
};

} // namespace

TEST(PageDisplay, PicturePagesShowThePictureOrNothing)
{
    struct Case {
        const char *field;
        const char *fileOnDisk; // written before the display, or null
        QSize shown;            // empty: LEAD1 cleared
    };
    const Case cases[] = {
        {"pic01.png", "pic01.png", {64, 48}},
        {"pic02.PNG", "pic02.png", {64, 48}}, // the name on disk differs in case only
        {"[Empty]", nullptr, {}},
        {"pic03.png", nullptr, {}},           // not in the book folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        Display d;
        if (c.fileOnDisk)
            d.writePicture(QString::fromLatin1(c.fileOnDisk), {64, 48});
        d.book.setCurrentPic(QString::fromLatin1(c.field));
        EXPECT_TRUE(d.show());
        EXPECT_TRUE(d.imaging.pictureVisible);
        EXPECT_FALSE(d.imaging.videoPanelVisible);
        EXPECT_FALSE(d.imaging.browserVisible);
        EXPECT_FALSE(d.editor.undoEnabled);
        EXPECT_EQ(d.browsersMade, 0);
        EXPECT_EQ(d.imaging.LEAD1().hasPicture(), !c.shown.isEmpty());
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(d.imaging.LEAD1().size(), c.shown);
            EXPECT_EQ(d.imaging.LEAD2().size(), c.shown);
            EXPECT_TRUE(QFileInfo(d.book.labPath() + QStringLiteral("highres")).isDir());
        }
    }
}

TEST(PageDisplay, UnreadablePictureIsAFailure)
{
    Display d;
    QFile broken(d.book.labPath() + QStringLiteral("pic01.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    d.book.setCurrentPic(QStringLiteral("pic01.png"));
    EXPECT_FALSE(d.show());
}

TEST(PageDisplay, PictureNamedOutsideTheBookFolderShowsNothingAndSaysSo)
{
    for (const QString &name : {QStringLiteral("../x.png"), QStringLiteral("sub/pic01.png"), QString()}) {
        Display d;
        // The picture such a name points to is there to be read.
        const QString absolute = d.dir.filePath(QStringLiteral("abs.png"));
        const QString field = name.isEmpty() ? absolute : name;
        SCOPED_TRACE(field.toStdString());
        QImage outside(64, 48, QImage::Format_RGB32);
        outside.fill(Qt::red);
        ASSERT_TRUE(outside.save(absolute));
        ASSERT_TRUE(outside.save(d.book.labPath() + QStringLiteral("../x.png")));
        ASSERT_TRUE(QDir().mkpath(d.book.labPath() + QStringLiteral("sub")));
        ASSERT_TRUE(outside.save(d.book.labPath() + QStringLiteral("sub/pic01.png")));
        d.book.setCurrentPic(field);

        const Status shown = d.show();
        EXPECT_FALSE(shown.ok());
        EXPECT_TRUE(shown.message().contains(field)) << shown.message().toStdString();
        EXPECT_FALSE(d.imaging.LEAD1().hasPicture());
    }
}

TEST(PageDisplay, VideoFileOfTheBookPlaysThroughTmpHtmWithThePageSize)
{
    Display d;
    // The descriptor's own size is not used: the page's fields are.
    d.book.setCurrentPic(QStringLiteral("{provider:'file',vid:'intro.mp4',height:'1',width:'2'}"));
    ASSERT_TRUE(d.show());
    EXPECT_TRUE(d.imaging.videoPanelVisible);
    EXPECT_TRUE(d.imaging.browserVisible);
    EXPECT_FALSE(d.imaging.pictureVisible);
    EXPECT_EQ(d.imaging.videoWidth, QStringLiteral("400"));
    EXPECT_EQ(d.imaging.videoHeight, QStringLiteral("323"));
    EXPECT_TRUE(d.editor.undoEnabled); // not touched on a video page
    const QString page = d.book.labPath() + QStringLiteral("tmp.htm");
    ASSERT_EQ(d.browser.addresses.size(), 1);
    EXPECT_EQ(d.browser.addresses.first(), QUrl::fromLocalFile(page));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("intro"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("323"))) << html.toStdString();
}

// A book folder from someone else whose tmp.htm is a link to a file
// outside the shelf: showing the video page replaces the link with the
// page and leaves that file as it was.
TEST(PageDisplay, VideoPageReplacesALinkedTmpHtmAndNotTheFileItPointsTo)
{
    Display d;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("notes.txt"));
    test::writeFile(outside, "the user's own file");
    const QString page = d.book.labPath() + QStringLiteral("tmp.htm");
    ASSERT_TRUE(QFile::link(outside, page));
    d.book.setCurrentPic(QStringLiteral("{provider:'file',vid:'intro.mp4'}"));
    ASSERT_TRUE(d.show());
    EXPECT_EQ(test::readFile(outside), "the user's own file");
    EXPECT_FALSE(QFileInfo(page).isSymLink());
    EXPECT_TRUE(test::readFile(page).contains("intro"));
    ASSERT_EQ(d.browser.addresses.size(), 1);
    EXPECT_EQ(d.browser.addresses.first(), QUrl::fromLocalFile(page));
}

TEST(PageDisplay, ProviderVideoOpensThePlayerPageWithThePageSizeInKeyOrder)
{
    Display d;
    d.book.setCurrentPic(QStringLiteral("{provider:'youtube',vid:'dQw4w9WgXcQ',height:'9',width:'9'}"));
    ASSERT_TRUE(d.show());
    ASSERT_EQ(d.browser.addresses.size(), 1);
    const QUrl address = d.browser.addresses.first();
    EXPECT_EQ(address.host(), QStringLiteral("player.example.org"));
    EXPECT_EQ(address.path(), QStringLiteral("/util/tmp.htm"));
    EXPECT_EQ(address.query(), QStringLiteral("provider=youtube&mediaId=dQw4w9WgXcQ&width=400&height=323"));
    EXPECT_FALSE(QFile::exists(d.book.labPath() + QStringLiteral("tmp.htm")));
}

TEST(PageDisplay, VideosThatDoNotCheckOutReachNeitherTheBrowserNorTheBookFolder)
{
    struct Case {
        const char *field;
        const char *site;
    };
    const Case cases[] = {
        {"{provider:'file',vid:'../qframe.xml',height:'',width:''}", "https://player.example.org"},
        {"{provider:'youtube',vid:'a&mediaId=b',height:'',width:''}", "https://player.example.org"},
        {"{provider:'elsewhere',vid:'abc',height:'',width:''}", "https://player.example.org"},
        {"{no descriptor at all", "https://player.example.org"}, // the whole field is provider and id
        {"{provider:'file',vid:'clip',height:'',width:''}", "https://player.example.org"}, // no template
        {"{provider:'file',vid:'clip.avi',height:'',width:''}", "https://player.example.org"},
        {"{provider:'youtube',vid:'abc',height:'',width:''}", ""}, // no player site set
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        Display d;
        d.app.settings.siteURL = QString::fromLatin1(c.site);
        d.book.setCurrentPic(QString::fromLatin1(c.field));
        const Status shown = d.show();
        EXPECT_FALSE(shown);
        EXPECT_FALSE(shown.message().isEmpty());
        EXPECT_TRUE(d.browser.addresses.isEmpty());
        EXPECT_FALSE(QFile::exists(d.book.labPath() + QStringLiteral("tmp.htm")));
    }
}
