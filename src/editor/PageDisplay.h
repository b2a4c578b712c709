#pragma once

#include "platform/base/Status.h"

#include <functional>

namespace qfm {

struct AppState;
class clsLab;
class IImagingWindow;
class IPageEditorHost;
class IVideoPreview;

/// What the page display works on: the book, the imaging window beside the
/// editor, the editor (its undo command) and the browser that plays a page's
/// video, made when the first video page is shown.
struct PageDisplayContext {
    AppState &app;
    clsLab &book;
    IImagingWindow &imaging;
    IPageEditorHost &editor;
    std::function<IVideoPreview *()> browser;
};

/// Brings the imaging window into line with the current page's picture
/// field (`DisplayOldPic`):
/// - a picture file of the book folder: shown in `LEAD1`, the working copy
///   `LEAD2` takes it, the book's `highres` folder is made when missing;
/// - "[Empty]", a file that is not there or one that does not read: `LEAD1`
///   shown empty;
/// - a media descriptor: the video-size panel with the page's media size,
///   and the browser playing the video: a book's video file through
///   `tmp.htm` in the book folder, a provider's video through the player page
///   of the site set in the options.
/// Whenever the page shows no picture of its own, `LEAD1` and `LEAD2` are both
/// empty. The picture cases disable the undo command. A failure (a picture that
/// cannot be read, a descriptor that does not check out, no player site, no
/// template for the file) is returned; controls already changed stay so.
Status DisplayOldPic(const PageDisplayContext &context);

} // namespace qfm
