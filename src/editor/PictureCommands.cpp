/*
 * Carries out the page editor's picture and video commands, which registerOn binds to the toolbar
 * keys; the commands that need the current book return quietly when the editor host has none.
 * Pictures are changed on the imaging window's LEAD1 surface, copied to LEAD2 after a
 * whole-picture resize, and written out through the capture service. The video commands only copy
 * a file and store a media descriptor through clsLab::setCurrentPic. Undo, crop and resize first
 * pass pageHasPicture, and a resize changes no pixel until the dialog's answer passes usable. The
 * marker count is the only state the commands keep between calls.
 */
#include "editor/PictureCommands.h"

#include "book/clsLab.h"
#include "capture/ICaptureService.h"
#include "capture/IImagingWindow.h"
#include "capture/IPageEditorHost.h"
#include "capture/IResizeDialog.h"
#include "capture/PagePictures.h"
#include "capture/VideoMedia.h"
#include "core/AppState.h"
#include "core/IFilePicker.h"
#include "core/Procedures.h"
#include "editor/EditorToolbar.h"
#include "overlays/ArrowWindow.h"
#include "overlays/frmNumber.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace qfm {

namespace {

// The resize dialog's method code 2 gives Resample and 4 gives Bicubic; every other code, 0
// included, falls back to Plain.
PictureSurface::ResizeMethod resizeMethod(int code)
{
    switch (code) {
    case 2:
        return PictureSurface::ResizeMethod::Resample;
    case 4:
        return PictureSurface::ResizeMethod::Bicubic;
    default:
        return PictureSurface::ResizeMethod::Plain;
    }
}

} // namespace

PictureCommands::PictureCommands(const PictureCommandContext &context) : m_context(context) {}

void PictureCommands::registerOn(EditorToolbar &toolbar)
{
    toolbar.setHandler(QStringLiteral("photo"), [this] { mnuGetPic_Click(); });
    toolbar.setHandler(QStringLiteral("video"), [this] {
        mnuGetVid_Click();
        m_context.editor.DisplayOldPic();
    });
    // The page is shown again after either video command, so that the
    // picture commands that follow see the video, not the picture before it.
    toolbar.setHandler(QStringLiteral("videolink"), [this] {
        mnuVideoLink_Click();
        m_context.editor.DisplayOldPic();
    });
    toolbar.setHandler(QStringLiteral("arrow"), [this] { mnuFloatArrow_Click(); });
    toolbar.setHandler(QStringLiteral("numarrow"), [this] { mnuFloatNumArrow_Click(); });
    toolbar.setHandler(QStringLiteral("undo"), [this] { mnuUndo_Click(); });
    toolbar.setHandler(QStringLiteral("crop"), [this] { mnuCrop_Click(); });
    toolbar.setHandler(QStringLiteral("resize"), [this] { mnuResize_Click(); });
}

// A cancelled file dialog returns an empty path, and nothing happens.
void PictureCommands::mnuGetPic_Click()
{
    clsLab *lab = m_context.editor.CurrentLab();
    if (!lab)
        return;
    const QString file =
        m_context.files.openFile(QStringLiteral("Open File"),
                                 {QStringLiteral("Photo Files (*.jpg)"), QStringLiteral("PNG Image Files (*.png)")});
    if (file.isEmpty())
        return;
    // A file that is no picture is found before the edit starts, so the
    // page and the undo copy stay as they were.
    QSize size;
    if (const Status readable = PictureSurface::fileInformation(file, size); !readable) {
        m_context.app.reporter->show(QStringLiteral("Load Error: ") + QFileInfo(file).fileName() +
                                         QStringLiteral(": ") + readable.message(),
                                     MessageReporter::Kind::Error);
        return;
    }
    IImagingWindow &imaging = m_context.imaging;
    // The effect is set up and both flags are raised before loadPicture is called, so the load
    // starts with them already in place.
    imaging.setupEffect();
    imaging.flags().dropFlag = true;
    imaging.flags().resizeFlag = true;
    // The picture-loaded step makes it the page's picture, fits it into the
    // limits and runs the finishing step once; a failure is reported there.
    imaging.loadPicture(file);
}

void PictureCommands::mnuVideoLink_Click()
{
    // Without a link dialog callback the command does nothing.
    clsLab *lab = m_context.editor.CurrentLab();
    if (!lab || !m_context.chooseVideoLink)
        return;
    const std::optional<MediaDescriptor> chosen = m_context.chooseVideoLink(lab->CurrentPic());
    if (!chosen || chosen->vid.isEmpty())
        return;
    MediaDescriptor media = *chosen;
    // Whatever size the dialog returned, the page's own media height and width replace it.
    media.height = lab->CurrentMediaHeight().toString();
    media.width = lab->CurrentMediaWidth().toString();
    // A single Status carries either a rejected descriptor or a failed store to the one error
    // report; the store is tried only after the check passes.
    Status stored = CheckMediaDescriptor(media, LoadVideoProviders(m_context.app.ProgramFolder));
    if (stored)
        stored = lab->setCurrentPic(BuildMediaDescriptor(media));
    if (!stored)
        m_context.app.reporter->show(stored.message(), MessageReporter::Kind::Error);
}

// Example: types {"mp4", "webm"} give "Video Files (*.mp4 *.webm)", "MP4 Files (*.mp4)" and "WEBM
// Files (*.webm)". An empty list gives only "Video Files ()".
QStringList PictureCommands::videoFilters(const QStringList &types)
{
    QStringList patterns;
    for (const QString &type : types)
        patterns << QStringLiteral("*.") + type;
    QStringList filters{QStringLiteral("Video Files (%1)").arg(patterns.join(QLatin1Char(' ')))};
    for (const QString &type : types)
        filters << QStringLiteral("%1 Files (*.%2)").arg(type.toUpper(), type);
    return filters;
}

// The pattern is anchored, so the whole name must match. "Pic03.JPG", "lab.xml" and
// "Slide_intro.htm" are reserved, while "mypic.jpg" is not, because the pic form must begin the
// name.
bool PictureCommands::isReservedBookFileName(const QString &name)
{
    static const QRegularExpression reserved(
        QStringLiteral("^(qframe\\.(xml|txt|htm)|lab\\.xml|tmp\\.htm|feedback\\.htm|watermark\\.bmp"
                       "|thumbnails|highres|final|pic.*\\.(png|jpe?g)|(slide|lab).*\\.html?)$"),
        QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name).hasMatch();
}

void PictureCommands::mnuGetVid_Click()
{
    yieldInCommand();
    clsLab *lab = m_context.editor.CurrentLab();
    if (!lab)
        return;
    MessageReporter &reporter = *m_context.app.reporter;
    const QStringList types = EmbeddedVideoTypes(m_context.app.ProgramFolder);
    const QString file = m_context.files.openFile(QStringLiteral("Open File"), videoFilters(types));
    if (file.isEmpty())
        return;

    // The checks run in this order: the reserved name, then the descriptor, then the file type.
    // Each failure reports and returns before anything is copied.
    const QFileInfo source(file);
    const QString name = source.fileName();
    if (isReservedBookFileName(name)) {
        reporter.show(QStringLiteral("\"%1\" is the name of one of the book's own files; "
                                     "a video file cannot take it.")
                          .arg(name),
                      MessageReporter::Kind::Error);
        return;
    }
    const MediaDescriptor media{kFileProvider, name, lab->CurrentMediaHeight().toString(),
                                lab->CurrentMediaWidth().toString()};
    if (const Status valid = CheckMediaDescriptor(media, {}); !valid) {
        reporter.show(valid.message(), MessageReporter::Kind::Error);
        return;
    }
    // QStringList::contains compares with letter case by default, so the suffix must match a
    // listed type exactly; "MP4" does not match "mp4".
    if (!types.contains(source.suffix())) {
        reporter.show(QStringLiteral("Only video files of the types %1 can be played on a page.")
                          .arg(types.join(QStringLiteral(", "))),
                      MessageReporter::Kind::Error);
        return;
    }

    // The file goes in first, so the page never names a video the folder
    // does not hold.
    const QString target = FileSys::join(lab->labPath(), name);
    const QFileInfo targetInfo(target);
    // canonicalFilePath resolves links and relative parts, so choosing the file that already sits
    // in the book folder skips both the question and the copy.
    const bool sameFile = targetInfo.exists() && source.canonicalFilePath() == targetInfo.canonicalFilePath();
    if (!sameFile) {
        // existsIgnoringCase also catches "Clip.MP4" against "clip.mp4". Answering No leaves the
        // folder and the page unchanged, without a message.
        if (FileSys::existsIgnoringCase(target) &&
            !reporter.askYesNo(QStringLiteral("The book folder holds a file named \"%1\" already. Replace it?")
                                   .arg(name)))
            return;
        if (const Status copied = FileSys::copyFile(file, target, true); !copied) {
            reporter.show(QStringLiteral("The video file was not copied into the book: ") + copied.message(),
                          MessageReporter::Kind::Error);
            return;
        }
    }
    // The copy has already been made, so a failed store leaves the copied file in the folder.
    if (const Status stored = lab->setCurrentPic(BuildMediaDescriptor(media)); !stored)
        reporter.show(stored.message(), MessageReporter::Kind::Error);
}

void PictureCommands::mnuFloatArrow_Click()
{
    ShowFloatingArrow(OverlayContext{&m_context.app, this});
}

// Example: the tenth press raises the count from 9 to 10. Every later press finds 10 > 9 and
// passes 10 again.
void PictureCommands::mnuFloatNumArrow_Click()
{
    // Counting stops at the first marker past the numbered ones, so it
    // cannot run over.
    if (m_numberCount <= kLastNumberedMarker)
        ++m_numberCount;
    ShowFloatingNumber(OverlayContext{&m_context.app, this}, m_numberCount);
}

void PictureCommands::Unload_Arrows()
{
    UnloadOverlays();
}

// Both surfaces must hold a picture.
bool PictureCommands::pageHasPicture(const QString &refusal)
{
    // The page display empties both pictures of a page without a picture of
    // its own; either one empty means there is nothing of this page to edit.
    IImagingWindow &imaging = m_context.imaging;
    if (imaging.LEAD1().hasPicture() && imaging.LEAD2().hasPicture())
        return true;
    m_context.app.reporter->show(refusal, MessageReporter::Kind::Warning);
    return false;
}

void PictureCommands::mnuUndo_Click()
{
    if (!pageHasPicture(QStringLiteral("This page has no picture to undo an edit of.")))
        return;
    m_context.imaging.undo();
    // Undo is a single step: the command disables itself right after restoring.
    m_context.editor.setUndoEnabled(false);
}

void PictureCommands::mnuCrop_Click()
{
    IImagingWindow &imaging = m_context.imaging;
    if (!pageHasPicture(QStringLiteral("This page has no picture to crop.")))
        return;
    // Clearing first drops flags left by earlier commands, such as the drop and resize flags that
    // mnuGetPic raises, so only cropping is armed.
    imaging.clearFlags();
    imaging.setupEffect();
    imaging.flags().Cropping = true;
    imaging.setCropPointer(true);
}

void PictureCommands::mnuResize_Click()
{
    IImagingWindow &imaging = m_context.imaging;
    if (!pageHasPicture(QStringLiteral("This page has no picture to resize.")))
        return;
    imaging.setupEffect();
    const QRect region = imaging.region();
    // QRect::isEmpty is true for a zero width or height, so a region without area resizes the
    // whole picture.
    if (!region.isEmpty())
        resizeRegion(region);
    else
        resizeWholePicture();
}

bool PictureCommands::usable(const IResizeDialog::Result &chosen) const
{
    // Cancelled: nothing to say.
    if (!chosen.confirmed)
        return false;
    // A confirmed 0 x 480, for instance, is reported and changes nothing.
    if (chosen.width < 1 || chosen.height < 1) {
        m_context.app.reporter->show(
            QStringLiteral("The new width and height must be at least one pixel each."),
            MessageReporter::Kind::Error);
        return false;
    }
    return true;
}

void PictureCommands::resizeRegion(const QRect &region)
{
    PictureSurface &lead1 = m_context.imaging.LEAD1();
    const IResizeDialog::Result chosen = m_context.resizeDialog.ask(1, lead1.size(), region.size());
    if (!usable(chosen))
        return;
    // The region's pixels at the new size, in place of the region; the rest
    // of the picture stays. Nothing is stamped or saved on this path.
    PictureSurface part(lead1.image());
    // If the region cannot be cut out, the command stops without a message.
    if (!part.trim(region))
        return;
    part.resize(chosen.width, chosen.height, resizeMethod(chosen.method));
    // The result is pasted at the region's corner at its new size. Example: region (10,20) 100x50
    // resized to 200x100 covers (10,20) to (209,119), past the region. A smaller result leaves the
    // rest of the old region showing.
    lead1.combine(QRect(region.topLeft(), part.size()), part, 255);
}

void PictureCommands::resizeWholePicture()
{
    IImagingWindow &imaging = m_context.imaging;
    PictureSurface &lead1 = imaging.LEAD1();
    const IResizeDialog::Result chosen = m_context.resizeDialog.ask(0, lead1.size(), lead1.size());
    if (!usable(chosen))
        return;
    // The dialog is asked before the book is checked, so a missing book is found only after the
    // user has answered.
    clsLab *lab = m_context.editor.CurrentLab();
    if (!lab)
        return;
    lead1.resize(chosen.width, chosen.height, resizeMethod(chosen.method));
    yieldInCommand();
    imaging.watermark();
    // LEAD2 receives the resized, watermarked picture, so both surfaces match again.
    imaging.LEAD2().copyFrom(lead1);

    // The page picture once more, by the kind its name says (".png" exactly;
    // any other name becomes the page's JPEG picture). Each file is written
    // whether or not the other could be; the savers report their failures.
    ICaptureService &capture = m_context.capture;
    // The check is case-sensitive and looks anywhere in the name, so "pic03.PNG" takes the JPEG
    // path.
    if (lab->CurrentPic().contains(QLatin1String(".png"))) {
        capture.savePNGHighRes();
        capture.savePNGOnly();
        return;
    }
    // The JPEG name is rebuilt from SlideIndex. If it cannot be stored, nothing is saved, although
    // LEAD1 is already resized.
    if (const Status named = lab->setCurrentPic(QStringLiteral("pic") + PadTwoDigits(lab->SlideIndex) +
                                                QStringLiteral(".jpg"));
        !named) {
        m_context.app.reporter->show(named.message(), MessageReporter::Kind::Error);
        return;
    }
    capture.saveJPGOnly();
    capture.saveJPGHighRes();
}

} // namespace qfm
