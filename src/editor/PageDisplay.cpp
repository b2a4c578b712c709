/*
 * Shows the current page's picture field in the imaging window: `DisplayOldPic` sends a media
 * descriptor down the video path and any other field down the picture path. The video path sizes
 * the video panel from the page's media fields, checks the descriptor against the providers listed
 * in the program folder, and has the browser play either a provider's player page or a page
 * written into the book folder. The picture path loads the page's file into LEAD1 and copies it
 * into LEAD2; whenever it shows no file, both are cleared.
 */
#include "editor/PageDisplay.h"

#include "book/PictureFiles.h"
#include "book/clsLab.h"
#include "capture/IImagingWindow.h"
#include "capture/IPageEditorHost.h"
#include "capture/IVideoPreview.h"
#include "capture/PictureSurface.h"
#include "capture/VideoMedia.h"
#include "core/AppState.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/FileSys.h"

#include <QDir>
#include <QFileInfo>

namespace qfm {

namespace {

const QString kEmptyMarker = QStringLiteral("[Empty]");

// Every picture edit starts from the working copy and saves under the
// current page's name: a page without a picture of its own must hold none,
// or an edit would save the page shown before over it.
void clearPictures(IImagingWindow &imaging)
{
    imaging.LEAD1().clear();
    imaging.LEAD2().clear();
}

Status showVideo(const PageDisplayContext &context, const QString &field)
{
    clsLab &book = context.book;
    clearPictures(context.imaging);
    MediaDescriptor media;
    // The size always comes from the page's own fields, never from the
    // descriptor.
    media.width = book.CurrentMediaWidth().toString();
    media.height = book.CurrentMediaHeight().toString();
    // The panel is shown before the descriptor is checked, so it stays shown when the check fails.
    context.imaging.showVideoPanel(media.width, media.height);
    yieldInCommand();

    media.provider = DescriptorProvider(field);
    media.vid = DescriptorVideoId(field);
    const QStringList providers = LoadVideoProviders(context.app.ProgramFolder);
    if (Status checked = CheckMediaDescriptor(media, providers); !checked)
        return checked;
    // The browser is asked for only after the panel is up; an empty callback counts as no browser.
    IVideoPreview *browser = context.browser ? context.browser() : nullptr;
    if (!browser)
        return Status::failure(QStringLiteral("No browser can play the video."));
    context.imaging.setBrowserVisible(true);

    // A provider's video plays from the site set in the options; only the file provider writes
    // tmp.htm into the book folder and navigates to it.
    if (media.provider != kFileProvider) {
        const QUrl address = VideoPlayerAddress(context.app.settings.siteURL, media, true);
        if (address.isEmpty())
            return Status::failure(QStringLiteral("No site for the video player is set in the options."));
        browser->navigate(address);
        return Status::success();
    }
    const QString folder = book.labPath();
    if (Status written = WriteEmbeddedVideoPage(folder, context.app.ProgramFolder, media); !written)
        return written;
    browser->navigate(QUrl::fromLocalFile(FileSys::join(folder, QStringLiteral("tmp.htm"))));
    return Status::success();
}

Status showPicture(const PageDisplayContext &context, const QString &field)
{
    IImagingWindow &imaging = context.imaging;
    imaging.showPictureArea();
    context.editor.setUndoEnabled(false);

    const QString folder = context.book.labPath();
    QString path;
    Status result = Status::success();
    // An empty field or "[Empty]" skips the lookup, leaves `path` empty and so clears both
    // pictures.
    if (!field.isEmpty() && field != kEmptyMarker)
        result = PictureFiles::pageFile(folder, field, path, PictureFiles::Spelling::AsOnDisk);
    // A lookup that fails and yields no existing file also clears both pictures; its failure
    // status is still returned.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        result = imaging.LEAD1().load(path);
        if (result) {
            imaging.setPictureVisible(true);
            QString highRes;
            // A failure to make the highres folder becomes the result, yet the working copy is
            // still taken.
            result = FileSys::folderForWriting(folder, QStringLiteral("highres"), highRes);
            imaging.LEAD2().copyFrom(imaging.LEAD1());
        } else {
            clearPictures(imaging);
        }
    } else {
        clearPictures(imaging);
    }
    yieldInCommand();
    return result;
}

} // namespace

Status DisplayOldPic(const PageDisplayContext &context)
{
    // The picture is made visible before the field is read, for picture and video pages alike.
    context.imaging.setPictureVisible(true);
    yieldInCommand();
    const QString field = context.book.CurrentPic();
    if (IsMediaDescriptor(field))
        return showVideo(context, field);
    return showPicture(context, field);
}

} // namespace qfm
