/*
 * Holds the steps the imaging window runs on its shared pictures: `LEAD1` shown, `LEAD2` working
 * copy, `LEADBuffer` undo copy, and `scratch` and `LEAD3` as scratch space. `setupEffect` must run
 * before an edit so that `undo` has a copy to restore. `fileDropped` sets `dropFlag` and
 * `resizeFlag`, and `loadPicture` reads into `LEAD1` before `pictureLoaded` uses and clears those
 * flags. `watermark` is the finishing step: it makes a thumbnail, stamps `LEAD1` and saves through
 * the capture service. `windowMoved` keeps the editor directly above the window.
 */
#include "capture/ImagingSteps.h"

#include "book/PictureFiles.h"
#include "book/clsLab.h"
#include "capture/ICaptureService.h"
#include "capture/IPageEditorHost.h"
#include "capture/VideoMedia.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "platform/fs/FileSys.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

namespace qfm {

namespace {

constexpr int kBestQuality = 2;

// "pic" plus the two-digit page index plus the extension, e.g. index 3 with ".jpg" gives
// "pic03.jpg".
QString pageName(const clsLab &lab, const QString &extension)
{
    return QStringLiteral("pic") + PadTwoDigits(lab.SlideIndex) + extension;
}

// Runs `step` with the picture hidden, however it ends.
class HiddenPicture {
public:
    // Hides the picture when built and shows it again when destroyed, so every early return still
    // shows the picture. It holds a reference, so the function must outlive it.
    explicit HiddenPicture(const std::function<void(bool)> &show) : m_show(show)
    {
        if (m_show)
            m_show(false);
    }
    ~HiddenPicture()
    {
        if (m_show)
            m_show(true);
    }
    HiddenPicture(const HiddenPicture &) = delete;
    HiddenPicture &operator=(const HiddenPicture &) = delete;

private:
    const std::function<void(bool)> &m_show;
};

} // namespace

ImagingSteps::ImagingSteps(AppState &app, PagePictures &pictures, IPageEditorHost &editor,
                           ICaptureService &capture)
    : pictures(pictures), m_app(app), m_editor(editor), m_capture(capture)
{
    // Unlike the other flags this starts true, so the editor follows the window from the start.
    flags.moveOKFlag = true;
}

void ImagingSteps::formLoad()
{
    pictures.LEAD1.setComment(PictureSurface::CommentProgram,
                              QStringLiteral("Quillframe Maker Version %1.%2")
                                  .arg(QFM_VERSION_MAJOR)
                                  .arg(QFM_VERSION_MINOR));
}

void ImagingSteps::setupEffect()
{
    PictureSurface &lead1 = pictures.LEAD1;
    // The undo copy is taken from the working copy before `LEAD1` is overwritten.
    pictures.LEADBuffer.copyFrom(pictures.LEAD2);
    m_editor.setUndoEnabled(true);
    const int w0 = lead1.width();
    const int h0 = lead1.height();
    HiddenPicture hidden(setPictureVisible);
    // The program comment is read before the copy and written back afterwards when there was one.
    const QString program = lead1.comment(PictureSurface::CommentProgram);
    lead1.copyFrom(pictures.LEAD2);
    if (!program.isEmpty())
        lead1.setComment(PictureSurface::CommentProgram, program);
    // An empty picture before the edit sets no limit.
    if (w0 > 0 && lead1.width() > w0)
        lead1.resize(w0, 0);
    if (h0 > 0 && lead1.height() > h0)
        lead1.resize(0, h0);
}

void ImagingSteps::undo()
{
    if (!pictures.LEADBuffer.hasPicture())
        return;
    const clsVidDisplay &vid = m_app.VidDisplay;
    {
        HiddenPicture hidden(setPictureVisible);
        pictures.LEAD1.copyFrom(pictures.LEADBuffer);
        pictures.LEAD2.copyFrom(pictures.LEADBuffer);
        // A limit of 0 means no limit.
        if (vid.maxWidth > 0 && pictures.LEAD1.width() > vid.maxWidth)
            pictures.LEAD1.resize(vid.maxWidth, 0);
        if (vid.maxHeight > 0 && pictures.LEAD1.height() > vid.maxHeight)
            pictures.LEAD1.resize(0, vid.maxHeight);
    }
    // The full-size copy is saved before the stamps go on; its status is not used.
    m_capture.saveJPGHighRes();
    watermark();
}

void ImagingSteps::clearFlags()
{
    flags.Redeye = false;
    flags.Cropping = false;
}

Status ImagingSteps::watermark()
{
    clsLab *lab = m_editor.CurrentLab();
    PictureSurface &lead1 = pictures.LEAD1;
    const auto fail = [this](const QString &message) {
        const Status status = Status::failure(QStringLiteral("Watermark: ") + message);
        m_app.reporter->show(status.message(), MessageReporter::Kind::Error);
        return status;
    };
    if (!lab)
        return fail(QStringLiteral("No book is open."));
    if (!lead1.hasPicture())
        return fail(QStringLiteral("There is no picture."));
    const QString pic = lab->CurrentPic();
    // ".png" anywhere in the page's picture name chooses PNG; every other name is saved as JPEG.
    const bool png = pic.contains(QLatin1String(".png"));

    // Thumbnail, from the picture before any stamp.
    QString thumbnails;
    if (Status status =
            FileSys::folderForWriting(lab->labPath(), QStringLiteral("thumbnails"), thumbnails);
        !status)
        return fail(status.message());
    PictureSurface &scratch = pictures.scratch;
    // The thumbnail is made on a scratch copy so `LEAD1` keeps its full size.
    scratch.copyFrom(lead1);
    scratch.setImage(
        PictureFiles::thumbnailOf(scratch.image(), m_app.VidDisplay.thumbnailHeight()));
    const QString thumbnail =
        FileSys::join(thumbnails, pageName(*lab, png ? QStringLiteral(".png") : QStringLiteral(".jpg")));
    if (Status status = scratch.save(thumbnail, 24, kBestQuality); !status)
        return fail(status.message());

    // Watermark.
    const QString setting = m_app.settings.watermark;
    // Exactly "WATERMARK" stamps the bitmap; any other non-empty setting is drawn as text 115
    // pixels above the bottom; an empty setting stamps nothing.
    if (setting == QLatin1String("WATERMARK")) {
        QString error;
        if (!bitmapWatermark(lab->TopDir, error))
            return fail(error);
    } else if (!setting.isEmpty()) {
        drawBottomText(setting, 34, m_app.GetLangText(QStringLiteral("WFONT")), 115);
    }

    // Caption: the page's picture label, also when it is empty.
    drawBottomText(m_editor.picLabelText(), 10, QStringLiteral("Verdana"), 15);

    // The page picture and its full-size copy are written each on its own:
    // a full-size copy that cannot be written must not cost the page its
    // picture. The savers report their own failures; the first is returned.
    const auto both = [](const Status &first, const Status &second) { return first ? second : first; };
    if (png) {
        const Status highRes = m_capture.savePNGHighRes();
        return both(highRes, m_capture.savePNGOnly());
    }
    // The JPEG name is set before saving so the savers write under it; if it cannot be set,
    // nothing is saved.
    if (Status status = lab->setCurrentPic(pageName(*lab, QStringLiteral(".jpg"))); !status)
        return fail(status.message());
    const Status page = m_capture.saveJPGOnly();
    return both(page, m_capture.saveJPGHighRes());
}

void ImagingSteps::drawBottomText(const QString &text, double pointSize, const QString &family,
                                  int fromBottom)
{
    PictureSurface &lead1 = pictures.LEAD1;
    const QFont font = PictureSurface::captionFont(pointSize, family);
    // The text box gets a 200-pixel margin past the measured width and starts `fromBottom` pixels
    // above the bottom.
    const int width = lead1.textWidth(text, font) + 200;
    lead1.drawText(QRect(10, lead1.height() - fromBottom, width, 125), text, font, Qt::white);
}

bool ImagingSteps::bitmapWatermark(const QString &topDir, QString &error)
{
    const QString file = FileSys::join(topDir, QStringLiteral("watermark.bmp"));
    // Without a watermark file nothing is stamped, and that counts as success.
    if (!QFileInfo(file).isFile())
        return true;
    PictureSurface &mark = pictures.scratch;
    if (Status status = mark.load(file); !status) {
        error = status.message();
        return false;
    }
    PictureSurface &lead1 = pictures.LEAD1;
    const int wmW = mark.width(), wmH = mark.height();
    const int picW = lead1.width(), picH = lead1.height();
    // The mark must be strictly smaller than the picture both ways, or it is skipped without an
    // error.
    if (!(picH > wmH && picW > wmW))
        return true;
    // Centred: a picture of 801x600 with a mark of 200x100 gives dx = nearbyint(300.5) = 300 under
    // the default rounding, and dy = 250.
    const int dx = int(std::nearbyint((picW - wmW) / 2.0));
    const int dy = int(std::nearbyint((picH - wmH) / 2.0));
    // `LEAD3` takes the piece of the picture under the mark, is laid over the mark, and is
    // combined back into the same rectangle of `LEAD1`.
    PictureSurface &under = pictures.LEAD3;
    under.copyFrom(lead1);
    under.trim(QRect(dx, dy, wmW, wmH));
    under.underlay(mark);
    lead1.combine(QRect(dx, dy, wmW, wmH), under, 250);
    return true;
}

Status ImagingSteps::loadPicture(const QString &file)
{
    if (Status status = pictures.LEAD1.load(file); !status) {
        // Both flags are cleared so a later load does not act on them.
        flags.dropFlag = false;
        flags.resizeFlag = false;
        const Status failed = Status::failure(QStringLiteral("Load Error: ") + status.message());
        m_app.reporter->show(failed.message(), MessageReporter::Kind::Error);
        return failed;
    }
    pictureLoaded();
    return Status::success();
}

void ImagingSteps::pictureLoaded()
{
    clsLab *lab = m_editor.CurrentLab();
    const clsVidDisplay &vid = m_app.VidDisplay;
    // A dropped picture becomes the page's JPEG picture and the working copy, and its full-size
    // copy is saved before any fit.
    if (flags.dropFlag) {
        flags.dropFlag = false;
        if (!lab) {
            // `resizeFlag` is cleared too, so no finishing step runs without a page.
            flags.resizeFlag = false;
            m_app.reporter->show(QStringLiteral("No book is open."), MessageReporter::Kind::Error);
            return;
        }
        if (Status status = lab->setCurrentPic(pageName(*lab, QStringLiteral(".jpg"))); !status) {
            flags.resizeFlag = false;
            m_app.reporter->show(status.message(), MessageReporter::Kind::Error);
            return;
        }
        pictures.LEAD2.copyFrom(pictures.LEAD1);
        m_capture.saveJPGHighRes();
    }
    if (flags.resizeFlag) {
        flags.resizeFlag = false;
        PictureSurface &lead1 = pictures.LEAD1;
        // Height first, then the width of the result; equal sizes stay.
        if (vid.maxHeight > 0 && lead1.height() > vid.maxHeight)
            lead1.resize(0, vid.maxHeight);
        // The width is checked on the result of the height fit.
        if (vid.maxWidth > 0 && lead1.width() > vid.maxWidth)
            lead1.resize(vid.maxWidth, 0);
        watermark();
    }
}

void ImagingSteps::fileDropped(const QString &path)
{
    // Runs before the load so that undo brings back the picture the page had.
    setupEffect();
    const QString name = QFileInfo(path).fileName();
    // The last four characters are cut off for the title, e.g. "sunset.jpg" gives "sunset". A
    // shorter name only loads into `LEAD1`, and with no flags set the page is left unchanged.
    if (name.size() >= 4) {
        m_editor.setTitleText(name.left(name.size() - 4));
        m_editor.txtCopyright_Validate();
        flags.resizeFlag = true;
        flags.dropFlag = true;
    }
    loadPicture(path);
}

void ImagingSteps::applyVideoSize(const QString &typedWidth, const QString &typedHeight)
{
    clsLab *lab = m_editor.CurrentLab();
    if (!lab)
        return;
    // Checked here, where the author can mend it: a size the page display
    // refuses would leave the page without its video.
    const QString width = typedWidth.trimmed();
    const QString height = typedHeight.trimmed();
    if (!IsValidMediaSize(width) || !IsValidMediaSize(height)) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("vidsize")), MessageReporter::Kind::Warning);
        return;
    }
    // The sizes are stored in their own fields and again inside the picture field below.
    lab->setCurrentMediaHeight(height);
    lab->setCurrentMediaWidth(width);
    const SedEngine &sed = m_app.sed;
    const QString field = lab->CurrentPic();
    // Example: "{provider:'p',vid:'abc',height:'1',width:'2'}" gives provider "p" and video "abc",
    // and the field is rebuilt with the new sizes.
    const QString provider = sed.apply(sed.apply(field, QStringLiteral("s|^.*provider:'||")),
                                       QStringLiteral("s|',vid:.*$||"));
    const QString video = sed.apply(sed.apply(field, QStringLiteral("s|^.*vid:'||")),
                                    QStringLiteral("s|'.*$||"));
    lab->setCurrentPic(QStringLiteral("{provider:'") + provider + QStringLiteral("',vid:'") + video +
                       QStringLiteral("',height:'") + height + QStringLiteral("',width:'") + width +
                       QStringLiteral("'}"));
    m_editor.DisplayOldPic();
}

void ImagingSteps::windowMoved(const QRect &frame, bool visible)
{
    // Ignored while pairing is off, while the window is hidden, or while the windows are unhooked.
    if (!flags.moveOKFlag || !visible || flags.unhookFlag)
        return;
    // Cleared while the editor moves so the editor's own move does not move this window back.
    m_editor.setMoveOKFlag(false);
    const QRect editor = m_editor.editorFrame();
    // Left edges line up and the editor's bottom meets the window's top: a frame at (100,500) with
    // a 300-pixel-high editor puts the editor at (100,200).
    m_editor.moveEditor(QPoint(frame.left(), frame.top() - editor.height()));
    m_editor.setMoveOKFlag(true);
}

} // namespace qfm
