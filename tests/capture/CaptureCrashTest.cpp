// A capture killed half way: another process captures the screen for a
// page whose picture, thumbnail and full-size copy are there already,
// reporting each file it renames or removes and waiting for a go-ahead,
// and is ended with SIGKILL at each of those moments in turn; the next
// reader of the book finds the page's files all as they were or all new,
// and nothing left over.
#include "CaptureTestSupport.h"
#include "SteppedChild.h"

#include "core/BookLock.h"
#include "platform/fs/FileSys.h"

#include <QFileInfo>

#include <climits>

using namespace qfm;
using namespace qfm::test;

namespace {

enum class Side { Old, New, Missing };

const char *nameOf(Side side)
{
    return side == Side::Old ? "old" : side == Side::New ? "new" : "missing";
}

/// Whether the file at `path` is one the book had (red) or the capture's
/// (blue).
Side sideOf(const QString &path)
{
    if (!FileSys::entryExists(path))
        return Side::Missing;
    const QImage image(path);
    EXPECT_FALSE(image.isNull()) << path << " cannot be read";
    const QColor colour = image.pixelColor(image.width() / 2, image.height() / 2);
    return colour.blue() > colour.red() ? Side::New : Side::Old;
}

void writeRed(const QString &path, QSize size)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, "PNG")) << path;
}

} // namespace

TEST(CaptureCrash, ThePagesFilesAreAllAsTheyWereOrAllNewWhereverTheCaptureIsKilled)
{
    for (const bool highres : {true, false}) {
        bool sawOld = false, sawNew = false;
        // Killed at each rename in turn, then at each removal, until the
        // capture ends first.
        for (const char *kind : {"rename", "unlink"}) {
            for (int n = 1;; ++n) {
                const std::string what = std::string(highres ? "with" : "without") +
                                         " a full-size copy, killed at " + kind + " " +
                                         std::to_string(n);
                SCOPED_TRACE(what);
                CaptureFixture f;
                ASSERT_TRUE(f.lab.setCurrentPic(QStringLiteral("pic01.png")));
                ASSERT_TRUE(f.lab.LabToXMLFile());
                const QString folder = f.book();
                writeRed(folder + QStringLiteral("pic01.png"), {640, 480});
                writeRed(folder + QStringLiteral("thumbnails/pic01.png"), {100, 75});
                writeRed(folder + QStringLiteral("highres/pic01.png"), {800, 600});

                const bool unlinks = std::string(kind) == "unlink";
                const Moment moment{what.c_str(), unlinks ? INT_MAX : n,
                                    unlinks ? "unlink" : nullptr, "", n};
                const bool killed = runChildAndKill(
                    QFM_CAPTURE_CHILD,
                    {f.lab.TopDir.chopped(1), f.lab.LabName, QStringLiteral("1"),
                     highres ? QStringLiteral("highres") : QStringLiteral("nohighres")},
                    moment);

                // The next reader of the book, as the editor and every
                // command read it.
                clsLab reader(f.app);
                reader.TopDir = f.lab.TopDir;
                reader.LabType = f.lab.LabType;
                reader.LabCategory = f.lab.LabCategory;
                reader.CurrentFormat = f.lab.CurrentFormat;
                reader.LabName = f.lab.LabName;
                const Status read = reader.readLabFile();
                ASSERT_TRUE(read.ok()) << read.message();
                reader.GoToSlide(1);
                EXPECT_EQ(reader.CurrentPic(), QStringLiteral("pic01.png"));

                const Side picture = sideOf(folder + QStringLiteral("pic01.png"));
                const Side thumbnail = sideOf(folder + QStringLiteral("thumbnails/pic01.png"));
                const Side full = sideOf(folder + QStringLiteral("highres/pic01.png"));
                EXPECT_NE(picture, Side::Missing);
                EXPECT_STREQ(nameOf(thumbnail), nameOf(picture)) << "the thumbnail";
                // Without a copy of its own the new picture takes the old
                // one's away.
                const Side fullWanted = highres || picture == Side::Old ? picture : Side::Missing;
                EXPECT_STREQ(nameOf(full), nameOf(fullWanted)) << "the full-size copy";
                if (!killed) {
                    EXPECT_EQ(picture, Side::New);
                }
                sawOld = sawOld || picture == Side::Old;
                sawNew = sawNew || picture == Side::New;
                for (const QString &sub :
                     {QString(), QStringLiteral("thumbnails/"), QStringLiteral("highres/")}) {
                    QStringList hidden = FileSys::fileNames(folder + sub, {QStringLiteral(".*")});
                    hidden.removeAll(BookLock::fileName());
                    EXPECT_EQ(hidden, QStringList()) << "left in " << sub;
                }
                if (!killed || HasFatalFailure())
                    break;
            }
        }
        // The kills came both before and after the capture took effect.
        EXPECT_TRUE(sawOld && sawNew);
    }
}
