// The empty desktop window and the picture browser, shown offscreen.
#include "core/windows/BrowseForm.h"
#include "core/windows/frmDummyDesktop.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>

using namespace qfm;
using qfm::test::waitUntil;

namespace {

// Fills the picture so its pixels are defined. save picks the format from the suffix and returns
// false if it cannot write.
bool savePicture(int width, int height, const QString &path)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return picture.save(path);
}

} // namespace

TEST(frmDummyDesktop, ShowsEmptyAndClosesWithoutGoingAway)
{
    frmDummyDesktop window;
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_TRUE(window.findChildren<QWidget *>().isEmpty());
    // Counting the window among the top-level widgets shows that it is a window of its own, listed
    // once.
    EXPECT_EQ(QApplication::topLevelWidgets().count(&window), 1);

    // Closed, it is hidden, not deleted: whoever made it still holds it and
    // may show it again.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_TRUE(waitUntil([&] { return window.isVisible(); }));
}

TEST(BrowseForm, ShowsPicturesAsIconsInAListThatFillsTheWindow)
{
    QTemporaryDir dir;
    const QString wide = dir.filePath(QStringLiteral("wide.png"));
    const QString tall = dir.filePath(QStringLiteral("tall photo.jpg"));
    ASSERT_TRUE(savePicture(400, 200, wide));
    ASSERT_TRUE(savePicture(30, 60, tall));

    BrowseForm form;
    QListWidget *list = form.findChild<QListWidget *>(QStringLiteral("LEADImgList1"));
    QListWidget *hidden = form.findChild<QListWidget *>(QStringLiteral("HiddenList"));
    ASSERT_TRUE(list && hidden);
    EXPECT_EQ(form.pictures(), list);
    ASSERT_TRUE(form.addPicture(wide));
    ASSERT_TRUE(form.addPicture(tall));
    ASSERT_EQ(list->count(), 2);
    // An item's text is the file name without its folder, spaces kept.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("wide.png"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("tall photo.jpg"));
    // Each icon fits the icon size in the picture's proportions.
    EXPECT_EQ(list->item(0)->icon().availableSizes(), QList<QSize>({QSize(96, 48)}));
    EXPECT_EQ(list->item(1)->icon().availableSizes(), QList<QSize>({QSize(48, 96)}));

    form.show();
    ASSERT_TRUE(waitUntil([&] { return form.isVisible(); }));
    // The visible list covers the whole client area and follows a resize, while the second list
    // stays hidden.
    EXPECT_EQ(list->geometry(), form.rect());
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    form.resize(700, 250);
    ASSERT_TRUE(waitUntil([&] { return form.size() == QSize(700, 250); }));
    EXPECT_EQ(list->geometry(), QRect(0, 0, 700, 250));
}

TEST(BrowseForm, RefusesWhatIsNoReadablePicture)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    const QString cut = dir.filePath(QStringLiteral("cut.png"));
    qfm::test::writeFile(text, "no picture at all");
    ASSERT_TRUE(savePicture(64, 64, cut));
    QFile file(cut);
    // Truncating the saved PNG to 40 bytes leaves a file that starts like a picture but cannot be
    // read.
    ASSERT_TRUE(file.resize(40));

    BrowseForm form;
    // A text file with a picture suffix, a cut picture, a missing file and a folder are each
    // refused, and none of them adds an item.
    for (const QString &path : {text, cut, dir.filePath(QStringLiteral("missing.png")), dir.path()})
        EXPECT_FALSE(form.addPicture(path)) << path.toStdString();
    EXPECT_EQ(form.pictures()->count(), 0);
}
