#include "capture/CaptureService.h"

#include "capture/AreaCaptureOverlay.h"

#include "book/PictureFiles.h"
#include "book/clsLab.h"
#include "capture/IClipboard.h"
#include "capture/PagePictures.h"
#include "capture/PictureFileSet.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/FileSys.h"
#include "platform/screen/Desktop.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace qfm {

namespace {

constexpr int kBestQuality = 2;
const QLatin1String k640("640");

// The quality factor as a whole number, halves to the even neighbour.
double roundedQuality(float factor)
{
    return std::nearbyint(double(factor));
}

// Ends the capture flag however the capture ends.
class CapturingFlag {
public:
    explicit CapturingFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~CapturingFlag() { m_flag = false; }
    CapturingFlag(const CapturingFlag &) = delete;
    CapturingFlag &operator=(const CapturingFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

CaptureService::CaptureService(CaptureContext context) : m_context(std::move(context)) {}

CaptureService::~CaptureService() = default;

void CaptureService::aboutToHideWindows()
{
    m_context.desktop.watchUncovering();
}

Status CaptureService::SnapAndSave(const QString &p, const QString &f, const QString &,
                                   int snaptype)
{
    // The watch the hiding of the windows started ends however this is left.
    const UncoveringWatchEnd watchEnds(m_context.desktop);
    if (m_capturing)
        return Status::failure(QStringLiteral("A capture is already being taken."));
    CapturingFlag capturing(m_capturing);
    yieldInCommand();
    if (const int wait = m_context.app.settings.snapWait; wait > 0)
        // The user's keys and clicks wait until the capture has ended, so a
        // second capture request cannot start inside this one.
        pauseInCommand(wait);
    // The docks come back however this scope is left.
    DockHideGuard docks(m_context.desktop, m_context.app.VidDisplay.TaskBarAutoHide);
    // Better no picture than one of the program's own windows.
    switch (m_context.desktop.settle()) {
    case IDesktop::Settled::Yes:
        break;
    case IDesktop::Settled::FramesStayed:
        return Status::failure(m_context.app.GetLangText(QStringLiteral("capshown")));
    case IDesktop::Settled::NotRedrawn:
        return Status::failure(m_context.app.GetLangText(QStringLiteral("capdrawn")));
    }
    bool fromClipboard = false;
    if (Status status = takePicture(snaptype, fromClipboard); !status)
        return status;
    Status saved = processLEADImage(p, f);
    // The clipboard's bitmap is used up once it is the page picture; a
    // picture of the screen leaves the user's clipboard alone.
    if (fromClipboard && saved)
        m_context.clipboard.clear();
    return saved;
}

Status CaptureService::takePicture(int snaptype, bool &fromClipboard)
{
    PictureSurface &lead1 = m_context.pictures.LEAD1;
    QImage picture = m_context.clipboard.image();
    fromClipboard = !picture.isNull();
    if (!fromClipboard) {
        const clsVidDisplay &vid = m_context.app.VidDisplay;
        if (snaptype != 0)
            picture = m_context.desktop.grabActiveWindow();
        else if (vid.InInitialState)
            picture = m_context.desktop.grabScreen({});
        else
            picture = m_context.desktop.grabScreen(QSize(vid.pixelWidth, vid.pixelHeight));
    }
    if (picture.isNull())
        return Status::failure(QStringLiteral("The screen could not be captured."));
    lead1.setImage(std::move(picture));
    return Status::success();
}

Status CaptureService::processLEADImage(const QString &folderPath, const QString &fileName)
{
    PagePictures &pictures = m_context.pictures;
    PictureSurface &lead1 = pictures.LEAD1;
    clsVidDisplay &vid = m_context.app.VidDisplay;
    if (!lead1.hasPicture())
        return Status::failure(QStringLiteral("There is no picture to save."));
    QString file;
    if (Status named = PictureFiles::pageFile(folderPath, fileName, file); !named)
        return named;
    // The picture, its thumbnail and its full-size copy are written beside
    // their places and go there together once all are written: a write
    // that fails leaves the page's files as they were.
    PictureFileSet files(folderPath);
    if (vid.saveHighRes) {
        QString highres, full;
        if (Status status =
                FileSys::folderForWriting(folderPath, QStringLiteral("highres"), highres);
            !status)
            return status;
        if (Status status = PictureFiles::pageFile(highres, fileName, full); !status)
            return status;
        if (Status status = files.write(lead1, full, 8, 1); !status)
            return status;
    } else if (Status status = staleHighRes(folderPath, fileName, files); !status) {
        return status;
    }
    // The 640 rule: wider pictures are narrowed unless the display was
    // switched to the 640 x 480 capture mode.
    if ((vid.lowRes != k640 || vid.InInitialState) && lead1.width() > 640)
        lead1.resize(640, 0);
    pictures.LEAD3.copyFrom(lead1);
    StampCaption(8, lead1);
    lead1.reduceColours8();
    if (Status status = files.write(lead1, file, 8, 1); !status)
        return status;
    QString thumbnails, thumbnail;
    if (Status status =
            FileSys::folderForWriting(folderPath, QStringLiteral("thumbnails"), thumbnails);
        !status)
        return status;
    if (Status status = PictureFiles::pageFile(thumbnails, fileName, thumbnail); !status)
        return status;
    pictures.LEAD3.setImage(
        PictureFiles::thumbnailOf(pictures.LEAD3.image(), vid.thumbnailHeight()));
    if (Status status = files.write(pictures.LEAD3, thumbnail, 24, kBestQuality); !status)
        return status;
    return files.moveIntoPlace();
}

Status CaptureService::staleHighRes(const QString &folderPath, const QString &fileName,
                                    PictureFileSet &files)
{
    // A full-size copy left from an earlier picture of the page would go on
    // giving the page its size in the book file and stand behind the page's
    // full-size link. Nothing is deleted through a link: what it leads to is
    // not the book's.
    const QString highres = FileSys::join(folderPath, QStringLiteral("highres"));
    const QFileInfo folder(highres);
    if (folder.isSymLink() || !folder.isDir())
        return Status::success();
    QString full;
    if (Status status = PictureFiles::pageFile(highres, fileName, full); !status)
        return status;
    if (FileSys::entryExists(full))
        files.remove(full);
    return Status::success();
}

void CaptureService::StampCaption(int size, PictureSurface &picture) const
{
    const QString text = m_context.app.settings.logo;
    if (text.trimmed().isEmpty() || !picture.hasPicture())
        return;
    const QFont font = PictureSurface::captionFont(size);
    const int W = picture.width();
    const int tw = picture.textWidth(text, font);
    const QRect textBox(W - (tw + 200) + 110, 1, tw + 200, 2 * size);
    const QRect box(W - (tw + 200) + 100, 1, tw + 20, size + 7);
    picture.drawBox(box, QColor(6, 136, 168), QColor(190, 190, 190));
    picture.drawText(textBox, text, font, Qt::white);
}

Status CaptureService::pagePictureFile(const QString &sub, QString &path) const
{
    clsLab *lab = m_context.currentLab ? m_context.currentLab() : nullptr;
    if (!lab)
        return Status::failure(QStringLiteral("No book is open."));
    const QString name = lab->CurrentPic();
    if (name.isEmpty())
        return Status::failure(QStringLiteral("The page has no picture name."));
    const QString folder = lab->labPath();
    // The name is checked before a picture folder is made for it.
    if (Status named = PictureFiles::pageFile(folder, name, path); !named)
        return named;
    if (sub.isEmpty())
        return Status::success();
    QString subfolder;
    if (Status made = FileSys::folderForWriting(folder, sub, subfolder); !made)
        return made;
    return PictureFiles::pageFile(subfolder, name, path);
}

Status CaptureService::saveHighRes()
{
    const clsVidDisplay &vid = m_context.app.VidDisplay;
    QString file;
    Status status = pagePictureFile({}, file);
    if (status && vid.saveHighRes && (vid.InInitialState || vid.lowRes != k640)) {
        status = pagePictureFile(QStringLiteral("highres"), file);
        if (status)
            status = m_context.pictures.LEAD2.save(file, 24, kBestQuality);
    }
    if (!status) {
        status = Status::failure(QStringLiteral("Save highres: ") + status.message());
        m_context.app.reporter->show(status.message(), MessageReporter::Kind::Error);
    }
    return status;
}

Status CaptureService::savePNGHighRes()
{
    return saveHighRes();
}

Status CaptureService::saveJPGHighRes()
{
    return saveHighRes();
}

Status CaptureService::savePNGOnly()
{
    clsVidDisplay &vid = m_context.app.VidDisplay;
    PictureSurface &lead2 = m_context.pictures.LEAD2;
    QString file;
    Status status = pagePictureFile({}, file);
    if (status) {
        if (lead2.width() > vid.maxWidth)
            lead2.resize(vid.maxWidth, 0);
        status = lead2.save(file, 24, roundedQuality(vid.compression()));
    }
    if (!status) {
        status = Status::failure(QStringLiteral("saveJPG: ") + status.message());
        m_context.app.reporter->show(status.message(), MessageReporter::Kind::Error);
    }
    return status;
}

Status CaptureService::saveJPGOnly()
{
    clsVidDisplay &vid = m_context.app.VidDisplay;
    QString file;
    Status status = pagePictureFile({}, file);
    if (status)
        status = m_context.pictures.LEAD1.save(file, 24, roundedQuality(vid.compression()));
    if (!status) {
        status = Status::failure(QStringLiteral("saveJPG: ") + status.message());
        m_context.app.reporter->show(status.message(), MessageReporter::Kind::Error);
    }
    return status;
}

bool CaptureService::startAreaCapture(std::function<void(const QImage &)> done)
{
    const UncoveringWatchEnd watchEnds(m_context.desktop);
    if (m_capturing || !done)
        return false;
    if (m_context.desktop.settle() != IDesktop::Settled::Yes)
        return false;
    QImage screen = m_context.desktop.grabScreen({});
    if (screen.isNull())
        return false;
    m_capturing = true;
    auto *overlay = new AreaCaptureOverlay(std::move(screen),
                                           [this, done = std::move(done)](const QImage &area) {
                                               m_capturing = false;
                                               done(area);
                                           });
    m_areaOverlay = overlay;
    overlay->show();
    overlay->activateWindow();
    return true;
}

void CaptureService::cancelAreaCapture()
{
    // The overlay hands its null picture over as it goes.
    delete m_areaOverlay.data();
}

} // namespace qfm
